/*
 * Reads the state of the board's network interfaces from the kernel and sets the radios' rfkill
 * soft blocks. Per-interface attributes come from files under /sys/class/net through
 * ReadNetworkAttribute, which GetNetworkAttributePath and ReadFileToString serve. IPv4 addresses
 * come from getifaddrs, and the default gateway from the routing table text. Attribute texts map
 * to enum values by matching against tables indexed by those values, so the enum numbering and the
 * table order must agree.
 */
#include "Panel/Engine/VK20Common/Platform/VK20Network.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kNetClass = "/sys/class/net";
constexpr const char* kRouteTable = "/proc/net/route";
constexpr const char* kRfkillClass = "/sys/class/rfkill";
constexpr const char* kDefaultDestination = "00000000";
// Indexed by NetworkInterface; the order must follow the enum.
const char* const kInterfaceNames[] = {"eth0", "wlan0"};
const char* const kLinkStateTexts[] = {"up", "down"};
const char* const kDuplexTexts[] = {"half", "full"};
constexpr const char* kUnknownText = "<unknown>";

} // namespace

String GetNetworkInterfaceName(int networkInterface)
{
    // The range check keeps other values from indexing past the two-entry table.
    if (networkInterface == kNetworkEthernet || networkInterface == kNetworkWiFi)
        return kInterfaceNames[networkInterface];
    return String();
}

bool GetNetworkAttributePath(const String& interfaceName, const String& attribute, String& path)
{
    // "eth0" and "operstate" give "/sys/class/net/eth0/operstate". The path is not checked, so
    // this always returns true.
    path = String::Format("%s/%s/%s", kNetClass, interfaceName.GetCString(), attribute.GetCString());
    return true;
}

bool ReadNetworkAttribute(const String& interfaceName, const String& attribute, String& text)
{
    String path;
    GetNetworkAttributePath(interfaceName, attribute, path);
    return ReadFileToString(path, text);
}

bool GetNetworkLinkState(const String& interfaceName, int& state)
{
    String text;
    if (!ReadNetworkAttribute(interfaceName, "operstate", text))
        return false;
    // Only an exact match with "up" or "down" sets state. Any other operstate text returns false
    // and leaves state untouched.
    for (int candidate = kNetworkLinkUp; candidate <= kNetworkLinkDown; ++candidate) {
        if (text == kLinkStateTexts[candidate]) {
            state = candidate;
            return true;
        }
    }
    return false;
}

bool GetNetworkLinkSpeed(const String& interfaceName, std::int32_t& speed)
{
    String text;
    if (!ReadNetworkAttribute(interfaceName, "speed", text))
        return false;
    // strtol turns text that is not a number into 0, and the call still returns true; "1000" gives
    // 1000.
    speed = static_cast<std::int32_t>(std::strtol(text.GetCString(), nullptr, 10));
    return true;
}

bool GetNetworkLinkDuplex(const String& interfaceName, int& duplex)
{
    String text;
    if (!ReadNetworkAttribute(interfaceName, "duplex", text))
        return false;
    for (int candidate = kNetworkDuplexHalf; candidate <= kNetworkDuplexFull; ++candidate) {
        if (text == kDuplexTexts[candidate]) {
            duplex = candidate;
            return true;
        }
    }
    return false;
}

String NetworkLinkStateToString(int state)
{
    // Values outside the enum give "<unknown>" instead of indexing the table.
    return state == kNetworkLinkUp || state == kNetworkLinkDown ? kLinkStateTexts[state] : kUnknownText;
}

String NetworkLinkDuplexToString(int duplex)
{
    return duplex == kNetworkDuplexHalf || duplex == kNetworkDuplexFull ? kDuplexTexts[duplex] : kUnknownText;
}

bool GetIPv4Addresses(const String& interfaceName, Array<unsigned int>& addresses)
{
    addresses.Clear();
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        gDebugTracer.TraceLine(-1, "getifaddrs() failed: errno=%d", errno);
        return false;
    }
    // Entries with no address are skipped. Only AF_INET entries of the named interface count.
    // s_addr is kept without byte-order conversion, which is the form FormatIPv4Address expects.
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr)
            continue;
        if (std::strcmp(entry->ifa_name, interfaceName.GetCString()) != 0 || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
        addresses.Append(static_cast<unsigned int>(address->sin_addr.s_addr));
    }
    // An interface with no IPv4 address still returns true, with an empty array.
    freeifaddrs(list);
    return true;
}

bool GetDefaultGateway(std::uint32_t& gateway)
{
    std::ifstream table(BoardPath(kRouteTable));
    std::string line;
    // The first line is the column header row; an empty or unreadable table returns false.
    if (!std::getline(table, line))
        return false;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name, destination, via;
        // A line with fewer than three fields ends the search with false, even if a later line
        // holds the default route.
        if (!(fields >> name >> destination >> via))
            return false;
        if (destination == kDefaultDestination) {
            // The gateway column is hexadecimal: "0101A8C0" becomes 0x0101A8C0, which
            // FormatIPv4Address shows as 192.168.1.1.
            gateway = static_cast<std::uint32_t>(std::strtoul(via.c_str(), nullptr, 16));
            return true;
        }
    }
    return false;
}

bool ListRfkillDevices(StringArray& devices)
{
    return ListDirectory(kRfkillClass, false, true, "rfkill", devices);
}

bool SetRfkillSoftBlocked(const String& devicePath, bool blocked)
{
    // Writes "1" to block or "0" to unblock into the device's "soft" file.
    return WriteStringToFile(String::Format("%s/soft", devicePath.GetCString()), String::Format("%d", blocked ? 1 : 0));
}

bool SetAllRfkillSoftBlocked(bool blocked)
{
    StringArray devices;
    if (!ListRfkillDevices(devices))
        return false;
    // The loop goes on after a failure so that every device is tried. The result is true only when
    // every write worked, and also when there are no devices.
    bool all = true;
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i) {
        if (!SetRfkillSoftBlocked(devices.GetAt(i), blocked))
            all = false;
    }
    return all;
}

} // namespace VK20
} // namespace QZ
