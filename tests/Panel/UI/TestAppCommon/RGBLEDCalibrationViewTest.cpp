// The RGB LED calibration page against the simulated unit's calibration store: entering the page
// reads the calibration, presses on the unit select LEDs, the encoder changes brightness, step size
// and colours (each change sent at once), save stores the working values, clear stores 127s,
// leaving stores back what was read; missing, late and damaged replies leave the page without data
// and show why.
#include "Panel/UI/TestAppCommon/RGBLEDCalibrationView.h"

#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "HookedMidiPortProvider.h"
#include "StderrCapture.h"
#include "RGBPageSkin.h"
#include "UnitViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZ::LRGBLEDCalibrationView;
using QZ::RCPtr;
using QZ::RGBLEDCalibrationEntries;
using QZ::String;
using QZSim::CalibrationEntryState;

constexpr const char* kRGBLEDCalibrationViewSource = "Panel/UI/TestAppCommon/RGBLEDCalibrationView";
// How long an encoder step held between its decision and its send waits for a later decided set
// to reach the unit first: ample for the message thread's few calls. Sent in the order decided,
// the later set waits for the held step instead, and the hold ends when this has passed.
constexpr auto kRGBPageOvertakingWindow = std::chrono::milliseconds(500);
// Counts the page's requests for a screen update: one for each press or encoder step it handled.
class UpdateCounter : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        if (notification && notification->GetId() == QZ::InternNotificationId(QZ::NID_UPDATE_UI))
            ++mCount;
        return 0;
    }
    int mCount = 0;
};

std::vector<CalibrationEntryState> States(const RGBLEDCalibrationEntries& entries)
{
    std::vector<CalibrationEntryState> states;
    for (const QZ::RGBLEDCalibrationEntry& entry : entries)
        states.push_back({entry.mChannel, entry.mLEDNumber, {entry.mColor[0], entry.mColor[1], entry.mColor[2]}});
    return states;
}

class RGBPage : public QZTest::UnitViewTest
{
protected:
    void SetUp() override { ShowPage(""); }

    void ShowPage(const std::string& without)
    {
        Register<LRGBLEDCalibrationView>("TestApp.Calibration.RGBLEDsCalibrationView");
        ASSERT_TRUE(ShowDevice({QZTest::RGBPageSkin(without), QZTest::Skin("Framework.Button", "elsewhere", 560, 360, 70, 30).Looks("other")},
                               QZTest::RGBPageResources()))
            << SkinError();
        mView = Find<LRGBLEDCalibrationView>("viewDevice/rgbCalibration");
        ASSERT_TRUE(mView);
        mView->SetSleepFunction([this](std::uint32_t ms) {
            std::lock_guard<std::mutex> lock(mMutex);
            mSleeps.push_back(ms);
        });
        mView->SetWaitFunction([this](QZ::Event& event, std::uint32_t ms) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mWaits.push_back(ms);
            }
            // The unit answers within milliseconds; a shorter real wait keeps the time-outs quick.
            return event.Wait(std::min<std::uint32_t>(ms, 150)) == 0;
        });
        Find<QZ::LControl>("viewDevice/elsewhere")->SetFocus();
        Midi().ClearReceived(QZSim::kControlSurfaceName);
        mSleeps.clear();
        mWaits.clear();
    }

    void Activate() { mView->SetFocus(); }
    void Leave() { Find<QZ::LControl>("viewDevice/elsewhere")->SetFocus(); }
    // The unit sends one message; waits until the page has handled it (its screen update drained),
    // or, for a message the page must not hear, a moment after the unit delivered it.
    void FromUnit(const QZSim::MidiBytes& bytes, bool heard = true)
    {
        if (!mUpdates)
        {
            mUpdates = QZ::RCPtr<UpdateCounter>(new UpdateCounter());
            QZTest::ModelRoad::Center()->RegisterClient(QZ::RCPtr<QZ::LNotificationClient>(mUpdates.Get()), QZ::NID_UPDATE_UI, 0);
        }
        const int before = mUpdates->mCount;
        Midi().SendFromDevice(QZSim::kControlSurfaceName, bytes);
        if (heard)
        {
            mModel->DrainUntil([&] { return mUpdates->mCount > before; });
            return;
        }
        Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Deliver();
    }
    void TearDown() override
    {
        if (mUpdates)
            QZTest::ModelRoad::Center()->UnregisterClient(QZ::RCPtr<QZ::LNotificationClient>(mUpdates.Get()), QZ::NID_UPDATE_UI);
    }
    void Press(int channel, int led, bool heard = true)
    {
        FromUnit({static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(led), 0x7F}, heard);
    }
    void Turn(unsigned char value) { FromUnit({0xBF, 0x05, value}); }
    void ClickButton(const char* name) { Click(*mView->FindChildByName(String(name))); }
    std::string Text(const char* name) { return mView->FindChildByName(String(name))->GetText().GetCString(); }
    bool ErrorShown() { return mView->FindChildByName(String("errorLabel"))->IsVisible(false); }
    CalibrationEntryState UnitWorking(int channel, int led)
    {
        for (const CalibrationEntryState& entry : Leds().WorkingCalibration())
            if (entry.channel == channel && entry.ledNumber == led)
                return entry;
        return {};
    }
    // The set and store messages the unit received since the last clear (ids 7B with payload, 7C).
    int StoresReceived()
    {
        int stores = 0;
        for (const QZSim::MidiBytes& message : Midi().Received(QZSim::kControlSurfaceName))
            stores += message.size() > 6 && message[0] == 0xF0 && message[5] == 0x7C ? 1 : 0;
        return stores;
    }

    RCPtr<LRGBLEDCalibrationView> mView;
    QZ::RCPtr<UpdateCounter> mUpdates;
    std::mutex mMutex;
    std::vector<std::uint32_t> mSleeps;
    std::vector<std::uint32_t> mWaits;
};

