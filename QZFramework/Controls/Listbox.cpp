// QZ::LListBox: creation, the item states, the stamped rows and their binding, widths, client
// extent and scrolling.
#include "QZFramework/Controls/Listbox.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace QZ {

// Lists of list boxes (the columns of a multi-column list), compiled whole once here beside the type.
template class ConstRCPtrArray<LListBox, 1u, 0u>;
template class RCPtrArray<LListBox, 1u, 0u>;

using namespace ListboxTexts;

namespace {

using ListboxTextItem = LWrapperStringable<String, &StringToString, LTaggableObject>;

// The font the row draws its text with (inherited from the list or the skin's default where the
// row's own skin entry names none): a width measured in another font would let the content end
// before a long line does, or far after it. A row without a font yet measures in the font its
// skin entry names, else in the default size.
RCPtr<LFont> RowFont(const LControl& row)
{
    if (row.GetFont())
        return row.GetFont();
    // A row without its own font gets one rebuilt from its skin entry: a negative style is taken
    // as 0, and a size of 0 or less as 12.
    constexpr float kDefaultFontSize = 12.0f;
    const RCPtr<LControlDescriptor> descriptor = row.GetDescriptor();
    const LSkinDescriptor* skin = descriptor ? descriptor->mSkinDescriptor.Get() : nullptr;
    if (skin == nullptr)
        return LFont::Get(String(), 0, kDefaultFontSize);
    return LFont::Get(skin->mFontName, std::max(skin->mFontStyle, 0),
                      skin->mFontSize > 0.0f ? skin->mFontSize : kDefaultFontSize);
}

RCPtr<LTaggableObject> WrapText(const String& text)
{
    return RCPtr<LTaggableObject>(new ListboxTextItem(text));
}

// Truncates toward zero, e.g. 12.9 gives 12 and -0.5 gives 0. Pixel counts are taken from doubles
// this way throughout the list.
std::int32_t ListboxTruncate(double value)
{
    return static_cast<std::int32_t>(value);
}

} // namespace

LListBox::LListBox(LControl* parent, const String& name)
    : LScrollView(parent, name)
{
}

LListBox::~LListBox() = default;

// ---------------------------------------------------------------- scroll view seam

void LListBox::SwitchOffAutoClientExtent()
{
    // The list sets its client extent itself in UpdateClientExtent, so the scroll view's automatic
    // extent is switched off.
    SetAutoClientExtent(0, 0, 0);
}

void LListBox::ScrollInWholeRows()
{
    // Vertical scrolling moves in lines one row high. The offset thus stays a multiple of
    // mItemHeight, which OnScrollOffsetChanged divides by to find the top item.
    SetUnitMode(1, kUnitLines);
    SetLineSize(1, mItemHeight);
    UpdateScrollBarRanges();
}

double LListBox::GetVerticalScrollBarWidth()
{
    // The first of the thickness pair is the vertical bar's width; RowsVisibleBottom takes the
    // second as the horizontal bar's height.
    return GetScrollBarThickness().first;
}

bool LListBox::PassKeyToScrollBar(std::int32_t axis, const KeyCode& key)
{
    // Axis 0 is the horizontal bar and 1 the vertical one. False tells the caller that no bar took
    // the key.
    const RCPtr<LScrollbar>& bar = axis == 0 ? GetHorizontalBar() : GetVerticalBar();
    if (!bar)
        return false;
    bar->OnKeyDown(RCPtr<LKeyParam>(new LKeyParam(key, 1)));
    return true;
}

void LListBox::OnScrollBarVisibilityChanged(std::int32_t axis)
{
    // With an expanding template, the client width follows the widest item plus the vertical bar,
    // e.g. 180 + 15.7 truncated gives 195 when the bar appears.
    if (axis == 1 && TemplateExpandsHorizontally())
        SetClientWidth(mWidestItemWidth + ListboxTruncate(GetVerticalScrollBarWidth()));
    // The client area's width changed with the vertical bar: rows follow it.
    else if (axis == 1 && !mBulkUpdate && IsSelfSizedRows())
        PlaceSelfSizedRows();
}

// ---------------------------------------------------------------- creation

QZRESULT LListBox::Initialize()
{
    const QZRESULT base = ScrollBase::Initialize();
    if (base < 0)
        return base;
    // The handler table receives the rows' notifications. Without it creation stops here and
    // returns the base's result, with no rows registered.
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LListBox>>(new LNotificationHandler<LListBox>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(ListboxTexts::kSourcePath, ListboxTexts::kLineNoHandlerTable);
        return base;
    }
    SwitchOffAutoClientExtent();

    // A template row makes the list stamp its rows from it. Its descriptor is kept, it is measured
    // and taken out of the tree, and the items come from the creation parameters.
    const RCPtr<LControl> templateItem = FindChildByName(String(ListboxTexts::kTemplateName));
    if (templateItem)
    {
        mTemplateDescriptor = templateItem->GetDescriptor();
        ApplyItemTemplate(templateItem);
        // Detached after measuring, so the template itself never shows an item.
        templateItem->Detach();
        ScrollInWholeRows();
        // The skin's creation-parameter list (the control's string table is another thing).
        LoadItemsFromCreateParams(mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>());
        return base;
    }

    // Fixed rows: the skin's children "item1", "item2", ... in that order.
    bool measured = false;
    // Without a template, fixed rows are looked up by number until the first missing one, e.g.
    // item1, item2 and item4 give two rows, because item3 ends the search.
    for (std::int32_t n = 1;; ++n)
    {
        RCPtr<LListBoxItem> row(dynamic_cast<LListBoxItem*>(FindChildByName(String::Format(kFixedRowFormat, n)).Get()));
        if (!row)
            break;
        // Only the first fixed row measures the row height and base width.
        if (!measured)
        {
            ApplyItemTemplate(RCPtr<LControl>(row.Get()));
            measured = true;
        }
        // Each fixed row adds one item holding the row's own text, so the list starts with as many
        // items as rows.
        mItemControls.push_back(static_cast<std::uint32_t>(IndexOfChild(row.Get())));
        const std::uint32_t index = static_cast<std::uint32_t>(GetItemCount());
        InsertItemState(index);
        SetItemText(index, row->GetText());
        RegisterRow(row, kLineFixedRowRegistration);
        row->SetForwardCapture(mDropDownMode);
        row->SetDragThreshold(mItemDragThreshold);
    }
    // When no fixed row was found, the list stays empty and nothing is laid out here.
    if (measured)
    {
        RefreshItemControls(0);
        UpdateDropDownHeight();
        UpdateClientExtent();
        if (mAutoSort)
            SortAllItems();
    }
    return base;
}

void LListBox::RegisterRow(const RCPtr<LListBoxItem>& row, int firstLine)
{
    using Handler = LNotificationHandler<LListBox>::HandlerMethod;
    // Each row reports its press, release, left-drag condition and hover condition to the list;
    // Destroy unregisters the same four.
    struct Binding
    {
        Handler method;
        const char* id;
    };
    const Binding bindings[] = {
        {&LListBox::OnItemMouseDown, NID_MOUSE_DOWN},
        {&LListBox::OnItemMouseUp, NID_MOUSE_UP},
        {&LListBox::OnItemLeftDragConditionChange, NID_LEFT_DRAG_CONDITION_CHANGE},
        {&LListBox::OnItemHoverConditionChange, NID_HOVER_CONDITION_CHANGE},
    };
    const RCPtr<LNotificationDistributor> sender(row.Get());
    for (int i = 0; i < 4; ++i)
    {
        // A binding that fails logs firstLine+i, one line number per notification, and the loop
        // goes on with the rest.
        if (!mNotificationHandlerRCPtr || mNotificationHandlerRCPtr->AddHandler(bindings[i].method, sender, bindings[i].id) < 0)
            LogAssertion(ListboxTexts::kSourcePath, firstLine + i);
    }
}

