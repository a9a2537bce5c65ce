// QZ::LControl: the layout rectangle calculation (position and size from the layout references,
// minimum and maximum), recalculation and application of the rectangle, scroll offsets, clipping
// to the parent, coordinate conversions, placement setters, Z order and animations.
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace QZ {

using namespace ControlTexts;

namespace {

// Returned for a null layout, an axis outside 0 and 1, or a child index out of range.
constexpr QZRESULT kControlLayoutBadArgument = static_cast<QZRESULT>(0x80000003);
// Returned when there is no layout, a top-level control has no host, an anchor cannot reach a
// limit, an animation does not suit the layout, or a move is already running.
constexpr QZRESULT kControlLayoutFailed = static_cast<QZRESULT>(0x80000008);
// A children extent at or below this is treated as empty.
constexpr double kExtentEpsilon = 2.220446049250313e-16;
// A width or height must change by more than this to count as a size change in ApplyRect.
constexpr double kSizeEpsilon = 2.220446049250313e-15;
// Limit reference name that measures all children instead of one named child.
const char* const kChildrenReference = "Children";

// Axis helpers: 0 selects x, and any other value selects y.
double ControlLayoutAxis(const PointT<double>& p, int axis) { return axis == 0 ? p.x : p.y; }
double& ControlLayoutAxis(PointT<double>& p, int axis) { return axis == 0 ? p.x : p.y; }
double Pos(const RectT<double>& r, int axis) { return axis == 0 ? r.x : r.y; }
double Len(const RectT<double>& r, int axis) { return axis == 0 ? r.width : r.height; }

} // namespace

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3, and 2.4 gives 2.
double RoundHalfAway(double value)
{
    return std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
}

// ---------------------------------------------------------------- the rectangle calculation

void LControl::CalcAxis(std::int32_t axis, const LLayoutDescriptor* layout, LControl* parent, double origin,
                        double parentSize, double clientSize, double scroll, double referenceCoordinate,
                        double& position, double& size)
{
    // The position is taken from its reference: parent, client, or a named sibling. A self size is
    // mAbs; otherwise a far edge e is found the same way, and the span w = e - p becomes a size
    // through the anchor, the fraction of the control that sits at p. Example: p = 100, e = 160,
    // anchor 0.5 gives s = 60 / 0.5 = 120 and p = 40, so the control spans 40 to 160 with its
    // middle at 100.
    const LLayoutDescriptor::PositionSpec& pos = layout->mPosition[axis];
    const LLayoutDescriptor::SizeSpec& sz = layout->mSize[axis];
    const double anchor = pos.mAnchor;

    // The rectangle of a named sibling on this axis, docked ones moved back into content space.
    auto named = [&](const String& name, double& start, double& length) {
        // A top-level control has no siblings; a named reference collapses to referenceCoordinate
        // with zero length.
        if (parent == nullptr)
        {
            start = referenceCoordinate;
            length = 0.0;
            return;
        }
        RCPtr<LControl> other = parent->FindChildByName(name);
        if (!other)
        {
            LogAssertion(kLayoutSourcePath, kLineNamedRefMissing);
            start = 0.0;
            length = 0.0;
            return;
        }
        start = Pos(other->mRect, axis);
        length = Len(other->mRect, axis);
        // A docked sibling's rectangle includes the scroll added below, so the scroll is taken
        // back off to compare in content space.
        if (other->mLayout && other->mLayout->mPosition[axis].mIsDocked)
            start -= scroll;
    };

    double p = 0.0;
    switch (pos.mReference)
    {
    case LLayoutDescriptor::kPositionParent:
        // origin is minus the parent's look offset, so a parent reference measures from the
        // parent's outer edge rather than its client area.
        p = origin + RoundHalfAway(pos.mRel * parentSize) + pos.mAbs;
        break;
    case LLayoutDescriptor::kPositionClient:
        p = RoundHalfAway(pos.mRel * clientSize) + pos.mAbs;
        break;
    default:
    {
        // An unknown reference is logged and then handled like a named-control reference.
        if (pos.mReference != LLayoutDescriptor::kPositionControl)
            LogAssertion(kLayoutSourcePath, kLineBadReference);
        double start = 0.0;
        double length = 0.0;
        named(pos.mReferenceName, start, length);
        p = start + RoundHalfAway(pos.mRel * length) + pos.mAbs;
        break;
    }
    }

    double s = 0.0;
    if (sz.mReference == LLayoutDescriptor::kSizeSelf)
    {
        s = sz.mAbs;
        if (s < 0.0)
        {
            LogAssertion(kLayoutSourcePath, kLineNegativeSelfSize);
            s = 0.0;
        }
    }
    else
    {
        double spanStart = 0.0;
        double spanLength = 0.0;
        if (sz.mReference == LLayoutDescriptor::kSizeParent)
        {
            spanStart = origin;
            spanLength = parentSize;
        }
        else if (sz.mReference == LLayoutDescriptor::kSizeClient)
        {
            // A client span starts at 0.
            spanLength = clientSize;
        }
        else
        {
            if (sz.mReference != LLayoutDescriptor::kSizeControl)
                LogAssertion(kLayoutSourcePath, kLineBadReference);
            named(sz.mReferenceName, spanStart, spanLength);
        }
        const double e = RoundHalfAway(sz.mRel * spanLength) + spanStart + sz.mAbs;
        const double w = e - p;
        // The factors are taken in single precision, as the layouts were tuned with them.
        if (w > 0.0 && anchor >= 0.0 && anchor < 1.0)
            s = w * static_cast<double>(1.0f / (1.0f - static_cast<float>(anchor)));
        else if (w < 0.0 && anchor > 0.0 && anchor <= 1.0)
            s = -w * static_cast<double>(1.0f / static_cast<float>(anchor));
        else
            s = 0.0;
    }
    // Shifts the start so the anchored fraction of the size lands on the computed point.
    p -= anchor * s;
    // Adding the parent's scroll cancels the scroll that GetRectInParentClient subtracts, so
    // docked controls stay put while the content scrolls.
    if (pos.mIsDocked)
        p += scroll;
    position = p;
    size = s;
}

// With a parent, the sizes, origin and scroll come from the parent, and parentRect, clientSize and
// referencePoint's coordinates matter only for named references without a parent. Without a
// parent, they come from the arguments. The edges are rounded rather than the size: x = 10.4 with
// size 20.3 gives x 10 and right edge 31, so width 21.
QZRESULT LControl::CalcRectangle(const LLayoutDescriptor* layout, LControl* parent, const RectT<double>& parentRect,
                                 const PointT<double>& clientSize, const PointT<double>& referencePoint,
                                 RectT<double>& out)
{
    if (layout == nullptr)
        return kControlLayoutBadArgument;
    double position[2];
    double size[2];
    for (int axis = 0; axis < 2; ++axis)
    {
        double origin;
        double parentSize;
        double client;
        double scroll = 0.0;
        if (parent != nullptr)
        {
            const RectT<double> clientRect = parent->GetClientRect();
            const RectT<double> look = parent->GetLookRect(-1);
            origin = -Pos(look, axis);
            parentSize = Len(parent->mRect, axis);
            client = Len(clientRect, axis);
            scroll = ControlLayoutAxis(parent->mScrollOffset, axis);
        }
        else
        {
            origin = Pos(parentRect, axis);
            parentSize = Len(parentRect, axis);
            client = ControlLayoutAxis(clientSize, axis);
        }
        CalcAxis(axis, layout, parent, origin, parentSize, client, scroll,
            ControlLayoutAxis(referencePoint, axis), position[axis], size[axis]);
    }
    const double x = RoundHalfAway(position[0]);
    const double y = RoundHalfAway(position[1]);
    out = RectT<double>(x, y, RoundHalfAway(position[0] + size[0]) - x, RoundHalfAway(position[1] + size[1]) - y);
    return 0;
}

// Returns the outer size needed to show children first to last, measured from this control's outer
// edge. With more than one child, only children with mClipToParent count; a single child always
// counts. An invalid range or an empty result logs and gives 0.
double LControl::GetChildrenExtent(std::int32_t first, std::int32_t last, std::int32_t axis)
{
    if (first < 0 || first > last || last >= static_cast<std::int32_t>(mChildList.GetCount()))
    {
        LogAssertion(kLayoutSourcePath, kLineExtentRange);
        return 0.0;
    }
    const bool single = first == last;
    const RectT<double> look = GetLookRect(-1);
    double extent = 0.0;
    for (std::int32_t i = last; i >= first; --i)
    {
        LControl* child = mChildList.mChildren[static_cast<std::uint32_t>(i)].Get();
        if (!single && !(child->mLayout && child->mLayout->mClipToParent))
            continue;
        // Converts from content space to this control's outer coordinates: the scroll is
        // subtracted and the look's near border added. A docked child loses the scroll a second
        // time, which undoes the scroll CalcAxis added.
        double start = Pos(child->mRect, axis) - ControlLayoutAxis(mScrollOffset, axis) + Pos(look, axis);
        if (child->mLayout && child->mLayout->mPosition[axis].mIsDocked)
            start -= ControlLayoutAxis(mScrollOffset, axis);
        extent = std::max(extent, start + Len(child->mRect, axis));
    }
    if (extent <= kExtentEpsilon)
    {
        LogAssertion(kLayoutSourcePath, kLineExtentTooSmall);
        return 0.0;
    }
    RCPtr<LLook> active = GetActiveLookIndex() >= 0 ? GetLook(-1) : RCPtr<LLook>();
    if (!active)
    {
        LogAssertion(kLayoutSourcePath, kLineExtentNoLook);
        return extent;
    }
    const RectT<int>& client = active->GetClientRect();
    const PointT<int>& lookSize = active->GetSize();
    // Adds the look's border beyond the client area on the far side. Example: a look 100 wide with
    // client x 5 and width 80 adds 15.
    extent += axis == 0 ? lookSize.x - client.x - client.width : lookSize.y - client.y - client.height;
    return extent;
}

// Gives the coordinate a reference limit points at, or false when there are no children, the
// extent is not positive, or it already equals the size. A name that finds no child gives index
// -1, which GetChildrenExtent rejects. The target is the start of a box of size e placed at the
// same anchored point, plus rel × e + abs. Example: p 40, s 120, anchor 0.5, e 200, rel 1 gives
// 200.
bool LControl::LimitTarget(const LLayoutDescriptor::LimitSpec& limit, std::int32_t axis, double p, double s,
                           double anchor, double& target)
{
    if (mChildList.GetCount() == 0)
        return false;
    std::int32_t first = 0;
    std::int32_t last = static_cast<std::int32_t>(mChildList.GetCount()) - 1;
    if (!(limit.mReferenceName == kChildrenReference))
        first = last = mChildList.IndexOf(FindChildByName(limit.mReferenceName).Get());
    const double e = GetChildrenExtent(first, last, axis);
    if (e <= 0.0)
    {
        LogAssertion(kLayoutSourcePath, kLineExtentNotPositive);
        return false;
    }
    if (e == s)
        return false;
    target = p + anchor * s - anchor * e + limit.mRel * e + limit.mAbs;
    return true;
}

// A self limit comes from TextMinimum and grows the size around the anchored point: s 50 to 80
// with anchor 0.5 moves p back 15. A reference target before p pulls the near edge out to it and
// needs anchor > 0. One beyond the far edge pushes it out and needs anchor < 1. The result is 1
// when something changed, 0 when nothing did, and kControlLayoutFailed for an unusable anchor.
QZRESULT LControl::ApplyMinimumSize(PointT<double>& position, PointT<double>& size)
{
    if (!mLayout)
        return 0;
    QZRESULT result = 0;
    for (int axis = 0; axis < 2; ++axis)
    {
        const LLayoutDescriptor::LimitSpec& limit = mLayout->mMinSize[axis];
        const double anchor = mLayout->mPosition[axis].mAnchor;
        double& p = ControlLayoutAxis(position, axis);
        double& s = ControlLayoutAxis(size, axis);
        if (limit.mReference == LLayoutDescriptor::kLimitSelf)
        {
            const double minimum = TextMinimum(axis, limit.mAbs, size);
            if (minimum > s)
            {
                const double old = s;
                s = minimum;
                p -= RoundHalfAway(anchor * (minimum - old));
                result = 1;
            }
            continue;
        }
        double target = 0.0;
        if (!LimitTarget(limit, axis, p, s, anchor, target))
            continue;
        if (target < p)
        {
            if (!(anchor > 0.0 && anchor <= 1.0))
            {
                LogAssertion(kLayoutSourcePath, kLineAnchorUnusable);
                return kControlLayoutFailed;
            }
            s += RoundHalfAway((p - target) / anchor);
            p = target;
            result = 1;
        }
        else if (target > p + s)
        {
            if (!(anchor >= 0.0 && anchor < 1.0))
            {
                LogAssertion(kLayoutSourcePath, kLineAnchorUnusable);
                return kControlLayoutFailed;
            }
            // Example: p 0, s 100, anchor 0.5, target 150. Then t = 50, p becomes -50 and s
            // becomes 200, so the anchored point stays at 50.
            const double t = RoundHalfAway((target - (p + s)) * anchor / (1.0 - anchor));
            p -= t;
            s = RoundHalfAway(target) - p;
            result = 1;
        }
    }
    return result;
}

QZRESULT LControl::ApplyMaximumSize(PointT<double>& position, PointT<double>& size)
{
    if (!mLayout)
        return 0;
    QZRESULT result = 0;
    for (int axis = 0; axis < 2; ++axis)
    {
        const LLayoutDescriptor::LimitSpec& limit = mLayout->mMaxSize[axis];
        const double anchor = mLayout->mPosition[axis].mAnchor;
        double& p = ControlLayoutAxis(position, axis);
        double& s = ControlLayoutAxis(size, axis);
        if (limit.mReference == LLayoutDescriptor::kLimitSelf)
        {
            // mAbs 0 means no maximum. Shrinking keeps the anchored point: s 200 to 120 with
            // anchor 0.5 moves p forward 40.
            if (limit.mAbs != 0.0 && limit.mAbs < s)
            {
                const double old = s;
                s = limit.mAbs;
                p -= RoundHalfAway(anchor * (limit.mAbs - old));
                result = 1;
            }
            continue;
        }
        double target = 0.0;
        if (!LimitTarget(limit, axis, p, s, anchor, target))
            continue;
        // Only a target strictly inside the current span shortens the control.
        if (!(target > p && target < p + s))
            continue;
        // The edge that moves is the one on the far side of the anchored point from the target:
        // a target before the anchored point moves the near edge (keeping the anchored point), one
        // after it moves the far edge. A target exactly on the anchored point moves the far edge
        // and is reported, since either edge could be meant.
        const double anchored = p + anchor * s;
        if (target == anchored)
            LogAssertion(kLayoutSourcePath, kLineMaximumTie);
        // Example: p 0, s 200, anchor 0.5, target 40 gives p 40 and s = 200 + 2 × (0 - 40) = 120,
        // spanning 40 to 160.
        if (target < anchored && anchor > 0.0)
        {
            const double oldP = p;
            p = RoundHalfAway(target);
            s = s + RoundHalfAway(static_cast<double>(1.0f / static_cast<float>(anchor)) * (oldP - target));
        }
        else
        {
            // Example: p 0, s 200, anchor 0.5, target 150 gives p = 0 - round(-25) = 25 and s 125,
            // spanning 25 to 150.
            const double oldP = p;
            const double oldS = s;
            p = oldP - RoundHalfAway((target - (oldP + oldS)) * anchor);
            s = RoundHalfAway(target) - p;
        }
        result = 1;
    }
    return result;
}

// ---------------------------------------------------------------- recalculation

QZRESULT LControl::RecalculateLayout()
{
    if (!mLayout)
    {
        LogAssertion(kLayoutSourcePath, kLineNoLayout);
        return kControlLayoutFailed;
    }
    // A child is laid out against its parent. A top-level control uses its host's client size as
    // both parent rectangle and client size, and fails without a host.
    RectT<double> rect;
    if (mParent != nullptr)
    {
        CalcRectangle(mLayout.Get(), mParent, RectT<double>(), PointT<double>(), PointT<double>(), rect);
    }
    else
    {
        IControlHost* host = mHost;
        if (host == nullptr)
            return kControlLayoutFailed;
        const PointT<double> client = host->GetClientSize();
        CalcRectangle(mLayout.Get(), nullptr, RectT<double>(0.0, 0.0, client.x, client.y), client, PointT<double>(),
                      rect);
    }
    PointT<double> position(rect.x, rect.y);
    PointT<double> size(rect.width, rect.height);
    // The minimum is applied before the maximum, so the maximum wins where they conflict; negative
    // sizes are clamped to 0. The result is ApplyRect's: 1 when the rectangle is unchanged, 0 when
    // it changed.
    QZ_ASSERT(ApplyMinimumSize(position, size) >= 0, kLayoutSourcePath, kLineAnchorUnusable);
    ApplyMaximumSize(position, size);
    return ApplyRect(RectT<double>(position.x, position.y, std::max(size.x, 0.0), std::max(size.y, 0.0)));
}

QZRESULT LControl::ApplyRect(const RectT<double>& rect)
{
    // An unchanged rectangle returns 1. Callers such as the sibling loop below and the animations
    // treat that as the end of a chain.
    if (rect == mRect)
        return 1;
    RCPtr<LControl> keep(this);
    BeginBoundsChange();
    // Invalidates before mRect changes, for the old area, and again at the end, for the new one.
    InvalidateAll();
    if (mUnclippedDescendants > 0)
        InvalidateUnclipped();
    const bool sizeChanged = std::fabs(rect.width - mRect.width) > kSizeEpsilon ||
                             std::fabs(rect.height - mRect.height) > kSizeEpsilon;
    mRect = rect;
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i])
            mLooks[i]->SetSize(RoundToInt(rect.width), RoundToInt(rect.height));
    // On a size change the children recalculate through OnWindowMoved. mApplyingDescriptor keeps
    // their OnLayoutInvalidated calls from recalculating this control once per child; it
    // recalculates once itself afterwards.
    if (sizeChanged && !mApplyingDescriptor)
    {
        mApplyingDescriptor = true;
        for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
            mChildList.mChildren[i]->OnWindowMoved(PointT<double>(rect.width, rect.height));
        mApplyingDescriptor = false;
        RecalculateLayout();
    }
    // Later siblings are recalculated, as their layouts may name this control. The loop stops at
    // the first one whose rectangle stays the same, because one that changed runs the same loop
    // for the siblings after it.
    if (mParent != nullptr)
    {
        const std::int32_t index = mParent->mChildList.IndexOf(this);
        QZ_ASSERT(index >= 0, kLayoutSourcePath, kLineChildMissing);
        for (std::uint32_t i = static_cast<std::uint32_t>(index + 1); index >= 0 && i < mParent->mChildList.GetCount();
             ++i)
        {
            if (mParent->mChildList.mChildren[i]->RecalculateLayout() != 1)
                break;
        }
        mParent->OnLayoutInvalidated(this);
    }
    // A control that shrinks to no area loses the focus to its parent.
    if ((rect.width <= 0.0 || rect.height <= 0.0) && (mHasFocus || mContainsFocus) && mParent != nullptr)
        mParent->SetFocus();
    InvalidateAll();
    if (mUnclippedDescendants > 0)
        InvalidateUnclipped();
    EndBoundsChange();
    return 0;
}

