#pragma once
// Key codes and key names. A QZ::KeyCode is one key stroke: a virtual key (Win32 virtual-key
// values) or a character, with the modifier keys that were down. The OS window makes them, the
// control tree routes them, hot-key tables bind them to commands. The functions below turn key
// codes into text and back: a text form for resources ("Ctrl+VKEY_A", "Alt+[120]") and a display
// form for people ("Ctrl+Page Up"). The name tables are built once, on the first lookup, and are
// read-only afterwards.

#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

// A virtual-key value, kept apart from characters so that the two constructors cannot be mixed up.
enum class VirtualKey : std::uint32_t
{
};

// The framework's modifier flags (also reported by the root window's modifier query).
constexpr std::int32_t kModifierCtrl = 0x0001;
constexpr std::int32_t kModifierCtrlLeft = 0x0002;
constexpr std::int32_t kModifierCtrlRight = 0x0004;
constexpr std::int32_t kModifierShift = 0x0008;
constexpr std::int32_t kModifierShiftLeft = 0x0010;
constexpr std::int32_t kModifierShiftRight = 0x0020;
constexpr std::int32_t kModifierAlt = 0x0040;
constexpr std::int32_t kModifierAltLeft = 0x0080;
constexpr std::int32_t kModifierAltRight = 0x0100;
constexpr std::int32_t kModifierCmd = 0x0200;
constexpr std::int32_t kModifierCmdLeft = 0x0400;
constexpr std::int32_t kModifierCmdRight = 0x0800;
constexpr std::int32_t kModifierFifth = 0x1000;

class KeyCode
{
public:
    // Bits of the code word.
    static constexpr std::int32_t kCharacterMask = 0x0000FFFF;
    static constexpr std::int32_t kVirtualKeyMask = 0x00FF0000;
    static constexpr int kVirtualKeyShift = 16;
    static constexpr std::int32_t kCtrl = 0x01000000;
    static constexpr std::int32_t kShift = 0x02000000;
    static constexpr std::int32_t kAlt = 0x04000000;
    static constexpr std::int32_t kCmd = 0x08000000;
    static constexpr std::int32_t kFifth = 0x10000000;
    static constexpr std::int32_t kFromVirtualKey = 0x20000000;

    KeyCode(VirtualKey virtualKey, std::int32_t modifiers);
    KeyCode(std::uint16_t character, std::int32_t modifiers);

    static std::int32_t ApplyModifiers(std::int32_t code, std::int32_t modifiers);
    static std::uint32_t GetSideBits(std::int32_t modifiers);
    // Neither invalid (negative) nor a virtual key.
    bool HasNoVirtualKey() const { return mCode >= 0 && (mCode & kVirtualKeyMask) == 0; }
    std::uint32_t GetVirtualKey() const { return mCode >= 0 ? (mCode & kVirtualKeyMask) >> kVirtualKeyShift : 0; }
    std::uint32_t GetCharacter() const { return static_cast<std::uint32_t>(mCode) & kCharacterMask; }
    // Character codes match apart from Ctrl and Shift; anything else matches only when equal.
    bool Matches(const KeyCode& other) const;

    std::int32_t mCode;
    std::uint32_t mSideBits;
    std::uint8_t mFlags;
};

void BuildKeyNameTables();
String KeyCodeToText(const KeyCode& keyCode);
String KeyCodeToDisplayText(const KeyCode& keyCode);
KeyCode KeyCodeFromText(const String& text);
// The "VKEY_" name of a virtual key (the first in byte order when it has several), or empty text.
String VirtualKeyToName(std::uint32_t virtualKey);
// The virtual key of an exact "VKEY_" name, 0 when the name is not in the table.
std::uint32_t NameToVirtualKey(const String& name);
String VirtualKeyToDisplayName(std::uint32_t virtualKey);

} // namespace QZ
