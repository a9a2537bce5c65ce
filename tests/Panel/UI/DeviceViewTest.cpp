// The unit's device view in the main window: the reset button's gestures on the manual clock, what
// it sets up on its pages at the start, the serial test's readiness and the start-up key presses.
#include "DeviceViewFixture.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZTest::ScriptedLabel;
using QZTest::ScriptedPage;

constexpr const char* kDeviceViewSource = "Panel/UI/DeviceView";

class DeviceView : public QZTest::DeviceViewTest
{
protected:
    // Holds the reset button down for `ms` on 10 ms ticks, then lets go.
    void HoldReset(std::uint32_t ms, std::uint32_t step = 10)
    {
        const QZ::RectT<double> r = mDevice->GetResetButton()->GetAbsoluteRect();
        const int x = static_cast<int>(r.x + r.width / 2);
        const int y = static_cast<int>(r.y + r.height / 2);
        Move(x, y);
        Press(x, y);
        Tick(1);
        for (std::uint32_t held = 0; held < ms; held += step)
            Tick(step);
        Release(x, y);
        Tick(1);
    }
    QZ::RCPtr<ScriptedLabel> Switch(int i) const
    {
        return Find<ScriptedLabel>(PagePath("ui", "switches") + "/sw" + std::to_string(i));
    }
};

// The gestures, read from what they reset: on the switches page (sw0 and sw1 failed, sw2 passed)
// a press resets the failed switches, a short hold the whole page, a long hold the whole unit
// (the storage page too); on the storage page a press resets the page and a short hold nothing
// more. The press time is taken from the application's millisecond counter wherever it stands.
TEST_F(DeviceView, EachGestureRunsOncePerPressWhereverTheCounterStands)
{
    struct Case
    {
        const char* what;
        const char* group;
        const char* page;
        std::uint32_t counterAtPress;
        std::uint32_t holdMs;
        std::uint32_t step;
        int sw0, sw2, storage; // resets seen
    };
    const Case cases[] = {
        {"switches, 900 ms: the press", "ui", "switches", 5000, 900, 10, 1, 0, 0},
        {"switches, 1500 ms: press and short hold", "ui", "switches", 5000, 1500, 10, 2, 1, 0},
        {"switches, 3500 ms: press, short and long hold", "ui", "switches", 5000, 3500, 10, 3, 2, 1},
        {"switches, a minute: the long hold once", "ui", "switches", 5000, 60000, 100, 3, 2, 1},
        {"storage, 900 ms: the page", "device", "storage", 5000, 900, 10, 0, 0, 1},
        {"storage, 1500 ms: nothing more", "device", "storage", 5000, 1500, 10, 0, 0, 1},
        {"counter at 0", "ui", "switches", 0, 3500, 10, 3, 2, 1},
        {"counter past 2^31", "ui", "switches", 0x80000010u, 3500, 10, 3, 2, 1},
        {"counter wrapping past 2^32", "ui", "switches", 0xFFFFFF00u, 3500, 10, 3, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ShowMain()) << SkinError();
        SelectPage(c.group, c.page);
        Switch(0)->SetQuietly(QZ::ITestModule::kTestResultFailed);
        Switch(1)->SetQuietly(QZ::ITestModule::kTestResultFailed);
        Switch(2)->SetQuietly(QZ::ITestModule::kTestResultPassed);
        auto storage = PageAt<ScriptedPage>("device", "storage");
        const int before[3] = {Switch(0)->mResets, Switch(2)->mResets, storage->mResets};
        mApp->SetMilliseconds(c.counterAtPress);
        HoldReset(c.holdMs, c.step);
        EXPECT_EQ(c.sw0, Switch(0)->mResets - before[0]);
        EXPECT_EQ(c.sw2, Switch(2)->mResets - before[1]);
        EXPECT_EQ(c.storage, storage->mResets - before[2]);
        EXPECT_FALSE(mDevice->IsResetPressed());
    }
}

