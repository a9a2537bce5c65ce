// QZ::LControl: drag modes, drop targets, automatic edge scrolling and kinetic scrolling.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <cmath>

namespace QZ {

using namespace ControlTexts;

namespace {

// Assertion lines of the drag code.
constexpr int kLineStartOutsideDrag = 1510;   // OnDragStart outside a left drag
// Assertion lines report what went wrong through LogAssertion with ControlTexts::kSourcePath; the
// drag keeps running after each one except the drop-target search.
constexpr int kLineStepOutsideDrag = 1524;    // OnDrag outside a left drag or without mode
constexpr int kLineResizeNotPositive = 1552;  // a resize to a size of 0 or less
constexpr int kLineExcludedAgain = 1590;      // the drop-target search met an excluded control
constexpr int kLineDropNotOverridden = 1604;  // OnDrop of a control that does not take drops

// Cursors a drag shows.
constexpr const char* kCursorDropMove = "UI_CURSOR_DROP_MOVE";
constexpr const char* kCursorNoDrop = "UI_CURSOR_NO_DROP";
constexpr const char* kCursorArrow = "UI_CURSOR_ARROW";

// Automatic scrolling: the edge zone in pixels, and the speed per pixel of depth.
constexpr double kEdgeZone = 30.0;
// Edge speeds are in pixels per second for each pixel of depth into the zone, since kinetic steps
// multiply the speed by elapsed seconds.
constexpr double kEdgeSpeedPerPixel = 15.0;
// Flicks: the fastest release after the last move, in milliseconds, and the least speed.
constexpr std::uint32_t kFlickMaxPause = 99;
// A flick also needs a smoothed drag speed of at least this many pixels per second on an axis
// whose move flag is set.
constexpr double kFlickMinSpeed = 1000.0;
// A flicked scroll runs at constant speed this long after the release before it slows down.
constexpr std::uint32_t kFlickCoastMs = 1000;
// Measured drag speeds are smoothed only between moves closer than this, in seconds.
constexpr double kSmoothingWindow = 0.2;
// The width and height of the default drag limits, so by default an offset is in effect bounded
// only below, by 0.
constexpr double kControlDragUnbounded = 4503599627370496.0;

// Reads x for axis 0 and y for any other axis; the overload below answers a reference so a
// component can be written by axis.
double ControlDragAxis(const PointT<double>& p, int axis) { return axis == 0 ? p.x : p.y; }
double& ControlDragAxis(PointT<double>& p, int axis) { return axis == 0 ? p.x : p.y; }

} // namespace

// Only stores what the drag steps read: flags 1 and 2 allow x and y moves, 4 and 8 the right and
// left edges, 0x20 and 0x10 the bottom and top edges.
QZRESULT LControl::SetDragMode(std::int32_t mode, std::int32_t flags)
{
    mDragMode = mode;
    mDragFlags = flags;
    return 0;
}

// The same limits whichever control asks; ScrollContent and AutoScroll clamp to the scroller's or
// parent's limits, FlickTest to the control's own.
RectT<double> LControl::GetDragLimits(LControl*)
{
    return RectT<double>(0.0, 0.0, kControlDragUnbounded, kControlDragUnbounded);
}

// Reaching this base version logs an assertion and answers kResultFailed.
QZRESULT LControl::OnDrop(LControl*)
{
    LogAssertion(ControlTexts::kSourcePath, kLineDropNotOverridden);
    return kResultFailed;
}

// ---------------------------------------------------------------- start, step, end

void LControl::OnDragStart()
{
    RCPtr<LControl> keep(this);
    if (!mButtonDragging[0])
    {
        LogAssertion(ControlTexts::kSourcePath, kLineStartOutsideDrag);
    }
    else
    {
        mDragStartSize = PointT<double>(mRect.width, mRect.height);
        mDragParentScrollAtStart = mParent != nullptr ? mParent->mScrollOffset : PointT<double>();
        // Only move-with-drop mode lifts the control out of the parent's clip while it travels,
        // remembering whether it was already unclipped so OnDragEnd restores the skin's setting.
        if (mDragMode == 1 && mLayout)
        {
            mDropTarget = RCPtr<LControl>();
            mWasUnclipped = !mLayout->mClipToParent;
            SetClipToParent(false);
            // Docked positions are measured in the parent's visible area, so the control stays
            // under the pointer while the parent scrolls beneath it.
            for (std::int32_t axis = 0; axis < 2; ++axis)
            {
                mAxisWasDocked[axis] = mLayout->mPosition[axis].mIsDocked;
                if (mAxisWasDocked[axis])
                    continue;
                LLayoutDescriptor::PositionSpec position = mLayout->mPosition[axis];
                position.mIsDocked = true;
                position.mAnchor = 0.0f;
                position.mRel = 0.0f;
                position.mReference = LLayoutDescriptor::kPositionClient;
                // Example: mRect.x 120 with the parent scrolled by 40 gives a docked mAbs of 80,
                // the same spot in the visible area.
                position.mAbs
                    = (axis == 0 ? mRect.x : mRect.y) - ControlDragAxis(mDragParentScrollAtStart, axis);
                SetAxisPlacement(axis, position, mLayout->mSize[axis]);
            }
        }
    }
    // Taken even after the assertion above, from the layout as docking left it.
    if (mLayout)
        mDragStartPlacement = RectT<double>(mLayout->mPosition[0].mAbs, mLayout->mPosition[1].mAbs,
                                            mLayout->mSize[0].mAbs, mLayout->mSize[1].mAbs);
}

// Restarts measuring from where the drag is now: with a press at x 50 and an offset of 20 the
// press becomes 70 and the offset 0, and start size, parent scroll and placement are read again.
void LControl::InitDragState()
{
    mPressPoint.x += mDragOffset.x;
    mPressPoint.y += mDragOffset.y;
    mDragOffset = PointT<double>();
    mDragStartSize = PointT<double>(mRect.width, mRect.height);
    mDragParentScrollAtStart = mParent != nullptr ? mParent->mScrollOffset : PointT<double>();
    if (mLayout)
        mDragStartPlacement = RectT<double>(mLayout->mPosition[0].mAbs, mLayout->mPosition[1].mAbs,
                                            mLayout->mSize[0].mAbs, mLayout->mSize[1].mAbs);
}

void LControl::OnDrag(const RCPtr<LPointWithModifiersParam>& param)
{
    RCPtr<LControl> keep(this);
    // mInDragStep marks the whole step; the early return below clears it as well.
    mInDragStep = true;
    if (!mButtonDragging[0] || mDragMode == 0)
        LogAssertion(ControlTexts::kSourcePath, kLineStepOutsideDrag);
    if (!param || !mLayout)
    {
        mInDragStep = false;
        return;
    }
    const PointT<double> absolute = GetRootOrigin();
    const PointT<double> windowPoint(absolute.x + param->mX, absolute.y + param->mY);
    // param is in the control's coordinates; adding mRect gives the pointer in the parent's
    // content coordinates, and windowPoint the same point in root coordinates.
    const PointT<double> parentPoint(mRect.x + param->mX, mRect.y + param->mY);
    const PointT<double> previousOffset = mDragOffset;
    PointT<double> offset(parentPoint.x - mPressPoint.x, parentPoint.y - mPressPoint.y);
    const PointT<double> parentScroll = mParent != nullptr ? mParent->mScrollOffset : PointT<double>();

    // The offsets the pointer may reach inside the parent (moves and resizes).
    bool clamped[2] = {false, false};
    RectT<double> allowed;
    // Moves and resizes keep the pointer inside the parent's visible client area in content
    // coordinates, as ConstrainDragRect narrows it; clamped records the axes that hit a bound,
    // which AutoScroll then leaves alone.
    if (mDragMode >= 2 && mDragMode <= 5 && mParent != nullptr)
    {
        const RectT<double> client = mParent->GetClientRect();
        allowed = RectT<double>(client.x + parentScroll.x, client.y + parentScroll.y, client.width, client.height);
        ConstrainDragRect(allowed);
        double low[2] = {allowed.x - mPressPoint.x, allowed.y - mPressPoint.y};
        double high[2] = {allowed.x + allowed.width - mPressPoint.x, allowed.y + allowed.height - mPressPoint.y};
        if (mDragMode >= 4)
        {
            // The edges being dragged keep the size at least one pixel.
            if ((mDragFlags & 4) != 0)
                low[0] = std::max(low[0], 1.0 - mDragStartSize.x);
            if ((mDragFlags & 8) != 0)
                high[0] = std::min(high[0], mDragStartSize.x - 1.0);
            if ((mDragFlags & 0x20) != 0)
                low[1] = std::max(low[1], 1.0 - mDragStartSize.y);
            if ((mDragFlags & 0x10) != 0)
                high[1] = std::min(high[1], mDragStartSize.y - 1.0);
        }
        for (int axis = 0; axis < 2; ++axis)
        {
            const double value = ControlDragAxis(offset, axis);
            const double limited = std::min(std::max(value, low[axis]), high[axis]);
            clamped[axis] = limited != value;
            ControlDragAxis(offset, axis) = limited;
        }
    }
    // The content-scroll mode leaves mDragOffset to ScrollContent, which needs the previous
    // offset.
    if (mDragMode != 6)
        mDragOffset = offset;

    const double start[2] = {mDragStartPlacement.x, mDragStartPlacement.y};
    const double startSize[2] = {mDragStartPlacement.width, mDragStartPlacement.height};
    // Docked positions are measured in the visible area, so the scroll since the start is taken
    // off: start 80, offset 10 and the parent scrolled 5 further give 85.
    auto scrollCorrection = [&](int axis) {
        return mLayout->mPosition[axis].mIsDocked
            ? ControlDragAxis(parentScroll, axis) - ControlDragAxis(mDragParentScrollAtStart, axis)
            : 0.0;
    };
    if (mDragMode >= 1 && mDragMode <= 3)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            if ((mDragFlags & (axis == 0 ? 1 : 2)) == 0)
                continue;
            LLayoutDescriptor::PositionSpec position = mLayout->mPosition[axis];
            position.mAbs = start[axis] + ControlDragAxis(offset, axis) - scrollCorrection(axis);
            SetAxisPlacement(axis, position, mLayout->mSize[axis]);
        }
    }
    else if (mDragMode == 4 || mDragMode == 5)
    {
        // Per axis: the far edge (right, bottom) and the near edge (left, top).
        const std::int32_t farFlag[2] = {4, 0x20};
        const std::int32_t nearFlag[2] = {8, 0x10};
        for (int axis = 0; axis < 2; ++axis)
        {
            LLayoutDescriptor::PositionSpec position = mLayout->mPosition[axis];
            LLayoutDescriptor::SizeSpec size = mLayout->mSize[axis];
            bool changed = false;
            // A far edge changes only the size; a near edge moves the position and takes the same
            // offset off the size, so the far edge stays put. With both flags of an axis set, the
            // far edge wins.
            if ((mDragFlags & farFlag[axis]) != 0)
            {
                size.mAbs = startSize[axis] + ControlDragAxis(offset, axis);
                changed = true;
            }
            else if ((mDragFlags & nearFlag[axis]) != 0)
            {
                position.mAbs = start[axis] + ControlDragAxis(offset, axis) - scrollCorrection(axis);
                size.mAbs = startSize[axis] - ControlDragAxis(offset, axis);
                changed = true;
            }
            if (!changed)
                continue;
            QZ_ASSERT(size.mAbs > 0.0, ControlTexts::kSourcePath, kLineResizeNotPositive);
            SetAxisPlacement(axis, position, size);
        }
    }
    else if (mDragMode == 6)
    {
        ScrollContent(previousOffset, offset);
    }

    // Only move-with-drop mode looks for drop targets; every mode then goes through AutoScroll,
    // which stops any edge scroll the mode does not use.
    if (mDragMode == 1)
        UpdateDropTarget(windowPoint);
    AutoScroll(windowPoint, parentPoint, clamped[0], clamped[1], allowed);
    OnDragMoved(param);
    mInDragStep = false;
}

