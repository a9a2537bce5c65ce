#pragma once
// The fixture of the MIDI test labels: the simulated unit (control surface and jog-wheel displays)
// with a MIDI manager whose required ports are resolved, the parameter model of ModelRoad.h, and
// a window whose main control holds a device view with one test page of the control surface:
//
//   mainControl (TestApp.MainControl)
//     viewDevice (Test.MidiDeviceView: the device module; its UI tests hand out the page)
//       page (Test.SwitchesPage: the switches module; its child modules are the labels below it,
//             in tree order, up to 68)
//         ... labels, each with an optional "directionArrowMultiLookLabel" child
//
// Labels are registered under the application's look names. A test builds its labels with the
// Label... helpers, shows the tree (ShowPage), then feeds messages either straight into a label
// (Judge: on the test's thread, then the model settles) or from the unit (the operator script).

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/EncoderTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "Panel/UI/TestAppCommon/PadTestFsrNoAftertouchLabel.h"
#include "Panel/UI/TestAppCommon/PotTestMultiLookLabel.h"
#include "QZFramework/Controls/Panel.h"
#include "Simulation/Unit/SimulatedUnit.h"
#include "Simulation/Unit/UnitOperator.h"

#include "ModelRoad.h"
#include "TestModuleStandIns.h"
#include "ViewTest.h"

#include <memory>
#include <string>
#include <vector>

namespace QZTest {

// The page as a test module of the switches group: its labels in tree order.
template <class I>
class TestMidiPage : public QZ::LPanel, public I
{
public:
    using QZ::LPanel::LPanel;
    QZ::RCPtr<IMidiCommunicatingTestModule> GetMidiCommunicatingTestModule(std::uint32_t index) override
    {
        return NthDescendantAs<IMidiCommunicatingTestModule>(*this, index);
    }
    QZ::RCPtr<IMidiMonitor> GetMidiMonitor() override { return QZ::RCPtr<IMidiMonitor>(); }
};

class MidiUITests : public IUITests
{
public:
    explicit MidiUITests(QZ::LControl* owner)
        : mOwner(owner)
    {
    }
    QZ::RCPtr<ISwitchesTest> GetSwitchesTest() override
    {
        return QZ::RCPtr<ISwitchesTest>(dynamic_cast<ISwitchesTest*>(mOwner->FindChildByName(QZ::String("page")).Get()));
    }
    QZ::RCPtr<IEncodersTest> GetEncodersTest() override { return QZ::RCPtr<IEncodersTest>(); }
    QZ::RCPtr<IPotsTest> GetPotsTest() override { return QZ::RCPtr<IPotsTest>(); }
    QZ::RCPtr<IPadsTest> GetPadsTest() override { return QZ::RCPtr<IPadsTest>(); }
    QZ::RCPtr<ILEDTest> GetLEDTest() override { return QZ::RCPtr<ILEDTest>(); }
    QZ::RCPtr<IDisplayTest> GetDisplayTest() override { return QZ::RCPtr<IDisplayTest>(); }
    QZ::RCPtr<ICTPTest> GetCTPTest() override { return QZ::RCPtr<ICTPTest>(); }
    QZ::RCPtr<IWheelDisplayTest> GetWheelDisplayTest() override { return QZ::RCPtr<IWheelDisplayTest>(); }
    QZ::RCPtr<IPlattersTest> GetPlattersTest() override { return QZ::RCPtr<IPlattersTest>(); }
    QZ::RCPtr<ITouchTest> GetTouchTest() override { return QZ::RCPtr<ITouchTest>(); }

    QZ::LControl* mOwner;
};

class MidiDeviceView : public QZ::LPanel, public IDevice
{
public:
    MidiDeviceView(QZ::LControl* parent, const QZ::String& name)
        : QZ::LPanel(parent, name)
        , mUITests(new MidiUITests(this))
    {
    }
    QZ::RCPtr<IUITests> GetUITests() override { return mUITests; }
    QZ::RCPtr<IDeviceTests> GetDeviceTests() override { return QZ::RCPtr<IDeviceTests>(); }
    QZ::RCPtr<ISystemTests> GetSystemTests() override { return QZ::RCPtr<ISystemTests>(); }

