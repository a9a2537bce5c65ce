#include "Panel/Engine/TestAppCommon/DeviceCommunicationInterface.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "FixtureDir.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using QZ::DeviceControlClientInterface;
using QZ::ParamDescriptor;
using QZ::ParamValue;
using QZ::ParamValues;
using QZ::RCPtr;
using QZ::Variant;

namespace {

// Short name for the framework's failure result, which many return values are compared against.
constexpr std::int32_t kFailed = QZ::kResultFailed;

Variant Text(const char* text)
{
    Variant v;
    v.SetString(text);
    return v;
}

// Builds an array Variant from the given items, used both for remote device lists and for echoed
// values.
Variant List(std::vector<Variant> items)
{
    Variant v;
    v.SetArray(items.data(), static_cast<unsigned>(items.size()));
    return v;
}

// Builds a ParamValues holding a single entry for id, the shape every delivery in these tests has.
ParamValues OneValue(std::int32_t id, const Variant& value)
{
    ParamValues list;
    const ParamValue entry(ParamDescriptor(id), value);
    list.Assign(&entry, 1);
    return list;
}

// Records every list it receives and the thread it came on; can hold a delivery until released.
class RecordingReceiver : public DeviceCommunicationReceiver
{
public:
    // Runs on whichever thread delivers. It logs the list and that thread, wakes WaitFor, then
    // blocks while mHold is set and lingers mLinger ms. mFinished is set only at the end, so it
    // counts deliveries that ran to completion.
    std::int32_t ReceiveParamValues(const ParamValues& values) override
    {
        std::unique_lock<std::mutex> lock(mLock);
        mLists.push_back(values);
        mThreads.push_back(std::this_thread::get_id());
        mInside = true;
        mChanged.notify_all();
        // Waiting drops the mutex, so Release and Lists can run from other threads while a
        // delivery is held.
        mChanged.wait(lock, [this] { return !mHold; });
        std::this_thread::sleep_for(std::chrono::milliseconds(mLinger));
        mInside = false;
        mFinished = mLists.size();
        return 0;
    }
    std::int32_t ReceiveReserved(void*) override { return QZ::kResultFailed; }

    // Waits until count lists have arrived.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mLock);
        // The 10 second bound returns false instead of hanging when a delivery never arrives.
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mLists.size() >= count; });
    }
    std::vector<ParamValues> Lists()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mLists;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mHold = false;
        mChanged.notify_all();
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<ParamValues> mLists;
    std::vector<std::thread::id> mThreads;
    bool mHold = false;
    bool mInside = false;
    int mLinger = 0;
    std::size_t mFinished = 0;
};

// Counts calls to the sleep function handed to SetSleepFunction. CountSleep never pauses, so
// polling waits run at once and their pauses can be counted.
std::atomic<int> gSleeps{0};
void CountSleep(std::uint32_t) { ++gSleeps; }

class DeviceCommunicationInterfaceTest : public ::testing::Test
{
protected:
    // The program folder holds the stand-in library (or nothing).
    void UseLibrary(bool present)
    {
        if (present)
            mFolder.MakeLink(DeviceControlClientInterface::kDefaultLibraryName,
                QZSim::ExecutableFolder() + "/" + QZSim::kStandInFile);
        DeviceControlClientInterface::SetProgramFolder(mFolder.Path());
        if (present)
            mStandIn = std::make_unique<QZSim::DeviceControlStandIn>(mFolder / DeviceControlClientInterface::kDefaultLibraryName);
    }
    void TearDown() override
    {
        mInterface = RCPtr<LDeviceCommunicationInterface>();
        mStandIn.reset();
        DeviceControlClientInterface::SetProgramFolder(std::string());
    }

    QZTest::FixtureDir mFolder;
    std::unique_ptr<QZSim::DeviceControlStandIn> mStandIn;
    // A fresh, uninitialised interface for each test.
    RCPtr<LDeviceCommunicationInterface> mInterface{new LDeviceCommunicationInterface()};
    RecordingReceiver mReceiver;
};

} // namespace