void LControl::OnLayoutInvalidated(LControl* child)
{
    // Skipped while this control's children are being moved after its own size change.
    if (!mApplyingDescriptor)
        RecalculateLayout();
    OnChildRectChanged(child);
}

QZRESULT LControl::OnWindowMoved(const PointT<double>&)
{
    RecalculateLayout();
    return 0;
}


// Recalculates the children from index on and returns the last child's result, or 1 when there are
// none.
QZRESULT LControl::RecalculateChildrenFrom(std::uint32_t index)
{
    QZRESULT result = 1;
    for (std::uint32_t i = index; i < mChildList.GetCount(); ++i)
        result = mChildList.mChildren[i]->RecalculateLayout();
    return result;
}

// ---------------------------------------------------------------- placement

QZRESULT LControl::GetAxisPlacement(std::int32_t axis, LLayoutDescriptor::PositionSpec& position,
                                    LLayoutDescriptor::SizeSpec& size) const
{
    if (!mLayout || axis < 0 || axis > 1)
    {
        LogAssertion(kLayoutSourcePath, ControlTexts::kLineBadAxis);
        return kControlLayoutBadArgument;
    }
    position = mLayout->mPosition[axis];
    size = mLayout->mSize[axis];
    return 0;
}

QZRESULT LControl::SetAxisPlacement(std::int32_t axis, const LLayoutDescriptor::PositionSpec& position,
                                    const LLayoutDescriptor::SizeSpec& size)
{
    if (!mLayout || axis < 0 || axis > 1)
    {
        LogAssertion(kLayoutSourcePath, ControlTexts::kLineBadAxis);
        return kControlLayoutBadArgument;
    }
    // A docking change rebuilds this control's child order and its parent's.
    if (position.mIsDocked != mLayout->mPosition[axis].mIsDocked)
    {
        mChildList.Touch();
        // The Z order that docking decides belongs to the parent's list: rebuild it too.
        if (mParent != nullptr)
            mParent->mChildList.Touch();
    }
    mLayout->mPosition[axis] = position;
    mLayout->mSize[axis] = size;
    // After recalculation the stored spec is compared with the one given. 1 means something
    // changed it on the way; names are compared only for named references.
    RecalculateLayout();
    const LLayoutDescriptor::PositionSpec& p = mLayout->mPosition[axis];
    const LLayoutDescriptor::SizeSpec& s = mLayout->mSize[axis];
    const bool same = p.mAnchor == position.mAnchor && p.mReference == position.mReference &&
                      (p.mReference != LLayoutDescriptor::kPositionControl || p.mReferenceName == position.mReferenceName) &&
                      p.mRel == position.mRel && p.mAbs == position.mAbs && p.mIsDocked == position.mIsDocked &&
                      s.mReference == size.mReference &&
                      (s.mReference != LLayoutDescriptor::kSizeControl || s.mReferenceName == size.mReferenceName) &&
                      s.mRel == size.mRel && s.mAbs == size.mAbs;
    return same ? 0 : 1;
}

