// The interface code shared by the modules and the views bound to them, driven through view-like
// implementers: binding children to their ids, routing every id to its owner, passing the two
// broadcasts on in order, skipping missing children, and the const accessors' failed copies.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"
#include "tests/DeviceControl/GeneratedCode/Engine/TestViews.h"

#include <algorithm>

using namespace ModuleTest;
using namespace TestViews;

namespace {

// First parameter id for every Init in these tests; a group table offset is added to it, so
// FanTest at SystemTests offset 12 lands on 500 + 171 + 12 = 683.
constexpr std::int32_t kFirst = 500;

// A control-surface test: its controls N, the line of its routing assertion and a view of it with
// a number of labels and maybe a monitor.
struct ControlSurfaceRow
{
    const char* name;
    std::uint32_t controls;
    int line;
    // Builds a view with the given number of labels and, if the flag is set, a monitor, and hands
    // the view's labels and monitor back through the two out parameters.
    std::function<Control(BroadcastLog*, std::uint32_t, bool, std::vector<Control>&, Control&)> make;
};

// Fixing the interface in the template lets rows of different interfaces share one element type.
template <class Interface>
ControlSurfaceRow Row(const char* name, std::uint32_t controls, int line)
{
    return {name, controls, line,
        [](BroadcastLog* log, std::uint32_t labels, bool monitor, std::vector<Control>& labelsOut, Control& monitorOut) {
            RCPtr<MidiTestView<Interface>> view(new MidiTestView<Interface>(log, labels, monitor));
            labelsOut = view->mLabels;
            monitorOut = view->mMonitor;
            return Control(view);
        }};
}

// Ids first to first + count - 1, so Range(500, 3) is {500, 501, 502}; a count of zero or less
// gives an empty list.
std::vector<std::int32_t> Range(std::int32_t first, std::int32_t count)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

// Whether module owns id: it starts at or before it and its parameters (at least one) reach it.
bool Owns(const LParameterizedModule& module, std::int32_t id)
{
    // A module reporting zero parameters is counted as one, so it still owns its first id: first
    // 620 with 0 parameters owns only 620.
    const std::int32_t count = std::max<std::int32_t>(1, static_cast<std::int32_t>(module.GetParamCount()));
    return module.GetFirstParamID() <= id && id < module.GetFirstParamID() + count;
}

// Walks the GetUpstream chain up to null, so a module counts as within itself and within every
// module above it.
bool IsWithin(const LParameterizedModule* module, const LParameterizedModule* ancestor)
{
    for (; module != nullptr; module = module->GetUpstream())
        if (module == ancestor)
            return true;
    return false;
}

// The whole view tree: the main control, the device, the three groups and every test view.
struct ViewTree
{
    // Every leaf view is given this one log, so a broadcast from the root is recorded in a single
    // sequence.
    BroadcastLog log;
    RCPtr<MainView> main;
    // A flat map: names must be unique across the whole tree, because a repeated name replaces the
    // earlier entry.
    std::map<std::string, Control> controls;     // every view by its child name
    std::map<std::string, ChildControls*> groups; // the views that keep children by name
    // Kept typed so a test can clear this view's panel or one of the audio test's configurations
    // after the tree is built.
    SingleTestView<IWheelDisplayTest>* wheelDisplay = nullptr;
    AudioQualityTestView* audioQuality = nullptr;

