/*
 * Runs the WiFi module test as a fixed sequence in RunTest. Each check or command either ends the
 * test with failure or moves on, and the sequence closes with up to three listings of the network
 * manager's services, with waits from AttemptDelayMs. Commands in the test go through the
 * ExternalCommandExecuter base via Run. RestartWirelessServices is a free helper that runs its
 * commands directly and ignores their results.
 */
#include "Panel/Engine/VK20Common/WiFiCMTest.h"

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "Panel/Engine/VK20Common/Platform/VK20Network.h"

#include <cmath>
#include <cstdlib>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kClockRateFile = "/sys/kernel/debug/clk/sdio0_sample/clk_rate";
constexpr long kMinimumClockRate = 25000000;
constexpr int kListingAttempts = 3;

} // namespace

LWiFiCMTest::~LWiFiCMTest() { LThreadedTest::Abort(); }

std::uint32_t LWiFiCMTest::AttemptDelayMs(int attempt)
{
    // Truncated toward zero: attempt 1 waits 1000 ms, attempt 2 waits 2718 ms and attempt 3 waits
    // 7389 ms.
    return static_cast<std::uint32_t>(std::exp(static_cast<double>(attempt - 1)) * 1000.0);
}

bool LWiFiCMTest::Run(const char* commandLine, std::int32_t& status)
{
    ExternalCommand command(String(commandLine), true);
    return ExecuteCommand(command, status);
}

std::int32_t LWiFiCMTest::RunTest()
{
    IHardwareTestCalls& calls = GetHardwareTestCalls();
    LogMessage("Checking sdio0 clock rate");
    String rateText;
    // An unreadable rate file skips the clock check instead of failing; text that strtol cannot
    // parse gives 0 and fails against the 25 MHz minimum.
    if (ReadFileToString(kClockRateFile, rateText)) {
        const long rate = std::strtol(rateText.GetCString(), nullptr, 10);
        LogMessage(String::Format("sdio0 clock rate is %d, required >= %d", static_cast<int>(rate),
            static_cast<int>(kMinimumClockRate)));
        if (rate < kMinimumClockRate)
            return kResultFailed;
    } else {
        LogMessage(String::Format("Failed to read %s", kClockRateFile));
        LogMessage("Checking sdio0 clock rate skipped");
    }

    LogMessage("Checking for wlan0 interface");
    std::int32_t status = -1;
    // Run returning false fails the test; after that, a zero exit status is what proves the
    // interface exists.
    if (!Run("ip link show wlan0", status))
        return kResultFailed;
    if (status != 0) {
        LogMessage("Could not find wlan0 interface");
        return kResultFailed;
    }
    LogMessage("Disabling all rfkill devices");
    SetAllRfkillSoftBlocked(false);
    // For these commands only whether they ran counts; their exit statuses are not checked.
    if (!Run("systemctl restart connman", status))
        return kResultFailed;
    calls.Sleep(*this, 3000000u);
    if (!Run("connmanctl enable wifi", status))
        return kResultFailed;
    calls.Sleep(*this, 1000000u);
    if (!Run("connmanctl scan wifi", status))
        return kResultFailed;
    calls.Sleep(*this, 1000000u);

    std::int32_t result = kResultFailed;
    for (int attempt = 1; attempt <= kListingAttempts; ++attempt) {
        const std::uint32_t delay = AttemptDelayMs(attempt);
        LogMessage(String::Format("Attempt #%d, delay %d ms", attempt, static_cast<int>(delay)));
        // The delay is widened to 64 bits before it is scaled to microseconds.
        calls.Sleep(*this, std::uint64_t{delay} * 1000u);
        ExternalCommand services(String("connmanctl services"), true);
        std::int32_t servicesStatus = -1;
        // Reset on each attempt, so the value returned is that of the last attempt unless one of
        // them found a network.
        result = kResultFailed;
        if (ExecuteCommand(services, servicesStatus) && servicesStatus >= 0) {
            // A service name containing "wifi_" anywhere in the output counts as a found network.
            if (services.GetOutput().Find("wifi_") >= 0) {
                LogMessage("Some WiFi networks found");
                result = kResultSucceeded;
                break;
            }
            LogMessage("No WiFi networks found");
        }
    }
    return result;
}

void RestartWirelessServices()
{
    for (const char* line : {"systemctl restart bluetooth", "systemctl restart connman", "connmanctl enable wifi",
             "connmanctl scan wifi"}) {
        ExternalCommand command{String(line), true};
        command.Execute();
    }
}

} // namespace VK20
} // namespace QZ
