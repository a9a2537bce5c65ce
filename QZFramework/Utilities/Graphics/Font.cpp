// Shared fonts: the process-wide font list and the one-time measuring.

#include "QZFramework/Utilities/Graphics/Font.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

namespace QZ {

using namespace FontTexts;

namespace {

// The list is a function-local static, so it is built on first use. Each font made through Get is
// appended here and stays listed until RemoveContainedReferences takes it out.
RCPtrArray<LFont, 1u, 0u>& FontList()
{
    static RCPtrArray<LFont, 1u, 0u> list;
    return list;
}

// Pre-increment makes the first id 1. Each constructed font takes the next id, including fonts
// built directly with the public constructor.
std::int32_t NextFontId()
{
    static std::int32_t counter = 0;
    return ++counter;
}

// When both names share the same C-string pointer, they match without a compare. Otherwise
// String::Compare decides, with false as its third argument.
bool SameName(const String& a, const String& b)
{
    return a.GetCString() == b.GetCString() || String::Compare(a, b, false) == 0;
}

} // namespace

template class RCPtrArray<LFont, 1u, 0u>;

const RCPtrArray<LFont, 1u, 0u>& LFont::GetFontList()
{
    return FontList();
}

// Sizes are compared with exact float equality, so 12.0f and 12.01f are different fonts. Searching
// from the end returns the highest matching index.
std::int32_t LFont::FindIndex(const String& name, std::int32_t style, float size)
{
    const auto& list = FontList();
    for (std::uint32_t i = list.GetCount(); i > 0; --i)
    {
        const LFont* font = list.GetData()[i - 1].Get();
        if (font->mSize == size && font->mStyle == style && SameName(font->mName, name))
            return static_cast<std::int32_t>(i - 1);
    }
    return -1;
}

// Get searches first, so two calls that differ only in the name's letter case, with the same style
// and size, give back the same object. Only a miss constructs and appends.
RCPtr<LFont> LFont::Get(const String& name, std::int32_t style, float size)
{
    const std::int32_t index = FindIndex(name, style, size);
    if (index >= 0)
        return FontList().GetData()[index];
    RCPtr<LFont> font(new LFont(name, style, size));
    FontList().Append(font);
    return font;
}

// The returned reference points into the list or at the shared Null, so it is valid only until the
// list next changes.
const RCPtr<LFont>& LFont::FindById(std::int32_t id)
{
    const auto& list = FontList();
    for (std::uint32_t i = list.GetCount(); i > 0; --i)
        if (list.GetData()[i - 1]->mId == id)
            return list.GetData()[i - 1];
    return RCPtr<LFont>::Null;
}

LFont::LFont(const String& name, std::int32_t style, float size)
    : mName(name)
    , mSize(size)
    , mStyle(style)
    , mId(NextFontId())
{
}

LFont::~LFont() = default;

// When GetFontMetrics fails, mHeight keeps whatever value it holds. A height still below zero
// makes every getter call Measure again on its next use.
void LFont::Measure()
{
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    // without a renderer (no root window yet) the font stays unmeasured and is asked again later
    const QZRESULT result = renderer ? renderer->GetFontMetrics(*this, mHeight, mAscent, mDescent) : kResultFailed;
    if (Failed(result))
        LogAssertion(FontTexts::kSourcePath, kLineMetricsFailed);
    if (mHeight < 0)
        LogAssertion(FontTexts::kSourcePath, kLineStillUnmeasured);
}

// The getters measure only while mHeight is negative, so after one successful measurement the
// renderer is not asked again.
std::int32_t LFont::GetHeight()
{
    if (mHeight < 0)
        Measure();
    return mHeight;
}

std::int32_t LFont::GetAscent()
{
    if (mHeight < 0)
        Measure();
    return mAscent;
}

std::int32_t LFont::GetDescent()
{
    if (mHeight < 0)
        Measure();
    return mDescent;
}

// The font is located again by its name, style and size. Removing that entry drops the list's
// reference to the font.
QZRESULT LFont::RemoveContainedReferences()
{
    const std::int32_t index = FindIndex(mName, mStyle, mSize);
    if (index < 0)
    {
        LogAssertion(FontTexts::kSourcePath, kLineRemoveNotListed);
        return kResultFailed;
    }
    FontList().RemoveItems(static_cast<std::uint32_t>(index), 1);
    return kResultOk;
}

} // namespace QZ