TEST_F(DeviceView, StartUpSetsUpItsPagesAndPressesReturnTwiceTenTicksApart)
{
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture trace;
    ASSERT_TRUE(ShowMain()) << SkinError();
    for (int i = 0; i < 15; ++i)
        Tick(10);
    const std::string text = trace.Stop();

    // The hidden "diagnostic" tab button is shown.
    EXPECT_TRUE(Find("viewDevice/tabControl/buttonHolder/diagnostic")->IsVisible(false));
    // Monitors: no MIDI manager here, so the control surface's port has no name (asserted).
    for (const char* group : {"switches", "platters"})
    {
        auto monitor = Find<QZTest::RecordingMonitor>(PagePath("ui", group) + "/midiMonitor");
        EXPECT_EQ("", monitor->mPort) << group;
        EXPECT_TRUE(monitor->mAutomatic);
        EXPECT_EQ(16u, monitor->mRows);
    }
    EXPECT_TRUE(asserts.Fired(kDeviceViewSource, 210));
    // The rotation labels of both decks take 1000, one level below the page.
    for (const char* deck : {"platterA", "platterB"})
        EXPECT_EQ(1000, Find<QZTest::PlatterLabel>(PagePath("ui", "platters") + "/" + deck + "/pot")->mThreshold) << deck;
    // The routing page holds the unit's configuration: 44100 Hz, 1000 Hz and 0 dB chosen.
    auto routing = PageAt<QZ::LXQ36MultiDeviceAudioRoutingTestView>("diagnostic", "audioRoutingTest");
    ASSERT_TRUE(routing);
    EXPECT_EQ(3u, routing->GetConfiguration().devices.size());
    auto selected = [&](const char* combo) {
        auto box = Find<QZ::LComboBox>(PagePath("diagnostic", "audioRoutingTest") + "/" + combo);
        return std::string(box->GetItemText(box->GetSelectedIndex()).GetCString()) + "/" +
               std::to_string(box->GetItemCount());
    };
    EXPECT_EQ("44100/1", selected("sampleRateComboBox"));
    EXPECT_EQ("1000/10", selected("sineWaveFrequencyComboBox"));
    EXPECT_EQ("0/9", selected("sineWaveLevelComboBox"));
    // The unit's result is made of "ui", "device" and "system" only.
    const auto& children = mDevice->GetChildTestModuleList();
    ASSERT_EQ(3u, children.GetCount());
    EXPECT_EQ(static_cast<QZ::ITestModule*>(PageAt<QZTest::UIGroup>("ui").Get()), children.GetAt(0).Get());
    // Return twice, on the first idle call and ten calls later, whatever the ticks after.
    const std::string line = "LDeviceView::ProcessIdle Sending Key: ";
    const std::size_t first = text.find(line);
    ASSERT_NE(std::string::npos, first);
    const std::size_t second = text.find(line, first + 1);
    ASSERT_NE(std::string::npos, second);
    EXPECT_EQ(std::string::npos, text.find(line, second + 1));
    // A second device view in the same program presses nothing.
    QZTest::StderrCapture again;
    ASSERT_TRUE(ShowMain()) << SkinError();
    for (int i = 0; i < 15; ++i)
        Tick(10);
    EXPECT_EQ(std::string::npos, again.Stop().find(line));
}

// The two Return presses of start-up walk the focus down to the page shown first: the first
// clicks the group's tab button, the second the page's. However short the idle ticks, the second
// reaches the page's tab button, also while the first one's press is still showing (0.15 s).
class DeviceViewStartUp : public DeviceView, public ::testing::WithParamInterface<std::uint32_t>
{
};

TEST_P(DeviceViewStartUp, TheReturnPressesEnterThePageShownFirst)
{
    ASSERT_TRUE(ShowMain()) << SkinError();
    for (int i = 0; i < 100; ++i)
        Tick(GetParam());
    const QZ::RCPtr<QZ::LControl> page = Find(PagePath("ui", "switches"));
    EXPECT_TRUE(page->HasFocus() || page->ContainsFocus()) << "the first page is not entered";
}

// Idle ticks in milliseconds: the program's own 10 ms, shorter, and long enough for each press
// to end before the next key.
INSTANTIATE_TEST_SUITE_P(TickLengths, DeviceViewStartUp, ::testing::Values(5u, 10u, 40u, 200u));

// Ready for the scan exactly after a change that leaves the unit passed.
TEST_F(DeviceView, TheSerialTestIsReadyExactlyWhileTheUnitPassed)
{
    ASSERT_TRUE(ShowMain()) << SkinError();
    auto serial = PageAt<QZTest::SerialPage>("system", "serial");
    for (int i = 0; i < 3; ++i)
        Switch(i)->SetQuietly(QZ::ITestModule::kTestResultPassed);
    Find<ScriptedLabel>(PagePath("ui", "platters") + "/jog")->SetQuietly(QZ::ITestModule::kTestResultPassed);
    PageAt<ScriptedPage>("ui", "leds")->SetQuietly(QZ::ITestModule::kTestResultPassed);
    PageAt<ScriptedPage>("device", "storage")->SetQuietly(QZ::ITestModule::kTestResultPassed);
    serial->mReadiness.clear();
    serial->Set(QZ::ITestModule::kTestResultPassed);
    ASSERT_FALSE(serial->mReadiness.empty());
    EXPECT_TRUE(serial->mReadiness.back()) << "every page passed";
    Switch(1)->Set(QZ::ITestModule::kTestResultFailed);
    EXPECT_FALSE(serial->mReadiness.back()) << "a switch failed";
    Switch(1)->Set(QZ::ITestModule::kTestResultPassed);
    EXPECT_TRUE(serial->mReadiness.back());
}