void LControl::ScrollContent(const PointT<double>& previousOffset, const PointT<double>& offset)
{
    // The time between the last two moves in seconds; a zero or negative difference takes the
    // branch below.
    const double dt = static_cast<double>(static_cast<std::int32_t>(mMoveTime - mLastMoveTime)) / 1000.0;
    if (!(dt > 0.0))
    {
        // Nothing scrolls in a step without time; the pointer's position still counts as reached.
        mDragOffset = offset;
        return;
    }
    const RectT<double> limits = mParent != nullptr ? mParent->GetDragLimits(this) : GetDragLimits(this);
    for (int axis = 0; axis < 2; ++axis)
    {
        // Moving the pointer left (up) moves the content the other way: the offset grows.
        const double delta = ControlDragAxis(previousOffset, axis) - ControlDragAxis(offset, axis);
        double speed = delta / dt;
        // Between moves closer than 0.2 s the speed is averaged with the last one: a previous 400
        // and a new 200 give 300, the value FlickTest later reads.
        if (ControlDragAxis(mDragSpeed, axis) != 0.0 && dt < kSmoothingWindow)
            speed = 0.5 * ControlDragAxis(mDragSpeed, axis) + 0.5 * speed;
        ControlDragAxis(mDragSpeed, axis) = speed;
        // The speed is recorded on every axis, but content scrolls only on axes with their move
        // flag, clamped into the parent's drag limits, or the control's own without a parent.
        if ((mDragFlags & (axis == 0 ? 1 : 2)) == 0 || delta == 0.0)
            continue;
        const double low = axis == 0 ? limits.x : limits.y;
        const double high = low + (axis == 0 ? limits.width : limits.height);
        SetScrollOffsetAxis(
            axis, std::min(std::max(ControlDragAxis(mScrollOffset, axis) + delta, low), high));
    }
    mDragOffset = offset;
}

