#pragma once
// The unit's main window for the device view's tests: the main control with the real device view,
// whose pages are small test pages that are the modules the device view looks for, and the
// shutdown panel beside it.
//
//   mainControl (TestApp.MainControl)
//     viewDevice (TestApp.DeviceView) with "resetButton" and the tabs
//       ui         (Test.UIGroup: a tab view that is the UI group) with the pages
//                    switches (Test.Switches: three result labels sw0..sw2 and "midiMonitor")
//                    platters (Test.Platters: the decks platterA and platterB, each a panel with a
//                              rotation label "pot" and a touch label "touch"; one result label,
//                              "midiMonitor")
//                    leds     (a scripted page: no control-surface group)
//       device     (Test.DeviceGroup) with the page storage (a scripted page)
//       system     (Test.SystemGroup) with the page serial (Test.Serial: records its readiness)
//       diagnostic (TestApp.DiagnosticPage) with the page audioRoutingTest (the unit's routing page)
//     shutdownPanel (TestApp.ShutdownPanel), hidden
//
// Pages are found by name below their group; a group hands out only the pages it has.

#include "Panel/UI/DeviceView.h"
#include "Panel/UI/DeviceViewBindings.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/MultiStateButton.h"

#include "TestAppCommon/RoutingPageFixture.h"
#include "TestAppCommon/TabViewFixture.h"
#include "TestAppCommon/TestModuleStandIns.h"
#include "ViewTest.h"

#include <string>
#include <vector>