// Pages that are missing or plain panels are passed over: the getters assert, nothing breaks.
TEST_F(DeviceView, MissingPagesArePassedOver)
{
    QZTest::AssertionRecorder asserts;
    ASSERT_TRUE(ShowMain({"device"})) << SkinError();
    EXPECT_FALSE(mDevice->GetUITests());
    EXPECT_TRUE(asserts.Fired("Panel/UI/TestAppCommon/TabControlTestModuleView", 73));
    EXPECT_EQ(1u, mDevice->GetChildTestModuleList().GetCount()) << "only the device group";
    for (int i = 0; i < 5; ++i)
        Tick(10);
    SelectPage("device", "storage");
    mDevice->ProcessResetPressed();
    EXPECT_EQ(1, PageAt<ScriptedPage>("device", "storage")->mResets);
}

} // namespace

namespace {

// Records the MIDI connection notifications posted on the "application" center.
class ConnectionRecorder : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* payload =
            dynamic_cast<const QZ::LMidiDeviceConnectionStatusChangedNotification*>(notification->GetPayload().Get());
        if (payload != nullptr)
            mChanges.push_back(std::string(payload->mDeviceName.GetCString()) + " " + std::to_string(payload->mStatus));
        return 0;
    }
    std::vector<std::string> mChanges;
};

// On the simulated unit: the monitors listen to the control surface's port, and the three ports
// are checked about once a second on the idle ticks.
class DeviceViewOnTheUnit : public QZTest::DeviceViewTest
{
protected:
    void SetUp() override
    {
        QZSim::SimulatedUnitSettings settings;
        settings.midi.devices.resize(3);
        settings.audio.install = false;
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        QZ::LMidiManager::Create(mManager);
        QZ::ApplicationAccess::SetMidiManager(mManager);
        mManager->ResolveRequiredPorts();
        mRecorder = QZ::RCPtr<ConnectionRecorder>(new ConnectionRecorder());
        mRecorder->RegisterForNotificationFromCenter(QZ::String("application"),
                                                     QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED);
    }
    void TearDown() override
    {
        mRecorder->UnregisterAll();
        QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
        mManager = QZ::RCPtr<QZ::LMidiManager>();
        mUnit.reset();
    }
    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    QZ::RCPtr<QZ::LMidiManager> mManager;
    QZ::RCPtr<ConnectionRecorder> mRecorder;
};

TEST_F(DeviceViewOnTheUnit, MonitorsListenToTheControlSurfaceAndThePortsAreCheckedEverySecond)
{
    ASSERT_TRUE(ShowMain()) << SkinError();
    const std::string surface = QZ::GetMidiInputPortName(0, 0).GetCString();
    ASSERT_FALSE(surface.empty());
    EXPECT_EQ(surface, Find<QZTest::RecordingMonitor>(PagePath("ui", "switches") + "/midiMonitor")->mPort);
    ASSERT_TRUE(mDevice->GetMidiDeviceStatusChecker());
    EXPECT_EQ(3u, mDevice->GetMidiDeviceStatusChecker()->GetInputDevices().GetCount());

    mUnit->Midi().Unplug(QZSim::kControlSurfaceName);
    for (int i = 0; i < 99; ++i)
        Tick(10); // 990 ms: no check yet
    QZ::ApplicationAccess::GetApplicationNotificationCenter()->DeliverQueuedNotifications(false);
    EXPECT_TRUE(mRecorder->mChanges.empty());
    Tick(10);
    Tick(1);
    QZ::ApplicationAccess::GetApplicationNotificationCenter()->DeliverQueuedNotifications(false);
    EXPECT_EQ((std::vector<std::string>{surface + " 1"}), mRecorder->mChanges);
    mUnit->Midi().Replug(QZSim::kControlSurfaceName);
}

} // namespace
