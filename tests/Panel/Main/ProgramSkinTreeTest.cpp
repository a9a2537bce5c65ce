// The program's own skin and string tables as the program uses them: loaded from the resource
// folder through the frame's readers, the look names registered as start-up registers them, the main
// control made by name under a real root window of the panel's size, with the simulated unit and
// the parameter model behind it. The whole tree is made without a " not registered." line and
// without an assertion, each page is where the device view looks for it, and the message box the
// audio quality page makes at run time is made from the skin and drawn offscreen. The audio quality
// page's set-up panel covers the rows behind it wholly and shows each configuration's connections.

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/UI/DeviceView.h"
#include "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/AQT2MessageDialog.h"
#include "Panel/UI/TestAppCommon/AQT2ConfigurationView.h"
#include "Panel/UI/TestAppCommon/AQT2SubtestListView.h"
#include "Panel/UI/TestAppCommon/AQT2SubtestView.h"
#include "Panel/UI/TestAppCommon/AQT2TestView.h"
#include "QZFramework/Controls/MultiStateButton.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Wrapper.h"
#include "QZFramework/Controls/TabControl.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "Simulation/Unit/UnitOperator.h"

#include "AssertionRecorder.h"
#include "ProgramTreeFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ProgramSkinTree {

constexpr int kPanelWidth = 1280;
constexpr int kPanelHeight = 800;

class ProgramSkinTreeTest : public QZTest::ProgramTreeTest
{
protected:
    ProgramSkinTreeTest()
        : QZTest::ProgramTreeTest(kPanelWidth, kPanelHeight)
    {
        mLoaded = mFactory->LoadResources(QZ::String(QZ_PROGRAM_RESOURCES), 9);
    }

    // A page of a tab view by the tab names from the device view down ("device/audioQualityTest").
    QZ::LControl* PageAt(const std::vector<std::string>& tabs) const
    {
        std::string path = "viewDevice";
        for (const std::string& tab : tabs)
            path += "/tabControl/pageHolder/" + tab;
        return Find(path).Get();
    }

    // Makes the main control and opens the audio quality page as the operator does: the device
    // group's tab, then the page's. Empty when a step fails.
    QZ::RCPtr<QZ::AQT2::LTestView> OpenAudioPage()
    {
        MakeMainControl();
        const QZ::RCPtr<QZ::LControl> groupTab = Find("viewDevice/tabControl/buttonHolder/device");
        const QZ::RCPtr<QZ::LControl> pageTab = Find(std::string(kDeviceGroup) + "/buttonHolder/audioQualityTest");
        if (!mMain || !groupTab || !pageTab)
            return QZ::RCPtr<QZ::AQT2::LTestView>();
        // The device view's start-up keys (at its first idle calls) are sent before the operator
        // taps: a later one would take the focus back to the first page.
        for (std::uint32_t i = 0; i <= 2 * QZ::DeviceViewTexts::kSecondKeyIdleCall; ++i)
            Tick(1);
        Click(*groupTab);
        mModel->Settle();
        Click(*pageTab);
        Settle();
        const QZ::RCPtr<QZ::AQT2::LTestView> page =
            Find<QZ::AQT2::LTestView>(std::string(kDeviceGroup) + "/pageHolder/audioQualityTest");
        return page && page->IsVisible(true) ? page : QZ::RCPtr<QZ::AQT2::LTestView>();
    }

    // Drains the "application" center and the model's reports; the window's idle pass.
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            mModel->Settle();
            Tick(1);
        }
    }

    static constexpr const char* kDeviceGroup = "viewDevice/tabControl/pageHolder/device/tabControl";
    std::int32_t mLoaded = -1;
};

// A text as a standard string (an empty text may have no characters at all).
std::string AudioPageText(const QZ::String& text)
{
    return text.GetCString() != nullptr ? text.GetCString() : "";
}

// Posts an engine notification on the "application" center as the engine's thread does.
template <class Payload>
void PostAudioEngineNotification(const char* id, const Payload& payload)
{
    QZ::RCPtr<QZ::LWrapper<Payload>> wrapped(new QZ::LWrapper<Payload>(payload));
    QZTest::ModelRoad::Center()->PostNotification(
        QZ::LNotification::Create(id, QZ::RCPtr<QZ::LRefCountedObject>(wrapped.Get())));
}

