// The root-module engine: start-up with and without the client library, values both ways through
// the stand-in library, the connection state, discovery of remote devices, the loop's stop, the
// change request, and results combined from parameters.

#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "StderrCapture.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/TestModule.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Holder.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using QZ::DeviceControlClientInterface;
using QZ::ParamDescriptor;
using QZ::ParamValue;
using QZ::RCPtr;
using QZ::Variant;

namespace {

// The engine's source file as the assertion recorder names it.
constexpr const char* kEngineSource = "Panel/Engine/TestAppCommon/RootModuleEngine";

// Wraps values in an array Variant; used for device lists and for the nested lists sent from the
// device.
Variant List(std::vector<Variant> items)
{
    Variant v;
    v.SetArray(items.data(), static_cast<unsigned>(items.size()));
    return v;
}

Variant Text(const char* text)
{
    Variant v;
    v.SetString(text);
    return v;
}

// The packed item of a value, as the library receives it.
std::string Packed(const Variant& value)
{
    // Sized by GetPackedSize first and then filled, so the string holds exactly the packed item
    // that the recorded call bytes are compared with.
    std::string bytes(value.GetPackedSize(), '\0');
    value.WritePacked(&bytes[0], static_cast<unsigned>(bytes.size()));
    return bytes;
}

// Copies the words' bytes in the machine's own byte order, which is how they are compared with the
// recorded range request.
std::string Words(std::vector<std::uint32_t> words)
{
    std::string bytes(words.size() * 4, '\0');
    std::memcpy(&bytes[0], words.data(), bytes.size());
    return bytes;
}

// The tests compare only the tail of a recorded call.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The engine's pauses: the 1 ms checks of StopWorker and the remote-list polls pass (almost) at once; the
// 1.5 s pauses of the loop pass while the budget allows and wait otherwise.
struct Sleeps
{
    std::mutex lock;
    std::condition_variable changed;
    int budget = 1 << 30; // pauses of 1.5 s that may pass
    bool released = false;
    // Counters for the three kinds of sleep, read by the tests to trace the loop pass by pass.
    std::atomic<int> checks{0}, polls{0}, pauses{0};
};
Sleeps gSleeps;

// Replaces the engine's sleep. A sleep of 1 ms is a StopWorker check, kPassPauseMs is the loop's
// pause between passes, and any other length counts as a remote-list poll.
void TestSleep(std::uint32_t ms)
{
    if (ms == 1) {
        ++gSleeps.checks;
        std::this_thread::sleep_for(std::chrono::microseconds(50)); // time for the loop to notice
        return;
    }
    if (ms != LRootModuleEngine::kPassPauseMs) {
        ++gSleeps.polls;
        std::this_thread::yield();
        return;
    }
    // Each pause is counted and announced first, then blocks until the fixture releases all pauses
    // or the budget has one left.
    std::unique_lock<std::mutex> lock(gSleeps.lock);
    ++gSleeps.pauses;
    gSleeps.changed.notify_all();
    gSleeps.changed.wait(lock, [] { return gSleeps.released || gSleeps.budget > 0; });
    // Once released, pauses pass freely and no longer spend the budget.
    if (!gSleeps.released)
        --gSleeps.budget;
}

// Sets the budget rather than adding to it, so AllowPauses(1) lets exactly one more pause pass.
void AllowPauses(int count)
{
    std::lock_guard<std::mutex> guard(gSleeps.lock);
    gSleeps.budget = count;
    gSleeps.changed.notify_all();
}

// Polls every 1 ms for up to 20 s; false means the condition never held in that time.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Registers with the "application" center for the engine's notifications and keeps them.
class EngineRecorder : public QZ::LNotificationClient
{
public:
    struct Seen
    {
        std::string id;
        RCPtr<QZ::LRefCountedObject> payload;
    };

