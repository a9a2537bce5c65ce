/*
 * Tests for the generated module pattern, run on a small test tree: LeafA owns ids 0 and 1, GroupB
 * owns 2, its three LeafC own 3 to 5, and the Monitor LeafD owns 6 and 7. A FakeRoot stands above
 * the tree, keeps every value the tree forwards and records writes to the device. The tests cover
 * how Init numbers the tree and rejects wrong offsets, how FindModule routes ids, and how values
 * climb to the root or go to the device. They also check the base assertions on unbound modules,
 * initial values, and how the interface walks children of a view-side implementer. Each test
 * builds its own root, so no state is shared between tests.
 */
#include "DeviceControl/GeneratedCode/Engine/Inc/ModulePattern.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"
#include "tests/DeviceControl/GeneratedCode/TestTree/TreeTop.h"

#include "AssertionRecorder.h"

#include "QZFramework/ObjectBase/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;

namespace {

using ModuleTest::kBase;
using ModuleTest::Text;
using ModuleTest::Thrown;
// The prefix of the test tree's source paths, as carried in the expected Logic Error texts.
constexpr const char* kTree = "tests/DeviceControl/GeneratedCode/TestTree/";

// A stand-in for the root: keeps the values the tree forwards and records device writes.
class FakeRoot : public LParameterizedModule, public IModuleTreeTop
{
public:
    FakeRoot()
        : mTree(LTreeTop::Create())
    {
    }
    // The base must be bound before the tree, because the tree is initialised with this root as
    // its upstream. The tree gets the root's own first id, so in MakeRoot the root and the top
    // both start at 0.
    void Init(LParameterizedModule* upstream, std::int32_t first, std::int32_t instance) override
    {
        LParameterizedModule::Init(upstream, first, instance);
        mTree->Init(this, first, 0);
    }
    std::int32_t ForwardParamValue(const ParamDescriptor& d, const Variant& v) override
    {
        // Keyed by id alone, so a later write to the same id replaces the value. The 0 it returns
        // is what SetParamValue reports for an own id.
        mValues[d.mID] = v;
        return 0;
    }
    // operator[] inserts an empty Variant for an id never written, so reading such an id adds an
    // entry to mValues.
    Variant QueryParamValue(const ParamDescriptor& d) override { return mValues[d.mID]; }
    std::int32_t WriteSpecialParamValue(const ParamDescriptor& d, const Variant&) override
    {
        // Only the id is recorded. mDeviceResult lets a case make the device refuse a write.
        mDeviceWrites.push_back(d.mID);
        return mDeviceResult;
    }

    RCPtr<LTreeTop> mTree;
    std::map<std::int32_t, Variant> mValues;
    std::vector<std::int32_t> mDeviceWrites;
    std::int32_t mDeviceResult = 0;
};

// The root sits at first id 0 with no upstream, which gives the ids 0 to 7 that the tests below
// rely on.
RCPtr<FakeRoot> MakeRoot()
{
    RCPtr<FakeRoot> root(new FakeRoot());
    root->Init(nullptr, 0, 0);
    return root;
}

} // namespace

