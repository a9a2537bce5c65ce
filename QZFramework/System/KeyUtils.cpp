/*
 * Keeps two lookup tables for virtual keys and converts key codes to text and back. KeyTables
 * builds both maps from the row arrays plus generated ranges for digits, letters, numpad digits
 * and F1 to F24, on the first call to Tables(); every lookup below goes through Tables(). One code
 * word packs a character or a virtual key together with the modifier bits, while the left/right
 * detail of each modifier goes into a separate side-bit field. The text functions write and parse
 * the resource form, and KeyCodeToDisplayText writes the display form from the second table.
 */
#include "QZFramework/System/KeyUtils.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace QZ {

namespace {

// These two values are passed to LogAssertion when KeyCodeFromText sees Ctrl or Shift on a
// character key.
constexpr const char* kSourcePath = "QZFramework/System/KeyUtils";
constexpr int kLineModifierWithoutName = 60;

// One table row: a name and the virtual-key value it stands for.
struct NameRow
{
    const char* name;
    std::uint32_t key;
};

// The Win32 virtual-key constants with "VKEY_" for "VK_" (PRIOR and NEXT are PAGEUP and PAGEDN).
constexpr NameRow kNamedKeys[] = {
    {"VKEY_BACK", 0x08}, {"VKEY_TAB", 0x09}, {"VKEY_CLEAR", 0x0C}, {"VKEY_RETURN", 0x0D},
    {"VKEY_SHIFT", 0x10}, {"VKEY_CONTROL", 0x11}, {"VKEY_MENU", 0x12}, {"VKEY_PAUSE", 0x13},
    {"VKEY_CAPITAL", 0x14}, {"VKEY_KANA", 0x15}, {"VKEY_HANGEUL", 0x15}, {"VKEY_HANGUL", 0x15},
    {"VKEY_JUNJA", 0x17}, {"VKEY_FINAL", 0x18}, {"VKEY_HANJA", 0x19}, {"VKEY_KANJI", 0x19},
    {"VKEY_ESCAPE", 0x1B}, {"VKEY_CONVERT", 0x1C}, {"VKEY_NONCONVERT", 0x1D}, {"VKEY_ACCEPT", 0x1E},
    {"VKEY_MODECHANGE", 0x1F}, {"VKEY_SPACE", 0x20}, {"VKEY_PAGEUP", 0x21}, {"VKEY_PAGEDN", 0x22},
    {"VKEY_END", 0x23}, {"VKEY_HOME", 0x24}, {"VKEY_LEFT", 0x25}, {"VKEY_UP", 0x26},
    {"VKEY_RIGHT", 0x27}, {"VKEY_DOWN", 0x28}, {"VKEY_SELECT", 0x29}, {"VKEY_PRINT", 0x2A},
    {"VKEY_EXECUTE", 0x2B}, {"VKEY_SNAPSHOT", 0x2C}, {"VKEY_INSERT", 0x2D}, {"VKEY_DELETE", 0x2E},
    {"VKEY_HELP", 0x2F}, {"VKEY_LWIN", 0x5B}, {"VKEY_RWIN", 0x5C}, {"VKEY_APPS", 0x5D},
    {"VKEY_SLEEP", 0x5F}, {"VKEY_MULTIPLY", 0x6A}, {"VKEY_ADD", 0x6B}, {"VKEY_SEPARATOR", 0x6C},
    {"VKEY_SUBTRACT", 0x6D}, {"VKEY_DECIMAL", 0x6E}, {"VKEY_DIVIDE", 0x6F}, {"VKEY_NUMLOCK", 0x90},
    {"VKEY_SCROLL", 0x91}, {"VKEY_OEM_NEC_EQUAL", 0x92}, {"VKEY_OEM_FJ_JISHO", 0x92},
    {"VKEY_OEM_FJ_MASSHOU", 0x93}, {"VKEY_OEM_FJ_TOUROKU", 0x94}, {"VKEY_OEM_FJ_LOYA", 0x95},
    {"VKEY_OEM_FJ_ROYA", 0x96}, {"VKEY_LSHIFT", 0xA0}, {"VKEY_RSHIFT", 0xA1}, {"VKEY_LCONTROL", 0xA2},
    {"VKEY_RCONTROL", 0xA3}, {"VKEY_LMENU", 0xA4}, {"VKEY_RMENU", 0xA5}, {"VKEY_BROWSER_BACK", 0xA6},
    {"VKEY_BROWSER_FORWARD", 0xA7}, {"VKEY_BROWSER_REFRESH", 0xA8}, {"VKEY_BROWSER_STOP", 0xA9},
    {"VKEY_BROWSER_SEARCH", 0xAA}, {"VKEY_BROWSER_FAVORITES", 0xAB}, {"VKEY_BROWSER_HOME", 0xAC},
    {"VKEY_VOLUME_MUTE", 0xAD}, {"VKEY_VOLUME_DOWN", 0xAE}, {"VKEY_VOLUME_UP", 0xAF},
    {"VKEY_MEDIA_NEXT_TRACK", 0xB0}, {"VKEY_MEDIA_PREV_TRACK", 0xB1}, {"VKEY_MEDIA_STOP", 0xB2},
    {"VKEY_MEDIA_PLAY_PAUSE", 0xB3}, {"VKEY_LAUNCH_MAIL", 0xB4}, {"VKEY_LAUNCH_MEDIA_SELECT", 0xB5},
    {"VKEY_LAUNCH_APP1", 0xB6}, {"VKEY_LAUNCH_APP2", 0xB7},
};

// Display names in insertion order; a later row for a key already present is ignored.
constexpr NameRow kDisplayNames[] = {
    {"Clear", 0x0C}, {"Return", 0x0D}, {"Shift", 0x10}, {"Control", 0x11}, {"Menu", 0x12},
    {"Pause", 0x13}, {"Capital", 0x14}, {"Kana", 0x15}, {"Hangeul", 0x15}, {"Hangul", 0x15},
    {"Junja", 0x17}, {"Final", 0x18}, {"Hanja", 0x19}, {"Kanji", 0x19}, {"Escape", 0x1B},
    {"Convert", 0x1C}, {"Non-convert", 0x1D}, {"Accept", 0x1E}, {"Mode Change", 0x1F},
    {"Space", 0x20}, {"Page Up", 0x21}, {"Page Down", 0x22}, {"End", 0x23}, {"Home", 0x24},
    {"Left Arrow", 0x25}, {"Up Arrow", 0x26}, {"Right Arrow", 0x27}, {"Down Arrow", 0x28},
    {"Select", 0x29}, {"Print", 0x2A}, {"Execute", 0x2B}, {"Snapshot", 0x2C}, {"Insert", 0x2D},
    {"Del", 0x2E}, {"Help", 0x2F},
    // digits and letters are added in BuildKeyNameTables
    {"Left Win", 0x5B}, {"Right Win", 0x5C}, {"Apps", 0x5D}, {"Sleep", 0x5F},
    // numpad digits follow in BuildKeyNameTables
    {"*", 0x6A}, {"+", 0x6B}, {"Separator", 0x6C}, {"-", 0x6D}, {".", 0x6E}, {"/", 0x6F},
    // function keys follow in BuildKeyNameTables
    {"Numlock", 0x90}, {"Scroll", 0x91}, {"NEC Equal", 0x92}, {"Jisho", 0x92}, {"Masshou", 0x93},
    {"Touroku", 0x94}, {"Loya", 0x95}, {"Roya", 0x96}, {"Left Shift", 0xA0}, {"Right Shift", 0xA1},
    {"Left Control", 0xA2}, {"Right Control", 0xA3}, {"Left Menu", 0xA4}, {"Right Menu", 0xA5},
    {"Browser Back", 0xA6}, {"Browser Forward", 0xA7}, {"Browser Refresh", 0xA8},
    {"Browser Stop", 0xA9}, {"Browser Search", 0xAA}, {"Browser Favorites", 0xAB},
    {"Browser Home", 0xAC}, {"Volume Mute", 0xAD}, {"Volume Down", 0xAE}, {"Volume Up", 0xAF},
    {"Media Next Track", 0xB0}, {"Media Prev Track", 0xB1}, {"Media Stop", 0xB2},
    {"Media Play Pause", 0xB3}, {"Launch Mail", 0xB4}, {"Launch Media Select", 0xB5},
    {"Launch App 1", 0xB6}, {"Launch App 2", 0xB7},
};

// Both lookup tables: names maps each "VKEY_" name to its key, and display maps each key to one
// display name. Because emplace never replaces an entry, the first row inserted for a key wins.
struct KeyTables
{
    std::map<std::string, std::uint32_t> names; // strcmp order
    std::map<std::uint32_t, std::string> display;

