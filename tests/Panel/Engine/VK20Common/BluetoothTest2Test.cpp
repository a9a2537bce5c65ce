#include "Panel/Engine/VK20Common/BluetoothTest2.h"

#include "HardwareTestSupport.h"
#include "Simulation/Board/PrivateBus.h"
#include "tests/Panel/Engine/VK20Common/Platform/StandInBlueZ.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::VK20::LIBluetooth;
using QZ::VK20::LIBluetoothDevice;
using QZTest::HardwareBench;

using QZTest::CallStandInBlueZ;
using QZTest::SetEmptyDiscoveryFilter;

// A device with fixed properties: its alias is its name, it is never connected or paired, and its
// class is 0.
class Device : public LIBluetoothDevice
{
public:
    Device(const char* address, const char* name, std::int16_t rssi)
        : mAddress(address)
        , mName(name)
        , mRSSI(rssi)
    {
    }
    String GetAddress() const override { return mAddress; }
    String GetName() const override { return mName; }
    String GetAlias() const override { return mName; }
    std::uint32_t GetClass() const override { return 0; }
    String GetIcon() const override { return String(); }
    bool IsConnected() const override { return false; }
    bool IsPaired() const override { return false; }
    std::int16_t GetRSSI() const override { return mRSSI; }

private:
    String mAddress;
    String mName;
    std::int16_t mRSSI;
};

// The application's Bluetooth service as the test sees it: an adapter that powers up (or none),
// and the device list of each pass (the last one repeating).
class Service : public LIBluetooth
{
public:
    // When false, IsAvailable reports no adapter, SetPowered returns false and the power never
    // turns on.
    bool adapter = true;
    // Starts with one empty list; it must always hold at least one list, since GetDevices indexes
    // its last entry.
    std::vector<std::vector<RCPtr<LIBluetoothDevice>>> passes{{}};
    // Each GetDevices call sleeps this long, which lets a test abort while a scan is still
    // running.
    std::chrono::milliseconds passTime{0};
    // Atomic because the engine's run increments it while the test thread polls it in WaitFor.
    std::atomic<int> listed{0};
    // The order of SetPowered, StartDiscovery and StopDiscovery calls, compared as a whole after
    // each run.
    std::vector<std::string> calls;

    bool IsAvailable() override { return adapter; }
    bool IsPowered() override { return adapter && mPowered; }
    bool SetPowered(bool on) override
    {
        calls.push_back("SetPowered");
        mPowered = adapter && on;
        return adapter;
    }
    bool IsDiscovering() override { return mDiscovering; }
    bool StartDiscovery() override
    {
        calls.push_back("StartDiscovery");
        mDiscovering = true;
        return true;
    }
    void StopDiscovery() override
    {
        calls.push_back("StopDiscovery");
        mDiscovering = false;
    }
    std::vector<RCPtr<LIBluetoothDevice>> GetDevices() override
    {
        // The post-increment gives the zero-based pass number. With three lists, calls 0, 1 and 2
        // get each list in turn, and call 3 onward keeps getting list 2.
        const int pass = listed++;
        std::this_thread::sleep_for(passTime);
        return passes[std::min<std::size_t>(static_cast<std::size_t>(pass), passes.size() - 1)];
    }
    // No single-device lookup or listener is provided: the test under examination relies only on
    // the listing.
    RCPtr<LIBluetoothDevice> GetDevice(const String&) override { return RCPtr<LIBluetoothDevice>(); }
    void SetListener(const RCPtr<QZ::VK20::LIBluetoothListener>&) override {}
    void GetListener(RCPtr<QZ::VK20::LIBluetoothListener>& listener) override { listener = RCPtr<QZ::VK20::LIBluetoothListener>(); }

private:
    bool mPowered = false;
    bool mDiscovering = false;
};

// A device with an empty name counts as unnamed in the scan; the default RSSI is -60.
RCPtr<LIBluetoothDevice> Named(const char* address, const char* name, std::int16_t rssi = -60)
{
    return RCPtr<LIBluetoothDevice>(new Device(address, name, rssi));
}

struct ProvidedService
{
    ProvidedService()
    {
        // The provider captures this object, so ProvidedService must outlive every run that uses
        // it. The destructor clears the provider so later tests find no service.
        QZ::VK20::SetBluetoothProvider([this] { return RCPtr<LIBluetooth>(service.Get()); });
    }
    ~ProvidedService() { QZ::VK20::SetBluetoothProvider({}); }
    RCPtr<Service> service{new Service()};
};

