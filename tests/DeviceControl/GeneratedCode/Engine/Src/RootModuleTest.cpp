// The root module over the whole tree: every id to its module, the cache with its change reports,
// writes and reads online and offline, values received from the unit, and the connection; on the
// stand-in library, the unit's reports of written values that come after a newer write, and a
// write the unit refuses.

#include "DeviceControl/GeneratedCode/Engine/Src/RootModule.h"

#include "DeviceControlClient/Inc/DeviceControlClientInterface.h"
#include "FixtureDir.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"
#include "StderrCapture.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <typeinfo>

namespace QZ {
// Values in failure messages: a text as itself, anything else as its type code and number.
void PrintTo(const Variant& value, std::ostream* out)
{
    if (value.GetType() == Variant::T_STRING)
        *out << '"' << value.GetString() << '"';
    else
        *out << "type " << value.GetType() << ": " << value.GetInt64();
}
} // namespace QZ

using namespace ModuleTest;
using QZ::ParamDescriptor;
using QZ::ParamValue;
using QZ::RCPtr;
using QZ::Variant;

namespace {

constexpr const char* kRootHeader = "DeviceControl/GeneratedCode/Engine/Inc/RootModule";
constexpr const char* kRootSource = "DeviceControl/GeneratedCode/Engine/Src/RootModule";

Variant TextValue(const char* text)
{
    Variant v;
    v.SetString(text);
    return v;
}

Variant RootValueList(std::vector<Variant> items)
{
    Variant v;
    v.SetArray(items.data(), static_cast<unsigned>(items.size()));
    return v;
}

// The device side without a library: records what the root asks of it and answers as told.
class FakeDevice : public LDeviceCommunicationInterface
{
public:
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value) override
    {
        mWrites.emplace_back(descriptor, value);
        return mWriteResult;
    }
    std::int32_t GetParamValue(const ParamDescriptor& descriptor, Variant& value) override
    {
        mReads.push_back(descriptor.mID);
        value = Variant(55);
        return 4;
    }
    std::int32_t ConnectDevice(const Variant&) override
    {
        mCalls.push_back("ConnectDevice");
        return mConnectResult;
    }
    std::int32_t DisconnectDevice() override
    {
        mCalls.push_back("DisconnectDevice");
        return 0;
    }
    std::int32_t RequestParamRanges(const QZ::ParamRanges& ranges) override
    {
        mCalls.push_back("RequestParamRanges");
        mRanges = ranges;
        return 0;
    }
    std::int32_t RequestParamValue(const ParamDescriptor& descriptor) override
    {
        mCalls.push_back("RequestParamValue " + std::to_string(descriptor.mID));
        return 0;
    }

    std::vector<ParamValue> mWrites;
    std::vector<std::int32_t> mReads;
    std::vector<std::string> mCalls;
    QZ::ParamRanges mRanges;
    std::int32_t mWriteResult = 9;
    std::int32_t mConnectResult = 0;
};

struct Changes
{
    std::vector<ParamValue> values;
    static void Record(void* self, const QZ::Array<ParamValue>* changes)
    {
        for (std::uint32_t i = 0; i < changes->GetCount(); ++i)
            static_cast<Changes*>(self)->values.push_back(changes->GetAt(i));
    }
};

class RootModuleTest : public ::testing::Test
{
protected:
    // A root attached at first id first to a fake device and a new cache.
    void Attach(bool offline, std::int32_t first = 0)
    {
        mRoot = LRootModule::Create(offline);
        mRoot->AttachDeviceCommunication(&Changes::Record, &mChanges, mCache, mDevice, first);
    }
    Variant Cached(std::int32_t index, const Variant& subKey = Variant())
    {
        Variant out;
        mCache->GetValue(ParamDescriptor(index, subKey), out);
        return out;
    }

    RCPtr<FakeDevice> mDevice{new FakeDevice()};
    RCPtr<LParamCache> mCache{new LParamCache()};
    RCPtr<LRootModule> mRoot;
    Changes mChanges;
};

// The clock that ages the root's remembered writes in the stand-in tests: it moves only when a test
// moves it.
std::atomic<std::uint64_t> gRootTestNowMs{0};
std::uint64_t RootTestNow()
{
    return gRootTestNowMs.load();
}

