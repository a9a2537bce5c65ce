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
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"
#include "QZFramework/Controls/Listbox.h"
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
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace ProgramSkinTree {

constexpr int kPanelWidth = 1280;
constexpr int kPanelHeight = 800;
// Where the pages are (the device view's groups and their pages) and the skin's colours the
// pictures are read for.
const std::string kUiGroup = "viewDevice/tabControl/pageHolder/ui/tabControl/";
const std::string kSwitchPage = kUiGroup + "pageHolder/switchTest";
const std::string kMediaPage = "viewDevice/tabControl/pageHolder/device/tabControl/pageHolder/mediaTest";
constexpr std::uint32_t kHintColour = 0xFF9AA0A8u;
// The row height of every list of the skin.
constexpr double kRowHeight = 26.0;

// A pixel's grey level (luma, 0 to 255): what is left of a colour to an operator who cannot tell
// red from green.
int Grey(std::uint32_t argb)
{
    const int r = static_cast<int>((argb >> 16) & 0xFFu);
    const int g = static_cast<int>((argb >> 8) & 0xFFu);
    const int b = static_cast<int>(argb & 0xFFu);
    return (299 * r + 587 * g + 114 * b) / 1000;
}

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
    // How many pixels of two controls of one size stand clearly apart in grey (a difference of
    // more than a third of the grey scale, not a shade).
    static int GreyContrast(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, const QZ::LControl& a,
                            const QZ::LControl& b)
    {
        const QZ::RectT<double> r = a.GetRect();
        int apart = 0;
        for (int y = 0; y < static_cast<int>(r.height); ++y)
            for (int x = 0; x < static_cast<int>(r.width); ++x)
                apart += std::abs(Grey(PixelOf(picture, a, x, y)) - Grey(PixelOf(picture, b, x, y))) > 85 ? 1 : 0;
        return apart;
    }
    // Keeps the picture turned grey beside the test's pictures, to be looked at.
    void GreyPicture(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, const std::string& name)
    {
        auto* toolkit = dynamic_cast<QZ::LJUCERenderContextInfo*>(picture.Get());
        juce::Image* image = toolkit != nullptr ? toolkit->GetFrontImage() : nullptr;
        if (image == nullptr || !PicturesWanted())
            return;
        juce::Image grey(juce::Image::RGB, image->getWidth(), image->getHeight(), false);
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
            {
                const auto level = static_cast<juce::uint8>(Grey(image->getPixelAt(x, y).getARGB()));
                grey.setPixelAt(x, y, juce::Colour(level, level, level));
            }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const juce::File file(juce::String(PictureFolder() + info->test_suite_name() + "." + info->name() + "." +
                                           name + ".png"));
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(grey, stream);
    }
    // Shows a page of a group ("device", "mediaTest").
    void ShowPage(const std::string& group, const std::string& page)
    {
        ASSERT_EQ(0, Find<QZ::LTabControl>("viewDevice/tabControl")->SelectTabByName(QZ::String(group.c_str())));
        ASSERT_EQ(0, Find<QZ::LTabControl>("viewDevice/tabControl/pageHolder/" + group + "/tabControl")
                         ->SelectTabByName(QZ::String(page.c_str())));
    }
    // Whether the list's own text (the hint of what will appear in it) shows at its top left.
    bool ShowsHint(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, const QZ::LControl& list)
    {
        int hint = 0;
        for (int y = 2; y < 24; ++y)
            for (int x = 4; x < 200; ++x)
                hint += PixelOf(picture, list, x, y) == kHintColour ? 1 : 0;
        return hint > 20;
    }
    // Every row of the list starts at its left edge, the first at its top.
    static void ExpectRowsFromTheTopLeft(QZ::LListBox& list)
    {
        const QZ::RectT<double> box = list.GetAbsoluteRect();
        for (std::int32_t r = 0; r < list.GetItemControlCount(); ++r)
        {
            const QZ::RectT<double> row = list.GetItemControl(r)->GetAbsoluteRect();
            EXPECT_EQ(box.x, row.x) << "row " << r;
            EXPECT_EQ(box.y + r * kRowHeight, row.y) << "row " << r;
        }
    }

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

// ---------------------------------------------------------------- results without colour

TEST_F(ProgramSkinTreeTest, EveryResultLookTellsItsStateInGrey)
{
    ASSERT_EQ(0, mLoaded);
    MakeMainControl();
    ASSERT_TRUE(mMain);
    // Of each kind of result look, controls of one size with one text, shown untested, failed,
    // passed, testing (and passed again where a fifth control is at hand): turned grey, the four
    // states stand apart and the two passed ones are alike. The Measured cells of the audio page
    // take the sequence rows' looks.
    struct Kind
    {
        const char* name;
        const char* group;
        const char* page;
        std::vector<std::string> paths;
        int looksPerState;
        const char* text;
    };
    const std::string deck = kSwitchPage + "/player1ButtonGroup/";
    const std::string tabs = kUiGroup + "buttonHolder/";
    const Kind kinds[] = {
        {"control-surface labels", "ui", "switchTest",
         {deck + "button01LoopIn", deck + "button02LoopOut", deck + "button04Sync", deck + "button05KeyLock",
          deck + "button11Cue"},
         1, "Cue"},
        {"page tabs", "ui", "switchTest",
         {tabs + "encoderTest", tabs + "potTest", tabs + "padTest", tabs + "touchTest", tabs + "ledTest"}, 7, "Pads"},
        {"group tabs", "ui", "switchTest",
         {"viewDevice/tabControl/buttonHolder/ui", "viewDevice/tabControl/buttonHolder/device",
          "viewDevice/tabControl/buttonHolder/system", "viewDevice/tabControl/buttonHolder/diagnostic"},
         7, "Device"},
        {"result rows and Measured cells", "device", "mediaTest",
         {kMediaPage + "/topUSBPort1TestStatusLabel", kMediaPage + "/backUSBPort2TestStatusLabel",
          kMediaPage + "/backUSBPort3TestStatusLabel", kMediaPage + "/sataDriveTestStatusLabel",
          kMediaPage + "/externalSDDriveTestStatusLabel"},
         1, "0.02 %"},
    };
    const char* const states[] = {"untested", "failed", "passed", "testing", "passed again"};
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        ShowPage(kind.group, kind.page);
        std::vector<QZ::RCPtr<QZ::LControl>> controls;
        for (const std::string& path : kind.paths)
        {
            controls.push_back(Find(path));
            ASSERT_TRUE(controls.back()) << path;
        }
        for (std::size_t i = 0; i < controls.size(); ++i)
        {
            controls[i]->SetText(QZ::String(kind.text));
            controls[i]->SelectLook(static_cast<std::int32_t>(i == 4 ? 2 : i) * kind.looksPerState);
        }
        const auto picture = Picture(std::string(kind.name) + " in colour");
        GreyPicture(picture, std::string(kind.name) + " in grey");
        for (std::size_t a = 0; a < 4; ++a)
            for (std::size_t b = a + 1; b < 4; ++b)
                EXPECT_GT(GreyContrast(picture, *controls[a], *controls[b]), 20) << states[a] << " / " << states[b];
        if (controls.size() == 5) {
            EXPECT_EQ(0, GreyContrast(picture, *controls[2], *controls[4])) << "the same state looks the same";
        }
    }
}

