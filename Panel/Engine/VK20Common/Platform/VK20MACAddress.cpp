/*
 * Reads and writes the board's Ethernet MAC address in two places: the live address of the
 * interface, and the boot-loader variable that holds the permanent one. GetMACAddress and
 * SetMACAddress pick between the current and permanent functions by kind. Every value is turned
 * into and out of text by FormatMACAddress and ParseMACAddress. Both setters check the address
 * with IsAssignableMACAddress first, then ask MayRunBoardCommand, and run a tool only when both
 * allow it.
 */
#include "Panel/Engine/VK20Common/Platform/VK20MACAddress.h"

#include "Panel/Engine/VK20Common/ExternalCommand.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"
#include "Panel/Engine/VK20Common/Platform/VK20Network.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace QZ {
namespace VK20 {
namespace {

// The sscanf format in ParseMACAddress reads exactly this many pairs, and IsAssignableMACAddress
// requires this count.
constexpr std::uint32_t kMACAddressLength = 6;
constexpr const char* kEthaddrKey = "ethaddr=";
constexpr const char* kVK20MACAddressBlanks = " \t\r\n";

// Runs a tool with its arguments (no shell) and echo on; true when it started and its output was
// read to the end.
bool Ran(const std::vector<std::string>& argv)
{
    ExternalCommand command(argv, true);
    return command.Execute();
}

} // namespace

String FormatMACAddress(const Array<unsigned char>& address)
{
    String text;
    // The colon goes only between bytes: {0x00, 0x1A} gives "00:1A", and an empty array gives
    // empty text.
    for (std::uint32_t i = 0; i < address.GetCount(); ++i) {
        text.Append(String::Format("%02X", static_cast<unsigned>(address.GetAt(i))));
        if (i + 1 < address.GetCount())
            text.AppendChar(':');
    }
    return text;
}

bool ParseMACAddress(const String& text, Array<unsigned char>& address)
{
    address.Clear();
    unsigned char bytes[kMACAddressLength] = {};
    // sscanf stops at the first mismatch, so "00:1A:2B" gives matched=3 and the bytes 00 1A 2B 00
    // 00 00, and the call returns false. Empty text gives EOF (-1). %X also accepts lower-case
    // digits.
    int matched = std::sscanf(text.GetCString(), "%02hhX:%02hhX:%02hhX:%02hhX:%02hhX:%02hhX", &bytes[0], &bytes[1],
        &bytes[2], &bytes[3], &bytes[4], &bytes[5]);
    for (unsigned char b : bytes)
        address.Append(b);
    gDebugTracer.TraceLine(-1, "Parsed address string %s: matched=%d", text.GetCString(), matched);
    return matched == static_cast<int>(kMACAddressLength);
}

bool IsAssignableMACAddress(const Array<unsigned char>& address)
{
    // Bit 0 of the first octet is the Ethernet group (multicast) bit, so 01:00:5E:00:00:01 is
    // refused and 00:1A:2B:3C:4D:5E passes.
    return address.GetCount() == kMACAddressLength && !IsAllZero(address) && (address.GetAt(0) & 0x01) == 0;
}

bool GetMACAddress(const String& interfaceName, int kind, Array<unsigned char>& address)
{
    // Any kind other than the two enum values returns false and leaves the address untouched.
    switch (kind) {
    case kMACAddressCurrent:
        return GetCurrentMACAddress(interfaceName, address);
    case kMACAddressPermanent:
        return GetPermanentMACAddress(interfaceName, address);
    default:
        return false;
    }
}

bool SetMACAddress(const String& interfaceName, int kind, const Array<unsigned char>& address)
{
    switch (kind) {
    case kMACAddressCurrent:
        return SetCurrentMACAddress(interfaceName, address);
    case kMACAddressPermanent:
        return SetPermanentMACAddress(interfaceName, address);
    default:
        return false;
    }
}

bool GetCurrentMACAddress(const String& interfaceName, Array<unsigned char>& address)
{
    String text;
    // The sysfs text, such as "00:1a:2b:3c:4d:5e" followed by a newline, parses as is, because
    // sscanf stops after the sixth pair.
    if (!ReadNetworkAttribute(interfaceName, "address", text))
        return false;
    return ParseMACAddress(text, address);
}

bool SetCurrentMACAddress(const String& /*interfaceName*/, const Array<unsigned char>& address)
{
    if (!IsAssignableMACAddress(address)) {
        gDebugTracer.TraceLine(1, "SetCurrentMACAddress: refused address %s", FormatMACAddress(address).GetCString());
        return false;
    }
    if (!MayRunBoardCommand("ifconfig eth0"))
        return false;
    bool result = false;
    // The hardware address is changed only when "down" succeeded. The "up" below runs in every
    // case, so a failed change does not leave eth0 down. The result reflects only the "hw ether"
    // step.
    if (Ran({"ifconfig", "eth0", "down"}))
        result = Ran({"ifconfig", "eth0", "hw", "ether", FormatMACAddress(address).GetCString()});
    Ran({"ifconfig", "eth0", "up"});
    return result;
}

bool GetPermanentMACAddress(const String& /*interfaceName*/, Array<unsigned char>& address)
{
    ExternalCommand command(String("fw_printenv ethaddr"), true);
    // A tool that failed (variable unset, environment unreadable) has no address to give.
    if (!command.Execute() || command.GetExitStatus() != 0)
        return false;
    String output = command.GetOutput();
    if (output.Find(kEthaddrKey) < 0)
        return false;
    // Mid skips the key's length from the start of the output. With "ethaddr=00:1A:2B:3C:4D:5E"
    // and a newline, the value starts at the first pair, and the trims drop the newline.
    String value = TrimLeft(output.Mid(static_cast<int>(std::strlen(kEthaddrKey))), kVK20MACAddressBlanks)
                       .TrimRight(kVK20MACAddressBlanks);
    return ParseMACAddress(value, address);
}

bool SetPermanentMACAddress(const String& /*interfaceName*/, const Array<unsigned char>& address)
{
    if (!IsAssignableMACAddress(address)) {
        gDebugTracer.TraceLine(1, "SetPermanentMACAddress: refused address %s", FormatMACAddress(address).GetCString());
        return false;
    }
    if (!MayRunBoardCommand("fw_setenv ethaddr"))
        return false;
    // The environment holds the address only when the tool says so (exit status 0).
    ExternalCommand command(std::vector<std::string>{"fw_setenv", "ethaddr", FormatMACAddress(address).GetCString()}, true);
    return command.Execute() && command.GetExitStatus() == 0;
}

} // namespace VK20
} // namespace QZ