// A connected root on the real device side over the stand-in library. The stand-in does not echo
// writes here: the test plays the unit's reports itself, each after both writes of a case, as a
// unit whose reports come later than the operator's next write.
class RootModuleOnStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder.MakeLink(QZ::DeviceControlClientInterface::kDefaultLibraryName,
            QZSim::ExecutableFolder() + "/" + QZSim::kStandInFile);
        QZ::DeviceControlClientInterface::SetProgramFolder(mFolder.Path());
        mStandIn = std::make_unique<QZSim::DeviceControlStandIn>(mFolder / QZ::DeviceControlClientInterface::kDefaultLibraryName);
        mStandIn->Reset();
        mStandIn->SetEchoWrites(0);
        gRootTestNowMs = 1000;
        mDevice->Initialize();
        mRoot = LRootModule::Create(false);
        mRoot->SetClock(&RootTestNow);
        mRoot->AttachDeviceCommunication(&Changes::Record, &mChanges, mCache, mDevice, 0);
        ASSERT_GE(mRoot->ConnectDevice(Variant()), 0);
        Settle();
        mChanges.values.clear();
    }
    void TearDown() override
    {
        mRoot = RCPtr<LRootModule>();
        mDevice = RCPtr<LDeviceCommunicationInterface>();
        mStandIn.reset();
        QZ::DeviceControlClientInterface::SetProgramFolder(std::string());
    }
    // Until the stand-in's thread has handed over everything and the root has taken it in.
    void Settle()
    {
        mStandIn->WaitIdle(5000);
        mDevice->DeliverQueued();
    }
    void Write(std::int32_t id, const Variant& value, std::int32_t result = 0)
    {
        EXPECT_EQ(mRoot->SetDeviceParamValue(ParamDescriptor(id), value), result) << id;
    }
    // The unit reports value for id.
    void Report(std::int32_t id, const Variant& value)
    {
        const Variant list = RootValueList({RootValueList({value, Variant(id), Variant()})});
        ASSERT_EQ(mStandIn->SendValues(&list), 0);
        Settle();
    }
    // What a reader of id sees.
    Variant Held(std::int32_t id, const Variant& subKey = Variant())
    {
        Variant value;
        mRoot->GetDeviceParamValue(ParamDescriptor(id, subKey), value);
        return value;
    }
    // The values told to the owner for id, since the last call.
    std::vector<Variant> Told(std::int32_t id)
    {
        std::vector<Variant> told;
        for (const ParamValue& change : mChanges.values)
            if (change.mID == id)
                told.push_back(change.mValue);
        mChanges.values.clear();
        return told;
    }

    QZTest::FixtureDir mFolder;
    std::unique_ptr<QZSim::DeviceControlStandIn> mStandIn;
    RCPtr<LDeviceCommunicationInterface> mDevice{new LDeviceCommunicationInterface()};
    RCPtr<LParamCache> mCache{new LParamCache()};
    RCPtr<LRootModule> mRoot;
    Changes mChanges;
};

// Every id of the tree: which module class owns it, at which first id, with which instance.
struct OwnerRange
{
    std::int32_t first;
    std::int32_t last;
    const char* owner;
    std::int32_t moduleFirst; // -1: every id (or pair of ids) is an element of its own
    std::int32_t span;        // ids per element
};

const OwnerRange kTree[] = {
    {0, 67, "LMidiCommunicatingTestModule", -1, 1},
    {68, 68, "LMidiMonitor", 68, 0},
    {69, 75, "LMidiCommunicatingTestModule", -1, 1},
    {76, 76, "LMidiMonitor", 76, 0},
    {77, 96, "LMidiCommunicatingTestModule", -1, 1},
    {97, 97, "LMidiMonitor", 97, 0},
    {98, 113, "LMidiCommunicatingTestModule", -1, 1},
    {114, 114, "LMidiMonitor", 114, 0},
    {115, 115, "LLEDTest", 115, 0},
    {116, 118, "LManualVerificationTest", -1, 0},
    {119, 119, "LMatchFingerTest", 119, 0},
    {120, 120, "LManualVerificationTest", 120, 0},
    {121, 124, "LMidiCommunicatingTestModule", -1, 1},
    {125, 125, "LMidiMonitor", 125, 0},
    {126, 129, "LMidiCommunicatingTestModule", -1, 1},
    {130, 130, "LMidiMonitor", 130, 0},
    {131, 137, "LIOTests", 131, 0},
    {138, 148, "LMediaTests", 138, 0},
    {149, 168, "LAudioQualityTestConfiguration2", -1, 2},
    {169, 169, "LUSBBTest", 169, 0},
    {170, 170, "LManualVerificationTest", 170, 0},
    {171, 175, "LMemoryTest", 171, 0},
    {176, 176, "LManualVerificationTest", 176, 0},
    {177, 177, "LSuperCapTest", 177, 0},
    {178, 178, "LManualVerificationTest", 178, 0},
    {179, 179, "LMACTest", 179, 0},
    {180, 182, "LSerialTest", 180, 0},
    {183, 187, "LFanTest", 183, 0},
};

} // namespace

