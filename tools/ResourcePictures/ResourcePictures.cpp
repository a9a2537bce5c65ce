#include "tools/ResourcePictures/ResourcePictures.h"

#include <vector>

namespace QZTools {

namespace {

juce::Image Blank(juce::Colour colour)
{
    juce::Image image(juce::Image::RGB, kScreenWidth, kScreenHeight, true);
    image.clear(image.getBounds(), colour);
    return image;
}

// A small number in the lower right corner, so the operator and a screenshot tell the pictures
// apart; drawn in a box of its own so that it never hides a test pattern's edge.
void Corner(juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Colour ink, juce::Colour paper)
{
    const juce::Rectangle<int> box(kScreenWidth - 140, kScreenHeight - 60, 120, 40);
    g.setColour(paper);
    g.fillRect(box);
    g.setColour(ink);
    g.setFont(font.withHeight(24.0f));
    g.drawText(text, box, juce::Justification::centred, false);
}

// Vertical bars of equal width over the whole panel, one per colour from the left.
void FillBars(juce::Graphics& g, const std::vector<juce::Colour>& colours)
{
    const int count = static_cast<int>(colours.size());
    for (int i = 0; i < count; ++i) {
        const int x0 = i * kScreenWidth / count;
        const int x1 = (i + 1) * kScreenWidth / count;
        g.setColour(colours[static_cast<std::size_t>(i)]);
        g.fillRect(x0, 0, x1 - x0, kScreenHeight);
    }
}

// The shutdown picture: what the panel shows while the board powers off.
juce::Image Shutdown(const juce::Font& font)
{
    juce::Image image = Blank(juce::Colour(0xFF101418));
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xFFE8E8E8));
    g.setFont(font.withHeight(56.0f));
    g.drawText("Shutting down", 0, 300, kScreenWidth, 80, juce::Justification::centred, false);
    g.setColour(juce::Colour(0xFFB0B0B0));
    g.setFont(font.withHeight(30.0f));
    g.drawText("Wait until the screen goes dark before unplugging the unit.", 0, 400, kScreenWidth, 50,
               juce::Justification::centred, false);
    return image;
}

// 1: the whole panel white at full brightness, for dark or stuck pixels.
juce::Image White(const juce::Font& font)
{
    juce::Image image = Blank(juce::Colours::white);
    juce::Graphics g(image);
    Corner(g, font, "1 / 4", juce::Colours::black, juce::Colours::white);
    return image;
}

// 2: eight colour bars (white, yellow, cyan, green, magenta, red, blue, black), for the colour channels.
juce::Image ColourBars(const juce::Font& font)
{
    juce::Image image = Blank(juce::Colours::black);
    juce::Graphics g(image);
    FillBars(g, {juce::Colour(0xFFFFFFFF), juce::Colour(0xFFFFFF00), juce::Colour(0xFF00FFFF), juce::Colour(0xFF00FF00),
                 juce::Colour(0xFFFF00FF), juce::Colour(0xFFFF0000), juce::Colour(0xFF0000FF), juce::Colour(0xFF000000)});
    Corner(g, font, "2 / 4", juce::Colours::white, juce::Colours::black);
    return image;
}

// 3: a black and white checkerboard of 40-pixel squares inside a one-pixel frame at the panel's
// edge, for the geometry and the outermost rows and columns.
juce::Image Checkerboard(const juce::Font& font)
{
    constexpr int kSquare = 40;
    juce::Image image = Blank(juce::Colours::black);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    for (int y = 0; y < kScreenHeight / kSquare; ++y)
        for (int x = 0; x < kScreenWidth / kSquare; ++x)
            if ((x + y) % 2 == 0)
                g.fillRect(x * kSquare, y * kSquare, kSquare, kSquare);
    g.setColour(juce::Colour(0xFFFF0000));
    g.drawRect(0, 0, kScreenWidth, kScreenHeight, 1);
    Corner(g, font, "3 / 4", juce::Colours::white, juce::Colours::black);
    return image;
}

