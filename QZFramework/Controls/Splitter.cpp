/*
 * Lets the user drag a splitter to resize the pane its position is attached to. The splitter's
 * layout places it after a named sibling, the attached pane, and ComputeLimits works out from that
 * pane and from later siblings laid out against the splitter how far it may move. OnDragStart
 * saves the pane's and the splitter's placement and switches the splitter to an absolute position;
 * OnDragMoved resizes the pane by the distance moved, and OnDragEnd reattaches the splitter to the
 * pane with its saved values. OnWindowMoved resizes the pane when a parent resize pushes the
 * splitter outside its limits, and LSplitterV and LSplitterH only fix the orientation, 1 and 0.
 */
#include "QZFramework/Controls/Splitter.h"

#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <cmath>

namespace QZ {

using namespace SplitterTexts;

namespace {
constexpr double kSplitterUnbounded = 4503599627370496.0; // 2^52
// Sizes that differ by no more than this count as unchanged when a sibling's pending size is
// compared.
constexpr double kSameSize = 2.220446049250313e-15;
// Drag mode 3: move inside the parent within limits; flags 1 x only, 2 y only.
constexpr std::int32_t kDragMoveWithinLimits = 3;

// Axis 0 takes x or width, any other axis y or height.
double Along(const RectT<double>& rect, std::int32_t axis)
{
    return axis == 0 ? rect.x : rect.y;
}
double LengthAlong(const RectT<double>& rect, std::int32_t axis)
{
    return axis == 0 ? rect.width : rect.height;
}
double Along(const PointT<double>& point, std::int32_t axis)
{
    return axis == 0 ? point.x : point.y;
}
} // namespace

LSplitterBase::LSplitterBase(LControl* parent, const String& name, std::int32_t orientation)
    : LControl(parent, name)
    , mOrientation(orientation)
{
}

LSplitterBase::~LSplitterBase() = default;

LSplitterV::LSplitterV(LControl* parent, const String& name)
    : LSplitterBase(parent, name, 1)
{
}

LSplitterV::~LSplitterV() = default;

LSplitterH::LSplitterH(LControl* parent, const String& name)
    : LSplitterBase(parent, name, 0)
{
}

LSplitterH::~LSplitterH() = default;

QZRESULT LSplitterBase::Initialize()
{
    const QZRESULT result = LControl::Initialize();
    // The sizing cursor along the splitter's axis shows while the pointer is over it.
    if (LFrameworkApp* app = LFrameworkApp::sFrameworkApp)
        SetCursor(app->LoadCursor(GetCursorName(mOrientation == 1 ? CursorId::SizeWE : CursorId::SizeNS)));
    return result;
}

bool LSplitterBase::ComputeLimits(double p, bool skipUnchanged, RCPtr<LControl>& attached, double& lower,
                                  double& upper)
{
    // Returns false, touching no limit, when the splitter is not positioned against a control or
    // has no parent; otherwise true, also when the attached pane is missing.
    const std::int32_t axis = Axis();
    attached = RCPtr<LControl>();
    if (!mLayout || mLayout->mPosition[axis].mReference != LLayoutDescriptor::kPositionControl || mParent == nullptr)
        return false;
    const LLayoutDescriptor::PositionSpec& own = mLayout->mPosition[axis];
    // The splitter must sit right at the attached pane's far edge: anchor 0 and relative factor 1.
    QZ_ASSERT(own.mAnchor == 0.0f && own.mRel == 1.0f, SplitterTexts::kSourcePath, kLineUnusablePosition);
    attached = mParent->FindChildByName(own.mReferenceName);
    if (!attached)
    {
        LogAssertion(SplitterTexts::kSourcePath, kLineAttachedMissing);
    }
    else
    {
        // s is the pane's size, n its natural size and m its maximum. With p 200, s 150 and n 50
        // the pane can shrink by 100, so lower is at least 100; with m 300 it can grow by 150, so
        // upper is at most 350. A maximum of 0 sets no upper limit.
        const double s = LengthAlong(attached->GetRect(), axis);
        const double n = Along(attached->MeasureNaturalSize(), axis);
        const double m = Along(attached->GetMaximumSize(), axis);
        lower = std::max(lower, p - (s - n));
        // In the resize case, an upper limit that reaches kSplitterUnbounded is left out.
        if (m > 0.0 && (!skipUnchanged || p + (m - s) < kSplitterUnbounded))
            upper = std::min(upper, p + (m - s));
    }

    // The later siblings laid out against the splitter.
    const std::int32_t order = mLayout->mLayoutOrder;
    // Only siblings with a later layout order count, and only those naming the splitter for their
    // size, or for their position when their size is not their own.
    for (std::uint32_t i = 0; i < mParent->GetChildren().GetCount(); ++i)
    {
        LControl* sibling = mParent->GetChildren().GetAt(i);
        if (sibling == this || !sibling->GetLayout() || sibling->GetLayout()->mLayoutOrder <= order)
            continue;
        const LLayoutDescriptor& layout = *sibling->GetLayout();
        const bool sizeNames = layout.mSize[axis].mReference == LLayoutDescriptor::kSizeControl &&
                               layout.mSize[axis].mReferenceName == mName;
        const bool positionNames = layout.mPosition[axis].mReference == LLayoutDescriptor::kPositionControl &&
                                   layout.mPosition[axis].mReferenceName == mName &&
                                   layout.mSize[axis].mReference != LLayoutDescriptor::kSizeSelf;
        if (!sizeNames && !positionNames)
            continue;
        double s = LengthAlong(sibling->GetRect(), axis);
        if (skipUnchanged)
        {
            // After a resize of the parent the sibling is not laid out yet: the size it is about
            // to take counts, and a sibling whose size stays is left out.
            RectT<double> calculated;
            CalcRectangle(sibling->GetLayout().Get(), mParent, mParent->GetRect(), PointT<double>(), PointT<double>(),
                          calculated);
            if (std::fabs(LengthAlong(calculated, axis) - s) <= kSameSize)
                continue;
            s = LengthAlong(calculated, axis);
        }
        const double n = Along(sibling->MeasureNaturalSize(), axis);
        const double m = Along(sibling->GetMaximumSize(), axis);
        // A relative factor of 0 means the sibling grows as the splitter moves forward, like the
        // pane. Any other factor means it shrinks, so its natural size bounds the upper limit and
        // its maximum the lower one.
        const float f = sizeNames ? layout.mSize[axis].mRel : layout.mPosition[axis].mRel;
        if (f == 0.0f)
        {
            lower = std::max(lower, p - (s - n));
            if (m > 0.0)
                upper = std::min(upper, p + (m - s));
        }
        else
        {
            upper = std::min(upper, p + (s - n));
            if (m > 0.0)
                lower = std::max(lower, p - (m - s));
        }
    }
    return true;
}

void LSplitterBase::OnDragStart()
{
    const std::int32_t axis = Axis();
    const double p = Along(mRect, axis);
    // Limits start open, from 0 to kSplitterUnbounded, and ComputeLimits narrows them.
    mLowerLimit = 0.0;
    mUpperLimit = kSplitterUnbounded;
    mDragStartCoordinate = p;
    RCPtr<LControl> attached;
    if (ComputeLimits(p, false, attached, mLowerLimit, mUpperLimit) && attached)
    {
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        // The splitter's own placement is saved so OnDragEnd can restore its offset and factor.
        GetAxisPlacement(axis, position, size);
        mSavedPositionValue = position.mAbs;
        mSavedRelativeFactor = position.mRel;
        // Absolute in the parent's client area for the length of the drag.
        position.mReference = LLayoutDescriptor::kPositionClient;
        position.mAbs = p;
        position.mRel = 0.0f;
        SetAxisPlacement(axis, position, size);

        LLayoutDescriptor::PositionSpec attachedPosition;
        LLayoutDescriptor::SizeSpec attachedSize;
        attached->GetAxisPlacement(axis, attachedPosition, attachedSize);
        // The pane's absolute position and size at the start are the base to which OnDragMoved
        // adds the movement.
        mAttachedSavedPosition = attachedPosition.mAbs;
        mAttachedSavedSize = attachedSize.mAbs;
        mAttachedControlRCPtr = attached;
    }
    // Into the drag's coordinates: the drag keeps the pointer, not the splitter, inside the
    // rectangle of ConstrainDragRect, so the limits move by where the splitter was gripped.
    const double shift = Along(mPressPoint, axis) - p;
    // Pressed at 205 on a splitter at 200 with limits 100 to 350, the pointer may move between 105
    // and 355.
    mLowerLimit += shift;
    mUpperLimit += shift;
    LControl::OnDragStart();
}

void LSplitterBase::ConstrainDragRect(RectT<double>& rect)
{
    // On the axis the splitter moves along; the other axis keeps the parent's area.
    if (Axis() == 0)
    {
        rect.x = mLowerLimit;
        rect.width = mUpperLimit - mLowerLimit;
    }
    else
    {
        rect.y = mLowerLimit;
        rect.height = mUpperLimit - mLowerLimit;
    }
}

void LSplitterBase::OnDragMoved(const RCPtr<LPointWithModifiersParam>&)
{
    // Without an attached pane, which is set only when OnDragStart found one, the drag moves the
    // splitter alone.
    if (!mAttachedControlRCPtr)
        return;
    const std::int32_t axis = Axis();
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    mAttachedControlRCPtr->GetAxisPlacement(axis, position, size);
    // With a saved size of 150 and the splitter moved from 200 to 240, the pane becomes 190 on
    // this axis.
    size.mAbs = mAttachedSavedSize + (Along(mRect, axis) - mDragStartCoordinate);
    mAttachedControlRCPtr->SetAxisPlacement(axis, position, size);
}

void LSplitterBase::OnDragEnd()
{
    if (mAttachedControlRCPtr)
    {
        const std::int32_t axis = Axis();
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        GetAxisPlacement(axis, position, size);
        // Reattaches the splitter to the pane by name with its saved offset and factor, so it
        // follows the pane's new size in later layouts.
        position.mReference = LLayoutDescriptor::kPositionControl;
        position.mReferenceName = mAttachedControlRCPtr->GetName();
        position.mAbs = mSavedPositionValue;
        position.mRel = mSavedRelativeFactor;
        SetAxisPlacement(axis, position, size);
    }
    LControl::OnDragEnd();
}

QZRESULT LSplitterBase::OnWindowMoved(const PointT<double>& windowSize)
{
    const QZRESULT result = LControl::OnWindowMoved(windowSize);
    const std::int32_t axis = Axis();
    const double p = Along(mRect, axis);
    // Limits are taken with skipUnchanged set, so siblings count with the size they are about to
    // take.
    double lower = 0.0;
    double upper = kSplitterUnbounded;
    RCPtr<LControl> attached;
    if (!ComputeLimits(p, true, attached, lower, upper) || !attached)
        return result;
    double change = 0.0;
    // A splitter at 400 with an upper limit of 350 gives a change of -50, and the pane shrinks by
    // 50.
    if (p < lower)
        change = lower - p;
    else if (p > upper)
        change = upper - p;
    if (change != 0.0)
    {
        // The pane gives way, which brings the splitter back inside its range.
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        attached->GetAxisPlacement(axis, position, size);
        size.mAbs += change;
        attached->SetAxisPlacement(axis, position, size);
    }
    return result;
}

void LSplitterBase::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const std::int32_t before = conditions->mOldConditions;
    const std::int32_t now = conditions->mNewConditions;
    // A new left drag sets moving within limits along one axis only, flag 1 for orientation 1 and
    // 2 otherwise; the end of a drag drops the attached pane.
    if ((now & kLeftDrag) != 0 && (before & kLeftDrag) == 0)
        SetDragMode(kDragMoveWithinLimits, mOrientation == 1 ? 1 : 2);
    else if ((now & kLeftDrag) == 0 && (before & kLeftDrag) != 0)
        mAttachedControlRCPtr = RCPtr<LControl>();

    const bool focused = (now & kHasFocus) != 0;
    const bool over = (now & kPointerOver) != 0;
    // Looks 0 to 2 are the unfocused states and 3 to 5 the same states with focus; 6 is disabled
    // and ignores focus. A focused splitter dragged with the pointer over it shows 2 + 3 = 5.
    std::int32_t look = 0;
    if ((now & kEnabled) == 0)
        look = 6;
    else if ((now & kCapture) != 0 && (now & kLeftDrag) != 0)
        look = over ? 2 : 1;
    else if ((now & kCapture) != 0)
        look = 0;
    else
        look = over ? 1 : 0;
    if (look != 6 && focused)
        look += 3;
    SelectLook(look);
}

} // namespace QZ