    // Anything already queued at the center is discarded before registering, so only notifications
    // posted afterwards are recorded.
    static RCPtr<EngineRecorder> Create()
    {
        RCPtr<EngineRecorder> recorder(new EngineRecorder());
        const RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
        center->DiscardQueuedNotifications();
        for (const char* id : {QZ::NID_PARAM_MODULE_STATE_CHANGE, QZ::NID_DEVICE_CONNECTION_STATE_CHANGE,
                 QZ::NID_REMOTE_DEVICE_LIST_CHANGE})
            recorder->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(center), id);
        return recorder;
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mSeen.push_back({notification->GetId(), notification->GetPayload()});
        return 0;
    }
    // Drains the center on this thread until the condition holds.
    bool DrainUntil(const std::function<bool()>& condition)
    {
        // Notifications are queued, and delivering them on the calling thread is what fills mSeen,
        // so the condition is checked after each delivery.
        return WaitFor([&] {
            QZ::ApplicationAccess::GetApplicationNotificationCenter()->DeliverQueuedNotifications(false);
            return condition();
        });
    }
    void Drain() { QZ::ApplicationAccess::GetApplicationNotificationCenter()->DeliverQueuedNotifications(false); }

    std::vector<const Seen*> Of(const std::string& id) const
    {
        std::vector<const Seen*> seen;
        for (const Seen& s : mSeen)
            if (s.id == id)
                seen.push_back(&s);
        return seen;
    }
    // The connection states posted, in order.
    std::vector<std::int32_t> States() const
    {
        std::vector<std::int32_t> states;
        for (const Seen* s : Of(QZ::NID_DEVICE_CONNECTION_STATE_CHANGE))
            states.push_back(*dynamic_cast<QZ::LHolder<LRootModuleEngine::DeviceConnectionState>&>(*s->payload).mValue);
        return states;
    }
    std::vector<unsigned> ListCounts() const
    {
        std::vector<unsigned> counts;
        for (const Seen* s : Of(QZ::NID_REMOTE_DEVICE_LIST_CHANGE))
            counts.push_back(*dynamic_cast<QZ::LHolder<unsigned int>&>(*s->payload).mValue);
        return counts;
    }
    // Whether a single-value change of id to value was delivered.
    bool SawPair(std::int32_t id, const Variant& value) const
    {
        for (const Seen* s : Of(QZ::NID_PARAM_MODULE_STATE_CHANGE)) {
            // A pointer cast: a list payload gives nullptr and is skipped.
            const auto* pair = dynamic_cast<const LRootModuleEngine::ParamPair*>(s->payload.Get());
            if (pair != nullptr && pair->mKey.mID == id && pair->mValue == value)
                return true;
        }
        return false;
    }

    // Public so a test can clear it between cases.
    std::vector<Seen> mSeen;

private:
    // Only Create builds a recorder, so every recorder is registered for the three ids.
    EngineRecorder() = default;
};