void LControl::UpdateDropTarget(const PointT<double>& windowPoint)
{
    LRootWindow* root = FindRootWindow();
    if (root == nullptr)
        return;
    // The dragged control hides from hit testing so the hit lands on what lies under the pointer.
    mHiddenFromHitTest = true;
    PointT<double> hitPoint;
    RCPtr<LControl> hit = root->HitTest(windowPoint, hitPoint, false);
    mHiddenFromHitTest = false;
    RCPtr<LControl> candidate;
    if (hit)
        candidate = RCPtr<LControl>(hit->FindDropTarget(this, windowPoint));
    // On a change the old target stops scrolling on both axes before OnDragLeave, and the new one
    // gets the drop cursor before OnDragEnter.
    if (candidate.Get() != mDropTarget.Get())
    {
        RCPtr<LControl> old = mDropTarget;
        if (old)
        {
            old->StopKineticScroll(0);
            old->StopKineticScroll(1);
            old->OnDragLeave(this);
        }
        mDropTarget = candidate;
        if (candidate)
        {
            root->SetCursorById(kCursorDropMove);
            candidate->OnDragEnter(this);
        }
    }
    // Each step ends with OnDragOver to the target, or with the no-drop cursor when there is none.
    if (mDropTarget)
        mDropTarget->OnDragOver(this, windowPoint);
    else
        root->SetCursorById(kCursorNoDrop);
}

