// QZ::LTreeView and QZ::LTreeViewItem: tree entries with parent indexes, levels, expanding and
// collapsing through the rows' check boxes, moving entries under a parent and removal.
#include "QZFramework/Controls/TreeView.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <utility>

namespace QZ {

using namespace TreeViewTexts;

// ---------------------------------------------------------------- the row

LTreeViewItem::LTreeViewItem(LControl* parent, const String& name)
    : LCheckedListBoxItem(parent, name)
{
}

LTreeViewItem::~LTreeViewItem() = default;

// The indent unit is the width of the row's check box child, found by name; without that child it
// is 0 and every level sits at offset 0. With a box 16 wide, level 2 gives an offset of 32.
void LTreeViewItem::SetLevel(std::int32_t level)
{
    RCPtr<LControl> checkBox = FindChildByName(String(CheckedListBoxItemTexts::kCheckBoxName));
    const double indent = checkBox ? checkBox->GetRect().width : 0.0;
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    // A negative answer from GetAxisPlacement leaves the row's placement as it was.
    if (GetAxisPlacement(0, position, size) < 0)
        return;
    // Only the absolute position changes; the size spec read above is written back unchanged.
    position.mAbs = level * indent;
    SetAxisPlacement(0, position, size);
}

// ---------------------------------------------------------------- the tree view

LTreeView::LTreeView(LControl* parent, const String& name)
    : LCheckedListBox(parent, name)
{
}

LTreeView::~LTreeView() = default;

// The base class's result is returned even when the handler table could not be made;
// BindCheckBoxHandler and UnbindCheckBoxHandler then answer kResultFailed.
QZRESULT LTreeView::Initialize()
{
    const QZRESULT base = LCheckedListBox::Initialize();
    // The handler table routes the expand boxes' notifications to OnExpandBoxValueChange or
    // OnExpandBoxClicked, as BindCheckBoxHandler registers them.
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LTreeView>>(new LNotificationHandler<LTreeView>(this));
    if (!mNotificationHandlerRCPtr)
        LogAssertion(TreeViewTexts::kSourcePath, TreeViewTexts::kLineNoHandlerTable);
    return base;
}

void LTreeView::ProcessIdle()
{
    ReleaseIdle();
}

// ---------------------------------------------------------------- entries

std::int32_t LTreeView::GetItemCount() const
{
    // The tree keeps its own entries in mEntries, so the count and every item state come from
    // there rather than from the list box's storage.
    return static_cast<std::int32_t>(mEntries.size());
}

LTreeView::TreeEntry& LTreeView::GetTreeEntry(std::uint32_t index)
{
    if (index >= mEntries.size())
    {
        LogAssertion(ListboxTexts::kSourcePath, ListboxTexts::kLineGetItem);
        // One static entry serves every out-of-range call; it is reset to a default entry each
        // time, so writes made through an earlier bad reference do not show up in the next one.
        static TreeEntry empty;
        empty = TreeEntry();
        return empty;
    }
    return mEntries[index];
}

// Both state getters hand out the same TreeEntry through its base parts, so the list box reads and
// writes the tree's own storage.
LTreeView::ListItemState& LTreeView::GetItemState(std::uint32_t index)
{
    return GetTreeEntry(index);
}

LTreeView::CheckedListItemState& LTreeView::GetCheckedItemState(std::uint32_t index)
{
    return GetTreeEntry(index);
}

void LTreeView::InsertItemState(std::uint32_t index)
{
    // An index past the end is clamped to the size, which appends the new entry.
    const std::int32_t at = static_cast<std::int32_t>(std::min<std::size_t>(index, mEntries.size()));
    // Every parent at or after the insertion place moves down one, so children keep naming the
    // same entry: with A at 0 and B under it, inserting at 0 turns B's parent into 1.
    for (TreeEntry& entry : mEntries)
        if (entry.mParent >= at)
            ++entry.mParent;
    // The new entry is default built, so it starts top-level with a parent of -1.
    mEntries.insert(mEntries.begin() + at, TreeEntry());
}

QZRESULT LTreeView::EraseItemState(std::uint32_t index)
{
    if (index >= mEntries.size())
    {
        LogAssertion(TreeViewTexts::kSourcePath, kLineErase);
        return kResultInvalidArgument;
    }
    // The entry and everything below it, found through the parents (descendants follow it).
    const std::int32_t erased = static_cast<std::int32_t>(index);
    // gone marks the erased entry and its descendants; nothing before index can be gone.
    std::vector<bool> gone(mEntries.size(), false);
    gone[index] = true;
    for (std::size_t i = index + 1; i < mEntries.size(); ++i)
    {
        const std::int32_t parent = mEntries[i].mParent;
        // Parents stand before children, so gone[parent] is already final when i is reached;
        // parent >= erased keeps -1 and earlier parents out of the lookup. Example: A, B(0), C(1),
        // D(-1), erasing 1 marks B and C but not D.
        gone[i] = parent >= erased && gone[static_cast<std::size_t>(parent)];
    }
    // newIndex maps each kept entry's old place to its new one; gone places keep -1.
    std::vector<std::int32_t> newIndex(mEntries.size(), -1);
    std::vector<TreeEntry> kept;
    kept.reserve(mEntries.size());
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        if (gone[i])
        {
            // The checked count drops for every gone entry that was checked, the erased one
            // included.
            mCheckedCount -= mEntries[i].mChecked ? 1 : 0;
            // The list box counts the erased entry itself; the descendants taken along are ours.
            if (i != index && mEntries[i].mHidden)
                --mHiddenCount;
            continue;
        }
        newIndex[i] = static_cast<std::int32_t>(kept.size());
        kept.push_back(std::move(mEntries[i]));
    }
    // A kept entry never has a gone parent, since a child of a gone entry is gone itself, so the
    // lookup never yields -1 for a real parent.
    for (std::size_t i = 0; i < kept.size(); ++i)
    {
        TreeEntry& entry = kept[i];
        if (entry.mParent >= 0)
            entry.mParent = newIndex[static_cast<std::size_t>(entry.mParent)];
        // Kept entries keep their relative order, so each parent still stands before its child; a
        // breach is logged.
        QZ_ASSERT(
            entry.mParent < static_cast<std::int32_t>(i), TreeViewTexts::kSourcePath, kLineParentAfterChild);
    }
    mEntries = std::move(kept);
    return 0;
}

