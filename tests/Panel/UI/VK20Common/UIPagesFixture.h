#pragma once
// The fixture of the user-interface test pages (touch panel with its two sub-tests, display,
// jog-wheel displays): the main control at the root of a window, a device view whose user-interface
// group hands out the pages by name, the real parameter model on the stand-in library (ModelRoad),
// the simulated unit with a MIDI manager whose required ports are resolved (the encoder on the
// control surface, the jog-wheel displays), and for the display page a simulated board for the
// backlight file.
//
//   mainControl
//     viewDevice (Test.UIPagesDeviceView)
//       ctpTest / displayTest / wheelDisplayTest  (the pages asked for; each with a focusable button)
//     followFingerTest, matchFingerTest             (with the touch-panel page)
//     displayTest                                   (the overlay, with the display page)
//
// The roads are a base made before the window and torn down after it, so the views go first.

#include "Panel/UI/VK20Common/CTPTestView.h"
#include "Panel/UI/VK20Common/DisplayTestView.h"
#include "Panel/UI/VK20Common/FollowFingerTestView.h"
#include "Panel/UI/VK20Common/JogWheelDisplayTestView.h"
#include "Panel/UI/VK20Common/EncoderStepRelay.h"
#include "Panel/UI/VK20Common/MatchFingerTestView.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include "../TestAppCommon/ValueRoadFixture.h"
#include "AssertionRecorder.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

// The user-interface group of the device view: the pages by name, the others empty.
//
// The names of these two classes must stay apart from the other fixtures' device views: all view
// tests link into one program, and two different classes of one name in one namespace leave the
// linker free to keep either one's virtual functions (a group that hands out none of these pages,
// so none of them is bound and every value the model reports finds no module).
class UIPagesGroup : public NamedGroup<IUITests>
{
public:
    using NamedGroup::NamedGroup;
    QZ::RCPtr<ISwitchesTest> GetSwitchesTest() override { return {}; }
    QZ::RCPtr<IEncodersTest> GetEncodersTest() override { return {}; }
    QZ::RCPtr<IPotsTest> GetPotsTest() override { return {}; }
    QZ::RCPtr<IPadsTest> GetPadsTest() override { return {}; }
    QZ::RCPtr<ILEDTest> GetLEDTest() override { return {}; }
    QZ::RCPtr<IDisplayTest> GetDisplayTest() override { return Child<IDisplayTest>("displayTest"); }
    QZ::RCPtr<ICTPTest> GetCTPTest() override { return Child<ICTPTest>("ctpTest"); }
    QZ::RCPtr<IWheelDisplayTest> GetWheelDisplayTest() override { return Child<IWheelDisplayTest>("wheelDisplayTest"); }
    QZ::RCPtr<IPlattersTest> GetPlattersTest() override { return {}; }
    QZ::RCPtr<ITouchTest> GetTouchTest() override { return {}; }
};

class UIPagesDeviceView : public QZ::LPanel, public IDevice
{
public:
    UIPagesDeviceView(QZ::LControl* parent, const QZ::String& name)
        : QZ::LPanel(parent, name)
        , mUITests(new UIPagesGroup(this))
    {
    }
    QZ::RCPtr<IUITests> GetUITests() override { return mUITests; }
    QZ::RCPtr<IDeviceTests> GetDeviceTests() override { return {}; }
    QZ::RCPtr<ISystemTests> GetSystemTests() override { return {}; }

    QZ::RCPtr<IUITests> mUITests;
};

