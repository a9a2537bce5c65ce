#pragma once
// The board's two network interfaces (link state, speed, duplex, IPv4 addresses, the default
// gateway) and its radio switches (rfkill soft blocks). Free functions, caller's thread, no state;
// an out value is written only on success (the address list is cleared first).

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

enum NetworkInterface
{
    kNetworkEthernet = 0,
    kNetworkWiFi = 1
};

enum NetworkLinkState
{
    kNetworkLinkUp = 0,
    kNetworkLinkDown = 1
};

enum NetworkLinkDuplex
{
    kNetworkDuplexHalf = 0,
    kNetworkDuplexFull = 1
};

// "eth0", "wlan0", or the empty text.
String GetNetworkInterfaceName(int networkInterface);
bool GetNetworkAttributePath(const String& interfaceName, const String& attribute, String& path);
bool ReadNetworkAttribute(const String& interfaceName, const String& attribute, String& text);
bool GetNetworkLinkState(const String& interfaceName, int& state);
bool GetNetworkLinkSpeed(const String& interfaceName, std::int32_t& speed);
bool GetNetworkLinkDuplex(const String& interfaceName, int& duplex);
String NetworkLinkStateToString(int state);
String NetworkLinkDuplexToString(int duplex);
// The interface's IPv4 addresses (lowest byte = first octet), in the system's order.
bool GetIPv4Addresses(const String& interfaceName, Array<unsigned int>& addresses);
// The gateway of the first default route of "/proc/net/route".
bool GetDefaultGateway(std::uint32_t& gateway);

bool ListRfkillDevices(StringArray& devices);
// Refused off the board.
bool SetRfkillSoftBlocked(const String& devicePath, bool blocked);
bool SetAllRfkillSoftBlocked(bool blocked);

} // namespace VK20
} // namespace QZ
