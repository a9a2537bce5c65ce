// The scroll view: binding its bars, showing them while the content does not fit, keeping the
// bars and the scroll offset in step, and the content extent taken from the children.
#include "QZFramework/Controls/ScrollView.h"

#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace QZ {

using namespace ScrollViewTexts;

namespace {

// Unbounded, as the control base's drag limits.
constexpr double kScrollViewUnbounded = 4503599627370496.0; // 2^52

// A creation parameter equals "true" once spaces, tabs and line ends are trimmed from both ends.
bool IsTrimmedTrue(const RCPtr<LStringTable>& table, const char* key)
{
    // Returns false when there is no table or no such key; otherwise the compare is exact and
    // case-sensitive after trimming, so "  true\r\n" passes and "True" or "yes" does not.
    String text;
    if (!table || !table->Lookup(String(key), text))
        return false;
    const char* s = text.GetCString();
    const char* end = s + std::strlen(s);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (s < end && isSpace(*s))
        ++s;
    // This loop stops at s, so a value made only of spaces trims to an empty string and compares
    // false.
    while (end > s && isSpace(end[-1]))
        --end;
    return std::string(s, end) == "true";
}

} // namespace

LScrollView::LScrollView(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LScrollView::~LScrollView() = default;

// ---------------------------------------------------------------- creation

QZRESULT LScrollView::Initialize()
{
    // When the base fails, the result is logged and returned before any handler table or bar
    // lookup, so no bar is bound.
    const QZRESULT base = LControl::Initialize();
    if (base < 0)
    {
        LogAssertion(ScrollViewTexts::kSourcePath, ScrollViewTexts::kLineInitialize);
        return base;
    }
    // The handler table must exist before BindScrollBars, which subscribes through it on the first
    // run.
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LScrollView>>(new LNotificationHandler<LScrollView>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, ScrollViewTexts::kSourcePath, ScrollViewTexts::kLineNoHandlerTable);
    mCornerRCPtr = FindChildByName(String(kCorner));
    // A child with the bar's name that is not an LScrollbar fails the dynamic_cast and is treated
    // like an absent bar; the rest of the view then skips that axis.
    mHorizontalBarRCPtr = RCPtr<LScrollbar>(dynamic_cast<LScrollbar*>(FindChildByName(String(kHorizontalBar)).Get()));
    mVerticalBarRCPtr = RCPtr<LScrollbar>(dynamic_cast<LScrollbar*>(FindChildByName(String(kVerticalBar)).Get()));
    // BindScrollBars returns 0 on every path, so Initialize succeeds once the base has.
    return BindScrollBars();
}

QZRESULT LScrollView::BindScrollBars()
{
    // Both thicknesses are reset on every bind, so after a skin change they come only from the new
    // corner descriptor or from the bars.
    mVerticalBarThickness = 0.0;
    mHorizontalBarThickness = 0.0;
    if (mCornerRCPtr)
    {
        // The corner's skin size, not its present one: hiding a bar shrinks the corner.
        const RCPtr<LControlDescriptor> corner = mCornerRCPtr->GetDescriptor();
        if (corner && corner->mLayoutDescriptor)
        {
            // The corner's width (mSize[0]) is the vertical bar's thickness and its height
            // (mSize[1]) the horizontal bar's.
            mVerticalBarThickness = corner->mLayoutDescriptor->mSize[0].mAbs;
            mHorizontalBarThickness = corner->mLayoutDescriptor->mSize[1].mAbs;
        }
    }
    // Subscriptions are made only before creation completes, so a later rebind from
    // ApplyDescriptor does not add a second handler per bar.
    const bool firstRun = !mCreated;
    struct BarRow
    {
        // The members are held by reference so the loop below writes a missing thickness straight
        // back into the view.
        const RCPtr<LScrollbar>& bar;
        double& thickness;
        bool vertical;
    };
    const BarRow rows[] = {{mHorizontalBarRCPtr, mHorizontalBarThickness, false},
                           {mVerticalBarRCPtr, mVerticalBarThickness, true}};
    for (const BarRow& row : rows)
    {
        if (!row.bar)
            continue;
        if (firstRun && mNotificationHandlerRCPtr)
        {
            // Each bar's NID_VALUE_CHANGE reaches OnScrollBarValueChange, which turns the bar's
            // value into a scroll offset.
            const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
                &LScrollView::OnScrollBarValueChange, RCPtr<LNotificationDistributor>(row.bar.Get()), NID_VALUE_CHANGE);
            QZ_ASSERT(bound >= 0, ScrollViewTexts::kSourcePath, kLineBarSubscription);
        }
        // The bar's present rect is used only when the corner gave nothing, including a corner
        // whose skin size on that axis is 0.
        if (row.thickness == 0.0)
            row.thickness = row.vertical ? row.bar->GetRect().width : row.bar->GetRect().height;
    }
    LayoutScrollBars();
    return 0;
}

