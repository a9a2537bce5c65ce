#pragma once
// The audio quality page in a window over the parameter model and the simulated unit, for the
// tests of the page and of its configuration pages:
//
//   mainControl (TestApp.MainControl)
//     viewDevice (Test.AQT2DeviceView: the device module; its audio quality module is the page)
//       audioQualityTest (TestApp.Device.AutomaticAudioQualityTestView, the XQ36 page)
//         tabControl: buttonHolder with ten tab buttons, pageHolder with ten configuration pages,
//                     each a subtest list with a header row and a 26-pixel template row
//         hardwareSetup (infoLabel with a text per configuration and device, messageLabel,
//                        controlsLabel with a look per configuration), hardwareSetupButton,
//                        startTestButton, configurationNotSetLabel (hidden)
//   audioQualityTestMessageBox (the message dialog, made on request; left out on demand)
//
// The unit is simulated with its MIDI processors and the audio bench on a pumped clock, pumped by
// a thread of the fixture; the settings ("AppSettings.ini", the alternative devices' files) lie in
// a fixture folder. The test drains the "application" center and ticks the window itself.

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/AQT2ConfigurationView.h"
#include "Panel/UI/TestAppCommon/AQT2HardwareSetupView.h"
#include "Panel/UI/TestAppCommon/AQT2MessageDialog.h"
#include "Panel/UI/TestAppCommon/AQT2SelectExternalDeviceDialog.h"
#include "Panel/UI/TestAppCommon/AQT2SubtestListView.h"
#include "Panel/UI/TestAppCommon/AQT2SubtestView.h"
#include "Panel/UI/TestAppCommon/AQT2XQ36TestView.h"
#include "QZFramework/Controls/MultiStateButton.h"
#include "QZFramework/Controls/TabControl.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"
#include "ModelRoad.h"
#include "ViewTest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

// A control's text as a standard string.
inline std::string TextOf(const QZ::LControl& control)
{
    const char* text = control.GetText().GetCString();
    return text != nullptr ? text : "";
}

// The device module whose audio quality module is its descendant "audioQualityTest".
class AQT2DeviceTests : public TestDeviceTests
{
public:
    using TestDeviceTests::TestDeviceTests;
    QZ::RCPtr<IAudioQualityTest2> GetAudioQualityTest2() override { return Child<IAudioQualityTest2>("audioQualityTest"); }
};

class AQT2DeviceView : public TestDeviceView
{
public:
    AQT2DeviceView(QZ::LControl* parent, const QZ::String& name)
        : TestDeviceView(parent, name)
    {
        mDeviceTests = QZ::RCPtr<IDeviceTests>(new AQT2DeviceTests(this));
    }
};

// The measured-value label's fill per result code (0 untested, 1 failed, 2 passed, 3 testing, 4).
constexpr std::uint32_t kMeasuredColours[5] = {0xFF9E9E9Eu, 0xFFD03030u, 0xFF30A040u, 0xFFE0C020u, 0xFF4080E0u};
// The set-up picture's fill per configuration.
inline std::uint32_t SetupColour(int configuration)
{
    return 0xFF203040u + static_cast<std::uint32_t>(configuration) * 0x00101010u;
}
constexpr int kConfigurations = 10;
constexpr int kHeaderHeight = 24;
constexpr int kRowHeight = 26;

// The set-up text of a configuration (and device number, 0 for the default device).
inline std::string SetupText(int configuration, int device = 0)
{
    std::string text = "Cable configuration " + std::to_string(configuration + 1);
    if (device != 0)
        text += " for device " + std::to_string(device);
    return text;
}

inline SkinControl SubtestRowSkin(const std::string& name, int y, bool header)
{
    auto label = [&](const char* child, int x, int width, const char* text) {
        return Skin("Framework.Label", child, x, 0, width, header ? kHeaderHeight : kRowHeight)
            .Looks(header ? "headerCell" : "cell")
            .Text("LABEL", text);
    };
    const SkinControl measured =
        Skin("Test.MeasuredLabel", "measuredValueLabel", 656, 0, 140, header ? kHeaderHeight : kRowHeight)
            .Looks(header ? "headerCell" : "measured")
            .Text("LABEL", header ? "VALUE" : "");
    return Skin("TestApp.Device.AutomaticAudioQualitySubtestView", name, 0, y, 800, header ? kHeaderHeight : kRowHeight,
                {label("idLabel", 0, 40, header ? "#" : ""), label("nameLabel", 44, 380, header ? "SUBTEST" : ""),
                 label("minValueToPassLabel", 428, 110, header ? "MIN" : ""),
                 label("maxValueToPassLabel", 542, 110, header ? "MAX" : ""), measured})
        .Looks("clear");
}

