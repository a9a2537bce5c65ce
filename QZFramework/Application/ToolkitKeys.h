#pragma once
// The translation between the toolkit's key codes and the framework's virtual keys. The toolkit
// names keys by X keysyms (the low byte of the keysym, with its extended-key flag for cursor,
// editing and function keys) in the desktop build and in the board's backend alike; the control
// tree, hot-key tables and key names expect Win32-style virtual keys (VKEY_LEFT 0x25, VKEY_F1
// 0x70, 'A' 0x41 ...). The OS window translates every key press, the application's key-state
// query translates back.

#include <cstdint>

namespace QZ {

// The virtual key of a toolkit key code; letters give their upper-case virtual key ('a' and 'A'
// give 0x41). 0 for a key code with no virtual key.
std::uint32_t VirtualKeyFromToolkitKeyCode(int toolkitKeyCode);
// The toolkit key code of a virtual key (letters as the upper-case character); 0 when the
// toolkit has no key for it.
int ToolkitKeyCodeFromVirtualKey(std::uint32_t virtualKey);

} // namespace QZ