// The simulated unit (control surface and both jog-wheel displays) with a resolved MIDI manager.
class UnitRoad
{
public:
    UnitRoad()
    {
        QZSim::SimulatedUnitSettings settings;
        settings.midi.devices.resize(3); // no loopback device: it answers no identity request
        settings.audio.install = false;
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        QZ::LMidiManager::Create(mManager);
        QZ::ApplicationAccess::SetMidiManager(mManager);
        // The identity inquiry gives each port about a second to answer; a heavily loaded test
        // machine can miss that, and a page whose encoder port is not named never hears a turn.
        // Resolving again rebuilds the table from scratch, so a few tries only cost time.
        for (int attempt = 0; attempt < kResolveAttempts; ++attempt)
            if ((mResolved = mManager->ResolveRequiredPorts()) == 0)
                break;
    }
    ~UnitRoad()
    {
        QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
        mManager = QZ::RCPtr<QZ::LMidiManager>();
        mUnit.reset();
    }
    UnitRoad(const UnitRoad&) = delete;
    UnitRoad& operator=(const UnitRoad&) = delete;

    QZSim::UnitMidi& Midi() { return mUnit->Midi(); }

    static constexpr int kResolveAttempts = 5;
    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    QZ::RCPtr<QZ::LMidiManager> mManager;
    QZ::QZRESULT mResolved = 0;
};

// Counts the encoder steps the pages post, as the center delivers them (the pages get each one in
// the same delivery).
class EncoderStepCounter : public QZ::LNotificationClient
{
public:
    EncoderStepCounter()
    {
        RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(ModelRoad::Center().Get()),
                                QZ::EncoderStepRelayTexts::kNidEncoderStep);
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        ++mSteps;
        return 1;
    }
    int mSteps = 0;
};

// Counts the results a module announces.
class ResultCounter : public QZ::LNotificationClient
{
public:
    explicit ResultCounter(QZ::ITestModule* module)
    {
        RegisterForNotification(QZ::TestResultDistributor(module), QZ::NID_NEW_TEST_MODULE_TEST_RESULT);
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        ++mCount;
        return 1;
    }
    int mCount = 0;
};

// What the fixture sets up before the window exists (and takes away after it is gone): the board
// first (the backlight file), then the model and the unit.
struct UIPagesRoads
{
    std::unique_ptr<QZSim::SimulatedBoard> mBoard{std::make_unique<QZSim::SimulatedBoard>()};
    std::unique_ptr<ModelRoad> mModel{std::make_unique<ModelRoad>(true)};
    std::unique_ptr<UnitRoad> mUnit{std::make_unique<UnitRoad>()};
};

constexpr const char* kBacklightFile = "/sys/devices/platform/mipi-backlight/backlight/mipi-backlight/brightness";
constexpr const char* kForward = "BF0501";
constexpr const char* kBack = "BF057F";

// Colours the pictures are checked by.
constexpr std::uint32_t kUIPageColour = 0xFF283040u;
constexpr std::uint32_t kIdleMarker = 0xFF606060u;
constexpr std::uint32_t kTouchedMarker = 0xFF20C0F0u;
constexpr std::uint32_t kUntouchedTarget = 0xFFC04020u;
constexpr std::uint32_t kTouchedTarget = 0xFF30B040u;
constexpr std::uint32_t kOverlayLooks[4] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

// The pages of a skin.
enum PageSet : int
{
    kTouchPanelPage = 1,
    kDisplayPage = 2,
    kWheelPage = 4,
};

inline SkinControl PageButton(const std::string& name)
{
    return Skin("Framework.Button", name, 10, 280, 100, 30).Looks("pageButton").Place("TabStop", "1");
}

inline SkinControl WithEncoder(SkinControl page, bool increase = true, bool decrease = true)
{
    if (increase)
        page.Text("ENCODER_VALUE_INCREASED_MESSAGE", kForward);
    if (decrease)
        page.Text("ENCODER_VALUE_DECREASED_MESSAGE", kBack);
    return page;
}