// 4: sixteen grey steps from black to white, shown at a quarter of the backlight.
juce::Image GreySteps(const juce::Font& font)
{
    constexpr int kSteps = 16;
    juce::Image image = Blank(juce::Colours::black);
    juce::Graphics g(image);
    std::vector<juce::Colour> steps;
    for (int i = 0; i < kSteps; ++i) {
        const auto level = static_cast<juce::uint8>(i * 255 / (kSteps - 1));
        steps.emplace_back(level, level, level);
    }
    FillBars(g, steps);
    Corner(g, font, "4 / 4", juce::Colours::white, juce::Colours::black);
    return image;
}

// A result mark: a light sign on a dark square, which reads on every result colour and in grey.
enum class Mark { kUntested, kFailed, kPassed, kTesting, kInconclusive };

juce::Image ResultMark(const juce::Font& font, Mark mark)
{
    constexpr float kSide = static_cast<float>(kMarkSize);
    constexpr float kEdge = kSide / 4.0f; // the sign's distance from the square's edges
    const juce::PathStrokeType stroke(kSide / 8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Image image(juce::Image::RGB, kMarkSize, kMarkSize, true);
    image.clear(image.getBounds(), juce::Colour(0xFF101214));
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xFFF0F0F0));
    juce::Path path;
    switch (mark) {
    case Mark::kUntested:
        path.addEllipse(kEdge, kEdge, kSide - 2.0f * kEdge, kSide - 2.0f * kEdge);
        g.strokePath(path, stroke);
        break;
    case Mark::kFailed:
        path.startNewSubPath(kEdge, kEdge);
        path.lineTo(kSide - kEdge, kSide - kEdge);
        path.startNewSubPath(kSide - kEdge, kEdge);
        path.lineTo(kEdge, kSide - kEdge);
        g.strokePath(path, stroke);
        break;
    case Mark::kPassed:
        path.startNewSubPath(kSide * 0.2f, kSide * 0.52f);
        path.lineTo(kSide * 0.42f, kSide * 0.74f);
        path.lineTo(kSide * 0.8f, kSide * 0.26f);
        g.strokePath(path, stroke);
        break;
    case Mark::kTesting:
        for (int dot = 0; dot < 3; ++dot)
            g.fillEllipse(kSide * (0.12f + 0.28f * static_cast<float>(dot)), kSide * 0.4f, kSide * 0.2f, kSide * 0.2f);
        break;
    case Mark::kInconclusive:
        g.setFont(font.withHeight(kSide - 2.0f).boldened());
        g.drawText("?", 0, 0, kMarkSize, kMarkSize, juce::Justification::centred, false);
        break;
    }
    return image;
}

} // namespace

std::vector<ResourcePicture> DrawResourcePictures(const char* fontPath)
{
    juce::MemoryBlock data;
    if (!juce::File(juce::String(juce::CharPointer_UTF8(fontPath))).loadFileAsData(data))
        return {};
    const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (typeface == nullptr)
        return {};
    const juce::Font font(typeface);
    return {
        {"shutdown.png", Shutdown(font)},
        {"display-test-1.png", White(font)},
        {"display-test-2.png", ColourBars(font)},
        {"display-test-3.png", Checkerboard(font)},
        {"display-test-4.png", GreySteps(font)},
        {"mark-untested.png", ResultMark(font, Mark::kUntested)},
        {"mark-failed.png", ResultMark(font, Mark::kFailed)},
        {"mark-passed.png", ResultMark(font, Mark::kPassed)},
        {"mark-testing.png", ResultMark(font, Mark::kTesting)},
        {"mark-inconclusive.png", ResultMark(font, Mark::kInconclusive)},
    };
}

juce::MemoryBlock EncodePng(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat format;
    format.writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

} // namespace QZTools