// A run of the configuration as the engine reports it: every subtest measured in the middle of its
// limits but the one given (-1: none), measured below its minimum; then the run's end.
void PostAudioRun(int configuration, int failing)
{
    QZ::AQT2::Configuration c;
    ASSERT_TRUE(QZ::AQT2::ConfigurationProvider::GetInstance().GetConfiguration(
        static_cast<std::uint32_t>(configuration), c));
    for (std::size_t j = 0; j < c.subtests.size(); ++j) {
        QZ::AQT2::SubtestCompletedNotificationPayload done;
        done.configurationIndex = configuration;
        done.subtestIndex = static_cast<std::int32_t>(j);
        const bool fails = static_cast<int>(j) == failing;
        const QZ::AQT2::SubtestDescription& d = c.subtests[j];
        done.measuredValue = fails ? d.minValue - 6.0 : (d.minValue + d.maxValue) / 2;
        done.passed = !fails;
        PostAudioEngineNotification(QZ::NID_AQT2_SUBTEST_COMPLETED, done);
    }
    QZ::AQT2::TestCompletedNotificationPayload end;
    end.configurationIndex = configuration;
    PostAudioEngineNotification(QZ::NID_AQT2_TEST_COMPLETED, end);
}

TEST_F(ProgramSkinTreeTest, TheMainControlsWholeTreeIsMadeWithoutAnUnknownClassOrAnAssertion)
{
    ASSERT_EQ(0, mLoaded);
    QZTest::AssertionRecorder asserts;
    const std::string trace = MakeMainControl();
    ASSERT_TRUE(mMain);

    EXPECT_EQ(std::string::npos, trace.find(" not registered.")) << trace;
    // The audio quality page reads the alternative device from the application's settings file,
    // which only the program's own application object keeps; the harness's has none.
    std::vector<QZTest::AssertionRecorder::Record> unexpected;
    for (const QZTest::AssertionRecorder::Record& record : asserts.Records())
        if (!(record.path == QZ::AQT2::ConfigurationProvider::kSourcePath &&
              record.line == QZ::AQT2::ConfigurationProvider::kReadIndexLine))
            unexpected.push_back(record);
    EXPECT_TRUE(unexpected.empty()) << QZTest::Describe(unexpected);

    // The pages where the device view and the main control look for them.
    ASSERT_TRUE(Find<QZ::LDeviceView>("viewDevice"));
    for (const char* group : {"ui", "device", "system", "diagnostic"})
        EXPECT_NE(nullptr, PageAt({group})) << group;
    EXPECT_TRUE(Find<QZ::LPanel>("viewStatus"));
    EXPECT_TRUE(Find<QZ::LControl>("shutdownPanel"));
    EXPECT_TRUE(Find<QZ::LControl>("followFingerTest"));
    EXPECT_TRUE(Find<QZ::LControl>("matchFingerTest"));
    EXPECT_TRUE(Find<QZ::LControl>("displayTest"));
    // The device view configures the routing page while it is hidden: it is not the page shown first.
    const QZ::RCPtr<QZ::LTabControl> diagnosticTabs =
        Find<QZ::LTabControl>("viewDevice/tabControl/pageHolder/diagnostic/tabControl");
    ASSERT_TRUE(diagnosticTabs);
    EXPECT_NE(PageAt({"diagnostic", "audioRoutingTest"}), diagnosticTabs->GetSelectedPage().Get());
    // The device view shows its "diagnostic" tab, which the skin hides.
    const QZ::RCPtr<QZ::LControl> diagnosticTab = Find("viewDevice/tabControl/buttonHolder/diagnostic");
    ASSERT_TRUE(diagnosticTab);
    EXPECT_TRUE(diagnosticTab->IsVisible());
}

TEST_F(ProgramSkinTreeTest, BothPlatterRotationLabelsPassAForwardTurnALittleOverTheDeviceViewsTravel)
{
    ASSERT_EQ(0, mLoaded);
    MakeMainControl();
    ASSERT_TRUE(mMain);
    // Each deck is a panel of the platters page holding its rotation label "pot" and its touch label.
    for (const char* deck : {"platterA", "platterB"})
    {
        SCOPED_TRACE(deck);
        const QZ::RCPtr<QZ::LAbsoluteControllerTestMultiLookLabel> rotation =
            Find<QZ::LAbsoluteControllerTestMultiLookLabel>(
                "viewDevice/tabControl/pageHolder/ui/tabControl/pageHolder/platterTest/" + std::string(deck) + "/pot");
        ASSERT_TRUE(rotation);
        EXPECT_EQ(1000, rotation->GetFullCircleTravel());
        // The platter's position as the unit sends it (coarse, then fine), judged as on its page.
        const QZSim::UnitControl* disc = QZSim::FindUnitControl(deck, "pot", QZSim::UnitControlKind::Platter);
        ASSERT_NE(nullptr, disc);
        rotation->SetEnableMidiInput(true);
        const auto position = [&](int value) {
            const unsigned char status = static_cast<unsigned char>(0xB0 | disc->channel);
            const unsigned char coarse[] = {status, static_cast<unsigned char>(disc->number),
                static_cast<unsigned char>(value / 128)};
            const unsigned char fine[] = {status, static_cast<unsigned char>(disc->number2),
                static_cast<unsigned char>(value % 128)};
            for (const unsigned char* bytes : {coarse, fine})
            {
                rotation->OnMidiMessageReceived(QZ::MidiMessage(bytes, 3), 0);
                mModel->Settle();
            }
        };
        position(100);
        ASSERT_TRUE(mModel->DrainUntil([&] { return rotation->GetTestResult() == 3; })) << "a move starts the test";
        position(100);
        position(1100);
        EXPECT_TRUE(rotation->IsForwardRotationPassed()) << "1100 forward completes the forward turn";
    }
}