TEST_F(RGBPage, EnteringThePageReadsTheCalibrationAndShowsIt)
{
    EXPECT_EQ(0, mView->GetTestResult());
    Activate();
    EXPECT_EQ(LRGBLEDCalibrationView::kSelecting, mView->GetState());
    EXPECT_EQ(Leds().StoredCalibration(), States(mView->GetReadSet()));
    EXPECT_EQ(Leds().StoredCalibration(), States(mView->GetWorkingSet()));
    EXPECT_EQ(Leds().StoredCalibration(), Leds().WorkingCalibration()) << "the working set was sent back";
    EXPECT_EQ(100, Leds().CalibrationLevel());
    EXPECT_EQ(std::vector<std::uint32_t>{500}, mWaits);
    EXPECT_EQ("100 %", Text("stateBrightnessLabel"));
    EXPECT_EQ("Coarse", Text("stateAdjustmentLabel"));
    EXPECT_EQ("N/A", Text("stateRedLabel"));
    EXPECT_EQ("N/A", Text("stateBlueLabel"));
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(1.0, mView->FindChildByName(String("selectBrightnessButton"))->GetValue());
    EXPECT_EQ(0.0, mView->FindChildByName(String("selectRedButton"))->GetValue());
}

TEST_F(RGBPage, PressesSelectLEDsAndTheEncoderAdjustsTheSelectedOnesLive)
{
    Activate();
    Press(2, 15);
    Press(3, 11);
    Press(2, 20);
    Press(2, 20); // the same LED twice: selected and deselected
    ASSERT_EQ(2u, mView->GetSelectedLEDs().size());
    EXPECT_EQ(15, mView->GetSelectedLEDs()[0].mLEDNumber) << "in the order pressed";
    const CalibrationEntryState first = UnitWorking(2, 15);
    EXPECT_EQ("R: " + std::to_string(first.color[0]), Text("stateRedLabel")) << "the first LED selected is shown";
    EXPECT_EQ("G: " + std::to_string(first.color[1]), Text("stateGreenLabel"));

    ClickButton("selectRedButton");
    EXPECT_EQ(LRGBLEDCalibrationView::kRed, mView->GetSelectedParameter());
    const RGBLEDCalibrationEntries before = mView->GetWorkingSet();
    Turn(0x7F); // one step down
    EXPECT_EQ(LRGBLEDCalibrationView::kAdjusting, mView->GetState());
    RGBLEDCalibrationEntries expected = before;
    for (QZ::RGBLEDCalibrationEntry& entry : expected)
        if ((entry.mChannel == 2 && entry.mLEDNumber == 15) || (entry.mChannel == 3 && entry.mLEDNumber == 11))
            entry.AdjustComponentBalanced(0, -10);
    EXPECT_EQ(States(expected), States(mView->GetWorkingSet())) << "both selected LEDs, coarse step";
    EXPECT_EQ(States(expected), Leds().WorkingCalibration()) << "the unit shows the working values";
    EXPECT_NE(States(before), States(expected));
    const CalibrationEntryState shown = UnitWorking(2, 15);
    EXPECT_EQ("R: " + std::to_string(shown.color[0]), Text("stateRedLabel"));
    EXPECT_EQ(QZTest::kRGBSelected, QZTest::ViewHarness::PixelOf(Picture("selection"),
                                                      *Find<QZ::LControl>("viewDevice/rgbCalibration/player1CalibrationGroup/pad01"), 4, 4));

    // Fine steps on blue.
    ClickButton("selectAdjustmentButton");
    Turn(0x01);
    EXPECT_EQ("Fine", Text("stateAdjustmentLabel"));
    ClickButton("selectBlueButton");
    Turn(0x03);
    for (QZ::RGBLEDCalibrationEntry& entry : expected)
        if ((entry.mChannel == 2 && entry.mLEDNumber == 15) || (entry.mChannel == 3 && entry.mLEDNumber == 11))
            entry.AdjustComponentBalanced(2, 3);
    EXPECT_EQ(States(expected), Leds().WorkingCalibration());

    // A press after adjusting starts a new selection with that LED alone.
    Press(3, 22);
    EXPECT_EQ(LRGBLEDCalibrationView::kSelecting, mView->GetState());
    ASSERT_EQ(1u, mView->GetSelectedLEDs().size());
    EXPECT_EQ(22, mView->GetSelectedLEDs()[0].mLEDNumber);
}