    // Stores the view in the group's children, puts the same handle into the flat map, and returns
    // the typed pointer to the caller.
    template <class View>
    View* Add(ChildControls& group, const std::string& name, View* view)
    {
        group.mChildren[name] = Control(view);
        controls[name] = group.mChildren[name];
        return view;
    }
    // Also registers the view's panel as "name/verdict", so verdict ids can be checked by name.
    template <class View>
    View* AddVerdict(ChildControls& group, const std::string& name, View* view)
    {
        Add(group, name, view);
        controls[name + "/verdict"] = view->mPanel;
        return view;
    }
    // Groups are also kept as ChildControls, so a test can erase their children before Init.
    template <class View>
    View* AddGroup(ChildControls& group, const std::string& name, View* view)
    {
        groups[name] = view;
        return Add(group, name, view);
    }
};

std::unique_ptr<ViewTree> MakeViewTree()
{
    // The tree stays on the heap, so the log address handed to the views stays valid after the
    // unique_ptr is returned.
    std::unique_ptr<ViewTree> tree(new ViewTree());
    BroadcastLog* log = &tree->log;
    tree->main = RCPtr<MainView>(new MainView());
    // The root has no parent group to add it, so it is entered into both maps by hand.
    tree->controls["Main"] = Control(tree->main);
    tree->groups["Main"] = tree->main.Get();
    DeviceView* device = tree->AddGroup(*tree->main, "Device", new DeviceView());

    UITestsView* ui = tree->AddGroup(*device, "UITests", new UITestsView());
    // 68 labels plus the monitor make the 69 ids at UITests offsets 0 to 68; the other MIDI views
    // follow the same pattern, such as 7 + 1 at 69 to 76.
    tree->Add(*ui, "SwitchesTest", new MidiTestView<ISwitchesTest>(log, 68));
    tree->Add(*ui, "EncodersTest", new MidiTestView<IEncodersTest>(log, 7));
    tree->Add(*ui, "PotsTest", new MidiTestView<IPotsTest>(log, 20));
    tree->Add(*ui, "PadsTest", new MidiTestView<IPadsTest>(log, 16));
    tree->AddVerdict(*ui, "LEDTest", new SingleTestView<ILEDTest>(log));
    tree->AddVerdict(*ui, "DisplayTest", new SingleTestView<IDisplayTest>(log));
    CTPTestView* ctp = tree->AddGroup(*ui, "CTPTest", new CTPTestView());
    tree->AddVerdict(*ctp, "FollowFingerTest", new SingleTestView<IFollowFingerTest>(log));
    tree->Add(*ctp, "MatchFingerTest", new LeafView<IMatchFingerTest>(log));
    tree->wheelDisplay = tree->AddVerdict(*ui, "WheelDisplayTest", new SingleTestView<IWheelDisplayTest>(log));
    tree->Add(*ui, "PlattersTest", new MidiTestView<IPlattersTest>(log, 4));
    tree->Add(*ui, "TouchTest", new MidiTestView<ITouchTest>(log, 4));

    DeviceTestsView* deviceTests = tree->AddGroup(*device, "DeviceTests", new DeviceTestsView());
    tree->Add(*deviceTests, "IOTests", new LeafView<IIOTests>(log));
    tree->Add(*deviceTests, "MediaTests", new LeafView<IMediaTests>(log));
    // Ten configurations of two ids each give the 20 ids at DeviceTests offsets 18 to 37.
    tree->audioQuality = tree->Add(*deviceTests, "AudioQualityTest2", new AudioQualityTestView(log));
    tree->AddVerdict(*deviceTests, "USBBTest", new SingleTestView<IUSBBTest>(log));

    SystemTestsView* system = tree->AddGroup(*device, "SystemTests", new SystemTestsView());
    tree->Add(*system, "MemoryTest", new LeafView<IMemoryTest>(log));
    tree->AddVerdict(*system, "RTCTest", new SingleTestView<IRTCTest>(log));
    tree->Add(*system, "SuperCapTest", new LeafView<ISuperCapTest>(log));
    tree->AddVerdict(*system, "VersionTest", new SingleTestView<IVersionTest>(log));
    tree->Add(*system, "MACTest", new LeafView<IMACTest>(log));
    tree->Add(*system, "SerialTest", new LeafView<ISerialTest>(log));
    tree->Add(*system, "FanTest", new LeafView<IFanTest>(log));
    return tree;
}

// A group's children with their first and last offsets in it.
struct ChildRange
{
    const char* name;
    // Offsets are inclusive and counted from the group's own first id.
    std::int32_t first;
    std::int32_t last;
};

struct GroupTable
{
    const char* group;
    // The number of ids the group spans; this offset is the first one past the end. Device's 188
    // is UITests 131 + DeviceTests 40 + SystemTests 17.
    std::int32_t ids;
    // The line reported by the assertion when an id outside the group is asked for.
    int line;
    std::vector<ChildRange> children;
};

const std::vector<GroupTable>& Groups()
{
    static const std::vector<GroupTable> groups = {
        {"Main", 188, 5392, {{"Device", 0, 187}}},
        {"Device", 188, 5240, {{"UITests", 0, 130}, {"DeviceTests", 131, 170}, {"SystemTests", 171, 187}}},
        {"UITests", 131, 3599,
            {{"SwitchesTest", 0, 68}, {"EncodersTest", 69, 76}, {"PotsTest", 77, 97}, {"PadsTest", 98, 114},
                {"LEDTest", 115, 116}, {"DisplayTest", 117, 117}, {"CTPTest", 118, 119}, {"WheelDisplayTest", 120, 120},
                {"PlattersTest", 121, 125}, {"TouchTest", 126, 130}}},
        {"DeviceTests", 40, 4391,
            {{"IOTests", 0, 6}, {"MediaTests", 7, 17}, {"AudioQualityTest2", 18, 37}, {"USBBTest", 38, 39}}},
        {"SystemTests", 17, 4984,
            {{"MemoryTest", 0, 4}, {"RTCTest", 5, 5}, {"SuperCapTest", 6, 6}, {"VersionTest", 7, 7}, {"MACTest", 8, 8},
                {"SerialTest", 9, 11}, {"FanTest", 12, 16}}},
        {"CTPTest", 2, 2935, {{"FollowFingerTest", 0, 0}, {"MatchFingerTest", 1, 1}}},
    };
    return groups;
}

} // namespace