QZRESULT LListBox::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // While the flag is set EnsureItemControls does nothing, so the base's pass stamps no rows.
    // The old template is dropped first; a new one can arrive through AddChildControl during the
    // pass.
    mApplyingListDescriptor = true;
    mTemplateDescriptor = RCPtr<LControlDescriptor>();
    const QZRESULT result = ScrollBase::ApplyDescriptor(descriptor);
    mApplyingListDescriptor = false;
    // After the base pass, rows are stamped for the visible area and rebound from the top item.
    // Widths are measured only once the list is created.
    EnsureItemControls();
    RefreshItemControls(static_cast<std::uint32_t>(mTopIndex));
    if (IsCreated())
        RecomputeWidestItem();
    return result;
}

QZRESULT LListBox::AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    if (child)
    {
        if (dynamic_cast<LListBoxItem*>(child.Get()) != nullptr)
        {
            // A row child must be named "item" followed by its 1-based row number. That number
            // says which slot of mItemControls gets the child's index, e.g. "item3" sets slot 2.
            const char* name = child->GetName().GetCString();
            if (std::strncmp(name, "item", 4) != 0)
            {
                LogAssertion(ListboxTexts::kSourcePath, kLineRowName);
            }
            else
            {
                const std::int32_t n = std::atoi(name + 4);
                // A number outside 1..row count only logs; the child is added either way.
                if (n >= 1 && static_cast<std::size_t>(n) <= mItemControls.size())
                    mItemControls[static_cast<std::size_t>(n - 1)] = static_cast<std::uint32_t>(IndexOfChild(child.Get()));
                else
                    LogAssertion(ListboxTexts::kSourcePath, kLineRowPosition);
            }
        }
        return ScrollBase::AddChildControl(child, descriptor);
    }
    // A deferred sub-control: only the template row may come this way.
    if (!descriptor || !(descriptor->mName == ListboxTexts::kTemplateName))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineDeferredNotTemplate);
        return kResultFailed;
    }
    // The deferred template is built through the factory with the list as parent, then measured
    // and detached as in Initialize. A creation failure logs but still answers 0.
    mTemplateDescriptor = descriptor;
    RCPtr<IControl> created;
    if (Factory() != nullptr)
        Factory()->CreateControl(created, descriptor, this);
    RCPtr<LControl> templateItem(dynamic_cast<LControl*>(created.Get()));
    if (!templateItem)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineDeferredTemplateFailed);
        return 0;
    }
    ApplyItemTemplate(templateItem);
    templateItem->Detach();
    return 0;
}

bool LListBox::IsSelfSizedRows() const
{
    // Rows size themselves, and PlaceSelfSizedRows places them, when there is no template, no
    // template layout, or a template width of the self reference.
    return !mTemplateDescriptor || !mTemplateDescriptor->mLayoutDescriptor ||
           mTemplateDescriptor->mLayoutDescriptor->mSize[0].mReference == LLayoutDescriptor::kSizeSelf;
}

bool LListBox::TemplateExpandsHorizontally() const
{
    // True when the template's text overflows on x by expanding; the list then widens its client
    // area to the widest item.
    return mTemplateDescriptor && mTemplateDescriptor->mLayoutDescriptor &&
           mTemplateDescriptor->mLayoutDescriptor->mTextOverflowXType == LLayoutDescriptor::kOverflowExpand;
}

QZRESULT LListBox::ApplyItemTemplate(const RCPtr<LControl>& templateControl)
{
    if (!templateControl || !mLayout)
        return kResultInvalidArgument;
    const double width = mRect.width;
    const double height = mRect.height;
    const double lookHeight = GetActiveLookRect().height;

    LLayoutDescriptor::LimitSpec minimum = mLayout->mMinSize[0];
    const LLayoutDescriptor::LimitSpec maximum = mLayout->mMaxSize[0];
    // The width minimum is lifted while the template is measured and put back below, possibly
    // raised.
    SetAxisSizeLimits(0, LLayoutDescriptor::LimitSpec(), maximum);
    SetClientWidth(ListboxTruncate(width - GetClientRect().width));

    // The template's own text is set aside. Its width with an empty text is the row's fixed part,
    // and its height with kMeasureText is the row height. The text is put back afterwards.
    const String text = templateControl->GetText();
    templateControl->SetText(String());
    mItemBaseWidth = RoundToInt(templateControl->GetRect().width);
    templateControl->SetText(String(kMeasureText));
    mItemHeight = RoundToInt(templateControl->GetRect().height);
    // A template without height falls back to kDefaultItemHeight, so rows still stack and the
    // scroll arithmetic has a non-zero divisor.
    if (mItemHeight <= 0)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineItemHeight);
        mItemHeight = kDefaultItemHeight;
    }
    templateControl->SetText(text);

    const RCPtr<LLayoutDescriptor>& templateLayout = templateControl->GetLayout();
    // An expanding template with no minimum width sets the minimum to the present width, e.g. a
    // list 150 wide keeps at least 150 as items narrow.
    if (templateLayout && templateLayout->mTextOverflowXType == LLayoutDescriptor::kOverflowExpand &&
        minimum.mAbs == 0.0)
        minimum.mAbs = width;
    SetAxisSizeLimits(0, minimum, maximum);

    if (mDescriptor && mDescriptor->mLayoutDescriptor)
    {
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        GetAxisPlacement(0, position, size);
        // The width from the list's own descriptor is put back on axis 0, replacing the placement
        // that SetClientWidth changed above.
        SetAxisPlacement(0, position, mDescriptor->mLayoutDescriptor->mSize[0]);
    }
    // In drop-down mode the height is the frame around the look plus one row per item, with at
    // least one row. E.g. a frame of 4, rows of 18 and 5 items give 4 + 90 = 94.
    if (mDropDownMode)
        SetClientHeight(ListboxTruncate(height - lookHeight) + mItemHeight * std::max(GetItemCount(), 1));
    // From here on, inserts and text changes measure item widths.
    mTemplateApplied = true;
    return 0;
}

QZRESULT LListBox::Destroy()
{
    // The registrations at the rows hold contained references to them: they go before the rows.
    for (std::int32_t row = static_cast<std::int32_t>(mItemControls.size()) - 1; row >= 0; --row)
    {
        const RCPtr<LListBoxItem> control = GetItemControl(row);
        if (!control)
            continue;
        const RCPtr<LNotificationDistributor> sender(control.Get());
        for (const char* id : {NID_MOUSE_DOWN, NID_MOUSE_UP, NID_LEFT_DRAG_CONDITION_CHANGE, NID_HOVER_CONDITION_CHANGE})
            UnregisterForNotification(sender, id);
    }
    return ScrollBase::Destroy();
}

// ---------------------------------------------------------------- item storage

std::int32_t LListBox::GetItemCount() const
{
    return static_cast<std::int32_t>(mItems.size());
}

LListBox::ListItemState& LListBox::GetItemState(std::uint32_t index)
{
    if (index >= mItems.size())
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineGetItem);
        // An out-of-range index logs and returns a shared static state, reset to default on each
        // such call, so writes through it are not kept.
        static ListItemState empty;
        empty = ListItemState();
        return empty;
    }
    return mItems[index];
}

void LListBox::InsertItemState(std::uint32_t index)
{
    // An index past the end appends.
    mItems.insert(mItems.begin() + std::min<std::size_t>(index, mItems.size()), ListItemState());
}

