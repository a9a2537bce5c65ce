// The control surface's start-up messages and the maker id read from the settings.

#include "Panel/Main/StartupMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QZ::MidiByteArray Id(std::initializer_list<int> bytes)
{
    QZ::MidiByteArray id;
    for (int b : bytes)
        id.Append(static_cast<signed char>(b));
    return id;
}

// With the id 00 7E 51 the expected message is F0, the three id bytes, nine fixed bytes and F7:
// fourteen bytes, so 28 hex digits.
TEST(StartupMessagesTest, TheInitMessageIsTwentyEightHexDigitsAroundTheMakerId)
{
    const QZ::String init = StartupMessages::InitMessage(Id({0x00, 0x7E, 0x51}));
    EXPECT_STREQ("F0007E517F0B60000404010100F7", init.GetCString());
    EXPECT_EQ(28u, init.GetLength());
}

TEST(StartupMessagesTest, OnlySixHexDigitsOfDataBytesAreAMakerId)
{
    // Only exactly six hex digits in either case with every byte at most 7F are accepted; 7F0A00
    // passes, while FF, short, long, non-hex, spaced or empty text is refused.
    const struct
    {
        const char* text;
        bool accepted;
        QZ::MidiByteArray id;
    } cases[] = {
        {"007E51", true, Id({0x00, 0x7E, 0x51})},
        {"7f0a00", true, Id({0x7F, 0x0A, 0x00})},
        {"807E51", false, {}}, // a status byte would end the system-exclusive message
        {"007EFF", false, {}},
        {"7E51", false, {}},
        {"007E5100", false, {}},
        {"007E5G", false, {}},
        {" 07E51", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from id 01 so that a refused text is seen to leave the id unchanged.
        QZ::MidiByteArray id = Id({0x01});
        EXPECT_EQ(c.accepted, StartupMessages::ParseManufacturerID(QZ::String(c.text), id));
        if (c.accepted)
            EXPECT_STREQ(StartupMessages::ToHex(c.id).GetCString(), StartupMessages::ToHex(id).GetCString());
        else
            EXPECT_STREQ("01", StartupMessages::ToHex(id).GetCString()); // left as it was
    }
}

} // namespace
