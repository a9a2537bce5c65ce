#pragma once
// The three test pages (device, system and UI tests) built from skin text, for their tests and the
// benchmark: the module ids of every tab typed out once more, stand-in pages for each tab's
// interface (ScriptedPage results, each the interface's module with no children of its own), and
// a device view that is a tab view of the three pages, as the unit's device view is:
//
//   viewDevice (Test.PagesDeviceView: "ui", "device", "system")
//     ui      (TestApp.UITestPage)      switchTest ... platterTest
//     device  (TestApp.DeviceTestPage)  ioTest ... audioQualityTest
//     system  (TestApp.SystemTestPage)  memoryTest ... serialTest
//
// A tab of the class key "Test.StandIn.<tab>" is its stand-in; a test may put a real view in a
// tab's place (PagesDeviceSkin's `real`); SwitchesTabSkin is the real switches page's skin.

#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"
#include "Panel/UI/TestAppCommon/TestPageViews.h"
#include "Simulation/Unit/UnitMidi.h"

#include "TabViewFixture.h"
#include "TestModuleStandIns.h"
#include "ViewHarness.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QZTest {

// One tab of a page: its name, its first parameter id, and whether that id is the tab's own
// parameter (the model finds the tab itself there) rather than a child's.
struct PageTabIds
{
    const char* tab;
    std::int32_t firstID;
    bool ownsFirstID;
};

struct TestPageIds
{
    const char* classKey;
    const char* deviceTab; // its tab on the device view
    std::int32_t firstID;
    std::vector<PageTabIds> tabs; // in the skin's order
};

inline const std::vector<TestPageIds>& TestPageTable()
{
    static const std::vector<TestPageIds> pages = {
        {"TestApp.UITestPage", "ui", 0,
         {{"switchTest", 0, false}, {"encoderTest", 69, false}, {"potTest", 77, false}, {"padTest", 98, false},
          {"touchTest", 126, false}, {"ledTest", 115, true}, {"displayTest", 117, false}, {"ctpTest", 118, false},
          {"wheelDisplayTest", 120, false}, {"platterTest", 121, false}}},
        {"TestApp.DeviceTestPage", "device", 131,
         {{"ioTest", 131, true}, {"usbbTest", 169, true}, {"mediaTest", 138, true}, {"audioQualityTest", 149, false}}},
        {"TestApp.SystemTestPage", "system", 171,
         {{"memoryTest", 171, true}, {"rtcTest", 176, false}, {"supercapTest", 177, true}, {"fanTest", 183, true},
          {"versionTest", 178, false}, {"macTest", 179, true}, {"serialTest", 180, true}}},
    };
    return pages;
}

QZ_TEST_MODULE_CONTROLS_BEGIN
// A tab page that is the module of the interface I (no child modules) and a scripted test module.
template <class I>
class StandInTab : public ScriptedPage, public I
{
public:
    StandInTab(QZ::LControl* parent, const QZ::String& name)
        : ScriptedPage(parent, name)
    {
    }
    // The values the model hands back are only counted: the stand-in keeps its scripted result.
    std::int32_t SetParamValue(const QZ::ParamDescriptor&, const QZ::Variant&, bool) override
    {
        ++mValuesReceived;
        return 0;
    }
    int mValuesReceived = 0;
};

template <class I>
class StandInVerifiedTab : public StandInTab<I>
{
public:
    using StandInTab<I>::StandInTab;
    QZ::RCPtr<IManualVerificationTest> GetManualVerificationTest() override { return {}; }
};

template <class I>
class StandInMidiTab : public StandInTab<I>
{
public:
    using StandInTab<I>::StandInTab;
    QZ::RCPtr<IMidiCommunicatingTestModule> GetMidiCommunicatingTestModule(std::uint32_t) override { return {}; }
    QZ::RCPtr<IMidiMonitor> GetMidiMonitor() override { return {}; }
};

class StandInCTPTab : public StandInTab<ICTPTest>
{
public:
    using StandInTab::StandInTab;
    QZ::RCPtr<IFollowFingerTest> GetFollowFingerTest() override { return {}; }
    QZ::RCPtr<IMatchFingerTest> GetMatchFingerTest() override { return {}; }
};

class StandInAudioQualityTab : public StandInTab<IAudioQualityTest2>
{
public:
    using StandInTab::StandInTab;
    QZ::RCPtr<IAudioQualityTestConfiguration2> GetAudioQualityTestConfiguration2(std::uint32_t) override { return {}; }
};

// The unit's device view reduced to what the pages need: a tab view whose pages are the device
// module's three groups.
class PagesDeviceView : public QZ::LTabControlTestModuleView, public IDevice
{
public:
    using QZ::LTabControlTestModuleView::LTabControlTestModuleView;
    QZ::RCPtr<IUITests> GetUITests() override { return GetTabPage<IUITests>(QZ::String("ui")); }
    QZ::RCPtr<IDeviceTests> GetDeviceTests() override { return GetTabPage<IDeviceTests>(QZ::String("device")); }
    QZ::RCPtr<ISystemTests> GetSystemTests() override { return GetTabPage<ISystemTests>(QZ::String("system")); }
};
QZ_TEST_MODULE_CONTROLS_END