QZRESULT LScrollView::ApplyCreateParams()
{
    const QZRESULT result = LControl::ApplyCreateParams();
    const RCPtr<LStringTable> params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>();
    if (params)
    {
        // Each axis follows the children only when its parameter reads "true": X true and Y absent
        // gives kAutoExtentWidth alone. The margins are reset to 0 whenever parameters exist.
        mAutoExtentFlags = (IsTrimmedTrue(params, kAutoClientExtentX) ? kAutoExtentWidth : 0u) |
                           (IsTrimmedTrue(params, kAutoClientExtentY) ? kAutoExtentHeight : 0u);
        mAutoExtentMargin[0] = 0;
        mAutoExtentMargin[1] = 0;
        UpdateAutoClientExtent();
    }
    return result;
}

QZRESULT LScrollView::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // Before creation there are no bars bound yet, so the base alone applies the descriptor.
    if (!mCreated)
        return LControl::ApplyDescriptor(descriptor);
    // A skin change: the extent must not follow the children while they are re-laid out.
    const std::uint32_t flags = mAutoExtentFlags;
    // With the flags cleared, every UpdateAutoClientExtent reached during the base call returns 1
    // at once; the extent is recomputed a single time after the flags are restored.
    mAutoExtentFlags = 0;
    const QZRESULT result = LControl::ApplyDescriptor(descriptor);
    BindScrollBars();
    mAutoExtentFlags = flags;
    UpdateAutoClientExtent();
    LayoutScrollBars();
    // This is the override below, so the extent and bar layout are refreshed once more and
    // mBoundsChange is left false.
    EndBoundsChange();
    return result;
}

// ---------------------------------------------------------------- extent

QZRESULT LScrollView::SetClientExtent(double width, double height)
{
    // When both axes move by less than kExtentTolerance, the call returns 1 with no relayout and
    // no NID_CLIENT_EXTENT_CHANGE.
    if (std::fabs(width - mClientExtentX) < kExtentTolerance && std::fabs(height - mClientExtentY) < kExtentTolerance)
        return 1;
    mClientExtentX = width;
    mClientExtentY = height;
    UpdateScrollBars();
    DeliverNow(NID_CLIENT_EXTENT_CHANGE);
    return 0;
}

QZRESULT LScrollView::SetAutoClientExtent(std::int32_t flags, std::int32_t marginX, std::int32_t marginY)
{
    // The flags are stored as given; a combination other than width, height or both is only caught
    // when UpdateAutoClientExtent runs.
    mAutoExtentFlags = static_cast<std::uint32_t>(flags);
    mAutoExtentMargin[0] = marginX;
    mAutoExtentMargin[1] = marginY;
    UpdateAutoClientExtent();
    return 0;
}

PointT<double> LScrollView::GetChildrenContentExtent()
{
    double right = 0.0;
    double bottom = 0.0;
    // Each far edge is the rounded origin plus the rounded size, so a child at x 10.5 with width
    // 20.4 reaches 11 + 20 = 31. Children docked on an axis are left out on that axis, and both
    // edges start at 0, so content never gives a negative extent.
    for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
    {
        LControl* child = mChildList.GetAt(i);
        const RectT<double>& r = child->GetRect();
        if (!child->IsDocked(0))
            right = std::max(right, RoundHalfAway(r.x) + RoundHalfAway(r.width));
        if (!child->IsDocked(1))
            bottom = std::max(bottom, RoundHalfAway(r.y) + RoundHalfAway(r.height));
    }
    return PointT<double>(right, bottom);
}