QZRESULT LListBox::EraseItemState(std::uint32_t index)
{
    if (index >= mItems.size())
        return kResultInvalidArgument;
    mItems.erase(mItems.begin() + index);
    return 0;
}

void LListBox::SwapItems(std::uint32_t a, std::uint32_t b)
{
    // Whole states are swapped, data and flags; the selected count stays the same because both
    // items stay in the list.
    if (IsInRange(a) && IsInRange(b))
        std::swap(GetItemState(a), GetItemState(b));
}

// ---------------------------------------------------------------- items

std::int32_t LListBox::AddItem(const String& text)
{
    ListItemState state;
    state.mData = WrapText(text);
    return InsertItem(static_cast<std::uint32_t>(GetItemCount()), state);
}

void LListBox::ShiftIndexesForInsert(std::int32_t index)
{
    // An item inserted before them moves the items the indexes name one place down.
    for (std::int32_t* tracked : {&mAnchorIndex, &mCaretIndex, &mPressedIndex})
        if (*tracked >= index)
            ++*tracked;
}

std::int32_t LListBox::InsertItem(std::uint32_t index, const ListItemState& state)
{
    // An index equal to the count appends; one beyond it fails.
    if (static_cast<std::int64_t>(index) > GetItemCount())
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineGetItem);
        return kResultInvalidArgument;
    }
    InsertItemState(index);
    // Only the data is taken from state; value, alternate, separator and hidden start at their
    // defaults.
    GetItemState(index).mData = state.mData;
    ShiftIndexesForInsert(static_cast<std::int32_t>(index));
    EnsureItemControls();
    RefreshItemControls(index);
    UpdateClientExtent();
    // Outside bulk updates only a wider new item raises the widest width; a narrower one leaves
    // it.
    if (!mBulkUpdate)
    {
        const std::int32_t width = MeasureItemWidth(index);
        if (width > mWidestItemWidth)
            SetWidestItemWidth(width);
    }
    UpdateDropDownHeight();
    // With auto-sort the item may move afterwards; the returned index is where it was inserted.
    if (mAutoSort)
        SortAllItems();
    return static_cast<std::int32_t>(index);
}

std::int32_t LListBox::SetItemCount(std::int32_t count)
{
    const bool wasBulk = mBulkUpdate;
    // Bulk mode stops per-item measuring and extent and height updates; they run once after the
    // loops.
    mBulkUpdate = true;
    std::int32_t reached = GetItemCount();
    while (reached < count)
    {
        // Empty states are appended one at a time; removals go from the end.
        if (InsertItem(static_cast<std::uint32_t>(reached), ListItemState()) < 0)
            break;
        ++reached;
    }
    while (reached > count && reached > 0)
    {
        RemoveItem(static_cast<std::uint32_t>(reached - 1));
        reached = GetItemCount();
    }
    (void)wasBulk;
    // Bulk mode ends here whatever it was on entry; LoadItemsFromCreateParams turns it on again
    // after calling this.
    mBulkUpdate = false;
    UpdateClientExtent();
    RecomputeWidestItem();
    UpdateDropDownHeight();
    // A shortfall logs and returns the negated count reached, e.g. -3 when only 3 items exist.
    if (reached != count)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSetItemCount);
        return -reached;
    }
    return count;
}

QZRESULT LListBox::SetItemText(std::uint32_t index, const String& text)
{
    return SetItemData(index, WrapText(text));
}

QZRESULT LListBox::SetItemData(std::uint32_t index, const RCPtr<LTaggableObject>& data)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSetItemData);
        return kResultInvalidArgument;
    }
    // Widths are measured only once a template has been applied, and never in bulk mode.
    const bool measure = !mBulkUpdate && mTemplateApplied;
    const std::int32_t oldWidth = measure ? MeasureItemWidth(index) : 0;
    GetItemState(index).mData = data;
    UpdateItem(index);
    if (measure)
    {
        // If the old text was the widest (or tied for widest), the whole list is measured again,
        // since the new text may be narrower. Otherwise only growth matters.
        if (oldWidth == mWidestItemWidth)
            RecomputeWidestItem();
        else
        {
            const std::int32_t width = MeasureItemWidth(index);
            if (width > mWidestItemWidth)
                SetWidestItemWidth(width);
        }
    }
    return 0;
}

QZRESULT LListBox::SetItem(std::uint32_t index, const RCPtr<LTaggableObject>& data, double value, bool alternate,
                           bool separator)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSetItem);
        return kResultInvalidArgument;
    }
    ListItemState& state = GetItemState(index);
    const bool wasSelected = state.IsSelected();
    state.mData = data;
    state.mValue = value;
    state.mAlternate = alternate;
    state.mSeparator = separator;
    // The selected count follows every change of the selected state.
    if (wasSelected != state.IsSelected())
        mSelectedCount += state.IsSelected() ? 1 : -1;
    // Unlike SetItemData, this changes no widths; only the row showing the item is updated.
    UpdateItem(index);
    return 0;
}

void LListBox::UpdateItem(std::uint32_t index)
{
    // Only an item standing on a stamped row is redrawn, and the rebind must land on the same row
    // the position named.
    const std::int32_t position = GetItemControlPosition(index);
    if (position >= 0)
    {
        RCPtr<LListBoxItem> row = GetItemControl(position);
        if (row)
            row->SetText(GetItemState(index).GetText());
        std::int32_t bound = -1;
        BindItemControl(index, bound);
        QZ_ASSERT(bound == position, ListboxTexts::kSourcePath, kLineUpdateItemRow);
    }
    // A drop-down list grows or shrinks its client height with the content: shown items times row
    // height.
    if (mDropDownMode)
    {
        UpdateClientExtent();
        SetClientHeight(GetContentHeight());
    }
}

LListBox::ListItemState LListBox::GetItem(std::uint32_t index)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineGetItem);
        return ListItemState();
    }
    return GetItemState(index);
}

String LListBox::GetItemText(std::uint32_t index)
{
    return IsInRange(index) ? GetItemState(index).GetText() : String();
}

double LListBox::GetItemValue(std::uint32_t index)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineGetItemValue);
        return 0.0;
    }
    return GetItemState(index).mValue;
}

QZRESULT LListBox::SetItemValue(std::uint32_t index, double value)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSetItemValue);
        return kResultInvalidArgument;
    }
    ListItemState& state = GetItemState(index);
    // The row showing the item, if any, is rebound so it shows the new value and look.
    const bool wasSelected = state.IsSelected();
    state.mValue = value;
    if (wasSelected != state.IsSelected())
        mSelectedCount += state.IsSelected() ? 1 : -1;
    std::int32_t row = -1;
    BindItemControl(index, row);
    return 0;
}

// Sets one bool member through the pointer to member and rebinds the item's row. Answers 1 when
// done, or 0 with a log at the given line when the index is out of range.
std::int32_t LListBox::SetItemFlag(std::uint32_t index, bool ListItemState::*flag, bool value, int line)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, line);
        return 0;
    }
    GetItemState(index).*flag = value;
    std::int32_t row = -1;
    BindItemControl(index, row);
    return 1;
}

std::int32_t LListBox::SetItemAlternate(std::uint32_t index, bool alternate)
{
    return SetItemFlag(index, &ListItemState::mAlternate, alternate, kLineSetAlternate);
}

QZRESULT LListBox::SetAllItemsAlternate(bool alternate)
{
    // Walks from the last item down and stops at the first failure.
    for (std::int32_t i = GetItemCount() - 1; i >= 0; --i)
        if (SetItemAlternate(static_cast<std::uint32_t>(i), alternate) == 0)
            return kResultFailed;
    return 0;
}

