#pragma once
// QZ::LFontText: a text laid out in a font inside a box. It splits the text at line feeds or
// word-wraps it to the box width, and places each line by horizontal and vertical alignment
// (0 left or top, 0.5 centre, 1 right or bottom). Looks draw control texts with it, the layout sizes
// controls to their text with it, the text box places its caret by its lines. The layout is built
// lazily with the application's measuring renderer and kept until something it depends on changes
// (every setter invalidates it; Invalidate does so by hand). Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

class LMeasurementRenderer;

namespace FontTextTexts {
constexpr const char* kSourcePath = "QZFramework/Utilities/Graphics/FontText";
constexpr int kLineGetLineIndex = 149;     // header
constexpr int kLineGetLineRectIndex = 158; // header
constexpr int kLineLayoutWithoutLines = 161;
} // namespace FontTextTexts

class LFontText : public virtual LRefCountedObject
{
public:
    LFontText(const String& text, const RCPtr<LFont>& font);
    ~LFontText() override;

    // Empties the lines and their rectangles; the next query lays the text out again.
    void Invalidate();

    void SetText(const String& text);
    void SetFont(const RCPtr<LFont>& font);
    void SetAlignment(float horizontal, float vertical);
    void SetWrap(bool wrap);
    void SetBoxSize(std::int32_t width, std::int32_t height);
    const String& GetText() const { return mText; }
    const RCPtr<LFont>& GetFont() const { return mFont; }
    bool GetWrap() const { return mWrap; }

    std::uint32_t GetLineCount();
    // An index not below the line count asserts and gives an empty text or rectangle.
    String GetLine(std::uint32_t index);
    RectT<float> GetLineRect(std::uint32_t index);
    // The smallest rectangle holding the origin and every line, rounded to whole pixels.
    PointT<int> GetTextSize();
    // The font height times the number of lines the text takes at that width.
    std::int32_t GetHeightForWidth(std::int32_t width);
    // The widest line of the text split at line feeds, plus 0.99, truncated.
    std::int32_t GetMaxLineWidth();

    // The text word-wrapped to width, paragraph by paragraph.
    void WrapLines(LMeasurementRenderer& renderer, std::int32_t width, StringArray& out) const;
    // How many leading characters of text make one line at width.
    std::uint32_t FitLength(LMeasurementRenderer& renderer, std::int32_t width, const String& text) const;
    void LayoutLines(LMeasurementRenderer& renderer);

private:
    void Layout();
    void SplitLines(const String& text, StringArray& out) const;
    float MeasuredWidth(LMeasurementRenderer& renderer, const String& text) const;

    String mText;
    RCPtr<LFont> mFont;
    float mHorizontalAlignment = 0.0f;
    float mVerticalAlignment = 0.0f;
    bool mWrap = false;
    std::int32_t mBoxWidth = 0;
    std::int32_t mBoxHeight = 0;
    StringArray mLines;
    Array<RectT<float>> mLineRects;
};

} // namespace QZ