TEST_F(RGBPage, BrightnessAndStepSizeWrap)
{
    Activate();
    const struct
    {
        unsigned char value; // of BF 05 value
        int brightness;      // index afterwards
        int level;           // percent the unit was started at
    } brightnessCases[] = {
        {0x01, 0, 25},  // 100 % plus one step
        {0x7B, 3, 100}, // 25 % minus five steps
        {0x00, 3, 100}, // a step of 0 starts again at the same level
        {0x7F, 2, 75},
    };
    for (const auto& c : brightnessCases)
    {
        Midi().ClearReceived(QZSim::kControlSurfaceName);
        Turn(c.value);
        EXPECT_EQ(c.brightness, mView->GetBrightnessIndex()) << int(c.value);
        EXPECT_EQ(c.level, Leds().CalibrationLevel()) << int(c.value);
        EXPECT_EQ(2u, Midi().Received(QZSim::kControlSurfaceName).size()) << "start and working set";
    }
    EXPECT_EQ("75 %", Text("stateBrightnessLabel"));

    ClickButton("selectAdjustmentButton");
    const struct
    {
        unsigned char value;
        int mode;
    } modeCases[] = {{0x01, 1}, {0x02, 1}, {0x7F, 0}, {0x7E, 0}, {0x03, 1}};
    for (const auto& c : modeCases)
    {
        Turn(c.value);
        EXPECT_EQ(c.mode, mView->GetAdjustmentMode()) << int(c.value);
    }
    // A colour step with nothing selected changes nothing and still sends the working set.
    ClickButton("selectGreenButton");
    const RGBLEDCalibrationEntries before = mView->GetWorkingSet();
    Midi().ClearReceived(QZSim::kControlSurfaceName);
    Turn(0x01);
    EXPECT_EQ(LRGBLEDCalibrationView::kSelecting, mView->GetState());
    EXPECT_EQ(States(before), States(mView->GetWorkingSet()));
    EXPECT_EQ(1u, Midi().Received(QZSim::kControlSurfaceName).size());
}