TEST(ModulePatternTest, InitNumbersTheTreeAndChecksEveryModulesOffset)
{
    RCPtr<FakeRoot> root = MakeRoot();
    RCPtr<IGroupB> group = root->mTree->GetGroupB();
    RCPtr<ILeafC> last = group->GetLeafC(2);
    // GroupB starts at 2 because LeafA takes 0 and 1. The third LeafC lands at 2 + 1 + 2 = 5.
    EXPECT_EQ(group->GetFirstParamID(), 2);
    EXPECT_EQ(last->GetFirstParamID(), 5);
    EXPECT_EQ(last->GetInstance(), 2);
    EXPECT_EQ(last->GetUpstream(), group.Get());
    EXPECT_EQ(root->mTree->GetMonitor()->GetFirstParamID(), 6);

    struct Case
    {
        const char* what;
        std::function<void()> init;
        std::string text;
    };
    // An empty text means no throw. A LeafD at 7 is one past the Monitor's 6, while a LeafC at 4
    // is accepted because 3 to 5 are all LeafC offsets.
    const Case cases[] = {
        {"a tree of its own with offset 0", [] { LTreeTop::Create()->Init(nullptr, 40, 0); }, ""},
        {"a leaf of its own whose offsets exclude 0", [] { LLeafC::Create()->Init(nullptr, 3, 0); },
            Text("Invalid FirstParamID", std::string(kTree) + "LeafC", 84)},
        {"a leaf one too high", [&] { LLeafD::Create()->Init(root.Get(), 7, 0); },
            Text("Invalid FirstParamID", std::string(kTree) + "LeafD", 72)},
        {"a module of several offsets at one of them", [&] { LLeafC::Create()->Init(root.Get(), 4, 0); }, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Thrown(c.init), c.text) << c.what;

    // One too high for the mixed module: its children are initialised (and checked) first.
    RCPtr<LGroupB> moved = LGroupB::Create();
    // With the group at 3, its leaves start at 4, so the second leaf sits at 5. The error then
    // comes from LeafC's own check, not from the group's.
    EXPECT_EQ(Thrown([&] { moved->Init(root.Get(), 3, 0); }), Text("Invalid FirstParamID", std::string(kTree) + "LeafC", 84));
    EXPECT_EQ(moved->GetLeafC(1)->GetFirstParamID(), 5);
}

TEST(ModulePatternTest, FindModuleRoutesEveryIdToItsOwner)
{
    RCPtr<FakeRoot> root = MakeRoot();
    RCPtr<LTreeTop> top = root->mTree;
    RCPtr<IGroupB> group = top->GetGroupB();
    // Indexed by id: entry n is the module expected to own id n.
    const LParameterizedModule* owners[] = {top->GetLeafA().Get(), top->GetLeafA().Get(), group.Get(),
        group->GetLeafC(0).Get(), group->GetLeafC(1).Get(), group->GetLeafC(2).Get(), top->GetMonitor().Get(),
        top->GetMonitor().Get()};
    for (std::int32_t id = 0; id < 8; ++id)
        EXPECT_EQ(top->FindModule(id).Get(), owners[id]) << id;

    struct Case
    {
        LParameterizedModule* module;
        std::int32_t id;
        int line;
    };
    const Case outside[] = {{top.Get(), 8, 4001}, {top.Get(), -1, 4001}, {group.Get(), 6, 4002}, {group.Get(), 1, 4002}};
    for (const Case& c : outside) {
        // A new recorder for each case, so Fired sees only the assertions of that one call.
        QZTest::AssertionRecorder asserts;
        EXPECT_FALSE(c.module->FindModule(c.id)) << c.id;
        EXPECT_TRUE(asserts.Fired(kBase, c.line)) << c.id;
    }
    // A leaf answers for itself whatever the id; the const form gives the same.
    EXPECT_EQ(top->GetLeafA()->FindModule(100).Get(), top->GetLeafA().Get());
    const LTreeTop& constTop = *top;
    EXPECT_EQ(constTop.FindModule(4).Get(), owners[4]);
    EXPECT_EQ(constTop.GetGroupB().Get(), group.Get());
}

TEST(ModulePatternTest, WritesAndReadsClimbToTheRootAndSpecialIdsGoToTheDevice)
{
    RCPtr<FakeRoot> root = MakeRoot();
    // Id 4 belongs to the second LeafC, which owns a single parameter.
    RCPtr<LParameterizedModule> leaf = root->mTree->FindModule(4);
    EXPECT_EQ(leaf->SetParamValue(ParamDescriptor(4), Variant(9), false), 0);
    EXPECT_TRUE(root->mValues[4] == Variant(9));
    EXPECT_TRUE(leaf->GetParamValue(ParamDescriptor(4)) == Variant(9));
    EXPECT_EQ(leaf->SetParamValueCached(ParamDescriptor(4), Variant(1)), QZ::kResultFailed); // the fake root has no cache

    const std::string leafC = std::string(kTree) + "LeafC";
    struct Case
    {
        const char* what;
        std::int32_t id;
        bool fromDevice;
        std::int32_t deviceResult;
        std::int32_t result;
        int assertLine; // of the leaf's file; 0 for none
        std::size_t deviceWrites;
    };
    // Id 5 belongs to the next leaf. -128 is negative but not special, while -200 and -129 are
    // special. A special id from the device is handled without a write; from the application it is
    // written once. A refused write returns the device's -5.
    const Case cases[] = {
        {"one past its parameter", 5, false, 0, -1, 95, 0},
        {"negative, not special", -128, false, 0, -1, 101, 0},
        {"special from the device", -200, true, 0, 1, 0, 0},
        {"special from the application", -200, false, 0, 1, 0, 1},
        {"special refused by the device", -129, false, -5, -5, 112, 1},
    };
    for (const Case& c : cases) {
        // The root is shared by all cases, so its records are reset before each one.
        root->mDeviceWrites.clear();
        root->mDeviceResult = c.deviceResult;
        root->mValues.clear();
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(leaf->SetParamValue(ParamDescriptor(c.id), Variant(1), c.fromDevice), c.result) << c.what;
        EXPECT_EQ(asserts.Count(), c.assertLine ? 1u : 0u) << c.what << Describe(asserts.Records());
        if (c.assertLine != 0) {
            EXPECT_TRUE(asserts.Fired(leafC, c.assertLine)) << c.what;
        }
        EXPECT_EQ(root->mDeviceWrites.size(), c.deviceWrites) << c.what;
        EXPECT_TRUE(root->mValues.empty()) << c.what; // nothing reaches the cache
    }

    // A tree whose top is not the root has nowhere to write a special id: handled, nothing written.
    RCPtr<LTreeTop> alone = LTreeTop::Create();
    // Without an upstream there is no root to write to, yet the leaf still reports the special id
    // as handled (1).
    alone->Init(nullptr, 0, 0);
    EXPECT_EQ(alone->FindModule(0)->SetParamValue(ParamDescriptor(-200), Variant(1), false), 1);

    // Modules without own parameters refuse ordinary ids; a special id climbs to the root.
    LParameterizedModule* top = root->mTree.Get();
    // The top owns no parameters. Ordinary and non-special ids throw from the base, while -200 is
    // passed up and lands in the root's values.
    EXPECT_EQ(Thrown([&] { top->SetParamValue(ParamDescriptor(0), Variant(1), false); }), Text("", kBase, 102));
    EXPECT_EQ(Thrown([&] { top->SetParamValue(ParamDescriptor(-128), Variant(1), false); }), Text("", kBase, 102));
    EXPECT_EQ(Thrown([&] { top->GetParamValue(ParamDescriptor(0)); }), Text("", kBase, 116));
    EXPECT_EQ(top->SetParamValue(ParamDescriptor(-200), Variant(3), false), 0);
    EXPECT_TRUE(root->mValues[-200] == Variant(3));
    // A module with parameters reads only its own.
    EXPECT_EQ(Thrown([&] { leaf->GetParamValue(ParamDescriptor(-200)); }), Text("", leafC, 146));
    EXPECT_EQ(Thrown([&] { leaf->GetParamValue(ParamDescriptor(3)); }), Text("", leafC, 146));
}

TEST(ModulePatternTest, UninitialisedAndTopModulesFailWithTheBaseAssertions)
{
    // Never initialised, so the leaf has no upstream. Each call returns its failure value and
    // fires the matching base assertion.
    RCPtr<LLeafA> leaf = LLeafA::Create();
    struct Case
    {
        const char* what;
        std::function<bool()> call; // true when the result is the failure result
        int line;
    };
    const Case cases[] = {
        {"set", [&] { return leaf->SetParamValue(ParamDescriptor(1), Variant(1), false) == -1; }, 108},
        {"get", [&] { return leaf->GetParamValue(ParamDescriptor(0)).GetType() == Variant::T_NONE; }, 122},
        {"cached set", [&] { return leaf->SetParamValueCached(ParamDescriptor(0), Variant(1)) == QZ::kResultFailed; }, 188},
        {"cached get", [&] { return leaf->GetCachedParamValue(ParamDescriptor(0)).GetType() == Variant::T_NONE; }, 198},
        {"element forward", [&] { return leaf->ForwardParamElementValue(ParamDescriptor(0), 0, nullptr, nullptr) == -1; }, 176},
        {"element set", [&] { return leaf->SetParamElementValue(ParamDescriptor(0), 0, nullptr, nullptr) == -1; }, 168},
    };
    for (const Case& c : cases) {
        QZTest::AssertionRecorder asserts;
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_TRUE(asserts.Fired(kBase, c.line)) << c.what << Describe(asserts.Records());
    }
    QZTest::AssertionRecorder asserts;
    // LeafA's parameter has one element, so index 1 fires the base's range assertion. The element
    // count stays 1 even for an unknown id.
    leaf->SetParamElementValue(ParamDescriptor(0), 1, nullptr, nullptr);
    EXPECT_TRUE(asserts.Fired(kBase, 167)); // index beyond the one element
    EXPECT_EQ(leaf->GetParamElementCount(-77), 1u);
}

TEST(ModulePatternTest, InitialValuesComeFromTheTable)
{
    RCPtr<FakeRoot> root = MakeRoot();
    RCPtr<ILeafD> monitor = root->mTree->GetMonitor();
    // Id 7 is the Monitor's second parameter, and its table entry is a list holding one empty
    // string.
    const Variant list = monitor->GetInitialParamValue(7);
    ASSERT_EQ(list.GetListEntryCount(), 1u);
    Variant item;
    list.GetArrayItem(0, item);
    EXPECT_STREQ(item.GetString(), "");
    EXPECT_EQ(root->mTree->GetLeafA()->GetInitialParamValue(1).GetType(), Variant::T_NONE);
    // Id 8 lies past the Monitor's range and throws from LeafD. The top has no table and only
    // asserts.
    EXPECT_EQ(Thrown([&] { monitor->GetInitialParamValue(8); }), Text("", std::string(kTree) + "LeafD", 163));
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(root->mTree->GetInitialParamValue(0).GetType(), Variant::T_NONE);
    EXPECT_TRUE(asserts.Fired(kBase, 148));
}

namespace {

// A view-side implementer of the same interfaces: the interface's child walk serves it too.
class RecordingLeafC : public ILeafC
{
public:
    // The log is held by reference and belongs to the GroupBView. mLog is declared before mLeaves,
    // so the log is built before the leaves and outlives them.
    explicit RecordingLeafC(std::vector<std::int32_t>& log)
        : mLog(log)
    {
    }
    // Records the first id, which shows which children the walk reached.
    void OnDeviceConnected() override { mLog.push_back(mFirstParamID); }

private:
    std::vector<std::int32_t>& mLog;
};

class GroupBView : public IGroupB
{
public:
    GroupBView()
        : IGroupB(1)
    {
        // Element 1 stays null to test how the interface handles an absent child.
        for (int i = 0; i < 3; ++i)
            mLeaves.push_back(RCPtr<ILeafC>(i == 1 ? nullptr : new RecordingLeafC(mLog)));
    }
    // at() throws for an index past 2.
    RCPtr<ILeafC> GetLeafC(std::uint32_t index) override { return mLeaves.at(index); }

    std::vector<std::int32_t> mLog;
    std::vector<RCPtr<ILeafC>> mLeaves;
};

} // namespace

TEST(ModulePatternTest, InterfacesWalkTheChildrenOfAnyImplementer)
{
    RCPtr<GroupBView> view(new GroupBView());
    // At 10 the group owns 10 and its leaves sit at 11, 12 and 13. The second leaf is absent, so
    // the walk must skip it.
    view->Init(nullptr, 10, 0);
    EXPECT_EQ(view->GetLeafC(2)->GetFirstParamID(), 13);
    EXPECT_EQ(view->GetLeafC(2)->GetInstance(), 2);
    EXPECT_EQ(view->FindModule(10).Get(), view.Get());
    EXPECT_FALSE(view->FindModule(12)); // the absent element
    view->OnDeviceConnected();
    // Only the present leaves at 11 and 13 log, in index order.
    EXPECT_EQ(view->mLog, (std::vector<std::int32_t>{11, 13}));

    // Classes of the model live outside any namespace: a failed down-cast names them plainly.
    EXPECT_EQ(Thrown([] { QZ::ThrowFailedCountedDownCast(typeid(LLeafA)); }),
        "Logic Error : 6LLeafA :  : QZFramework/ObjectBase/RefCountedObject : Line 424");
}