// Out-of-range indexes and a == b change nothing.
void LTreeView::SwapItems(std::uint32_t a, std::uint32_t b)
{
    if (a >= mEntries.size() || b >= mEntries.size() || a == b)
        return;
    // The entries' own parent fields travel with them; only references to the two places are
    // exchanged below. Swapping 1 and 3 turns a child whose parent was 1 into one whose parent is
    // 3.
    std::swap(mEntries[a], mEntries[b]);
    // Children keep pointing at the entry they belong to, wherever it now stands.
    const std::int32_t ia = static_cast<std::int32_t>(a);
    const std::int32_t ib = static_cast<std::int32_t>(b);
    for (TreeEntry& entry : mEntries)
    {
        if (entry.mParent == ia)
            entry.mParent = ib;
        else if (entry.mParent == ib)
            entry.mParent = ia;
    }
}

std::int32_t LTreeView::RemoveItem(std::uint32_t index)
{
    if (index >= mEntries.size())
        return LListBox::RemoveItem(index); // asserts and answers as the list box does
    // Descendants first, from the last, so that each removal keeps the selection's bookkeeping.
    const std::int32_t item = static_cast<std::int32_t>(index);
    // The last entry of a contiguous subtree has no descendants of its own, so each removal from
    // the end has nothing to take along, and the lower places still to be removed do not shift.
    for (std::int32_t i = item + GetDescendantCount(item); i > item; --i)
        LListBox::RemoveItem(static_cast<std::uint32_t>(i));
    return LListBox::RemoveItem(index);
}