// Registers the three pages, the device view and a stand-in for every tab.
inline void RegisterTestPages(ViewHarness& view)
{
    view.Register<QZ::LUITestsView>("TestApp.UITestPage");
    view.Register<QZ::LDeviceTestsView>("TestApp.DeviceTestPage");
    view.Register<QZ::LSystemTestsView>("TestApp.SystemTestPage");
    view.Register<PagesDeviceView>("Test.PagesDeviceView");
    view.Register<QZ::LMultiStateButton>("TestApp.MultiStateButton.TestAppStatusButton");
    view.Register<StandInMidiTab<ISwitchesTest>>("Test.StandIn.switchTest");
    view.Register<StandInMidiTab<IEncodersTest>>("Test.StandIn.encoderTest");
    view.Register<StandInMidiTab<IPotsTest>>("Test.StandIn.potTest");
    view.Register<StandInMidiTab<IPadsTest>>("Test.StandIn.padTest");
    view.Register<StandInMidiTab<ITouchTest>>("Test.StandIn.touchTest");
    view.Register<StandInMidiTab<IPlattersTest>>("Test.StandIn.platterTest");
    view.Register<StandInVerifiedTab<ILEDTest>>("Test.StandIn.ledTest");
    view.Register<StandInVerifiedTab<IDisplayTest>>("Test.StandIn.displayTest");
    view.Register<StandInCTPTab>("Test.StandIn.ctpTest");
    view.Register<StandInVerifiedTab<IWheelDisplayTest>>("Test.StandIn.wheelDisplayTest");
    view.Register<StandInTab<IIOTests>>("Test.StandIn.ioTest");
    view.Register<StandInVerifiedTab<IUSBBTest>>("Test.StandIn.usbbTest");
    view.Register<StandInTab<IMediaTests>>("Test.StandIn.mediaTest");
    view.Register<StandInAudioQualityTab>("Test.StandIn.audioQualityTest");
    view.Register<StandInTab<IMemoryTest>>("Test.StandIn.memoryTest");
    view.Register<StandInVerifiedTab<IRTCTest>>("Test.StandIn.rtcTest");
    view.Register<StandInTab<ISuperCapTest>>("Test.StandIn.supercapTest");
    view.Register<StandInTab<IFanTest>>("Test.StandIn.fanTest");
    view.Register<StandInVerifiedTab<IVersionTest>>("Test.StandIn.versionTest");
    view.Register<StandInTab<IMACTest>>("Test.StandIn.macTest");
    view.Register<StandInTab<ISerialTest>>("Test.StandIn.serialTest");
}

constexpr int kPagesWidth = 800;
constexpr int kPagesHeight = 480;

// One page as a tab view at the given size: each tab its stand-in unless `real` names a view for it.
inline SkinControl TestPageSkin(const TestPageIds& page, const std::string& name, int width, int height,
                                const std::map<std::string, SkinControl>& real = {}, const std::string& skipTab = "")
{
    std::vector<SkinControl> tabs;
    for (const PageTabIds& tab : page.tabs)
    {
        if (skipTab == tab.tab)
            continue;
        const auto found = real.find(tab.tab);
        tabs.push_back(found != real.end() ? found->second
                                           : Skin(std::string("Test.StandIn.") + tab.tab, tab.tab, 0, 0, width, height - 36)
                                                 .Looks("page")
                                                 .Text("LABEL", tab.tab));
    }
    return TabView(page.classKey, name, 0, 0, width, height, tabs);
}

// The device view with the three pages (its tab names "ui", "device", "system").
inline SkinControl PagesDeviceSkin(const std::map<std::string, SkinControl>& real = {})
{
    std::vector<SkinControl> pages;
    for (const TestPageIds& page : TestPageTable())
        pages.push_back(TestPageSkin(page, page.deviceTab, kPagesWidth, kPagesHeight - 36, real));
    return TabView("Test.PagesDeviceView", "viewDevice", 0, 0, kPagesWidth, kPagesHeight, pages);
}

// The button rows of the switches table as group panels of labels, and the monitor.
inline SkinControl SwitchesTabSkin(int width, int height)
{
    const QZ::MidiInputTestBindings table = QZ::MakeSwitchBindings();
    SkinControl page = Skin("TestApp.UI.SwitchTestView", "switchTest", 0, 0, width, height).Looks("page");
    std::map<std::string, std::size_t> groups;
    for (std::uint32_t r = 0; r < table.GetCount(); ++r)
    {
        const QZ::MidiInputTestBinding& row = table.GetAt(r);
        const bool grouped = row.mControlNameList.GetCount() > 1;
        const std::string label = row.mControlNameList.GetAt(grouped ? 1 : 0).GetCString();
        SkinControl* parent = &page;
        if (grouped)
        {
            const std::string group = row.mControlNameList.GetAt(0).GetCString();
            if (groups.find(group) == groups.end())
            {
                groups[group] = page.children.size();
                page.Add(Skin("Framework.Panel", group, 8, 8 + 24 * static_cast<int>(groups.size() - 1), 560, 22)
                             .Looks("holder"));
            }
            parent = &page.children[groups[group]];
        }
        parent->Add(Skin("Test.MidiLabel", label, 2 + 19 * static_cast<int>(parent->children.size()), 2, 17, 18)
                        .Looks("result"));
    }
    page.Add(Skin("TestApp.MidiMonitor", "midiMonitor", 580, 8, 200, 300,
                          {Skin("Framework.ListBox", "listBox", 0, 0, 200, 300,
                                        {Skin("Framework.ListBoxItem", "templateItem", 0, 0, 200, 16).Looks("listRow")})
                               .Looks("list")})
                 .Looks("page")
                 .Param("MIDI_INPUT_DEVICE_NAME_LINUX", QZSim::kControlSurfaceName));
    return page;
}

// The path of a tab's view below the device view.
inline std::string TabPath(const TestPageIds& page, const std::string& tab)
{
    return std::string("viewDevice/tabControl/pageHolder/") + page.deviceTab + "/tabControl/pageHolder/" + tab;
}
inline std::string PagePath(const TestPageIds& page)
{
    return std::string("viewDevice/tabControl/pageHolder/") + page.deviceTab;
}

} // namespace QZTest
