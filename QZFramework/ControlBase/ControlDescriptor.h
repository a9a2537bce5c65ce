#pragma once
// The skin's description of one control: QZ::LControlDescriptor (class key, name, sub-controls,
// skin descriptor, layout descriptor, creation parameters and the creator found for the class),
// QZ::LLayoutDescriptor (its placement) and QZ::LSkinDescriptor (its look list and font in one
// skin). The skin reader builds them once at start-up; controls are created from them and keep
// counted references. Message thread only.

#include "QZFramework/ControlBase/ControlInterface.h"
#include "QZFramework/ControlBase/LookDescriptor.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/LRCPtrArray.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

namespace ControlDescriptorTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/ControlDescriptor";
constexpr int kLineBadAxis = 118; // GetAxisPlacement: an axis other than 0 or 1
} // namespace ControlDescriptorTexts

// A look list: the looks of a control by look index, shared by every descriptor that names it.
using LookList = LRCPtrArray<LLookDescriptor, 1u, 0u>;

class LLayoutDescriptor : public virtual LRefCountedObject
{
public:
    // What a position is measured from.
    enum PositionReference : std::int32_t
    {
        kPositionParent = 0,  // "Parent", "Screen": the parent's outer rectangle
        kPositionClient = 1,  // "Client", "Active Window": the parent's client area
        kPositionControl = 2, // a sibling named by the reference name
    };
    // What a size is measured from.
    enum SizeReference : std::int32_t
    {
        kSizeParent = 0,
        kSizeClient = 1,
        kSizeSelf = 2, // an absolute size
        kSizeControl = 3,
    };
    // What a minimum or maximum size is measured from.
    enum LimitReference : std::int32_t
    {
        kLimitSelf = 0,
        kLimitNamed = 1, // "Children" or a child's name
    };
    enum TextOverflow : std::int32_t
    {
        kOverflowClip = 0,
        kOverflowExpand = 1,
        kOverflowWrap = 2,
    };

    struct PositionSpec
    {
        float mAnchor = 0.0f;
        std::int32_t mReference = kPositionClient;
        String mReferenceName;
        float mRel = 0.0f;
        double mAbs = 0.0;
        bool mIsDocked = false;
    };
    struct SizeSpec
    {
        std::int32_t mReference = kSizeSelf;
        String mReferenceName;
        float mRel = 0.0f;
        double mAbs = 0.0;
    };
    struct LimitSpec
    {
        std::int32_t mReference = kLimitSelf;
        String mReferenceName;
        float mRel = 0.0f;
        double mAbs = 0.0;
    };

    LLayoutDescriptor();

    // A new descriptor with every field copied.
    RCPtr<LLayoutDescriptor> Clone() const;
    // The position and size of axis 0 (x) or 1 (y): 0; any other axis asserts and answers
    // 0x80000003 with the outputs unchanged.
    QZRESULT GetAxisPlacement(std::int32_t axis, PositionSpec& position, SizeSpec& size) const;

    bool mClipToParent = true;
    std::int32_t mZOrder = 0;
    std::int32_t mTabStop = 0;
    bool mIsVisible = true;
    bool mEnabled = true; // the control's enabled state; the skin does not set it
    PositionSpec mPosition[2];
    SizeSpec mSize[2];
    LimitSpec mMinSize[2];
    LimitSpec mMaxSize[2];
    String mTextDecoration;
    std::int32_t mTextOverflowXType = kOverflowClip;
    std::int32_t mTextOverflowYType = kOverflowClip;
    std::int32_t mLayoutOrder = 0;
};

class LSkinDescriptor : public virtual LRefCountedObject
{
public:
    LSkinDescriptor() = default;

    String mName;
    RCPtr<LookList> mLookList; // empty when the skin gave none
    bool mFontInheritsFromParent = false;
    bool mFontSizeIsRelative = false;
    String mFontName;
    float mFontSize = 0.0f;      // 0: none
    std::int32_t mFontStyle = -1; // -1: none
};

class LControlDescriptor : public virtual LRefCountedObject
{
public:
    // The class key of a skin root.
    static constexpr const char* kSkinRootClassKey = "Application";

    LControlDescriptor(const String& classKey, const String& name, LControlDescriptor* parent);
    // Releases the sub-control tree level by level, without recursion: a skin file may nest
    // sub-controls as deep as it likes.
    ~LControlDescriptor() override;

    using LRefCountedObject::CreateCopy;
    // A copy of the template (class key, parent, the same sub-control records, skin descriptor,
    // creation parameters and creator) named newName, with the layout descriptor given. Lists,
    // menus and views stamp their rows and items from templates with it.
    static RCPtr<LControlDescriptor> CreateCopy(const RCPtr<LControlDescriptor>& templateDescriptor,
                                                const RCPtr<LLayoutDescriptor>& layout, const String& newName);

    // Orders the sub-controls by LayoutOrder ascending; equal values keep their order.
    void SortSubControls();

    // Compares LayoutOrder, and the positions in the array for equal values.
    struct LayoutLessFunctor
    {
        bool operator()(const LControlDescriptor* a, std::uint32_t positionA, const LControlDescriptor* b,
                        std::uint32_t positionB) const;
    };

    String mClassKey;
    String mName;
    LControlDescriptor* mParent; // not owning: the parent owns this descriptor
    RCPtrArray<LControlDescriptor, 1u, 0u> mSubControls;
    RCPtr<LSkinDescriptor> mSkinDescriptor;
    RCPtr<LLayoutDescriptor> mLayoutDescriptor;
    RCPtr<LStringTable> mCreateParams; // empty without a CreateParamList
    ControlCreator mCreator = nullptr; // found at the first creation and kept
};

} // namespace QZ