QZRESULT LControl::SetAxisSizeLimits(std::int32_t axis, const LLayoutDescriptor::LimitSpec& minimum,
                                     const LLayoutDescriptor::LimitSpec& maximum)
{
    if (!mLayout || axis < 0 || axis > 1)
    {
        LogAssertion(kLayoutSourcePath, ControlTexts::kLineBadAxis);
        return kControlLayoutBadArgument;
    }
    mLayout->mMinSize[axis] = minimum;
    mLayout->mMaxSize[axis] = maximum;
    RecalculateLayout();
    // Only the limits' mAbs values are compared after recalculation.
    return mLayout->mMinSize[axis].mAbs == minimum.mAbs && mLayout->mMaxSize[axis].mAbs == maximum.mAbs ? 0 : 1;
}

// Lays each axis out with a self size of 0, so the minimum and maximum limits decide the length,
// then restores the spec. The control ends up recalculated with its own layout, having been
// resized and invalidated on the way.
PointT<double> LControl::MeasureNaturalSize()
{
    PointT<double> natural;
    if (!mLayout)
        return natural;
    for (int axis = 0; axis < 2; ++axis)
    {
        const LLayoutDescriptor::SizeSpec saved = mLayout->mSize[axis];
        mLayout->mSize[axis] = LLayoutDescriptor::SizeSpec();
        mLayout->mSize[axis].mReference = LLayoutDescriptor::kSizeSelf;
        mLayout->mSize[axis].mAbs = 0.0;
        RecalculateLayout();
        ControlLayoutAxis(natural, axis) = Len(mRect, axis);
        mLayout->mSize[axis] = saved;
    }
    RecalculateLayout();
    return natural;
}