inline SkinControl SubtestListSkin(bool withHeader)
{
    SkinControl list = Skin("TestApp.Device.AutomaticAudioQualitySubTestPanel", "subtestPanel", 0, 0, 800, 294).Looks("page");
    if (withHeader)
        list.Add(SubtestRowSkin("header", 0, true));
    list.Add(SubtestRowSkin("subtestTemplate", 100, false));
    return list;
}

inline SkinControl HardwareSetupSkin()
{
    SkinControl info = Skin("Framework.Label", "infoLabel", 150, 4, 446, 60).Looks("cell");
    for (int i = 0; i < kConfigurations; ++i)
        for (int device : {0, 2, 3})
            info.Text(QZ::AQT2::HardwareSetupTextKey(i, device == 0 ? -1 : device - 2), SetupText(i, device));
    return Skin("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView", "hardwareSetup", 0, 334, 600, 140,
                {Skin("Framework.Label", "controlsLabel", 4, 4, 140, 132).Looks("setupPicture"), info,
                 Skin("Framework.Label", "messageLabel", 150, 68, 446, 68).Looks("cell")})
        .Looks("setup");
}

inline SkinControl TabButtonSkin(int index)
{
    // A tab button is named as its page.
    return Skin("TestApp.MultiStateButton.TestAppStatusButton", "configuration" + std::to_string(index + 1),
                4 + 78 * index, 2,
                74, 28)
        .Looks("tab")
        .Param("NUMBER_OF_STATES", "9")
        .Text("LABEL", "CFG " + std::to_string(index + 1));
}

// The page; pages: how many configuration pages the skin gives.
inline SkinControl AudioQualityPageSkin(int pages = kConfigurations, bool withHeader = true)
{
    SkinControl buttons = Skin("Framework.Panel", "buttonHolder", 0, 0, 800, 32).Looks("holder");
    SkinControl holder = Skin("Framework.Panel", "pageHolder", 0, 36, 800, 294).Looks("holder");
    for (int i = 0; i < pages; ++i)
    {
        buttons.Add(TabButtonSkin(i));
        holder.Add(Skin("TestApp.Device.AutomaticAudioQualityTestConfigurationView",
                        "configuration" + std::to_string(i + 1), 0, 0, 800, 294, {SubtestListSkin(withHeader)})
                       .Looks("page"));
    }
    return Skin("TestApp.Device.AutomaticAudioQualityTestView", "audioQualityTest", 0, 0, 800, 480,
                {Skin("Framework.TabControl", "tabControl", 0, 0, 800, 330, {buttons, holder}).Looks("clear"),
                 HardwareSetupSkin(),
                 Skin("Framework.Button", "hardwareSetupButton", 610, 340, 180, 40)
                     .Looks("button")
                     .Text("LABEL", "SHOW SETUP")
                     .Text("LABEL_SHOW_HW_SETUP", "SHOW SETUP")
                     .Text("LABEL_HIDE_HW_SETUP", "HIDE SETUP"),
                 Skin("Framework.Button", "startTestButton", 610, 400, 180, 60).Looks("start").Text("LABEL", "START"),
                 Skin("Framework.Label", "configurationNotSetLabel", 0, 40, 800, 60)
                     .Looks("notSet")
                     .Place("IsVisible", "False")
                     .Text("LABEL", "CHOOSE THE MEASURING DEVICE")})
        .Looks("clear");
}

inline SkinControl MessageBoxSkin()
{
    return Skin("TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView", "audioQualityTestMessageBox", 0, 0, 400,
                200,
                {Skin("Framework.Label", "captionLabel", 10, 10, 380, 30).Looks("caption"),
                 Skin("Framework.Label", "messageLabel", 10, 50, 380, 90).Looks("cell"),
                 Skin("Framework.Button", "closeButton", 150, 150, 100, 40).Looks("button").Text("LABEL", "CLOSE")})
        .Looks("dialog");
}