namespace QZTest {

// The first descendant of that name that is an I (a page's tab button carries its name too).
template <class I>
QZ::RCPtr<I> DescendantAs(QZ::LControl* owner, const char* name)
{
    std::vector<QZ::RCPtr<QZ::LControl>> all;
    owner->CollectDescendants(all);
    for (const QZ::RCPtr<QZ::LControl>& control : all)
        if (control->GetName() == QZ::String(name))
            if (I* found = dynamic_cast<I*>(control.Get()))
                return QZ::RCPtr<I>(found);
    return QZ::RCPtr<I>();
}

class RecordingMonitor : public QZ::LPanel, public IMidiMonitor, public QZ::IMidiInputMonitor
{
public:
    using QZ::LPanel::LPanel;
    void SetMidiInputDeviceName(const QZ::StringT<char, unsigned short>& name) override { mPort = name.GetCString(); }
    void SetAutoSetListeningOnVisibilityChange(bool automatic) override { mAutomatic = automatic; }
    void SetMaxNumOfMessages(std::int32_t count) override { mRows = static_cast<std::uint32_t>(count); }
    std::string mPort = "(unset)";
    bool mAutomatic = false;
    std::uint32_t mRows = 0;
};

// A label the platters page tests: a touch sensor's, or (PlatterLabel) a rotation's, which takes a
// travel.
class TouchLabel : public QZ::LLabel, public IMidiCommunicatingTestModule
{
public:
    using QZ::LLabel::LLabel;
};

class PlatterLabel : public TouchLabel, public QZ::IMovementThresholdLabel
{
public:
    using TouchLabel::TouchLabel;
    void SetMovementThreshold(std::int32_t threshold) override { mThreshold = threshold; }
    std::int32_t mThreshold = 3600;
};

QZ_TEST_MODULE_CONTROLS_BEGIN
// A control-surface group: a test view whose children are its result labels, with its monitor.
template <class Group>
class SurfaceGroup : public QZ::LTestModuleView, public Group
{
public:
    using QZ::LTestModuleView::LTestModuleView;
    // The tested labels in tree order, wherever they sit below the page.
    QZ::RCPtr<IMidiCommunicatingTestModule> GetMidiCommunicatingTestModule(std::uint32_t index) override
    {
        return NthDescendantAs<IMidiCommunicatingTestModule>(*this, index);
    }
    QZ::RCPtr<IMidiMonitor> GetMidiMonitor() override { return DescendantAs<IMidiMonitor>(this, "midiMonitor"); }
};
using SwitchesPage = SurfaceGroup<ISwitchesTest>;
using PlattersPage = SurfaceGroup<IPlattersTest>;

class UIGroup : public QZ::LTabControlTestModuleView, public IUITests
{
public:
    using QZ::LTabControlTestModuleView::LTabControlTestModuleView;
    QZ::RCPtr<ISwitchesTest> GetSwitchesTest() override { return DescendantAs<ISwitchesTest>(this, "switches"); }
    QZ::RCPtr<IEncodersTest> GetEncodersTest() override { return {}; }
    QZ::RCPtr<IPotsTest> GetPotsTest() override { return {}; }
    QZ::RCPtr<IPadsTest> GetPadsTest() override { return {}; }
    QZ::RCPtr<ILEDTest> GetLEDTest() override { return {}; }
    QZ::RCPtr<IDisplayTest> GetDisplayTest() override { return {}; }
    QZ::RCPtr<ICTPTest> GetCTPTest() override { return {}; }
    QZ::RCPtr<IWheelDisplayTest> GetWheelDisplayTest() override { return {}; }
    QZ::RCPtr<IPlattersTest> GetPlattersTest() override { return DescendantAs<IPlattersTest>(this, "platters"); }
    QZ::RCPtr<ITouchTest> GetTouchTest() override { return {}; }
};

class DeviceGroup : public QZ::LTabControlTestModuleView, public IDeviceTests
{
public:
    using QZ::LTabControlTestModuleView::LTabControlTestModuleView;
    QZ::RCPtr<IIOTests> GetIOTests() override { return {}; }
    QZ::RCPtr<IMediaTests> GetMediaTests() override { return {}; }
    QZ::RCPtr<IAudioQualityTest2> GetAudioQualityTest2() override { return {}; }
    QZ::RCPtr<IUSBBTest> GetUSBBTest() override { return {}; }
};

class SerialPage : public ScriptedPage, public ISerialTest, public QZ::ISerialScanReadiness
{
public:
    using ScriptedPage::ScriptedPage;
    void SetReadyForSerialScan(bool ready) override { mReadiness.push_back(ready); }
    std::vector<bool> mReadiness;
};

class SystemGroup : public QZ::LTabControlTestModuleView, public ISystemTests
{
public:
    using QZ::LTabControlTestModuleView::LTabControlTestModuleView;
    QZ::RCPtr<IMemoryTest> GetMemoryTest() override { return {}; }
    QZ::RCPtr<IRTCTest> GetRTCTest() override { return {}; }
    QZ::RCPtr<ISuperCapTest> GetSuperCapTest() override { return {}; }
    QZ::RCPtr<IVersionTest> GetVersionTest() override { return {}; }
    QZ::RCPtr<IMACTest> GetMACTest() override { return {}; }
    QZ::RCPtr<ISerialTest> GetSerialTest() override { return DescendantAs<ISerialTest>(this, "serial"); }
    QZ::RCPtr<IFanTest> GetFanTest() override { return {}; }
};
QZ_TEST_MODULE_CONTROLS_END

constexpr std::uint32_t kShutdownFill = 0xFF2040A0u;

class DeviceViewTest : public ViewTest
{
protected:
    DeviceViewTest()
    {
        QZ::LDeviceView::RestartKeyInjection();
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<QZ::LDeviceView>("TestApp.DeviceView");
        Register<QZ::LShutdownPanel>("TestApp.ShutdownPanel");
        Register<QZ::LTabControlTestModuleView>("TestApp.DiagnosticPage");
        Register<QZ::LMultiStateButton>("TestApp.MultiStateButton.TestAppStatusButton");
        Register<QZ::LRoutingMatrixPanel>("TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel");
        Register<QZ::LXQ36MultiDeviceAudioRoutingTestView>("TestApp.Diagnostic.AudioRoutingTestView");
        Register<ScriptedPage>("Test.Page");
        Register<ScriptedLabel>("Test.ResultLabel");
        Register<RecordingMonitor>("Test.Monitor");
        Register<PlatterLabel>("Test.PlatterLabel");
        Register<TouchLabel>("Test.TouchLabel");
        Register<SwitchesPage>("Test.Switches");
        Register<PlattersPage>("Test.Platters");
        Register<UIGroup>("Test.UIGroup");
        Register<DeviceGroup>("Test.DeviceGroup");
        Register<SystemGroup>("Test.SystemGroup");
        Register<SerialPage>("Test.Serial");
    }

    static SkinControl ResultLabel(const std::string& name, int index)
    {
        return Skin("Test.ResultLabel", name, 8 + 60 * index, 8, 56, 24).Looks("page");
    }

