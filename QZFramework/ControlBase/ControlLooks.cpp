// QZ::LControl: looks and their alphas, condition bits with their notifications, visibility and
// enabled state through the ancestors, invalidation towards the host, and idle time.
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace QZ {

using namespace ControlTexts;

namespace {

// File-local result codes: the first for an out-of-range look index in SetLookAlpha, the second
// for an unbalanced ReleaseIdle.
constexpr QZRESULT kControlLooksBadArgument = static_cast<QZRESULT>(0x80000003);
constexpr QZRESULT kControlLooksFailed = static_cast<QZRESULT>(0x80000008);

// The group notifications, in delivery order, with the bits each one watches.
struct ConditionGroup
{
    // A condition-change notification for this group is sent when any of these bits changes.
    std::int32_t bits;
    const char* id;
};
// Each drag group also watches its button's down bit, so a press alone already sends that group's
// notification.
constexpr ConditionGroup kConditionGroups[] = {
    {LControl::kHasFocus, NID_HAS_FOCUS_CONDITION_CHANGE},
    {LControl::kContainsFocus, NID_CONTAINS_FOCUS_CONDITION_CHANGE},
    {LControl::kHover, NID_HOVER_CONDITION_CHANGE},
    {LControl::kCapture, NID_CAPTURE_CONDITION_CHANGE},
    {LControl::kLeftDown | LControl::kLeftDrag, NID_LEFT_DRAG_CONDITION_CHANGE},
    {LControl::kMiddleDown | LControl::kMiddleDrag, NID_MIDDLE_DRAG_CONDITION_CHANGE},
    {LControl::kRightDown | LControl::kRightDrag, NID_RIGHT_DRAG_CONDITION_CHANGE},
    {LControl::kEnabled, NID_ENABLED_CONDITION_CHANGE},
    {LControl::kVisible, NID_VISIBLITY_CONDITION_CHANGE},
};

} // namespace

// ---------------------------------------------------------------- looks

void LControl::ResolveLooksFromDescriptor()
{
    // Both parallel arrays are emptied together so AddLook can keep their lengths equal.
    mLooks.SetCount(0);
    mLookAlphas.clear();
    const LSkinDescriptor* skin = mDescriptor ? mDescriptor->mSkinDescriptor.Get() : nullptr;
    if (skin == nullptr || !skin->mLookList)
        return;
    const bool wrap = mLayout && mLayout->mTextOverflowXType == LLayoutDescriptor::kOverflowWrap;
    const LookList& list = *skin->mLookList;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
    {
        RCPtr<LLook> look;
        // A null descriptor entry still adds a null look, so look indices keep matching the
        // descriptor list.
        if (list[i])
        {
            look = LLook::Create(list[i], wrap);
            look->SetText(mText);
        }
        AddLook(look);
    }
}

// A new look starts with alpha 0, so it is not active until something selects it. It is sized to
// the control's rounded size, and its index is returned.
std::int32_t LControl::AddLook(const RCPtr<LLook>& look)
{
    mLooks.Append(look);
    mLookAlphas.push_back(0.0f);
    QZ_ASSERT(mLooks.GetCount() == mLookAlphas.size(), ControlTexts::kSourcePath, kLineLookCount);
    if (look)
        look->SetSize(RoundToInt(mRect.width), RoundToInt(mRect.height));
    return static_cast<std::int32_t>(mLooks.GetCount()) - 1;
}

QZRESULT LControl::SetLookAlpha(std::int32_t index, bool exclusive, float alpha)
{
    if (index < 0 || index >= static_cast<std::int32_t>(mLookAlphas.size()))
    {
        LogAssertion(ControlTexts::kSourcePath, kLineLookIndex);
        return kControlLooksBadArgument;
    }
    bool changed = false;
    // An out-of-range alpha is logged and left unstored, but the exclusive clearing below still
    // runs.
    if (alpha >= 0.0f && alpha <= 1.0f)
    {
        changed = mLookAlphas[static_cast<std::size_t>(index)] != alpha;
        mLookAlphas[static_cast<std::size_t>(index)] = alpha;
    }
    else
    {
        LogAssertion(ControlTexts::kSourcePath, kLineAlphaRange);
    }
    // For example, alphas [1, 0.5, 0] with SetLookAlpha(2, true, 1) become [0, 0, 1].
    if (exclusive)
    {
        for (std::size_t i = 0; i < mLookAlphas.size(); ++i)
        {
            if (static_cast<std::int32_t>(i) != index && mLookAlphas[i] != 0.0f)
            {
                mLookAlphas[i] = 0.0f;
                changed = true;
            }
        }
    }
    if (changed)
        InvalidateAll();
    // Having no look above zero alpha is only logged; the call still returns 0.
    if (std::none_of(mLookAlphas.begin(), mLookAlphas.end(), [](float a) { return a > 0.0f; }))
        LogAssertion(ControlTexts::kSourcePath, kLineNoVisibleLook);
    return 0;
}

QZRESULT LControl::SelectLook(std::int32_t index)
{
    // Selecting means full alpha for this look and zero for all others.
    if (mLookAlphas.empty() && index == 0)
        return 0; // a control without looks has nothing to select
    return SetLookAlpha(index, true, 1.0f);
}

// The lowest-indexed non-null look with any alpha above zero counts as active, even when several
// looks are partly visible. Returns -1 when there is none.
std::int32_t LControl::GetActiveLookIndex() const
{
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i] && mLookAlphas[i] > 0.0f)
            return static_cast<std::int32_t>(i);
    return -1;
}