void LControl::AutoScroll(const PointT<double>& windowPoint, const PointT<double>& parentPoint, bool clampedX,
                          bool clampedY, const RectT<double>& allowed)
{
    // The drop target scrolls in move-with-drop mode, the parent otherwise; only modes 1, 3 and 5
    // scroll automatically.
    LControl* scroller = mDragMode == 1 ? mDropTarget.Get() : mParent;
    if (scroller == nullptr)
        return;
    const bool autoMode = mDragMode == 1 || mDragMode == 3 || mDragMode == 5;
    // Per axis: the speed towards an edge, 0 when the pointer is in no edge zone.
    double speed[2] = {0.0, 0.0};
    bool allowedAxis[2] = {false, false};
    if (mDragMode == 1)
    {
        // The target answers through AcceptsDragPlacement which of its edges may scroll it, in the
        // same bits as the resize flags.
        const std::int32_t edges = scroller->AcceptsDragPlacement(this);
        const PointT<double> origin = scroller->GetRootOrigin();
        const RectT<double> look = scroller->GetLookRect(-1);
        // The pointer in the target's client coordinates, against its client rectangle.
        const PointT<double> p(windowPoint.x - origin.x - look.x, windowPoint.y - origin.y - look.y);
        const RectT<double> client = scroller->GetClientRect();
        const std::int32_t farEdge[2] = {4, 0x20};
        const std::int32_t nearEdge[2] = {8, 0x10};
        for (int axis = 0; axis < 2; ++axis)
        {
            const double position = ControlDragAxis(p, axis);
            const double low = axis == 0 ? client.x : client.y;
            const double high = low + (axis == 0 ? client.width : client.height);
            allowedAxis[axis] = (edges & (farEdge[axis] | nearEdge[axis])) != 0;
            // Speed grows with depth into the 30-pixel zone: 5 pixels from the far edge gives (30
            // - 5 + 1) × 15 = 390, 30 pixels gives 15; the far edge itself lies outside the zone.
            if ((edges & farEdge[axis]) != 0 && high - position <= kEdgeZone && position < high)
                speed[axis] = (kEdgeZone - (high - position) + 1.0) * kEdgeSpeedPerPixel;
            else if ((edges & nearEdge[axis]) != 0 && position - low <= kEdgeZone && position >= low)
                speed[axis] = -(kEdgeZone - (position - low) + 1.0) * kEdgeSpeedPerPixel;
        }
    }
    else if (autoMode)
    {
        const RectT<double> client = scroller->GetClientRect();
        const PointT<double> scroll = scroller->mScrollOffset;
        const RectT<double> r(client.x + scroll.x, client.y + scroll.y, client.width, client.height);
        const bool clamped[2] = {clampedX, clampedY};
        const std::int32_t axisFlags[2] = {1 | 4 | 8, 2 | 0x10 | 0x20};
        for (int axis = 0; axis < 2; ++axis)
        {
            allowedAxis[axis] = (mDragFlags & axisFlags[axis]) != 0;
            // An axis pinned at its allowed bound does not scroll; the half of the parent holding
            // the pointer picks the edge.
            if (!allowedAxis[axis] || clamped[axis])
                continue;
            const double low = axis == 0 ? r.x : r.y;
            const double size = axis == 0 ? r.width : r.height;
            const double high = low + size;
            const double position = ControlDragAxis(parentPoint, axis);
            const bool towardsFar = position >= low + size / 2.0;
            // The zone shrinks by what the allowed rectangle reaches beyond the parent's edge.
            const double beyond = towardsFar ? (axis == 0 ? allowed.x + allowed.width : allowed.y + allowed.height) - high
                                             : low - (axis == 0 ? allowed.x : allowed.y);
            const double zone = std::min(std::max(kEdgeZone - std::floor(std::max(beyond, 0.0)), 0.0), kEdgeZone);
            const double depth = towardsFar ? position - (high - zone) : (low + zone) - position;
            if (zone > 0.0 && depth >= 0.0)
                speed[axis] = (towardsFar ? 1.0 : -1.0) * (std::floor(depth) + 1.0) * kEdgeSpeedPerPixel;
        }
    }
    const RectT<double> limits = scroller->GetDragLimits(this);
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        // An axis without speed stops the scroller's kinetic scroll, so leaving the zone ends it;
        // a running scroll informs this control, whose OnDrag then follows the moving content.
        if (!autoMode || !allowedAxis[axis] || speed[axis] == 0.0)
        {
            scroller->StopKineticScroll(axis);
            continue;
        }
        const double minimum = axis == 0 ? limits.x : limits.y;
        const double maximum = minimum + (axis == 0 ? limits.width : limits.height);
        scroller->StartKineticScroll(axis, speed[axis], maximum, minimum, RCPtr<LControl>(this));
    }
}