TEST(ModuleInterfacesTest, ControlSurfaceInterfacesBindRouteAndBroadcastThroughAnyNumberOfLabels)
{
    // The last column is the line expected from the assertion for ids past the view or below it.
    const ControlSurfaceRow rows[] = {
        Row<ISwitchesTest>("ISwitchesTest", 68, 732),
        Row<IEncodersTest>("IEncodersTest", 7, 1570),
        Row<IPotsTest>("IPotsTest", 20, 1876),
        Row<IPadsTest>("IPadsTest", 16, 2288),
        Row<IPlattersTest>("IPlattersTest", 4, 3185),
        Row<ITouchTest>("ITouchTest", 4, 3365),
    };
    for (const ControlSurfaceRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int32_t n = static_cast<std::int32_t>(row.controls);

        // A view with a label for every control and a monitor.
        BroadcastLog log;
        std::vector<Control> labels;
        Control monitor;
        Control view = row.make(&log, row.controls, true, labels, monitor);
        // Binds the view with no upstream at first id 500; labels and monitor take the ids after
        // it.
        view->Init(nullptr, kFirst, 0);
        // Offset n reaches the monitor; n + 1, one past the end, and -1 reach nothing and carry
        // the row's line.
        std::vector<Route> routes = {{n, [&] { return monitor.Get(); }, 0}, {n + 1, None, row.line}, {-1, None, row.line}};
        for (std::int32_t i = 0; i < n; ++i) {
            // Label i sits at 500 + i with instance i, so for the encoders, n = 7 puts label 6 at
            // 506 and the monitor at 507.
            EXPECT_EQ(labels[i]->GetFirstParamID(), kFirst + i);
            EXPECT_EQ(labels[i]->GetInstance(), i);
            EXPECT_EQ(labels[i]->GetUpstream(), view.Get());
            const LParameterizedModule* label = labels[i].Get();
            routes.push_back({i, [label] { return label; }, 0});
        }
        EXPECT_EQ(monitor->GetFirstParamID(), kFirst + n);
        EXPECT_EQ(monitor->GetInstance(), 0);
        CheckRoutes(*view, routes);
        view->OnDeviceConnected();
        view->OnModuleTreeEvent();
        // For the encoders this is 500 to 507: labels 500 to 506, then the monitor.
        EXPECT_EQ(log.deviceConnected, Range(kFirst, n + 1)); // every label in index order, then the monitor
        EXPECT_EQ(log.treeEvent, Range(kFirst, n + 1));

        // A view whose look has fewer labels and no monitor: the ids of the missing ones find nothing.
        BroadcastLog shortLog;
        // Half the labels: with n = 7, labels 0 to 2 exist at 500 to 502. Offsets 3 to n find
        // nothing without the row's line, yet n + 1 still carries it, so the range follows the
        // interface, not the labels present.
        const std::int32_t present = n / 2;
        // The make call overwrites the labels and monitor from the full view above.
        Control shortView = row.make(&shortLog, static_cast<std::uint32_t>(present), false, labels, monitor);
        shortView->Init(nullptr, kFirst, 0);
        EXPECT_EQ(labels.back()->GetFirstParamID(), kFirst + present - 1);
        CheckRoutes(*shortView, {{present, None, 0}, {n - 1, None, 0}, {n, None, 0}, {n + 1, None, row.line}});
        shortView->OnDeviceConnected();
        // Only the present labels are broadcast; there is no monitor to follow them.
        EXPECT_EQ(shortLog.deviceConnected, Range(kFirst, present));
    }
}