PointT<double> LControl::GetMaximumSize()
{
    PointT<double> maximum;
    if (!mLayout)
        return maximum;
    for (int axis = 0; axis < 2; ++axis)
    {
        // A maximum relative to children has no fixed value; it is logged and that axis stays 0. A
        // self maximum of 0 means none.
        if (mLayout->mMaxSize[axis].mReference == LLayoutDescriptor::kLimitNamed)
        {
            LogAssertion(kLayoutSourcePath, kLineMaximumByReference);
            continue;
        }
        ControlLayoutAxis(maximum, axis) = mLayout->mMaxSize[axis].mAbs;
    }
    return maximum;
}

// ---------------------------------------------------------------- scrolling and clipping

PointT<double> LControl::SetScrollOffset(const PointT<double>& offset)
{
    // mScrolling is set for the duration of the call. Offsets are rounded, so 10.5 becomes 11, and
    // a rounded offset equal to the current one sends nothing. The unclipped area is invalidated
    // before the change and the whole control after it. The stored offset is returned.
    mScrolling = true;
    const PointT<double> rounded(RoundHalfAway(offset.x), RoundHalfAway(offset.y));
    if (rounded.x != mScrollOffset.x || rounded.y != mScrollOffset.y)
    {
        RCPtr<LControl> keep(this);
        InvalidateUnclipped();
        const PointT<double> old = mScrollOffset;
        mScrollOffset = rounded;
        for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
            mChildList.mChildren[i]->OnParentScrollOffsetChanged(old, rounded);
        InvalidateAll();
        OnScrollOffsetChanged(old, rounded);
        DeliverNow(NID_SCROLL_OFFSET_CHANGE);
    }
    mScrolling = false;
    return mScrollOffset;
}

