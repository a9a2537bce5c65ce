// Draws the five pictures the jog-wheel display test uploads into every display and writes them
// as PNG files (198 x 198, 8-bit RGB, not interlaced, turned by 180 degrees as the displays show
// them) and as the byte arrays the program carries. The program never draws them itself: run this
// after changing a picture and commit both outputs.
//
//   jogwheel_test_images <folder for the PNG files> <path of the generated source file>
//
// The captions and digits use DejaVu Sans Bold (Debian's fonts-dejavu-core).

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kSize = 198;
constexpr int kColumns = 10;
constexpr int kRows = 16;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Picture
{
    const char* file;
    const char* symbol;
    juce::Image image;
};

juce::Typeface::Ptr LoadFont()
{
    juce::MemoryBlock data;
    if (!juce::File(kFontPath).loadFileAsData(data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

juce::Image Blank(juce::Colour colour)
{
    juce::Image image(juce::Image::RGB, kSize, kSize, true);
    image.clear(image.getBounds(), colour);
    return image;
}

// The ten hues from yellow through green, cyan and blue to magenta.
float Hue(int column)
{
    return (60.0f + column * 240.0f / (kColumns - 1)) / 360.0f;
}

juce::Colour ChartTile(int row, int column)
{
    static const juce::uint32 firstRow[kColumns] = {0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF,
        0xFFC0C0C0, 0xFF808080, 0xFF800000, 0xFF808000, 0xFF006400};
    if (row == 0)
        return juce::Colour(firstRow[column]);
    if (row == 1) {
        const auto level = static_cast<juce::uint8>(235 - column * 215 / (kColumns - 1));
        return juce::Colour(level, level, level);
    }
    // Rows 2 to 7: pale tints up to full saturation; rows 8 to 15: darker down to about a fifth.
    if (row < 8)
        return juce::Colour::fromHSV(Hue(column), (row - 1) / 6.0f, 1.0f, 1.0f);
    return juce::Colour::fromHSV(Hue(column), 1.0f, 1.0f - (row - 7) * 0.8f / 8.0f, 1.0f);
}

juce::Image Chart(const juce::Font& font, const juce::String& caption)
{
    juce::Image image = Blank(juce::Colours::black);
    juce::Graphics g(image);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int x0 = column * kSize / kColumns;
            const int x1 = (column + 1) * kSize / kColumns;
            const int y0 = row * kSize / kRows;
            const int y1 = (row + 1) * kSize / kRows;
            g.setColour(ChartTile(row, column));
            g.fillRect(x0, y0, x1 - x0, y1 - y0);
        }
    g.setColour(juce::Colours::black);
    g.setFont(font.withHeight(22.0f));
    g.drawText(caption, 0, kSize / 2 - 14, kSize, 28, juce::Justification::centred, false);
    return image;
}

juce::Image Digit(const juce::Font& font, const juce::String& digit)
{
    juce::Image image = Blank(juce::Colours::black);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.setFont(font.withHeight(150.0f));
    g.drawText(digit, 0, 0, kSize, kSize, juce::Justification::centred, false);
    return image;
}

// The displays show their pictures turned by half a turn.
juce::Image Turned(const juce::Image& source)
{
    juce::Image image = Blank(juce::Colours::black);
    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            to.setPixelColour(kSize - 1 - x, kSize - 1 - y, from.getPixelColour(x, y));
    return image;
}

juce::MemoryBlock Encode(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat format;
    format.writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

juce::String ByteArray(const Picture& picture, const juce::MemoryBlock& png)
{
    juce::String text;
    text << "const unsigned char " << picture.symbol << "Bytes[] = {";
    const auto* bytes = static_cast<const juce::uint8*>(png.getData());
    for (size_t i = 0; i < png.getSize(); ++i) {
        if (i % 16 == 0)
            text << "\n    ";
        text << "0x" << juce::String::toHexString(static_cast<int>(bytes[i])).paddedLeft('0', 2).toUpperCase() << ",";
        if (i % 16 != 15 && i + 1 != png.getSize())
            text << " ";
    }
    text << "\n};\n";
    text << "const JogWheelDisplayTestPicture " << picture.symbol << "{" << picture.symbol << "Bytes, "
         << static_cast<int>(png.getSize()) << "};\n\n";
    return text;
}

} // namespace

int Generate(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <png folder> <generated source>\n", argv[0]);
        return 2;
    }
    const juce::Typeface::Ptr typeface = LoadFont();
    if (typeface == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", kFontPath);
        return 1;
    }
    const juce::Font font(typeface);

    Picture pictures[] = {
        {"white.png", "kJogWheelWhitePicture", Blank(juce::Colours::white)},
        {"chart-100.png", "kJogWheelChart100Picture", Chart(font, "100% Brightness")},
        {"chart-25.png", "kJogWheelChart25Picture", Chart(font, "25% Brightness")},
        {"digit-1.png", "kJogWheelDigit1Picture", Digit(font, "1")},
        {"digit-2.png", "kJogWheelDigit2Picture", Digit(font, "2")},
    };

    const juce::File folder{juce::String(juce::CharPointer_UTF8(argv[1]))};
    juce::String source;
    source << "// Generated by tools/JogWheelDisplayTestImages from the PNG files beside it; do not edit.\n"
           << "#include \"Panel/Engine/TestAppCommon/JogWheelDisplayTestImageData.h\"\n\n"
           << "namespace QZ {\n\n";
    for (const Picture& picture : pictures) {
        const juce::MemoryBlock png = Encode(Turned(picture.image));
        const juce::File file = folder.getChildFile(picture.file);
        if (!file.replaceWithData(png.getData(), png.getSize())) {
            std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf("%s: %d bytes\n", picture.file, static_cast<int>(png.getSize()));
        source << ByteArray(picture, png);
    }
    source << "} // namespace QZ\n";
    const juce::File generated{juce::String(juce::CharPointer_UTF8(argv[2]))};
    if (!generated.replaceWithText(source, false, false, "\n")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    const int result = Generate(argc, argv);
    // The toolkit's font caches are singletons that must go before static destruction.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
