// Menu descriptors: items, parent links, item states, deep copies and the pair form.
#include "QZFramework/Controls/MenuDescriptor.h"

#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <cstdlib>
#include <map>
#include <set>

namespace QZ {

// Menu descriptors kept as ordered arrays of reference-counted item descriptors; since an item is
// itself a descriptor, any item with items of its own holds a sub-menu, and menus nest to any
// depth. Each item's link back to its parent raises the parent's contained count rather than
// plainly owning it, and removal, emptying and destruction clear those links. Item states are read
// and written as one MenuItemState, and UpdateItemStates fills them through a caller's query.
// Clone and CloneItem copy deeply by recursing through CopyItemsFrom. BuildFromPairs first sorts
// key and text pairs into a top-level list and named lists (CollectLists), then turns them into
// items recursively (BuildList).
template class ConstRCPtrArray<LMenuItemDescriptor, 1u, 0u>;
template class RCPtrArray<LMenuItemDescriptor, 1u, 0u>;

using namespace MenuDescriptorTexts;

LMenuDescriptor::~LMenuDescriptor()
{
    // Items outliving this descriptor must not point back at it.
    for (std::uint32_t i = 0; i < mItems.GetCount(); ++i)
        if (mItems[i])
            mItems[i]->SetParent(nullptr);
    SetParent(nullptr);
}

// RemoveAllItems clears every item's link to this descriptor and this descriptor's own parent link
// before the base class drops the rest.
QZRESULT LMenuDescriptor::RemoveContainedReferences()
{
    RemoveAllItems();
    return LRefCountedObject::RemoveContainedReferences();
}

void LMenuDescriptor::SetParent(LMenuDescriptor* parent)
{
    // Setting the same parent again returns here, so the parent's contained count is not touched.
    if (mParent.Get() == parent)
        return;
    // The fall comes before the reference goes, the rise after the new one is taken.
    if (mParent)
        mParent->AdjustContainedRefCount(-1);
    mParent = RCPtr<LMenuDescriptor>(parent);
    if (mParent)
        mParent->AdjustContainedRefCount(1);
}

QZRESULT LMenuDescriptor::InsertItem(std::uint32_t index, const RCPtr<LMenuItemDescriptor>& item)
{
    if (!item)
    {
        LogAssertion(MenuDescriptorTexts::kSourcePath, kLineInsertItem);
        return kResultInvalidArgument;
    }
    // On success the result is the new item's index; the parent link is set only afterwards, so an
    // item the array refuses never raises this descriptor's contained count.
    const QZRESULT result = mItems.InsertAt(index, item);
    if (result < 0)
    {
        LogAssertion(MenuDescriptorTexts::kSourcePath, kLineInsertItem);
        return result;
    }
    item->SetParent(this);
    return result;
}

QZRESULT LMenuDescriptor::InsertTextItem(std::uint32_t index, const String& label, const String& commandId,
                                         bool enabled, bool checked)
{
    RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor(label, commandId, enabled, checked, false));
    QZ_ASSERT(item, MenuDescriptorTexts::kSourcePath, kLineCreateTextItem);
    return InsertItem(index, item);
}

QZRESULT LMenuDescriptor::AddTextItem(const String& label, const String& commandId, bool enabled, bool checked)
{
    // Inserting at the count appends: with three items the new one goes to index 3, and that index
    // is returned.
    return InsertTextItem(mItems.GetCount(), label, commandId, enabled, checked);
}

QZRESULT LMenuDescriptor::InsertSeparator(std::uint32_t index)
{
    // A separator has an empty label and command id, is enabled and unchecked, and SetItemState
    // keeps its enabled and checked flags as they are.
    RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor(String(), String(), true, false, true));
    QZ_ASSERT(item, MenuDescriptorTexts::kSourcePath, kLineCreateSeparator);
    const QZRESULT result = InsertItem(index, item);
    QZ_ASSERT(result >= 0, MenuDescriptorTexts::kSourcePath, kLineInsertSeparator);
    return result;
}

