#pragma once
// QZ::LMenuDescriptor and QZ::LMenuItemDescriptor: the data of a menu, as popup menus, context
// menus and the main menu bar show it. A descriptor is an ordered list of item descriptors; an item
// that has items of its own opens them as its sub-menu. Menus are built in code (AddTextItem,
// InsertSeparator ...) or from the key and text pairs of a control's creation parameters
// (BuildFromPairs). The command id of an item is the notification id that choosing it sends, and
// the id a control is asked about when the menu refreshes its items' states.
//
// An item's link to its parent is a contained reference, so a child never keeps its parent alive;
// RemoveContainedReferences empties a descriptor and breaks the cycle. Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace QZ {

namespace MenuDescriptorTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/MenuDescriptor";
constexpr int kLineShortKey = 178;           // a pair key with fewer than two parts
constexpr int kLineEmptyListName = 185;      // a pair key whose first part is empty
constexpr int kLineNoSubMenuId = 202;        // a sub-menu pair key without a third part
constexpr int kLineTopLevelOrder = 216;      // a top-level position out of sequence
constexpr int kLineSubMenuOrder = 234;       // a sub-menu position out of sequence
constexpr int kLineNothingBuilt = 269;       // BuildFromPairs built no descriptor
constexpr int kLineCloneItem = 292;          // Clone: an item could not be copied
constexpr int kLineMissingSubMenu = 311;     // a sub-menu reference to a list without pairs
constexpr int kLineSubMenuItem = 320;        // building a sub-menu item failed
constexpr int kLineSubMenuItems = 322;       // building a sub-menu's own items failed
constexpr int kLineCreateTextItem = 68;      // InsertTextItem: the item could not be made
constexpr int kLineInsertItem = 75;          // InsertItem: the array refused the item
constexpr int kLineCreateSeparator = 85;     // InsertSeparator: the item could not be made
constexpr int kLineInsertSeparator = 87;     // InsertSeparator: the insertion failed
constexpr int kLineRemoveIndex = 98;         // RemoveItem: index not below the count
constexpr int kLineRemoveNull = 101;         // RemoveItem: a null entry
constexpr int kLineSeparatorEnabled = 351;   // SetItemState: a separator's enabled flag
constexpr int kLineGetStateNull = 352;       // GetItemState: a null entry
constexpr int kLineCheckedRefused = 364;     // SetItemState: checked on a separator or sub-menu
constexpr int kLineSetStateNull = 376;       // SetItemState: a null entry
constexpr int kLineUpdateNull = 397;         // UpdateItemStates: a null entry
} // namespace MenuDescriptorTexts

class LMenuItemDescriptor;

// The three fields of an item that callers read and write together.
struct MenuItemState
{
    bool mEnabled = false;
    bool mChecked = false;
    String mLabel;
};

class LMenuDescriptor : public virtual LTaggableObject
{
public:
    using Items = RCPtrArray<LMenuItemDescriptor, 1u, 0u>;
    // One key and text pair of BuildFromPairs, in the order of the creation-parameter list.
    using Pair = std::pair<String, String>;
    // Asks the control that knows an item's command about its state: (menu, item index, command
    // id, state to fill). Answers 1 when the command is unknown (the state is then left as it was).
    using CommandStateQuery = std::function<QZRESULT(const RCPtr<LMenuDescriptor>&, std::int32_t, const String&,
                                                     MenuItemState&)>;

    LMenuDescriptor() = default;
    ~LMenuDescriptor() override;

    // Empties the descriptor and drops its parent link (see RemoveAllItems).
    QZRESULT RemoveContainedReferences() override;

    // Inserts the item at index (up to the count) and becomes its parent; the array's negative
    // result (asserted) on failure, else the index.
    QZRESULT InsertItem(std::uint32_t index, const RCPtr<LMenuItemDescriptor>& item);
    QZRESULT InsertTextItem(std::uint32_t index, const String& label, const String& commandId, bool enabled,
                            bool checked);
    QZRESULT AddTextItem(const String& label, const String& commandId, bool enabled, bool checked);
    QZRESULT InsertSeparator(std::uint32_t index);
    // 0, or 0x80000003 (asserted) for an index not below the count.
    QZRESULT RemoveItem(std::uint32_t index);
    // Removes every item from the last to the first, then drops this descriptor's parent link; 0.
    QZRESULT RemoveAllItems();

    std::uint32_t GetItemCount() const { return mItems.GetCount(); }
    // The item's pointer; the null pointer for an index not below the count.
    RCPtr<LMenuItemDescriptor> GetItem(std::uint32_t index) const;
    const Items& GetItems() const { return mItems; }
    LMenuDescriptor* GetParent() const { return mParent.Get(); }
    bool HasItems() const { return mItems.GetCount() != 0; }

    // The state is reset first; 0, or 0x80000003 for an index not below the count.
    QZRESULT GetItemState(std::uint32_t index, MenuItemState& state) const;
    // 0 stored, 1 nothing differs, 0x80000003 bad index. A separator keeps its enabled flag, a
    // separator or an item with sub-items keeps its checked flag (both asserted); the label is
    // always stored.
    QZRESULT SetItemState(std::uint32_t index, const MenuItemState& state);
    // Asks the query about every plain item from the last to the first and writes the answers
    // back. 0x80000003 without a query.
    QZRESULT UpdateItemStates(const CommandStateQuery& query);

    // A deep copy: a new top-level descriptor with copies of every item, sub-items included.
    RCPtr<LMenuDescriptor> Clone() const;
    // The descriptor built from key and text pairs (the creation-parameter form: "0.open" with
    // "Open|status", "1.-", "2.Recent." opening the list "Recent.0.a" ...). The null pointer
    // (asserted) when the pairs give no descriptor. Pairs out of sequence are skipped (asserted).
    static RCPtr<LMenuDescriptor> BuildFromPairs(const std::vector<Pair>& pairs);
    // The same into an existing descriptor, which is emptied first.
    static QZRESULT BuildFromPairs(const std::vector<Pair>& pairs, const RCPtr<LMenuDescriptor>& into);

protected:
    // Sets or clears the parent link; the link is a contained reference on the parent.
    void SetParent(LMenuDescriptor* parent);
    // Copies the items of source (deeply) into this descriptor.
    QZRESULT CopyItemsFrom(const LMenuDescriptor& source);

    Items mItems;
    // A contained reference: the parent's contained count is raised while the link is set.
    RCPtr<LMenuDescriptor> mParent;
};

class LMenuItemDescriptor : public LMenuDescriptor
{
public:
    LMenuItemDescriptor() = default;
    LMenuItemDescriptor(const String& label, const String& commandId, bool enabled, bool checked, bool separator);

    // The label.
    String ToString() const override { return mLabel; }
    // A deep copy of the item and its sub-items, without parent.
    RCPtr<LMenuItemDescriptor> CloneItem() const;

    String mLabel;
    String mHotKeyText;
    String mStatusText;
    String mCommandId;
    bool mEnabled = true;
    bool mChecked = false;
    bool mSeparator = false;
};

} // namespace QZ