    KeyTables()
    {
        // Several names may share a key, for example KANA, HANGEUL and HANGUL all map to 0x15.
        for (const NameRow& row : kNamedKeys)
            names.emplace(row.name, row.key);
        // Digits map to 0x30 to 0x39 and numpad digits to 0x60 to 0x69, so "VKEY_7" is 0x37 and
        // "VKEY_NUMPAD7" is 0x67.
        for (int i = 0; i < 10; ++i) {
            names.emplace("VKEY_" + std::to_string(i), 0x30 + i);
            names.emplace("VKEY_NUMPAD" + std::to_string(i), 0x60 + i);
        }
        // Letters map to 0x41 to 0x5A, so "VKEY_A" is 0x41 and "VKEY_Z" is 0x5A.
        for (int i = 0; i < 26; ++i)
            names.emplace(std::string("VKEY_") + static_cast<char>('A' + i), 0x41 + i);
        // F1 to F24 map to 0x70 to 0x87, so F1 is 0x6F + 1 = 0x70.
        for (int i = 1; i <= 24; ++i)
            names.emplace("VKEY_F" + std::to_string(i), 0x6F + i);

        // The display rows in the order of the table: the ranges sit between the listed rows.
        auto add = [this](std::uint32_t key, const std::string& name) { display.emplace(key, name); };
        for (const NameRow& row : kDisplayNames) {
            // The generated ranges are inserted when the loop reaches these marker rows. None of
            // the generated keys collides with a listed row, so the order only keeps the table
            // readable.
            if (row.key == 0x5B) {
                for (int i = 0; i < 10; ++i)
                    add(0x30 + i, std::string(1, static_cast<char>('0' + i)));
                for (int i = 0; i < 26; ++i)
                    add(0x41 + i, std::string(1, static_cast<char>('A' + i)));
            } else if (row.key == 0x6A) {
                for (int i = 0; i < 10; ++i)
                    add(0x60 + i, "Numpad " + std::to_string(i));
            } else if (row.key == 0x90 && display.count(0x70) == 0) {
                for (int i = 1; i <= 24; ++i)
                    add(0x6F + i, "F" + std::to_string(i));
            }
            // For keys with several rows, the first row is kept, so 0x15 displays as "Kana", 0x19
            // as "Hanja" and 0x92 as "NEC Equal".
            add(row.key, row.name);
        }
    }
};

// The first call builds the tables, and later calls return the same object. The function-local
// static makes that first construction run once, even when several threads make the first call
// together.
const KeyTables& Tables()
{
    static const KeyTables* tables = new KeyTables(); // never destroyed: read during shutdown too
    return *tables;
}

// Writes the modifier prefixes in the fixed order Ctrl, Alt, Shift, Cmd. kFifth is not written.
// For example, kCtrl|kShift gives "Ctrl+Shift+".
void AppendModifiers(std::string& text, std::int32_t code)
{
    if (code & KeyCode::kCtrl)
        text += "Ctrl+";
    if (code & KeyCode::kAlt)
        text += "Alt+";
    if (code & KeyCode::kShift)
        text += "Shift+";
    if (code & KeyCode::kCmd)
        text += "Cmd+";
}

} // namespace