TEST_F(RootModuleTest, EveryIdOfTheTreeIsFoundInItsModule)
{
    const std::int32_t base = 500; // a root off 0 shows that every place is relative to it
    Attach(false, base);
    std::int32_t covered = 0;
    for (const OwnerRange& range : kTree) {
        ASSERT_EQ(range.first, covered) << "the table leaves a gap";
        for (std::int32_t id = range.first; id <= range.last; ++id, ++covered) {
            QZTest::AssertionRecorder asserts;
            const RCPtr<LParameterizedModule> module = mRoot->FindModule(base + id);
            ASSERT_TRUE(module) << id;
            const LParameterizedModule& found = *module;
            EXPECT_EQ(Demangled(typeid(found).name()), range.owner) << id;
            // Elements of a repeated child sit at their own id (pairs for the configurations) and
            // count from 0 within their group; the other modules are single, instance 0.
            std::int32_t first = range.moduleFirst;
            std::int32_t instance = 0;
            if (first < 0) {
                const std::int32_t step = range.span == 0 ? 1 : range.span;
                first = range.first + (id - range.first) / step * step;
                instance = range.span == 0 ? 0 : (id - range.first) / step;
            }
            EXPECT_EQ(module->GetFirstParamID(), base + first) << id;
            EXPECT_EQ(module->GetInstance(), instance) << id;
            EXPECT_EQ(asserts.Count(), 0u) << id << Describe(asserts.Records());
        }
    }
    EXPECT_EQ(covered, 188);
    for (std::int32_t outside : {base + 188, base - 1}) {
        QZTest::AssertionRecorder asserts;
        EXPECT_FALSE(mRoot->FindModule(outside)) << outside;
        EXPECT_TRUE(asserts.Fired(kBase, 5392)) << outside;
    }
}

TEST_F(RootModuleTest, AttachFillsTheCacheWithTheInitialValues)
{
    Attach(false);
    for (std::int32_t i = 0; i < 188; ++i) {
        const bool monitor = i == 68 || i == 76 || i == 97 || i == 114 || i == 125 || i == 130;
        const Variant value = Cached(i);
        if (!monitor) {
            EXPECT_EQ(value.GetType(), Variant::T_NONE) << i;
            continue;
        }
        // A list of one empty text: the 13-byte entry of a one-byte text.
        ASSERT_EQ(value.GetListEntryCount(), 1u) << i;
        EXPECT_EQ(value.GetSize(), 13u) << i;
        Variant item;
        value.GetArrayItem(0, item);
        EXPECT_STREQ(item.GetString(), "") << i;
    }
    EXPECT_TRUE(mChanges.values.empty()); // filling the cache tells nobody
    EXPECT_EQ(mDevice->GetReceiver(), static_cast<DeviceCommunicationReceiver*>(mRoot.Get()));
    EXPECT_TRUE(mDevice->IsReceivingEnabled());
}

