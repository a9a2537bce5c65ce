#pragma once
// The ping tool on the Ethernet interface, judged line by line while it runs.
// LIntensivePingCommand sends a burst of large packets and passes when the summary line reports no
// loss; LPingCommand sends four echo requests and passes on the first reply line. The tool's exit
// status plays no part in either verdict.

#include "Panel/Engine/VK20Common/ExternalCommandExecuter.h"

#include <cstdint>
#include <regex>

namespace QZ {
namespace VK20 {

class LIntensivePingCommand : public LGenericExternalCommand
{
public:
    // "ping -I eth0 -c <count> -s <packetSize> -w <deadlineSeconds> -A -q <target>"
    LIntensivePingCommand(const String& target, std::int32_t count, std::int32_t packetSize, std::int32_t deadlineSeconds);

    bool Succeeded() const override { return mPassed; }
    std::int32_t GetPacketLossPercent() const { return mPacketLossPercent; }
    std::int32_t GetPacketsTransmitted() const { return mPacketsTransmitted; }
    std::int32_t GetPacketsReceived() const { return mPacketsReceived; }

    void OnTokenizingStarted() override;
    void OnTokenizingCompleted() override;
    void OnOutputToken(const String& token) override;

private:
    // The run's settings, as written into its command line (nothing reads them back).
    [[maybe_unused]] std::int32_t mCount;
    [[maybe_unused]] std::int32_t mPacketSize;
    std::regex mSummaryRegex;
    std::regex mRoundTripRegex;
    bool mPassed = false;
    std::int32_t mPacketsTransmitted = 0;
    std::int32_t mPacketsReceived = 0;
    std::int32_t mPacketLossPercent = 0;
};

class LPingCommand : public LGenericExternalCommand
{
public:
    // "ping -I eth0 -c 4 <target>"
    explicit LPingCommand(const String& target);

    bool Succeeded() const override { return mReplyReceived; }

    void OnTokenizingStarted() override;
    void OnTokenizingCompleted() override;
    void OnOutputToken(const String& token) override;

private:
    bool mReplyReceived = false;
};

} // namespace VK20
} // namespace QZ