bool LListBox::IsItemAlternate(std::uint32_t index)
{
    return IsInRange(index) && GetItemState(index).mAlternate;
}

std::int32_t LListBox::SetItemSeparator(std::uint32_t index, bool separator)
{
    return SetItemFlag(index, &ListItemState::mSeparator, separator, kLineSetSeparator);
}

bool LListBox::IsItemSeparator(std::uint32_t index)
{
    return IsInRange(index) && GetItemState(index).mSeparator;
}

bool LListBox::IsItemHidden(std::uint32_t index)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineIsHidden);
        // An index out of range logs and counts as hidden.
        return true;
    }
    return GetItemState(index).mHidden;
}

bool LListBox::IsHiddenAt(std::int32_t index)
{
    // The quiet form: an index out of range is not hidden and logs nothing.
    return index >= 0 && index < GetItemCount() && GetItemState(static_cast<std::uint32_t>(index)).mHidden;
}

QZRESULT LListBox::SetItemHidden(std::uint32_t index, bool hidden)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSetHidden);
        return kResultInvalidArgument;
    }
    // No change answers 1 and leaves the counts alone.
    if (GetItemState(index).mHidden == hidden)
        return 1;
    GetItemState(index).mHidden = hidden;
    mHiddenCount += hidden ? 1 : -1;
    if (hidden)
    {
        // A hidden item is deselected. When it was the top item, mTopIndex is put past the end, so
        // the top that ScrollItemIntoView finds from the item's shown neighbour differs from it
        // and the offset is set again.
        DeselectItem(index);
        if (static_cast<std::int32_t>(index) == mTopIndex)
        {
            mTopIndex = GetItemCount();
            ScrollItemIntoView(index);
        }
    }
    EnsureItemControls();
    // Rows are rebound from whichever comes first, the top item or the changed one.
    RefreshItemControls(static_cast<std::uint32_t>(std::min<std::int32_t>(mTopIndex, static_cast<std::int32_t>(index))));
    UpdateClientExtent();
    return 0;
}

std::int32_t LListBox::FindItemByData(const LTaggableObject* data)
{
    // Searches from the last item, so among duplicates the highest index is found; -1 when none
    // matches.
    for (std::int32_t i = GetItemCount() - 1; i >= 0; --i)
        if (GetItemState(static_cast<std::uint32_t>(i)).mData.Get() == data)
            return i;
    return -1;
}

std::int32_t LListBox::FindItemByText(const String& text, bool exact)
{
    for (std::int32_t i = GetItemCount() - 1; i >= 0; --i)
    {
        const ListItemState& state = GetItemState(static_cast<std::uint32_t>(i));
        // Items without data never match; exact goes to String::Compare as given.
        if (state.mData && String::Compare(state.mData->ToString(), text, exact) == 0)
            return i;
    }
    return -1;
}

std::int32_t LListBox::RemoveItem(std::uint32_t index)
{
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineRemoveItem);
        return kResultInvalidArgument;
    }
    const bool measure = !mBulkUpdate && mTemplateApplied;
    const std::int32_t width = measure ? MeasureItemWidth(index) : 0;
    // Deselected first, so the selected count is right before the state goes.
    DeselectItem(index);
    const std::int32_t removed = static_cast<std::int32_t>(index);
    if (GetItemState(index).mHidden)
        --mHiddenCount;
    QZ_ASSERT(mCaretIndex != removed, ListboxTexts::kSourcePath, kLineRemoveCaretLeft);
    QZ_ASSERT(mAnchorIndex != removed, ListboxTexts::kSourcePath, kLineRemoveAnchorLeft);
    EraseItemState(index);
    // Removing below both the caret and the anchor moves both down one. Removing between them
    // drops both to -1, e.g. anchor 2, caret 6, removing 4. So does removing from the caret up to
    // just below the anchor.
    if (removed < mCaretIndex)
    {
        if (removed < mAnchorIndex)
        {
            --mAnchorIndex;
            --mCaretIndex;
        }
        else
        {
            mAnchorIndex = -1;
            mCaretIndex = -1;
        }
    }
    else if (removed < mAnchorIndex)
    {
        mAnchorIndex = -1;
        mCaretIndex = -1;
    }
    // The pressed index follows the same shift, or becomes -1 when its own item goes.
    if (mPressedIndex == removed)
        mPressedIndex = -1;
    else if (mPressedIndex > removed)
        --mPressedIndex;
    // The top is kept within the count, so rebinding never starts past the end.
    if (mTopIndex > GetItemCount())
        mTopIndex = GetItemCount();
    EnsureItemControls();
    RefreshItemControls(index);
    UpdateClientExtent();
    if (measure && width == mWidestItemWidth)
        RecomputeWidestItem();
    UpdateDropDownHeight();
    const std::int32_t count = GetItemCount();
    // The view is scrolled to keep the top item, or the last one, in sight.
    if (count > 0)
        ScrollItemIntoView(static_cast<std::uint32_t>(std::min(mTopIndex, count - 1)));
    return count;
}

QZRESULT LListBox::RemoveAllItems()
{
    // An empty list answers 1 and changes nothing.
    if (GetItemCount() == 0)
        return 1;
    // Scrolled to the top and deselected while the items still exist, so the selection counts go
    // down through DeselectItem-style paths.
    ScrollItemIntoView(0);
    ClearSelection();
    bool failed = false;
    for (std::int32_t i = GetItemCount() - 1; i >= 0; --i)
    {
        if (EraseItemState(static_cast<std::uint32_t>(i)) < 0)
        {
            failed = true;
            break;
        }
    }
    // Indexes and counters go back to the empty list's values, which the asserts below check.
    mTopIndex = 0;
    mPressedIndex = -1;
    mHiddenCount = 0;
    EnsureItemControls();
    RefreshItemControls(0);
    UpdateClientExtent();
    RecomputeWidestItem();
    UpdateDropDownHeight();
    QZ_ASSERT(mSelectedCount == 0, ListboxTexts::kSourcePath, kLineRemoveAllCount);
    QZ_ASSERT(GetItemCount() == 0, ListboxTexts::kSourcePath, kLineRemoveAllCount + 1);
    QZ_ASSERT(mCaretIndex == -1, ListboxTexts::kSourcePath, kLineRemoveAllCount + 2);
    QZ_ASSERT(mAnchorIndex == -1, ListboxTexts::kSourcePath, kLineRemoveAllCount + 3);
    return failed ? kResultFailed : 0;
}

QZRESULT LListBox::LoadItemsFromCreateParams(const RCPtr<LStringTable>& params)
{
    // Without a parameter table the items stay as they are.
    if (!params)
        return kResultInvalidArgument;
    RemoveAllItems();
    // Keys are visited in byte order, so of two keys naming one index the later one wins.
    std::map<std::int32_t, String> texts;
    const std::size_t prefixLength = std::strlen(kItemParamPrefix);
    for (const auto& entry : params->GetStrings())
    {
        const char* key = entry.first.GetCString();
        if (std::strncmp(key, kItemParamPrefix, prefixLength) != 0)
            continue;
        // The text after the prefix is read as the index, e.g. the prefix followed by "3" gives 3.
        // A key with no digits after the prefix reads as 0.
        const std::int32_t index = std::atoi(key + prefixLength);
        if (index < 0)
            continue;
        if (texts.count(index) != 0)
            LogAssertion(ListboxTexts::kSourcePath, kLineDuplicateItemParam);
        texts[index] = entry.second;
    }
    if (!texts.empty())
    {
        mBulkUpdate = true;
        // The count is the highest index plus one, and indexes without a key stay as empty items.
        // E.g. keys for 0 and 3 make four items, with 1 and 2 empty.
        SetItemCount(texts.rbegin()->first + 1);
        // SetItemCount ends bulk mode on return, so it is turned on again for the texts.
        mBulkUpdate = true;
        for (const auto& entry : texts)
            SetItemText(static_cast<std::uint32_t>(entry.first), entry.second);
        mBulkUpdate = false;
    }
    // Extent, widths and drop-down height are updated once, after bulk mode has ended.
    UpdateClientExtent();
    RecomputeWidestItem();
    UpdateDropDownHeight();
    return 0;
}