void LControl::OnDragEnd()
{
    RCPtr<LControl> keep(this);
    LRootWindow* root = FindRootWindow();
    // Other modes only stop the parent's automatic scroll on both axes.
    if (mDragMode != 1)
    {
        if (mParent != nullptr)
        {
            mParent->StopKineticScroll(0);
            mParent->StopKineticScroll(1);
        }
        return;
    }
    if (root != nullptr)
        root->SetCursorById(kCursorArrow);
    // The clip comes back only if OnDragStart lifted it.
    if (!mWasUnclipped)
        SetClipToParent(true);
    const PointT<double> parentScroll = mParent != nullptr ? mParent->mScrollOffset : PointT<double>();
    // Axes that OnDragStart docked return to content coordinates by adding the parent's scroll
    // now, which may differ from the scroll at the start.
    for (std::int32_t axis = 0; axis < 2 && mLayout; ++axis)
    {
        if (mAxisWasDocked[axis])
            continue;
        LLayoutDescriptor::PositionSpec position = mLayout->mPosition[axis];
        position.mIsDocked = false;
        position.mAbs += ControlDragAxis(parentScroll, axis);
        SetAxisPlacement(axis, position, mLayout->mSize[axis]);
    }
    // The target stops scrolling, hears OnDrop and then OnDragLeave, and is forgotten; the local
    // reference keeps it alive through these calls.
    RCPtr<LControl> target = mDropTarget;
    if (target)
    {
        target->StopKineticScroll(0);
        target->StopKineticScroll(1);
        target->OnDrop(this);
        target->OnDragLeave(this);
        mDropTarget = RCPtr<LControl>();
    }
}