RCPtr<LLook> LControl::GetLook(std::int32_t index)
{
    // Fallback order: the requested index, then the active look, then the first non-null look.
    // Only an empty look list logs.
    if (mLooks.GetCount() == 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNoLooks);
        return RCPtr<LLook>();
    }
    if (index >= 0 && index < static_cast<std::int32_t>(mLooks.GetCount()))
        return mLooks[static_cast<std::uint32_t>(index)];
    const std::int32_t active = GetActiveLookIndex();
    if (active >= 0)
        return mLooks[static_cast<std::uint32_t>(active)];
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i])
            return mLooks[i];
    return RCPtr<LLook>();
}

std::int32_t LControl::GetLookCount() const
{
    QZ_ASSERT(mLooks.GetCount() == mLookAlphas.size(), ControlTexts::kSourcePath, kLineLookCount);
    return static_cast<std::int32_t>(mLooks.GetCount());
}

bool LControl::HasLook(std::int32_t index) const
{
    return index >= 0 && index < static_cast<std::int32_t>(mLooks.GetCount()) && mLooks[static_cast<std::uint32_t>(index)];
}

float LControl::GetLookAlpha(std::int32_t index) const
{
    return index >= 0 && index < static_cast<std::int32_t>(mLookAlphas.size()) ? mLookAlphas[static_cast<std::size_t>(index)]
                                                                               : 0.0f;
}

// ---------------------------------------------------------------- conditions

std::int32_t LControl::ComputeConditions() const
{
    // Builds the condition bits from the current state fields on each call.
    std::int32_t bits = 0;
    if (mHasFocus)
        bits |= kHasFocus;
    if (mContainsFocus)
        bits |= kContainsFocus;
    // kPointerOver means the pointer is over this control itself, while kHover is also set when it
    // is over a descendant.
    if (mPointerOver)
        bits |= kPointerOver | kHover;
    if (mPointerOverDescendant)
        bits |= kHover;
    if (mCapture)
        bits |= kCapture;
    static constexpr std::int32_t kDownBits[3] = {kLeftDown, kMiddleDown, kRightDown};
    static constexpr std::int32_t kDragBits[3] = {kLeftDrag, kMiddleDrag, kRightDrag};
    for (int i = 0; i < 3; ++i)
    {
        if (mButtonDown[i])
            bits |= kDownBits[i];
        if (mButtonDragging[i])
            bits |= kDragBits[i];
    }
    // Enabled and visible are judged through all ancestors, so a hidden parent clears kVisible
    // here.
    if (IsEnabled(true))
        bits |= kEnabled;
    if (IsVisible(true))
        bits |= kVisible;
    return bits;
}

void LControl::UpdateConditions()
{
    const std::int32_t bits = ComputeConditions();
    // Nothing happens, not even a notification, unless the bits differ from the last stored set.
    if (bits == mConditions->mNewConditions)
        return;
    // Holds a reference so the control outlives any hook or handler below that drops it.
    RCPtr<LControl> keep(this);
    // mConditions is shared: it keeps the old and new bits plus the pointer position. The same
    // object is handed to the hook and sent as the payload.
    mConditions->mOldConditions = mConditions->mNewConditions;
    mConditions->mNewConditions = bits;
    mConditions->mX = mLastPointer.x;
    mConditions->mY = mLastPointer.y;
    const std::int32_t old = mConditions->mOldConditions;
    const std::int32_t changed = old ^ bits;
    UpdateCursorForConditions(old, bits);
    // A drag ends before the clients hear of the change and starts after they did, so a control
    // can choose its drag mode in its condition hook while the press is handled.
    if (mDragMode != 0 && (old & kLeftDrag) != 0 && (bits & kLeftDrag) == 0)
        OnDragEnd();
    OnConditionsChanged(mConditions);
    // Notifications go out only once the control is created. The general one comes first, then one
    // for each group whose bits changed, in table order.
    if (mCreated)
    {
        const RCPtr<LRefCountedObject> payload(mConditions.Get());
        DeliverNow(NID_CONDITION_CHANGE, payload);
        for (const ConditionGroup& group : kConditionGroups)
            if ((changed & group.bits) != 0)
                DeliverNow(group.id, payload);
    }
    if (mDragMode != 0 && (old & kLeftDrag) == 0 && (bits & kLeftDrag) != 0)
        OnDragStart();
    // The pointer was over the control and it just became hidden without capture, or capture ended
    // away from it. Re-running the hover hit test lets another control take hover.
    const bool hiddenUnderPointer = (old & kPointerOver) != 0 && (old & kVisible) != 0 && (bits & kVisible) == 0 &&
                                    (bits & kCapture) == 0;
    const bool captureEndedAway = (old & kCapture) != 0 && (bits & kCapture) == 0 && (bits & kPointerOver) == 0;
    if (hiddenUnderPointer || captureEndedAway)
        RehitHover();
    // Children's enabled and visible bits depend on this control, so they are refreshed, last
    // child first.
    if ((changed & (kEnabled | kVisible)) != 0)
    {
        for (std::int32_t i = static_cast<std::int32_t>(mChildList.GetCount()) - 1; i >= 0; --i)
            mChildList.mChildren[static_cast<std::uint32_t>(i)]->UpdateConditions();
    }
}

