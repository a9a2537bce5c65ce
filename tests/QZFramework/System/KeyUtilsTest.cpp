/*
 * Checks the key-code helpers: how a KeyCode packs a key and its modifiers into mCode, how left
 * and right modifier flags reduce to side bits, how two codes match, and how virtual keys and
 * whole codes convert to and from names, display names and text. The name tests sweep all 256
 * virtual-key values, so every name a table gives must read back to its own value. The text tests
 * run each parse under an AssertionRecorder, which reports whether the KeyUtils assertion fired.
 */
#include "QZFramework/System/KeyUtils.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using QZ::KeyCode;
using QZ::String;
using QZ::VirtualKey;

// Source name passed with 60 to AssertionRecorder::Fired, to ask whether the KeyUtils assertion
// fired during a parse.
constexpr const char* kSource = "QZFramework/System/KeyUtils";

TEST(KeyCode, CodeWordsAndSideBits)
{
    // VirtualKey 0x141 keeps only its low byte 0x41, which lands in bits 16 to 23. The top byte
    // 0x29 is Ctrl 0x01, Cmd 0x08 and the virtual-key bit 0x20, the same values the TextToCodes
    // rows show.
    const KeyCode key(VirtualKey(0x141), QZ::kModifierCtrl | QZ::kModifierCmd);
    EXPECT_EQ(0x29410000, key.mCode); // the key cut to 8 bits, Ctrl, Cmd and the virtual-key bit
    EXPECT_EQ(0u, key.mSideBits);
    EXPECT_EQ(0, key.mFlags);
    EXPECT_FALSE(key.HasNoVirtualKey());

    // A character sits in the low 16 bits (0x78 for 'x') with no virtual-key bit. The modifier
    // byte 0x16 is Alt 0x04, Shift 0x02 and 0x10 for the fifth modifier.
    const KeyCode character(std::uint16_t('x'), QZ::kModifierAlt | QZ::kModifierShift | QZ::kModifierFifth);
    EXPECT_EQ(0x16000078, character.mCode);
    EXPECT_TRUE(character.HasNoVirtualKey());

    struct
    {
        std::int32_t modifiers;
        std::uint32_t side;
    } sides[] = {
        {QZ::kModifierShift | QZ::kModifierShiftLeft, 0x01}, {QZ::kModifierShift | QZ::kModifierShiftRight, 0x02},
        {QZ::kModifierCtrl | QZ::kModifierCtrlLeft, 0x04},   {QZ::kModifierCtrl | QZ::kModifierCtrlRight, 0x08},
        {QZ::kModifierAlt | QZ::kModifierAltLeft, 0x10},     {QZ::kModifierAlt | QZ::kModifierAltRight, 0x20},
        {QZ::kModifierCmd | QZ::kModifierCmdLeft, 0x40},     {QZ::kModifierCmd | QZ::kModifierCmdRight, 0x80},
        {QZ::kModifierShiftLeft | QZ::kModifierCtrlRight, 0}, // a side flag without its modifier counts for nothing
    };
    // Each left or right flag gives its own bit only when its modifier is also set, from Shift's
    // 0x01 and 0x02 up to Cmd's 0x40 and 0x80.
    for (const auto& s : sides)
        EXPECT_EQ(s.side, KeyCode::GetSideBits(s.modifiers)) << std::hex << s.modifiers;

    // A code of -1 has every bit set, the virtual-key bit included, so it counts as having a
    // virtual key.
    KeyCode invalid(std::uint16_t(0), 0);
    invalid.mCode = -1;
    EXPECT_FALSE(invalid.HasNoVirtualKey());
}

TEST(KeyCode, Matching)
{
    // A character pattern ignores Ctrl and Shift on the other code but not Alt. A virtual-key
    // pattern needs the same modifiers, and a character never matches a virtual key.
    const KeyCode a(std::uint16_t('a'), 0);
    EXPECT_TRUE(a.Matches(KeyCode(std::uint16_t('a'), QZ::kModifierCtrl | QZ::kModifierShift)));
    EXPECT_FALSE(a.Matches(KeyCode(std::uint16_t('a'), QZ::kModifierAlt)));
    EXPECT_FALSE(a.Matches(KeyCode(std::uint16_t('b'), 0)));
    const KeyCode f5(VirtualKey(0x74), 0);
    EXPECT_FALSE(f5.Matches(KeyCode(VirtualKey(0x74), QZ::kModifierCtrl)));
    EXPECT_TRUE(f5.Matches(KeyCode(VirtualKey(0x74), 0)));
    EXPECT_FALSE(a.Matches(f5));
}

