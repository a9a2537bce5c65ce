// A skin that writes every look name of the program, built as the program builds its main control
// (the look table registered after the frame's classes, the main control made by name under a real
// root window, the simulated unit and board and the parameter model behind it): the tree is made
// without a " not registered." line and without an assertion, and each look name made its class.
//
//   mainControl (TestApp.MainControl)
//     viewDevice (TestApp.DeviceView), its tabs:
//       ui           the control-surface, LED, display, touch-panel and jog-wheel display pages
//       device       the IO, USB-B and media pages
//       system       the memory, clock, super-capacitor, fan, versions, MAC address and serial pages
//       diagnostic   the routing, USB mux, GPIO and system information pages
//       calibration  the RGB LED calibration page
//       extraPages   a page of the remaining looks: result labels, arrows, a verdict panel, the
//                    output selection, status and version panels, and the plain containers
//     followFingerTest, matchFingerTest, displayTest (the touch-panel page's two sub-tests and the
//                    display page's overlay), shutdownPanel (hidden)
//
// The audio quality page and its parts are the one exception: that page runs its engine on the
// unit's audio bench with its own settings files, which its own tests set up, so this skin leaves
// it out, and the device page's one lookup of it is reported.

#include "Panel/Main/LookRegistry.h"

#include "Panel/Main/TestRegistries.h"

#include "Panel/Engine/TestAppCommon/LEDTestConfiguration.h"
#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "Simulation/Board/FakeDeviceCalls.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "../UI/TestAppCommon/RGBPageSkin.h"
#include "../UI/TestAppCommon/RoutingPageFixture.h"
#include "../UI/TestAppCommon/SerialPageSkin.h"
#include "../UI/TestAppCommon/SequenceViewFixture.h"
#include "../UI/TestAppCommon/TabViewFixture.h"
#include "../UI/TestAppCommon/UnitViewFixture.h"
#include "ProgramTreeFixture.h"
#include "AssertionRecorder.h"
#include "LookNames.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <linux/fs.h>
#include <map>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