QZRESULT LScrollView::UpdateAutoClientExtent()
{
    // Without flags the extent stays as set by SetClientExtent and the call returns 1.
    if (mAutoExtentFlags == 0)
        return 1;
    const PointT<double> children = GetChildrenContentExtent();
    double width = mClientExtentX;
    double height = mClientExtentY;
    // An unflagged axis keeps its current extent; only the flagged axes take the children's edge
    // plus that axis's margin.
    switch (mAutoExtentFlags)
    {
    case kAutoExtentWidth: width = children.x + mAutoExtentMargin[0]; break;
    case kAutoExtentHeight: height = children.y + mAutoExtentMargin[1]; break;
    case kAutoExtentWidth | kAutoExtentHeight:
        width = children.x + mAutoExtentMargin[0];
        height = children.y + mAutoExtentMargin[1];
        break;
    // Unknown bits are logged and the extent is left untouched.
    default: LogAssertion(ScrollViewTexts::kSourcePath, kLineAutoExtentFlags); return 0;
    }
    // The result is 1 when the new extent lies within tolerance of the old one.
    return SetClientExtent(width, height);
}

// ---------------------------------------------------------------- bars

std::pair<double, double> LScrollView::GetScrollBarThickness()
{
    // The corner's present size wins: SetScrollBarShown sets it to 0 on a hidden axis, so a zero
    // reading means that bar is hidden.
    if (mCornerRCPtr)
        return {mCornerRCPtr->GetRect().width, mCornerRCPtr->GetRect().height};
    return {mVerticalBarRCPtr ? mVerticalBarRCPtr->GetRect().width : 0.0,
            mHorizontalBarRCPtr ? mHorizontalBarRCPtr->GetRect().height : 0.0};
}

std::pair<double, double> LScrollView::GetMaxScrollOffset()
{
    const RectT<double> client = GetClientRect();
    // For example, an extent height of 500 in a client height of 300 allows an offset up to 200;
    // content that fits gives 0.
    return {std::max(0.0, mClientExtentX - client.width), std::max(0.0, mClientExtentY - client.height)};
}

bool LScrollView::IsHorizontalBarVisible() const
{
    return mHorizontalBarRCPtr && mHorizontalBarRCPtr->IsVisible(false);
}

bool LScrollView::IsVerticalBarVisible() const
{
    return mVerticalBarRCPtr && mVerticalBarRCPtr->IsVisible(false);
}

void LScrollView::UpdateScrollBars()
{
    LayoutScrollBars();
}

QZRESULT LScrollView::LayoutScrollBars()
{
    // The guard drops nested layout requests, for instance the one SetClientExtent makes through
    // UpdateScrollBars while the extent is refreshed below; such a request returns 1.
    if (mLayingOut)
        return 1;
    mLayingOut = true;
    const std::pair<double, double> thickness = GetScrollBarThickness();
    const bool shownV = thickness.first > 0.0;
    const bool shownH = thickness.second > 0.0;
    const RectT<double> before = GetClientRect();
    // The size with no bars: the client rect plus the thickness of each bar that is currently
    // shown.
    const double fullWidth = before.width + (shownV ? mVerticalBarThickness : 0.0);
    const double fullHeight = before.height + (shownH ? mHorizontalBarThickness : 0.0);
    UpdateAutoClientExtent();

    // For example, a full size of 300 by 200 with bars 16 thick and an extent of 310 by 195 gives
    // needV false, an available width of 300, and needH true. The recheck then finds 195 > 184, so
    // both bars show.
    bool needV = mClientExtentY > fullHeight;
    const double availableWidth = fullWidth - (needV ? mVerticalBarThickness : 0.0);
    const bool needH = mClientExtentX > availableWidth;
    if (needH && !needV)
        needV = mClientExtentY > fullHeight - mHorizontalBarThickness;
    // The vertical bar is set first, matching the order of the decision; the ranges are recomputed
    // only after both are placed, because they read the final client rect.
    SetScrollBarShown(1, needV);
    SetScrollBarShown(0, needH);
    UpdateScrollBarRanges();
    // Visibility is compared with the state measured before the change, so a notification is sent
    // only for a bar that actually flipped.
    if (shownV != IsVerticalBarVisible())
        OnScrollBarVisibilityChanged(1);
    if (shownH != IsHorizontalBarVisible())
        OnScrollBarVisibilityChanged(0);
    const RectT<double> after = GetClientRect();
    if (after.x != before.x || after.y != before.y || after.width != before.width || after.height != before.height)
        OnClientRectChanged();
    // The extent is refreshed again once the bars have settled; its relayout request is dropped by
    // the guard.
    UpdateAutoClientExtent();
    mLayingOut = false;
    return 0;
}