// The MIDI thread sends an encoder step's messages after it has let go of the page's lock: a send
// may give back the last reference to a port that the message thread closed meanwhile (its
// removal and the device's close), and the message thread's screen updates take the lock. While
// the first of the step's messages goes out, another thread asking the page gets its answer.
TEST_F(RGBPage, EncoderStepsAreSentWithoutThePagesLock)
{
    auto provider = std::make_shared<QZTest::HookedMidiPortProvider>(QZ::GetMidiPortProvider());
    QZ::SetMidiPortProvider(provider);
    Activate();
    LRGBLEDCalibrationView* const view = mView.Get();
    std::unique_ptr<QZTest::CallOnAnotherThread> asking;
    bool answeredInTime = false;
    provider->SetStepOnNextSend([&] {
        asking = std::make_unique<QZTest::CallOnAnotherThread>([view] { view->GetState(); });
        answeredInTime = asking->ReturnedWithin(std::chrono::seconds(5));
    });
    Midi().ClearReceived(QZSim::kControlSurfaceName);
    Turn(0x01); // brightness 100 % to 25 %: the start message, then the working set
    provider->SetStepOnNextSend(nullptr);
    QZ::SetMidiPortProvider(provider->mInner);

    ASSERT_NE(asking, nullptr) << "the step sent nothing through the page's port";
    asking.reset();
    EXPECT_TRUE(answeredInTime) << "the step was sent under the page's lock";
    EXPECT_EQ(25, Leds().CalibrationLevel());
    EXPECT_EQ(2u, Midi().Received(QZSim::kControlSurfaceName).size()) << "start and working set";
}