// ---------------------------------------------------------------- lists

TEST_F(ProgramSkinTreeTest, MonitorRowsReadFromTheirTimeAtTheTopLeftAndAnEmptyMonitorSaysWhatWillShow)
{
    ASSERT_EQ(0, mLoaded);
    MakeMainControl();
    ASSERT_TRUE(mMain);
    // A page not yet shown: its monitor has listed nothing and says what will show.
    ShowPage("ui", "encoderTest");
    const QZ::RCPtr<QZ::LMidiMonitorPanel> empty =
        Find<QZ::LMidiMonitorPanel>(kUiGroup + "pageHolder/encoderTest/midiMonitor");
    ASSERT_TRUE(empty);
    ASSERT_EQ(0, empty->GetListBox()->GetItemCount());
    EXPECT_TRUE(ShowsHint(Picture("empty monitor"), *empty->GetListBox()));

    ShowPage("ui", "switchTest");
    const QZ::RCPtr<QZ::LMidiMonitorPanel> panel = Find<QZ::LMidiMonitorPanel>(kSwitchPage + "/midiMonitor");
    ASSERT_TRUE(panel);
    const QZ::RCPtr<QZ::LListBox> list = panel->GetListBox();
    ASSERT_TRUE(panel->IsListening()) << "the page shown lists what the control surface sends";
    panel->SetLocalTimeSource([] { return QZ::MidiMonitorTime{12, 0, 5}; });
    // Every row reads from its time, also the control surface's answers to the program's start-up
    // questions, which may come in meanwhile.
    auto expectTimedRows = [&] {
        const std::regex timed("[0-2][0-9]::[0-5][0-9]::[0-5][0-9]  : ([0-9A-F][0-9A-F])+");
        for (std::int32_t i = 0; i < list->GetItemCount(); ++i)
        {
            const std::string text = list->GetItemText(static_cast<std::uint32_t>(i)).GetCString();
            EXPECT_TRUE(std::regex_match(text, timed)) << "row " << i << " of " << list->GetItemCount() << ": \"" << text << "\"";
        }
    };

    // What the control surface sends after the program asked who it is, one line longer than the
    // list is wide, and a key pressed and released.
    QZSim::MidiBytes identity = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x7E, 0x51, 0x36, 0x00, 0x1A,
                                 0x01, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
    identity.insert(identity.end(), 16, 0x58);
    identity.push_back(0xF7);
    // Sends the messages and lets the idle ticks list them, until the last row shows `last`.
    auto send = [&](const std::vector<QZSim::MidiBytes>& messages, const std::string& last) {
        for (const QZSim::MidiBytes& bytes : messages)
            Midi().SendFromDevice(QZSim::kControlSurfaceName, bytes);
        auto lastText = [&] {
            const std::int32_t n = list->GetItemCount();
            return n > 0 ? std::string(list->GetItemText(static_cast<std::uint32_t>(n - 1)).GetCString()) : std::string();
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lastText() != last && std::chrono::steady_clock::now() < end)
        {
            Tick(20);
            mModel->Settle();
        }
        EXPECT_EQ(last, lastText());
    };
    send({identity, {0x90, 0x3C, 0x7F}, {0x80, 0x3C, 0x00}}, "12::00::05  : 803C00");
    const std::int32_t count = list->GetItemCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(0, std::string(list->GetItemText(static_cast<std::uint32_t>(count - 3)).GetCString())
                     .rfind("12::00::05  : F07E0006", 0));
    expectTimedRows();
    ExpectRowsFromTheTopLeft(*list);
    EXPECT_TRUE(list->IsHorizontalBarVisible()) << "the identity line is wider than the list";
    const auto few = Picture("monitor with a few rows");
    EXPECT_FALSE(ShowsHint(few, *list));

    // 250 notes: the monitor keeps the newest 16 (the device view's maximum), from the top.
    std::vector<QZSim::MidiBytes> notes;
    for (int i = 0; i < 250; ++i)
        notes.push_back({0x90, static_cast<unsigned char>(i % 128), static_cast<unsigned char>(1 + i / 128)});
    send(notes, "12::00::05  : 907902");
    ASSERT_EQ(16, list->GetItemCount());
    EXPECT_EQ(0, list->GetTopIndex());
    expectTimedRows();
    ExpectRowsFromTheTopLeft(*list);
    EXPECT_FALSE(list->IsHorizontalBarVisible()) << "every row left fits the list: nothing to scroll to";
    Picture("monitor after 250 messages");
}