TEST_F(RootModuleTest, OnlyRealChangesAreStoredAndReported)
{
    Attach(true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        Variant value;
        bool reported;
        Variant cachedAfter;
    };
    const Case cases[] = {
        {"first value", Variant(5), true, Variant(5)},
        {"the same again", Variant(5), false, Variant(5)},
        {"the same number with another type", Variant(5u), true, Variant(5u)},
        {"an empty value over a number", Variant(), false, Variant(5u)},
        {"a text", TextValue("abc"), true, TextValue("abc")},
        {"the same text", TextValue("abc"), false, TextValue("abc")},
        {"not a number", Variant(nan), true, Variant(nan)},
        {"not a number again", Variant(nan), true, Variant(nan)},
    };
    for (const Case& c : cases) {
        mChanges.values.clear();
        QZTest::StderrCapture trace;
        EXPECT_EQ(mRoot->SetParamValueCached(ParamDescriptor(171), c.value), 0) << c.what;
        EXPECT_EQ(mChanges.values.size(), c.reported ? 1u : 0u) << c.what;
        const Variant cached = Cached(171);
        EXPECT_EQ(cached.GetType(), c.cachedAfter.GetType()) << c.what;
        if (c.cachedAfter.GetType() != Variant::T_DOUBLE) {
            EXPECT_TRUE(cached == c.cachedAfter) << c.what;
        }
        const bool traced = trace.Stop().find("SetParamValueCached received value T_NONE for ParamID = 171") !=
                            std::string::npos;
        EXPECT_EQ(traced, c.value.GetType() == Variant::T_NONE) << c.what;
    }
    // An empty value where nothing is cached: equal, so not even traced.
    QZTest::StderrCapture quiet;
    EXPECT_EQ(mRoot->SetParamValueCached(ParamDescriptor(172), Variant()), 0);
    EXPECT_EQ(quiet.Stop(), "");

    // Sub-keys select their own values; the report carries the global id and sub-key.
    mChanges.values.clear();
    EXPECT_EQ(mRoot->SetParamValueCached(ParamDescriptor(187, Variant(2)), Variant(8)), 0);
    ASSERT_EQ(mChanges.values.size(), 1u);
    EXPECT_EQ(mChanges.values[0].mID, 187);
    EXPECT_TRUE(mChanges.values[0].mSubKey == Variant(2));
    EXPECT_TRUE(Cached(187, Variant(2)) == Variant(8));

    for (std::int32_t outside : {188, -1}) {
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(mRoot->SetParamValueCached(ParamDescriptor(outside), Variant(1)), -1) << outside;
        EXPECT_TRUE(asserts.Fired(kRootHeader, 129)) << outside;
    }
}

TEST_F(RootModuleTest, OfflineWritesAndReadsStayInTheCache)
{
    Attach(true);
    EXPECT_EQ(mRoot->SetDeviceParamValue(ParamDescriptor(171), Variant(3)), 0);
    ASSERT_EQ(mChanges.values.size(), 1u);
    EXPECT_TRUE(mChanges.values[0].mValue == Variant(3));
    Variant read;
    EXPECT_EQ(mRoot->GetDeviceParamValue(ParamDescriptor(171), read), 0);
    EXPECT_TRUE(read == Variant(3));
    EXPECT_TRUE(mDevice->mWrites.empty());
    EXPECT_TRUE(mDevice->mReads.empty());
}

TEST_F(RootModuleTest, OnlineWritesTellTheCacheAndTheOwnerBeforeTheDevice)
{
    Attach(false);
    struct Case
    {
        std::int32_t id;
        std::int32_t deviceResult;
        std::size_t reported; // changes told to the owner
        std::vector<int> asserted;
    };
    const Case cases[] = {
        {171, 9, 1, {}},
        {171, -3, 0, {}}, // the same value again: not a change, but the device is still written
        {-8, 2, 0, {}},    // a device-level id goes to the device alone
        {-200, 0, 0, {}},  // a special id: no module of the root handles it
    };
    for (const Case& c : cases) {
        mChanges.values.clear();
        mDevice->mWrites.clear();
        mDevice->mWriteResult = c.deviceResult;
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(mRoot->SetDeviceParamValue(ParamDescriptor(c.id), Variant(3)), c.deviceResult) << c.id;
        EXPECT_EQ(mChanges.values.size(), c.reported) << c.id;
        ASSERT_EQ(mDevice->mWrites.size(), 1u) << c.id;
        EXPECT_EQ(mDevice->mWrites[0].mID, c.id);
        EXPECT_EQ(asserts.Count(), 0u) << c.id << Describe(asserts.Records());
    }
    EXPECT_TRUE(Cached(171) == Variant(3));

    // The connection echo: the interface answers with [echo, connected] as id -4 on this thread.
    mChanges.values.clear();
    EXPECT_EQ(mRoot->SetDeviceParamValue(ParamDescriptor(-4), Variant(77)), 0);
    ASSERT_EQ(mChanges.values.size(), 1u);
    EXPECT_EQ(mChanges.values[0].mID, -4);
    EXPECT_EQ(mChanges.values[0].mValue.GetListEntryCount(), 2u);
}