TEST_F(DeviceCommunicationInterfaceTest, BeforeInitializeItAnswersItsOwnSpecialIds)
{
    struct Case
    {
        std::int32_t id;
        std::int32_t result;
        Variant value;
    };
    // Each row gives an id, the result expected and the value it must come back with. Some ids are
    // answered with fixed values, one with -1 and an empty value, and the rest fail.
    const Case reads[] = {
        {-9, 0, Text("Ulvo")}, {-10, 0, Text("PEL3TestApp")}, {-2, 0, Variant(true)}, {-8, -1, Variant()},
        {5, kFailed, Variant()}, {-4, kFailed, Variant()},
    };
    for (const Case& c : reads) {
        Variant value;
        EXPECT_EQ(mInterface->GetParamValue(ParamDescriptor(c.id), value), c.result) << c.id;
        EXPECT_TRUE(value == c.value) << c.id;
    }
    // Writes: nothing without a receiver; then only the device text reaches for the (missing) bridge.
    EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(-8), Variant(1)), kFailed);
    mInterface->SetReceiver(&mReceiver);
    const std::pair<std::int32_t, std::int32_t> writes[] = {{-8, -1}, {5, kFailed}, {-241, kFailed}, {-2, kFailed}};
    for (const auto& w : writes)
        EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(w.first), Variant(1)), w.second) << w.first;

    QZ::Array<GUID> filter;
    QZ::Array<Variant> devices;
    Variant device;
    // Without Initialize every device and request call returns -1.
    EXPECT_EQ(mInterface->FindRemoteDevices(filter, devices), -1);
    EXPECT_EQ(mInterface->WaitForRemoteDeviceListChange(filter, devices, 0), -1);
    EXPECT_EQ(mInterface->ConnectDevice(Variant(3)), -1);
    EXPECT_EQ(mInterface->GetConnectedDevice(device), -1);
    EXPECT_EQ(mInterface->RequestParamValue(ParamDescriptor(1)), -1);
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(mInterface->RequestParamRanges(QZ::ParamRanges(0, 188)), -1);
    EXPECT_TRUE(asserts.Fired("Panel/Engine/TestAppCommon/DeviceCommunicationInterface", 523));
    // IsDeviceConnected still reports 1 at this point.
    EXPECT_EQ(mInterface->IsDeviceConnected(), 1);
}

TEST_F(DeviceCommunicationInterfaceTest, AfterInitializeWithoutTheLibraryEveryReadFails)
{
    UseLibrary(false);
    // The first Initialize returns 0 and a repeat returns 1. Even the ids answered before
    // Initialize now fail with -1.
    EXPECT_EQ(mInterface->Initialize(), 0);
    EXPECT_EQ(mInterface->Initialize(), 1);
    for (std::int32_t id : {-9, -10, -2, -8, 5}) {
        Variant value;
        EXPECT_EQ(mInterface->GetParamValue(ParamDescriptor(id), value), -1) << id;
    }
    mInterface->SetReceiver(&mReceiver);
    EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(5), Variant(1)), -1);
    QZ::Array<GUID> filter;
    QZ::Array<Variant> devices;
    EXPECT_EQ(mInterface->FindRemoteDevices(filter, devices), -1);
    Variant device;
    // GetConnectedDevice succeeds even though no library is present.
    EXPECT_EQ(mInterface->GetConnectedDevice(device), 0);
}

TEST_F(DeviceCommunicationInterfaceTest, EchoIsDeliveredAtOnceOnTheCallersThread)
{
    // Without a receiver the echo id is refused and nothing is delivered.
    EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(-4), Variant(42LL)), kFailed);
    EXPECT_TRUE(mReceiver.Lists().empty());

    mInterface->SetReceiver(&mReceiver); // receiving stays disabled: the echo does not ask
    EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(-4), Variant(42LL)), 0);
    ASSERT_EQ(mReceiver.Lists().size(), 1u);
    EXPECT_EQ(mReceiver.mThreads[0], std::this_thread::get_id());
    // The echo is the written value paired with true, delivered as one list.
    const ParamValues expected = OneValue(-4, List({Variant(42LL), Variant(true)}));
    EXPECT_TRUE(mReceiver.Lists()[0] == expected);
}

