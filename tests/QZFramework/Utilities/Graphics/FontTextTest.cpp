#include "QZFramework/Utilities/Graphics/FontText.h"

#include "QZFramework/Renderer/JUCE/JUCERenderer.h"

#include "AssertionRecorder.h"
#include "GraphicsTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LFont;
using QZ::LFontText;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;

constexpr const char* kFontTextSource = "QZFramework/Utilities/Graphics/FontText";

// Layouts with a font of fixed metrics: every character 10 pixels wide, lines 20 high.
class FontTextFixed : public ::testing::Test
{
protected:
    FontTextFixed()
        : mRenderer(new QZTest::FixedMetricsRenderer())
        , mEnvironment(mRenderer)
        , mFont(LFont::Get("Fixed", 0, 12.0f))
    {
    }

    std::vector<std::string> Lines(LFontText& text)
    {
        std::vector<std::string> lines;
        for (std::uint32_t i = 0; i < text.GetLineCount(); ++i)
            lines.push_back(text.GetLine(i).GetCString());
        return lines;
    }

    RCPtr<QZ::LMeasurementRenderer> mRenderer;
    QZTest::ScopedGraphicsEnvironment mEnvironment;
    RCPtr<LFont> mFont;
};

TEST_F(FontTextFixed, SplitsAtLineFeedsWithoutWrap)
{
    const struct
    {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"", {""}},
        {"one line", {"one line"}},
        {"end\n", {"end", ""}},
    };
    for (const auto& c : cases)
    {
        LFontText text(c.text, mFont);
        EXPECT_EQ(Lines(text), c.lines) << c.text;
    }
}

TEST_F(FontTextFixed, WrapsAtBlanksAndHyphens)
{
    const struct
    {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        // narrower than the first word: the word stands alone, unsplit
        {"extraordinary word", 50, {"extraordinary", "word"}},
        {"one two three", 75, {"one two", "three"}},
        // blanks after a break are dropped
        {"aa    bb", 20, {"aa", "bb"}},
        // a word with hyphens breaks after the last hyphen whose prefix fits
        {"well-known-fact", 110, {"well-known-", "fact"}},
        {"well-known-fact", 60, {"well-", "known-", "fact"}},
        // after a blank break, a hyphen of the next word may take more of the line
        {"a well-known", 80, {"a well-", "known"}},
        // exactly as wide as the box: not taken at once
        {"abc def", 70, {"abc", "def"}},
        {"para one\npara two", 50, {"para", "one", "para", "two"}},
    };
    for (const auto& c : cases)
    {
        LFontText text(c.text, mFont);
        text.SetWrap(true);
        text.SetBoxSize(c.width, 100);
        EXPECT_EQ(Lines(text), c.lines) << c.text << " at " << c.width;
        EXPECT_EQ(text.GetHeightForWidth(c.width), 20 * static_cast<int>(c.lines.size())) << c.text;
    }
}

TEST_F(FontTextFixed, PlacesLinesByAlignment)
{
    LFontText text("12345\n123", mFont);
    text.SetBoxSize(100, 100);
    text.SetAlignment(1.0f, 0.5f);
    ASSERT_EQ(text.GetLineCount(), 2u);
    EXPECT_EQ(text.GetLineRect(0), (RectT<float>(50, 30, 50, 20)));
    EXPECT_EQ(text.GetLineRect(1), (RectT<float>(70, 50, 30, 20)));
    EXPECT_EQ(text.GetTextSize(), (QZ::PointT<int>(100, 70)));

    // counted from the origin: a 50 wide line centred in 100 ends at 75
    LFontText centred("12345", mFont);
    centred.SetBoxSize(100, 20);
    centred.SetAlignment(0.5f, 0.0f);
    EXPECT_EQ(centred.GetLineRect(0).x, 25.0f);
    EXPECT_EQ(centred.GetTextSize(), (QZ::PointT<int>(75, 20)));

    EXPECT_EQ(text.GetMaxLineWidth(), 50); // 50 + 0.99 truncated
}

TEST_F(FontTextFixed, ChangesLayOutAgain)
{
    LFontText text("ab cd", mFont);
    text.SetBoxSize(30, 40);
    EXPECT_EQ(text.GetLineCount(), 1u);
    text.SetWrap(true);
    EXPECT_EQ(text.GetLineCount(), 2u);
    text.SetText("abcdef");
    EXPECT_EQ(text.GetLineCount(), 1u);
    EXPECT_EQ(std::string(text.GetLine(0).GetCString()), "abcdef");
}

TEST_F(FontTextFixed, OutOfRangeLinesAssert)
{
    QZTest::AssertionRecorder asserts;
    LFontText text("a\nb\nc", mFont);
    EXPECT_TRUE(text.GetLine(5).IsEmpty());
    EXPECT_TRUE(asserts.Fired(kFontTextSource, 149));
    EXPECT_EQ(text.GetLineRect(3), (RectT<float>()));
    EXPECT_TRUE(asserts.Fired(kFontTextSource, 158));
}

// The real fonts through the toolkit renderer: DejaVu Sans from the deps script.
TEST(FontTextRealFont, WrapsWithTheToolkitsMetrics)
{
    const RCPtr<QZ::LMeasurementRenderer> renderer(new QZ::LJUCERenderer());
    QZTest::ScopedGraphicsEnvironment environment(renderer);
    const RCPtr<LFont> font = LFont::Get("DejaVu Sans", 0, 12.0f);
    EXPECT_EQ(font->GetHeight(), 16); // 12 points at 96 per inch
    EXPECT_LT(font->GetAscent(), -10);

    LFontText text("The quick brown fox jumps over the lazy dog", font);
    text.SetWrap(true);
    text.SetBoxSize(120, 200);
    const std::uint32_t lines = text.GetLineCount();
    EXPECT_GE(lines, 3u);
    for (std::uint32_t i = 0; i < lines; ++i)
        EXPECT_LE(text.GetLineRect(i).width, 120.0f) << text.GetLine(i).GetCString();
    EXPECT_GT(text.GetMaxLineWidth(), 120);
}

} // namespace
