#pragma once
// What the widgets ask of the application object: its clocks, the modal run of a control in a
// window of its own, and the global hot keys, with the fallbacks widgets need when no application
// object runs. Message thread only.
//
// The clocks (running seconds for autorepeat, simulated presses and channel paging; a 32-bit
// millisecond counter for animated scrolling) are the application object's; without one (a tree
// tested on its own) they read the clock of the host the control's tree lives in, and a control
// outside any host reads 0.

#include "QZFramework/ObjectBase/Result.h"

#include <cstdint>

namespace QZ {

class LControl;
class KeyCode;

// Seconds of the control's clock.
double WidgetTimeSeconds(LControl& control);
// Milliseconds of the control's clock, modulo 2^32.
std::uint32_t WidgetMilliseconds(LControl& control);
// Runs the control modally in a window of its own until it closes: the close result, or
// 0x80000008 without an application object or window.
QZRESULT RunWidgetModal(LControl& control);
// The key to the application's global hot keys: 1 when no command is bound (or there is no
// application object).
QZRESULT ProcessGlobalHotKey(const KeyCode& key);

} // namespace QZ
