#pragma once
// Resets the touch-panel controller by detaching it from its kernel driver and attaching it again.

namespace QZ {
namespace VK20 {

// True when both the unbind and the bind write succeeded. Refused off the board.
bool RebindTouchControllerDriver();

} // namespace VK20
} // namespace QZ