PointT<double> LControl::SetScrollOffsetAxis(std::int32_t axis, double value)
{
    PointT<double> offset = mScrollOffset;
    if (axis == 0)
        offset.x = value;
    else if (axis == 1)
        offset.y = value;
    else
        LogAssertion(kLayoutSourcePath, ControlTexts::kLineBadAxis);
    // A bad axis leaves the offset as it was, so the call below changes nothing.
    return SetScrollOffset(offset);
}

void LControl::OnParentScrollOffsetChanged(const PointT<double>&, const PointT<double>&)
{
    // Only docked children move with the scroll, since CalcAxis adds it to their position.
    if (IsDocked(4))
        RecalculateLayout();
}

void LControl::AdjustUnclippedUpwards(std::int32_t delta)
{
    // Every ancestor counts its unclipped descendants; ApplyRect uses the count to invalidate the
    // unclipped area too.
    for (LControl* c = mParent; c != nullptr; c = c->mParent)
        c->mUnclippedDescendants += delta;
}

bool LControl::SetClipToParent(bool on)
{
    // Without a layout the argument is returned; an unchanged setting returns the current value.
    if (!mLayout || mLayout->mClipToParent == on)
        return mLayout ? mLayout->mClipToParent : on;
    // The wider unclipped area is invalidated while it is still in effect: before clipping is
    // turned on, and after it is turned off.
    if (on)
    {
        InvalidateAll();
        InvalidateUnclipped();
    }
    mLayout->mClipToParent = on;
    if (mParent != nullptr)
        mParent->mChildList.Touch();
    AdjustUnclippedUpwards(on ? -1 : 1);
    if (!on)
    {
        InvalidateAll();
        InvalidateUnclipped();
    }
    return on;
}

