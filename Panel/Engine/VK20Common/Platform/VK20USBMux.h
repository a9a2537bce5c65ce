#pragma once
// The board's USB multiplexer (internal or external position): read from its sysfs state file,
// switched with the board's "vk20-usbmux-switch" command. Caller's thread, no state.

#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {
namespace VK20 {

enum USBMuxState
{
    kUSBMuxInternal = 0,
    kUSBMuxExternal = 1
};

// "internal"/"external" with true; "unknown" with false for any other value.
bool USBMuxStateToString(int state, String& text);
// 0/1 with true; -1 with false for any other text.
bool USBMuxStateFromString(const String& text, int& state);
bool ReadUSBMuxStateFile(String& text);
// The current position. A state file that cannot be read gives -1 and false: the position is
// then not known.
bool GetUSBMuxState(int& state);
bool RunUSBMuxSwitchScript(const String& stateText);
// Moves the multiplexer; does not read the state back.
bool SetUSBMuxState(int state);

} // namespace VK20
} // namespace QZ