// The device dialog ("Test.DeviceDialog"): the combo box and the OK and Cancel buttons.
inline SkinControl DeviceDialogSkin()
{
    return Skin("Test.DeviceDialog", "deviceDialog", 0, 0, 400, 160,
                {Skin("Framework.ComboBox", "deviceSelectionComboBox", 20, 20, 360, 30,
                      {Skin("Framework.ListBox", "listBox", 0, 30, 360, 90,
                            {Skin("Framework.ListBoxItem", "templateItem", 0, 0, 360, 30).Looks("button")})
                           .Looks("button")})
                     .Looks("button"),
                 Skin("Framework.Button", "buttonOK", 60, 100, 100, 40).Looks("button").Text("LABEL", "OK"),
                 Skin("Framework.Button", "buttonCancel", 240, 100, 100, 40).Looks("button").Text("LABEL", "CANCEL")})
        .Looks("dialog");
}

inline std::string AudioQualityResources()
{
    std::vector<SolidLook> tab;
    const std::uint32_t states[9] = {0xFF9E9E9Eu, 0xFFD03030u, 0xFF30A040u, 0xFFE0C020u, 0xFF4080E0u,
                                     0xFFFF7070u, 0xFF70E080u, 0xFFFFE070u, 0xFF90B8FFu};
    for (std::uint32_t state : states)
        for (int look = 0; look < 7; ++look)
            tab.push_back(SolidLook{state, look >= 3 && look <= 5 ? 0xFFFFFFFFu : 0u, 3, 0xFF000000u});
    std::vector<SolidLook> measured;
    for (std::uint32_t colour : kMeasuredColours)
        measured.push_back(SolidLook{colour, 0, 3, 0xFF000000u});
    std::vector<SolidLook> pictures;
    for (int i = 0; i < kConfigurations; ++i)
        pictures.push_back(SolidLook{SetupColour(i)});
    std::vector<SolidLook> button(14, SolidLook{0xFF506080u, 0, 3, 0xFFFFFFFFu});
    for (int look : {3, 4, 5, 10, 11, 12})
        button[static_cast<std::size_t>(look)].frame = 0xFFFFFFFFu;
    std::vector<SolidLook> start(14, SolidLook{0xFF2060C0u, 0, 3, 0xFFFFFFFFu});
    for (int look : {3, 4, 5, 10, 11, 12})
        start[static_cast<std::size_t>(look)].frame = 0xFFFFFFFFu;
    return SolidLookList("mainLook", {SolidLook{0xFF101018u}}) + SolidLookList("deviceLook", {SolidLook{0xFF141420u}}) +
           SolidLookList("clear", {SolidLook{0}}) + SolidLookList("holder", {SolidLook{0xFF181818u}}) +
           SolidLookList("page", {SolidLook{0xFF202830u}}) + SolidLookList("tab", tab) +
           SolidLookList("cell", {SolidLook{0xFF283038u, 0, 3, 0xFFE0E0E0u}}) +
           SolidLookList("headerCell", {SolidLook{0xFF384858u, 0, 3, 0xFFFFFFFFu}}) +
           SolidLookList("measured", measured) + SolidLookList("setupPicture", pictures) +
           SolidLookList("setup", {SolidLook{0xFF303840u}}) + SolidLookList("button", button) +
           SolidLookList("start", start) + SolidLookList("notSet", {SolidLook{0xFF603020u, 0, 3, 0xFFFFFFFFu}}) +
           SolidLookList("caption", {SolidLook{0xFF802020u, 0, 3, 0xFFFFFFFFu}}) +
           SolidLookList("dialog", {SolidLook{0xFF404048u}});
}

// The device table of the tests of alternative devices and of the settle wait: the unit's table
// with two alternative measurement devices (each the unit's configurations) and a warm-up time.
inline QZ::AQT2::ConfigurationProvider::DeviceTable TestDeviceTable(std::int32_t warmUpMs, int alternatives)
{
    QZ::AQT2::ConfigurationProvider::DeviceTable table = QZ::AQT2::ConfigurationProvider::XQ36DeviceTable();
    for (int i = 0; i < alternatives; ++i)
        table.alternativeDevices.push_back(table.configurations);
    table.audioWarmUpTimeMs = warmUpMs;
    return table;
}

// The cabling the set-up panel asks for: the auxiliary inputs for configurations 6 and 7, the
// master's RCA outputs for 9, the default cabling for the others.
inline std::vector<QZSim::SimulatedAudioRoute> CablingFor(int configuration)
{
    if (configuration == 6 || configuration == 7)
        return QZSim::SimulatedAudioBench::AuxiliaryRoutes();
    if (configuration == 9)
        return QZSim::SimulatedAudioBench::MasterRcaRoutes();
    return QZSim::SimulatedAudioBench::DefaultRoutes();
}