// Walks from the hit control up through its parents to the first that AcceptsDrop, answering null
// when none does.
LControl* LControl::FindDropTarget(LControl* dragged, const PointT<double>& windowPoint)
{
    LRootWindow* root = FindRootWindow();
    std::vector<RCPtr<LControl>> excluded;
    RCPtr<LControl> current(this);
    LControl* result = nullptr;
    while (current)
    {
        if (current->AcceptsDrop(dragged))
        {
            result = current.Get();
            break;
        }
        // A control that clips to its parent, or has no layout, hands the search to its parent; an
        // unclipped one floats above others, so the search hits again beneath it.
        if (!current->mLayout || current->mLayout->mClipToParent)
        {
            current = RCPtr<LControl>(current->mParent);
            continue;
        }
        // A floating control may lie over the target: look beneath it and its descendants.
        if (root == nullptr)
            break;
        std::vector<RCPtr<LControl>> descendants;
        current->CollectDescendants(descendants);
        excluded.push_back(current);
        excluded.insert(excluded.end(), descendants.begin(), descendants.end());
        // Every control excluded so far, earlier floating layers included, hides during the hit
        // and shows again right after.
        for (const RCPtr<LControl>& c : excluded)
            c->mHiddenFromHitTest = true;
        PointT<double> ignored;
        RCPtr<LControl> beneath = root->HitTest(windowPoint, ignored, true);
        for (const RCPtr<LControl>& c : excluded)
            c->mHiddenFromHitTest = false;
        // A hit that comes back excluded would return the search to a control already passed, so
        // it asserts and ends without a target.
        if (beneath && std::find(excluded.begin(), excluded.end(), beneath) != excluded.end())
        {
            LogAssertion(ControlTexts::kSourcePath, kLineExcludedAgain);
            break;
        }
        current = beneath;
    }
    return result;
}

// ---------------------------------------------------------------- flicks and kinetic scrolling

