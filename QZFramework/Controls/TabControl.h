#pragma once
// QZ::LTabControl: a panel that shows one page at a time with a row of tab buttons to choose it.
// The child "buttonHolder" holds the tab buttons, the child "pageHolder" the pages; a button and
// its page carry the same name, and a tab's index is its button's position among the holder's
// children (creation order). The selected tab is kept by name only. Changes are announced with
// "NID_TAB_BUTTON_CLICKED", "NID_TAB_BECOMING_UNSELECTED" (whose handler may redirect the change)
// and "NID_TAB_SELECTED", all delivered at once. Message thread only.

#include "QZFramework/Controls/Panel.h"

#include <cstdint>

namespace QZ {

namespace TabControlTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/TabControl";
constexpr int kLineInitialize = 40;       // the panel's Initialize failed, or SelectTab (0) did
constexpr int kLineMissingHolder = 50;    // "buttonHolder" or "pageHolder" missing
constexpr int kLineNoHandlerTable = 60;   // no handler table after making it
constexpr int kLineNotAButton = 70;       // a child of the button holder that is not a button
constexpr int kLineSubscription = 76;     // a tab button refused the click subscription
constexpr int kLineNoPage = 100;          // no page or button at an index
constexpr int kLinePageName = 110;        // the selected page's name differs from the tab's
constexpr int kLineNotAControl = 120;     // a click from something that is not a control
constexpr int kLineUnknownTab = 130;      // a clicked or selected tab that has no index
constexpr const char* kButtonHolder = "buttonHolder";
constexpr const char* kPageHolder = "pageHolder";
} // namespace TabControlTexts

// The payload of "NID_TAB_BECOMING_UNSELECTED": a handler may overwrite the new index.
class LTabBecomingUnselectedParams : public virtual LRefCountedObject
{
public:
    LTabBecomingUnselectedParams(std::int32_t oldIndex, std::int32_t newIndex)
        : mOldIndex(oldIndex)
        , mNewIndex(newIndex)
    {
    }
    std::int32_t mOldIndex;
    std::int32_t mNewIndex;
};

class LTabControl : public LPanel
{
public:
    LTabControl(LControl* parent, const String& name);
    ~LTabControl() override;

    // --- own virtual operations ---
    // The number of tab buttons; 0 (asserted) without a button holder.
    virtual std::int32_t GetTabCount();
    // The index of the last button with the name; -1 when none (asserted without a button holder).
    virtual std::int32_t FindTabIndex(const String& name);
    virtual std::int32_t GetSelectedTabIndex();
    // The page at the selected index; empty when there is none.
    virtual RCPtr<LControl> GetSelectedPage();
    virtual String GetSelectedTabName();
    virtual RCPtr<LControl> GetPage(std::uint32_t index);
    virtual RCPtr<LControl> GetPageByName(const String& name);
    virtual RCPtr<LControl> GetTabButton(std::uint32_t index);
    virtual RCPtr<LControl> GetTabButtonByName(const String& name);
    // Selects the button at the position of the holder's tab order; 0x80000008 when there is none.
    virtual QZRESULT SelectTab(std::uint32_t index);
    // The selection itself: the veto, the pages, "NID_TAB_SELECTED"; 0, or 0x80000008 without holders.
    virtual QZRESULT SelectTabByName(const String& name);
    // Called with the new tab's index just before its page is shown.
    virtual void OnTabSelecting(std::int32_t) {}

    // --- control operations ---
    QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LTabControl, QZ::LPanel, mCreated)

    // Handler of each tab button's "NID_LEFT_CLICK".
    NotificationHandlerResultCode OnTabButtonLeftClick(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);

protected:
    RCPtr<LNotificationHandler<LTabControl>> mNotificationHandlerRCPtr;
    RCPtr<LControl> mButtonHolderRCPtr;
    RCPtr<LControl> mPageHolderRCPtr;
    String mSelectedTabName;
};

} // namespace QZ