// A window of its own in which the harness runs a control modally (a dialog's ShowModal), as the
// toolkit application does: a root window on a fake OS window shows the control while the
// window's modal loop runs the test's script, which may draw it and click in it.
class ModalWindow
{
public:
    ModalWindow(ViewHarness& harness, int width, int height)
        : mHarness(harness)
        , mWindow(width, height)
    {
        mHarness.mApp->mRunModal = [this](const QZ::RCPtr<QZ::LControl>& control) { return Run(control); };
    }
    ~ModalWindow() { mHarness.mApp->mRunModal = nullptr; }
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    std::int32_t Run(const QZ::RCPtr<QZ::LControl>& control)
    {
        ++mRuns;
        mControl = control;
        mRoot = QZ::RCPtr<QZ::LRootWindow>(new QZ::LRootWindow(mHarness.mRenderer, &mWindow));
        mRoot->AttachDistributor(QZ::RCPtr<QZ::LNotificationDistributor>(mRoot.Get()));
        mRoot->AdjustContainedRefCount(1);
        mRoot->SetRootControl(control);
        mWindow.mModalScript = [this](FakeWindowOSServices&) {
            if (mScript)
                mScript(*this);
        };
        const std::int32_t result = mWindow.RunModalLoop();
        mRoot->SetRootControl(QZ::RCPtr<QZ::LControl>());
        mRoot = QZ::RCPtr<QZ::LRootWindow>();
        return result;
    }
    // The window's control drawn into a new picture.
    QZ::RCPtr<QZ::LRenderContextInfo> Draw()
    {
        QZ::RCPtr<QZ::LRenderContextInfo> context;
        mHarness.mRenderer->CreateRenderContext(QZ::RectT<int>(0, 0, mWindow.mSize.x, mWindow.mSize.y), 0, true, context);
        if (!context)
            return context;
        QZ::RgnLight whole;
        whole.AddArea(QZ::RectT<double>(0, 0, mWindow.mSize.x, mWindow.mSize.y));
        mHarness.mRenderer->RenderStart(context);
        mRoot->Paint(whole);
        mHarness.mRenderer->RenderFinish(context);
        return context;
    }
    // A left click in the middle of a child of the window's control, as the OS window sends it.
    void Click(const char* child)
    {
        const QZ::RCPtr<QZ::LControl> target = mControl->FindChildByName(QZ::String(child));
        if (!target)
            return;
        const QZ::RectT<double> r = target->GetAbsoluteRect();
        const QZ::PointT<int> at(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
        mRoot->ProcessMouseMove(at, 0, 0);
        mWindow.mButtons = 1;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, at, 0);
        mWindow.mButtons = 0;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, 1, 0, at, 0);
        mRoot->ProcessNotifications(true);
    }
    std::string ChildText(const char* child) const
    {
        const QZ::RCPtr<QZ::LControl> target = mControl->FindChildByName(QZ::String(child));
        return target ? TextOf(*target) : std::string();
    }

    ViewHarness& mHarness;
    FakeWindowOSServices mWindow;
    QZ::RCPtr<QZ::LRootWindow> mRoot;
    QZ::RCPtr<QZ::LControl> mControl;
    std::function<void(ModalWindow&)> mScript;
    int mRuns = 0;
};

class AQT2PageTest : public ViewTest
{
protected:
    struct Options
    {
        bool messageBox = true;   // the skin has "audioQualityTestMessageBox"
        bool testTable = false;   // TestDeviceTable instead of the unit's table
        std::int32_t warmUpMs = 0;
        int alternatives = 0;
        int storedDevice = -2;    // the device choice stored before start (-2: none, -1 default)
        int pages = kConfigurations;
        bool show = true;         // show the main control at once
    };

