#pragma once
// The WiFi module's test: checks the sdio0 sample clock and that "wlan0" exists, lifts every radio
// soft block, restarts the network manager, enables WiFi and scans, and passes when the network
// manager lists at least one WiFi network (three looks, further apart each time).

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/Engine/VK20Common/ExternalCommandExecuter.h"

namespace QZ {
namespace VK20 {

class LWiFiCMTest : public LThreadedTest, public ExternalCommandExecuter<LWiFiCMTest>
{
public:
    LWiFiCMTest() = default;
    ~LWiFiCMTest() override;

    std::int32_t RunTest() override;

    // The wait before listing attempt k (1 to 3): e^(k-1) seconds in whole milliseconds.
    static std::uint32_t AttemptDelayMs(int attempt);

private:
    // Runs a command line through the executer; false when it did not run.
    bool Run(const char* commandLine, std::int32_t& status);
};

// Restarts the Bluetooth daemon and the network manager and lets WiFi scan, without waiting or
// looking at the outcome.
void RestartWirelessServices();

} // namespace VK20
} // namespace QZ
