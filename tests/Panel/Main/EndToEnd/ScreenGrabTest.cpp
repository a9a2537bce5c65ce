// The screen's pixels as the driver reads them from the server's image: byte order, pixel size and
// channel masks taken from the image, so that a colour read at a tab is the colour drawn there.

#include "ScreenGrab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using QZTest::ScreenPixelFormat;
using QZTest::ScreenRowToArgb;

TEST(ScreenGrab, RowsOfEveryLayoutReadAsTheColoursDrawn)
{
    // Two pixels, the failed tab's red (B0 28 28) and the pass button's green (1E 8C 3A), as each
    // layout stores them.
    const struct
    {
        const char* layout;
        ScreenPixelFormat format;
        std::vector<unsigned char> row;
    } kLayouts[] = {
        {"32 bits, least significant byte first", {false, 32, 0xFF0000, 0x00FF00, 0x0000FF},
            {0x28, 0x28, 0xB0, 0x00, 0x3A, 0x8C, 0x1E, 0x00}},
        {"32 bits, most significant byte first", {true, 32, 0xFF0000, 0x00FF00, 0x0000FF},
            {0x00, 0xB0, 0x28, 0x28, 0x00, 0x1E, 0x8C, 0x3A}},
        {"24 bits, least significant byte first", {false, 24, 0xFF0000, 0x00FF00, 0x0000FF},
            {0x28, 0x28, 0xB0, 0x3A, 0x8C, 0x1E}},
        {"32 bits, blue in the high byte", {false, 32, 0x0000FF, 0x00FF00, 0xFF0000},
            {0xB0, 0x28, 0x28, 0x00, 0x1E, 0x8C, 0x3A, 0x00}},
    };
    for (const auto& layout : kLayouts) {
        std::uint32_t argb[2] = {};
        ASSERT_TRUE(ScreenRowToArgb(layout.format, layout.row.data(), 2, argb)) << layout.layout;
        EXPECT_EQ(0xFFB02828u, argb[0]) << layout.layout;
        EXPECT_EQ(0xFF1E8C3Au, argb[1]) << layout.layout;
    }
}

TEST(ScreenGrab, NarrowChannelsAreScaledAndOtherPixelSizesRefused)
{
    // 16 bits (5-6-5) is not read: the driver then has no screen rather than wrong colours.
    const ScreenPixelFormat sixteen{false, 16, 0xF800, 0x07E0, 0x001F};
    const unsigned char row[4] = {0xFF, 0xFF, 0x00, 0x00};
    std::uint32_t argb[2] = {};
    EXPECT_FALSE(ScreenRowToArgb(sixteen, row, 2, argb));
    // Full 5-bit channels in a 32-bit pixel read as full 8-bit ones.
    const ScreenPixelFormat wide{false, 32, 0x7C00, 0x03E0, 0x001F};
    const unsigned char white[4] = {0xFF, 0x7F, 0x00, 0x00};
    ASSERT_TRUE(ScreenRowToArgb(wide, white, 1, argb));
    EXPECT_EQ(0xFFFFFFFFu, argb[0]);
}

} // namespace