TEST(ModuleInterfacesTest, GroupInterfacesBindEveryChildAtItsOffsetAndRouteEachIdToItsOwner)
{
    std::unique_ptr<ViewTree> tree = MakeViewTree();
    // Only the root is initialised; every other first id follows from it through the offsets.
    tree->main->Init(nullptr, kFirst, 0);

    for (const GroupTable& group : Groups()) {
        SCOPED_TRACE(group.group);
        const Control module = tree->controls.at(group.group);
        const std::int32_t first = module->GetFirstParamID();
        for (const ChildRange& child : group.children) {
            const Control control = tree->controls.at(child.name);
            EXPECT_EQ(control->GetFirstParamID(), first + child.first) << child.name;
            EXPECT_EQ(control->GetInstance(), 0) << child.name;
            EXPECT_EQ(control->GetUpstream(), module.Get()) << child.name;
            for (std::int32_t offset = child.first; offset <= child.last; ++offset) {
                // Declared inside the loop, so each id's lookup is counted on its own.
                QZTest::AssertionRecorder asserts;
                // FindModule is called on the group with the absolute id, which is group first
                // plus offset.
                const RCPtr<LParameterizedModule> found = module->FindModule(first + offset);
                ASSERT_TRUE(found) << child.name << " offset " << offset;
                // The found module must be the child itself or a module below it, and must own the
                // id asked for.
                EXPECT_TRUE(IsWithin(found.Get(), control.Get())) << child.name << " offset " << offset;
                EXPECT_TRUE(Owns(*found, first + offset)) << child.name << " offset " << offset;
                EXPECT_EQ(asserts.Count(), 0u) << child.name << " offset " << offset;
            }
        }
        // The group's own range ends at group.ids, so that offset and -1 both report the group's
        // line.
        CheckRoutes(*module, {{group.ids, None, group.line}, {-1, None, group.line}});
    }
    // The root's first id is the device's; the device tests and the system tests follow the UI tests.
    EXPECT_EQ(tree->controls.at("Device")->GetFirstParamID(), kFirst);
    EXPECT_EQ(tree->controls.at("IOTests")->GetFirstParamID(), kFirst + 131);
    // SystemTests starts at 171 and FanTest at offset 12 in it, so 171 + 12 = 183.
    EXPECT_EQ(tree->controls.at("FanTest")->GetFirstParamID(), kFirst + 183);
    // Id 187 is the tree's last, offset 16 in SystemTests, which is inside FanTest's 12 to 16.
    EXPECT_EQ(tree->main->FindModule(kFirst + 187).Get(), tree->controls.at("FanTest").Get());
}