// The echo reaches its receiver with no lock of the interface held: the root module receives it
// under its own mutex, which it also holds while it asks for the current device, so an echo from a
// caller without that mutex would otherwise take the two locks in the other order. A receiver that
// waits for another thread setting the current device gets its answer at once.
TEST_F(DeviceCommunicationInterfaceTest, EchoHoldsNoLockOfTheInterfaceForItsReceiver)
{
    struct EchoWaitingReceiver : DeviceCommunicationReceiver
    {
        std::int32_t ReceiveParamValues(const ParamValues&) override
        {
            LDeviceCommunicationInterface* interface = mInterface;
            mAsking = std::make_unique<QZTest::CallOnAnotherThread>([interface] { interface->ConnectDevice(Variant(3)); });
            mAnsweredInTime = mAsking->ReturnedWithin(std::chrono::seconds(5));
            return 0;
        }
        std::int32_t ReceiveReserved(void*) override { return QZ::kResultFailed; }

        LDeviceCommunicationInterface* mInterface = nullptr;
        std::unique_ptr<QZTest::CallOnAnotherThread> mAsking;
        bool mAnsweredInTime = false;
    };
    EchoWaitingReceiver receiver;
    receiver.mInterface = mInterface.Get();
    mInterface->SetReceiver(&receiver);
    EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(-4), Variant(7LL)), 0);
    ASSERT_NE(receiver.mAsking, nullptr);
    // Destroys the helper before its result is read.
    receiver.mAsking.reset();
    EXPECT_TRUE(receiver.mAnsweredInTime) << "the echo held the interface's lock for its receiver";
    // Detaches the local receiver before it leaves scope, since the fixture's interface lives on
    // until TearDown.
    mInterface->SetReceiver(nullptr);
}

TEST_F(DeviceCommunicationInterfaceTest, FindDevicesGivesOneDefaultDevice)
{
    QZ::Array<GUID> filter;
    for (std::uint32_t count : {0u, 3u}) {
        QZ::Array<Variant> devices;
        for (std::uint32_t i = 0; i < count; ++i)
            devices.Add(Variant(static_cast<int>(i + 7)));
        // FindDevices always leaves exactly one entry: an empty Variant for an empty list,
        // otherwise the first one given (7 of 7, 8, 9).
        EXPECT_EQ(mInterface->FindDevices(filter, devices), 0);
        ASSERT_EQ(devices.GetCount(), 1u);
        EXPECT_TRUE(devices.GetAt(0) == (count == 0 ? Variant() : Variant(7)));
    }
}