    AQT2PageTest()
        : ViewTest(800, 480)
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<AQT2DeviceView>("Test.AQT2DeviceView");
        Register<QZ::AQT2::LXQ36TestView>("TestApp.Device.AutomaticAudioQualityTestView");
        Register<QZ::AQT2::LConfigurationView>("TestApp.Device.AutomaticAudioQualityTestConfigurationView");
        Register<QZ::AQT2::LSubtestListView>("TestApp.Device.AutomaticAudioQualitySubTestPanel");
        Register<QZ::AQT2::LSubtestView>("TestApp.Device.AutomaticAudioQualitySubtestView");
        Register<QZ::AQT2::LHardwareSetupView>("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView");
        Register<QZ::AQT2::LAudioQualityTestMessageDialog>("TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView");
        Register<QZ::LMultiLookLabel>("Test.MeasuredLabel");
        Register<QZ::LMultiStateButton>("TestApp.MultiStateButton.TestAppStatusButton");
        Register<QZ::AQT2::LAudioQualityTestSelectExternalDeviceDialog>("Test.DeviceDialog");
    }

    ~AQT2PageTest() override
    {
        // The engine stops streaming and its run ends before the bench and the model go.
        if (mPage && mPage->GetTestEngine())
        {
            for (int i = 0; i < 20000 && mPage->GetTestEngine()->IsRunning(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mPage->GetTestEngine()->StopStreaming();
        }
        mPumping = false;
        if (mPump.joinable())
            mPump.join();
        mPage = QZ::RCPtr<QZ::AQT2::LXQ36TestView>();
        QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
        mManager = QZ::RCPtr<QZ::LMidiManager>();
    }

    // Builds the settings, the unit, the model and the window as the options say.
    void Start(const Options& options)
    {
        mOptions = options;
        mScope = std::make_unique<ProviderScope>(mDir);
        if (options.storedDevice != -2)
            mScope->settings->SetText(QZ::String(QZ::AQT2::ConfigurationProvider::kAlternativeIndexKey),
                                      std::to_string(options.storedDevice));
        if (options.testTable)
            QZ::AQT2::ConfigurationProvider::ResetInstance(TestDeviceTable(options.warmUpMs, options.alternatives));
        QZSim::SimulatedUnitSettings settings;
        settings.midi.devices.resize(3);
        settings.audio.clock = QZSim::SimulatedAudioBench::Clock::Pumped;
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        QZ::LMidiManager::Create(mManager);
        QZ::ApplicationAccess::SetMidiManager(mManager);
        ASSERT_EQ(mManager->ResolveRequiredPorts(), QZ::kResultOk);
        mUnit->Midi().WaitUntilDelivered(2000);
        mUnit->Midi().ClearReceived(QZSim::kControlSurfaceName);
        // The streams run with 512-frame periods (11.6 ms of sound) and two periods of ring in the
        // device: a device worker that fell a whole ring behind on a loaded machine would lose
        // periods and spoil the measurement, so the pump hands over one period at a time, never
        // two closer than 12 ms. A recording waits for its periods with a wall-clock time-out of
        // its length plus half a second, so the pump keeps to a pace of one period in 16 ms by
        // deadline: a late wake-up (a loaded machine sleeps long) is made up by the shorter gaps
        // instead of being lost, up to a few periods, beyond which the lateness is let go.
        for (std::uint32_t i = 0; i < QZ::AQT2::ConfigurationProvider::GetInstance().GetConfigurationCount(); ++i)
        {
            QZ::AQT2::Configuration c;
            QZ::AQT2::ConfigurationProvider::GetInstance().GetConfiguration(i, c);
            c.bufferSize = 512;
            QZ::AQT2::ConfigurationProvider::GetInstance().SetConfiguration(i, c);
        }
        mPump = std::thread([this] {
            using Clock = std::chrono::steady_clock;
            constexpr auto kPace = std::chrono::milliseconds(16);
            constexpr auto kLeastGap = std::chrono::milliseconds(12);
            constexpr int kMostMadeUp = 8;
            auto due = Clock::now();
            while (mPumping)
            {
                mUnit->Audio()->Pump(1);
                const auto now = Clock::now();
                due += kPace;
                if (now - due > kPace * kMostMadeUp)
                    due = now;
                std::this_thread::sleep_until(std::max(due, now + kLeastGap));
            }
        });
        mModel = std::make_unique<ModelRoad>(true);
        std::vector<SkinControl> tops = {
            Skin("TestApp.MainControl", "mainControl", 0, 0, 800, 480,
                 {Skin("Test.AQT2DeviceView", "viewDevice", 0, 0, 800, 480, {AudioQualityPageSkin(options.pages)})
                      .Looks("deviceLook")})
                .Looks("mainLook")};
        if (options.messageBox)
            tops.push_back(MessageBoxSkin());
        tops.push_back(DeviceDialogSkin());
        ASSERT_TRUE(ReadSkin(tops, AudioQualityResources())) << SkinError();
        if (options.show)
            ShowPage();
    }

    void ShowPage()
    {
        mMain = Show<QZ::LMainControl>("mainControl");
        ASSERT_TRUE(mMain);
        mPage = Find<QZ::AQT2::LXQ36TestView>("viewDevice/audioQualityTest");
        ASSERT_TRUE(mPage);
        Settle();
    }

    // Drains the center and the model's reports, and lets the window run its idle pass.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            mModel->Settle();
            Tick(1);
        }
    }

    // The configuration's run from the start button, drained to its end.
    bool RunSelected()
    {
        Click(*StartButton());
        return DrainRun();
    }
    bool DrainRun()
    {
        const QZ::RCPtr<QZ::AQT2::LTestEngine> engine = mPage->GetTestEngine();
        const bool ended = mModel->DrainUntil([&] {
            Tick(1);
            return !engine->IsRunning() && StartButton()->IsVisible(true);
        });
        Settle();
        return ended;
    }
    // Selects the tab as the operator does: a click on its button.
    void SelectConfiguration(int index) { Click(*Tabs()->GetTabButton(static_cast<std::uint32_t>(index))); }

    QZ::RCPtr<QZ::LTabControl> Tabs() const { return Find<QZ::LTabControl>("viewDevice/audioQualityTest/tabControl"); }
    QZ::RCPtr<QZ::AQT2::LConfigurationView> Configuration(int index) const
    {
        return QZ::RCPtr<QZ::AQT2::LConfigurationView>(
            dynamic_cast<QZ::AQT2::LConfigurationView*>(Tabs()->GetPage(static_cast<std::uint32_t>(index)).Get()));
    }
    QZ::RCPtr<QZ::AQT2::LSubtestView> Row(int configuration, int subtest) const
    {
        return Configuration(configuration)->GetSubtestList()->GetSubtestView(static_cast<std::uint32_t>(subtest));
    }
    std::string LabelText(int configuration, int subtest, const char* label) const
    {
        return TextOf(*Row(configuration, subtest)->FindChildByName(QZ::String(label)));
    }
    std::string MeasuredText(int configuration, int subtest) const
    {
        return TextOf(*Row(configuration, subtest)->GetMeasuredValueLabel());
    }
    int MeasuredLook(int configuration, int subtest) const
    {
        return Row(configuration, subtest)->GetMeasuredValueLabel()->GetActiveLookIndex();
    }
    QZ::RCPtr<QZ::LControl> PageChild(const char* name) const
    {
        return Find(std::string("viewDevice/audioQualityTest/") + name);
    }
    QZ::RCPtr<QZ::LControl> StartButton() const { return PageChild("startTestButton"); }
    QZ::RCPtr<QZ::LControl> SetupButton() const { return PageChild("hardwareSetupButton"); }
    QZ::RCPtr<QZ::LControl> SetupPanel() const { return PageChild("hardwareSetup"); }
    std::string SetupInfo() const { return TextOf(*SetupPanel()->FindChildByName(QZ::String("infoLabel"))); }
    std::string SetupMessage() const { return TextOf(*SetupPanel()->FindChildByName(QZ::String("messageLabel"))); }
    int SetupLook() const { return SetupPanel()->FindChildByName(QZ::String("controlsLabel"))->GetActiveLookIndex(); }
    // The buttons' states as their values say, in tab order.
    std::vector<int> TabStates() const
    {
        std::vector<int> states;
        for (std::int32_t i = 0; i < Tabs()->GetTabCount(); ++i)
            states.push_back(
                dynamic_cast<QZ::LMultiStateButton*>(Tabs()->GetTabButton(static_cast<std::uint32_t>(i)).Get())->GetState());
        return states;
    }
    QZ::AQT2::ConfigurationProvider& Provider() { return QZ::AQT2::ConfigurationProvider::GetInstance(); }
    QZ::AQT2::Configuration ConfigurationOf(int index)
    {
        QZ::AQT2::Configuration c;
        Provider().GetConfiguration(static_cast<std::uint32_t>(index), c);
        return c;
    }

    Options mOptions;
    FixtureDir mDir;
    std::unique_ptr<ProviderScope> mScope;
    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    QZ::RCPtr<QZ::LMidiManager> mManager;
    std::atomic<bool> mPumping{true};
    std::thread mPump;
    std::unique_ptr<ModelRoad> mModel;
    QZ::RCPtr<QZ::LMainControl> mMain;
    QZ::RCPtr<QZ::AQT2::LXQ36TestView> mPage;
};

} // namespace QZTest