void LControl::SetPointerOverDescendant(bool over)
{
    if (mPointerOverDescendant == over)
        return;
    mPointerOverDescendant = over;
    UpdateConditions();
}

bool LControl::IsVisible(bool throughAncestors) const
{
    // With throughAncestors false, the loop checks only this control. The negated comparisons also
    // treat NaN sizes as not visible.
    for (const LControl* c = this; c != nullptr; c = throughAncestors ? c->mParent : nullptr)
    {
        if (!c->mLayout || !c->mLayout->mIsVisible || !(c->mRect.width > 0.0) || !(c->mRect.height > 0.0))
            return false;
    }
    return true;
}

bool LControl::IsEnabled(bool throughAncestors) const
{
    for (const LControl* c = this; c != nullptr; c = throughAncestors ? c->mParent : nullptr)
    {
        if (!c->mLayout || !c->mLayout->mEnabled)
            return false;
    }
    return true;
}

bool LControl::SetVisible(bool show)
{
    // If the flag already matches or there is no layout, the method only reports the effective
    // visibility.
    if (!mLayout || mLayout->mIsVisible == show)
        return IsVisible(true);
    RCPtr<LControl> keep(this);
    // Repaints before the flag is cleared, because InvalidateRect returns early for invisible
    // controls. Descendants that draw outside their parent are repainted too. Focus held inside
    // moves to the parent.
    if (!show)
    {
        InvalidateAll();
        InvalidateUnclipped();
        mLayout->mIsVisible = false;
        if ((mHasFocus || mContainsFocus) && mParent != nullptr)
            mParent->SetFocus();
    }
    else
    {
        mLayout->mIsVisible = true;
        InvalidateAll();
    }
    // Conditions update before focus is taken back, so the new visible bit is already current.
    UpdateConditions();
    if (show)
        TakeFocusFromParent();
    return IsVisible(true);
}

QZRESULT LControl::SetEnabled(bool enable)
{
    // Returns 1 when nothing changes or there is no layout, and 0 after a change.
    if (!mLayout || mLayout->mEnabled == enable)
        return 1;
    RCPtr<LControl> keep(this);
    mLayout->mEnabled = enable;
    if (!enable && (mHasFocus || mContainsFocus) && mParent != nullptr)
        mParent->SetFocus();
    UpdateConditions();
    InvalidateAll();
    if (enable)
        TakeFocusFromParent();
    return 0;
}

// ---------------------------------------------------------------- invalidation

QZRESULT LControl::InvalidateAll()
{
    // Repaints the whole local rect. The clip flag comes from the layout and is true when there is
    // none.
    return Invalidate(RectT<double>(0.0, 0.0, mRect.width, mRect.height), mLayout ? mLayout->mClipToParent : true);
}

QZRESULT LControl::Invalidate(const RectT<double>& rect, bool clip)
{
    const PointT<double> origin = GetRootOrigin();
    // Passes both the root-space rect (local rect plus root origin) and the local rect.
    // InvalidateRect moves them up the parent chain together.
    return InvalidateRect(RectT<double>(rect.x + origin.x, rect.y + origin.y, rect.width, rect.height), clip, rect);
}

