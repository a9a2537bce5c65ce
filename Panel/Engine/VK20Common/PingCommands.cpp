// GCC 12 reports a false "may be used uninitialized" inside the standard library's regex
// compiler when it is inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Panel/Engine/VK20Common/PingCommands.h"

#include <cstdlib>
#include <string>

namespace QZ {
namespace VK20 {
namespace {

const std::regex::flag_type kPatternFlags = std::regex::ECMAScript | std::regex::icase;

// Digits only reach here (the patterns capture \d+), so the conversion cannot fail; a value too
// large for 32 bits is clamped rather than thrown.
std::int32_t ToInt(const std::string& digits)
{
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
}

} // namespace

LIntensivePingCommand::LIntensivePingCommand(const String& target, std::int32_t count, std::int32_t packetSize,
    std::int32_t deadlineSeconds)
    : LGenericExternalCommand(String::Format("ping -I eth0 -c %d -s %d -w %d -A -q %s", count, packetSize,
                                  deadlineSeconds, target.GetCString()),
          "\n")
    , mCount(count)
    , mPacketSize(packetSize)
    , mSummaryRegex("(\\d+) packets transmitted, (\\d+) packets received, (\\d+)% packet loss", kPatternFlags)
    , mRoundTripRegex("round-trip min/avg/max = ([0-9]*\\.?[0-9]+)/([0-9]*\\.?[0-9]+)/([0-9]*\\.?[0-9]+) ms",
          kPatternFlags)
{
}

void LIntensivePingCommand::OnTokenizingStarted()
{
    LGenericExternalCommand::OnTokenizingStarted();
    mPassed = false;
    mPacketsTransmitted = 0;
    mPacketsReceived = 0;
    mPacketLossPercent = 0;
}

void LIntensivePingCommand::OnTokenizingCompleted() { LGenericExternalCommand::OnTokenizingCompleted(); }

void LIntensivePingCommand::OnOutputToken(const String& token)
{
    if (!mPassed) {
        const std::string line = token.GetCString();
        std::smatch match;
        if (std::regex_search(line, match, mSummaryRegex)) {
            mPacketsTransmitted = ToInt(match[1].str());
            mPacketsReceived = ToInt(match[2].str());
            mPacketLossPercent = ToInt(match[3].str());
            mPassed = mPacketLossPercent == 0;
        } else {
            // The round-trip line is recognised but carries nothing the verdict needs.
            std::regex_search(line, match, mRoundTripRegex);
        }
    }
    LGenericExternalCommand::OnOutputToken(token);
}

LPingCommand::LPingCommand(const String& target)
    : LGenericExternalCommand(String::Format("ping -I eth0 -c 4 %s", target.GetCString()), "\n")
{
}

void LPingCommand::OnTokenizingStarted()
{
    LGenericExternalCommand::OnTokenizingStarted();
    mReplyReceived = false;
}

void LPingCommand::OnTokenizingCompleted() { LGenericExternalCommand::OnTokenizingCompleted(); }

void LPingCommand::OnOutputToken(const String& token)
{
    if (!mReplyReceived) {
        const std::string line = token.GetCString();
        mReplyReceived = line.find("bytes from") != std::string::npos && line.find("seq=") != std::string::npos &&
                         line.find("ttl=") != std::string::npos && line.find("time=") != std::string::npos;
    }
    LGenericExternalCommand::OnOutputToken(token);
}

} // namespace VK20
} // namespace QZ
