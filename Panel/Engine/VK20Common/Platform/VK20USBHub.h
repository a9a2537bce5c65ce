#pragma once
// The USB hub's port states, read over I2C (the USB-B port test), kept in one process-wide object,
// and the texts of port roles and states for the test's log.

#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <mutex>

namespace QZ {
namespace VK20 {

class USBHubStatus
{
public:
    static constexpr std::uint32_t kPortCount = 8;

    // The one object, made on first use (safe when threads race for it).
    static USBHubStatus& GetInstance();

    // Queries the hub and stores the result; false when any step failed (the states are then
    // refused until a read succeeds).
    bool Read();
    // False before a successful read or for a port above 7 (status untouched).
    bool GetPortStatus(std::uint32_t port, std::uint32_t& status);

private:
    USBHubStatus() = default;

    std::mutex mLock;
    bool mValid = false;
    std::uint32_t mPortStates[kPortCount] = {};
};

// "upstream" for port 0, "downstream" for 1 to 7, "UNKNOWN" otherwise.
void USBHubPortRoleToString(String& text, std::uint32_t port);
// "Disconnected" for 0, else the texts of the set bits, each ending in a blank.
void USBHubPortStatusToString(String& text, std::uint32_t status);

} // namespace VK20
} // namespace QZ