// Only the low 8 bits of the virtual key are kept; they go into bits 16 to 23 and are tagged with
// kFromVirtualKey. For example, 0x41 with kModifierCtrl gives 0x00410000 | 0x20000000 | 0x01000000
// = 0x21410000.
KeyCode::KeyCode(VirtualKey virtualKey, std::int32_t modifiers)
    : mCode(ApplyModifiers(static_cast<std::int32_t>((static_cast<std::uint32_t>(virtualKey) & 0xFF) << kVirtualKeyShift)
                               | kFromVirtualKey,
                           modifiers))
    , mSideBits(GetSideBits(modifiers))
    , mFlags(0)
{
}

// The character takes the low 16 bits, and kFromVirtualKey stays clear.
KeyCode::KeyCode(std::uint16_t character, std::int32_t modifiers)
    : mCode(ApplyModifiers(character, modifiers))
    , mSideBits(GetSideBits(modifiers))
    , mFlags(0)
{
}

// Moves the framework modifier flags to bits 24 to 28 of the code word. The left and right flags
// are dropped here; GetSideBits keeps them.
std::int32_t KeyCode::ApplyModifiers(std::int32_t code, std::int32_t modifiers)
{
    if (modifiers & kModifierShift)
        code |= kShift;
    if (modifiers & kModifierCtrl)
        code |= kCtrl;
    if (modifiers & kModifierAlt)
        code |= kAlt;
    if (modifiers & kModifierCmd)
        code |= kCmd;
    if (modifiers & kModifierFifth)
        code |= kFifth;
    return code;
}