class RootModuleEngineTest : public ::testing::Test
{
protected:
    // gSleeps is shared by all tests, so its budget, release flag and counters start over for each
    // one.
    void SetUp() override
    {
        std::lock_guard<std::mutex> guard(gSleeps.lock);
        gSleeps.budget = 1 << 30;
        gSleeps.released = false;
        gSleeps.checks = gSleeps.polls = gSleeps.pauses = 0;
    }
    // With the library, a link under the default library name points at the simulated build next
    // to the test executable. Without it, the program folder holds no library.
    void UseLibrary(bool present)
    {
        if (present)
            mFolder.MakeLink(DeviceControlClientInterface::kDefaultLibraryName,
                QZSim::ExecutableFolder() + "/" + QZSim::kStandInFile);
        DeviceControlClientInterface::SetProgramFolder(mFolder.Path());
        if (present) {
            // mStandIn is opened through the same link the engine will load.
            mStandIn = std::make_unique<QZSim::DeviceControlStandIn>(mFolder / DeviceControlClientInterface::kDefaultLibraryName);
            mStandIn->Reset();
        }
    }
    void Start(bool library)
    {
        UseLibrary(library);
        // The sleep function is set before Initialize, so the engine's loop uses TestSleep from
        // its first pause.
        mEngine->SetSleepFunction(&TestSleep);
        ASSERT_EQ(mEngine->Initialize(0), 0);
    }
    // The pauses are released first, so a loop blocked in TestSleep can run on while the engine is
    // dropped.
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> guard(gSleeps.lock);
            gSleeps.released = true;
            gSleeps.changed.notify_all();
        }
        QZ::ApplicationAccess::SetRootModuleEngine(RCPtr<LRootModuleEngine>());
        mEngine = RCPtr<LRootModuleEngine>();
        mRecorder->UnregisterAll();
        QZ::ApplicationAccess::GetApplicationNotificationCenter()->DiscardQueuedNotifications();
        mStandIn.reset();
        // The program folder goes back to empty for the next test.
        DeviceControlClientInterface::SetProgramFolder(std::string());
    }
    // The calls of one entry point, in order.
    std::vector<std::string> CallBytes(const std::string& name) const
    {
        std::vector<std::string> bytes;
        for (std::uint32_t i = 0; i < mStandIn->GetCallCount(); ++i) {
            const QZSim::DeviceControlStandIn::Call call = mStandIn->GetCall(i);
            if (call.name == name)
                bytes.push_back(call.bytes);
        }
        return bytes;
    }
    void SendFromDevice(std::int32_t id, const Variant& value)
    {
        // One change in the form the device side sends: a list holding one list of value, id and
        // an empty Variant.
        const Variant list = List({List({value, Variant(id), Variant()})});
        mStandIn->SendValues(&list);
    }

    QZTest::FixtureDir mFolder;
    std::unique_ptr<QZSim::DeviceControlStandIn> mStandIn;
    // Members are built in declaration order, so the recorder is registered before the engine
    // exists.
    RCPtr<EngineRecorder> mRecorder = EngineRecorder::Create();
    RCPtr<LRootModuleEngine> mEngine{new LRootModuleEngine()};
};

} // namespace