TEST_F(DeviceCommunicationInterfaceTest, RemoteDeviceListsAreUnpackedAndWatched)
{
    UseLibrary(true);
    mInterface->Initialize();
    mInterface->SetSleepFunction(&CountSleep);
    const Variant twoDevices = List({Variant(11), Text("remote")});
    mStandIn->SetRemoteDevices(&twoDevices, 0);
    QZ::Array<GUID> filter(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    QZ::Array<Variant> devices;
    EXPECT_EQ(mInterface->FindRemoteDevices(filter, devices), 0);
    ASSERT_EQ(devices.GetCount(), 2u);
    EXPECT_TRUE(devices.GetAt(1) == Text("remote"));
    // GetLastFlag reports the flag the last library query received: 1 for a plain search, 0 for
    // the polled waits below.
    EXPECT_EQ(mStandIn->GetLastFlag(), 1u);

    // Unchanged: one query for a time-out of 0, seven for 1500 (six pauses); the flag is 0.
    struct Case
    {
        std::uint32_t timeoutMs;
        std::uint32_t queries;
    };
    // An unchanged list makes the wait return 1. Each query but the last is followed by one call
    // to the sleep function, so 7 queries mean 6 sleeps.
    for (const Case& c : {Case{0, 1}, Case{1500, 7}}) {
        const std::uint32_t before = mStandIn->CountCalls("VOMR_FindRemoteDevices");
        gSleeps = 0;
        EXPECT_EQ(mInterface->WaitForRemoteDeviceListChange(filter, devices, c.timeoutMs), 1) << c.timeoutMs;
        EXPECT_EQ(mStandIn->CountCalls("VOMR_FindRemoteDevices") - before, c.queries) << c.timeoutMs;
        EXPECT_EQ(gSleeps.load(), static_cast<int>(c.queries) - 1) << c.timeoutMs;
        EXPECT_EQ(mStandIn->GetLastFlag(), 0u);
    }
    // Changed: the new list at once.
    const Variant oneDevice = List({Variant(12)});
    mStandIn->SetRemoteDevices(&oneDevice, 1);
    // A changed list ends the wait at once with 0 and the new contents.
    EXPECT_EQ(mInterface->WaitForRemoteDeviceListChange(filter, devices, 1500), 0);
    ASSERT_EQ(devices.GetCount(), 1u);
    EXPECT_TRUE(devices.GetAt(0) == Variant(12));
    // A failed query: the wait fails, the plain search returns the library's result, list kept.
    mStandIn->FailCall("VOMR_FindRemoteDevices", -6);
    EXPECT_EQ(mInterface->WaitForRemoteDeviceListChange(filter, devices, 1500), kFailed);
    EXPECT_EQ(mInterface->FindRemoteDevices(filter, devices), -6);
    EXPECT_EQ(devices.GetCount(), 1u);
}

TEST_F(DeviceCommunicationInterfaceTest, ForwardsWithTheCurrentDeviceAndRefusesReservedIds)
{
    UseLibrary(true);
    mInterface->Initialize();
    mInterface->SetReceiver(&mReceiver);
    mStandIn->FailCall("VOMR_ConnectDevice", -9);
    // The library's -9 is returned, yet device 5 stays current, as the next check shows.
    EXPECT_EQ(mInterface->ConnectDevice(Variant(5)), -9);
    Variant device;
    EXPECT_EQ(mInterface->GetConnectedDevice(device), 0); // the device stays current
    EXPECT_TRUE(device == Variant(5));
    mStandIn->FailCall(nullptr, 0);
    const Variant text = Text("fw 1.2");
    const Variant at = ParamDescriptor(-8).ToPacked();
    mStandIn->SetParam(&at, &text);
    Variant value;
    EXPECT_EQ(mInterface->GetParamValue(ParamDescriptor(-8), value), 0);
    EXPECT_TRUE(value == text);
    // Once the library is loaded, ids the interface answered itself before Initialize go to the
    // library too.
    EXPECT_EQ(mInterface->GetParamValue(ParamDescriptor(-9), value), QZSim::kNotInTable); // the library answers now

    const std::uint32_t before = mStandIn->CountCalls("VOMR_SetParamValue");
    // These reserved ids are refused before any library call, as the unchanged call count
    // confirms.
    for (std::int32_t id : {-240, -241, -242})
        EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(id), Variant(1)), kFailed) << id;
    EXPECT_EQ(mStandIn->CountCalls("VOMR_SetParamValue"), before);
    EXPECT_EQ(mInterface->SetParamValue(ParamDescriptor(-200), Variant(1)), 0);
    // The current device is the first argument of every call.
    const auto call = mStandIn->GetCall(mStandIn->GetCallCount() - 1);
    EXPECT_EQ(call.name, "VOMR_SetParamValue");
    // The leading bytes of the recorded arguments are compared raw, so their encoding must match
    // exactly.
    EXPECT_EQ(call.bytes.substr(0, 16), std::string("\x10\0\0\0\x01\0\0\0\x06\0\0\0\x05\0\0\0", 16));
    unsigned char info[256] = {};
    mStandIn->SetDeviceAvailable(1);
    EXPECT_EQ(mInterface->GetDeviceInfo(device, info), 0);
    EXPECT_EQ(info[252], 1);
}

