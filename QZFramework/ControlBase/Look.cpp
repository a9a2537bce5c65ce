// QZ::LLook: binding a look descriptor and laying the look out for a size.
#include "QZFramework/ControlBase/Look.h"

#include <algorithm>

namespace QZ {

RCPtr<LLook> LLook::Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    RCPtr<LLook> look(new LLook());
    look->SetLookDescriptor(descriptor, wrap);
    return look;
}

QZRESULT LLook::SetLookDescriptor(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    mDescriptor = descriptor;
    mWrap = wrap;
    mNonClientRects.assign(descriptor ? descriptor->mNonClientParts.GetCount() : 0u, RectT<int>());
    const PointT<int> previous = mSize;
    mSize = PointT<int>(0, 0);
    if (previous.x != 0 || previous.y != 0)
        SetSize(previous.x, previous.y);
    return 0;
}

QZRESULT LLook::SetSize(std::int32_t width, std::int32_t height)
{
    if (width == mSize.x && height == mSize.y)
        return 1;
    mSize = PointT<int>(width, height);
    const LDockedPart* client = mDescriptor ? mDescriptor->mClientPart.Get() : nullptr;
    const int l = client ? client->mLeft : 0;
    const int t = client ? client->mTop : 0;
    const int r = client ? client->mRight : 0;
    const int b = client ? client->mBottom : 0;
    mClientRect.x = std::clamp(l, 0, std::max(width, 0));
    mClientRect.y = std::clamp(t, 0, std::max(height, 0));
    mClientRect.width = std::clamp(width - mClientRect.x + r, 0, std::max(width - mClientRect.x, 0));
    mClientRect.height = std::clamp(height - mClientRect.y + b, 0, std::max(height - mClientRect.y, 0));
    if (!mDescriptor)
        return 1;
    for (std::uint32_t i = 0; i < mDescriptor->mNonClientParts.GetCount() && i < mNonClientRects.size(); ++i)
    {
        const LDockedPart* part = mDescriptor->mNonClientParts[i].Get();
        if (part == nullptr)
            continue;
        const std::uint32_t flags = part->mDockFlags;
        const bool dl = (flags & LDockedPart::kDockLeft) != 0;
        const bool dt = (flags & LDockedPart::kDockTop) != 0;
        const bool dr = (flags & LDockedPart::kDockRight) != 0;
        const bool db = (flags & LDockedPart::kDockBottom) != 0;
        const int pw = part->GetWidth();
        const int ph = part->GetHeight();
        int left = dl ? part->mLeft : 0;
        int top = dt ? part->mTop : 0;
        int right = dr ? width + part->mRight : width;
        int bottom = db ? height + part->mBottom : height;
        if (!dl)
            left = right - pw;
        if (!dt)
            top = bottom - ph;
        if (!dr)
            right = left + pw;
        if (!db)
            bottom = top + ph;
        if (!dl && !dr)
        {
            left = (width - pw) / 2;
            right = left + pw;
        }
        if (!dt && !db)
        {
            top = (height - ph) / 2;
            bottom = top + ph;
        }
        mNonClientRects[i] = RectT<int>(left, top, right - left, bottom - top);
    }
    return 1;
}

QZRESULT LLook::SetText(const String& text)
{
    if (!HasText())
        return 1;
    if (mText == text)
        return 0;
    mText = text;
    return 1;
}

} // namespace QZ