TEST_F(RootModuleTest, ReadsComeFromTheCacheAndDeviceLevelIdsFromTheDevice)
{
    Attach(false);
    mRoot->SetParamValueCached(ParamDescriptor(180), Variant(4));
    Variant value;
    EXPECT_EQ(mRoot->GetDeviceParamValue(ParamDescriptor(180), value), 0);
    EXPECT_TRUE(value == Variant(4));
    EXPECT_EQ(mRoot->GetDeviceParamValue(ParamDescriptor(-2), value), 4);
    EXPECT_TRUE(value == Variant(55));
    EXPECT_EQ(mDevice->mReads, std::vector<std::int32_t>{-2});

    QZTest::AssertionRecorder asserts;
    value = Variant(1);
    EXPECT_EQ(mRoot->GetDeviceParamValue(ParamDescriptor(188), value), static_cast<std::int32_t>(QZ::kResultFailed));
    EXPECT_EQ(value.GetType(), Variant::T_NONE);
    EXPECT_TRUE(asserts.Fired(kRootSource, 160)) << Describe(asserts.Records());
    EXPECT_TRUE(asserts.Fired(kBase, 5499)) << Describe(asserts.Records());
}

TEST_F(RootModuleTest, ReceivedValuesGoThroughTheirModulesOrStraightToTheOwner)
{
    Attach(false);
    const Variant received = RootValueList({RootValueList({TextValue("on"), Variant(5), Variant()}),
        RootValueList({Variant(true), Variant(-2), Variant()}), RootValueList({Variant(7)}),
        RootValueList({Variant(1), Variant(188), Variant()})});
    QZTest::AssertionRecorder asserts;
    mRoot->ReceiveParamValues(QZ::ParamValues(received));
    ASSERT_EQ(mChanges.values.size(), 4u);
    EXPECT_EQ(mChanges.values[0].mID, 5);
    EXPECT_TRUE(Cached(5) == TextValue("on"));
    EXPECT_EQ(mChanges.values[1].mID, -2);
    EXPECT_TRUE(mChanges.values[1].mValue == Variant(true));
    EXPECT_EQ(mChanges.values[2].mID, -1); // an item of the wrong shape
    EXPECT_EQ(mChanges.values[2].mValue.GetType(), Variant::T_NONE);
    EXPECT_EQ(mChanges.values[3].mID, 188);
    EXPECT_TRUE(asserts.Fired(kRootSource, 115)) << Describe(asserts.Records());

    // The same value again is no change; a list of another type is an empty list.
    mChanges.values.clear();
    mRoot->ReceiveParamValues(
        QZ::ParamValues(RootValueList({RootValueList({TextValue("on"), Variant(5), Variant()})})));
    mRoot->ReceiveParamValues(QZ::ParamValues(Variant(3)));
    EXPECT_TRUE(mChanges.values.empty());
    EXPECT_EQ(mRoot->ReceiveReserved(nullptr), static_cast<std::int32_t>(QZ::kResultFailed));
}

TEST_F(RootModuleTest, ConnectingRequestsTheWholeTreeOrGoesOffline)
{
    Attach(false, 10);
    mDevice->mConnectResult = 0;
    EXPECT_EQ(mRoot->ConnectDevice(Variant()), 0);
    EXPECT_FALSE(mRoot->IsOffline());
    EXPECT_EQ(mDevice->mCalls, (std::vector<std::string>{"DisconnectDevice", "ConnectDevice", "RequestParamRanges",
                                   "RequestParamValue -8"}));
    std::int32_t first = 0;
    std::int32_t count = 0;
    EXPECT_EQ(mDevice->mRanges.GetRange(0, first, count), 0);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(count, 188);
    EXPECT_EQ(mDevice->mRanges.GetSize(), 44u); // one range item: its 12-byte header and two 16-byte numbers

    mDevice->mCalls.clear();
    mDevice->mConnectResult = -6;
    EXPECT_EQ(mRoot->ConnectDevice(Variant()), -6);
    EXPECT_TRUE(mRoot->IsOffline());
    EXPECT_EQ(mDevice->mCalls, (std::vector<std::string>{"DisconnectDevice", "ConnectDevice"}));
}