// Follows one device through its whole life with the simulated library: start-up, values in and
// out, discovery, loss and return.
TEST_F(RootModuleEngineTest, WithTheLibraryValuesTravelBothWaysAndTheDeviceMayComeAndGo)
{
    Start(true);
    // One list of all values at start-up, then connected.
    ASSERT_TRUE(mRecorder->DrainUntil([&] { return !mRecorder->States().empty(); }));
    const auto published = mRecorder->Of(QZ::NID_PARAM_MODULE_STATE_CHANGE);
    ASSERT_FALSE(published.empty());
    const auto* all = dynamic_cast<const LRootModuleEngine::ParamList*>(published[0]->payload.Get());
    ASSERT_NE(all, nullptr);
    // The first change notification is a single list of all 188 parameter values.
    EXPECT_EQ(all->GetListEntryCount(), 188u);
    EXPECT_EQ(mRecorder->States(), std::vector<std::int32_t>{LRootModuleEngine::Connected});
    EXPECT_EQ(mEngine->GetConnectionState(), LRootModuleEngine::Connected);
    EXPECT_EQ(mEngine->GetFirstParamID(), 0);

    // The whole tree's range and the device text were asked for.
    const std::string ranges = Words({56, 1, 16, 44, 1, 16, 16, 1, 6, 0, 16, 1, 6, 188});
    // The expected tail of the range request ends in 188, the same count as the list above.
    ASSERT_EQ(CallBytes("VOMR_RequestParamRanges").size(), 1u);
    EXPECT_TRUE(EndsWith(CallBytes("VOMR_RequestParamRanges")[0], ranges));
    const std::vector<std::string> valueRequests = CallBytes("VOMR_RequestParamValues");
    ASSERT_EQ(valueRequests.size(), 1u);
    // The only value request at start-up is for this descriptor.
    const ParamDescriptor deviceText(-8);
    EXPECT_TRUE(EndsWith(valueRequests[0], Packed(QZ::ParamDescriptors(&deviceText, 1))));

    // From the device's own thread to the cache and out as a notification.
    SendFromDevice(171, Variant(2));
    // The device side calls back on its own thread; DrainUntil delivers the resulting notification
    // here.
    ASSERT_TRUE(mRecorder->DrainUntil([&] { return mRecorder->SawPair(171, Variant(2)); }));
    Variant read;
    EXPECT_EQ(mEngine->GetParamValue(ParamDescriptor(171), read), 0);
    EXPECT_TRUE(read == Variant(2));

    // From the engine to the device: the descriptor and the value as packed items.
    EXPECT_EQ(mEngine->SetParamValue(ParamDescriptor(180), Text("SN1")), 0);
    std::vector<std::string> writes = CallBytes("VOMR_SetParamValue");
    ASSERT_EQ(writes.size(), 1u);
    // The write carries the descriptor's packed form followed by the value's packed form.
    EXPECT_TRUE(EndsWith(writes[0], Packed(ParamDescriptor(180).ToPacked()) + Packed(Text("SN1"))));

    // Discovery finds the remote device; the caller connects it.
    const Variant remote = Text("unit-1");
    const Variant one = List({remote});
    // The second argument sets the discovery result, 0 here.
    mStandIn->SetRemoteDevices(&one, 0);
    mStandIn->SetDeviceAvailable(1);
    EXPECT_GE(mEngine->EnableDeviceDiscovery(true), 0);
    ASSERT_TRUE(mRecorder->DrainUntil([&] {
        QZ::Array<Variant> devices;
        mEngine->GetRemoteDevices(devices);
        return devices.GetCount() == 1;
    }));
    EXPECT_EQ(mEngine->ConnectDevice(remote, false), 0);
    Variant current;
    mEngine->GetCurrentDevice(current);
    EXPECT_TRUE(current == remote);

    // The device goes away: writes are refused, the list empties, its record says unavailable.
    mStandIn->FailCall("VOMR_SetParamValue", -5);
    const Variant none = List({});
    mStandIn->SetRemoteDevices(&none, 0);
    mStandIn->SetDeviceAvailable(0);
    {
        QZTest::StderrCapture trace;
        // The write fails with the -5 injected above; the engine passes the code back and traces
        // that it is updating the connection state.
        EXPECT_EQ(mEngine->SetParamValue(ParamDescriptor(181), Variant(1)), -5);
        EXPECT_NE(trace.Stop().find("LRootModuleEngine::SetParamValue failed. - Updating Connection State."),
            std::string::npos);
    }
    // Discovery notices the empty list and posts a count of 0.
    ASSERT_TRUE(mRecorder->DrainUntil([&] {
        const auto counts = mRecorder->ListCounts();
        return !counts.empty() && counts.back() == 0;
    }));

    // It comes back: the list grows, the caller connects again, the ranges are asked again and
    // values flow both ways.
    mStandIn->FailCall(nullptr, 0);
    mStandIn->SetDeviceAvailable(1);
    mStandIn->SetRemoteDevices(&one, 0);
    ASSERT_TRUE(mRecorder->DrainUntil([&] { return mRecorder->ListCounts().back() == 1; }));
    EXPECT_EQ(mEngine->ConnectDevice(remote, false), 0);
    // Three range requests in all by now, against one after start-up.
    EXPECT_EQ(CallBytes("VOMR_RequestParamRanges").size(), 3u);
    SendFromDevice(177, Variant(2));
    ASSERT_TRUE(mRecorder->DrainUntil([&] { return mRecorder->SawPair(177, Variant(2)); }));
    EXPECT_EQ(mEngine->SetParamValue(ParamDescriptor(182), Variant(4)), 0);
    writes = CallBytes("VOMR_SetParamValue");
    EXPECT_TRUE(EndsWith(writes.back(), Packed(ParamDescriptor(182).ToPacked()) + Packed(Variant(4))));
    EXPECT_EQ(mEngine->GetConnectionState(), LRootModuleEngine::Connected);
    // With pauses unlimited, the discovery loop started above ends within StopWorker's checks.
    EXPECT_TRUE(mEngine->StopWorker());
}

