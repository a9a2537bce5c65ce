/*
 * Runs the Ethernet test. Body asks connmanctl for its services, disconnects each wifi service and
 * connects each ethernet service it lists, then pauses. It then requires a readable link state and
 * a link speed of exactly 1000 Mbit/s, logs the MAC and IPv4 addresses, finds the default gateway
 * and runs the ping command ten times against it. The ping command is stored in mPingCommandRCPtr
 * under mPingCommandMutex so that Abort can wake it while it runs; RunTest clears it once Body
 * returns.
 */
#include "Panel/Engine/VK20Common/EthernetTestImpl.h"

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "Panel/Engine/VK20Common/Platform/VK20MACAddress.h"
#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"
#include "Panel/Engine/VK20Common/Platform/VK20Network.h"

#include <cctype>
#include <string>
#include <vector>

namespace QZ {
namespace VK20 {
namespace {

constexpr int kPingRuns = 10;
// Compared for equality, so a link at 100 or 10000 Mbit/s fails as well.
constexpr std::int32_t kRequiredSpeed = 1000;

// Runs connmanctl with its arguments as given (no shell); the output goes to the trace only.
String RunConnman(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"connmanctl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ExternalCommand command(argv, true);
    command.Execute();
    // Execute's result is not looked at. A command that does not start leaves the output empty, so
    // no service lines are found and nothing is changed.
    return command.GetOutput();
}

} // namespace

LEthernetTestImpl::~LEthernetTestImpl() { LEthernetTestImpl::Abort(); }

// Takes the last blank-separated word after trailing blanks are stripped. For "*AO Home
// wifi_0a1b_4e_managed_psk\r" and kind "wifi" the name is "wifi_0a1b_4e_managed_psk", which passes
// because it starts with "wifi_", is longer than that prefix and holds only letters, digits and
// underscores. A name with a dash or dot, or a line of blanks only, gives empty.
String LEthernetTestImpl::ServiceOfKind(const String& line, const char* kind)
{
    const std::string text = line.GetCString();
    const size_t end = text.find_last_not_of(" \t\r");
    if (end == std::string::npos)
        return String();
    const size_t start = text.find_last_of(" \t", end);
    // With no blank before the word, start is npos and the whole line up to end is taken.
    const std::string name = text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    const std::string prefix = std::string(kind) + "_";
    // The <= rejects a bare prefix: "wifi_" alone is not a service name.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return String();
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return String();
    }
    return String(name.c_str());
}

bool LEthernetTestImpl::Abort()
{
    {
        // Held across the check and Wakeup so RunTest cannot drop the command between them.
        std::lock_guard<std::recursive_mutex> hold(mPingCommandMutex);
        if (mPingCommandRCPtr)
            mPingCommandRCPtr->Wakeup();
    }
    return LThreadedTest::Abort();
}

std::int32_t LEthernetTestImpl::RunTest()
{
    // Body returns from many points; the command is released here once for all of them, after
    // which Abort finds nothing to wake.
    const std::int32_t result = Body();
    std::lock_guard<std::recursive_mutex> hold(mPingCommandMutex);
    mPingCommandRCPtr = RCPtr<LIntensivePingCommand>();
    return result;
}

std::int32_t LEthernetTestImpl::Body()
{
    LogMessage("Disconnecting any connman wifi services");
    const String services = RunConnman({"services"});
    StringArray lines;
    services.Tokenize(lines, "\n");
    // Every listed service of the kind, in order: logged with the verb and handed to connmanctl.
    const auto forEachService = [&](const char* kind, const char* verb, const char* action) {
        for (std::uint32_t i = 0; i < lines.GetCount(); ++i) {
            const String name = ServiceOfKind(lines.GetAt(i), kind);
            if (name.IsEmpty())
                continue;
            LogMessage(String(verb) + " service \"" + name + "\"");
            RunConnman({action, name.GetCString()});
        }
    };
    // WiFi services are disconnected before Ethernet is connected, all from the one services
    // listing taken above.
    forEachService("wifi", "Disconnecting", "disconnect");
    LogMessage("Connecting connman ethernet service");
    forEachService("ethernet", "Connecting", "connect");
    GetHardwareTestCalls().Sleep(*this, 2000000u);

    const String interfaceName = GetNetworkInterfaceName(kNetworkEthernet);
    int state = 0;
    // Only whether the state can be read decides here; a failed read fails the test.
    if (!GetNetworkLinkState(interfaceName, state)) {
        LogMessage("Failed to get ethernet link state");
        return kResultFailed;
    }
    std::int32_t speed = 0;
    if (!GetNetworkLinkSpeed(interfaceName, speed)) {
        LogMessage("Failed to get ethernet link speed");
        return kResultFailed;
    }
    LogMessage(String::Format("Ethernet link speed: %d Mbit/s", speed));
    if (speed != kRequiredSpeed)
        return kResultFailed;

    // The same array receives both addresses. MAC and IPv4 lookups only log on failure and never
    // fail the test.
    Array<unsigned char> mac;
    if (GetCurrentMACAddress(interfaceName, mac))
        LogMessage(String::Format("Ethernet interface current MAC address: %s", FormatMACAddress(mac).GetCString()));
    else
        LogMessage("Failed to get current MAC address of ethernet interface");
    if (GetPermanentMACAddress(interfaceName, mac))
        LogMessage(String::Format("Ethernet interface permanent MAC address: %s", FormatMACAddress(mac).GetCString()));
    else
        LogMessage("Failed to get permanent MAC address of ethernet interface");
    Array<unsigned int> addresses;
    if (!GetIPv4Addresses(interfaceName, addresses)) {
        LogMessage("Failed to get IPv4 addresses of ethernet interface");
    } else if (addresses.GetCount() == 0) {
        LogMessage("No IPv4 address assigned for ethernet interface");
    } else {
        for (std::uint32_t i = 0; i < addresses.GetCount(); ++i)
            LogMessage(String::Format("Ethernet interface IPv4 address: %s",
                FormatIPv4Address(addresses.GetAt(i)).GetCString()));
    }

    std::uint32_t gateway = 0;
    // Without a gateway there is nothing to ping, so the result is inconclusive rather than
    // failed.
    if (!GetDefaultGateway(gateway)) {
        LogMessage("Failed to find default gateway");
        return kResultInconclusive;
    }
    const String gatewayText = FormatIPv4Address(gateway);
    LogMessage(String::Format("Found default gateway: %s", gatewayText.GetCString()));

    RCPtr<LIntensivePingCommand> command;
    {
        std::lock_guard<std::recursive_mutex> hold(mPingCommandMutex);
        // A new command is made for each run of the test and stored under the lock so Abort can
        // wake it. Its output reaches this test through the owner sink, and the local copy lets
        // the runs proceed without holding the lock.
        mPingCommandRCPtr = RCPtr<LIntensivePingCommand>(new LIntensivePingCommand(gatewayText, 100, 65000, 2));
        mPingCommandRCPtr->SetOwnerSink(static_cast<IExternalCommandOutputSink*>(this));
        command = mPingCommandRCPtr;
    }
    if (!command)
        return kResultFailed;
    for (int run = 1; run <= kPingRuns; ++run) {
        LogMessage(String::Format("=============== Ping test run #%d ===============", run));
        LogMessage(String::Format("Executing command: %s", command->GetCommand().GetCString()));
        // A command that cannot run ends the test at once. Otherwise the loss is logged before
        // Succeeded decides, so a failed run still shows its figure.
        if (!command->Execute())
            return kResultFailed;
        LogMessage(String::Format("Lost packets: %d %%", command->GetPacketLossPercent()));
        if (!command->Succeeded())
            return kResultFailed;
    }
    return kResultSucceeded;
}

} // namespace VK20
} // namespace QZ