TEST_F(RootModuleTest, AModulesSpecialIdReportsTheDevicesRefusal)
{
    Attach(false);
    const RCPtr<LParameterizedModule> memory = mRoot->FindModule(171);
    const RCPtr<LParameterizedModule> pad = mRoot->FindModule(98);
    for (const RCPtr<LParameterizedModule>& module : {memory, pad}) {
        mDevice->mWrites.clear();
        mDevice->mWriteResult = 0;
        EXPECT_EQ(module->SetParamValue(ParamDescriptor(-150), Variant(1), false), 1);
        mDevice->mWriteResult = -5;
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(module->SetParamValue(ParamDescriptor(-150), Variant(1), false), -5);
        EXPECT_EQ(asserts.Count(), 1u) << Describe(asserts.Records());
        // From the device nothing is written back.
        EXPECT_EQ(module->SetParamValue(ParamDescriptor(-150), Variant(1), true), 1);
        EXPECT_EQ(mDevice->mWrites.size(), 2u);
    }
}

TEST(RootModuleLifetimeTest, ARootThatWasNeverAttachedIsReleasedQuietly)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<LRootModule> root = LRootModule::Create(false);
    EXPECT_TRUE(root->GetDevice());
    EXPECT_FALSE(root->GetDeviceCommunicationInterface());
    root = RCPtr<LRootModule>();
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(RootModuleOnStandIn, TheReportOfAnOlderWriteNeverPutsItBackOverANewerOne)
{
    const Variant a = TextValue("testing");
    const Variant b = TextValue("passed");
    const Variant c = TextValue("changed by the unit");
    struct Case
    {
        const char* what;
        std::vector<Variant> reports;
        std::vector<Variant> heldAfterEach;
        std::vector<Variant> told;
    };
    const Case cases[] = {
        {"A, B", {a, b}, {b, b}, {}},
        // B confirms both writes; an A after it is the unit's own change back to A.
        {"B, A", {b, a}, {b, a}, {a}},
        {"A only", {a}, {b}, {}},
        {"B only", {b}, {b}, {}},
        // The unit's own change applies and forgets both writes; B then counts as the unit's too.
        {"A, a third value from the unit, B", {a, c, b}, {b, c, b}, {c, b}},
    };
    // Each case on a parameter of its own (the memory test's five), so that a write one case
    // leaves waiting cannot touch the next.
    std::int32_t id = 171;
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.what);
        Write(id, a);
        Write(id, b);
        EXPECT_EQ(Told(id), (std::vector<Variant>{a, b}));
        for (std::size_t i = 0; i < kase.reports.size(); ++i) {
            Report(id, kase.reports[i]);
            EXPECT_EQ(Held(id), kase.heldAfterEach[i]) << "after report " << i;
        }
        EXPECT_EQ(Told(id), kase.told);
        ++id;
    }
}

TEST_F(RootModuleOnStandIn, WritesWaitForTheirReportsOnlySoLongAndOnlySoMany)
{
    struct Case
    {
        const char* what;
        std::uint32_t writes;   // of the values 1, 2, ...
        bool lastRefused;       // the unit refuses the last of them
        std::uint64_t waitedMs; // before the unit reports 1
        bool applied;           // the report of 1 counts as the unit's own change
    };
    const Case cases[] = {
        {"two writes, just before their time is up", 2, false, LRootModule::kPendingWriteLifetimeMs - 1, false},
        {"two writes, their time up", 2, false, LRootModule::kPendingWriteLifetimeMs, true},
        {"eight writes", 8, false, 0, false},
        {"a ninth forgets the first", 9, false, 0, true},
        // Only a write the unit took pushes the oldest out.
        {"a ninth the unit refuses forgets nothing", 9, true, 0, false},
    };
    const std::int32_t refused = -5;
    std::int32_t id = 171;
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.what);
        for (std::uint32_t i = 1; i <= kase.writes; ++i) {
            const bool refuse = kase.lastRefused && i == kase.writes;
            if (refuse)
                mStandIn->FailCall("VOMR_SetParamValue", refused);
            Write(id, Variant(static_cast<std::int32_t>(i)), refuse ? refused : 0);
            mStandIn->FailCall(nullptr, 0);
        }
        Told(id);
        gRootTestNowMs += kase.waitedMs;
        Report(id, Variant(1));
        const Variant newest(static_cast<std::int32_t>(kase.lastRefused ? kase.writes - 1 : kase.writes));
        EXPECT_EQ(Held(id), kase.applied ? Variant(1) : newest);
        EXPECT_EQ(Told(id), kase.applied ? std::vector<Variant>{Variant(1)} : std::vector<Variant>{});
        ++id;
    }
}