// Sorting would break the order of parents before children and the contiguous subtrees, so it is
// refused.
QZRESULT LTreeView::SortItems(std::uint32_t, std::uint32_t)
{
    return kResultNotImplemented;
}

// ---------------------------------------------------------------- tree queries

std::int32_t LTreeView::GetParentIndex(std::int32_t index)
{
    // Out of range answers -1, the same as a top-level entry.
    if (index < 0 || index >= GetItemCount())
        return -1;
    return mEntries[static_cast<std::size_t>(index)].mParent;
}

// The level is the number of ancestors: C under B under A has level 2; a top-level or out-of-range
// entry has 0.
std::int32_t LTreeView::GetLevel(std::int32_t index)
{
    std::int32_t level = 0;
    // Parents stand before their children, so the walk ends within the entry count.
    for (std::int32_t p = GetParentIndex(index); p >= 0 && level < GetItemCount(); p = GetParentIndex(p))
        ++level;
    return level;
}

std::int32_t LTreeView::GetDescendantCount(std::int32_t index)
{
    if (index < 0 || index >= GetItemCount())
        return 0;
    const std::int32_t level = GetLevel(index);
    std::int32_t count = 0;
    // Counting stops at the first following entry whose level is not deeper, which ends a
    // contiguous subtree: A(level 0), B(1), C(2), D(0) gives A two descendants. Each step walks
    // GetLevel, so the cost grows with depth times subtree size.
    for (std::int32_t i = index + 1; i < GetItemCount() && GetLevel(i) > level; ++i)
        ++count;
    return count;
}

// True only when a is a proper ancestor of b: the walk starts at b's parent, so no entry is its
// own ancestor, and the step count bounds the walk by the entry count.
bool LTreeView::IsAncestor(std::int32_t a, std::int32_t b)
{
    if (a < 0 || a >= GetItemCount() || b < 0 || b >= GetItemCount())
        return false;
    std::int32_t steps = 0;
    for (std::int32_t p = GetParentIndex(b); p >= 0 && steps < GetItemCount(); p = GetParentIndex(p), ++steps)
        if (p == a)
            return true;
    return false;
}

std::int32_t LTreeView::UpdateDescendantVisibility(std::int32_t index)
{
    // Entries after index are taken while index is their ancestor; with contiguous subtrees the
    // first one that is not ends the subtree.
    for (std::int32_t i = index + 1; i < GetItemCount() && IsAncestor(index, i); ++i)
    {
        bool visible = true;
        // An entry is shown only when every ancestor, those above index included, is checked; the
        // first unchecked one stops the walk.
        for (std::int32_t p = GetParentIndex(i); p >= 0 && visible; p = GetParentIndex(p))
            visible = mEntries[static_cast<std::size_t>(p)].mChecked;
        SetItemHidden(static_cast<std::uint32_t>(i), !visible);
    }
    // The answer is the whole entry count, not the number of entries whose visibility changed.
    return GetItemCount();
}

String LTreeView::GetItemPath(std::int32_t index, const String& separator)
{
    if (index < 0 || index >= GetItemCount())
        return String();
    // Ancestors' texts are put in front one by one: C under B under A with separator "/" gives
    // "A/B/C". Out of range gives an empty string.
    String path = mEntries[static_cast<std::size_t>(index)].GetText();
    for (std::int32_t p = GetParentIndex(index); p >= 0; p = GetParentIndex(p))
        path = mEntries[static_cast<std::size_t>(p)].GetText() + separator + path;
    return path;
}

void LTreeView::RefreshFrom(std::int32_t index)
{
    // A negative index is clamped to 0, so MoveItemUnder may pass the place before entry 0.
    RefreshItemControls(static_cast<std::uint32_t>(std::max(index, 0)));
    UpdateClientExtent();
}

