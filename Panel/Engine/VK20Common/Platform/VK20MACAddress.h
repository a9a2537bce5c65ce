#pragma once
// The board's Ethernet MAC address: the current one of the interface (read from sysfs, set with
// ifconfig) and the permanent one in the boot-loader environment ("ethaddr", written with
// fw_setenv, read with fw_printenv). Free functions, caller's thread; they block while the tools run.

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {
namespace VK20 {

enum MACAddressKind
{
    kMACAddressCurrent = 0,
    kMACAddressPermanent = 1
};

// "00:1A:2B:3C:4D:5E": upper-case pairs joined by ":".
String FormatMACAddress(const Array<unsigned char>& address);
// True when six pairs were read; the array always ends with six bytes (unmatched ones 0).
bool ParseMACAddress(const String& text, Array<unsigned char>& address);
// Whether an address may be written into the unit: six bytes, not all zero, not multicast.
bool IsAssignableMACAddress(const Array<unsigned char>& address);

bool GetMACAddress(const String& interfaceName, int kind, Array<unsigned char>& address);
bool SetMACAddress(const String& interfaceName, int kind, const Array<unsigned char>& address);
bool GetCurrentMACAddress(const String& interfaceName, Array<unsigned char>& address);
// Always acts on eth0; brings it up again whatever happened. Refuses unassignable addresses.
bool SetCurrentMACAddress(const String& interfaceName, const Array<unsigned char>& address);
bool GetPermanentMACAddress(const String& interfaceName, Array<unsigned char>& address);
// Refuses unassignable addresses; true only when fw_setenv exited with status 0. The tools run
// with argument vectors, without a shell.
bool SetPermanentMACAddress(const String& interfaceName, const Array<unsigned char>& address);

} // namespace VK20
} // namespace QZ
