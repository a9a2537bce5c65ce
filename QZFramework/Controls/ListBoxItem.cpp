// QZ::LListBoxItem: the row control's look table and its flags.
#include "QZFramework/Controls/ListBoxItem.h"
#include "QZFramework/Controls/Label.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"

namespace QZ {

String LListBoxItem::ListItemState::GetText() const
{
    return mData ? mData->ToString() : String();
}

LListBoxItem::LListBoxItem(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LListBoxItem::~LListBoxItem() = default;

// Blank beats everything. Disabled and selected share look 13, so a selected item shows blank
// while disabled. Otherwise the offsets add up, e.g. a selected, highlighted row under the pointer
// without capture gives 1 + 3 + 7 = 11.
std::int32_t LListBoxItem::LookIndexFor(std::int32_t conditions, bool over, bool on, bool highlighted, bool blank)
{
    if (blank)
        return kLookBlank;
    if ((conditions & kEnabled) == 0)
        return on ? kLookBlank : kLookDisabled;
    std::int32_t look = kLookNormal;
    const bool captured = (conditions & kCapture) != 0;
    const bool leftDrag = (conditions & kLeftDrag) != 0;
    // During a left drag captured by this row, the pointer decides between pressed (over the row)
    // and hover (dragged off). A capture without a drag shows normal even under the pointer.
    if (captured && leftDrag)
        look = over ? kLookPressed : kLookHover;
    else if (!captured && over)
        look = kLookHover;
    if (highlighted)
        look += kLookHighlightOffset;
    if (on)
        look += kLookSelectedOffset;
    return look;
}

std::int32_t LListBoxItem::ComputeLookIndex()
{
    // The condition bits the control base last computed carry capture and drag; the enabled bit is
    // taken afresh, because binding changes it before the conditions are recomputed.
    std::int32_t conditions = mConditions ? mConditions->mNewConditions : 0;
    conditions = IsEnabled(true) ? (conditions | kEnabled) : (conditions & ~kEnabled);
    // A value of at least 0.5 is selected. A hover forced through SetPointerOverDescendant, as the
    // list box does for an item, counts as over.
    return LookIndexFor(conditions, mPointerOver || mPointerOverDescendant, mValue >= 0.5, mHighlighted, mBlank);
}

void LListBoxItem::UpdateLook()
{
    SelectLook(ComputeLookIndex());
    InvalidateAll();
}

void LListBoxItem::SetBlank(bool blank)
{
    if (mBlank == blank)
        return;
    mBlank = blank;
    // A blank row drops its text at once; the text comes back only when it is set again.
    if (blank)
        SetText(String());
    UpdateLook();
}

void LListBoxItem::SetHighlighted(bool highlighted)
{
    if (mHighlighted == highlighted)
        return;
    mHighlighted = highlighted;
    UpdateLook();
}

void LListBoxItem::SetForwardCapture(bool forward)
{
    QZ_ASSERT(GetParent() != nullptr, ListBoxItemTexts::kSourcePath, ListBoxItemTexts::kLineForwardCaptureWithoutParent);
    mForwardCapture = forward;
}

QZRESULT LListBoxItem::BeginMouseCapture(std::int32_t button, const PointT<double>& point)
{
    // Declining is one-shot: the flag is cleared and 1 returned, so the next press captures as
    // usual.
    if (mDeclinePressCapture)
    {
        mDeclinePressCapture = false;
        return 1;
    }
    if (mForwardCapture)
    {
        LControl* parent = GetParent();
        if (parent != nullptr)
        {
            // Row coordinates plus the row's rounded origin give the point in the parent's
            // coordinates, e.g. (5,3) in a row at (0,40.4) becomes (5,43).
            const PointT<double> inParent(point.x + RoundToInt(mRect.x), point.y + RoundToInt(mRect.y));
            return parent->BeginMouseCapture(button, inParent);
        }
        // A forwarding row without a parent logs and then captures the pointer itself.
        LogAssertion(ListBoxItemTexts::kSourcePath, ListBoxItemTexts::kLineCaptureWithoutParent);
    }
    return LControl::BeginMouseCapture(button, point);
}

void LListBoxItem::OnValueChanged()
{
    UpdateLook();
}

void LListBoxItem::OnConditionsChanged(const RCPtr<LConditionsParam>&)
{
    UpdateLook();
}

QZRESULT LListBoxItem::PostInitialize()
{
    SetNotFocusable(true);
    return LControl::PostInitialize();
}

String LListBoxItem::GetToolTipText() const
{
    return WholeTextWhileClipped(*this);
}

} // namespace QZ
