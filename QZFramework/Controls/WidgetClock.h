#pragma once
// The clocks the widgets time their repeats and animations with: running seconds (autorepeat,
// simulated presses, channel paging) and a 32-bit millisecond counter (animated scrolling). Both
// read the clock of the host the control's tree lives in, so tests step them by hand; a control
// outside any host reads 0. Message thread only.

#include <cstdint>

namespace QZ {

class LControl;

// Seconds of the control's clock.
double WidgetTimeSeconds(LControl& control);
// Milliseconds of the control's clock, modulo 2^32.
std::uint32_t WidgetMilliseconds(LControl& control);

} // namespace QZ