// A side bit is set only when both the general flag and its side flag are present. For example,
// kModifierShift|kModifierShiftRight (0x28) gives 0x02, while kModifierShiftLeft alone gives 0.
std::uint32_t KeyCode::GetSideBits(std::int32_t modifiers)
{
    static constexpr struct
    {
        std::int32_t modifier;
        std::int32_t side;
        std::uint32_t bit;
    } kSides[] = {
        {kModifierShift, kModifierShiftLeft, 0x01}, {kModifierShift, kModifierShiftRight, 0x02},
        {kModifierCtrl, kModifierCtrlLeft, 0x04},   {kModifierCtrl, kModifierCtrlRight, 0x08},
        {kModifierAlt, kModifierAltLeft, 0x10},     {kModifierAlt, kModifierAltRight, 0x20},
        {kModifierCmd, kModifierCmdLeft, 0x40},     {kModifierCmd, kModifierCmdRight, 0x80},
    };
    std::uint32_t bits = 0;
    for (const auto& side : kSides)
        if ((modifiers & side.modifier) && (modifiers & side.side))
            bits |= side.bit;
    return bits;
}

bool KeyCode::Matches(const KeyCode& other) const
{
    if (HasNoVirtualKey() && other.HasNoVirtualKey()) {
        // This mask clears bits 24 and 25, which are kCtrl and kShift, so 'a' with Shift matches
        // 'a' without it. Neither branch compares mSideBits or mFlags.
        constexpr std::uint32_t kIgnoreCtrlShift = 0xFCFFFFFFu;
        return (static_cast<std::uint32_t>(mCode) & kIgnoreCtrlShift)
               == (static_cast<std::uint32_t>(other.mCode) & kIgnoreCtrlShift);
    }
    return mCode == other.mCode;
}

// Builds the tables at a moment the caller chooses; otherwise the first lookup builds them.
void BuildKeyNameTables()
{
    Tables();
}

String VirtualKeyToName(std::uint32_t virtualKey)
{
    // This is a linear scan in name order, so 0x15 returns "VKEY_HANGEUL" ahead of "VKEY_HANGUL"
    // and "VKEY_KANA".
    for (const auto& row : Tables().names)
        if (row.second == virtualKey)
            return String(row.first.c_str());
    return String();
}

std::uint32_t NameToVirtualKey(const String& name)
{
    const auto& names = Tables().names;
    // The lookup is case-sensitive; KeyCodeFromText upper-cases its text before calling.
    const auto found = names.find(name.GetCString());
    return found != names.end() ? found->second : 0;
}

String VirtualKeyToDisplayName(std::uint32_t virtualKey)
{
    const auto& display = Tables().display;
    const auto found = display.find(virtualKey);
    // Keys without a display row give empty text, for example 0x08 and 0x09.
    return found != display.end() ? String(found->second.c_str()) : String();
}