void LScrollView::SetScrollBarShown(std::int32_t axis, bool shown)
{
    const RCPtr<LScrollbar>& bar = axis == 0 ? mHorizontalBarRCPtr : mVerticalBarRCPtr;
    // Nothing happens when the bar is missing or already shown or hidden as asked.
    if (!bar || bar->IsVisible(false) == shown)
        return;
    // A horizontal bar is sized on y, a vertical one on x.
    const std::int32_t sizeAxis = axis == 0 ? 1 : 0;
    const double thickness = axis == 0 ? mHorizontalBarThickness : mVerticalBarThickness;
    // With a corner, the corner is resized instead of the bar, and the bar's visibility is read
    // back afterwards.
    LControl* target = mCornerRCPtr ? mCornerRCPtr.Get() : static_cast<LControl*>(bar.Get());
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    if (target->GetAxisPlacement(sizeAxis, position, size) < 0)
        return;
    size.mReference = LLayoutDescriptor::kSizeSelf;
    size.mRel = 0.0f;
    // The size becomes absolute on the bar's thin axis; a thickness of 16.7 truncates to 16, and 0
    // hides the bar.
    size.mAbs = shown ? std::trunc(thickness) : 0.0;
    target->SetAxisPlacement(sizeAxis, position, size);
    if (bar->IsVisible(false) != shown)
    {
        // A bar the skin gives no size on that axis cannot show: that alone is not reported.
        const RectT<double>& r = bar->GetRect();
        const bool zeroSized = (sizeAxis == 0 ? r.width : r.height) == 0.0;
        // The check holds only when a bar asked to show stayed hidden because its rect is zero on
        // that axis; any other mismatch is asserted.
        QZ_ASSERT(shown && zeroSized, ScrollViewTexts::kSourcePath, kLineBarVisibility);
        (void)zeroSized;
    }
}