void LTreeView::ExpandItem(std::int32_t index)
{
    if (index < 0 || index >= GetItemCount())
        return;
    // A negative position means the entry has no row control at present.
    const std::int32_t position = GetItemControlPosition(static_cast<std::uint32_t>(index));
    RCPtr<LCheckedListBoxItem> row = position >= 0 ? GetCheckedItemControl(position) : RCPtr<LCheckedListBoxItem>();
    RCPtr<LButton> checkBox = row ? row->GetCheckBox() : RCPtr<LButton>();
    // Without a row or its check box the entry is expanded directly: checked, its subtree's
    // visibility recomputed and the rows refreshed.
    if (!checkBox)
    {
        SetItemChecked(static_cast<std::uint32_t>(index), true);
        UpdateDescendantVisibility(index);
        RefreshFrom(index);
        return;
    }
    // With a box only its value is set here; the entry itself changes through the box's
    // notification handling in HandleExpandBox.
    checkBox->SetValue(1.0);
}

std::int32_t LTreeView::MoveItemUnder(std::int32_t index, std::int32_t newParent)
{
    const std::int32_t count = GetItemCount();
    // Every negative parent stands for the top level.
    if (newParent < 0)
        newParent = -1;
    // Index 0 is never moved. IsAncestor(index, newParent) refuses a move under the entry's own
    // subtree, which would make a cycle.
    if (index < 0 || index >= count || index == 0 || index == newParent || newParent >= count ||
        GetParentIndex(index) == newParent || IsAncestor(index, newParent))
        return index;
    // The entry moves with its descendants, so every subtree stays contiguous behind its root.
    const std::int32_t blockLength = 1 + GetDescendantCount(index);
    // block copies the entry and its descendants, which follow it contiguously; rest keeps every
    // other entry in order.
    std::vector<TreeEntry> block(mEntries.begin() + index, mEntries.begin() + index + blockLength);
    std::vector<TreeEntry> rest;
    rest.reserve(mEntries.size());
    std::vector<std::int32_t> newIndex(mEntries.size(), -1);
    // newIndex maps each entry outside the block to its place in rest; block places stay -1, which
    // no rest entry's parent names, since the whole subtree is in the block.
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (i >= index && i < index + blockLength)
            continue;
        newIndex[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(rest.size());
        rest.push_back(mEntries[static_cast<std::size_t>(i)]);
    }
    for (TreeEntry& entry : rest)
        if (entry.mParent >= 0)
            entry.mParent = newIndex[static_cast<std::size_t>(entry.mParent)];
    // Under a parent the subtree goes behind the parent's last descendant; to the top level it
    // goes behind the top-level subtree it came from.
    std::int32_t anchor = newParent;
    // For the top level the anchor is the entry's top-level root. The early return for an
    // unchanged parent means a top-level entry never gets here with -1, so the root is not the
    // entry itself and has a place in rest.
    if (anchor < 0)
    {
        anchor = index;
        while (GetParentIndex(anchor) >= 0)
            anchor = GetParentIndex(anchor);
    }
    const std::int32_t anchorInRest = newIndex[static_cast<std::size_t>(anchor)];
    // The insertion place starts just behind the anchor and is pushed past every rest entry that
    // lies below the anchor.
    std::int32_t insertAt = anchorInRest + 1;
    auto isBelow = [&](std::int32_t i) {
        for (std::int32_t p = rest[static_cast<std::size_t>(i)].mParent; p >= 0;
             p = rest[static_cast<std::size_t>(p)].mParent)
            if (p == anchorInRest)
                return true;
        return false;
    };
    // Example: A, B(0), C(-1), D(2); moving B under C gives rest A, C, D(1), anchor C at 1,
    // insertAt passes D to 3, and the result is A, C, D(1), B(1) with 3 answered.
    while (insertAt < static_cast<std::int32_t>(rest.size()) && isBelow(insertAt))
        ++insertAt;
    // Rest entries whose parent stands at or after insertAt are pushed back by the block, so their
    // parent indexes grow by its length.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(rest.size()); ++i)
        if (rest[static_cast<std::size_t>(i)].mParent >= insertAt)
            rest[static_cast<std::size_t>(i)].mParent += blockLength;
    // Inner entries' parents lie in the block, so they are rebased from old place to new: a child
    // whose parent was 3, in a block moved from 3 to 5, gets 5.
    for (std::int32_t k = 0; k < blockLength; ++k)
    {
        TreeEntry& entry = block[static_cast<std::size_t>(k)];
        // The root takes the new parent's place in rest, moved by the block length if that place
        // is at or after insertAt; for the top level it stays -1.
        if (k == 0)
            entry.mParent = newParent < 0 ? -1 : (newIndex[static_cast<std::size_t>(newParent)] < insertAt
                                                      ? newIndex[static_cast<std::size_t>(newParent)]
                                                      : newIndex[static_cast<std::size_t>(newParent)] + blockLength);
        else
            entry.mParent = entry.mParent - index + insertAt;
    }
    rest.insert(rest.begin() + insertAt, block.begin(), block.end());
    mEntries = std::move(rest);

    // parentNow is the moved root's parent in the rebuilt list.
    const std::int32_t parentNow = mEntries[static_cast<std::size_t>(insertAt)].mParent;
    // The new parent is expanded so the moved subtree can show.
    if (parentNow >= 0 && GetDescendantCount(parentNow) > 0)
        ExpandItem(parentNow);
    // Under a parent the visibility of its whole subtree is recomputed; at the top level only the
    // moved root is shown and its descendants keep their hidden state.
    if (parentNow >= 0)
        UpdateDescendantVisibility(parentNow);
    else
        SetItemHidden(static_cast<std::uint32_t>(insertAt), false);
    // Rows are rebound from one entry before the earliest place that changed, so both the old and
    // the new position are covered.
    RefreshFrom(std::min(index, insertAt) - 1);
    return insertAt;
}