namespace LookRegistrySkin {

using QZTest::Skin;
using QZTest::SkinControl;

// Every control of the tree is drawn with the one look list of this skin, which has looks enough
// for any state a control selects.
constexpr const char* kLooks = "anyState";

// Walks the tree depth first and gives each control the one look list, so the skin needs only a
// single list. MainControl calls it last, after the reset button and the unused plain containers
// are added, so those controls get the list too.
void UseOneLookList(SkinControl& control)
{
    // Assigned before the recursion; a control's children therefore always carry the same list as
    // their parent.
    control.lookList = kLooks;
    for (SkinControl& child : control.children)
        UseOneLookList(child);
}

// A tab view of the view class with the tab control class (its holders take the tab control's
// class key with ".ButtonHolder" and ".PageHolder").
SkinControl Tabs(const std::string& viewKey, const std::string& name, const std::string& tabKey,
                 const std::vector<SkinControl>& pages)
{
    // Relies on QZTest::TabView putting the tab control first and its button holder and page
    // holder as that control's first two children. The holder keys are derived from tabKey; for
    // example "TestApp.DiagnosticPage.TabControl" gives
    // "TestApp.DiagnosticPage.TabControl.ButtonHolder" and
    // "TestApp.DiagnosticPage.TabControl.PageHolder".
    SkinControl view = QZTest::TabView(viewKey, name, 0, 0, 640, 360, pages);
    SkinControl& tabControl = view.children[0];
    tabControl.classKey = tabKey;
    tabControl.children[0].classKey = tabKey + ".ButtonHolder";
    tabControl.children[1].classKey = tabKey + ".PageHolder";
    return view;
}

// A 60x20 control of any class with one LABEL text. The text defaults to "%s" unless the caller
// passes one, as the waiting label on the wheel page does.
SkinControl Label(const std::string& classKey, const std::string& name, const std::string& text = "%s")
{
    return Skin(classKey, name, 0, 0, 60, 20).Text("LABEL", text);
}

SkinControl Button(const std::string& name)
{
    // The button's LABEL text is its own name, so every button in the skin can be told apart by
    // its caption.
    return Skin("Framework.Button", name, 0, 0, 60, 20).Text("LABEL", name);
}

SkinControl LogList(const std::string& name)
{
    // A list box always carries one child named "templateItem" of the list-box item class, 100
    // wide and 18 high.
    return Skin("Framework.ListBox", name, 0, 0, 100, 100, {Skin("Framework.ListBoxItem", "templateItem", 0, 0, 100, 18)});
}

SkinControl Combo(const std::string& name)
{
    // Each combo box holds a list box named "listBox", built the same way as the log lists.
    return Skin("Framework.ComboBox", name, 0, 0, 60, 20, {LogList("listBox")});
}

SkinControl Verdict(const std::string& classKey = "TestApp.ManualVerificationTest")
{
    // Pass and fail buttons under the given verdict class. ExtraPages passes the torque variant so
    // that look name is also made.
    return Skin(classKey, "manualVerificationTest", 0, 0, 200, 60, {Button("passButton"), Button("failButton")});
}

// The result texts a page shows on its rows.
SkinControl& WithResultTexts(SkinControl& page)
{
    // Adds the five result texts to the page in place and returns the same page. That lets the
    // call sit inside a brace list, where the returned reference is copied into the page vector.
    return page.Text("TEST_UNTESTED_LABEL", "UNTESTED")
        .Text("TEST_FAILED_LABEL", "FAILED")
        .Text("TEST_PASSED_LABEL", "PASSED")
        .Text("TEST_TESTING_LABEL", "TESTING")
        .Text("TEST_INCONCLUSIVE_LABEL", "INCONCLUSIVE");
}

// A page driven by the control surface's encoder: the messages that move it on and back.
SkinControl WithEncoder(SkinControl page)
{
    // Takes the page by value and returns the changed copy, so it can wrap a freshly built
    // Skin(...) directly. The two message strings are passed through as given.
    return page.Text("ENCODER_VALUE_INCREASED_MESSAGE", "BF0501").Text("ENCODER_VALUE_DECREASED_MESSAGE", "BF057F");
}

// The touch-panel page's two sub-tests, children of the main control.
SkinControl FollowFinger()
{
    // An instruction label with its three stage texts and a verdict panel come first; five finger
    // markers follow them.
    SkinControl view = Skin("TestApp.FollowFingerTest", "followFingerTest", 0, 0, 640, 400,
                            {Label("Framework.Label", "instructionsLabel")
                                 .Text("LABEL_PRESS_FINGERS", "Press")
                                 .Text("LABEL_RELEASE_FINGERS", "Release")
                                 .Text("LABEL_ASK_IF_PASSED", "Passed?"),
                             Verdict()});
    // Markers are named "marker0" to "marker4". The names are unique, so none shadows another
    // under the same parent.
    for (int i = 0; i < 5; ++i)
        view.Add(Skin("TestApp.Multitouch.FollowFinger", "marker" + std::to_string(i), 0, 0, 40, 40));
    // The sub-test starts hidden and is a sibling of viewDevice under the main control, not a page
    // of the touch tab.
    return view.Place("IsVisible", "False");
}

SkinControl MatchFinger()
{
    // One finger target of the UI multitouch class, also hidden at start.
    return Skin("TestApp.MatchFingerTest", "matchFingerTest", 0, 0, 640, 400,
                {Skin("TestApp.UI.MultiTouchFinger1", "target0", 20, 40, 60, 40)})
        .Place("IsVisible", "False");
}

SkinControl SequencePage(const char* lookName, const char* name, const std::vector<QZTest::SequenceRow>& rows)
{
    // A thin forward to the sequence-view fixture, so sequence pages read like the other page
    // builders.
    return QZTest::SequenceViewSkin(lookName, name, rows);
}

// A control-surface page: one label per row of its table, of the look names given in turn, in the
// row's group (a panel of the group look names given in turn), and its monitor.
SkinControl SurfacePage(const char* lookName, const char* name, const QZ::MidiInputTestBindings& table,
                        const std::vector<const char*>& labelLooks, const std::vector<const char*>& groupLooks,
                        std::size_t& nextGroupLook)
{
    // Each binding row becomes one label. A row with more than one control name is grouped: its
    // first name is the group and its second name is the label; any later names are ignored. A row
    // with one name is added straight to the page. Label looks cycle by row index. With the pot
    // and slider looks, rows 0, 1 and 2 get pot, slider and pot.
    SkinControl page = Skin(lookName, name, 0, 0, 600, 300);
    // Maps a group name to the index of its panel in page.children. An index is kept rather than a
    // pointer because Add can reallocate the children vector.
    std::map<std::string, std::size_t> groups;
    for (std::uint32_t r = 0; r < table.GetCount(); ++r) {
        const QZ::MidiInputTestBinding& row = table.GetAt(r);
        // The grouped test counts names, so a row with exactly two names and a row with more are
        // treated alike.
        const bool grouped = row.mControlNameList.GetCount() > 1;
        SkinControl label = Label(labelLooks[r % labelLooks.size()], row.mControlNameList.GetAt(grouped ? 1 : 0).GetCString());
        if (!grouped) {
            page.Add(label);
            continue;
        }
        const std::string group = row.mControlNameList.GetAt(0).GetCString();
        // Only the first row of a group creates its panel. It takes the next look from the counter
        // shared across pages, so group looks keep cycling from page to page instead of restarting
        // at the first look on each page.
        if (groups.find(group) == groups.end()) {
            groups[group] = page.children.size();
            page.Add(Skin(groupLooks[nextGroupLook++ % groupLooks.size()], group, 0, 0, 600, 24));
        }
        // Later rows of the same group land in the panel made earlier, in table order.
        page.children[groups[group]].Add(label);
    }
    // The monitor is appended after all labels and group panels. It is pointed at the simulated
    // control surface's device name so it can find its input.
    page.Add(Skin("TestApp.MidiMonitor", "midiMonitor", 0, 0, 150, 200, {LogList("listBox")})
                 .Param("MIDI_INPUT_DEVICE_NAME_LINUX", QZSim::kControlSurfaceName));
    return page;
}

SkinControl LEDPage(const std::vector<const char*>& groupLooks)
{
    // Each LED binding becomes a 16x16 label named by the second path entry, inside a panel named
    // by the first entry.
    SkinControl page = Skin("TestApp.UI.LEDTest", "ledTest", 0, 0, 600, 300);
    std::map<std::string, std::size_t> groups;
    const QZ::LEDTestConfiguration& configuration = QZ::GetLEDTestConfiguration();
    for (std::uint32_t i = 0; i < configuration.GetCount(); ++i) {
        const QZ::LEDBinding::Path& path = configuration.GetAt(i).mControlPath;
        const std::string group = path.GetAt(0).GetCString();
        if (groups.find(group) == groups.end()) {
            groups[group] = page.children.size();
            // The look index is read after the group is inserted, so the first group gets
            // ledGroupLooks[1]. The eleventh group gets 11 % 11 = 0, which is the first look.
            page.Add(Skin(groupLooks[groups.size() % groupLooks.size()], group, 0, 0, 600, 22));
        }
        page.children[groups[group]].Add(Skin("Framework.Label", path.GetAt(1).GetCString(), 0, 0, 16, 16));
    }
    // The MIDI status label and the verdict panel come after all LED groups, so they are the
    // page's last two children.
    page.Add(Skin("Framework.Label", "midiStatusLabel", 0, 0, 300, 28)
                 .Text("DEVICE_CONNECTED_LABEL", "connected")
                 .Text("DEVICE_DISCONNECTED_LABEL", "disconnected"));
    page.Add(Verdict());
    return page;
}

SkinControl RoutingPage()
{
    // Starts from the routing fixture's page, then renames the routing panel's class and adds the
    // two header looks to it. Only direct children are searched; if no child is named
    // "audioRoutingPanel", the page comes back unchanged.
    SkinControl page = QZTest::RoutingPageSkin("TestApp.Diagnostic.AudioRoutingTestView", 600, 300);
    for (SkinControl& child : page.children)
        if (child.name == "audioRoutingPanel") {
            child.classKey = "TestApp.XQ31.AudioRoutingPanel";
            child.Add(Skin("TestApp.XQ31.AudioRoutingPanel.InputsHeader", "inputsHeader", 0, 0, 20, 20));
            child.Add(Skin("TestApp.XQ31.AudioRoutingPanel.OutputsHeader", "outputsHeader", 0, 0, 20, 20));
        }
    return page;
}

SkinControl CalibrationPage()
{
    // Same pattern as the routing page: only the direct child named "player1CalibrationGroup" gets
    // the calibration group class.
    SkinControl page = QZTest::RGBPageSkin();
    for (SkinControl& child : page.children)
        if (child.name == "player1CalibrationGroup")
            child.classKey = "TestApp.HardwareControl.RGBLEDCalibrationGroup";
    return page;
}

SkinControl SystemPages()
{
    // The clock page has date and time labels, a date panel and a time panel of three combo boxes
    // each, a set button and a verdict panel.
    SkinControl rtc = Skin("TestApp.System.RTCTestView", "rtcTest", 0, 0, 600, 300,
                           {Label("Framework.Label", "dateLabel"), Label("Framework.Label", "timeLabel"),
                            Skin("TestApp.System.RTCTestView.SetDatePanel", "setDatePanel", 0, 0, 200, 26,
                                 {Combo("month"), Combo("day"), Combo("year")}),
                            Skin("TestApp.System.RTCTestView.SetTimePanel", "setTimePanel", 0, 0, 200, 26,
                                 {Combo("hour"), Combo("minute"), Combo("second")}),
                            Button("setDateTimeButton"), Verdict()});
    // The super-capacitor page: a multi-state status label with four result texts, instruction and
    // power-state labels with their stage texts, and a progress bar whose overlay is its only
    // child.
    SkinControl superCap =
        Skin("TestApp.System.SupercapTestView", "supercapTest", 0, 0, 600, 300,
             {Label("TestApp.MultiStateLabel.TestLabel", "testStatusLabel")
                  .Text("LABEL_UNTESTED", "UNTESTED")
                  .Text("LABEL_FAILED", "FAILED")
                  .Text("LABEL_PASSED", "PASSED")
                  .Text("LABEL_TESTING", "TESTING"),
              Label("Framework.Label", "instructionsLabel")
                  .Text("LABEL_DISCONNECT_POWER_SUPPLY", "Disconnect")
                  .Text("LABEL_CONNECT_POWER_SUPPLY", "Connect"),
              Label("Framework.Label", "externalPowerStateLabel")
                  .Text("LABEL_EXTERNAL_POWER_UNKNOWN", "unknown")
                  .Text("LABEL_EXTERNAL_POWER_CONNECTED", "connected")
                  .Text("LABEL_EXTERNAL_POWER_DISCONNECTED", "disconnected"),
              Skin("Framework.ProgressBar", "supercapLifeProgressBar", 0, 0, 200, 20,
                   {Skin("Framework.ProgressBar.ActiveOverlay", "activeOverlay", 0, 0, 200, 20)})});
    // The MAC page has a text box and two multi-state labels, but no verdict panel.
    SkinControl mac = Skin("TestApp.System.MACTestView", "macTest", 0, 0, 600, 300,
                           {Label("Framework.Label", "instructionsLabel"),
                            Skin("Framework.TextBox", "ethernetMACInputTextBox", 0, 0, 200, 28),
                            Label("TestApp.MultiStateLabel.TestLabel", "ethernetCurrentMACLabel"),
                            Label("TestApp.MultiStateLabel.TestLabel", "ethernetPermanentMACLabel")});
    // Shows the two version labels and a verdict panel.
    SkinControl versions = Skin("TestApp.System.VersionTestView", "versionTest", 0, 0, 600, 300,
                                {Label("Framework.Label", "testAppVersionLabel"),
                                 Label("Framework.Label", "linuxKernelVersionLabel"), Verdict()});
    // Tab order is memory, clock, super-capacitor, fan, versions, MAC, serial. Only the clock page
    // gets the five result texts.
    return Tabs("TestApp.SystemTestPage", "system", "TestApp.SystemTestPage.TabControl",
                {SequencePage("TestApp.System.MemoryTest", "memoryTest", QZTest::MemoryRows()), WithResultTexts(rtc),
                 superCap, SequencePage("TestApp.System.FanTestView", "fanTest", QZTest::FanRows()), versions, mac,
                 QZTest::SerialPageSkin("serialTest")});
}

SkinControl DevicePages()
{
    // The USB-B page has a two-stage instruction label, a status label, a start button, a log list
    // and a verdict panel.
    SkinControl usbb = Skin("TestApp.Device.USBBTestView", "usbbTest", 0, 0, 600, 300,
                            {Label("Framework.Label", "instructionsLabel")
                                 .Text("LABEL_TEST_STAGE_1", "Connect")
                                 .Text("LABEL_TEST_STAGE_2", "Shown?"),
                             Label("TestApp.MultiStateLabel.TestLabel", "usbbTestStatusLabel"),
                             Button("startTestButton"), LogList("logListBox"), Verdict()});
    // The device tabs hold only the IO, USB-B and media pages. The audio quality page is not among
    // them; its lookup produces the one assertion the test expects.
    return Tabs("TestApp.DeviceTestPage", "device", "TestApp.DeviceTestPage.TabControl",
                {SequencePage("TestApp.Device.IOTestView", "ioTest", QZTest::IORows()), WithResultTexts(usbb),
                 SequencePage("TestApp.Device.MediaTestView", "mediaTest", QZTest::MediaRows())});
}

SkinControl UIPages()
{
    // Cycled by row index over the switch table, so each of these looks is made as long as the
    // table has at least eleven rows.
    const std::vector<const char*> buttonLooks = {
        "TestApp.HardwareControl.Button.SingleColorLED", "TestApp.HardwareControl.Button.SingleColorLEDButton",
        "TestApp.HardwareControl.Button.RGBButton",      "TestApp.HardwareControl.Button.Button",
        "TestApp.HardwareControl.Button.BiColorLEDButton", "TestApp.HardwareControl.LED.SingleColor",
        "TestApp.HardwareControl.LED.Single",            "TestApp.HardwareControl.LED.Dual",
        "TestApp.HardwareControl.LED.RGB",               "TestApp.HardwareControl.Button.NoLED",
        "TestApp.LED.AudioChannelMeter"};
    // Shared by all five control-surface pages through nextGroup, so the surface pages together
    // can reach every group look in this list.
    const std::vector<const char*> groupLooks = {
        "TestApp.ButtonGroup.BottomGroup",          "TestApp.ButtonGroup.TopGroup",
        "TestApp.ButtonGroup.TarvoGroup",           "TestApp.ButtonGroup.TopLeftGroup",
        "TestApp.ButtonGroup.TopRightGroup",        "TestApp.ButtonGroup.FunctionGroup",
        "TestApp.ButtonGroup.BottomRightGroup",     "TestApp.ButtonGroup.TransportGroup",
        "TestApp.ButtonGroup.NavigationButtonGroup", "TestApp.ButtonGroup.KeypadGroup",
        "TestApp.ButtonGroup.FootSwitchGroup",      "TestApp.HardwareControl.TopLeftButtonGroup",
        "TestApp.HardwareControl.TopRightButtonGroup", "TestApp.HardwareControl.PlayerButtonGroup",
        "TestApp.HardwareControl.MixerGlobalButtonGroup", "TestApp.HardwareControl.MixerChannelButtonGroup",
        "TestApp.HardwareControl.FrontPanelButtonGroup", "TestApp.HardwareControl.TopLeftEncoderGroup",
        "TestApp.HardwareControl.TopRightEncoderGroup", "TestApp.HardwareControl.MixerGlobalEncoderGroup",
        "TestApp.HardwareControl.PlayerEncoderGroup", "TestApp.HardwareControl.TopLeftPotGroup",
        "TestApp.HardwareControl.TopRightPotGroup",  "TestApp.HardwareControl.PlayerPotGroup",
        "TestApp.HardwareControl.MixerGlobalPotGroup", "TestApp.HardwareControl.MixerChannelPotGroup",
        "TestApp.Panel.PotsPanel",                  "TestApp.HardwareControl.PadGroup",
        "TestApp.Panel.TouchControlsPanel",         "TestApp.HardwareControl.TopLeftTouchGroup",
        "TestApp.HardwareControl.TopRightTouchGroup"};
    // Used only by the LED page and indexed by group count, starting at the second entry as traced
    // in LEDPage.
    const std::vector<const char*> ledGroupLooks = {
        "TestApp.UI.LEDTest.TarvoLEDs",           "TestApp.LEDGroup.MediaStatusGroup",
        "TestApp.LEDGroup.PitchBendGroup",        "TestApp.LEDGroup.AudioMeters",
        "TestApp.HardwareControl.topLeftLEDGroup", "TestApp.HardwareControl.TopRightLEDGroup",
        "TestApp.HardwareControl.FXLEDGroup",     "TestApp.HardwareControl.PlayerLEDGroup",
        "TestApp.HardwareControl.MixerGlobalLEDGroup", "TestApp.HardwareControl.MixerChannelLEDGroup",
        "TestApp.HardwareControl.FXOLEDGroup"};
    // Elements of a brace list are evaluated in order, so the switch page draws group looks first,
    // then the encoder, pot, pad and touch pages, and the platter page last.
    std::size_t nextGroup = 0;
    // Both the touch-panel page and the display page answer the encoder messages.
    SkinControl ctp = WithEncoder(Skin("TestApp.UI.CTPTestView", "ctpTest", 0, 0, 600, 300, {Button("ctpButton")}));
    SkinControl display = WithEncoder(
        Skin("TestApp.UI.DisplayView", "displayTest", 0, 0, 600, 300, {Button("displayButton"), Verdict()}));
    SkinControl wheel = Skin("TestApp.UI.WheelDisplayTestView", "wheelDisplayTest", 0, 0, 600, 300,
                             {Label("Framework.Label", "waitingForDisplaysLabel", "Waiting"), Button("wheelButton"),
                              Verdict()});
    // The UI tab order is switch, encoder, pot, pad, touch, LED, display, touch panel, wheel,
    // platter.
    return Tabs("TestApp.UITestPage", "ui", "TestApp.UITestPage.TabControl",
                {SurfacePage("TestApp.UI.SwitchTestView", "switchTest", QZ::MakeSwitchBindings(), buttonLooks,
                             groupLooks, nextGroup),
                 SurfacePage("TestApp.UI.EncoderView", "encoderTest", QZ::MakeEncoderBindings(),
                             {"TestApp.HardwareControl.Encoder"}, groupLooks, nextGroup),
                 SurfacePage("TestApp.UI.PotTestView", "potTest", QZ::MakePotBindings(),
                             {"TestApp.HardwareControl.Pot", "TestApp.HardwareControl.Slider"}, groupLooks, nextGroup),
                 SurfacePage("TestApp.UI.PadTestView", "padTest", QZ::MakePadBindings(), {"TestApp.HardwareControl.Pad"},
                             groupLooks, nextGroup),
                 SurfacePage("TestApp.UI.TouchTestView", "touchTest", QZ::MakeTouchBindings(),
                             {"TestApp.HardwareControl.Touch"}, groupLooks, nextGroup),
                 LEDPage(ledGroupLooks), display, ctp, wheel,
                 SurfacePage("TestApp.UI.PlatterTestView", "platterTest", QZ::MakePlatterBindings(),
                             {"TestApp.HardwareControl.Platter"}, groupLooks, nextGroup)});
}

// The looks no page above needs, on one page of plain containers.
SkinControl ExtraPages()
{
    // The container is named "looks"; AddUnusedPlainContainers finds it by that name to append the
    // plain containers, so the name has to stay.
    SkinControl page = Skin("TestApp.AudioTestMonitor", "looks", 0, 0, 600, 300);
    // Names come from the current child count, giving "label0" to "label8" for these nine looks.
    // The holders below then continue at "holder9".
    for (const char* label :
         {"TestApp.TestResultLabel", "TestApp.Multitouch.FollowFinger", "TestApp.UI.MultiTouchFinger1",
          "TestApp.MultiLookLabel.Arrow", "TestApp.MultiLookLabel.Arrow.RightLeft", "TestApp.MultiLookLabel.Arrow.DownUp",
          "TestApp.DisplayTest", "TestApp.HardwareControl.LED.Meter.XQ31",
          "TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView.ControlsLabel"})
        page.Add(Label(label, std::string("label") + std::to_string(page.children.size())));
    // These four holder looks are added as plain controls. Because they are not under tab
    // controls, no other page makes them.
    for (const char* holder :
         {"TestApp.TabControl.ButtonHolder", "TestApp.TabControl.PageHolder",
          "TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl.ButtonHolder",
          "TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl.PageHolder"})
        page.Add(Skin(holder, std::string("holder") + std::to_string(page.children.size()), 0, 0, 20, 20));
    // The torque verdict class, made here because every other verdict panel uses the default
    // class.
    page.Add(Verdict("TestApp.TorqueManualVerificationTest"));
    page.Add(Skin("TestApp.CVOutputSelectionPanel.POM7", "outputSelection", 0, 0, 200, 60,
                  {Button("toggleAllOutputsButton"), Button("output1"), Button("output2")}));
    // Every status label carries the same read-failure text.
    SkinControl status = Skin("TestApp.SystemStatusPanel.VK20", "systemStatus", 0, 0, 200, 200);
    for (const char* label : {"cpu0InfoLabel", "cpu1InfoLabel", "cpu2InfoLabel", "cpu3InfoLabel", "memoryClockLabel",
                              "gpuClockLabel", "tempThermalZone1Label", "tempThermalZone2Label", "activeTouchesLabel"})
        status.Add(Label("Framework.Label", label).Text("VALUE_FAILED_TO_READ", "?"));
    page.Add(status);
    page.Add(Skin("TestApp.VersionInfoPanel.PEL3", "versionInfo", 0, 0, 200, 60,
                  {Label("TestApp.MultiStateLabel.TestLabel", "testAppVersionLabel"),
                   Label("TestApp.MultiStateLabel.TestLabel", "deviceSoftwareVersionLabel")}));
    // The extra page sits under the calibration page class with the audio quality configuration
    // tab control key, so those looks are made here even though the audio quality page is left
    // out.
    return Tabs("TestApp.CalibrationPage", "extraPages",
                "TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl", {page});
}

// Gathers every class key in the subtree, the root's own key included, into a set, so duplicates
// count once.
void CollectClassKeys(const SkinControl& control, std::set<std::string>& keys)
{
    keys.insert(control.classKey);
    for (const SkinControl& child : control.children)
        CollectClassKeys(child, keys);
}

// The plain-container names that no page above uses go onto the page of the remaining looks.
void AddUnusedPlainContainers(SkinControl& device)
{
    // Reads the used keys before any container is added. The set is not updated while containers
    // are added, so each LPanel look missing from the tree gets exactly one 20x20 control, named
    // "panelN" after the current child count.
    std::set<std::string> used;
    CollectClassKeys(device, used);
    SkinControl* looks = nullptr;
    std::vector<SkinControl*> open = {&device};
    // Depth first with an explicit stack, stopping at the first control named "looks". The tree is
    // not changed during the search, so the stored child pointers stay valid.
    while (!open.empty() && looks == nullptr) {
        SkinControl* at = open.back();
        open.pop_back();
        if (at->name == "looks")
            looks = at;
        for (SkinControl& child : at->children)
            open.push_back(&child);
    }
    // Only looks whose creator is LPanel are considered; looks made by other classes must already
    // appear on a page.
    for (const LookNames::ExpectedLook& look : LookNames::ExpectedLooks())
        if (look.creator == LookNames::CreatorOf<QZ::LPanel>() && used.count(look.lookName) == 0)
            looks->Add(Skin(look.lookName, "panel" + std::to_string(looks->children.size()), 0, 0, 20, 20));
}

SkinControl MainControl()
{
    // The diagnostic pages: a USB mux page with a toggle and state label, a GPIO page with three
    // toggles, and a system information page with a label and a refresh button.
    SkinControl usbMux = Skin("TestApp.Diagnostic.USBMuxControlView", "usbMuxPage", 0, 0, 600, 300,
                              {Button("toggleUSBMuxButton"), Label("Framework.Label", "usbMuxStateLabel")});
    SkinControl gpio = Skin("TestApp.Diagnostic.GPIOTestView", "gpioTest", 0, 0, 600, 300,
                            {Button("togglePhantomPowerButton"), Button("toggleXLRGroundLiftButton"),
                             Button("toggleTRSAttenuatorButton")});
    SkinControl systemInfo = Skin("TestApp.Diagnostic.SystemInfoView", "systemInfo", 0, 0, 600, 300,
                                  {Label("Framework.Label", "systemInfoLabel"), Button("refreshButton")});
    // viewDevice's tabs in order are ui, device, system, diagnostic, calibration and extraPages.
    // The nested tab views get their own tab control keys.
    SkinControl device =
        Tabs("TestApp.DeviceView", "viewDevice", "TestApp.Device.AudioTestView.InfoLabelTabControl",
             {UIPages(), DevicePages(), SystemPages(),
              Tabs("TestApp.DiagnosticPage", "diagnostic", "TestApp.DiagnosticPage.TabControl",
                   {RoutingPage(), usbMux, gpio, systemInfo}),
              Tabs("TestApp.CalibrationPage", "calibration", "TestApp.CalibrationPage.TabControl", {CalibrationPage()}),
              ExtraPages()});
    // The reset button is added to viewDevice after its tab control, as a child at 570,370 rather
    // than a tab page.
    SkinControl reset = Button("resetButton");
    reset.x = 570;
    reset.y = 370;
    device.Add(reset);
    // Must run after every page and the reset button are in place, so the used set is complete. It
    // must also run before UseOneLookList, so the added containers get the look list.
    AddUnusedPlainContainers(device);
    // viewDevice comes first, then the two touch sub-tests, the display overlay and the shutdown
    // panel. Each child after viewDevice starts hidden.
    SkinControl main =
        Skin("TestApp.MainControl", "mainControl", 0, 0, 640, 400,
             {device, FollowFinger(), MatchFinger(),
              Skin("TestApp.DisplayTest", "displayTest", 0, 0, 640, 400).Place("IsVisible", "False"),
              Skin("TestApp.ShutdownPanel", "shutdownPanel", 0, 0, 640, 400).Place("IsVisible", "False")});
    // Applied last so every control in the finished tree, the root included, uses kLooks.
    UseOneLookList(main);
    return main;
}

// The audio quality page's looks, which this skin leaves out.
const std::set<std::string> kLeftOut = {
    "TestApp.Device.AutomaticAudioQualityTestView",
    "TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView",
    "TestApp.Device.AutomaticAudioQualityTestConfigurationView",
    "TestApp.Device.AutomaticAudioQualitySubTestPanel",
    "TestApp.Device.AutomaticAudioQualitySubtestView",
    "TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView",
};

// Each class key of the tree with the controls it made.
void CollectByClass(const QZ::RCPtr<QZ::LControl>& top, std::map<std::string, std::vector<QZ::LControl*>>& made)
{
    // Gathers the descendants and then the root itself, grouping raw pointers by descriptor class
    // key. Controls without a descriptor are skipped. The pointers stay valid only while mMain
    // keeps the tree alive.
    std::vector<QZ::RCPtr<QZ::LControl>> all;
    top->CollectDescendants(all);
    all.push_back(top);
    for (const QZ::RCPtr<QZ::LControl>& control : all)
        if (const QZ::RCPtr<QZ::LControlDescriptor> descriptor = control->GetDescriptor())
            made[descriptor->mClassKey.GetCString()].push_back(control.Get());
}

// The look names and both test registries as start-up leaves them before the main control is made.
using LookRegistrySkinTest = QZTest::ProgramTreeTest;

TEST_F(LookRegistrySkinTest, EveryLookNameOfTheSkinMakesItsClassUnderTheMainControl)
{
    // The skin is the main control tree plus one solid look list named kLooks, made of 63
    // identical entries. Setup stops here if the skin cannot be read.
    ASSERT_TRUE(ReadSkin({MainControl()},
                         QZTest::SolidLookList(kLooks, std::vector<QZTest::SolidLook>(
                                                           63, QZTest::SolidLook{0xFF505868u, 0, 3, 0xFFFFFFFFu}))))
        << SkinError();
    // The recorder is created before MakeMainControl so it captures any assertion raised while the
    // tree is built.
    QZTest::AssertionRecorder asserts;
    // The returned trace holds the creation messages, so a name missing from the look table shows
    // up as a " not registered." line.
    const std::string trace = MakeMainControl();
    ASSERT_TRUE(mMain);

    EXPECT_EQ(std::string::npos, trace.find(" not registered.")) << trace;
    // The one assertion: the device page's lookup of the audio quality page the skin leaves out.
    const std::vector<QZTest::AssertionRecorder::Record> onlyTheAudioQualityPage = {
        {QZ::TabControlTestModuleViewTexts::kSourcePath, QZ::TabControlTestModuleViewTexts::kLineTabPageNoPage}};
    // Compared as a whole vector, so a second assertion, or a missing one, fails the test.
    EXPECT_EQ(onlyTheAudioQualityPage, asserts.Records()) << QZTest::Describe(asserts.Records());
    std::map<std::string, std::vector<QZ::LControl*>> made;
    // Wraps the raw main control so CollectByClass can walk it from the root.
    CollectByClass(QZ::RCPtr<QZ::LControl>(mMain.Get()), made);
    // Looks still waiting for something, and the left-out audio quality looks, are skipped. Every
    // other expected name must be used at least once.
    for (const LookNames::ExpectedLook& look : LookNames::ExpectedLooks()) {
        if (look.waitingFor != nullptr || kLeftOut.count(look.lookName) != 0)
            continue;
        SCOPED_TRACE(look.lookName);
        // operator[] inserts an empty vector for a name the tree never made, and that empty vector
        // then fails the check below.
        const std::vector<QZ::LControl*>& controls = made[look.lookName];
        EXPECT_FALSE(controls.empty()) << "the skin does not use the name";
        // Every control made under the name must pass the look's class check; the message names
        // the control and its dynamic type.
        for (const QZ::LControl* control : controls)
            EXPECT_TRUE(look.isClass(*control)) << control->GetName().GetCString() << " is " << typeid(*control).name();
    }
}

} // namespace LookRegistrySkin