QZRESULT LMenuDescriptor::RemoveItem(std::uint32_t index)
{
    if (index >= mItems.GetCount())
    {
        LogAssertion(MenuDescriptorTexts::kSourcePath, kLineRemoveIndex);
        return kResultInvalidArgument;
    }
    // Held here until it is out of the array, so it cannot go while its link is cleared.
    RCPtr<LMenuItemDescriptor> item(mItems[index]);
    if (item)
        item->SetParent(nullptr);
    else
        LogAssertion(MenuDescriptorTexts::kSourcePath, kLineRemoveNull);
    // Receives the array's reference, which is released when this function returns.
    RCPtr<LMenuItemDescriptor> removed;
    mItems.RemoveAt(index, removed);
    return kResultOk;
}

QZRESULT LMenuDescriptor::RemoveAllItems()
{
    // A descriptor emptying itself from its own release must stay alive to the end.
    for (std::uint32_t i = mItems.GetCount(); i-- > 0;)
        RemoveItem(i);
    SetParent(nullptr);
    return kResultOk;
}

RCPtr<LMenuItemDescriptor> LMenuDescriptor::GetItem(std::uint32_t index) const
{
    if (index >= mItems.GetCount())
        return RCPtr<LMenuItemDescriptor>();
    return mItems[index];
}

QZRESULT LMenuDescriptor::GetItemState(std::uint32_t index, MenuItemState& state) const
{
    // Every failure path leaves the default state: disabled, unchecked, empty label.
    state = MenuItemState();
    if (index >= mItems.GetCount())
        return kResultInvalidArgument;
    const RCPtr<LMenuItemDescriptor>& item = mItems[index];
    if (!item)
    {
        LogAssertion(MenuDescriptorTexts::kSourcePath, kLineGetStateNull);
        return kResultInvalidArgument;
    }
    state.mEnabled = item->mEnabled;
    state.mChecked = item->mChecked;
    state.mLabel = item->mLabel;
    return kResultOk;
}

QZRESULT LMenuDescriptor::SetItemState(std::uint32_t index, const MenuItemState& state)
{
    if (index >= mItems.GetCount())
        return kResultInvalidArgument;
    const RCPtr<LMenuItemDescriptor>& item = mItems[index];
    if (!item)
    {
        LogAssertion(MenuDescriptorTexts::kSourcePath, kLineSetStateNull);
        return kResultInvalidArgument;
    }
    // Returns 1 without writing when nothing differs; UpdateItemStates ignores this result.
    if (item->mEnabled == state.mEnabled && item->mChecked == state.mChecked && item->mLabel == state.mLabel)
        return 1;
    if (item->mEnabled != state.mEnabled)
    {
        if (item->mSeparator)
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineSeparatorEnabled);
        else
            item->mEnabled = state.mEnabled;
    }
    if (item->mChecked != state.mChecked)
    {
        if (item->mSeparator || item->HasItems())
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineCheckedRefused);
        else
            item->mChecked = state.mChecked;
    }
    // The label is stored even when a flag change was refused, and the result is still 0.
    item->mLabel = state.mLabel;
    return kResultOk;
}

QZRESULT LMenuDescriptor::UpdateItemStates(const CommandStateQuery& query)
{
    if (!query)
        return kResultInvalidArgument;
    // Hands the query this descriptor as a counted pointer and keeps it alive across the query
    // calls.
    const RCPtr<LMenuDescriptor> self(this);
    for (std::uint32_t i = mItems.GetCount(); i-- > 0;)
    {
        const RCPtr<LMenuItemDescriptor> item(mItems[i]);
        if (!item)
        {
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineUpdateNull);
            continue;
        }
        // Only plain items are queried; separators and sub-menu items are skipped, and the items
        // inside a sub-menu are not visited.
        if (item->HasItems() || item->mSeparator)
            continue;
        MenuItemState state;
        // Prefilling the state means a query that answers 1 and leaves it untouched makes
        // SetItemState find no difference.
        GetItemState(i, state);
        query(self, static_cast<std::int32_t>(i), item->mCommandId, state);
        SetItemState(i, state);
    }
    return kResultOk;
}