String KeyCodeToText(const KeyCode& keyCode)
{
    std::string text;
    AppendModifiers(text, keyCode.mCode);
    // This branch needs a non-negative code and a nonzero key byte. A virtual key without a table
    // name adds nothing after the modifiers.
    if (keyCode.mCode >= 0 && (keyCode.mCode & KeyCode::kVirtualKeyMask) != 0)
        text += VirtualKeyToName(keyCode.GetVirtualKey()).GetCString();
    else if (keyCode.HasNoVirtualKey())
        text += "[" + std::to_string(keyCode.GetCharacter()) + "]";
    return String(text.c_str());
}

String KeyCodeToDisplayText(const KeyCode& keyCode)
{
    std::string text;
    AppendModifiers(text, keyCode.mCode);
    if (keyCode.mCode >= 0 && (keyCode.mCode & KeyCode::kVirtualKeyMask) != 0) {
        text += VirtualKeyToDisplayName(keyCode.GetVirtualKey()).GetCString();
    } else if (keyCode.HasNoVirtualKey()) {
        const std::uint32_t character = keyCode.GetCharacter();
        // Characters 1 to 26 are shown as the Ctrl letter: 3 + 64 = 67 gives "Ctrl+C".
        if (character >= 1 && character <= 26) {
            text += "Ctrl+";
            text += static_cast<char>(character + 64);
        } else if (character >= 33 && character <= 126) {
            text += static_cast<char>(character);
        }
    }
    return String(text.c_str());
}

KeyCode KeyCodeFromText(const String& text)
{
    // VirtualKey 0 with no modifiers; it is returned for empty text or for a '[' without a ']'.
    const KeyCode nothing(VirtualKey(0), 0);
    const std::string original = text.GetCString();
    if (original.empty())
        return nothing;
    std::string upper = original;
    // Only ASCII letters are upper-cased, so modifier words and key names match in any case.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // Each word is searched anywhere in the text, including inside the key name.
    const bool ctrl = upper.find("CTRL") != std::string::npos;
    const bool alt = upper.find("ALT") != std::string::npos;
    const bool shift = upper.find("SHIFT") != std::string::npos;
    const bool command = upper.find("COMMAND") != std::string::npos;
    // The key name runs from "VKEY_" to the end of the text, so it must come last. For example,
    // "Ctrl+VKEY_A" gives the substring "VKEY_A", which is 0x41 with kModifierCtrl. An unknown
    // name gives key 0.
    const std::size_t name = upper.find("VKEY_");

    if (name != std::string::npos) {
        std::int32_t modifiers = 0;
        if (ctrl)
            modifiers |= kModifierCtrl;
        if (alt)
            modifiers |= kModifierAlt;
        if (shift)
            modifiers |= kModifierShift;
        if (command)
            modifiers |= kModifierCmd;
        return KeyCode(VirtualKey(NameToVirtualKey(String(upper.substr(name).c_str()))), modifiers);
    }

    // Character keys take only Alt: Ctrl and Shift change the character itself.
    if (ctrl || shift)
        LogAssertion(kSourcePath, kLineModifierWithoutName);
    const std::int32_t modifiers = alt ? kModifierAlt : 0;
    const std::size_t open = original.find('[');
    if (open != std::string::npos) {
        if (original.find(']') == std::string::npos)
            return nothing;
        // strtol reads the decimal digits after '['; the ']' may appear anywhere in the text.
        // "Alt+[120]" gives 120 with kModifierAlt. Values are reduced modulo 65536 by the cast.
        const long value = std::strtol(original.c_str() + open + 1, nullptr, 10);
        return KeyCode(static_cast<std::uint16_t>(value), modifiers);
    }
    // Without brackets, the last byte of the unchanged text is the character, so "Alt+x" gives
    // 'x'. The unsigned char cast keeps bytes from 0x80 upward in the range 128 to 255.
    return KeyCode(static_cast<std::uint16_t>(static_cast<unsigned char>(original.back())), modifiers);
}

} // namespace QZ
