// QZ::LControl: the control's font (inherited from its parent or the application's default, kept
// in step when the parent's changes), the minimum size its text needs, and whether its text is
// clipped.
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/Application/FrameworkApp.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Graphics/FontText.h"

#include <algorithm>
#include <cmath>

namespace QZ {

using namespace ControlTexts;

RCPtr<LFont>& LControl::DefaultFont()
{
    static RCPtr<LFont> font;
    return font;
}

namespace {

// The application's default font (made when it loads its skin); the stand-in font only while no
// application object runs.
RCPtr<LFont> ApplicationFont()
{
    if (LFrameworkApp::sFrameworkApp != nullptr && LFrameworkApp::sFrameworkApp->GetDefaultFontObject())
        return LFrameworkApp::sFrameworkApp->GetDefaultFontObject();
    return LControl::DefaultFont();
}

} // namespace

QZRESULT LControl::SetFont(const String& name, std::int32_t style, bool relative, float size)
{
    const RCPtr<LFont> base =
        mFontInheritsFromParent && mParent != nullptr && mParent->mFont ? mParent->mFont : ApplicationFont();
    const String resolvedName = name.IsEmpty() && base ? base->GetName() : name;
    const std::int32_t resolvedStyle = style == -1 && base ? base->GetStyle() : style;
    const float baseSize = base ? base->GetSize() : 0.0f;
    float resolvedSize = size;
    if (size <= 0.0f)
        resolvedSize = baseSize;
    else if (mFontSizeRelativeFromSkin && relative)
        resolvedSize = baseSize * size;
    RCPtr<LFont> font;
    if (base && resolvedName == base->GetName() && resolvedStyle == base->GetStyle() && resolvedSize == base->GetSize())
        font = base;
    else if (!resolvedName.IsEmpty() && resolvedSize > 0.0f)
        font = LFont::Get(resolvedName, resolvedStyle < 0 ? 0 : resolvedStyle, resolvedSize);
    if (!font)
        return kResultFailed;
    const QZRESULT result = ApplyFont(font);
    mFontNameInherited = name.IsEmpty();
    mFontStyleInherited = style == -1;
    mFontSizeRelative = size <= 0.0f || (mFontSizeRelativeFromSkin && relative);
    mFontRelativeArgument = relative;
    mFontRelativeFactor = size;
    return result;
}

QZRESULT LControl::ApplyFont(const RCPtr<LFont>& font)
{
    if (!font)
        return kResultInvalidArgument;
    for (std::int32_t i = static_cast<std::int32_t>(mLooks.GetCount()) - 1; i >= 0; --i)
        if (mLooks[static_cast<std::uint32_t>(i)])
            mLooks[static_cast<std::uint32_t>(i)]->SetFont(font);
    if (mFont && mFont->GetName() == font->GetName() && mFont->GetSize() == font->GetSize() &&
        mFont->GetStyle() == font->GetStyle())
        return 1;
    mFont = font;
    OnFontChanged();
    for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
        mChildList.mChildren[i]->UpdateFont();
    RecalculateLayout();
    InvalidateAll();
    return 0;
}

void LControl::UpdateFont()
{
    if (!mFontInheritsFromParent || !mFont || !(mFontNameInherited || mFontSizeRelative || mFontStyleInherited))
        return;
    const String name = mFontNameInherited ? String() : mFont->GetName();
    const std::int32_t style = mFontStyleInherited ? -1 : mFont->GetStyle();
    bool relative = mFontRelativeArgument;
    float size = mFont->GetSize();
    if (mFontSizeRelative)
    {
        relative = mFontSizeRelativeFromSkin;
        size = mFontSizeRelativeFromSkin ? mFontRelativeFactor : 0.0f;
    }
    SetFont(name, style, relative, size);
}

namespace {

// The size an axis of size s needs so that a text box growing by rel per pixel gains extra pixels.
double GrowForText(double minimum, double s, double extra, double rel)
{
    if (!(extra > 0.0))
        return minimum;
    if (rel == 0.0)
    {
        LogAssertion(kLayoutSourcePath, kLineTextExpansionFlat);
        return minimum;
    }
    return std::max(minimum, s + std::ceil(extra / rel));
}

} // namespace

// The text box of the active look grows with the control by (far Rel - near Rel) per pixel; the
// control grows until the text fits. A box whose two edges have the same Rel does not grow with
// the control at all: no size would make the text fit, so the text asks for nothing on that axis
// and the skin defect is reported.
double LControl::TextMinimum(std::int32_t axis, double minimum, const PointT<double>& size)
{
    const std::int32_t overflow = axis == 0 ? mLayout->mTextOverflowXType : mLayout->mTextOverflowYType;
    if (overflow == LLayoutDescriptor::kOverflowClip)
        return minimum;
    const std::int32_t active = GetActiveLookIndex();
    if (active < 0)
        return minimum;
    LLook* look = mLooks[static_cast<std::uint32_t>(active)].Get();
    LFontText* text = look->GetFontText().Get();
    if (text == nullptr || !text->GetFont())
        return minimum;
    const LLookDescriptor::TextProperties& tp = look->GetLookDescriptor()->mText;
    const PointT<float> box = look->TextBoxSizeFor(static_cast<float>(size.x), static_cast<float>(size.y));
    const double s = axis == 0 ? size.x : size.y;
    if (axis == 1)
    {
        if (overflow != LLayoutDescriptor::kOverflowExpand)
        {
            LogAssertion(kLayoutSourcePath, kLineOverflowType);
            return minimum;
        }
        // The lines the text takes in its box at the control's width.
        const std::int32_t needed = text->GetHeightForWidth(static_cast<std::int32_t>(std::lround(box.x)));
        return GrowForText(minimum, s, std::ceil(static_cast<double>(needed) - box.y),
                           static_cast<double>(tp.mTextBottomRel) - tp.mTextTopRel);
    }
    if (overflow == LLayoutDescriptor::kOverflowWrap)
        return minimum;
    if (overflow != LLayoutDescriptor::kOverflowExpand)
    {
        LogAssertion(kLayoutSourcePath, kLineOverflowType);
        return minimum;
    }
    look->SetWrap(false);
    minimum = GrowForText(minimum, s, std::ceil(static_cast<double>(text->GetMaxLineWidth()) - box.x),
                          static_cast<double>(tp.mTextRightRel) - tp.mTextLeftRel);
    const LLayoutDescriptor::LimitSpec& maximum = mLayout->mMaxSize[0];
    if (maximum.mReference == LLayoutDescriptor::kLimitSelf && maximum.mAbs > 0.0 && maximum.mAbs < minimum)
    {
        minimum = maximum.mAbs;
        look->SetWrap(true);
    }
    return minimum;
}

bool LControl::IsTextClipped() const
{
    const std::int32_t active = GetActiveLookIndex();
    if (active < 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNoActiveLook);
        return false;
    }
    LLook* look = mLooks[static_cast<std::uint32_t>(active)].Get();
    LFontText* text = look->GetFontText().Get();
    if (text == nullptr || !text->GetFont())
        return !mText.IsEmpty();
    const PointT<float> box = look->TextBoxSizeFor(static_cast<float>(mRect.width), static_cast<float>(mRect.height));
    return text->GetLineCount() > 0 && text->GetLineRect(0).width > box.x;
}

} // namespace QZ