QZRESULT LMenuDescriptor::CopyItemsFrom(const LMenuDescriptor& source)
{
    QZRESULT result = kResultOk;
    // A failed copy, a null source entry included, does not stop the loop; the remaining items are
    // still copied and the result is kResultFailed.
    for (std::uint32_t i = 0; i < source.mItems.GetCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor>& item = source.mItems[i];
        RCPtr<LMenuItemDescriptor> copy = item ? item->CloneItem() : RCPtr<LMenuItemDescriptor>();
        if (!copy || InsertItem(mItems.GetCount(), copy) < 0)
        {
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineCloneItem);
            result = kResultFailed;
        }
    }
    return result;
}

RCPtr<LMenuDescriptor> LMenuDescriptor::Clone() const
{
    // The copy is new, so it starts without a parent.
    RCPtr<LMenuDescriptor> copy(new LMenuDescriptor());
    copy->CopyItemsFrom(*this);
    return copy;
}

LMenuItemDescriptor::LMenuItemDescriptor(const String& label, const String& commandId, bool enabled, bool checked,
                                         bool separator)
    : mLabel(label)
    , mCommandId(commandId)
    , mEnabled(enabled)
    , mChecked(checked)
    , mSeparator(separator)
{
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::CloneItem() const
{
    // Status and hot-key texts are set after construction, sub-items through CopyItemsFrom; the
    // copy has no parent until a descriptor inserts it.
    RCPtr<LMenuItemDescriptor> copy(new LMenuItemDescriptor(mLabel, mCommandId, mEnabled, mChecked, mSeparator));
    copy->mStatusText = mStatusText;
    copy->mHotKeyText = mHotKeyText;
    copy->CopyItemsFrom(*this);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// The pair form

namespace {

// One entry of a list: the item's id and its text ("label|status").
struct ListEntry
{
    String id;
    String text;
};
using EntryList = std::vector<ListEntry>;
using NamedLists = std::map<String, EntryList, StringByteLess>;

bool EndsWithPoint(const String& text)
{
    const std::uint32_t length = text.GetLength();
    return length != 0 && text[length - 1] == '.';
}

// Fills the descriptor from one list. The names on the path guard against a list that refers to
// itself through its sub-menus, which would otherwise recurse without end.
QZRESULT BuildList(const EntryList& list, const NamedLists& named, LMenuDescriptor& into,
                   std::set<String, StringByteLess>& path)
{
    QZRESULT result = kResultOk;
    for (const ListEntry& entry : list)
    {
        String label(entry.text);
        String status;
        // The text splits at its first bar: "Open|Opens a file" gives label "Open" and status
        // "Opens a file"; without a bar the whole text is the label and the status stays empty.
        const std::int32_t bar = entry.text.Find(String("|"));
        if (bar >= 0)
        {
            label = String(entry.text, 0, static_cast<std::uint32_t>(bar));
            status = entry.text.Mid(bar + 1);
        }
        // The id "-" makes a separator, and the entry's text is dropped.
        if (entry.id == "-")
        {
            into.InsertSeparator(into.GetItemCount());
            continue;
        }
        // An id without a trailing point is a command: it becomes the item's command id, and the
        // status is stored only when the insertion succeeded.
        if (!EndsWithPoint(entry.id))
        {
            const QZRESULT inserted = into.AddTextItem(label, entry.id, true, false);
            if (inserted >= 0)
                into.GetItem(static_cast<std::uint32_t>(inserted))->mStatusText = status;
            continue;
        }
        // A trailing point marks a sub-menu reference: "Recent." looks up the named list "Recent".
        const String name = entry.id.TrimRight(String("."));
        const auto sub = named.find(name);
        // A list with no pairs, or one already being built higher up the path, is skipped and no
        // item is added.
        if (sub == named.end() || path.count(name) != 0)
        {
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineMissingSubMenu);
            continue;
        }
        // A sub-menu item has no command id; the referenced list's entries become its own items.
        const QZRESULT inserted = into.AddTextItem(label, String(), true, false);
        if (inserted < 0)
        {
            LogAssertion(MenuDescriptorTexts::kSourcePath, MenuDescriptorTexts::kLineSubMenuItem);
            result = inserted;
            continue;
        }
        const RCPtr<LMenuItemDescriptor> item = into.GetItem(static_cast<std::uint32_t>(inserted));
        if (!status.IsEmpty())
            item->mStatusText = status;
        // The name stays on the path only while its list is built, so one list may open from
        // several places but not from inside itself.
        path.insert(name);
        const QZRESULT built = BuildList(sub->second, named, *item, path);
        path.erase(name);
        if (built < 0)
        {
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineSubMenuItems);
            result = built;
        }
    }
    return result;
}

// Sorts the pairs into the top-level list and the named lists (steps 1 to 4 of the pair form).
void CollectLists(const std::vector<LMenuDescriptor::Pair>& pairs, EntryList& top, NamedLists& named)
{
    // Keys split at points: "0.open" starts with a digit, so it goes to the top list at position 0
    // with id "open"; "Recent.0.a" goes to the list "Recent" at position 0 with id "a".
    for (const LMenuDescriptor::Pair& pair : pairs)
    {
        const String& key = pair.first;
        StringArray parts;
        key.Tokenize(parts, String("."));
        if (parts.GetCount() < 2)
        {
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineShortKey);
            continue;
        }
        const String& first = parts.GetAt(0);
        std::int32_t position = -1;
        String id;
        EntryList* list = nullptr;
        if (first.IsEmpty())
            LogAssertion(MenuDescriptorTexts::kSourcePath, kLineEmptyListName);
        if (!first.IsEmpty() && first[0] >= '0' && first[0] <= '9')
        {
            position = std::atoi(first.GetCString());
            id = parts.GetAt(1);
            list = &top;
        }
        else
        {
            // With an empty first part the position stays -1, so the order check below drops the
            // pair.
            if (!first.IsEmpty())
                position = std::atoi(parts.GetAt(1).GetCString());
            if (parts.GetCount() >= 3)
                id = parts.GetAt(2);
            else
                LogAssertion(MenuDescriptorTexts::kSourcePath, kLineNoSubMenuId);
            list = &named[first];
        }
        // A key ending in a point passes that point on to the id, which BuildList reads as a
        // sub-menu reference.
        if (EndsWithPoint(key))
            id.AppendChar('.');
        // Each list must receive positions 0, 1, 2 … in pair order: after "0.a", a pair "2.b" is
        // skipped because the list holds one entry, while a later "1.c" is accepted.
        if (position < 0 || static_cast<std::size_t>(position) != list->size())
        {
            LogAssertion(
                MenuDescriptorTexts::kSourcePath, list == &top ? kLineTopLevelOrder : kLineSubMenuOrder);
            continue;
        }
        list->push_back(ListEntry{id, pair.second});
    }
}

} // namespace

QZRESULT LMenuDescriptor::BuildFromPairs(const std::vector<Pair>& pairs, const RCPtr<LMenuDescriptor>& into)
{
    // A null target is refused before any pair is read.
    if (!into)
        return kResultInvalidArgument;
    EntryList top;
    NamedLists named;
    CollectLists(pairs, top, named);
    // Emptying the target also drops its own parent link, because RemoveAllItems clears it.
    into->RemoveAllItems();
    std::set<String, StringByteLess> path;
    return BuildList(top, named, *into, path);
}

RCPtr<LMenuDescriptor> LMenuDescriptor::BuildFromPairs(const std::vector<Pair>& pairs)
{
    RCPtr<LMenuDescriptor> descriptor(new LMenuDescriptor());
    BuildFromPairs(pairs, descriptor);
    // Only an empty result counts as failure; a descriptor that got some items is returned even
    // when other pairs failed.
    if (!descriptor->HasItems())
    {
        LogAssertion(MenuDescriptorTexts::kSourcePath, kLineNothingBuilt);
        return RCPtr<LMenuDescriptor>();
    }
    return descriptor;
}

} // namespace QZ
