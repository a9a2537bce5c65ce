#pragma once
// The Ethernet port's test: makes the network manager use the wired connection instead of WiFi,
// checks that the link came up at gigabit speed, logs the interface's addresses and the default
// gateway, then sends ten bursts of large pings to the gateway; any loss fails the test.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/Engine/VK20Common/ExternalCommandExecuter.h"
#include "Panel/Engine/VK20Common/PingCommands.h"

#include <mutex>

namespace QZ {
namespace VK20 {

class LEthernetTestImpl : public LThreadedTest, public ExternalCommandExecuter<LEthernetTestImpl>
{
public:
    LEthernetTestImpl() = default;
    ~LEthernetTestImpl() override;

    bool Abort() override;
    std::int32_t RunTest() override;

    // The connman service named at the end of a "connmanctl services" line, when it is a service
    // of that kind ("wifi" or "ethernet") with a well-formed identifier; else empty. The rest of
    // the line (the network's name, chosen by whoever runs it) is never used.
    static String ServiceOfKind(const String& line, const char* kind);

private:
    std::int32_t Body();

    RCPtr<LIntensivePingCommand> mPingCommandRCPtr;
    std::recursive_mutex mPingCommandMutex;
};

} // namespace VK20
} // namespace QZ