void LControl::FlickTest()
{
    // The release time is kept for the coasting in StepKineticScroll; a release more than 99 ms
    // after the last move is no flick.
    mReleaseTime = NowMilliseconds();
    if (mReleaseTime - mLastMoveTime > kFlickMaxPause)
        return;
    const RectT<double> limits = GetDragLimits(this);
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        if ((mDragFlags & (axis == 0 ? 1 : 2)) == 0)
            continue;
        const double speed = ControlDragAxis(mDragSpeed, axis);
        if (std::fabs(speed) < kFlickMinSpeed)
            continue;
        // A flick scrolls between 0 and the limits' width or height, informs no control, and is
        // marked flicked so it later slows down.
        StartKineticScroll(axis, speed, axis == 0 ? limits.width : limits.height, 0.0, RCPtr<LControl>());
        mKinetic[axis].flicked = true;
    }
}

QZRESULT LControl::StartKineticScroll(std::int32_t axis, double speed, double maximum, double minimum,
                                      const RCPtr<LControl>& inform)
{
    // axis & 1 maps any axis to 0 or 1. A running scroll only takes the new speed, bounds and
    // inform; only the first start requests idle time, matched by ReleaseIdle in
    // StopKineticScroll.
    KineticAxis& k = mKinetic[axis & 1];
    k.speed = speed;
    k.maximum = maximum;
    k.minimum = minimum;
    k.inform = inform;
    if (!k.running)
    {
        k.running = true;
        k.lastStep = NowSeconds();
        RequestIdle();
    }
    return 0;
}

QZRESULT LControl::StopKineticScroll(std::int32_t axis)
{
    KineticAxis& k = mKinetic[axis & 1];
    // The informed control is dropped even when nothing runs; the answer is 1 then, 0 after a
    // stop.
    k.inform = RCPtr<LControl>();
    if (!k.running)
        return 1;
    k.running = false;
    k.flicked = false;
    ReleaseIdle();
    return 0;
}

void LControl::StepKineticScroll()
{
    if (!mKinetic[0].running && !mKinetic[1].running)
        return;
    RCPtr<LControl> keep(this);
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        KineticAxis& k = mKinetic[axis];
        if (!k.running)
            continue;
        const double now = NowSeconds();
        const double elapsed = now - k.lastStep;
        // Speed times the time since the last step, rounded: speed 390 over 0.05 s moves 20 (19.5
        // rounded away from zero), clamped into [minimum, maximum].
        const double step = RoundHalfAway(elapsed * k.speed);
        k.lastStep = now;
        if (step != 0.0)
        {
            const double target
                = std::min(std::max(ControlDragAxis(mScrollOffset, axis) + step, k.minimum), k.maximum);
            SetScrollOffsetAxis(axis, target);
            RCPtr<LControl> inform = k.inform;
            // The informed control gets a drag step at the current pointer in its own coordinates,
            // so it follows the content that just moved.
            LRootWindow* root = FindRootWindow();
            if (inform && root != nullptr)
            {
                const PointT<int> pointer = root->GetMousePosition();
                const PointT<double> origin = inform->GetRootOrigin();
                inform->OnDrag(RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(
                    static_cast<std::int32_t>(pointer.x - origin.x), static_cast<std::int32_t>(pointer.y - origin.y),
                    root->GetKeyModifiers(), 0u)));
            }
        }
        // running is checked again because the OnDrag above can reach StopKineticScroll. A flick
        // coasts 1000 ms after release, then loses elapsed × mDeceleration per step and stops once
        // its speed would reach or cross zero.
        if (k.running && k.flicked && NowMilliseconds() - mReleaseTime > kFlickCoastMs)
        {
            const double slowdown = RoundHalfAway(elapsed * mDeceleration);
            const double slower = k.speed > 0.0 ? k.speed - slowdown : k.speed + slowdown;
            if ((k.speed > 0.0 && slower <= 0.0) || (k.speed < 0.0 && slower >= 0.0))
                StopKineticScroll(axis);
            else
                k.speed = slower;
        }
    }
}

} // namespace QZ