// Without the library the engine runs offline from its cache: writes succeed, read back and are
// posted as changes.
TEST_F(RootModuleEngineTest, WithoutTheLibraryWritesAndReadsStayInTheCache)
{
    Start(false);
    ASSERT_TRUE(mRecorder->DrainUntil([&] { return !mRecorder->States().empty(); }));
    // The interface counts itself connected whether or not the library loaded.
    EXPECT_EQ(mRecorder->States(), std::vector<std::int32_t>{LRootModuleEngine::Connected});
    EXPECT_TRUE(mEngine->GetRootModule()->IsOffline());

    EXPECT_EQ(mEngine->SetParamValue(ParamDescriptor(171), Variant(2)), 0);
    Variant read;
    EXPECT_EQ(mEngine->GetParamValue(ParamDescriptor(171), read), 0);
    EXPECT_TRUE(read == Variant(2));
    ASSERT_TRUE(mRecorder->DrainUntil([&] { return mRecorder->SawPair(171, Variant(2)); }));
    // The monitors start as a list of one empty text.
    EXPECT_EQ(mEngine->GetParamValue(ParamDescriptor(130), read), 0);
    EXPECT_EQ(read.GetListEntryCount(), 1u);

    // Discovery needs the library: the probe fails, and fails again without a new question.
    const std::int32_t probe = mEngine->EnableDeviceDiscovery(true);
    EXPECT_LT(probe, 0);
    EXPECT_EQ(mEngine->EnableDeviceDiscovery(true), probe);
    QZ::Array<Variant> devices;
    // Preset to two entries, so the test sees GetRemoteDevices empty the array on failure.
    devices.SetCount(2);
    EXPECT_LT(mEngine->GetRemoteDevices(devices), 0);
    EXPECT_EQ(devices.GetCount(), 0u);
}

// One or two changes are posted as a pair each; three or more go out as one list holding all of
// them.
TEST_F(RootModuleEngineTest, ChangesArePostedAsPairsOrAsOneList)
{
    Start(false);
    mRecorder->Drain();
    struct Case
    {
        unsigned changes;
        std::size_t notifications;
        bool list;
    };
    for (const Case& c : {Case{1, 1, false}, Case{2, 2, false}, Case{3, 1, true}}) {
        mRecorder->mSeen.clear();
        QZ::Array<ParamValue> values;
        for (unsigned i = 0; i < c.changes; ++i)
            values.Append(ParamValue(ParamDescriptor(static_cast<std::int32_t>(i)), Variant(static_cast<int>(i))));
        // Called directly as the library's callback, with the engine as its context.
        LRootModuleEngine::OnParamValuesChanged(mEngine.Get(), &values);
        mRecorder->Drain();
        const auto seen = mRecorder->Of(QZ::NID_PARAM_MODULE_STATE_CHANGE);
        ASSERT_EQ(seen.size(), c.notifications) << c.changes;
        // For pairs, only the first notification is checked to be something other than a list.
        const auto* list = dynamic_cast<const LRootModuleEngine::ParamList*>(seen[0]->payload.Get());
        EXPECT_EQ(list != nullptr, c.list) << c.changes;
        if (list != nullptr) {
            EXPECT_EQ(list->GetListEntryCount(), c.changes);
        }
    }
}

// A change request posted to the application center is carried out as a write when its payload is
// a ParamPair; any other payload asserts and writes nothing.
TEST_F(RootModuleEngineTest, AChangeRequestWritesItsPairAndRefusesOtherPayloads)
{
    Start(false);
    const RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
    center->PostNewNotification(QZ::NID_PARAM_MODULE_CHANGE_REQ,
        RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(175), Variant(9))));
    // Delivering the queue on this thread is what runs the engine's handler.
    mRecorder->Drain();
    Variant read;
    mEngine->GetParamValue(ParamDescriptor(175), read);
    EXPECT_TRUE(read == Variant(9));

    QZTest::AssertionRecorder asserts;
    center->PostNewNotification(QZ::NID_PARAM_MODULE_CHANGE_REQ, RCPtr<QZ::LRefCountedObject>(new QZ::LHolder<int>()));
    mRecorder->Drain();
    EXPECT_TRUE(asserts.Fired(kEngineSource, 408)) << QZTest::Describe(asserts.Records());
    mEngine->GetParamValue(ParamDescriptor(175), read);
    EXPECT_TRUE(read == Variant(9));
}