inline SkinControl FollowFingerSkin(int markers = 5)
{
    SkinControl view = Skin("TestApp.FollowFingerTest", "followFingerTest", 0, 0, 480, 320,
                            {Skin("Framework.Label", "instructionsLabel", 0, 0, 480, 24)
                                 .Looks("instructions")
                                 .Text("LABEL_PRESS_FINGERS", "Press all fingers")
                                 .Text("LABEL_RELEASE_FINGERS", "Release all fingers")
                                 .Text("LABEL_ASK_IF_PASSED", "Did the markers follow?")})
                           .Looks("fingerLook");
    for (int i = 0; i < markers; ++i)
        view.Add(Skin("TestApp.Multitouch.FollowFinger", "marker" + std::to_string(i), 0, 0, 40, 40)
                     .Looks("marker")
                     .Place("XPlacementAnchor", "0.5")
                     .Place("YPlacementAnchor", "0.5"));
    view.Add(VerdictPanelSkin("manualVerificationTest", 140, 200));
    return view;
}

// Three targets; the middle one sits inside a box, so the targets are found at every depth.
inline SkinControl MatchFingerSkin()
{
    return Skin("TestApp.MatchFingerTest", "matchFingerTest", 0, 0, 480, 320,
                {Skin("TestApp.UI.MultiTouchFinger1", "target0", 20, 40, 60, 40).Looks("target"),
                 Skin("Framework.Panel", "targetBox", 200, 120, 100, 80,
                      {Skin("TestApp.UI.MultiTouchFinger1", "target1", 20, 20, 60, 40).Looks("target")})
                     .Looks("fingerLook"),
                 Skin("TestApp.UI.MultiTouchFinger1", "target2", 400, 260, 60, 40).Looks("target")})
        .Looks("fingerLook");
}

inline std::string UIPagesResources()
{
    return ValueRoadResources() + SolidLookList("pageLook", {SolidLook{kUIPageColour}}) +
           SolidLookList("fingerLook", {SolidLook{0xFF101010u}}) +
           SolidLookList("pageButton", std::vector<SolidLook>(14, SolidLook{0xFF505060u})) +
           SolidLookList("instructions", {SolidLook{0xFF202020u, 0, 3, 0xFFFFFFFFu}}) +
           SolidLookList("waiting", {SolidLook{0xFF804000u, 0, 3, 0xFFFFFFFFu}}) +
           SolidLookList("marker", {SolidLook{kIdleMarker}, SolidLook{kTouchedMarker}}) +
           SolidLookList("target", {SolidLook{kUntouchedTarget}, SolidLook{kTouchedTarget}}) +
           SolidLookList("overlay", {SolidLook{kOverlayLooks[0]}, SolidLook{kOverlayLooks[1]},
                                     SolidLook{kOverlayLooks[2]}, SolidLook{kOverlayLooks[3]}});
}