    QZ::RCPtr<IUITests> mUITests;
};

// Look colours of the labels: untested, failed, passed, testing, running (look 4), LEDs on (5).
constexpr std::uint32_t kUntestedColour = 0xFF505860u;
constexpr std::uint32_t kFailedColour = 0xFFD03030u;
constexpr std::uint32_t kPassedColour = 0xFF30A040u;
constexpr std::uint32_t kTestingColour = 0xFFE0B020u;
constexpr std::uint32_t kRunningColour = 0xFF3070D0u;
// The arrow's two looks: to the start / forward (0) and back (1).
constexpr std::uint32_t kArrowLook0Colour = 0xFF20C0C0u;
constexpr std::uint32_t kArrowLook1Colour = 0xFFC040C0u;

inline std::string MidiLabelResources()
{
    return SolidLookList("midiMain", {SolidLook{0xFF101018u}}) + SolidLookList("midiPage", {SolidLook{0xFF181820u}}) +
           SolidLookList("midiLabel", {SolidLook{kUntestedColour, 0, 0, 0xFFFFFFFFu},
                                       SolidLook{kFailedColour, 0, 0, 0xFFFFFFFFu},
                                       SolidLook{kPassedColour, 0, 0, 0xFFFFFFFFu},
                                       SolidLook{kTestingColour, 0, 0, 0xFF000000u},
                                       SolidLook{kRunningColour, 0, 0, 0xFFFFFFFFu},
                                       SolidLook{0xFFF0F0F0u, 0, 0, 0xFF000000u}}) +
           SolidLookList("midiArrow", {SolidLook{kArrowLook0Colour, 0, 0, 0xFF000000u},
                                       SolidLook{kArrowLook1Colour, 0, 0, 0xFFFFFFFFu}});
}

// A label of a look name at a place, with its texts (creation parameters) and, when arrowText is
// given, a direction arrow below its text.
inline SkinControl LabelSkin(const char* lookName, const std::string& name, int x, int y,
                             std::vector<std::pair<std::string, std::string>> texts = {},
                             const std::string& arrowText = std::string(), int width = 110, int height = 56)
{
    SkinControl label = Skin(lookName, name, x, y, width, height).Looks("midiLabel").Text("LABEL", name);
    for (const auto& text : texts)
        label.Text(text.first, text.second);
    if (!arrowText.empty())
        label.Add(Skin("TestApp.MultiLookLabel.Arrow", QZ::MidiCommunicatingTestLabelTexts::kDirectionArrowName, 4,
                       height - 22, width - 8, 18)
                      .Looks("midiArrow")
                      .Text("LABEL", arrowText));
    return label;
}

// The unit and its MIDI manager: made before the window (the labels read the port names when they
// are made) and gone after it.
class MidiUnitHolder
{
protected:
    MidiUnitHolder()
    {
        QZSim::SimulatedUnitSettings settings;
        settings.midi.devices.resize(3); // no loopback device: it answers no identity request
        settings.audio.install = false;
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        QZ::LMidiManager::Create(mManager);
        QZ::ApplicationAccess::SetMidiManager(mManager);
        mManager->ResolveRequiredPorts();
    }
    ~MidiUnitHolder()
    {
        QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
        mManager = QZ::RCPtr<QZ::LMidiManager>();
        mUnit.reset();
    }

    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    QZ::RCPtr<QZ::LMidiManager> mManager;
};

class MidiLabelTest : public MidiUnitHolder, public ViewTest
{
protected:
    MidiLabelTest()
        : ViewTest(480, 320)
        , mModel(std::make_unique<ModelRoad>(true))
        , mOperator(mUnit->Midi())
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<MidiDeviceView>("Test.MidiDeviceView");
        Register<TestMidiPage<ISwitchesTest>>("Test.SwitchesPage");
        Register<QZ::LMultiLookLabel>("TestApp.MultiLookLabel.Arrow");
        Register<QZ::LMidiCommunicatingTestModuleMultiLookLabel>("TestApp.HardwareControl.Button.SingleColorLEDButton");
        Register<QZ::LMidiCommunicatingTestModuleMultiLookLabel>("TestApp.HardwareControl.Touch");
        Register<QZ::LAbsoluteControllerTestMultiLookLabel>("TestApp.HardwareControl.Pot");
        Register<QZ::LAbsoluteControllerTestMultiLookLabel>("TestApp.HardwareControl.Slider");
        Register<QZ::LAbsoluteControllerTestMultiLookLabel>("TestApp.HardwareControl.Platter");
        Register<QZ::LEncoderTestMultiLookLabel>("TestApp.HardwareControl.Encoder");
        Register<QZ::LPadTestFsrNoAftertouchLabel>("TestApp.HardwareControl.Pad");
        // No look of the application makes the pot label: the tests give it one.
        Register<QZ::LPotTestMultiLookLabel>("Test.PotLabel");
    }
    ~MidiLabelTest() override { ModelRoad::Center()->DiscardQueuedNotifications(); }

