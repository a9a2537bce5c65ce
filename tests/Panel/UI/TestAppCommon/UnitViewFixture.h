#pragma once
// The fixture of the views that talk to the control surface: the simulated unit (its processors,
// required ports resolved, so function 0 index 0 is the control surface), the parameter model of
// ModelRoad.h, and a window whose main control holds a device view with the UI tests group:
//
//   mainControl (TestApp.MainControl)
//     viewDevice (Test.UIDeviceView: the device module; its UI tests group hands out the
//                 descendants "switchesTest", "ledTest" as the switches and LED modules)
//       <the trees the test adds>
//
// The unit is set up before any view is made, so the LED and calibration configurations (built
// once per process from the control surface's port entry) carry the unit's ids. Everything runs on
// the test's thread, which drains the "application" center as the idle timer would; what the unit
// sends arrives on its delivery thread (Deliver waits for it and drains).

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"

#include "ModelRoad.h"
#include "UnitOnSeams.h"
#include "ValueRoadFixture.h"
#include "ViewTest.h"

#include <memory>
#include <string>
#include <vector>

namespace QZTest {

class TestUITests : public NamedGroup<IUITests>
{
public:
    using NamedGroup::NamedGroup;
    QZ::RCPtr<ISwitchesTest> GetSwitchesTest() override { return Child<ISwitchesTest>("switchesTest"); }
    QZ::RCPtr<IEncodersTest> GetEncodersTest() override { return Child<IEncodersTest>("encodersTest"); }
    QZ::RCPtr<IPotsTest> GetPotsTest() override { return Child<IPotsTest>("potsTest"); }
    QZ::RCPtr<IPadsTest> GetPadsTest() override { return Child<IPadsTest>("padsTest"); }
    QZ::RCPtr<ILEDTest> GetLEDTest() override { return Child<ILEDTest>("ledTest"); }
    QZ::RCPtr<IDisplayTest> GetDisplayTest() override { return QZ::RCPtr<IDisplayTest>(); }
    QZ::RCPtr<ICTPTest> GetCTPTest() override { return QZ::RCPtr<ICTPTest>(); }
    QZ::RCPtr<IWheelDisplayTest> GetWheelDisplayTest() override { return QZ::RCPtr<IWheelDisplayTest>(); }
    QZ::RCPtr<IPlattersTest> GetPlattersTest() override { return Child<IPlattersTest>("plattersTest"); }
    QZ::RCPtr<ITouchTest> GetTouchTest() override { return Child<ITouchTest>("touchTest"); }
};

class TestUIDeviceView : public QZ::LPanel, public IDevice
{
public:
    TestUIDeviceView(QZ::LControl* parent, const QZ::String& name)
        : QZ::LPanel(parent, name)
        , mUITests(new TestUITests(this))
    {
    }
    QZ::RCPtr<IUITests> GetUITests() override { return mUITests; }
    QZ::RCPtr<IDeviceTests> GetDeviceTests() override { return QZ::RCPtr<IDeviceTests>(); }
    QZ::RCPtr<ISystemTests> GetSystemTests() override { return QZ::RCPtr<ISystemTests>(); }

    QZ::RCPtr<IUITests> mUITests;
};

// The unit is a base in front of the window, so the views and their MIDI clients go before it.
class UnitViewTest : protected UnitOnSeams, public ViewTest
{
protected:
    explicit UnitViewTest(int width = 640, int height = 400)
        : UnitOnSeams()
        , ViewTest(width, height)
        , mModel(std::make_unique<ModelRoad>(true))
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<TestUIDeviceView>("Test.UIDeviceView");
        Register<QZ::LManualVerificationTestPanel>("TestApp.ManualVerificationTest");
    }
    ~UnitViewTest() override { ModelRoad::Center()->DiscardQueuedNotifications(); }

    // Reads the skin of the main control holding the device view with these children, shows it
    // and lets the model's first values arrive. False when the skin did not parse.
    bool ShowDevice(std::vector<SkinControl> pages, const std::string& resources, int width = 640, int height = 400)
    {
        SkinControl device = Skin("Test.UIDeviceView", "viewDevice", 0, 0, width, height, std::move(pages)).Looks("deviceLook");
        SkinControl main = Skin(mMainControlClass, "mainControl", 0, 0, width, height, {device}).Looks("mainLook");
        if (!ReadSkin({main}, ValueRoadResources() + resources))
            return false;
        mMain = Show<QZ::LMainControl>("mainControl");
        mModel->Settle();
        return static_cast<bool>(mMain);
    }

    QZSim::UnitMidi& Midi() { return mUnit->Midi(); }
    QZSim::UnitLeds& Leds() { return *Midi().Leds(QZSim::kControlSurfaceName); }
    // Waits until the unit delivered what it sends, then drains the center and the model.
    void Deliver()
    {
        Midi().WaitUntilDelivered(5000);
        mModel->Settle();
        ModelRoad::Drain();
    }
    // Unplugs or plugs the control surface back and lets a status checker post what it finds.
    void PlugControlSurface(bool in)
    {
        if (!mChecker)
        {
            QZ::RCPtr<QZ::LMidiCommInterface> comm;
            mManager->GetMidiCommInterface(comm);
            mChecker = QZ::LMidiDeviceStatusChecker::Create(comm);
            mChecker->AddInputDevice(QZ::String(QZSim::kControlSurfaceName));
        }
        if (in)
            Midi().Replug(QZSim::kControlSurfaceName);
        else
            Midi().Unplug(QZSim::kControlSurfaceName);
        mChecker->CheckInputDevices();
        ModelRoad::Drain();
    }

    std::unique_ptr<ModelRoad> mModel;
    // The class key of the main control that ShowDevice makes: a test that watches the views'
    // writes registers its own main control under another key (the first registration of a key
    // stays).
    std::string mMainControlClass = "TestApp.MainControl";
    QZ::RCPtr<QZ::LMainControl> mMain;
    QZ::RCPtr<QZ::LMidiDeviceStatusChecker> mChecker;
};

} // namespace QZTest