TEST_F(ProgramSkinTreeTest, TheAudioQualityMessageBoxIsMadeAtRunTimeAndDrawnWithItsTexts)
{
    ASSERT_EQ(0, mLoaded);
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture capture;
    // As the audio quality page asks for it: by name, without a parent.
    const QZ::RCPtr<QZ::LControl> box = Create("audioQualityTestMessageBox");
    const std::string trace = capture.Stop();
    ASSERT_TRUE(dynamic_cast<QZ::AQT2::LAudioQualityTestMessageDialog*>(box.Get()));
    EXPECT_EQ(std::string::npos, trace.find(" not registered.")) << trace;
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());

    box->FindChildByName(QZ::String("captionLabel"))->SetText(QZ::String("Audio test not possible"));
    box->FindChildByName(QZ::String("messageLabel"))->SetText(QZ::String("The measuring interface is missing."));
    Show(box);
    const auto picture = Picture("message box");
    // The box's panel, its light caption on it and the close button's blue below.
    const std::uint32_t panel = PixelOf(picture, *box, 4, 4);
    EXPECT_EQ(0xFF2E343Du, panel);
    const QZ::LControl& caption = *box->FindChildByName(QZ::String("captionLabel"));
    int light = 0;
    for (int x = 0; x < 300; ++x)
        light += (PixelOf(picture, caption, x, 20) & 0xFFu) > 0xC0u ? 1 : 0;
    EXPECT_GT(light, 10) << "the caption is drawn";
    EXPECT_EQ(0xFF35598Cu, PixelOf(picture, *box->FindChildByName(QZ::String("closeButton")), 6, 6));
}

// The audio quality page as the operator opens it: the device group's tab, then the page's. Its
// set-up panel is open for configuration 1 and follows the configuration tabs: each configuration
// shows its own text with a line per connection, and no letter of the rows behind the panel shows
// beside it.
TEST_F(ProgramSkinTreeTest, TheAudioSetupPanelShowsEachConfigurationsTextOverTheWholeRows)
{
    ASSERT_EQ(0, mLoaded);
    const QZ::RCPtr<QZ::AQT2::LTestView> page = OpenAudioPage();
    ASSERT_TRUE(page);
    const std::string group = kDeviceGroup;
    const QZ::RCPtr<QZ::LControl> setup = page->FindChildByName(QZ::String("hardwareSetup"));
    ASSERT_TRUE(setup);
    const QZ::RCPtr<QZ::LControl> info = setup->FindChildByName(QZ::String("infoLabel"));
    ASSERT_TRUE(info);
    const QZ::RCPtr<QZ::LTabControl> configurations =
        Find<QZ::LTabControl>(group + "/pageHolder/audioQualityTest/tabControl");
    ASSERT_TRUE(configurations);

    constexpr std::uint32_t kSetupPanel = 0xFF2E343Du;
    for (const int configuration : {0, 8}) {
        SCOPED_TRACE(configuration);
        if (configuration != 0) {
            Click(*configurations->GetTabButton(static_cast<std::uint32_t>(configuration)));
            mModel->Settle();
            Tick(1);
        }
        ASSERT_EQ(configuration, configurations->GetSelectedTabIndex());
        ASSERT_TRUE(setup->IsVisible(true));
        const std::string key = QZ::AQT2::HardwareSetupTextKey(configuration, -1);
        const std::string expected = AudioPageText(info->GetCreateParam(QZ::String(key.c_str())));
        EXPECT_EQ(expected, AudioPageText(info->GetText()));
        EXPECT_EQ(0u, expected.rfind("Configuration " + std::to_string(configuration + 1) + ": ", 0)) << expected;

        const auto picture = Picture("audio set-up " + std::to_string(configuration + 1));
        // The rows start 12 pixels into the page; the panel is drawn over all of them, its left
        // margin clear of any letter.
        const QZ::RCPtr<QZ::LControl> rows =
            Find(group + "/pageHolder/audioQualityTest/tabControl/pageHolder/configuration" +
                 std::to_string(configuration + 1));
        ASSERT_TRUE(rows);
        for (int y = 0; y < 240; y += 2)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(kSetupPanel, PixelOf(picture, *setup, x, y)) << "at " << x << ", " << y;
        EXPECT_EQ(setup->GetAbsoluteRect().x, rows->GetAbsoluteRect().x) << "the panel begins where the rows' page does";
        EXPECT_LE(rows->GetAbsoluteRect().width, setup->GetAbsoluteRect().width);
        // Each line of the text is drawn: the title and one connection per route, as many bands
        // of rows with light pixels, apart from each other, as the text has lines.
        const int lines = 1 + static_cast<int>(std::count(expected.begin(), expected.end(), '\n'));
        EXPECT_EQ(configuration == 8 ? 3 : 2, lines);
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < static_cast<int>(info->GetAbsoluteRect().height); ++y) {
            bool light = false;
            for (int x = 0; x < 600 && !light; ++x)
                light = (PixelOf(picture, *info, x, y) & 0xFFu) > 0xC0u;
            bands += light && !inBand ? 1 : 0;
            inBand = light;
        }
        EXPECT_EQ(lines, bands);
    }
}