TEST(ModuleInterfacesTest, SingleTestsAndTheAudioQualityTestRouteToTheirVerdictsAndConfigurations)
{
    std::unique_ptr<ViewTree> tree = MakeViewTree();
    tree->main->Init(nullptr, kFirst, 0);

    struct Case
    {
        const char* name;
        std::int32_t ids; // the verdict owns the last
        bool ownsFirst;   // the test owns its first id itself
        int line;
    };
    const Case cases[] = {
        {"WheelDisplayTest", 1, false, 3058},
        {"RTCTest", 1, false, 4596},
        {"VersionTest", 1, false, 4728},
        {"USBBTest", 2, true, 4264},
        {"LEDTest", 2, true, 2594},
        {"DisplayTest", 1, false, 2694},
        {"FollowFingerTest", 1, false, 2794},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Control test = tree->controls.at(c.name);
        const Control verdict = tree->controls.at(std::string(c.name) + "/verdict");
        // The verdict takes the test's last id: USBBTest spans two ids, so its verdict is at first
        // + 1.
        EXPECT_EQ(verdict->GetFirstParamID(), test->GetFirstParamID() + c.ids - 1);
        EXPECT_EQ(verdict->GetInstance(), 0);
        std::vector<Route> routes = {{c.ids - 1, [&] { return verdict.Get(); }, 0}, {c.ids, None, c.line},
            {-1, None, c.line}};
        // Only tests with two ids answer offset 0 themselves; with one id, offset 0 is the
        // verdict's.
        if (c.ownsFirst)
            routes.push_back({0, [&] { return test.Get(); }, 0});
        CheckRoutes(*test, routes);
    }

    // Configuration i at first id + 2i with instance i; both its ids reach it.
    const Control audioQuality = tree->controls.at("AudioQualityTest2");
    std::vector<Route> routes = {{20, None, 4073}, {-1, None, 4073}};
    for (std::int32_t i = 0; i < 10; ++i) {
        const LParameterizedModule* configuration = tree->audioQuality->mConfigurations[i].Get();
        // Configuration 3, for example, is at offsets 6 and 7 with instance 3.
        EXPECT_EQ(configuration->GetFirstParamID(), audioQuality->GetFirstParamID() + 2 * i);
        EXPECT_EQ(configuration->GetInstance(), i);
        routes.push_back({2 * i, [configuration] { return configuration; }, 0});
        routes.push_back({2 * i + 1, [configuration] { return configuration; }, 0});
    }
    CheckRoutes(*audioQuality, routes);

    // A leaf view keeps the base routing: it answers for itself.
    const Control matchFinger = tree->controls.at("MatchFingerTest");
    // The leaf's own id is 500 + 119 (CTPTest at 118, then offset 1), so getting itself back for
    // 503 shows the base routing does not compare ids.
    EXPECT_EQ(matchFinger->FindModule(kFirst + 3).Get(), matchFinger.Get());
}

TEST(ModuleInterfacesTest, BroadcastsReachEveryLeafOnceInIdOrderAndSkipMissingChildren)
{
    std::unique_ptr<ViewTree> tree = MakeViewTree();
    tree->main->Init(nullptr, kFirst, 0);
    tree->main->OnDeviceConnected();
    tree->main->OnModuleTreeEvent();
    // 130 leaves below the UI tests, 13 below the device tests, 7 below the system tests; children
    // are passed in the order of their ids, so the leaves' first ids come strictly rising.
    EXPECT_EQ(tree->log.deviceConnected.size(), 150u);
    // greater_equal finds the first pair that does not rise, so finding none means strictly
    // rising.
    EXPECT_TRUE(std::adjacent_find(tree->log.deviceConnected.begin(), tree->log.deviceConnected.end(),
                    std::greater_equal<std::int32_t>()) == tree->log.deviceConnected.end());
    EXPECT_EQ(tree->log.treeEvent, tree->log.deviceConnected);

    // Views whose looks lack some children.
    std::unique_ptr<ViewTree> partial = MakeViewTree();
    // The children are removed before Init, so the missing ones take no part in binding.
    partial->groups.at("UITests")->mChildren.erase("DisplayTest");
    partial->groups.at("SystemTests")->mChildren.erase("RTCTest");
    partial->groups.at("DeviceTests")->mChildren.erase("MediaTests");
    partial->wheelDisplay->mPanel = nullptr;
    partial->audioQuality->mConfigurations[3] = nullptr;
    partial->main->Init(nullptr, kFirst, 0);
    struct Missing
    {
        const char* group;
        std::int32_t offset;
    };
    // The entries are DisplayTest (117), RTCTest (5), MediaTests' first and last ids (7 and 17),
    // WheelDisplayTest's absent verdict (0), configuration 3's two ids (6, 7), and DisplayTest
    // again seen from the root (0 + 0 + 117).
    const Missing missing[] = {{"UITests", 117}, {"SystemTests", 5}, {"DeviceTests", 7}, {"DeviceTests", 17},
        {"WheelDisplayTest", 0}, {"AudioQualityTest2", 6}, {"AudioQualityTest2", 7}, {"Main", 117}};
    for (const Missing& m : missing) {
        const Control module = partial->controls.at(m.group);
        CheckRoutes(*module, {{m.offset, None, 0}});
    }
    partial->main->OnDeviceConnected();
    // Five leaves are gone: DisplayTest, RTCTest, MediaTests, the wheel display verdict and
    // configuration 3, each having logged one id.
    EXPECT_EQ(partial->log.deviceConnected.size(), 150u - 5u);
    // VersionTest keeps 500 + 171 + 7 although RTCTest at offset 5 is missing: offsets come from
    // the layout, not from the children present.
    EXPECT_EQ(partial->controls.at("VersionTest")->GetFirstParamID(), kFirst + 178); // later children still bound
}

