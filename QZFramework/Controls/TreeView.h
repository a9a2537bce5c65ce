#pragma once
// QZ::LTreeView: a tree shown as an indented list. A checked list box whose entries carry a parent
// index; the rows' check boxes are the expand and collapse boxes (checked means expanded), and an
// entry below a collapsed one is hidden. Each row is a QZ::LTreeViewItem indented by its level.
// An entry's parent stands before it and its descendants follow it contiguously: entries arrive
// top-level at the end (AddItem) and are placed with MoveItemUnder, which moves an entry together
// with its descendants; removal takes the descendants along. Message thread only.

#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/CheckedListBoxItem.h"

#include <cstdint>
#include <vector>

namespace QZ {

namespace TreeViewTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/TreeView";
constexpr int kLineNoHandlerTable = 28;
constexpr int kLineValueChangeWrongMode = 38;
constexpr int kLineValueChangeNoRow = 41;
constexpr int kLineValueChangeNoItem = 44;
constexpr int kLineValueChangeNoParam = 47;
constexpr int kLineClickWrongMode = 69;
constexpr int kLineClickNoRow = 72;
constexpr int kLineClickNoItem = 75;
constexpr int kLineClickNoParam = 78;
constexpr int kLineBindNoRow = 152;
constexpr int kLineErase = 357;
constexpr int kLineParentAfterChild = 371;
} // namespace TreeViewTexts

// A tree row: indented by its level, its check box the expand box.
class LTreeViewItem : public LCheckedListBoxItem
{
public:
    LTreeViewItem(LControl* parent, const String& name);
    ~LTreeViewItem() override;

    // The row's horizontal offset becomes level times the width of its check box.
    void SetLevel(std::int32_t level);
};

class LTreeView : public LCheckedListBox
{
public:
    // A tree entry: the checked item state (checked means expanded) and the parent's index.
    struct TreeEntry : CheckedListItemState
    {
        std::int32_t mParent = -1; // -1 for a top-level entry
    };

    LTreeView(LControl* parent, const String& name);
    ~LTreeView() override;

    QZRESULT Initialize() override;
    void ProcessIdle() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LTreeView, QZ::LCheckedListBox, mCreated)

    // --- the entry storage ---
    std::int32_t GetItemCount() const override;
    ListItemState& GetItemState(std::uint32_t index) override;
    CheckedListItemState& GetCheckedItemState(std::uint32_t index) override;
    void InsertItemState(std::uint32_t index) override;
    // Erases the entry with its descendants; later parent indexes follow. 0x80000003 out of range.
    QZRESULT EraseItemState(std::uint32_t index) override;
    // Exchanges two entries; every parent index that named one of them names it at its new place.
    void SwapItems(std::uint32_t a, std::uint32_t b) override;
    // Removes the entry and its descendants, each through the list box's removal.
    std::int32_t RemoveItem(std::uint32_t index) override;
    // A tree keeps its order: 0x80000001.
    QZRESULT SortItems(std::uint32_t start, std::uint32_t count) override;
    QZRESULT BindItemControl(std::uint32_t index, std::int32_t& row) override;

    // --- own virtual operations ---
    // Makes the entry (with its descendants) a child of the new parent (-1: top level) and answers
    // its new index; unchanged for an index out of range, index 0, the entry itself or one of its
    // descendants as the parent, or the parent it already has.
    virtual std::int32_t MoveItemUnder(std::int32_t index, std::int32_t newParent);
    virtual std::int32_t GetParentIndex(std::int32_t index);
    virtual std::int32_t GetLevel(std::int32_t index);
    virtual std::int32_t GetDescendantCount(std::int32_t index);
    // Out of range: an assertion and a shared empty entry.
    virtual TreeEntry& GetTreeEntry(std::uint32_t index);
    // Shows every descendant whose ancestors are all expanded and hides the others; the count.
    virtual std::int32_t UpdateDescendantVisibility(std::int32_t index);

    // --- operations ---
    bool IsAncestor(std::int32_t a, std::int32_t b);
    void ExpandItem(std::int32_t index);
    String GetItemPath(std::int32_t index, const String& separator);

    NotificationHandlerResultCode OnExpandBoxValueChange(const RCPtr<LNotificationDistributor>& from,
                                                         const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnExpandBoxClicked(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>& notification);

protected:
    QZRESULT BindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck) override;
    QZRESULT UnbindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck) override;
    // The common part of both expand-box handlers.
    NotificationHandlerResultCode HandleExpandBox(const RCPtr<LNotificationDistributor>& from, bool counted,
                                                  int noRowLine, int noItemLine, const char* id);
    // Rows re-bound from the entry and the extent updated after its subtree changed visibility.
    void RefreshFrom(std::int32_t index);

    RCPtr<LNotificationHandler<LTreeView>> mNotificationHandlerRCPtr;
    std::vector<TreeEntry> mEntries;
    bool mBinding = false;
};

} // namespace QZ