QZRESULT LListBox::SortAllItems()
{
    // Answers 1 when sorted, including an empty list. A failed sort logs and answers 0.
    const QZRESULT result = SortItems(0, static_cast<std::uint32_t>(GetItemCount()));
    if (result < 0)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSortAll);
        return 0;
    }
    return 1;
}

QZRESULT LListBox::SortItems(std::uint32_t start, std::uint32_t count)
{
    if (count == 0)
        return 1;
    // The sum is taken in 64 bits, so a large start plus count cannot wrap past the check.
    if (static_cast<std::int64_t>(start) + count > GetItemCount())
        return kResultInvalidArgument;
    std::vector<std::pair<std::uint32_t, String>> order;
    order.reserve(count);
    for (std::uint32_t i = start; i < start + count; ++i)
        order.emplace_back(i, GetItemState(i).GetText());
    // Items are ordered by text, with exact false. std::sort is not stable, so items of equal text
    // may change their order.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return String::Compare(a.second, b.second, false) < 0;
    });
    // Where each original index goes, for the anchor and the caret.
    std::vector<std::uint32_t> target(count);
    for (std::uint32_t position = 0; position < count; ++position)
        target[order[position].first - start] = start + position;
    // The anchor, caret and pressed index inside the range follow their items to their new places.
    for (std::int32_t* tracked : {&mAnchorIndex, &mCaretIndex, &mPressedIndex})
        if (*tracked >= static_cast<std::int32_t>(start) && *tracked < static_cast<std::int32_t>(start + count))
            *tracked = static_cast<std::int32_t>(target[static_cast<std::uint32_t>(*tracked) - start]);
    // Apply the permutation with swaps: `at[i]` is where the item first at i stands now.
    std::vector<std::uint32_t> at(count);
    // holder[p] is the original offset whose item now stands at p; it is the inverse of at.
    std::vector<std::uint32_t> holder(count);
    for (std::uint32_t i = 0; i < count; ++i)
        at[i] = holder[i] = i;
    // Each position is filled by at most one swap. For c,a,b, swapping 0 with 1 and then 1 with 2
    // gives a,b,c, and position 2 already holds its item.
    for (std::uint32_t position = 0; position < count; ++position)
    {
        const std::uint32_t source = order[position].first - start;
        const std::uint32_t from = at[source];
        if (from == position)
            continue;
        SwapItems(start + position, start + from);
        const std::uint32_t displaced = holder[position];
        holder[from] = displaced;
        at[displaced] = from;
        holder[position] = source;
        at[source] = position;
    }
    // Rows are rebound from the top, and the caret item is brought into view.
    RefreshItemControls(static_cast<std::uint32_t>(mTopIndex));
    if (mCaretIndex >= 0)
        ScrollItemIntoView(static_cast<std::uint32_t>(mCaretIndex));
    return 0;
}

// ---------------------------------------------------------------- shown items and rows

std::int32_t LListBox::StepShown(std::int32_t index)
{
    // Gives the next item after index that is not hidden, or the count when there is none. Unlike
    // GetNextShownItem it never answers -1.
    const std::int32_t count = GetItemCount();
    ++index;
    while (index < count && GetItemState(static_cast<std::uint32_t>(index)).mHidden)
        ++index;
    return index;
}

std::int32_t LListBox::ItemAtRow(std::int32_t row)
{
    // Gives the item on stamped row `row`, one shown step per row from the top. Rows below the
    // last item give indexes at or past the count, e.g. top 8 of 10 items and row 3 give 11.
    std::int32_t index = mTopIndex;
    for (std::int32_t r = 0; r < row; ++r)
        index = StepShown(index);
    return index;
}

std::int32_t LListBox::GetShownItemCount()
{
    // Relies on mHiddenCount matching the hidden flags of the states.
    return GetItemCount() - mHiddenCount;
}

std::int32_t LListBox::GetRowOfItem(std::int32_t index)
{
    // Counts the shown items before index; as a row number it is the scroll row that puts index at
    // the top.
    const std::int32_t end = std::min(index, GetItemCount());
    std::int32_t row = 0;
    for (std::int32_t i = 0; i < end; ++i)
        if (!GetItemState(static_cast<std::uint32_t>(i)).mHidden)
            ++row;
    return row;
}

std::int32_t LListBox::GetFirstShownItem()
{
    return GetNextShownItem(-1);
}

std::int32_t LListBox::GetPreviousShownItem(std::int32_t index)
{
    for (std::int32_t i = std::min(index, GetItemCount()) - 1; i >= 0; --i)
        if (!GetItemState(static_cast<std::uint32_t>(i)).mHidden)
            return i;
    return -1;
}

std::int32_t LListBox::GetNextShownItem(std::int32_t index)
{
    for (std::int32_t i = std::max(index + 1, 0); i < GetItemCount(); ++i)
        if (!GetItemState(static_cast<std::uint32_t>(i)).mHidden)
            return i;
    return -1;
}

std::int32_t LListBox::GetItemAtRowFromEnd(std::int32_t n)
{
    // Steps n+1 shown items back from the end. n=0 gives the last shown item and n=1 the one
    // before it; -1 when fewer items are shown.
    std::int32_t index = GetItemCount();
    for (std::int32_t k = 0; k <= n; ++k)
    {
        index = GetPreviousShownItem(index);
        if (index < 0)
            return -1;
    }
    return index;
}

std::int32_t LListBox::GetItemControlPosition(std::uint32_t index)
{
    const std::int32_t item = static_cast<std::int32_t>(index);
    // Counts the shown items from the top up to index. Gives -1 when index is above the top or
    // hidden, or when it would fall below the last stamped row.
    if (item < mTopIndex || IsHiddenAt(item))
        return -1;
    std::int32_t position = 0;
    for (std::int32_t i = mTopIndex; i < item; ++i)
    {
        if (!IsHiddenAt(i))
            ++position;
        if (position >= static_cast<std::int32_t>(mItemControls.size()))
            return -1;
    }
    return position < static_cast<std::int32_t>(mItemControls.size()) ? position : -1;
}

std::int32_t LListBox::GetItemIndexOfControl(const LControl* control)
{
    // The row is found by identity, and its item through ItemAtRow; a control that is not a row
    // logs and gives -1.
    for (std::int32_t row = static_cast<std::int32_t>(mItemControls.size()) - 1; row >= 0; --row)
    {
        if (GetItemControl(row).Get() == control)
            return ItemAtRow(row);
    }
    LogAssertion(ListboxTexts::kSourcePath, kLineNotARow);
    return -1;
}

RCPtr<LListBoxItem> LListBox::GetItemControl(std::int32_t row)
{
    if (row < 0 || row >= static_cast<std::int32_t>(mItemControls.size()))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineRowIndex);
        return RCPtr<LListBoxItem>();
    }
    // mItemControls holds child indexes, not the rows. An index past the child list gives an empty
    // pointer.
    const std::uint32_t child = mItemControls[static_cast<std::size_t>(row)];
    if (child >= mChildList.GetCount())
        return RCPtr<LListBoxItem>();
    return RCPtr<LListBoxItem>(dynamic_cast<LListBoxItem*>(mChildList.GetAt(child)));
}

