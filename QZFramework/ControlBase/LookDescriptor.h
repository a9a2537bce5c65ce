#pragma once
// The skin's looks: QZ::LLookDescriptor (a frame of docked visual parts around a client part, and
// an optional text box drawn in a foreground part's colour) and QZ::LDockedPart (one visual part
// docked inside a look). The skin reader registers looks by name; look lists and controls share
// them. Message thread only.

#include "QZFramework/ControlBase/VisualPartDescriptor.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

namespace LookDescriptorTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/LookDescriptor";
constexpr int kLineDockFlags = 31; // LDockedPart: dock flags above 15
} // namespace LookDescriptorTexts

class LDockedPart : public virtual LRefCountedObject
{
public:
    enum DockFlags : std::uint32_t
    {
        kDockLeft = 1,
        kDockTop = 2,
        kDockRight = 4,
        kDockBottom = 8,
    };

    // Flags above 15 are reported; the part is still built.
    LDockedPart(const RCPtr<LVisualPartDescriptor>& part, std::uint32_t dockFlags, std::int32_t left,
                std::int32_t top, std::int32_t right, std::int32_t bottom, bool hasWidth, std::int32_t width,
                bool hasHeight, std::int32_t height);

    // The docked width when one was given, else the visual part's own width (0 without a part).
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;

    RCPtr<LVisualPartDescriptor> mPart; // empty for a part with neither image nor colorizer
    std::uint32_t mDockFlags;
    std::int32_t mLeft;
    std::int32_t mTop;
    std::int32_t mRight;
    std::int32_t mBottom;
    bool mHasWidth;
    std::int32_t mWidth;
    bool mHasHeight;
    std::int32_t mHeight;
};

class LLookDescriptor : public virtual LRefCountedObject
{
public:
    // The text box (fractions of the look's size plus pixels) and the text's alignment in it.
    struct TextProperties
    {
        float mTextLeftRel = 0.0f;
        std::int32_t mTextLeftAbs = 0;
        float mTextRightRel = 0.0f;
        std::int32_t mTextRightAbs = 0;
        float mTextHAlign = 0.0f;
        float mTextTopRel = 0.0f;
        std::int32_t mTextTopAbs = 0;
        float mTextBottomRel = 0.0f;
        std::int32_t mTextBottomAbs = 0;
        float mTextVAlign = 0.0f;
    };

    explicit LLookDescriptor(const String& name);

    // The look's name.
    String ToString() const override { return mName; }

    String mName;
    RCPtr<LDockedPart> mClientPart; // empty when the look has none
    RCPtrArray<LDockedPart, 1u, 0u> mNonClientParts;
    bool mHasText = false;
    TextProperties mText;
    RCPtr<LVisualPartDescriptor> mTextForegroundPart; // empty without text properties
};

} // namespace QZ