// Neither Start nor Initialize has run, so the engine has no connection and refuses the write with
// kResultFailed.
TEST_F(RootModuleEngineTest, WritesBeforeAnyConnectionAreRefused)
{
    UseLibrary(false);
    QZTest::StderrCapture trace;
    EXPECT_EQ(mEngine->SetParamValue(ParamDescriptor(171), Variant(1)), static_cast<std::int32_t>(QZ::kResultFailed));
    EXPECT_NE(trace.Stop().find("LRootModuleEngine::SetParamValue failed because device is not connected."),
        std::string::npos);
}

// The first 1.5 s pause is held, so the loop can be counted pass by pass. After a scan result of 0
// the loop polls through eight waiting passes before the next scan. After a result of 1 it scans
// again at once.
TEST_F(RootModuleEngineTest, DiscoveryWaitsEightPassesPerScanAndScansAgainAfterResultOne)
{
    Start(true);
    const Variant none = List({});
    mStandIn->SetRemoteDevices(&none, 1);
    AllowPauses(0);
    EXPECT_EQ(mEngine->EnableDeviceDiscovery(true), 1); // the probe: no change within no time
    EXPECT_EQ(mEngine->EnableDeviceDiscovery(true), 0); // no change of the switch

    // Eight waiting passes of six polls each, then the first scan and its pause.
    ASSERT_TRUE(WaitFor([] { return gSleeps.pauses.load() == 1; }));
    EXPECT_EQ(gSleeps.polls.load(), 48);
    // Its result 1 makes the next pass a scan again.
    AllowPauses(1);
    ASSERT_TRUE(WaitFor([] { return gSleeps.pauses.load() == 2; }));
    // No polls were added between the first and the second scan.
    EXPECT_EQ(gSleeps.polls.load(), 48);
    mStandIn->SetRemoteDevices(&none, 0);
    AllowPauses(2);
    // The third scan, right after the second pause, returns 0, so eight waiting passes (another 48
    // polls) come before the fourth scan and its pause.
    ASSERT_TRUE(WaitFor([] { return gSleeps.pauses.load() == 4; }));
    EXPECT_EQ(gSleeps.polls.load(), 96);
    mRecorder->Drain();
    EXPECT_TRUE(mRecorder->ListCounts().empty()); // the list never changed

    // The list grows from none to two: posted once.
    const Variant two = List({Text("a"), Text("b")});
    mStandIn->SetRemoteDevices(&two, 0);
    // Pauses pass freely from here on.
    AllowPauses(1 << 30);
    ASSERT_TRUE(mRecorder->DrainUntil([&] { return !mRecorder->ListCounts().empty(); }));
    const int seenPauses = gSleeps.pauses.load();
    // Two more pauses after the posting show that the same list is not posted a second time.
    ASSERT_TRUE(WaitFor([&] { return gSleeps.pauses.load() >= seenPauses + 2; }));
    mRecorder->Drain();
    EXPECT_EQ(mRecorder->ListCounts(), std::vector<unsigned>{2u});
    QZ::Array<Variant> devices;
    EXPECT_EQ(mEngine->GetRemoteDevices(devices), 0);
    EXPECT_EQ(devices.GetCount(), 2u);
}