// Clear, and entering the page, read the unit's calibration back, make it the working set and send
// it. An encoder step right behind the reply is decided on the old working set; it is held here
// between its decision and its send until the read-back's set has reached the unit (or a while
// has passed). Whatever the two threads do meanwhile, the unit ends with the page's working set,
// not with the adjusted, unsaved colours the step copied.
TEST_F(RGBPage, AStepRightBehindAReadBackLeavesTheUnitWithTheWorkingSet)
{
    const struct
    {
        const char* name;
        std::function<void()> readBack;
    } cases[] = {
        {"clear", [this] { ClickButton("clearButton"); }},
        {"entering again", [this] { Leave(); Activate(); }},
    };
    Activate();
    ClickButton("selectGreenButton");
    for (const auto& c : cases)
    {
        Press(2, 12);
        Turn(0x01);
        ASSERT_NE(Leds().StoredCalibration(), Leds().WorkingCalibration()) << c.name << ": adjusted colours shown";

        auto held = std::make_shared<std::atomic<bool>>(false);
        mView->SetStepBeforeEncoderSend([this, held] {
            held->store(true);
            const std::size_t before = Midi().Received(QZSim::kControlSurfaceName).size();
            const auto end = std::chrono::steady_clock::now() + kRGBPageOvertakingWindow;
            while (Midi().Received(QZSim::kControlSurfaceName).size() == before &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        mView->SetWaitFunction([this, held](QZ::Event& event, std::uint32_t ms) {
            if (event.Wait(ms) != 0)
                return false;
            // The step follows the reply; the read-back goes on once the step has been decided.
            Midi().SendFromDevice(QZSim::kControlSurfaceName, {0xBF, 0x05, 0x01});
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!held->load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
        const int updates = mUpdates->mCount;
        c.readBack();
        // The step's screen update is posted after its send.
        mModel->DrainUntil([&] { return mUpdates->mCount > updates; });
        mView->SetWaitFunction(nullptr);

        ASSERT_TRUE(held->load()) << c.name << ": no step was decided during the read-back";
        EXPECT_EQ(Leds().StoredCalibration(), States(mView->GetWorkingSet())) << c.name << ": the page works on what it read";
        EXPECT_EQ(States(mView->GetWorkingSet()), Leds().WorkingCalibration()) << c.name << ": the unit shows the page's working set";
    }
}

TEST_F(RGBPage, SaveStoresTheWorkingSetClearStoresNeutralAndReadsAgain)
{
    Activate();
    Press(2, 12);
    ClickButton("selectGreenButton");
    Turn(0x01);
    const std::vector<CalibrationEntryState> working = States(mView->GetWorkingSet());
    ASSERT_NE(Leds().StoredCalibration(), working);

    ClickButton("saveButton");
    EXPECT_EQ(working, Leds().StoredCalibration()) << "save stores the working set";
    EXPECT_EQ(LRGBLEDCalibrationView::kSelecting, mView->GetState()) << "read again";
    EXPECT_TRUE(mView->GetSelectedLEDs().empty());
    EXPECT_EQ(working, States(mView->GetReadSet()));
    EXPECT_EQ(std::vector<std::uint32_t>{400}, mSleeps);

    ClickButton("clearButton");
    for (const CalibrationEntryState& entry : Leds().StoredCalibration())
        EXPECT_EQ((std::array<int, 3>{127, 127, 127}), entry.color) << entry.channel << "/" << entry.ledNumber;
    EXPECT_EQ(24u, Leds().StoredCalibration().size());
    EXPECT_EQ(Leds().StoredCalibration(), States(mView->GetReadSet()));
}

TEST_F(RGBPage, LeavingStoresBackWhatWasReadTurnsTheLEDsOffAndCloses)
{
    Activate();
    const std::vector<CalibrationEntryState> read = Leds().StoredCalibration();
    Press(3, 16);
    ClickButton("selectRedButton");
    Turn(0x02);
    ASSERT_NE(read, Leds().WorkingCalibration());
    QZTest::StderrCapture trace;
    Leave();
    const std::string text = trace.Stop();
    EXPECT_NE(std::string::npos, text.find("RGB LED Calibration Page deactivates"));
    EXPECT_NE(std::string::npos, text.find("  Sending ALL LEDS OFF message"));
    EXPECT_EQ(read, Leds().StoredCalibration());
    EXPECT_EQ(read, Leds().WorkingCalibration());
    const std::vector<QZSim::MidiBytes> received = Midi().Received(QZSim::kControlSurfaceName);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ((QZSim::MidiBytes{0x81, 0x75, 0x00}), received.back());
    Midi().ClearReceived(QZSim::kControlSurfaceName);
    Press(3, 17, false);
    ASSERT_EQ(1u, mView->GetSelectedLEDs().size());
    EXPECT_EQ(16, mView->GetSelectedLEDs()[0].mLEDNumber) << "the closed client hears nothing";

    // Entering again reads anew and clears the selection; brightness and parameter stay.
    Activate();
    EXPECT_TRUE(mView->GetSelectedLEDs().empty());
    EXPECT_EQ(LRGBLEDCalibrationView::kRed, mView->GetSelectedParameter());
}

TEST_F(RGBPage, RepliesThatAreMissingLateOrDamagedLeaveThePageWithoutData)
{
    const QZSim::CalibrationReplyFault faults[] = {
        QZSim::CalibrationReplyFault::Silent, QZSim::CalibrationReplyFault::OtherManufacturer,
        QZSim::CalibrationReplyFault::OtherProduct, QZSim::CalibrationReplyFault::WrongLength,
        QZSim::CalibrationReplyFault::NotEntryMultiple};
    for (QZSim::CalibrationReplyFault fault : faults)
    {
        Leds().SetCalibrationReplyFault(fault);
        Activate();
        EXPECT_EQ(LRGBLEDCalibrationView::kNoData, mView->GetState()) << int(fault);
        EXPECT_EQ("ERROR: Failed to read calibration data from device", Text("errorLabel")) << int(fault);
        EXPECT_TRUE(ErrorShown());
        Midi().ClearReceived(QZSim::kControlSurfaceName);
        Leave();
        EXPECT_EQ(0, StoresReceived()) << "no data: leaving stores nothing";
        EXPECT_EQ((QZSim::MidiBytes{0x81, 0x75, 0x00}), Midi().Received(QZSim::kControlSurfaceName).back());
    }
    Leds().SetCalibrationReplyFault(QZSim::CalibrationReplyFault::None);

    // A late reply times the request out; save without data only reads again, and succeeds.
    Leds().SetCalibrationReplyDelayMs(400);
    Activate();
    EXPECT_EQ(LRGBLEDCalibrationView::kNoData, mView->GetState());
    Picture("error");
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the late reply sets the event for nothing
    Leds().SetCalibrationReplyDelayMs(0);
    Midi().ClearReceived(QZSim::kControlSurfaceName);
    ClickButton("saveButton");
    EXPECT_EQ(0, StoresReceived());
    EXPECT_EQ(LRGBLEDCalibrationView::kSelecting, mView->GetState());
    EXPECT_FALSE(ErrorShown());
}

TEST_F(RGBPage, WithoutTheControlSurfaceThePortDoesNotOpen)
{
    PlugControlSurface(false);
    Activate();
    EXPECT_EQ(LRGBLEDCalibrationView::kNoData, mView->GetState());
    EXPECT_EQ("ERROR: Failed to open MIDI device", Text("errorLabel"));
    EXPECT_TRUE(ErrorShown());
}

class RGBPageSkins : public RGBPage
{
protected:
    void SetUp() override {}
};

TEST_F(RGBPageSkins, AMissingLabelIsSkippedWithAnAssertion)
{
    QZTest::AssertionRecorder asserts;
    ShowPage("stateGreenLabel");
    EXPECT_TRUE(asserts.Fired(kRGBLEDCalibrationViewSource, 470));
    asserts.Clear();
    Activate();
    Press(2, 11);
    EXPECT_TRUE(asserts.Fired(kRGBLEDCalibrationViewSource, 470));
    EXPECT_EQ("R: 89", Text("stateRedLabel")) << "the other labels still show";
}

TEST_F(RGBPageSkins, AMissingButtonOrSelectionControlEndsCreation)
{
    Register<LRGBLEDCalibrationView>("TestApp.Calibration.RGBLEDsCalibrationView");
    QZTest::SkinControl noSave = QZTest::RGBPageSkin("saveButton");
    noSave.name = "noSave";
    QZTest::SkinControl noPad = QZTest::RGBPageSkin("player2CalibrationGroup");
    noPad.name = "noPad";
    ASSERT_TRUE(ReadSkin({noSave, noPad}, QZTest::ValueRoadResources() + QZTest::RGBPageResources())) << SkinError();
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ("Failed Result : QZRESULT = 80000003 :  : Panel/UI/TestAppCommon/RGBLEDCalibrationView : Line 71",
              QZTest::RaisedText([&] { Create("noSave"); }));
    EXPECT_EQ("Runtime Error : Null Pointer : Failed to find child control :  : "
              "Panel/UI/TestAppCommon/RGBLEDCalibrationView : Line 94",
              QZTest::RaisedText([&] { Create("noPad"); }));
}

// The MIDI thread adjusts and sends while the message thread saves, reads and redraws: run under
// ThreadSanitizer, this shows that the two share nothing unguarded.
TEST_F(RGBPage, EncoderStepsDuringSavesShareNothingUnguarded)
{
    Activate();
    Press(2, 13);
    Press(3, 14);
    ClickButton("selectBlueButton");
    for (int round = 0; round < 5; ++round)
    {
        QZSim::MidiBytes steps;
        for (int i = 0; i < 20; ++i)
            steps.insert(steps.end(), {0xBF, 0x05, static_cast<unsigned char>(i % 2 == 0 ? 0x01 : 0x7F), 0x92, 13, 0x7F});
        Midi().SendFromDevice(QZSim::kControlSurfaceName, steps);
        ClickButton("saveButton");
        Deliver();
    }
    Deliver();
    EXPECT_NE(LRGBLEDCalibrationView::kNoData, mView->GetState());
}

} // namespace