// ---------------------------------------------------------------- rows and expand boxes

QZRESULT LTreeView::BindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck)
{
    // Without the handler table no box can be bound.
    if (!mNotificationHandlerRCPtr)
        return kResultFailed;
    const RCPtr<LNotificationDistributor> sender(checkBox.Get());
    // In auto-check mode the box's value change is handled, otherwise its left click;
    // UnbindCheckBoxHandler must get the same autoCheck to remove the same notification.
    if (autoCheck)
        return mNotificationHandlerRCPtr->AddHandler(&LTreeView::OnExpandBoxValueChange, sender, NID_VALUE_CHANGE);
    return mNotificationHandlerRCPtr->AddHandler(&LTreeView::OnExpandBoxClicked, sender, NID_LEFT_CLICK);
}

QZRESULT LTreeView::UnbindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck)
{
    if (!mNotificationHandlerRCPtr)
        return kResultFailed;
    return mNotificationHandlerRCPtr->UnregisterHandler(RCPtr<LNotificationDistributor>(checkBox.Get()),
                                                        autoCheck ? NID_VALUE_CHANGE : NID_LEFT_CLICK);
}

QZRESULT LTreeView::BindItemControl(std::uint32_t index, std::int32_t& row)
{
    // mBinding is raised while the base class binds the row, so box changes made by binding are
    // ignored by HandleExpandBox; the earlier value is restored so a nested bind keeps it.
    const bool wasBinding = mBinding;
    mBinding = true;
    const QZRESULT result = LCheckedListBox::BindItemControl(index, row);
    if (result >= 0 && row >= 0)
    {
        RCPtr<LCheckedListBoxItem> control = GetCheckedItemControl(row);
        // Rows of a type other than LTreeViewItem are bound but not indented.
        LTreeViewItem* treeRow = dynamic_cast<LTreeViewItem*>(control.Get());
        if (!control)
        {
            LogAssertion(TreeViewTexts::kSourcePath, TreeViewTexts::kLineBindNoRow);
        }
        else
        {
            const std::int32_t item = static_cast<std::int32_t>(index);
            // A leaf's expand box is disabled: only an entry with descendants can be expanded or
            // collapsed.
            if (RCPtr<LButton> checkBox = control->GetCheckBox())
                checkBox->SetEnabled(GetDescendantCount(item) > 0);
            if (treeRow != nullptr)
                treeRow->SetLevel(GetLevel(item));
        }
    }
    mBinding = wasBinding;
    return result;
}