bool LControl::IsDocked(std::int32_t query) const
{
    const bool x = mLayout && mLayout->mPosition[0].mIsDocked;
    const bool y = mLayout && mLayout->mPosition[1].mIsDocked;
    // Queries: 0 docked on x, 1 on y, 2 on exactly one axis, 3 on both, 4 on either.
    switch (query)
    {
    case 0: return x;
    case 1: return y;
    case 2: return x != y;
    case 3: return x && y;
    case 4: return x || y;
    default:
        LogAssertion(kLayoutSourcePath, kLineDockQuery);
        return false;
    }
}

// ---------------------------------------------------------------- rectangles and coordinates

RectT<double> LControl::GetLookRect(std::int32_t lookIndex)
{
    RCPtr<LLook> look;
    // -1 means the active look. Without a look, the whole control at 0,0 is the client area.
    if (lookIndex < 0)
    {
        const std::int32_t active = GetActiveLookIndex();
        if (active >= 0)
            look = mLooks[static_cast<std::uint32_t>(active)];
    }
    else if (HasLook(lookIndex))
    {
        look = mLooks[static_cast<std::uint32_t>(lookIndex)];
    }
    if (!look)
        return RectT<double>(0.0, 0.0, mRect.width, mRect.height);
    const RectT<int>& r = look->GetClientRect();
    return RectT<double>(r.x, r.y, r.width, r.height);
}

RectT<double> LControl::GetClientRect()
{
    const RectT<double> look = GetLookRect(-1);
    return RectT<double>(0.0, 0.0, look.width, look.height);
}

RectT<double> LControl::GetVisibleRect()
{
    const RectT<double> client = GetClientRect();
    // The visible part of the content, in content coordinates starting at the scroll offset.
    return RectT<double>(mScrollOffset.x, mScrollOffset.y, client.width, client.height);
}

// Returns the parent's area in this control's coordinates. Example: a child at 30,20 in its
// parent's client area gets -30,-20 with the parent's size. A top-level control uses its host's
// client size, or its own size without a host.
RectT<double> LControl::GetParentClipRect()
{
    if (mParent == nullptr)
    {
        IControlHost* host = mHost;
        if (host != nullptr)
        {
            const PointT<double> size = host->GetClientSize();
            return RectT<double>(-mRect.x, -mRect.y, size.x, size.y);
        }
        return RectT<double>(0.0, 0.0, mRect.width, mRect.height);
    }
    const RectT<double> inParent = GetRectInParentClient();
    return RectT<double>(-inParent.x, -inParent.y, mParent->mRect.width, mParent->mRect.height);
}

RectT<double> LControl::GetRectInParentClient() const
{
    if (mParent == nullptr)
        return mRect;
    const RectT<double> look = mParent->GetLookRect(-1);
    // Content space to the parent's outer coordinates. Example: x 50, scroll 20, look offset 4
    // gives 34.
    return RectT<double>(mRect.x - mParent->mScrollOffset.x + look.x, mRect.y - mParent->mScrollOffset.y + look.y,
                         mRect.width, mRect.height);
}

PointT<double> LControl::GetRootOrigin() const
{
    PointT<double> origin;
    // Sums the offset of each level up to and including the top-level control, whose rectangle is
    // taken as it stands.
    for (const LControl* c = this; c != nullptr; c = c->mParent)
    {
        const RectT<double> r = c->GetRectInParentClient();
        origin.x += r.x;
        origin.y += r.y;
    }
    return origin;
}

RectT<double> LControl::GetAbsoluteRect() const
{
    const PointT<double> origin = GetRootOrigin();
    return RectT<double>(origin.x, origin.y, mRect.width, mRect.height);
}

PointT<double> LControl::LocalToRoot(const PointT<double>& point) const
{
    const PointT<double> origin = GetRootOrigin();
    return PointT<double>(point.x + origin.x, point.y + origin.y);
}