// Written A then B, and the link goes before the unit took B: the unit still holds A. Across a
// new connection nothing waits, so the first answers are taken as the unit's values.
TEST_F(RootModuleOnStandIn, AConnectionOrADisconnectionForgetsTheWritesThatWaited)
{
    const Variant a = TextValue("testing");
    const Variant b = TextValue("passed");
    struct Case
    {
        const char* what;
        std::function<void(std::int32_t id)> relink; // ends with the unit's report of A taken in
        bool disconnected;                           // connected again after the checks
    };
    const Case cases[] = {
        {"connected again: the whole tree's answer",
            [&](std::int32_t) {
                ASSERT_GE(mRoot->ConnectDevice(Variant()), 0);
                Settle();
            },
            false},
        {"disconnected: a list of the old link handed over after it went",
            [&](std::int32_t id) {
                EXPECT_EQ(mRoot->DisconnectDevice(), 0);
                mRoot->ReceiveParamValues(QZ::ParamValues(RootValueList({RootValueList({a, Variant(id), Variant()})})));
            },
            true},
        {"the library reports the link down and up",
            [&](std::int32_t id) {
                Report(LDeviceCommunicationInterface::kConnectedID, Variant(false));
                Report(LDeviceCommunicationInterface::kConnectedID, Variant(true));
                Report(id, a);
            },
            false},
    };
    std::int32_t id = 171;
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.what);
        Write(id, a);
        Write(id, b);
        const Variant at = ParamDescriptor(id).ToPacked();
        mStandIn->SetParam(&at, &a);
        Told(id);
        kase.relink(id);
        EXPECT_EQ(Held(id), a);
        EXPECT_EQ(Told(id), std::vector<Variant>{a});
        if (kase.disconnected) {
            ASSERT_GE(mRoot->ConnectDevice(Variant()), 0);
            Settle();
        }
        ++id;
    }
}

TEST_F(RootModuleOnStandIn, AWriteTheUnitRefusesPutsTheValueBeforeItBack)
{
    const std::int32_t refused = -5;
    struct Case
    {
        const char* what;
        std::int32_t id;
        Variant subKey;
        Variant before; // written (and accepted) first; empty: the initial empty value stays
        const char* trace;
    };
    const Case cases[] = {
        {"a stored result", 171, Variant(), TextValue("passed"),
            "SetDeviceParamValue refused by the unit for ParamID = 171, SubKey = none, result = 0xFFFFFFFB\n"},
        {"the first write of a sub-key", 183, Variant(2u), Variant(),
            "SetDeviceParamValue refused by the unit for ParamID = 183, SubKey = 2, result = 0xFFFFFFFB\n"},
    };
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.what);
        const ParamDescriptor descriptor(kase.id, kase.subKey);
        mStandIn->FailCall(nullptr, 0);
        if (kase.before.GetType() != Variant::T_NONE) {
            EXPECT_EQ(mRoot->SetDeviceParamValue(descriptor, kase.before), 0);
        }
        Told(kase.id);
        mStandIn->FailCall("VOMR_SetParamValue", refused);
        QZTest::StderrCapture trace;
        EXPECT_EQ(mRoot->SetDeviceParamValue(descriptor, TextValue("failed")), refused);
        EXPECT_NE(trace.Stop().find(kase.trace), std::string::npos);
        EXPECT_EQ(Held(kase.id, kase.subKey), kase.before);
        // Told the refused value on its way to the unit, then the value before it again.
        EXPECT_EQ(Told(kase.id), (std::vector<Variant>{TextValue("failed"), kase.before}));
    }
    // The accepted write's report, coming after the refusal, changes nothing.
    Report(171, TextValue("passed"));
    EXPECT_EQ(Held(171), TextValue("passed"));
    EXPECT_TRUE(Told(171).empty());
}
