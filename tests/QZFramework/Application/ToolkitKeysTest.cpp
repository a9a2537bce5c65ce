// The toolkit's key codes as the virtual keys the control tree and hot keys expect.

#include "QZFramework/Application/ToolkitKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace {

// Each row is checked in both directions, so these keys must map one to one.
TEST(ToolkitKeysTest, ToolkitKeyCodesBecomeWin32VirtualKeysAndBack)
{
    using juce::KeyPress;
    struct
    {
        int toolkit;
        std::uint32_t virtualKey;
    } rows[] = {
        {KeyPress::leftKey, 0x25},     {KeyPress::upKey, 0x26},        {KeyPress::rightKey, 0x27},
        {KeyPress::downKey, 0x28},     {KeyPress::pageUpKey, 0x21},    {KeyPress::pageDownKey, 0x22},
        {KeyPress::homeKey, 0x24},     {KeyPress::endKey, 0x23},       {KeyPress::insertKey, 0x2D},
        {KeyPress::deleteKey, 0x2E},   {KeyPress::returnKey, 0x0D},    {KeyPress::escapeKey, 0x1B},
        {KeyPress::tabKey, 0x09},      {KeyPress::backspaceKey, 0x08}, {KeyPress::spaceKey, 0x20},
        {KeyPress::F1Key, 0x70},       {KeyPress::F12Key, 0x7B},       {KeyPress::F24Key, 0x87},
        {KeyPress::numberPad0, 0x60},  {KeyPress::numberPad9, 0x69},   {KeyPress::numberPadAdd, 0x6B},
        {'A', 0x41},                   {'Z', 0x5A},                    {'5', 0x35},
        {KeyPress::playKey, 0xB3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.virtualKey, QZ::VirtualKeyFromToolkitKeyCode(row.toolkit)) << std::hex << row.toolkit;
        EXPECT_EQ(row.toolkit, QZ::ToolkitKeyCodeFromVirtualKey(row.virtualKey)) << std::hex << row.virtualKey;
    }
}

// Only the forward direction is checked, because characters of one key share a code: '-' and '_'
// both give 0xBD, and lowercase 'a' gives the same 0x41 that 'A' maps back from.
TEST(ToolkitKeysTest, CharactersOfOneKeyShareItsVirtualKey)
{
    struct
    {
        int character;
        std::uint32_t virtualKey;
    } rows[] = {
        {'a', 0x41}, {'z', 0x5A}, {'!', 0x31}, {')', 0x30}, {'-', 0xBD}, {'_', 0xBD},
        {'/', 0xBF}, {'?', 0xBF}, {'[', 0xDB}, {'\'', 0xDE}, {';', 0xBA}, {'`', 0xC0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.virtualKey, QZ::VirtualKeyFromToolkitKeyCode(row.character)) << char(row.character);
    // A key the unit's keyboard has no virtual key for.
    EXPECT_EQ(0u, QZ::VirtualKeyFromToolkitKeyCode(0x20AC));
    EXPECT_EQ(0, QZ::ToolkitKeyCodeFromVirtualKey(0xFF));
}

} // namespace