// With the loop held in its pause, StopWorker makes kStopChecks 1 ms checks and gives up. Once one
// pause may pass, the loop ends and the next call succeeds.
TEST_F(RootModuleEngineTest, StopWorkerGivesUpAfterItsChecksAndSucceedsOnceTheLoopEnds)
{
    Start(true);
    const Variant none = List({});
    mStandIn->SetRemoteDevices(&none, 0);
    AllowPauses(0);
    mEngine->EnableDeviceDiscovery(true);
    ASSERT_TRUE(WaitFor([] { return gSleeps.pauses.load() == 1; })); // the loop waits in its pause
    EXPECT_FALSE(mEngine->StopWorker());
    EXPECT_EQ(gSleeps.checks.load(), static_cast<int>(LRootModuleEngine::kStopChecks));
    AllowPauses(1);
    EXPECT_TRUE(mEngine->StopWorker());
    // Switched off and on again, the loop starts again with the first probe's result (1: no
    // change within no time) and without a new probe.
    const std::uint32_t calls = mStandIn->GetCallCount();
    EXPECT_EQ(mEngine->EnableDeviceDiscovery(false), 0);
    AllowPauses(1 << 30);
    EXPECT_EQ(mEngine->EnableDeviceDiscovery(true), 1);
    // The restarted loop calls into the library again.
    ASSERT_TRUE(WaitFor([&] { return mStandIn->GetCallCount() > calls; }));
    EXPECT_TRUE(mEngine->StopWorker());
}

// With no engine set, GetRootModuleEngine asserts in the application base and returns null. A test
// module bound at 171 then combines the results of the parameters at its offsets 0 and 2, that is
// 171 and 173.
TEST_F(RootModuleEngineTest, ApplicationAccessAndCombinedParameterResults)
{
    {
        QZTest::AssertionRecorder asserts;
        EXPECT_FALSE(QZ::ApplicationAccess::GetRootModuleEngine());
        EXPECT_TRUE(asserts.Fired("QZFramework/Application/ApplicationBaseJuce", 723));
    }
    // A test module bound to the memory test's parameters.
    class MemoryView : public IMemoryTest, public QZ::ITestModule
    {
    public:
        // Binds the module at parameter 171, the base the offsets count from.
        MemoryView() { LParameterizedModule::Init(nullptr, 171, 0); }
        TestResult GetTestResult() override { return kTestResultUntested; }
        void ResetTest() override {}
        void OnDeviceConnected() override {}
        void OnModuleTreeEvent() override {}
    };
    RCPtr<LParameterizedModule> view(new MemoryView());
    QZ::Array<unsigned int> offsets;
    offsets.Append(0);
    offsets.Append(2);
    QZ::ITestModule::TestResult out = QZ::ITestModule::kTestResultTesting;
    {
        QZTest::AssertionRecorder asserts;
        // Before any engine is set, combining fails and asserts in TestModule.
        EXPECT_FALSE(QZ::ITestModule::CombineParameterTestResults(view, offsets, out));
        EXPECT_TRUE(asserts.Fired("Panel/Engine/TestAppCommon/TestModule", 82));
    }

    Start(false);
    QZ::ApplicationAccess::SetRootModuleEngine(mEngine);
    EXPECT_EQ(QZ::ApplicationAccess::GetRootModuleEngine().Get(), mEngine.Get());
    mEngine->SetParamValue(ParamDescriptor(171), Variant(2));
    mEngine->SetParamValue(ParamDescriptor(173), Variant(2));
    // With both values at 2 the result is passed; setting 173 to 1 turns it to failed.
    EXPECT_TRUE(QZ::ITestModule::CombineParameterTestResults(view, offsets, out));
    EXPECT_EQ(out, QZ::ITestModule::kTestResultPassed);
    mEngine->SetParamValue(ParamDescriptor(173), Variant(1));
    EXPECT_TRUE(QZ::ITestModule::CombineParameterTestResults(view, offsets, out));
    EXPECT_EQ(out, QZ::ITestModule::kTestResultFailed);
    // With no offsets there is nothing to combine, so the call returns false.
    EXPECT_FALSE(QZ::ITestModule::CombineParameterTestResults(view, QZ::Array<unsigned int>(), out));
    // A module that is not a test module reads nothing.
    RCPtr<LParameterizedModule> plain = mEngine->GetRootModule()->FindModule(171);
    EXPECT_FALSE(QZ::ITestModule::CombineParameterTestResults(plain, offsets, out));
}