TEST_F(DeviceCommunicationInterfaceTest, ValuesFromTheLibraryAreDeliveredOnTheWorkerOnlyWhileEnabled)
{
    UseLibrary(true);
    mInterface->Initialize();
    mInterface->SetReceiver(&mReceiver);
    ASSERT_EQ(mInterface->ConnectDevice(Variant(5)), 0);

    // Disabled: what arrives is dropped, not kept for later.
    const ParamValues first = OneValue(3, Variant(1));
    ASSERT_EQ(mStandIn->SendValues(&first), 0);
    // WaitIdle plus 50 ms give the library's thread time to deliver, so an empty log shows the
    // list was dropped rather than late.
    ASSERT_EQ(mStandIn->WaitIdle(5000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(mReceiver.Lists().empty());

    mInterface->SetReceivingEnabled(true);
    // Receiving is enabled and Start called before the next value is sent.
    mInterface->Start();
    const ParamValues second = OneValue(4, Text("x"));
    ASSERT_EQ(mStandIn->SendValues(&second), 0);
    const Variant stored(77);
    const Variant at = ParamDescriptor(9).ToPacked();
    mStandIn->SetParam(&at, &stored);
    // The requested value arrives through the same path as values the library sends unprompted, as
    // the second delivered list.
    EXPECT_EQ(mInterface->RequestParamValue(ParamDescriptor(9)), 0);
    ASSERT_TRUE(mReceiver.WaitFor(2));
    const auto lists = mReceiver.Lists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_TRUE(lists[0] == second);
    EXPECT_TRUE(lists[1] == OneValue(9, stored));
    // Library deliveries arrive on a thread other than the test's, unlike the echo.
    EXPECT_NE(mReceiver.mThreads[0], std::this_thread::get_id());
}

TEST_F(DeviceCommunicationInterfaceTest, DestructionWaitsForADeliveryAndDropsLaterCallbacks)
{
    UseLibrary(true);
    mInterface->Initialize();
    mInterface->SetReceiver(&mReceiver);
    mInterface->SetReceivingEnabled(true);
    ASSERT_EQ(mInterface->ConnectDevice(Variant(5)), 0);
    mReceiver.mLinger = 100;
    // Holds the first delivery open and adds 100 ms, so destruction begins while the receiver is
    // still inside.
    mReceiver.mHold = true;
    const ParamValues values = OneValue(3, Variant(1));
    ASSERT_EQ(mStandIn->SendValues(&values), 0);
    ASSERT_TRUE(mReceiver.WaitFor(1));

    LDeviceCommunicationInterface* gone = mInterface.Get();
    // The interface is dropped on another thread, so the destruction expected to block on the held
    // delivery runs off the test thread.
    std::thread release([&] { mInterface = RCPtr<LDeviceCommunicationInterface>(); });
    // Gives the destructor time to start before the hold is lifted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mReceiver.Release();
    release.join();
    {
        std::lock_guard<std::mutex> guard(mReceiver.mLock);
        // mFinished is read under the receiver's lock after join, so a count of 1 shows the
        // delivery completed before destruction returned.
        EXPECT_EQ(mReceiver.mFinished, 1u); // the delivery had ended before destruction finished
    }
    // Destruction disconnected the device and released the library, whose thread is joined.
    EXPECT_EQ(mStandIn->CountCalls("VOMR_DisconnectDevice"), 1u);
    EXPECT_EQ(mStandIn->CountCalls("VOMR_ReleaseAll"), 1u);
    EXPECT_EQ(mStandIn->IsThreadRunning(), 0);

    // A late callback for the destroyed interface is dropped.
    LDeviceCommunicationInterface::OnParamValuesReceived(gone, nullptr, &values);
    EXPECT_EQ(mReceiver.Lists().size(), 1u);
}