namespace {

// A counted object of an unrelated type, used as the result of a copy.
class Unrelated : public QZ::LRefCountedObject
{
};

// A control whose copy is not of its kind: a counted pointer that must copy it fails.
template <class View>
class BrokenCopy : public View
{
public:
    using View::View;
    // The copy is not of the view's interface, so converting it to that interface fails.
    RCPtr<QZ::LRefCountedObject> CreateCopy() const override { return RCPtr<QZ::LRefCountedObject>(new Unrelated()); }
};

// Makes the view's (only) hold on a control exclusive, so that handing it out must copy it.
void MakeExclusive(Control& control)
{
    control->SetExclusive(true);
}

} // namespace

TEST(ModuleInterfacesTest, ConstAccessorsNameTheChildInterfaceWhenItsCopyFails)
{
    struct Case
    {
        // Length-prefixed type name, as in the Itanium mangling: "IFollowFingerTest" has 17
        // characters.
        const char* mangled;
        const char* interface;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"17IFollowFingerTest", "IFollowFingerTest", [] {
             RCPtr<CTPTestView> view(new CTPTestView());
             view->mChildren["FollowFingerTest"] = Control(new BrokenCopy<SingleTestView<IFollowFingerTest>>(nullptr));
             // With the only hold made exclusive, the const accessor has to copy the child, and
             // that copy is the broken one.
             MakeExclusive(view->mChildren["FollowFingerTest"]);
             static_cast<const ICTPTest&>(*view).GetFollowFingerTest();
         }},
        {"16IMatchFingerTest", "IMatchFingerTest", [] {
             RCPtr<CTPTestView> view(new CTPTestView());
             view->mChildren["MatchFingerTest"] = Control(new BrokenCopy<LeafView<IMatchFingerTest>>());
             MakeExclusive(view->mChildren["MatchFingerTest"]);
             static_cast<const ICTPTest&>(*view).GetMatchFingerTest();
         }},
        {"23IManualVerificationTest", "IManualVerificationTest", [] {
             RCPtr<SingleTestView<ILEDTest>> view(new SingleTestView<ILEDTest>(nullptr, false));
             view->mPanel = Control(new BrokenCopy<LeafView<IManualVerificationTest>>());
             MakeExclusive(view->mPanel);
             static_cast<const ILEDTest&>(*view).GetManualVerificationTest();
         }},
        {"28IMidiCommunicatingTestModule", "IMidiCommunicatingTestModule", [] {
             RCPtr<MidiTestView<IEncodersTest>> view(new MidiTestView<IEncodersTest>(nullptr, 0));
             // The view is built with no labels, and one broken label is then added at index 0.
             view->mLabels.push_back(Control(new BrokenCopy<LeafView<IMidiCommunicatingTestModule>>()));
             MakeExclusive(view->mLabels[0]);
             static_cast<const IEncodersTest&>(*view).GetMidiCommunicatingTestModule(0);
         }},
        {"12IMidiMonitor", "IMidiMonitor", [] {
             // No labels and no monitor; the broken monitor is then set by hand.
             RCPtr<MidiTestView<IPadsTest>> view(new MidiTestView<IPadsTest>(nullptr, 0, false));
             view->mMonitor = Control(new BrokenCopy<LeafView<IMidiMonitor>>());
             MakeExclusive(view->mMonitor);
             static_cast<const IPadsTest&>(*view).GetMidiMonitor();
         }},
        {"7IDevice", "IDevice", [] {
             RCPtr<MainView> view(new MainView());
             view->mChildren["Device"] = Control(new BrokenCopy<DeviceView>());
             MakeExclusive(view->mChildren["Device"]);
             static_cast<const IRootModule&>(*view).GetDevice();
         }},
        {"8IRTCTest", "IRTCTest", [] {
             RCPtr<SystemTestsView> view(new SystemTestsView());
             view->mChildren["RTCTest"] = Control(new BrokenCopy<SingleTestView<IRTCTest>>(nullptr));
             MakeExclusive(view->mChildren["RTCTest"]);
             static_cast<const ISystemTests&>(*view).GetRTCTest();
         }},
        {"31IAudioQualityTestConfiguration2", "IAudioQualityTestConfiguration2", [] {
             RCPtr<AudioQualityTestView> view(new AudioQualityTestView(nullptr));
             // The last of the ten configurations.
             view->mConfigurations[9] = Control(new BrokenCopy<LeafView<IAudioQualityTestConfiguration2>>());
             MakeExclusive(view->mConfigurations[9]);
             static_cast<const IAudioQualityTest2&>(*view).GetAudioQualityTestConfiguration2(9);
         }},
    };
    for (const Case& c : cases) {
        // The thrown text must name the child's mangled interface together with the location in
        // the counted-object code where the copy failed.
        EXPECT_EQ(Thrown(c.call), Text(c.mangled, "QZFramework/ObjectBase/RefCountedObject", 424)) << c.interface;
        // Ties each mangled name to its readable interface, so the two columns cannot drift apart.
        EXPECT_EQ(Demangled(c.mangled), c.interface);
    }

    // A shared child is handed out as it is, by the const form too.
    std::unique_ptr<ViewTree> tree = MakeViewTree();
    // No handle is made exclusive here, so the const accessors return the very same objects.
    const IRootModule& main = *tree->main;
    EXPECT_EQ(main.GetDevice().Get(), tree->controls.at("Device").Get());
    const IAudioQualityTest2& audioQuality = *tree->audioQuality;
    EXPECT_EQ(audioQuality.GetAudioQualityTestConfiguration2(2).Get(), tree->audioQuality->mConfigurations[2].Get());
}