void LScrollView::UpdateBarRange(std::int32_t axis)
{
    const RCPtr<LScrollbar>& bar = axis == 0 ? mHorizontalBarRCPtr : mVerticalBarRCPtr;
    // A bar that has been detached from its parent is skipped.
    if (!bar || bar->GetParent() == nullptr)
        return;
    const RectT<double> client = GetClientRect();
    const double v = axis == 0 ? client.width : client.height;
    const double e = axis == 0 ? mClientExtentX : mClientExtentY;
    const std::int32_t mode = mUnitMode[axis];
    QZ_ASSERT(mode == kUnitPixels || mode == kUnitLines, ScrollViewTexts::kSourcePath, kLineUnitMode);
    // Line mode needs a positive line size; with 0 or less the pixel path below is used.
    if (mode == kUnitLines && mLineSize[axis] > 0)
    {
        const double line = mLineSize[axis];
        // For example, an extent of 1000, a view of 250 and a line of 20 give total 50 and visible
        // 12, so lineStep is 1/38, page is 12/38 ≈ 0.316, the ratio is 0.24 and the range is [0,
        // 38]. The old mapped value is clamped into the new range.
        const std::int32_t total = static_cast<std::int32_t>(e / line);
        const std::int32_t visible = static_cast<std::int32_t>(v / line);
        const double lineStep = total > visible ? 1.0 / (total - visible) : 1.0;
        bar->SetLineStep(lineStep);
        bar->SetPageStep(std::min(1.0, visible * lineStep));
        bar->SetThumbSizeRatio(total > visible ? static_cast<double>(visible) / total : 1.0);
        const double current = bar->GetMappedValue();
        const double maximum = std::max(0, total - visible);
        bar->SetValueRange(0, 0.0, maximum);
        bar->SetValue(bar->MapValueToNormalized(std::min(current, maximum)));
        return;
    }
    // Content that fits keeps a ratio and page of 1, so the thumb fills the channel.
    float ratio = 1.0f;
    float page = 1.0f;
    if (e > v)
    {
        ratio = static_cast<float>(v / e);
        // For example, e 1000 and v 250 give a ratio of 0.25, a page of 250/750 ≈ 0.333 and a line
        // step of about 0.0333.
        page = std::clamp(static_cast<float>(v / (e - v)), 0.0f, 1.0f);
    }
    bar->SetValueRange(0, 0.0, e - v);
    bar->SetThumbSizeRatio(ratio);
    bar->SetPageStep(page);
    bar->SetLineStep(page / 10.0f);
    // The offset follows the bar's normalised value: 0.5 over a range of 750 gives 375. It is set
    // only when it differs on this axis; the line path above returns without touching the offset.
    const double offset = std::max(0.0, RoundHalfAway((e - v) * bar->GetValue()));
    const PointT<double>& current = GetScrollOffset();
    if (offset != (axis == 0 ? current.x : current.y))
        SetScrollOffset(axis == 0 ? PointT<double>(offset, current.y) : PointT<double>(current.x, offset));
}

void LScrollView::UpdateScrollBarRanges()
{
    UpdateBarRange(0);
    UpdateBarRange(1);
}

void LScrollView::SetUnitMode(std::int32_t axis, std::int32_t mode)
{
    QZ_ASSERT(mode == kUnitPixels || mode == kUnitLines, ScrollViewTexts::kSourcePath, kLineUnitMode);
    // Any nonzero axis selects the vertical slot, and the mode is stored even when the assertion
    // fails.
    mUnitMode[axis != 0 ? 1 : 0] = mode;
}

void LScrollView::SetLineSize(std::int32_t axis, std::int32_t pixels)
{
    // A size of 0 or less makes UpdateBarRange fall back to pixel steps.
    mLineSize[axis != 0 ? 1 : 0] = pixels;
}

NotificationHandlerResultCode LScrollView::OnScrollBarValueChange(const RCPtr<LNotificationDistributor>& from,
                                                                  const ConstRCPtr<LNotification>&)
{
    // A sender that is neither bar gives -1 and is ignored.
    const std::int32_t axis = from.Get() == static_cast<LNotificationDistributor*>(mHorizontalBarRCPtr.Get()) ? 0
                              : from.Get() == static_cast<LNotificationDistributor*>(mVerticalBarRCPtr.Get()) ? 1
                                                                                                               : -1;
    if (axis < 0)
        return 1;
    const RCPtr<LScrollbar>& bar = axis == 0 ? mHorizontalBarRCPtr : mVerticalBarRCPtr;
    const double mapped = bar->GetMappedValue();
    // In line mode the mapped value is truncated to whole lines, so 7.9 with a line of 20 gives
    // 140; in pixel mode it is rounded.
    const double offset = mUnitMode[axis] == kUnitLines ? std::trunc(mapped) * mLineSize[axis] : RoundHalfAway(mapped);
    const PointT<double>& current = GetScrollOffset();
    SetScrollOffset(axis == 0 ? PointT<double>(offset, current.y) : PointT<double>(current.x, offset));
    return 1;
}

// ---------------------------------------------------------------- hooks

PointT<double> LScrollView::SetScrollOffset(const PointT<double>& offset)
{
    // Only the outermost call clears the flag, so nested offset changes keep OnChildRectChanged
    // ignoring child moves until the whole change ends.
    const bool outer = !mOffsetChange;
    mOffsetChange = true;
    const PointT<double> result = LControl::SetScrollOffset(offset);
    if (outer)
        mOffsetChange = false;
    return result;
}