QZRESULT LControl::InvalidateRect(const RectT<double>& rootRect, bool clip, const RectT<double>& rect)
{
    // The offscreen buffer is marked dirty before the visibility test, except during bounds
    // changes or scrolling.
    if (mOffscreenOn && !mInBoundsChange && !mScrolling)
        MarkOffscreenDirty(rect);
    if (!IsVisible(false))
        return 1;
    RectT<double> local = rect;
    RectT<double> root = rootRect;
    // Intersects the rect with the parent clip rect and trims the root rect by the same amounts.
    // For example, local (-10,0,50,20) against (0,0,100,100) becomes (0,0,40,20), and the root x
    // moves by +10.
    if (clip && mLayout && mLayout->mClipToParent)
    {
        const RectT<double> limit = GetParentClipRect();
        const double left = std::max(local.x, limit.x);
        const double top = std::max(local.y, limit.y);
        const double right = std::min(local.x + local.width, limit.x + limit.width);
        const double bottom = std::min(local.y + local.height, limit.y + limit.height);
        // Returns 1 when the rect is clipped to nothing.
        if (right <= left || bottom <= top)
            return 1;
        root = RectT<double>(root.x + left - local.x, root.y + top - local.y, right - left, bottom - top);
        local = RectT<double>(left, top, right - left, bottom - top);
    }
    // Each parent receives the rect moved into its client space and clips it again with its own
    // layout flag.
    if (mParent != nullptr)
    {
        const RectT<double> inParent = GetRectInParentClient();
        return mParent->InvalidateRect(root, mLayout ? mLayout->mClipToParent : true,
                                       RectT<double>(local.x + inParent.x, local.y + inParent.y, local.width, local.height));
    }
    if (mHost != nullptr)
    {
        // The top-level rect is rounded edge by edge, so width is round(right) minus round(left)
        // and the edges do not drift.
        const int x = RoundToInt(root.x);
        const int y = RoundToInt(root.y);
        mHost->InvalidateRootRect(
            RectT<int>(x, y, RoundToInt(root.x + root.width) - x, RoundToInt(root.y + root.height) - y));
    }
    return 0;
}

void LControl::InvalidateUnclipped()
{
    // With a non-zero count of unclipped descendants, every visible unclipped control in the
    // subtree, this one included, is repainted. Otherwise only this control is, and only if it is
    // itself unclipped.
    if (mUnclippedDescendants > 0)
    {
        std::vector<LControl*> list;
        CollectUnclipped(list, true, true);
        for (LControl* c : list)
            c->InvalidateAll();
    }
    else if (mLayout && !mLayout->mClipToParent)
    {
        InvalidateAll();
    }
}

std::int32_t LControl::CollectUnclipped(std::vector<LControl*>& list, bool visibleOnly, bool includeSelf)
{
    const std::size_t before = list.size();
    // An invisible control skips its whole subtree. Children are always eligible to add
    // themselves, and the return value is the number of entries appended.
    if (visibleOnly && !IsVisible(false))
        return 0;
    if (includeSelf && mLayout && !mLayout->mClipToParent)
        list.push_back(this);
    for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
        mChildList.GetAt(i, kZOrder)->CollectUnclipped(list, visibleOnly, true);
    return static_cast<std::int32_t>(list.size() - before);
}

// ---------------------------------------------------------------- idle

QZRESULT LControl::RequestIdle()
{
    // Requests are counted; only the first registers the idle handler. Without a host, distributor
    // or handler object, the count still rises but nothing is registered.
    ++mIdleRequests;
    if (mIdleRequests != 1)
        return 0;
    IControlHost* host = GetHost();
    if (host == nullptr || !host->GetIdleDistributor() || !mNotificationHandlerRCPtr)
        return 0;
    const QZRESULT result = mNotificationHandlerRCPtr->AddHandler(&LControl::OnIdle, host->GetIdleDistributor(), NID_IDLE);
    if (result < 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineIdleRegistration);
        // A failed registration resets the count, so the next request tries to register again.
        mIdleRequests = 0;
    }
    return result;
}

QZRESULT LControl::ReleaseIdle()
{
    // A release without a matching request is logged and fails. Only the last release unregisters
    // the handler.
    if (mIdleRequests <= 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineReleaseIdle);
        return kControlLooksFailed;
    }
    if (--mIdleRequests != 0)
        return 0;
    IControlHost* host = GetHost();
    if (host != nullptr && host->GetIdleDistributor() && mNotificationHandlerRCPtr)
        mNotificationHandlerRCPtr->UnregisterHandler(host->GetIdleDistributor(), NID_IDLE);
    return 0;
}

NotificationHandlerResultCode LControl::OnIdle(const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    QZ_ASSERT(mIdleRequests >= 1, ControlTexts::kSourcePath, kLineReleaseIdle);
    // The reference keeps the control alive while removals and subclass idle work run. Animations
    // are stepped with the host's millisecond time, or 0 without a host, before scrolling, pending
    // removals and ProcessIdle, in that order.
    RCPtr<LControl> keep(this);
    IControlHost* host = GetHost();
    StepAnimations(host ? host->GetMilliseconds() : 0);
    StepKineticScroll();
    FlushPendingRemovals();
    ProcessIdle();
    return 0;
}

} // namespace QZ