    // The main window; `pages` leaves out the pages not named (all when empty).
    static std::vector<SkinControl> Trees(const std::vector<std::string>& pages = {})
    {
        const int w = 480;
        const int inner = 320 - 36 - 36; // a page below the device view's tabs, less its own tabs
        const SkinControl monitor = Skin("Test.Monitor", "midiMonitor", 8, 40, 200, 60).Looks("holder");
        SkinControl switches = Skin("Test.Switches", "switches", 0, 0, w, inner,
                                    {ResultLabel("sw0", 0), ResultLabel("sw1", 1), ResultLabel("sw2", 2), monitor})
                                   .Looks("page");
        // As in the program's skin: each deck a panel with its rotation and touch labels, the
        // monitor beside them.
        SkinControl platters = Skin("Test.Platters", "platters", 0, 0, w, inner).Looks("page");
        for (int deck = 0; deck < 2; ++deck)
            platters.Add(Skin("Framework.Panel", std::string("platter") + "AB"[deck], 8 + 120 * deck, 8, 116, 30,
                              {Skin("Test.PlatterLabel", "pot", 0, 0, 56, 24).Looks("page"),
                               Skin("Test.TouchLabel", "touch", 60, 0, 56, 24).Looks("page")})
                             .Looks("page"));
        platters.Add(ResultLabel("jog", 4));
        platters.Add(monitor);
        std::vector<SkinControl> all = {
            TabView("Test.UIGroup", "ui", 0, 0, w, 284, {switches, platters, Page("leds", w, inner)}),
            TabView("Test.DeviceGroup", "device", 0, 0, w, 284, {Page("storage", w, inner)}),
            TabView("Test.SystemGroup", "system", 0, 0, w, 284, {Skin("Test.Serial", "serial", 0, 0, w, inner).Looks("page")}),
            TabView("TestApp.DiagnosticPage", "diagnostic", 0, 0, w, 284,
                    {RoutingPageSkin("TestApp.Diagnostic.AudioRoutingTestView", w, inner)})};
        std::vector<SkinControl> chosen;
        for (const SkinControl& page : all)
            if (pages.empty() || std::find(pages.begin(), pages.end(), page.name) != pages.end())
                chosen.push_back(page);
        SkinControl device = TabView("TestApp.DeviceView", "viewDevice", 0, 0, w, 320, chosen);
        device.children[0].height = 284;
        for (SkinControl& child : device.children[0].children)
            if (child.name == "pageHolder")
                child.height = 284 - 36;
        // The "diagnostic" tab button is hidden until the device view shows it.
        for (SkinControl& child : device.children[0].children)
            for (SkinControl& button : child.children)
                if (button.name == "diagnostic")
                    button.Place("IsVisible", "False");
        device.Add(Skin("Framework.Button", "resetButton", 400, 288, 76, 28).Looks("plain").Text("LABEL", "RESET"));
        SkinControl main = Skin("TestApp.MainControl", "mainControl", 0, 0, w, 320, {device}).Looks("main");
        main.Text("HARDWARE_CONFIG_ERROR_TITLE", "Hardware error");
        main.Text("HARDWARE_CONFIG_ERROR_MESSAGE", "The unit is not set up: %s stays as written");
        main.Add(Skin("TestApp.ShutdownPanel", "shutdownPanel", 0, 0, w, 320).Looks("shutdown").Place("IsVisible", "False"));
        return {main};
    }

    static std::string Resources()
    {
        return TabViewResources() + RoutingResources() + SolidLookList("shutdown", {SolidLook{kShutdownFill}});
    }

    bool ShowMain(const std::vector<std::string>& pages = {})
    {
        if (!ReadSkin(Trees(pages), Resources()))
            return false;
        mMain = Show<QZ::LMainControl>("mainControl");
        mDevice = Find<QZ::LDeviceView>("viewDevice");
        return mMain && mDevice;
    }

    std::string PagePath(const std::string& group, const std::string& page = "") const
    {
        std::string path = "viewDevice/tabControl/pageHolder/" + group;
        return page.empty() ? path : path + "/tabControl/pageHolder/" + page;
    }
    template <class T>
    QZ::RCPtr<T> PageAt(const std::string& group, const std::string& page = "") const
    {
        return Find<T>(PagePath(group, page));
    }
    // Selects the group's tab on the device view and the page's tab inside it.
    void SelectPage(const std::string& group, const std::string& page)
    {
        Find<QZ::LTabControl>("viewDevice/tabControl")->SelectTabByName(QZ::String(group.c_str()));
        Find<QZ::LTabControl>(PagePath(group) + "/tabControl")->SelectTabByName(QZ::String(page.c_str()));
    }

    QZ::RCPtr<QZ::LMainControl> mMain;
    QZ::RCPtr<QZ::LDeviceView> mDevice;
};

} // namespace QZTest
