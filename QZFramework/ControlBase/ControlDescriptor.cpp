#include "QZFramework/ControlBase/ControlDescriptor.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <vector>

namespace QZ {

using namespace ControlDescriptorTexts;

// The skin model's counted-pointer containers, compiled whole here.
template class ConstRCPtrArray<LControlDescriptor, 1u, 0u>;
template class RCPtrArray<LControlDescriptor, 1u, 0u>;
template class ConstRCPtrArray<LDockedPart, 1u, 0u>;
template class RCPtrArray<LDockedPart, 1u, 0u>;
template class ConstRCPtrArray<LLookDescriptor, 1u, 0u>;
template class RCPtrArray<LLookDescriptor, 1u, 0u>;
template class LRCPtrArray<LLookDescriptor, 1u, 0u>;

namespace {
constexpr double kDefaultWidth = 16.0;
constexpr double kDefaultHeight = 40.0;
} // namespace

LLayoutDescriptor::LLayoutDescriptor()
{
    mSize[0].mAbs = kDefaultWidth;
    mSize[1].mAbs = kDefaultHeight;
}

RCPtr<LLayoutDescriptor> LLayoutDescriptor::Clone() const
{
    RCPtr<LLayoutDescriptor> copy(new LLayoutDescriptor());
    copy->mClipToParent = mClipToParent;
    copy->mZOrder = mZOrder;
    copy->mTabStop = mTabStop;
    copy->mIsVisible = mIsVisible;
    copy->mEnabled = mEnabled;
    for (int axis = 0; axis < 2; ++axis)
    {
        copy->mPosition[axis] = mPosition[axis];
        copy->mSize[axis] = mSize[axis];
        copy->mMinSize[axis] = mMinSize[axis];
        copy->mMaxSize[axis] = mMaxSize[axis];
    }
    copy->mTextDecoration = mTextDecoration;
    copy->mTextOverflowXType = mTextOverflowXType;
    copy->mTextOverflowYType = mTextOverflowYType;
    copy->mLayoutOrder = mLayoutOrder;
    return copy;
}

QZRESULT LLayoutDescriptor::GetAxisPlacement(std::int32_t axis, PositionSpec& position, SizeSpec& size) const
{
    if (axis != 0 && axis != 1)
    {
        LogAssertion(ControlDescriptorTexts::kSourcePath, ControlDescriptorTexts::kLineBadAxis);
        return kResultInvalidArgument;
    }
    position = mPosition[axis];
    size = mSize[axis];
    return kResultOk;
}

LControlDescriptor::LControlDescriptor(const String& classKey, const String& name, LControlDescriptor* parent)
    : mClassKey(classKey)
    , mName(name)
    , mParent(parent)
{
}

LControlDescriptor::~LControlDescriptor()
{
    // Left to the arrays, each descriptor's release would release its children inside it, one
    // stack frame per level, and a damaged skin nested some ten thousand levels deep overflowed
    // the stack. Here a sub-control that this tree alone holds gives its own sub-controls to the
    // loop before it goes, so it is freed with an empty list; a shared one keeps its children.
    std::vector<LControlDescriptor*> pending; // each owns the reference its slot held; the last goes next
    const auto takeSubControls = [&pending](LControlDescriptor& descriptor) {
        const std::uint32_t count = descriptor.mSubControls.GetCount();
        RCPtr<LControlDescriptor>* slots = descriptor.mSubControls.GetData();
        for (std::uint32_t i = count; i-- > 0;) // the last is taken first: siblings go front to back
            if (LControlDescriptor* child = slots[i].Exchange(nullptr))
                pending.push_back(child);
        descriptor.mSubControls.SetCount(0); // only null slots are left: nothing is released
    };
    takeSubControls(*this);
    while (!pending.empty())
    {
        RCPtr<LControlDescriptor> child;
        child.Exchange(pending.back());
        pending.pop_back();
        // Message thread only: with the one reference ours, nobody can take another meanwhile,
        // and the release below frees the child.
        if (child->RefCount.Get() == 1)
            takeSubControls(*child);
    } // each child is released at the end of its turn
}

RCPtr<LControlDescriptor> LControlDescriptor::CreateCopy(const RCPtr<LControlDescriptor>& templateDescriptor,
                                                         const RCPtr<LLayoutDescriptor>& layout,
                                                         const String& newName)
{
    RCPtr<LControlDescriptor> copy(
        new LControlDescriptor(templateDescriptor->mClassKey, newName, templateDescriptor->mParent));
    copy->mSubControls = templateDescriptor->mSubControls;
    copy->mSkinDescriptor = templateDescriptor->mSkinDescriptor;
    copy->mLayoutDescriptor = layout;
    copy->mCreateParams = templateDescriptor->mCreateParams;
    copy->mCreator = templateDescriptor->mCreator;
    return copy;
}

bool LControlDescriptor::LayoutLessFunctor::operator()(const LControlDescriptor* a, std::uint32_t positionA,
                                                       const LControlDescriptor* b, std::uint32_t positionB) const
{
    const std::int32_t orderA = a->mLayoutDescriptor ? a->mLayoutDescriptor->mLayoutOrder : 0;
    const std::int32_t orderB = b->mLayoutDescriptor ? b->mLayoutDescriptor->mLayoutOrder : 0;
    if (orderA != orderB)
        return orderA < orderB;
    return positionA < positionB;
}

void LControlDescriptor::SortSubControls()
{
    const std::uint32_t count = mSubControls.GetCount();
    if (count < 2)
        return;
    // Sort positions, then exchange the stored pointers into place: no reference count changes.
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i)
        order[i] = i;
    const LayoutLessFunctor less;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return less(mSubControls[a].Get(), a, mSubControls[b].Get(), b);
    });
    std::vector<LControlDescriptor*> sorted(count);
    for (std::uint32_t i = 0; i < count; ++i)
        sorted[i] = mSubControls[order[i]].Get();
    for (std::uint32_t i = 0; i < count; ++i)
        mSubControls[i].Exchange(sorted[i]);
}

} // namespace QZ