PointT<double> LControl::RootToLocal(const PointT<double>& point) const
{
    const PointT<double> origin = GetRootOrigin();
    return PointT<double>(point.x - origin.x, point.y - origin.y);
}

// A null control stands for the root. Each origin is rounded to whole units before the difference
// is applied.
PointT<double> LControl::ConvertPoint(const LControl* from, const LControl* to, const PointT<double>& point)
{
    PointT<double> a = from ? from->GetRootOrigin() : PointT<double>();
    PointT<double> b = to ? to->GetRootOrigin() : PointT<double>();
    return PointT<double>(point.x + RoundToInt(a.x) - RoundToInt(b.x), point.y + RoundToInt(a.y) - RoundToInt(b.y));
}

// Docked children are left out. With none left, the result is INT_MAX, INT_MAX with size INT_MIN,
// INT_MIN.
RectT<int> LControl::GetChildrenBounds()
{
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
    for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
    {
        const LControl* child = mChildList.mChildren[i].Get();
        if (child->IsDocked(4))
            continue;
        const int x = RoundToInt(child->mRect.x);
        const int y = RoundToInt(child->mRect.y);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + RoundToInt(child->mRect.width));
        bottom = std::max(bottom, y + RoundToInt(child->mRect.height));
    }
    if (left == INT_MAX)
        return RectT<int>(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    return RectT<int>(left, top, right - left, bottom - top);
}

// ---------------------------------------------------------------- Z order

QZRESULT LControl::SetZOrder(std::int32_t value)
{
    // Returns 1 when there is no layout or nothing changes, and 0 after re-sorting the parent's
    // list.
    if (!mLayout || mLayout->mZOrder == value)
        return 1;
    mLayout->mZOrder = value;
    if (mParent != nullptr)
        mParent->mChildList.Touch();
    InvalidateAll();
    return 0;
}

QZRESULT LControl::BringToFront()
{
    if (mParent == nullptr || !mLayout)
        return 1;
    ChildControlList& siblings = mParent->mChildList;
    std::int32_t highest = INT_MIN;
    // Siblings without a layout count as 0.
    for (std::uint32_t i = 0; i < siblings.GetCount(); ++i)
        highest = std::max(highest, siblings.mChildren[i]->mLayout ? siblings.mChildren[i]->mLayout->mZOrder : 0);
    // highest + 1 would overflow, so the siblings are first renumbered 0 to n - 1 in their current
    // Z order, and this control takes n.
    if (highest == INT_MAX)
    {
        std::vector<LControl*> ordered;
        for (std::uint32_t i = 0; i < siblings.GetCount(); ++i)
            ordered.push_back(siblings.GetAt(i, kZOrder));
        for (std::size_t i = 0; i < ordered.size(); ++i)
            ordered[i]->mLayout->mZOrder = static_cast<std::int32_t>(i);
        siblings.Touch();
        return SetZOrder(static_cast<std::int32_t>(ordered.size()));
    }
    return SetZOrder(highest + 1);
}

QZRESULT LControl::SendToBack()
{
    if (mParent == nullptr || !mLayout)
        return 1;
    ChildControlList& siblings = mParent->mChildList;
    std::int32_t lowest = INT_MAX;
    for (std::uint32_t i = 0; i < siblings.GetCount(); ++i)
        lowest = std::min(lowest, siblings.mChildren[i]->mLayout ? siblings.mChildren[i]->mLayout->mZOrder : 0);
    // lowest - 1 would overflow, so the siblings are renumbered 1 to n, and this control takes 0.
    if (lowest == INT_MIN)
    {
        std::vector<LControl*> ordered;
        for (std::uint32_t i = 0; i < siblings.GetCount(); ++i)
            ordered.push_back(siblings.GetAt(i, kZOrder));
        for (std::size_t i = 0; i < ordered.size(); ++i)
            ordered[i]->mLayout->mZOrder = static_cast<std::int32_t>(i + 1);
        siblings.Touch();
        return SetZOrder(0);
    }
    return SetZOrder(lowest - 1);
}

// ---------------------------------------------------------------- animations

QZRESULT LControl::StartExpand(std::int32_t axis)
{
    if (axis < 0 || axis > 1 || !mLayout)
        return kControlLayoutBadArgument;
    if (mGrowing[axis])
        return 1;
    // Only a self size with a non-zero self maximum can grow. The size restarts from the current
    // rectangle, truncated. Idle time is requested only when the axis is not already collapsing
    // and holding it.
    if (mLayout->mSize[axis].mReference != LLayoutDescriptor::kSizeSelf ||
        mLayout->mMaxSize[axis].mReference != LLayoutDescriptor::kLimitSelf || mLayout->mMaxSize[axis].mAbs == 0.0)
    {
        LogAssertion(kLayoutSourcePath, kLineAnimation);
        return kControlLayoutFailed;
    }
    mLayout->mSize[axis].mAbs = std::trunc(Len(mRect, axis));
    if (!mShrinking[axis])
        RequestIdle();
    mGrowing[axis] = true;
    mShrinking[axis] = false;
    mAxisStepTime[axis] = GetHost() ? GetHost()->GetMilliseconds() : 0;
    return 0;
}

