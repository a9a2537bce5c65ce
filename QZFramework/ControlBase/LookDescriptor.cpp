/*
 * Builds the skin's docked parts and look descriptors. A docked part keeps its placement exactly
 * as given and only reports dock flags outside the four edge bits. When no explicit width or
 * height was set, it falls back to its visual part's own size.
 */
#include "QZFramework/ControlBase/LookDescriptor.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace LookDescriptorTexts;

namespace {
// The union of the four dock bits (1 | 2 | 4 | 8); any larger value has a bit outside them.
constexpr std::uint32_t kAllDockFlags = 15;
} // namespace

LDockedPart::LDockedPart(const RCPtr<LVisualPartDescriptor>& part, std::uint32_t dockFlags, std::int32_t left,
                         std::int32_t top, std::int32_t right, std::int32_t bottom, bool hasWidth, std::int32_t width,
                         bool hasHeight, std::int32_t height)
    : mPart(part)
    , mDockFlags(dockFlags)
    , mLeft(left)
    , mTop(top)
    , mRight(right)
    , mBottom(bottom)
    , mHasWidth(hasWidth)
    , mWidth(width)
    , mHasHeight(hasHeight)
    , mHeight(height)
{
    if (dockFlags > kAllDockFlags)
        LogAssertion(LookDescriptorTexts::kSourcePath, kLineDockFlags);
}

std::int32_t LDockedPart::GetWidth() const
{
    if (mHasWidth)
        return mWidth;
    // An explicit size always wins, even 0. For example, no explicit width and a part 32 pixels
    // wide gives 32, and without a part it gives 0.
    return mPart ? mPart->mSize.x : 0;
}

std::int32_t LDockedPart::GetHeight() const
{
    if (mHasHeight)
        return mHeight;
    return mPart ? mPart->mSize.y : 0;
}

LLookDescriptor::LLookDescriptor(const String& name)
    : mName(name)
{
}

} // namespace QZ
