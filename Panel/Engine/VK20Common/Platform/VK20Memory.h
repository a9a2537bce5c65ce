#pragma once
// The sizes of the board's RAM and eMMC, two byte-array comparisons (the MAC address view) and the
// text form of an IPv4 address (the Ethernet test). Free functions, caller's thread, no state.

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

enum MemoryType
{
    kMemoryRAM = 0,
    kMemoryEMMC = 1
};

// RAM or eMMC size in bytes; false (size untouched) for another type or when the eMMC is not found.
bool GetMemorySize(int type, std::uint64_t& size);
// Installed physical memory. Always true.
bool GetRAMSize(std::uint64_t& size);
bool GetEMMCSize(std::uint64_t& size);

bool IsAllZero(const Array<unsigned char>& bytes);
bool AreEqual(const Array<unsigned char>& a, const Array<unsigned char>& b);
// "a.b.c.d" from an address whose lowest byte is the first octet.
String FormatIPv4Address(std::uint32_t address);

} // namespace VK20
} // namespace QZ
