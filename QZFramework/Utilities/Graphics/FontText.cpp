// Font texts: splitting, word-wrapping and placing lines in a box.

#include "QZFramework/Utilities/Graphics/FontText.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace QZ {

using namespace FontTextTexts;

namespace {

// Every split of a text into lines or paragraphs splits at it.
constexpr char kLineSeparator = '\n';
// What WrapLines drops at the start of a continued line.
constexpr const char* kLeadingBlanks = " \t\r\n";

// substr clamps the length to the text's size, so a length past the end gives the whole text.
String Prefix(const std::string& text, std::size_t length)
{
    return String(text.substr(0, length).c_str());
}

} // namespace

LFontText::LFontText(const String& text, const RCPtr<LFont>& font)
    : mText(text)
    , mFont(font)
{
}

LFontText::~LFontText() = default;

// Both caches are emptied together, and Layout rebuilds only the ones that are empty.
void LFontText::Invalidate()
{
    mLines.Clear();
    mLineRects.Clear();
}

// Each setter returns early when the value is unchanged, so an unchanged value keeps the cached
// layout.
void LFontText::SetText(const String& text)
{
    if (text == mText)
        return;
    mText = text;
    Invalidate();
}

void LFontText::SetFont(const RCPtr<LFont>& font)
{
    if (font == mFont)
        return;
    mFont = font;
    Invalidate();
}

void LFontText::SetAlignment(float horizontal, float vertical)
{
    if (horizontal == mHorizontalAlignment && vertical == mVerticalAlignment)
        return;
    mHorizontalAlignment = horizontal;
    mVerticalAlignment = vertical;
    Invalidate();
}

void LFontText::SetWrap(bool wrap)
{
    if (wrap == mWrap)
        return;
    mWrap = wrap;
    Invalidate();
}

void LFontText::SetBoxSize(std::int32_t width, std::int32_t height)
{
    if (width == mBoxWidth && height == mBoxHeight)
        return;
    mBoxWidth = width;
    mBoxHeight = height;
    Invalidate();
}