TEST(KeyNames, NameTable)
{
    // Names must match exactly and with case: lower case, a trailing space or an unlisted alias
    // gives 0. Two names may share a value, as KANA and HANGUL both give 0x15.
    struct
    {
        const char* name;
        std::uint32_t key;
    } rows[] = {
        {"VKEY_BACK", 0x08},          {"VKEY_TAB", 0x09},           {"VKEY_PAGEUP", 0x21},
        {"VKEY_PAGEDN", 0x22},        {"VKEY_0", 0x30},             {"VKEY_9", 0x39},
        {"VKEY_A", 0x41},             {"VKEY_Z", 0x5A},             {"VKEY_SLEEP", 0x5F},
        {"VKEY_NUMPAD0", 0x60},       {"VKEY_NUMPAD9", 0x69},       {"VKEY_DIVIDE", 0x6F},
        {"VKEY_F1", 0x70},            {"VKEY_F24", 0x87},           {"VKEY_KANA", 0x15},
        {"VKEY_HANGUL", 0x15},        {"VKEY_KANJI", 0x19},         {"VKEY_OEM_FJ_JISHO", 0x92},
        {"VKEY_OEM_FJ_ROYA", 0x96},   {"VKEY_RMENU", 0xA5},         {"VKEY_LAUNCH_APP2", 0xB7},
        {"vkey_a", 0},                {"VKEY_A ", 0},               {"VKEY_PRIOR", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.key, QZ::NameToVirtualKey(String(r.name))) << r.name;

    // 149 names over 145 values; every named value maps back to a name of that value.
    std::set<std::string> names;
    int values = 0;
    // An empty name means the value has none; every other name must start with VKEY_ and parse
    // back to the same value.
    for (std::uint32_t key = 0; key < 256; ++key) {
        const String name = QZ::VirtualKeyToName(key);
        if (name.IsEmpty())
            continue;
        ++values;
        EXPECT_EQ(key, QZ::NameToVirtualKey(name)) << name.GetCString();
        EXPECT_EQ(0u, std::string(name.GetCString()).rfind("VKEY_", 0));
    }
    EXPECT_EQ(145, values);
    // Where several names share a value, the reverse lookup returns one fixed name: HANGEUL for
    // 0x15, not KANA or HANGUL.
    EXPECT_STREQ("VKEY_HANGEUL", QZ::VirtualKeyToName(0x15).GetCString());
    EXPECT_STREQ("VKEY_HANJA", QZ::VirtualKeyToName(0x19).GetCString());
    EXPECT_STREQ("VKEY_OEM_FJ_JISHO", QZ::VirtualKeyToName(0x92).GetCString());
}

TEST(KeyNames, DisplayTable)
{
    // Display names are separate from VKEY_ names. 0x08 and 0x09 have VKEY_ names but no display
    // name, 0xB8 has neither, and 0x15 shows Kana though its VKEY_ name is HANGEUL.
    struct
    {
        std::uint32_t key;
        const char* name;
    } rows[] = {
        {0x08, ""},          {0x09, ""},           {0x0C, "Clear"},        {0x15, "Kana"},
        {0x19, "Hanja"},     {0x1D, "Non-convert"}, {0x22, "Page Down"},   {0x2E, "Del"},
        {0x35, "5"},         {0x51, "Q"},          {0x5F, "Sleep"},        {0x67, "Numpad 7"},
        {0x6A, "*"},         {0x6E, "."},          {0x87, "F24"},          {0x92, "NEC Equal"},
        {0xA3, "Right Control"}, {0xB6, "Launch App 1"}, {0xB8, ""},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(r.name, QZ::VirtualKeyToDisplayName(r.key).GetCString()) << std::hex << r.key;
    // Pins the display table at 143 values that have a display name.
    int named = 0;
    for (std::uint32_t key = 0; key < 256; ++key)
        named += QZ::VirtualKeyToDisplayName(key).IsEmpty() ? 0 : 1;
    EXPECT_EQ(143, named);
}

TEST(KeyNames, CodesToText)
{
    // Text writes modifiers in Ctrl, Alt, Shift, Cmd order, virtual keys by VKEY_ name and
    // characters as [number]. Display text uses display names and shows code 65 as A and code 3 as
    // Ctrl+C. It is empty for 32 and 127, and keeps only the modifier prefix when the key has no
    // display name, as Ctrl+ for 0x08.
    struct
    {
        KeyCode key;
        const char* text;
        const char* display;
    } rows[] = {
        {KeyCode(VirtualKey(0x74), QZ::kModifierCmd), "Cmd+VKEY_F5", "Cmd+F5"},
        {KeyCode(std::uint16_t(65), QZ::kModifierCtrl), "Ctrl+[65]", "Ctrl+A"},
        {KeyCode(VirtualKey(0x08), QZ::kModifierCtrl), "Ctrl+VKEY_BACK", "Ctrl+"},
        {KeyCode(std::uint16_t(3), 0), "[3]", "Ctrl+C"},
        {KeyCode(std::uint16_t(32), 0), "[32]", ""},
        {KeyCode(std::uint16_t(127), 0), "[127]", ""},
        {KeyCode(VirtualKey(0x21), QZ::kModifierCtrl | QZ::kModifierAlt | QZ::kModifierShift | QZ::kModifierCmd),
         "Ctrl+Alt+Shift+Cmd+VKEY_PAGEUP", "Ctrl+Alt+Shift+Cmd+Page Up"},
        {KeyCode(VirtualKey(0x15), 0), "VKEY_HANGEUL", "Kana"},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(r.text, QZ::KeyCodeToText(r.key).GetCString());
        EXPECT_STREQ(r.display, QZ::KeyCodeToDisplayText(r.key).GetCString());
    }
    KeyCode invalid(std::uint16_t(0), QZ::kModifierAlt);
    // With bit 31 forced on, the text keeps its modifier prefix but loses the key part.
    invalid.mCode |= static_cast<std::int32_t>(0x80000000u);
    EXPECT_STREQ("Alt+", QZ::KeyCodeToText(invalid).GetCString());
}

TEST(KeyNames, TextToCodes)
{
    struct
    {
        // Parsing ignores case and finds modifier words anywhere in the text. Control lacks the
        // letters CTRL, Cmd lacks COMMAND, and the SHIFT inside VKEY_LSHIFT adds 0x02 to give
        // 0x22A00000.
        const char* text;
        // An unknown or malformed key leaves only the virtual-key bit and any modifiers, as
        // 0x26000000 for Alt+Shift+VKEY_NOSUCH; an unclosed [65 and the empty text both give
        // 0x20000000. [ -1] is cut to 16 bits, giving 0xFFFF.
        std::int32_t code;
        // Set for Ctrl on a character code and for Shift on a letter: the assertion fires and the
        // modifier is dropped, leaving just 10 and 'a'.
        bool asserts;
    } rows[] = {
        {"Ctrl+VKEY_A", 0x21410000, false},
        {"ctrl+vkey_a", 0x21410000, false},
        {"Control+VKEY_A", 0x20410000, false}, // CONTROL holds no CTRL
        {"Ctrl+VKEY_A ", 0x21000000, false},   // nothing may follow the name
        {"VKEY_LSHIFT", 0x22A00000, false},    // SHIFT inside the name counts
        {"Command+VKEY_F5", 0x28740000, false},
        {"Cmd+VKEY_F5", 0x20740000, false},    // only COMMAND sets Cmd
        {"Alt+Shift+VKEY_NOSUCH", 0x26000000, false},
        {"Alt+x", 0x04000078, false},
        {"[65]", 65, false},
        {"[ -1]", 0xFFFF, false},
        {"[65", 0x20000000, false},
        {"Ctrl+[10]", 10, true},
        {"Shift+a", 'a', true},
        {"q", 'q', false},
        {"", 0x20000000, false},
    };
    for (const auto& r : rows) {
        // A fresh recorder for each row, so a firing from one row cannot count for the next.
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(r.code, QZ::KeyCodeFromText(String(r.text)).mCode) << r.text;
        EXPECT_EQ(r.asserts, asserts.Fired(kSource, 60)) << r.text;
    }
    // Every name read back from its text gives the same key (names holding SHIFT add Shift).
    for (std::uint32_t key = 1; key < 256; ++key) {
        // Key 0 is left out of the sweep. Ctrl and Alt are added so the modifier prefix takes part
        // in the round trip.
        const KeyCode code(VirtualKey(key), QZ::kModifierCtrl | QZ::kModifierAlt);
        const std::string name = QZ::VirtualKeyToName(key).GetCString();
        if (name.empty())
            continue;
        const std::int32_t expected = code.mCode | (name.find("SHIFT") != std::string::npos ? KeyCode::kShift : 0);
        EXPECT_EQ(expected, QZ::KeyCodeFromText(QZ::KeyCodeToText(code)).mCode) << name;
    }
}

} // namespace
