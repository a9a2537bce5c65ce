/*
 * Tests for the built-in picture provider, checked against the PNG files in QZ_JOG_PICTURE_DIR.
 * Type 0 gives the white picture for any index. Type 3 gives digit-1 for index 0 and digit-2 for
 * 1, 7 and -1. Other types give an empty buffer, and each call returns its own copy. The pictures
 * are also checked by their PNG header, by the external pngcheck tool, and by their decoded
 * pixels, which lie turned by half a turn.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestImageProvider.h"

#include "Simulation/Unit/UnitJogDisplay.h"

#include "FixtureDir.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes BytesOf(const QZ::RCPtr<QZ::LIBuffer>& buffer)
{
    const auto* data = static_cast<const unsigned char*>(buffer->GetData());
    return Bytes(data, data + buffer->GetSize());
}

// If the file cannot be read, the block stays empty and the comparison with the provider's bytes
// fails.
Bytes CommittedFile(const std::string& name)
{
    juce::MemoryBlock block;
    juce::File(juce::String(QZ_JOG_PICTURE_DIR) + "/" + name.c_str()).loadFileAsData(block);
    const auto* data = static_cast<const unsigned char*>(block.getData());
    return Bytes(data, data + block.getSize());
}

struct PictureCase
{
    std::uint32_t type;
    std::int32_t index;
    const char* file;
};

const std::vector<PictureCase> kPictures = {
    {0, 0, "white.png"},
    {0, 5, "white.png"},
    {1, 0, "chart-100.png"},
    {2, 1, "chart-25.png"},
    {3, 0, "digit-1.png"},
    {3, 1, "digit-2.png"},
    {3, 7, "digit-2.png"},
    {3, -1, "digit-2.png"},
};

TEST(JogWheelDisplayTestImageProviderTest, EachTypeAndIndexGivesTheCommittedPictureAsAValidPng)
{
    const QZ::JogWheelDisplayTestImageProvider provider;
    // These are the standard PNG signature and the twelve-byte IEND chunk that ends every PNG.
    const Bytes signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes endChunk{0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
        const QZ::RCPtr<QZ::LIBuffer> image = provider.GetImage(c.type, c.index);
        ASSERT_NE(image.Get(), nullptr);
        const Bytes bytes = BytesOf(image);
        EXPECT_EQ(bytes, CommittedFile(c.file));
        // 33 bytes is the 8-byte signature plus the 25-byte IHDR chunk. The IHDR data starts at 8
        // + 4 (length) + 4 (type) = 16 and runs 13 bytes, to offset 29.
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), signature);
        EXPECT_EQ(Bytes(bytes.end() - 12, bytes.end()), endChunk);
        // IHDR: 198 x 198, 8 bits, colour type 2 (RGB), not interlaced.
        EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 29),
            (Bytes{0, 0, 0, 198, 0, 0, 0, 198, 8, 2, 0, 0, 0}));
        const QZSim::JogDisplayImage decoded = QZSim::DecodeJogPicture(bytes);
        EXPECT_EQ(decoded.width, 198);
        EXPECT_EQ(decoded.height, 198);
    }
}

TEST(JogWheelDisplayTestImageProviderTest, AnyOtherTypeGivesAnEmptyBufferAndEveryCallAnIndependentCopy)
{
    const QZ::JogWheelDisplayTestImageProvider provider;
    // Unlike a null pointer, an unknown type gives a real buffer of size zero.
    const QZ::RCPtr<QZ::LIBuffer> none = provider.GetImage(4, 0);
    ASSERT_NE(none.Get(), nullptr);
    EXPECT_EQ(none->GetSize(), 0u);

    QZ::RCPtr<QZ::LIBuffer> first = provider.GetImage(0, 0);
    const QZ::RCPtr<QZ::LIBuffer> second = provider.GetImage(0, 0);
    EXPECT_NE(first->GetData(), second->GetData());
    // Writing into the first copy must leave the second copy, and a new one, starting with the
    // signature byte.
    static_cast<unsigned char*>(first->GetData())[0] = 0;
    EXPECT_EQ(static_cast<const unsigned char*>(second->GetData())[0], 0x89);
    EXPECT_EQ(static_cast<const unsigned char*>(provider.GetImage(0, 0)->GetData())[0], 0x89);
}

TEST(JogWheelDisplayTestImageProviderTest, PicturesPassPngcheck)
{
    // Needs pngcheck on the PATH. Files are written into a temporary fixture directory, and a
    // repeated file name simply overwrites the previous one.
    QZTest::FixtureDir dir;
    const QZ::JogWheelDisplayTestImageProvider provider;
    for (const PictureCase& c : kPictures) {
        const Bytes bytes = BytesOf(provider.GetImage(c.type, c.index));
        const juce::File file(juce::String(dir.Path().c_str()) + "/" + c.file);
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
        juce::ChildProcess check;
        ASSERT_TRUE(check.start(juce::StringArray{"pngcheck", file.getFullPathName()}));
        const juce::String output = check.readAllProcessOutput();
        EXPECT_EQ(check.getExitCode(), 0u) << output;
        EXPECT_TRUE(output.contains("198x198, 24-bit RGB, non-interlaced")) << output;
    }
}

TEST(JogWheelDisplayTestImageProviderTest, PicturesShowTheirContentTurnedByHalfATurn)
{
    const QZ::JogWheelDisplayTestImageProvider provider;
    const auto decode = [&](std::uint32_t type, std::int32_t index) {
        return QZSim::DecodeJogPicture(BytesOf(provider.GetImage(type, index)));
    };
    const QZSim::JogDisplayImage white = decode(0, 0);
    for (std::uint32_t pixel : white.pixels)
        ASSERT_EQ(pixel, 0xFFFFFFFFu);

    // The chart's first row (yellow first) lies at the bottom, yellow in the bottom right corner.
    const QZSim::JogDisplayImage chart = decode(1, 0);
    EXPECT_EQ(chart.At(192, 192), 0xFFFFFF00u);
    EXPECT_EQ(chart.At(5, 192), 0xFF006400u);
    // The two charts, types 1 and 2, must differ.
    EXPECT_NE(decode(1, 0).pixels, decode(2, 0).pixels);

    // The digits: white strokes on black, corners black, the two digits differ.
    for (std::int32_t index : {0, 1}) {
        const QZSim::JogDisplayImage digit = decode(3, index);
        EXPECT_EQ(digit.At(0, 0), 0xFF000000u);
        EXPECT_EQ(digit.At(197, 197), 0xFF000000u);
        std::size_t lit = 0;
        for (std::uint32_t pixel : digit.pixels)
            lit += pixel == 0xFFFFFFFFu ? 1 : 0;
        // More than 1000 white pixels rules out a picture that is all black.
        EXPECT_GT(lit, 1000u) << index;
    }
    EXPECT_NE(decode(3, 0).pixels, decode(3, 1).pixels);
}

} // namespace