// The page right after a run, on the program's skin: a failed configuration 8 stays shown with its
// tab selected and its figures; a passed configuration 3 moves on to configuration 4, selected,
// with its set-up panel open.
TEST_F(ProgramSkinTreeTest, AfterARunTheAudioPageShowsTheRunsFiguresOrTheNextConfigurationsSetup)
{
    ASSERT_EQ(0, mLoaded);
    const QZ::RCPtr<QZ::AQT2::LTestView> page = OpenAudioPage();
    ASSERT_TRUE(page);
    const QZ::RCPtr<QZ::LTabControl> tabs =
        Find<QZ::LTabControl>(std::string(kDeviceGroup) + "/pageHolder/audioQualityTest/tabControl");
    ASSERT_TRUE(tabs);
    const QZ::RCPtr<QZ::LControl> setup = page->FindChildByName(QZ::String("hardwareSetup"));
    ASSERT_TRUE(setup);
    const auto tabState = [&](int index) {
        const QZ::RCPtr<QZ::LControl> button = tabs->GetTabButton(static_cast<std::uint32_t>(index));
        return dynamic_cast<QZ::LMultiStateButton*>(button.Get())->GetState();
    };
    const auto configurationPage = [&](int index) {
        return dynamic_cast<QZ::AQT2::LConfigurationView*>(tabs->GetPage(static_cast<std::uint32_t>(index)).Get());
    };
    constexpr int kSelected = 4;

    // Configuration 8: the set-up panel closed, the run, one level too low.
    Click(*tabs->GetTabButton(7));
    Settle();
    Click(*page->FindChildByName(QZ::String("hardwareSetupButton")));
    Settle();
    ASSERT_FALSE(setup->IsVisible(true));
    PostAudioRun(7, 2);
    Settle();
    QZ::AQT2::LConfigurationView* failed = configurationPage(7);
    ASSERT_NE(nullptr, failed);
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, failed->GetTestResult());
    EXPECT_EQ(7, tabs->GetSelectedTabIndex());
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed + kSelected, tabState(7));
    EXPECT_TRUE(failed->IsVisible(true));
    for (std::uint32_t j = 0; j < 5; ++j) {
        const QZ::RCPtr<QZ::AQT2::LSubtestView> row = failed->GetSubtestList()->GetSubtestView(j);
        ASSERT_TRUE(row);
        const std::string measured = AudioPageText(row->GetMeasuredValueLabel()->GetText());
        EXPECT_FALSE(measured.empty()) << "row " << j + 1;
    }
    Picture("after a failed run of configuration 8");

    // Configuration 3 passes: configuration 4 is selected with its set-up open.
    Click(*tabs->GetTabButton(2));
    Settle();
    PostAudioRun(2, -1);
    Settle();
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, configurationPage(2)->GetTestResult());
    EXPECT_EQ(3, tabs->GetSelectedTabIndex());
    // Selected: the move on sets the button to its last state, a framed one.
    EXPECT_LE(kSelected, tabState(3));
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, tabState(2));
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, tabState(7));
    EXPECT_TRUE(setup->IsVisible(true));
    const QZ::RCPtr<QZ::LControl> info = setup->FindChildByName(QZ::String("infoLabel"));
    EXPECT_EQ(AudioPageText(info->GetCreateParam(QZ::String(QZ::AQT2::HardwareSetupTextKey(3, -1).c_str()))),
              AudioPageText(info->GetText()));
    Picture("after a passed run of configuration 3");
}

} // namespace ProgramSkinTree