// A null C string counts as empty. At least one entry is always added: "" gives one empty line,
// and "a\n" gives "a" and "". A '\r' before a line feed stays at the end of its line.
void LFontText::SplitLines(const String& text, StringArray& out) const
{
    out.Clear();
    const std::string whole = text.GetCString() != nullptr ? text.GetCString() : "";
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = whole.find(kLineSeparator, start);
        out.Add(String(whole.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str()));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// The measured rectangle's right edge (x plus width) is used, so a left offset counts toward the
// width.
float LFontText::MeasuredWidth(LMeasurementRenderer& renderer, const String& text) const
{
    const RectT<float> m = renderer.MeasureText(text, *mFont);
    return m.x + m.width;
}

// A text strictly narrower than width is taken whole; otherwise prefixes are compared with <=. The
// search breaks before the last blank whose prefix fits, or after a hyphen of the following word
// when that longer prefix fits. A blank at index 0 is ignored. Example: "one two-three", where
// "one two-" fits but the whole does not: blank 3 fits, j reaches the hyphen at 7, fits(8) holds,
// so 8 is returned. A word with no usable blank or hyphen is returned whole even if it overflows.
// Any non-empty text yields at least 1.
std::uint32_t LFontText::FitLength(LMeasurementRenderer& renderer, std::int32_t width, const String& text) const
{
    const std::string whole = text.GetCString() != nullptr ? text.GetCString() : "";
    if (MeasuredWidth(renderer, text) < static_cast<float>(width))
        return static_cast<std::uint32_t>(whole.size());
    auto fits = [&](std::size_t length) {
        return MeasuredWidth(renderer, Prefix(whole, length)) <= static_cast<float>(width);
    };
    std::size_t length = whole.size(); // s is whole[0, length)
    for (;;)
    {
        const std::size_t blank = length > 1 ? whole.rfind(' ', length - 1) : std::string::npos;
        if (blank != std::string::npos && blank >= 1)
        {
            if (!fits(blank))
            {
                length = blank;
                continue;
            }
            // the prefix up to the blank fits: a hyphen of the next word may take more
            for (std::size_t j = length - 1; j > blank; --j)
                if (whole[j] == '-' && fits(j + 1))
                    return static_cast<std::uint32_t>(j + 1);
            return static_cast<std::uint32_t>(blank);
        }
        // one word: break after its last hyphen that fits (a hyphen at its very end does not count)
        const std::size_t hyphen = length > 1 ? whole.rfind('-', length - 2) : std::string::npos;
        if (hyphen == std::string::npos)
            return static_cast<std::uint32_t>(length);
        if (fits(hyphen + 1))
            return static_cast<std::uint32_t>(hyphen + 1);
        length = hyphen + 1;
    }
}

// Each paragraph yields at least one line. The remainder after a break starts with the break
// blank, which is dropped together with any other leading blanks; a remainder made only of blanks
// is kept unchanged. Because FitLength gives at least 1 for a non-empty text, the loop always
// shortens current.
void LFontText::WrapLines(LMeasurementRenderer& renderer, std::int32_t width, StringArray& out) const
{
    StringArray paragraphs;
    SplitLines(mText, paragraphs);
    out.Clear();
    for (std::uint32_t p = 0; p < paragraphs.GetCount(); ++p)
    {
        std::string current = paragraphs.GetAt(p).GetCString();
        std::size_t taken = FitLength(renderer, width, String(current.c_str()));
        while (taken < current.size())
        {
            std::string rest = current.substr(taken);
            const std::size_t first = rest.find_first_not_of(kLeadingBlanks);
            if (first != std::string::npos)
                rest.erase(0, first);
            out.Add(Prefix(current, taken));
            current = rest;
            taken = FitLength(renderer, width, String(current.c_str()));
        }
        out.Add(Prefix(current, taken));
    }
}

// x = (box width - line width) * horizontal, and y = i * font height + (box height - count * font
// height) * vertical. Example: a 100x50 box, font height 20, two lines, vertical 0.5: the block
// offset is 5, so the lines sit at y 5 and y 25; a 60-wide line with horizontal 1 sits at x 40.
void LFontText::LayoutLines(LMeasurementRenderer& renderer)
{
    mLineRects.Clear();
    if (mLines.GetCount() == 0)
    {
        LogAssertion(FontTextTexts::kSourcePath, kLineLayoutWithoutLines);
        mLines.Add(String());
    }
    const std::uint32_t count = mLines.GetCount();
    const float height = static_cast<float>(mFont->GetHeight());
    for (std::uint32_t i = 0; i < count; ++i)
    {
        RectT<float> m = renderer.MeasureText(mLines.GetAt(i), *mFont);
        // A nonzero left offset is folded into the width, so each rectangle starts at the text
        // origin.
        if (m.x != 0.0f)
        {
            m.width += m.x;
            m.x = 0.0f;
        }
        mLineRects.Add(RectT<float>((static_cast<float>(mBoxWidth) - m.width) * mHorizontalAlignment,
                                    static_cast<float>(i) * height +
                                        (static_cast<float>(mBoxHeight) - static_cast<float>(count) * height) *
                                            mVerticalAlignment,
                                    m.width, m.height));
    }
}

// Lines and rectangles are rebuilt separately: a cache that is only partly empty keeps its lines
// and re-measures only the rectangles. Without a font nothing is built.
void LFontText::Layout()
{
    if ((mLines.GetCount() != 0 && mLineRects.GetCount() != 0) || !mFont)
        return;
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (!renderer)
    {
        // nothing to measure with yet (no root window): no lines until there is
        LogAssertion(FontTexts::kSourcePath, FontTexts::kLineMetricsFailed);
        return;
    }
    if (mLines.GetCount() == 0)
    {
        if (mWrap)
            WrapLines(*renderer, mBoxWidth, mLines);
        else
            SplitLines(mText, mLines);
    }
    if (mLineRects.GetCount() == 0)
        LayoutLines(*renderer);
}

// The count comes from the rectangles, so it is 0 while no renderer or font is available.
std::uint32_t LFontText::GetLineCount()
{
    Layout();
    return mLineRects.GetCount();
}

String LFontText::GetLine(std::uint32_t index)
{
    // GetLineCount lays the text out first, so mLines is current before it is indexed.
    if (index >= GetLineCount())
    {
        LogAssertion(FontTextTexts::kSourcePath, kLineGetLineIndex);
        return String();
    }
    return mLines.GetAt(index);
}

RectT<float> LFontText::GetLineRect(std::uint32_t index)
{
    if (index >= GetLineCount())
    {
        LogAssertion(FontTextTexts::kSourcePath, kLineGetLineRectIndex);
        return kZeroRect<float>;
    }
    return mLineRects.GetAt(index);
}

// The bounds start at 0, so the origin is always included. A line at x 10 that is 30 wide gives a
// width of 40, and a negative x from centring a wider line extends it to the left.
PointT<int> LFontText::GetTextSize()
{
    const std::uint32_t count = GetLineCount();
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const RectT<float>& r = mLineRects.GetAt(i);
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.GetRight());
        bottom = std::max(bottom, r.GetBottom());
    }
    const float width = NumericCast<float>(static_cast<double>(right) - left);
    const float height = NumericCast<float>(static_cast<double>(bottom) - top);
    return PointT<int>(RoundToInt(width), RoundToInt(height));
}

// This works on a local array and leaves the cached layout alone. Without a renderer or font it
// falls back to splitting at line feeds, and without a font the result is 0.
std::int32_t LFontText::GetHeightForWidth(std::int32_t width)
{
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    StringArray lines;
    if (mWrap && renderer && mFont)
        WrapLines(*renderer, width, lines);
    else
        SplitLines(mText, lines);
    return mFont ? mFont->GetHeight() * static_cast<std::int32_t>(lines.GetCount()) : 0;
}

// Wrapping is ignored here. Adding 0.99 before truncating rounds most fractions up: 57.3 gives 58,
// while 57.005 gives 57.
std::int32_t LFontText::GetMaxLineWidth()
{
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (!renderer || !mFont)
    {
        LogAssertion(FontTexts::kSourcePath, FontTexts::kLineMetricsFailed);
        return 0;
    }
    StringArray lines;
    SplitLines(mText, lines);
    float widest = 0.0f;
    for (std::uint32_t i = 0; i < lines.GetCount(); ++i)
        widest = std::max(widest, MeasuredWidth(*renderer, lines.GetAt(i)));
    return static_cast<std::int32_t>(std::trunc(widest + 0.99f));
}

} // namespace QZ
