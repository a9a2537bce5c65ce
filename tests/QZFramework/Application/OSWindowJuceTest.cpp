// What the OS window makes of the toolkit's modifiers and buttons: pointer events carry Ctrl alone,
// key presses carry Ctrl with the Cmd flag, one button per event with the left first.

#include "QZFramework/Application/OSWindowJuce.h"

#include "QZFramework/System/KeyUtils.h"

#include <gtest/gtest.h>

namespace {

using juce::ModifierKeys;

// A pointer event maps Ctrl to 0x01, Shift to 0x08 and Alt to 0x40, so all three give 0x49. A key
// press also adds 0x0200, but only when Ctrl is set. The left button alone gives 0 in both, so
// buttons are not modifiers.
TEST(OSWindowJuceTest, ModifiersOfPointerEventsAndKeyPresses)
{
    struct
    {
        int toolkit;
        std::uint32_t pointer;
        std::int32_t key;
    } rows[] = {
        {0, 0, 0},
        {ModifierKeys::shiftModifier, 0x08, 0x0008},
        {ModifierKeys::ctrlModifier, 0x01, 0x0201},
        {ModifierKeys::altModifier, 0x40, 0x0040},
        {ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier | ModifierKeys::altModifier, 0x49, 0x0249},
        {ModifierKeys::leftButtonModifier, 0, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.pointer, QZ::OSWindow::PointerModifiers(ModifierKeys(row.toolkit))) << row.toolkit;
        EXPECT_EQ(row.key, QZ::OSWindow::KeyModifiers(ModifierKeys(row.toolkit))) << row.toolkit;
    }
}

// Left, middle and right map to 1, 2 and 4. Left with right gives 1, and middle with right gives
// 4, so left is checked first and right before middle.
TEST(OSWindowJuceTest, OneButtonPerEventLeftFirst)
{
    struct
    {
        int toolkit;
        std::int32_t button;
    } rows[] = {
        {0, 0},
        {ModifierKeys::leftButtonModifier, 1},
        {ModifierKeys::middleButtonModifier, 2},
        {ModifierKeys::rightButtonModifier, 4},
        {ModifierKeys::leftButtonModifier | ModifierKeys::rightButtonModifier, 1},
        {ModifierKeys::middleButtonModifier | ModifierKeys::rightButtonModifier, 4},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.button, QZ::OSWindow::EventButton(ModifierKeys(row.toolkit))) << row.toolkit;
}

TEST(OSWindowJuceTest, ACtrlLetterGivesTheVirtualKeyThenTheCharacterBothWithCtrlAndCmd)
{
    // Both codes below are built with the same Ctrl modifiers.
    const std::int32_t modifiers = QZ::OSWindow::KeyModifiers(ModifierKeys(ModifierKeys::ctrlModifier));
    const QZ::KeyCode first(QZ::VirtualKey(0x41), modifiers);
    const QZ::KeyCode second(std::uint16_t('a'), modifiers);
    // The expected codes are fixed values, so any change to how KeyCode packs key and modifiers
    // shows up here.
    EXPECT_EQ(0x29410000, first.mCode);
    EXPECT_EQ(0x09000061, second.mCode);
    EXPECT_EQ(0u, first.mSideBits);
    EXPECT_EQ(0u, second.mSideBits);
}

} // namespace