QZRESULT LListBox::BindItemControl(std::uint32_t index, std::int32_t& row)
{
    row = -1;
    const std::int32_t item = static_cast<std::int32_t>(index);
    // An item above the top or hidden has no row: 1, with row left at -1.
    if (item < mTopIndex || IsHiddenAt(item))
        return 1;
    QZ_ASSERT(!IsHiddenAt(mTopIndex), ListboxTexts::kSourcePath, kLineBindTopHidden);
    const std::int32_t position = GetItemControlPosition(index);
    if (position < 0)
        return 1;
    row = position;
    RCPtr<LListBoxItem> control = GetItemControl(position);
    if (!control)
        return 0;
    // An index at or past the count takes the blank branch below.
    if (item < GetItemCount())
    {
        const ListItemState& state = GetItemState(index);
        control->SetText(state.GetText());
        control->SetValue(state.mValue);
        control->SetHighlighted(state.mAlternate);
        control->SetEnabled(true);
        control->SetBlank(state.mSeparator);
    }
    else
    {
        // A row below the last item shows no entry: disabled and blank, so it takes the skin's blank
        // look and not the look of a disabled entry (an empty list can show what will appear in it).
        control->SetText(String());
        control->SetValue(0.0);
        control->SetHighlighted(false);
        control->SetEnabled(false);
        control->SetBlank(true);
    }
    return 0;
}

QZRESULT LListBox::RefreshItemControls(std::uint32_t first)
{
    if (mItemControls.empty())
        return 1;
    // Items from first, or from the top if that is later, to one step past the last row's item are
    // rebound. Items without a row are passed over by BindItemControl.
    const std::int32_t last = StepShown(ItemAtRow(static_cast<std::int32_t>(mItemControls.size()) - 1));
    for (std::int32_t i = std::max(static_cast<std::int32_t>(first), mTopIndex); i <= last; ++i)
    {
        std::int32_t row = -1;
        if (BindItemControl(static_cast<std::uint32_t>(i), row) < 0)
        {
            LogAssertion(ListboxTexts::kSourcePath, kLineRefresh);
            break;
        }
    }
    return 0;
}

QZRESULT LListBox::EnsureItemControls()
{
    // Guards against re-entry: creating a row changes the children's rects, and OnChildRectChanged
    // calls back here.
    if (mFillingRows || mApplyingListDescriptor)
        return 0;
    if (!mTemplateApplied || !mTemplateDescriptor)
        return 1;
    mFillingRows = true;
    const RectT<double> look = GetActiveLookRect();
    // Rows are added until the last row's bottom passes the look's bottom in content coordinates.
    // E.g. with the look's bottom at 200, no scroll and 18-pixel rows stacked from 0, twelve rows
    // are made (bottom 216).
    const double visibleBottom = look.y + look.height + mScrollOffset.y;
    double lastBottom = mItemControls.empty() ? 0.0 : GetItemControlBottom(static_cast<std::int32_t>(mItemControls.size()) - 1);
    while (visibleBottom > lastBottom)
    {
        if (AddItemControl() < 0)
            break;
        const double bottom = GetItemControlBottom(static_cast<std::int32_t>(mItemControls.size()) - 1);
        if (!(bottom > lastBottom))
            break; // a row without height would never cover the area
        lastBottom = bottom;
    }
    mFillingRows = false;
    return 0;
}

QZRESULT LListBox::AddItemControl()
{
    if (!mTemplateDescriptor)
        return kResultFailed;
    const std::int32_t rows = static_cast<std::int32_t>(mItemControls.size());
    RCPtr<LLayoutDescriptor> layout = mTemplateDescriptor->mLayoutDescriptor
                                          ? mTemplateDescriptor->mLayoutDescriptor->Clone()
                                          : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    // Each row is docked on y: the first to the top of the client area, each later one at relative
    // position 1 of the previous row, so rows stack without gaps.
    LLayoutDescriptor::PositionSpec& y = layout->mPosition[1];
    y.mAbs = 0.0;
    y.mAnchor = 0.0f;
    y.mIsDocked = true;
    // Rows clip their text on x even when the template expands; the list grows its client width
    // instead.
    layout->mTextOverflowXType = LLayoutDescriptor::kOverflowClip;
    if (rows == 0)
    {
        y.mReference = LLayoutDescriptor::kPositionClient;
        y.mReferenceName = String();
        y.mRel = 0.0f;
    }
    else
    {
        RCPtr<LListBoxItem> previous = GetItemControl(rows - 1);
        y.mReference = LLayoutDescriptor::kPositionControl;
        y.mReferenceName = previous ? previous->GetName() : String();
        y.mRel = 1.0f;
    }
    const RCPtr<LControlDescriptor> descriptor = LControlDescriptor::CreateCopy(
        mTemplateDescriptor, layout, String::Format(ListboxTexts::kRowNameFormat, rows + 1));
    if (!descriptor)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineRowCopy);
        return kResultFailed;
    }
    RCPtr<IControl> created;
    if (Factory() != nullptr)
        Factory()->CreateControl(created, descriptor, this);
    RCPtr<LListBoxItem> row(dynamic_cast<LListBoxItem*>(created.Get()));
    // The factory must have made a list-box row whose parent is this list.
    if (!row || row->GetParent() != this)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineRowCreate);
        return kResultFailed;
    }
    RegisterRow(row, kLineRowRegistration);
    row->SetForwardCapture(mDropDownMode);
    row->SetUseParentToolTip(true);
    row->SetDragThreshold(mItemDragThreshold);
    // The child index is recorded before binding, because binding looks the row up through
    // mItemControls.
    mItemControls.push_back(static_cast<std::uint32_t>(IndexOfChild(row.Get())));
    std::int32_t bound = -1;
    // The new row shows whatever item stands at its place, or a blank entry below the last item.
    if (BindItemControl(static_cast<std::uint32_t>(ItemAtRow(rows)), bound) < 0)
        LogAssertion(ListboxTexts::kSourcePath, kLineRowBind);
    return 0;
}

bool LListBox::GetRowRect(std::int32_t row, int missingLine, RectT<double>& rect)
{
    if (row < 0 || row >= static_cast<std::int32_t>(mItemControls.size()))
        return false;
    RCPtr<LListBoxItem> control = GetItemControl(row);
    if (!control)
    {
        LogAssertion(ListboxTexts::kSourcePath, missingLine);
        return false;
    }
    rect = control->GetRect();
    return true;
}

double LListBox::GetItemControlTop(std::int32_t row)
{
    RectT<double> rect;
    // A missing row gives a top of 0, and GetItemControlBottom likewise gives a bottom of 0.
    return GetRowRect(row, kLineRowTop, rect) ? rect.y : 0.0;
}

double LListBox::GetItemControlBottom(std::int32_t row)
{
    RectT<double> rect;
    return GetRowRect(row, kLineRowBottom, rect) ? rect.y + rect.height : 0.0;
}

RectT<double> LListBox::GetItemRect(std::uint32_t index)
{
    if (!IsInRange(index))
        return RectT<double>();
    const std::int32_t position = GetItemControlPosition(index);
    if (position < 0)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineRowIndex);
        LogAssertion(ListboxTexts::kSourcePath, kLineItemRectNoRow);
        return RectT<double>();
    }
    RCPtr<LListBoxItem> control = GetItemControl(position);
    return control ? control->GetRect() : RectT<double>();
}