void LScrollView::OnScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    // Each offset is pushed back as a normalised bar value, so an offset of 100 with a maximum of
    // 400 sets 0.25.
    const std::pair<double, double> maximum = GetMaxScrollOffset();
    struct BarRow
    {
        const RCPtr<LScrollbar>& bar;
        double offset;
        double maximum;
    };
    const BarRow rows[] = {{mHorizontalBarRCPtr, newOffset.x, maximum.first},
                           {mVerticalBarRCPtr, newOffset.y, maximum.second}};
    for (const BarRow& row : rows)
    {
        if (!row.bar || !mNotificationHandlerRCPtr)
            continue;
        // The bar's own report of this change must not come back as a scroll request.
        LNotificationHandler<LScrollView>::ScopedSuspension quiet(
            mNotificationHandlerRCPtr, RCPtr<LNotificationDistributor>(row.bar.Get()), NID_VALUE_CHANGE);
        // The suspension ends with the loop iteration, so only this SetValue is muted.
        if (row.maximum > 0.0)
        {
            row.bar->SetValue(row.offset / row.maximum);
        }
        else
        {
            // With nothing to scroll, the offset should be 0, and the bar is reset to 0 either
            // way.
            QZ_ASSERT(row.offset == 0.0, ScrollViewTexts::kSourcePath, kLineOffsetWithoutRange);
            row.bar->SetValue(0.0);
        }
    }
    LControl::OnScrollOffsetChanged(oldOffset, newOffset);
}

void LScrollView::OnChildRectChanged(LControl* child)
{
    // Child moves made by the view's own layout, offset or bounds changes are ignored; a child
    // docked on 3 triggers a full bar layout, and others refresh only the extent.
    if (!mLayingOut && !mOffsetChange && !mBoundsChange && child != nullptr)
    {
        if (child->IsDocked(3))
            LayoutScrollBars();
        else
            UpdateAutoClientExtent();
    }
    LControl::OnChildRectChanged(child);
}

void LScrollView::BeginBoundsChange()
{
    // The flag is set before the base call so child rect changes during it are ignored, and
    // EndBoundsChange refreshes once at the end.
    mBoundsChange = true;
    LControl::BeginBoundsChange();
}

void LScrollView::EndBoundsChange()
{
    // The flag is cleared after the base call so its child updates stay ignored, then the extent
    // and bars are refreshed once.
    LControl::EndBoundsChange();
    mBoundsChange = false;
    UpdateAutoClientExtent();
    LayoutScrollBars();
}

void LScrollView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    // Only the change from not dragging to dragging sets the drag mode, so it is set once per
    // drag.
    if (mKineticScrolling != 0 && conditions && (conditions->mOldConditions & kLeftDrag) == 0 &&
        (conditions->mNewConditions & kLeftDrag) != 0)
        SetDragMode(6, 1);
}

void LScrollView::OnChildRemoved(LControl* child, std::int32_t index)
{
    LControl::OnChildRemoved(child, index);
    // The extent is refreshed only while the tree hangs under a root window.
    if (GetTopLevelControl()->GetRootWindow() != nullptr)
        UpdateAutoClientExtent();
}

RectT<double> LScrollView::GetDragLimits(LControl*)
{
    const std::pair<double, double> maximum = GetMaxScrollOffset();
    // An axis with an extent of exactly 0 gets the unbounded limit; otherwise the limit is the
    // largest scroll offset.
    return RectT<double>(0.0, 0.0, mClientExtentX == 0.0 ? kScrollViewUnbounded : maximum.first,
                         mClientExtentY == 0.0 ? kScrollViewUnbounded : maximum.second);
}

void LScrollView::WheelStep(LScrollbar& bar, const LMouseWheelParam& param, bool forward)
{
    // Shift pages and a plain wheel steps one line; the bar clamps the result.
    constexpr std::uint32_t kShift = 0x8;
    if ((param.mModifiers & kShift) != 0)
        bar.StepPage(forward);
    else
        bar.StepLine(forward);
}