TEST_F(ProgramSkinTreeTest, LogLinesReadFromTheirFirstCharacterAndAnEmptyLogSaysWhatWillShow)
{
    ASSERT_EQ(0, mLoaded);
    MakeMainControl();
    ASSERT_TRUE(mMain);
    ShowPage("device", "mediaTest");
    const QZ::RCPtr<QZ::LListBox> list = Find<QZ::LListBox>(kMediaPage + "/logListBox");
    ASSERT_TRUE(list);
    list->RemoveAllItems();
    EXPECT_TRUE(ShowsHint(Picture("empty log"), *list));

    // A log as a storage test writes it, one line wider than the list.
    for (const char* line : {"Checking /dev/sda1 on the top USB port 1",
                             "Mounted /dev/sda1 (vfat) on /run/media/usb1 and wrote 1048576 bytes of test data, read back "
                             "1048576 bytes: equal",
                             "Unmounted /run/media/usb1", "Top USB port 1: PASSED"})
        list->AddItem(QZ::String(line));
    ExpectRowsFromTheTopLeft(*list);
    EXPECT_TRUE(list->IsHorizontalBarVisible());
    EXPECT_EQ(0.0, list->GetScrollOffset().x);
    Picture("log after a run");
    // A long log ends in view above the horizontal bar, its last line whole.
    for (int i = 0; i < 30; ++i)
        list->AddItem(QZ::String::Format("Step %d done", i));
    list->ScrollItemIntoView(static_cast<std::uint32_t>(list->GetItemCount() - 1));
    const std::int32_t lastRow = list->GetItemControlPosition(static_cast<std::uint32_t>(list->GetItemCount() - 1));
    ASSERT_GE(lastRow, 0);
    const QZ::RectT<double> last = list->GetItemControl(lastRow)->GetAbsoluteRect();
    EXPECT_LE(last.y + last.height, list->GetHorizontalBar()->GetAbsoluteRect().y);
    Picture("long log at its end");

    // The bar moved to its end shows the long line's last characters.
    list->ScrollItemIntoView(1);
    list->GetHorizontalBar()->SetValue(1.0);
    Tick(20);
    EXPECT_EQ(list->GetClientExtent().x - list->GetClientRect().width, list->GetScrollOffset().x);
    EXPECT_LT(list->GetClientExtent().x - list->MeasureItemWidth(1), 1.0) << "the content ends with the longest line";
    Picture("log scrolled to the end of its longest line");
}

} // namespace ProgramSkinTree