QZRESULT LListBox::SelectItemControlLook(std::uint32_t index, std::int32_t look)
{
    const std::int32_t position = GetItemControlPosition(index);
    if (position < 0)
        return 1;
    RCPtr<LListBoxItem> control = GetItemControl(position);
    if (!control)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSelectLookRow);
        return 1;
    }
    // A look the row's skin lacks is not selected; the answer is 1.
    if (!control->HasLook(look))
        return 1;
    return control->SelectLook(look);
}

QZRESULT LListBox::SetItemControlHover(std::uint32_t index, bool hover)
{
    const std::int32_t position = GetItemControlPosition(index);
    if (position < 0)
        return 1;
    RCPtr<LListBoxItem> control = GetItemControl(position);
    if (!control)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineSetHoverRow);
        return 1;
    }
    control->SetPointerOverDescendant(hover);
    return 0;
}

std::int32_t LListBox::HitTestItem(const PointT<double>& point)
{
    const RectT<double> look = GetActiveLookRect();
    // Points outside the look hit nothing. Points inside are moved into content coordinates by the
    // scroll offset, rounded, and matched against the rows from the bottom up.
    if (!(point.x >= look.x && point.y >= look.y && point.x < look.x + look.width && point.y < look.y + look.height))
        return -1;
    const PointT<double> content(RoundHalfAway(point.x + mScrollOffset.x), RoundHalfAway(point.y + mScrollOffset.y));
    for (std::int32_t row = static_cast<std::int32_t>(mItemControls.size()) - 1; row >= 0; --row)
    {
        RCPtr<LListBoxItem> control = GetItemControl(row);
        if (!control)
            continue;
        const RectT<double>& r = control->GetRect();
        if (content.x >= r.x && content.y >= r.y && content.x < r.x + r.width && content.y < r.y + r.height)
        {
            const std::int32_t item = ItemAtRow(row);
            // A row below the last item shows nothing, so a hit on it gives -1.
            return item < GetItemCount() ? item : -1;
        }
    }
    return -1;
}

double LListBox::RowsVisibleBottom()
{
    // A shown horizontal bar lies over the bottom of the look: a row under it is not visible.
    const RectT<double> look = GetActiveLookRect();
    return look.y + look.height - GetScrollBarThickness().second + mScrollOffset.y;
}

std::int32_t LListBox::CountFullyVisibleRows()
{
    const double visibleBottom = RowsVisibleBottom();
    std::int32_t rows = 0;
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(mItemControls.size()); ++row)
    {
        // Counting stops at the first row whose bottom lies past the visible bottom.
        if (GetItemControlBottom(row) > visibleBottom)
            break;
        ++rows;
    }
    return rows;
}

bool LListBox::IsNextRowPartlyVisible()
{
    const std::int32_t full = CountFullyVisibleRows();
    if (full >= static_cast<std::int32_t>(mItemControls.size()))
        return false;
    const double visibleBottom = RowsVisibleBottom();
    // The next row counts as partly visible when more than half a pixel of it shows.
    return visibleBottom - GetItemControlTop(full) > 0.5;
}

// ---------------------------------------------------------------- widths and extent

std::int32_t LListBox::MeasureItemWidth(std::uint32_t index)
{
    // With no rows there is no row font to measure with, so the width is 0.
    if (mItemControls.empty())
        return 0;
    if (!IsInRange(index))
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineMeasure);
        return 0;
    }
    RCPtr<LListBoxItem> first = GetItemControl(0);
    if (!first)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineMeasureNoRow);
        return 0;
    }
    const RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    double textWidth = 0.0;
    if (renderer)
        textWidth = renderer->MeasureText(GetItemState(index).GetText(), *RowFont(*first)).width;
    // The text width is rounded by adding 0.5 and truncating, then the row's fixed part is added.
    // E.g. text 87.6 with base 24 gives 112.
    return ListboxTruncate(textWidth + 0.5 + mItemBaseWidth);
}

std::int32_t LListBox::GetContentHeight()
{
    // Hidden items take no height.
    return GetShownItemCount() * mItemHeight;
}

QZRESULT LListBox::SetWidestItemWidth(std::int32_t width)
{
    // Answers 1 in bulk mode or when the width is unchanged; a width offered in bulk mode is not
    // stored.
    if (mBulkUpdate || width == mWidestItemWidth)
        return 1;
    mWidestItemWidth = width;
    UpdateClientExtent();
    if (TemplateExpandsHorizontally())
        SetClientWidth(width + ListboxTruncate(GetVerticalScrollBarWidth()));
    return 0;
}

QZRESULT LListBox::RecomputeWidestItem()
{
    if (mBulkUpdate)
        return 1;
    std::int32_t widest = 0;
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        widest = std::max(widest, MeasureItemWidth(static_cast<std::uint32_t>(i)));
    return SetWidestItemWidth(widest);
}

QZRESULT LListBox::UpdateClientExtent()
{
    if (mBulkUpdate)
        return 1;
    const bool selfSized = IsSelfSizedRows();
    // Self-sized rows make the content as wide as the widest item. Otherwise the content has no
    // width of its own, and the rows follow the template.
    SetClientExtent(selfSized ? mWidestItemWidth : 0.0, static_cast<double>(GetContentHeight()));
    if (selfSized)
        PlaceSelfSizedRows();
    return 0;
}

void LListBox::PlaceSelfSizedRows()
{
    // Every row starts at the content's left edge and is as wide as the widest item, or as the
    // client area where that is wider. A row centred in the client area would reach left of the
    // content's origin once an item is wider than the list, where no scrolling can bring its first
    // characters back, and a short row would float in the middle of the list.
    const double width = std::max(static_cast<double>(mWidestItemWidth), std::floor(GetClientRect().width));
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(mItemControls.size()); ++row)
    {
        RCPtr<LListBoxItem> control = GetItemControl(row);
        if (!control)
            continue;
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        control->GetAxisPlacement(0, position, size);
        position.mAnchor = 0.0f;
        position.mReference = LLayoutDescriptor::kPositionClient;
        position.mRel = 0.0f;
        position.mAbs = 0.0;
        size.mReference = LLayoutDescriptor::kSizeSelf;
        size.mRel = 0.0f;
        size.mAbs = width;
        control->SetAxisPlacement(0, position, size);
    }
}

QZRESULT LListBox::SetClientSize(std::int32_t axis, std::int32_t client)
{
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    if (GetAxisPlacement(axis, position, size) < 0)
        return kResultFailed;
    const RectT<double> look = GetActiveLookRect();
    const double own = axis == 0 ? mRect.width : mRect.height;
    const double lookSize = axis == 0 ? look.width : look.height;
    size.mReference = LLayoutDescriptor::kSizeSelf;
    size.mRel = 0.0f;
    // The outer size is the client size plus the frame around the look, e.g. own 160, look 150 and
    // client 200 give 210.
    size.mAbs = RoundToInt(own - lookSize + client);
    SetAxisPlacement(axis, position, size);
    return 0;
}

QZRESULT LListBox::SetClientWidth(std::int32_t width)
{
    return SetClientSize(0, width);
}

QZRESULT LListBox::SetClientHeight(std::int32_t height)
{
    // Height changes wait for bulk mode to end; width changes go through at once.
    if (mBulkUpdate)
        return 1;
    return SetClientSize(1, height);
}

void LListBox::UpdateDropDownHeight()
{
    if (mDropDownMode)
        SetClientHeight(GetContentHeight());
}