namespace {

// A main control that hands one special id to a module of its own.
class SpecialMainView : public MainView
{
public:
    RCPtr<LParameterizedModule> FindSpecialParamModule(std::int32_t id) override
    {
        // Only -200 goes to this view's own module; every other id falls back to the base lookup.
        return id == -200 ? mSpecial : MainView::FindSpecialParamModule(id);
    }

    Control mSpecial{new LeafView<IMidiMonitor>()};
};

} // namespace

TEST(ModuleInterfacesTest, TheRootFindsNoSpecialIdModuleUnlessItsImplementerHandsOne)
{
    RCPtr<SpecialMainView> main(new SpecialMainView());
    const IRootModule& constMain = *main;
    const RCPtr<MainView> plain(new MainView());
    // The plain root finds nothing for the special id, through both its plain and const forms.
    EXPECT_FALSE(plain->FindSpecialParamModule(-200));
    EXPECT_FALSE(static_cast<const IRootModule&>(*plain).FindSpecialParamModule(-200));
    EXPECT_EQ(main->FindSpecialParamModule(-200).Get(), main->mSpecial.Get());
    EXPECT_EQ(constMain.FindSpecialParamModule(-200).Get(), main->mSpecial.Get());
    // The derived view hands out only -200, so -201 still finds nothing.
    EXPECT_FALSE(constMain.FindSpecialParamModule(-201));
}