// Every path answers 1.
NotificationHandlerResultCode LTreeView::HandleExpandBox(const RCPtr<LNotificationDistributor>& from, bool counted,
                                                         int noRowLine, int noItemLine, const char* id)
{
    // Notifications raised while a row is being bound are not user actions and are dropped.
    if (mBinding)
        return 1;
    LButton* checkBox = dynamic_cast<LButton*>(from.Get());
    // The row is the box's parent control; a box outside a list row is logged and ignored.
    LListBoxItem* row = checkBox != nullptr ? dynamic_cast<LListBoxItem*>(checkBox->GetParent()) : nullptr;
    if (row == nullptr)
    {
        LogAssertion(TreeViewTexts::kSourcePath, noRowLine);
        return 1;
    }
    const std::int32_t item = GetItemIndexOfControl(row);
    if (item < 0 || item >= GetItemCount())
    {
        LogAssertion(TreeViewTexts::kSourcePath, noItemLine);
        return 1;
    }
    // keep holds a reference to the view until the handler returns, whatever the selection change
    // and the delivery below do.
    RCPtr<LTreeView> keep(this);
    // The state is taken before the selection re-binds the row and its box.
    const double value = checkBox->GetValue();
    TreeEntry& entry = mEntries[static_cast<std::size_t>(item)];
    // Values of 0.5 and above count as expanded.
    const bool expanded = value >= 0.5;
    // Only the value-change path keeps mCheckedCount; the click path sets the state without
    // counting.
    if (counted && entry.mChecked != expanded)
        mCheckedCount += expanded ? 1 : -1;
    entry.mChecked = expanded;
    SelectItem(item, item, !mMultipleSelection);
    UpdateDescendantVisibility(item);
    RefreshFrom(item);
    // Listeners get the item index and the box's value under the id the calling handler chose.
    DeliverNow(id, RCPtr<LRefCountedObject>(new LIndexedDataWithValueParam(RCPtr<LRefCountedObject>(), item, value)));
    return 1;
}

NotificationHandlerResultCode LTreeView::OnExpandBoxValueChange(const RCPtr<LNotificationDistributor>& from,
                                                                const ConstRCPtr<LNotification>&)
{
    // A value change arriving outside auto-check mode is logged but still handled.
    if (!mAutoCheck)
        LogAssertion(TreeViewTexts::kSourcePath, TreeViewTexts::kLineValueChangeWrongMode);
    return HandleExpandBox(
        from, true, kLineValueChangeNoRow, TreeViewTexts::kLineValueChangeNoItem, NID_ITEM_CHECK_CHANGE);
}

NotificationHandlerResultCode LTreeView::OnExpandBoxClicked(const RCPtr<LNotificationDistributor>& from,
                                                            const ConstRCPtr<LNotification>&)
{
    // Likewise a click in auto-check mode is logged and still handled.
    if (mAutoCheck)
        LogAssertion(TreeViewTexts::kSourcePath, TreeViewTexts::kLineClickWrongMode);
    return HandleExpandBox(
        from, false, kLineClickNoRow, TreeViewTexts::kLineClickNoItem, NID_ITEM_CHECKBOX_CLICKED);
}

} // namespace QZ