    // Shows the main control with the labels on the page; false when the skin did not parse.
    bool ShowPage(std::vector<SkinControl> labels, std::vector<SkinControl> extraTops = {})
    {
        SkinControl page = Skin("Test.SwitchesPage", "page", 0, 0, 480, 320, std::move(labels)).Looks("midiPage");
        SkinControl device = Skin("Test.MidiDeviceView", "viewDevice", 0, 0, 480, 320, {page}).Looks("midiPage");
        SkinControl main = Skin("TestApp.MainControl", "mainControl", 0, 0, 480, 320, {device}).Looks("midiMain");
        extraTops.insert(extraTops.begin(), main);
        if (!ReadSkin(extraTops, MidiLabelResources()))
            return false;
        mMain = Show<QZ::LMainControl>("mainControl");
        mModel->Settle();
        return static_cast<bool>(mMain);
    }

    template <class T = QZ::LMidiCommunicatingTestModuleMultiLookLabel>
    QZ::RCPtr<T> Label(const std::string& name)
    {
        return Find<T>("viewDevice/page/" + name);
    }

    // The message straight into the label as the delivery thread hands it, then the model settles
    // so that the next judgement reads the stored result.
    void Judge(QZ::LMidiCommunicatingTestModuleMultiLookLabel& label, const QZSim::MidiBytes& bytes)
    {
        for (const QZSim::MidiBytes& message : QZSim::SplitMidiMessages(bytes.data(), bytes.size()))
        {
            label.OnMidiMessageReceived(QZ::MidiMessage(message.data(), static_cast<std::uint32_t>(message.size())), 0);
            SettleLabel(label);
        }
    }
    // Until the model holds what the label wrote and the label shows it: the same result over a
    // few settles and the label's look of that result (the write's echo comes from the library's
    // thread; a slow build may see it late).
    void SettleLabel(QZ::LMidiCommunicatingTestModuleMultiLookLabel& label)
    {
        int same = 0;
        int last = -1;
        mModel->DrainUntil([&] {
            mModel->Settle();
            const int result = label.GetTestResult();
            same = result == last ? same + 1 : 0;
            last = result;
            return same >= 2 && (result > 4 || label.GetActiveLookIndex() == label.GetLookForTestResult(result) ||
                                 label.GetActiveLookIndex() == QZ::PotTestLabelTexts::kRunningLook);
        });
    }
    // One message as written, whatever its length.
    void Judge(QZ::LMidiCommunicatingTestModuleMultiLookLabel& label, const char* hex)
    {
        label.OnMidiMessageReceived(QZ::MidiMessage::FromHexString(QZ::String(hex)), 0);
        SettleLabel(label);
    }
    // The operator's bytes from the unit; waits until they arrived and the model settled.
    void Play(const QZSim::MidiBytes& bytes)
    {
        mOperator.Play(bytes);
        mOperator.WaitDelivered();
        mModel->Settle();
    }
    // Waits for the label's stored result (false after 20 s).
    bool ResultBecomes(QZ::LMidiCommunicatingTestModuleMultiLookLabel& label, int result)
    {
        return mModel->DrainUntil([&] {
            return label.GetTestResult() == result && label.GetActiveLookIndex() == label.GetLookForTestResult(result);
        });
    }
    // What the control surface received, as hex texts.
    std::vector<std::string> SurfaceReceived()
    {
        std::vector<std::string> texts;
        for (const QZSim::MidiBytes& message : mUnit->Midi().Received(QZSim::kControlSurfaceName))
        {
            std::string text;
            static const char* digits = "0123456789ABCDEF";
            for (unsigned char byte : message)
            {
                text += digits[byte >> 4];
                text += digits[byte & 15];
            }
            texts.push_back(text);
        }
        return texts;
    }
    QZSim::UnitLeds& Leds() { return *mUnit->Midi().Leds(QZSim::kControlSurfaceName); }

    std::unique_ptr<ModelRoad> mModel;
    QZSim::UnitOperator mOperator;
    QZ::RCPtr<QZ::LMainControl> mMain;
};

} // namespace QZTest