QZRESULT LControl::StartCollapse(std::int32_t axis)
{
    if (axis < 0 || axis > 1 || !mLayout)
        return kControlLayoutBadArgument;
    if (mShrinking[axis])
        return 1;
    // Only a self size with a self minimum can collapse; the size counts down towards 0.
    if (mLayout->mSize[axis].mReference != LLayoutDescriptor::kSizeSelf ||
        mLayout->mMinSize[axis].mReference != LLayoutDescriptor::kLimitSelf)
    {
        LogAssertion(kLayoutSourcePath, kLineAnimation);
        return kControlLayoutFailed;
    }
    mLayout->mSize[axis].mAbs = std::trunc(Len(mRect, axis));
    if (!mGrowing[axis])
        RequestIdle();
    mShrinking[axis] = true;
    mGrowing[axis] = false;
    mAxisStepTime[axis] = GetHost() ? GetHost()->GetMilliseconds() : 0;
    return 0;
}

QZRESULT LControl::StartMove(const PointT<double>& offset)
{
    if (mMoving || !mLayout)
        return kControlLayoutFailed;
    // Moves the absolute parts of both position specs towards the current values plus offset.
    mMoveCurrent = PointT<double>(mLayout->mPosition[0].mAbs, mLayout->mPosition[1].mAbs);
    mMoveTarget = PointT<double>(mMoveCurrent.x + offset.x, mMoveCurrent.y + offset.y);
    mMoveStepTime = GetHost() ? GetHost()->GetMilliseconds() : 0;
    mMoving = true;
    RequestIdle();
    return 0;
}

// Each millisecond since the last step adds or removes one unit. A size animation ends when
// recalculation returns 1, i.e. the limit clamped the rectangle to the same one as before.
// Example: abs 100 becomes 116 after 16 ms; with a maximum of 110, the next step leaves the
// rectangle at 110 and ends. Moves step each axis by at most the elapsed time without
// overshooting. The result is always true.
bool LControl::StepAnimations(std::int64_t now)
{
    for (int axis = 0; axis < 2 && mLayout; ++axis)
    {
        if (!mGrowing[axis] && !mShrinking[axis])
            continue;
        const double elapsed = static_cast<double>(now - mAxisStepTime[axis]);
        mAxisStepTime[axis] = now;
        double& abs = mLayout->mSize[axis].mAbs;
        abs = mGrowing[axis] ? abs + elapsed : std::max(0.0, abs - elapsed);
        if (RecalculateLayout() == 1)
        {
            mGrowing[axis] = mShrinking[axis] = false;
            ReleaseIdle();
        }
    }
    if (mMoving && mLayout)
    {
        const double elapsed = static_cast<double>(now - mMoveStepTime);
        mMoveStepTime = now;
        for (int axis = 0; axis < 2; ++axis)
        {
            double& current = ControlLayoutAxis(mMoveCurrent, axis);
            const double target = ControlLayoutAxis(mMoveTarget, axis);
            current = current < target ? std::min(target, current + elapsed) : std::max(target, current - elapsed);
            mLayout->mPosition[axis].mAbs = current;
        }
        if (RecalculateLayout() == 1)
        {
            mMoving = false;
            ReleaseIdle();
        }
    }
    return true;
}

// Two children trade places: each takes the other's placement, name and storage slot, so what
// sits where in the layout stays as it was while the two controls (their looks, texts, values)
// exchange positions. With keepValues each child keeps its own docked flags and absolute values.
QZRESULT LControl::SwapChildren(std::uint32_t a, std::uint32_t b, bool keepValues)
{
    // The controls, their names and their slots are swapped. Recalculating the lower slot makes
    // ApplyRect carry on through the later siblings. When it reports no change, ApplyRect
    // invalidated nothing, so both controls are invalidated here.
    if (a >= mChildList.GetCount() || b >= mChildList.GetCount())
        return kControlLayoutBadArgument;
    if (a == b)
        return 0;
    LControl* first = mChildList.mChildren[a].Get();
    LControl* second = mChildList.mChildren[b].Get();
    if (first->mLayout && second->mLayout)
    {
        LLayoutDescriptor& la = *first->mLayout;
        LLayoutDescriptor& lb = *second->mLayout;
        for (int axis = 0; axis < 2; ++axis)
        {
            LLayoutDescriptor::PositionSpec position = la.mPosition[axis];
            LLayoutDescriptor::SizeSpec size = la.mSize[axis];
            la.mPosition[axis] = lb.mPosition[axis];
            la.mSize[axis] = lb.mSize[axis];
            lb.mPosition[axis] = position;
            lb.mSize[axis] = size;
            if (keepValues)
            {
                std::swap(la.mPosition[axis].mIsDocked, lb.mPosition[axis].mIsDocked);
                std::swap(la.mPosition[axis].mAbs, lb.mPosition[axis].mAbs);
                std::swap(la.mSize[axis].mAbs, lb.mSize[axis].mAbs);
            }
        }
    }
    std::swap(first->mName, second->mName);
    std::swap(mChildList.mChildren[a], mChildList.mChildren[b]);
    mChildList.Touch();
    LControl* lower = mChildList.mChildren[std::min(a, b)].Get();
    if (lower->RecalculateLayout() == 1)
    {
        first->InvalidateAll();
        second->InvalidateAll();
    }
    return 0;
}

} // namespace QZ