QZRESULT LScrollView::OnMouseWheelVertical(const RCPtr<LMouseWheelParam>& param)
{
    constexpr std::uint32_t kAlt = 0x40;
    const bool vertical = IsVerticalBarVisible();
    const bool horizontal = IsHorizontalBarVisible();
    if (!param || (!vertical && !horizontal))
        return 1;
    // Without Alt the vertical bar is used whenever it shows; Alt switches to the horizontal bar
    // only when that one shows. A view with only one bar always uses that bar, and a downward turn
    // steps forward.
    const bool useVertical = (vertical && (param->mModifiers & kAlt) == 0) || !horizontal;
    WheelStep(useVertical ? *mVerticalBarRCPtr : *mHorizontalBarRCPtr, *param,
              param->mDirection == LMouseWheelParam::kDown);
    return 0;
}

QZRESULT LScrollView::OnMouseWheelHorizontalHook(const RCPtr<LMouseWheelParam>& param)
{
    const bool vertical = IsVerticalBarVisible();
    const bool horizontal = IsHorizontalBarVisible();
    if (!param || (!vertical && !horizontal))
        return 1;
    // The horizontal bar is preferred and the vertical one stands in for it; a turn to the left
    // steps forward.
    WheelStep(horizontal ? *mHorizontalBarRCPtr : *mVerticalBarRCPtr, *param,
              param->mDirection == LMouseWheelParam::kLeft);
    return 0;
}

RectT<double> LScrollView::GetClientRect()
{
    // Each visible bar's thickness is taken off the base client rect, floored at 0;
    // LayoutScrollBars relies on this to measure the size with and without bars.
    RectT<double> rect = LControl::GetClientRect();
    const std::pair<double, double> thickness = GetScrollBarThickness();
    if (IsVerticalBarVisible())
        rect.width = std::max(0.0, rect.width - thickness.first);
    if (IsHorizontalBarVisible())
        rect.height = std::max(0.0, rect.height - thickness.second);
    return rect;
}

RectT<double> LScrollView::GetVisibleRect()
{
    const RectT<double> look = GetLookRect(-1);
    // For example, a look width of 200 with an offscreen width of 300 gives w0 300 and a centring
    // margin mx of 50.
    const double w0 = std::max(look.width, mOffscreenWidth);
    const double h0 = std::max(look.height, mOffscreenHeight);
    const double mx = (w0 - look.width) / 2.0;
    const double my = (h0 - look.height) / 2.0;
    QZ_ASSERT(mx >= 0.0 && my >= 0.0, ScrollViewTexts::kSourcePath, kLineCentringMargin);
    double right = kScrollViewUnbounded;
    double bottom = kScrollViewUnbounded;
    bool any = false;
    // Children docked on 4 are skipped; without any other child, the right and bottom bounds stay
    // at 2^52 and the size comes from w0 and h0 alone.
    for (std::uint32_t i = 0; i < mChildList.GetCount(); ++i)
    {
        LControl* child = mChildList.GetAt(i);
        if (child->IsDocked(4))
            continue;
        const RectT<double>& r = child->GetRect();
        right = any ? std::max(right, r.x + r.width) : r.x + r.width;
        bottom = any ? std::max(bottom, r.y + r.height) : r.y + r.height;
        any = true;
    }
    const PointT<double>& scroll = GetScrollOffset();
    // The origin is the scroll offset less the margin, floored at 0, and each size is at least 1.
    return RectT<double>(std::max(0.0, scroll.x - mx), std::max(0.0, scroll.y - my), std::max(1.0, std::min(w0, right)),
                         std::max(1.0, std::min(h0, bottom)));
}

QZRESULT LScrollView::SetOffscreenSize(double width, double height)
{
    // The sizes are only stored here; GetVisibleRect reads them on its next call.
    mOffscreenWidth = width;
    mOffscreenHeight = height;
    // The control base keeps no offscreen surface of its own: the request is what stands.
    return 0;
}

} // namespace QZ