void LListBox::FitHeightToItems()
{
    if (!mLayout || mItemHeight <= 0)
        return;
    // d is the frame, the outer height minus the look's height.
    const std::int32_t d = ListboxTruncate(mRect.height - GetActiveLookRect().height);
    auto fit = [&](double m) {
        // Rounds a limit down to the frame plus whole rows, at least one row. E.g. frame 4, rows
        // of 18 and a limit of 100 give 4 + 18*5 = 94.
        return std::max(d + mItemHeight * ListboxTruncate((m - d) / mItemHeight), d + mItemHeight);
    };
    LLayoutDescriptor::LimitSpec minimum = mLayout->mMinSize[1];
    LLayoutDescriptor::LimitSpec maximum = mLayout->mMaxSize[1];
    // Only limits larger than the frame are rounded, and the limits are set again only when one of
    // them is positive.
    if (minimum.mAbs > d)
        minimum.mAbs = fit(minimum.mAbs);
    if (maximum.mAbs > d)
        maximum.mAbs = fit(maximum.mAbs);
    if (minimum.mAbs > 0.0 || maximum.mAbs > 0.0)
        SetAxisSizeLimits(1, minimum, maximum);
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    GetAxisPlacement(1, position, size);
    if (size.mAbs > 0.0)
    {
        // A set height is rounded the same way, with at least one row. E.g. 100 gives 4 + 18*5 =
        // 94.
        size.mAbs = std::max(d + mItemHeight * ListboxTruncate(size.mAbs / mItemHeight), d + mItemHeight);
        SetAxisPlacement(1, position, size);
    }
}

// ---------------------------------------------------------------- scrolling and layout

void LListBox::OnScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    if (oldOffset.y != newOffset.y)
    {
        std::int32_t top = 0;
        const std::int32_t count = GetItemCount();
        if (count > 0)
        {
            // The offset in whole rows, by truncating unsigned division. E.g. offset 40 with
            // 18-pixel rows gives row 2, so the third shown item becomes the top.
            const std::int32_t row = mItemHeight > 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(newOffset.y) /
                                                                                 static_cast<std::uint32_t>(mItemHeight))
                                                     : 0;
            top = -1;
            std::int32_t shown = 0;
            for (std::int32_t i = 0; i < count; ++i)
            {
                if (GetItemState(static_cast<std::uint32_t>(i)).mHidden)
                    continue;
                if (shown == row)
                {
                    top = i;
                    break;
                }
                ++shown;
            }
            // An offset past the last shown item picks the last shown item, or 0 when every item
            // is hidden.
            if (top < 0)
                top = std::max(GetPreviousShownItem(count), 0);
            QZ_ASSERT(!IsHiddenAt(top), ListboxTexts::kSourcePath, kLineTopHidden);
        }
        if (top != mTopIndex)
        {
            mTopIndex = top;
            RefreshItemControls(static_cast<std::uint32_t>(mTopIndex));
            // The hovered row now shows another item: hiding and showing it drops its stale hover.
            LRootWindow* root = GetRootWindow();
            LListBoxItem* hovered = root != nullptr ? dynamic_cast<LListBoxItem*>(root->GetHoverControl().Get()) : nullptr;
            if (hovered != nullptr && hovered->GetParent() == this)
            {
                RCPtr<LListBoxItem> keep(hovered);
                hovered->SetVisible(false);
                hovered->SetVisible(true);
            }
        }
    }
    // The base handles the offset after mTopIndex and the rows have been brought up to date.
    ScrollBase::OnScrollOffsetChanged(oldOffset, newOffset);
}

QZRESULT LListBox::ScrollItemIntoView(std::uint32_t index)
{
    if (!IsInRange(index))
        return kResultInvalidArgument;
    std::int32_t item = static_cast<std::int32_t>(index);
    if (IsHiddenAt(item))
    {
        // A hidden target scrolls to its previous shown neighbour, or else its next one; 1 when
        // none is shown.
        const std::int32_t before = GetPreviousShownItem(item);
        item = before >= 0 ? before : GetNextShownItem(item);
        if (item < 0)
            return 1;
    }
    if (mItemControls.empty())
        return 1;
    QZ_ASSERT(!IsHiddenAt(mTopIndex), ListboxTexts::kSourcePath, kLineScrollTopHidden);
    // At least one row counts as visible, so a list shorter than a row still scrolls.
    std::int32_t visible = std::max(CountFullyVisibleRows(), 1);
    QZ_ASSERT(visible <= static_cast<std::int32_t>(mItemControls.size()), ListboxTexts::kSourcePath,
        kLineScrollVisibleRows);
    // lastTop is the top that shows the last shown items on the visible rows; it is never before
    // the first shown item.
    const std::int32_t lastTop = std::max(GetItemAtRowFromEnd(visible - 1), GetFirstShownItem());
    const std::int32_t lastShown = ItemAtRow(visible - 1);
    std::int32_t top;
    // An item above the view becomes the top, but no further down than lastTop. An item already on
    // a visible row needs nothing. Otherwise the item lands on the bottom visible row, e.g. with 5
    // visible rows, top 0 and item 7, the top becomes 3.
    if (item < mTopIndex)
        top = std::min(item, lastTop);
    else if (mTopIndex <= lastTop && item <= lastShown)
        return 0;
    else if (item > lastTop)
        top = lastTop;
    else
    {
        top = item;
        for (std::int32_t k = 0; k < visible - 1; ++k)
        {
            const std::int32_t previous = GetPreviousShownItem(top);
            if (previous < 0)
                break;
            top = previous;
        }
    }
    if (top == mTopIndex)
        return 0;
    // The offset is the item's shown row times the row height; OnScrollOffsetChanged then sets
    // mTopIndex from it.
    const PointT<double> offset(mScrollOffset.x, static_cast<double>(GetRowOfItem(top)) * mItemHeight);
    const bool dropDown = mDropDownMode;
    mDropDownMode = false;
    SetScrollOffset(offset);
    mDropDownMode = dropDown;
    return 0;
}

QZRESULT LListBox::SetDropDownMode(bool dropDown)
{
    // Existing rows switch forward capture here; rows stamped later take it from mDropDownMode in
    // AddItemControl.
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(mItemControls.size()); ++row)
        if (RCPtr<LListBoxItem> control = GetItemControl(row))
            control->SetForwardCapture(dropDown);
    mDropDownMode = dropDown;
    return 0;
}

QZRESULT LListBox::SetItemDragThreshold(std::int32_t pixels)
{
    // A negative threshold is refused, and the rows keep theirs.
    if (pixels < 0)
        return kResultInvalidArgument;
    mItemDragThreshold = pixels;
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(mItemControls.size()); ++row)
        if (RCPtr<LListBoxItem> control = GetItemControl(row))
            control->SetDragThreshold(pixels);
    return 0;
}

void LListBox::EndBoundsChange()
{
    ScrollBase::EndBoundsChange();
    // After a bounds change more rows may be needed to cover the look, and the top item, or the
    // last one, is shown again.
    EnsureItemControls();
    if (GetItemCount() > 0)
        ScrollItemIntoView(static_cast<std::uint32_t>(std::min(mTopIndex, GetItemCount() - 1)));
}

void LListBox::OnChildRectChanged(LControl* child)
{
    ScrollBase::OnChildRectChanged(child);
    EnsureItemControls();
}

void LListBox::OnChildRemoved(LControl* child, std::int32_t formerIndex)
{
    ScrollBase::OnChildRemoved(child, formerIndex);
    // Only a row child with a known index matters. Child indexes above the removed one move down
    // by one, and the last entry of mItemControls is dropped.
    if (dynamic_cast<LListBoxItem*>(child) == nullptr || formerIndex < 0)
        return;
    for (std::uint32_t& index : mItemControls)
        if (index > static_cast<std::uint32_t>(formerIndex))
            --index;
    if (!mItemControls.empty())
        mItemControls.pop_back();
}

} // namespace QZ
