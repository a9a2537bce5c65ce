/*
 * Keeps one process-wide Bluetooth provider behind a mutex and runs the Bluetooth test. RunTest
 * takes the service from the provider, switches the controller's power on, pauses and checks it,
 * then starts discovery. It polls the device list, pausing between polls, until a named device
 * turns up, the scan limit passes or an abort is requested. Discovery is stopped on every path
 * that started it, and Abort wakes the held interface-up command before the base class abort.
 */
#include "Panel/Engine/VK20Common/BluetoothTest2.h"

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"

#include <mutex>

namespace QZ {
namespace VK20 {
namespace {

// Checked with <=, so a poll still starts when exactly 9999 ms have passed; the last poll can
// begin just under ten seconds after discovery started.
constexpr std::uint64_t kScanLimitMs = 9999;

std::mutex& ProviderLock()
{
    // Created with new and never deleted, so the lock and the provider are never destroyed, not
    // even during static destruction at exit.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

BluetoothProvider& Provider()
{
    static BluetoothProvider* provider = new BluetoothProvider();
    return *provider;
}

std::uint64_t MillisecondsBetween(const timespec& start, const timespec& end)
{
    const double seconds = ElapsedSeconds(start, end);
    return seconds <= 0.0 ? 0u : static_cast<std::uint64_t>(seconds * 1000.0);
}

} // namespace

void SetBluetoothProvider(BluetoothProvider provider)
{
    std::lock_guard<std::mutex> hold(ProviderLock());
    Provider() = std::move(provider);
}

RCPtr<LIBluetooth> GetApplicationBluetooth()
{
    // The provider is copied under the lock and called after the lock is released. A slow provider
    // therefore does not block SetBluetoothProvider, and a provider that calls it does not
    // deadlock on the non-recursive mutex.
    BluetoothProvider provider;
    {
        std::lock_guard<std::mutex> hold(ProviderLock());
        provider = Provider();
    }
    return provider ? provider() : RCPtr<LIBluetooth>();
}

LBluetoothTest2::LBluetoothTest2()
    : mInterfaceUpCommand(new LBluetoothInterfaceUpCommand())
{
    mInterfaceUpCommand->SetOwnerSink(static_cast<IExternalCommandOutputSink*>(this));
}

LBluetoothTest2::~LBluetoothTest2() { LBluetoothTest2::Abort(); }

bool LBluetoothTest2::Abort()
{
    if (mInterfaceUpCommand)
        mInterfaceUpCommand->Wakeup();
    return LThreadedTest::Abort();
}

std::int32_t LBluetoothTest2::RunTest()
{
    IHardwareTestCalls& calls = GetHardwareTestCalls();
    RCPtr<LIBluetooth> bluetooth = GetApplicationBluetooth();
    if (!bluetooth) {
        // The application makes the service at start-up; without it there is nothing to test.
        LogMessage("Bluetooth service not available");
        return kResultFailed;
    }
    LogMessage("Enabling bluetooth controller power");
    bluetooth->SetPowered(true);
    calls.Sleep(*this, 500000u);
    if (!bluetooth->IsPowered())
        return kResultFailed;

    LogMessage("Starting blueooth devices scan");
    bluetooth->StartDiscovery();
    const timespec start = calls.MonotonicNow();
    std::int32_t found = 0;
    std::uint64_t elapsed = 0;
    while (!IsAbortRequested() && elapsed <= kScanLimitMs && found == 0) {
        std::vector<RCPtr<LIBluetoothDevice>> devices = bluetooth->GetDevices();
        // Every named device of the same poll is logged and counted, so found can exceed 1 even
        // though the loop ends after the first poll that finds any.
        for (const RCPtr<LIBluetoothDevice>& device : devices) {
            const String address = device->GetAddress();
            const String name = device->GetName();
            const std::int16_t rssi = device->GetRSSI();
            if (name.IsEmpty())
                continue;
            LogMessage(String::Format("%s: %s, rssi=%hd", address.GetCString(), name.GetCString(), rssi));
            ++found;
        }
        if (found == 0) {
            calls.Sleep(*this, 200000u);
            elapsed = MillisecondsBetween(start, calls.MonotonicNow());
        }
    }
    bluetooth->StopDiscovery();
    if (IsAbortRequested()) {
        LogMessage("Test was aborted");
        return kResultAborted;
    }
    LogMessage(String::Format("Number of bluetooth devices found: %d", found));
    return found > 0 ? kResultSucceeded : kResultFailed;
}

} // namespace VK20
} // namespace QZ