class UIPagesTest : private UIPagesRoads, public ViewTest
{
protected:
    UIPagesTest()
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<UIPagesDeviceView>("Test.UIPagesDeviceView");
        Register<QZ::LManualVerificationTestPanel>("TestApp.ManualVerificationTest");
        Register<QZ::LFollowFingerTestView>("TestApp.FollowFingerTest");
        Register<QZ::LMatchFingerTestView>("TestApp.MatchFingerTest");
        Register<QZ::LCTPTestView>("TestApp.UI.CTPTestView");
        Register<QZ::LDisplayTestView>("TestApp.UI.DisplayView");
        Register<QZ::LJogWheelDisplayTestView>("TestApp.UI.WheelDisplayTestView");
        Register<QZ::LMultiLookLabel>("TestApp.Multitouch.FollowFinger");
        Register<QZ::LMultiLookLabel>("TestApp.UI.MultiTouchFinger1");
        Register<QZ::LMultiLookLabel>("TestApp.DisplayTest");
    }

    // The skin's tree with the pages asked for; the touch-panel page brings its two sub-tests, the
    // display page its overlay. `edit` may change the tree before it is read.
    static SkinControl MainSkin(int pages, const std::function<void(SkinControl&)>& edit = {})
    {
        SkinControl device = Skin("Test.UIPagesDeviceView", "viewDevice", 0, 0, 480, 320).Looks("deviceLook");
        SkinControl main = Skin("TestApp.MainControl", "mainControl", 0, 0, 480, 320).Looks("mainLook");
        if (pages & kTouchPanelPage)
            device.Add(WithEncoder(
                Skin("TestApp.UI.CTPTestView", "ctpTest", 0, 0, 480, 320, {PageButton("ctpButton")}).Looks("pageLook")));
        if (pages & kDisplayPage)
            device.Add(WithEncoder(Skin("TestApp.UI.DisplayView", "displayTest", 0, 0, 480, 320,
                                        {PageButton("displayButton"), VerdictPanelSkin("manualVerificationTest", 140, 130)})
                                       .Looks("pageLook")));
        if (pages & kWheelPage)
            device.Add(Skin("TestApp.UI.WheelDisplayTestView", "wheelDisplayTest", 0, 0, 480, 320,
                            {Skin("Framework.Label", "waitingForDisplaysLabel", 90, 40, 300, 40)
                                 .Looks("waiting")
                                 .Text("LABEL", "Waiting for the displays"),
                             PageButton("wheelButton"), VerdictPanelSkin("manualVerificationTest", 140, 130)})
                           .Looks("pageLook"));
        main.Add(device);
        if (pages & kTouchPanelPage)
        {
            main.Add(FollowFingerSkin());
            main.Add(MatchFingerSkin());
        }
        if (pages & kDisplayPage)
            main.Add(Skin("TestApp.DisplayTest", "displayTest", 0, 0, 480, 320).Looks("overlay").Place("IsVisible", "False"));
        if (edit)
            edit(main);
        return main;
    }

    // Shows the main control's tree; false when the skin did not parse or the tree was not made.
    bool ShowPages(int pages, const std::function<void(SkinControl&)>& edit = {})
    {
        if (!ReadSkin({MainSkin(pages, edit)}, UIPagesResources()))
            return false;
        mMain = Show<QZ::LMainControl>("mainControl");
        return static_cast<bool>(mMain);
    }

    // Drains the "application" center until the condition holds, pumping the window between
    // (false after 10 s).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            Model().Drain();
            Tick(1);
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Turns the control surface's step encoder (positive forward, one message a step) and pumps
    // until the page has applied every step (false when they did not all arrive).
    bool Turn(int steps)
    {
        const int expected = mSteps->mSteps + (steps < 0 ? -steps : steps);
        Unit().Midi().TurnStepEncoder(QZSim::kControlSurfaceName, steps);
        return PumpUntil([&] { return mSteps->mSteps >= expected; });
    }
    // Turns and gives the steps time to arrive; true when none was posted (nobody listens).
    bool TurnUnheard(int steps)
    {
        const int before = mSteps->mSteps;
        Unit().Midi().TurnStepEncoder(QZSim::kControlSurfaceName, steps);
        Unit().Midi().WaitUntilDelivered(5000);
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Model().Drain();
            Tick(1);
        }
        return mSteps->mSteps == before;
    }

    ~UIPagesTest() override { mSteps->UnregisterAll(); }

    // Writes a value into the model as another writer would, and lets it come back to the views.
    void WriteModel(std::int32_t id, std::int8_t value)
    {
        Model().mEngine->SetParamValue(QZ::ParamDescriptor(id), QZ::Variant(value));
        Model().Settle();
        Model().Settle();
    }
    // The first id of a view's module (its verdict panel's, for the views that have one).
    template <class M>
    static std::int32_t FirstID(M* module)
    {
        return module != nullptr ? module->GetFirstParamID() : -1;
    }

    ModelRoad& Model() { return *mModel; }
    UnitRoad& Unit() { return *mUnit; }
    QZSim::SimulatedBoard& Board() { return *mBoard; }

    QZ::RCPtr<QZ::LMainControl> mMain;
    QZ::RCPtr<EncoderStepCounter> mSteps{new EncoderStepCounter()};
};

} // namespace QZTest