// Named devices are logged and counted in the pass that finds any; unnamed ones never; no
// adapter fails after the power wait; nothing named fails after about ten seconds of passes.
TEST(BluetoothTest2Test, CountsNamedDevicesOfThePassThatFindsAny)
{
    // One scripted scan: the adapter, the device list of each pass, and the expected result, log
    // body and pass count.
    struct Case
    {
        const char* name;
        bool adapter;
        std::vector<std::vector<RCPtr<LIBluetoothDevice>>> passes;
        std::int32_t engineResult;
        std::vector<std::string> body;
        int passesMade; // -1: scanned until the time was up
    };
    // In the second case the unnamed device of pass 2 is ignored, and pass 3 counts 3 of its 4
    // devices because one is unnamed.
    const Case cases[] = {
        {"named device at once", true, {{Named("AA:BB:CC:00:11:22", "Speaker", 0)}},
            QZ::LTestEngine::kEngineResultSucceeded,
            {"Enabling bluetooth controller power", "Starting blueooth devices scan", "AA:BB:CC:00:11:22: Speaker, rssi=0",
                "Number of bluetooth devices found: 1"},
            1},
        {"three named on the third pass", true,
            {{}, {Named("00:00:00:00:00:01", "")},
                {Named("00:00:00:00:00:02", "Phone", -40), Named("00:00:00:00:00:03", ""),
                    Named("00:00:00:00:00:04", "Watch", -71), Named("00:00:00:00:00:05", "Car", -80)}},
            QZ::LTestEngine::kEngineResultSucceeded,
            {"Enabling bluetooth controller power", "Starting blueooth devices scan", "00:00:00:00:00:02: Phone, rssi=-40",
                "00:00:00:00:00:04: Watch, rssi=-71", "00:00:00:00:00:05: Car, rssi=-80",
                "Number of bluetooth devices found: 3"},
            3},
        {"only unnamed", true, {{Named("00:00:00:00:00:01", "")}}, QZ::LTestEngine::kEngineResultFailed,
            {"Enabling bluetooth controller power", "Starting blueooth devices scan",
                "Number of bluetooth devices found: 0"},
            -1},
        {"no adapter", false, {{}}, QZ::LTestEngine::kEngineResultFailed, {"Enabling bluetooth controller power"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwareBench bench;
        ProvidedService provided;
        provided.service->adapter = c.adapter;
        provided.service->passes = c.passes;
        const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_BLUETOOTH");
        EXPECT_EQ(c.engineResult, outcome.engineResult);
        EXPECT_EQ(c.body, outcome.body);
        // A non-negative count means the scan stopped at the first pass with a named device, or
        // never began for lack of an adapter.
        if (c.passesMade >= 0) {
            EXPECT_EQ(c.passesMade, provided.service->listed.load());
        } else {
            // Passes 200 ms apart until the last one began at most 9999 ms after the start.
            EXPECT_EQ(50, provided.service->listed.load());
            // Passes begin at 0, 200, …, 9800 ms, and the next one would begin at 10000 ms, past
            // 9999, so there are 50 passes. That gives 50 × 200000 µs of pass sleep on top of the
            // fixed 500000 µs.
            EXPECT_EQ(500000u + 50u * 200000u, bench.calls.SleptMicroseconds());
        }
        // Without an adapter the run stops after the power attempt, so discovery is never started
        // or stopped.
        const std::vector<std::string> calls = c.adapter
            ? std::vector<std::string>{"SetPowered", "StartDiscovery", "StopDiscovery"}
            : std::vector<std::string>{"SetPowered"};
        EXPECT_EQ(calls, provided.service->calls);
    }
}

// An abort during the scan: no further pass, discovery stopped, "Test was aborted" and the result
// aborted.
TEST(BluetoothTest2Test, AbortDuringTheScanEndsItAsAborted)
{
    HardwareBench bench;
    ProvidedService provided;
    provided.service->passes = {{Named("00:00:00:00:00:01", "")}};
    // 20 ms per pass makes the scan slow enough for the abort to land in the middle of it.
    provided.service->passTime = std::chrono::milliseconds(20);
    QZ::RCPtr<QZ::LTestEngine> engine = bench.registries.Engine("TID_IO_BLUETOOTH");
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    // Two passes made proves the scan is under way before the abort is sent.
    ASSERT_TRUE(QZTest::WaitFor([&] { return provided.service->listed.load() >= 2; }));
    EXPECT_EQ(QZ::kResultOk, engine->Abort());
    ASSERT_TRUE(bench.recorder->DrainCompletions(1));
    EXPECT_EQ(QZ::LTestEngine::kEngineResultAborted, bench.recorder->Last(QZ::NID_TEST_COMPLETED)->result);
    const std::vector<std::string> log = QZTest::Lines(engine->GetLog());
    ASSERT_GE(log.size(), 2u);
    // The abort line is next to last; only one line follows it.
    EXPECT_EQ("Test was aborted", log[log.size() - 2]);
    // Fewer than the 50 passes an uninterrupted scan would make, so the scan really ended early.
    EXPECT_LT(provided.service->listed.load(), 50);
    EXPECT_EQ("StopDiscovery", provided.service->calls.back());
}

// Without the application's service there is nothing to test: the run fails with a line saying so.
TEST(BluetoothTest2Test, FailsWithoutTheApplicationsService)
{
    HardwareBench bench;
    const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_BLUETOOTH");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
    EXPECT_EQ(std::vector<std::string>{"Bluetooth service not available"}, outcome.body);
}

// The test with the real Bluetooth service over the stand-in BlueZ on a private bus, provided as
// the application will. Step by step on one bus: without an adapter the controller never powers
// up; with an unnamed device only, the scan ends without a find; a named device passes with the
// line BlueZ's properties give.
TEST(BluetoothTest2Test, JudgesTheDevicesTheStandInBlueZLists)
{
    QZTest::StderrCapture err;
    QZSim::PrivateBus bus;
    bus.StartBlueZ();
    RCPtr<QZ::VK20::LDBusClient> client = QZ::VK20::LDBusClient::GetInstance();
    ASSERT_TRUE(QZTest::WaitFor([&] { return !client->GetNameOwner("org.bluez", 1000).empty(); }));
    struct Step
    {
        const char* name;
        std::function<void()> change;
        std::int32_t engineResult;
        std::vector<std::string> body;
    };
    // The steps share one bus and build on each other: the adapter and unnamed device added in
    // step 2 are still there in step 3.
    const Step steps[] = {
        {"no adapter", [] {}, QZ::LTestEngine::kEngineResultFailed, {"Enabling bluetooth controller power"}},
        {"unnamed device only",
            [&] {
                CallStandInBlueZ(*client, "/", "org.bluez.Mock", "AddAdapter", {"hci0", "unit"});
                CallStandInBlueZ(*client, "/", "org.bluez.Mock", "AddDevice", {"hci0", "00:00:00:00:00:01", ""});
                SetEmptyDiscoveryFilter(*client);
            },
            QZ::LTestEngine::kEngineResultFailed,
            {"Enabling bluetooth controller power", "Starting blueooth devices scan",
                "Number of bluetooth devices found: 0"}},
        {"named device", [&] { CallStandInBlueZ(*client, "/", "org.bluez.Mock", "AddDevice", {"hci0", "11:22:33:44:55:66", "Speaker"}); },
            QZ::LTestEngine::kEngineResultSucceeded,
            {"Enabling bluetooth controller power", "Starting blueooth devices scan", "11:22:33:44:55:66: Speaker, rssi=-79",
                "Number of bluetooth devices found: 1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        HardwareBench bench;
        // A new service for each step over the same client; the provider captures it by value,
        // keeping it alive until the provider is cleared.
        RCPtr<QZ::VK20::LBluetooth> service = QZ::VK20::LBluetooth::Create(client);
        QZ::VK20::SetBluetoothProvider([service] { return RCPtr<LIBluetooth>(service.Get()); });
        const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_BLUETOOTH");
        // Cleared right after the run, so no later step or test gets this step's service.
        QZ::VK20::SetBluetoothProvider({});
        EXPECT_EQ(step.engineResult, outcome.engineResult);
        EXPECT_EQ(step.body, outcome.body);
        // Stopping discovery may take effect after the run returns, hence the wait.
        EXPECT_TRUE(QZTest::WaitFor([&] { return !service->IsDiscovering(); })) << "discovery is stopped after the scan";
    }
    // The test's reference is dropped before the shared client instance is released.
    client = nullptr;
    QZ::VK20::LDBusClient::ReleaseInstance();
}

} // namespace
