#pragma once
// The creators of the board's hardware tests under their test ids, with the parameters each id
// fixes. The application registers them at start-up; every start of a test makes a new object.

#include "Panel/Engine/TestAppCommon/TestFactory.h"

namespace QZ {
namespace VK20 {

// Registers "TID_FAN_FULL_SPEED", "TID_FAN_LOW_SPEED", the six "TID_MEDIA_..." ids, "TID_RAM",
// "TID_IO_USBB", "TID_IO_BLUETOOTH", "TID_IO_ETHERNET" and "TID_IO_WIFI".
void RegisterHardwareTests(LTestFactory& factory);

} // namespace VK20
} // namespace QZ
