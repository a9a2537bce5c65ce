// The tab control: pages chosen by button, index or name, with the veto before a page is left.
#include "QZFramework/Controls/TabControl.h"

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace TabControlTexts;

// The tab control itself adds no state at construction; the holders are found and the first tab
// selected only in Initialize.
LTabControl::LTabControl(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LTabControl::~LTabControl() = default;

// ---------------------------------------------------------------- queries

std::int32_t LTabControl::GetTabCount()
{
    // Without the button holder there are no tabs to count, so 0 is reported after logging;
    // GetPage and GetTabButton bound their index by this count.
    if (!mButtonHolderRCPtr)
    {
        LogAssertion(TabControlTexts::kSourcePath, kLineMissingHolder);
        return 0;
    }
    return static_cast<std::int32_t>(mButtonHolderRCPtr->GetChildren().GetCount());
}

std::int32_t LTabControl::FindTabIndex(const String& name)
{
    if (!mButtonHolderRCPtr)
    {
        LogAssertion(TabControlTexts::kSourcePath, kLineMissingHolder);
        return -1;
    }
    ChildControlList& buttons = mButtonHolderRCPtr->GetChildren();
    // Searching from the end makes the last button win when two share a name; a tab's index is its
    // position in the holder's child list, in creation order.
    for (std::int32_t i = static_cast<std::int32_t>(buttons.GetCount()) - 1; i >= 0; --i)
        if (buttons.GetAt(static_cast<std::uint32_t>(i))->GetName() == name)
            return i;
    return -1;
}

std::int32_t LTabControl::GetSelectedTabIndex()
{
    // The selection is held only as a name, so the index is looked up again on each call and is -1
    // once no button carries that name.
    return FindTabIndex(mSelectedTabName);
}

RCPtr<LControl> LTabControl::GetSelectedPage()
{
    const std::int32_t index = GetSelectedTabIndex();
    // The page is taken from the page holder at the button's index, so buttons and pages must be
    // created in the same order; the assertion below checks that the names agree.
    if (!mPageHolderRCPtr || index < 0 ||
        static_cast<std::uint32_t>(index) >= mPageHolderRCPtr->GetChildren().GetCount())
        return RCPtr<LControl>();
    RCPtr<LControl> page(mPageHolderRCPtr->GetChildren().GetAt(static_cast<std::uint32_t>(index)));
    QZ_ASSERT(page->GetName() == mSelectedTabName, TabControlTexts::kSourcePath, kLinePageName);
    return page;
}

String LTabControl::GetSelectedTabName()
{
    return mSelectedTabName;
}

RCPtr<LControl> LTabControl::GetPage(std::uint32_t index)
{
    // Both the button count and the page count bound the index, so pages beyond the number of
    // buttons are never returned by index.
    if (mPageHolderRCPtr && index < static_cast<std::uint32_t>(GetTabCount()) &&
        index < mPageHolderRCPtr->GetChildren().GetCount())
        return RCPtr<LControl>(mPageHolderRCPtr->GetChildren().GetAt(index));
    LogAssertion(TabControlTexts::kSourcePath, kLineNoPage);
    return RCPtr<LControl>();
}

RCPtr<LControl> LTabControl::GetPageByName(const String& name)
{
    const std::int32_t index = FindTabIndex(name);
    // An unknown name returns empty without logging; only a page holder that lacks the button's
    // index is logged.
    if (index < 0)
        return RCPtr<LControl>();
    if (!mPageHolderRCPtr || static_cast<std::uint32_t>(index) >= mPageHolderRCPtr->GetChildren().GetCount())
    {
        LogAssertion(TabControlTexts::kSourcePath, kLineNoPage);
        return RCPtr<LControl>();
    }
    return RCPtr<LControl>(mPageHolderRCPtr->GetChildren().GetAt(static_cast<std::uint32_t>(index)));
}

RCPtr<LControl> LTabControl::GetTabButton(std::uint32_t index)
{
    if (mButtonHolderRCPtr && index < static_cast<std::uint32_t>(GetTabCount()))
        return RCPtr<LControl>(mButtonHolderRCPtr->GetChildren().GetAt(index));
    LogAssertion(TabControlTexts::kSourcePath, kLineNoPage);
    return RCPtr<LControl>();
}

RCPtr<LControl> LTabControl::GetTabButtonByName(const String& name)
{
    const std::int32_t index = FindTabIndex(name);
    if (index < 0)
        return RCPtr<LControl>();
    // FindTabIndex returns -1 without a button holder, so reaching this line means the holder
    // exists.
    return RCPtr<LControl>(mButtonHolderRCPtr->GetChildren().GetAt(static_cast<std::uint32_t>(index)));
}

// ---------------------------------------------------------------- selection

QZRESULT LTabControl::SelectTab(std::uint32_t index)
{
    if (!mButtonHolderRCPtr)
    {
        LogAssertion(TabControlTexts::kSourcePath, kLineMissingHolder);
        return kResultFailed;
    }
    ChildControlList& buttons = mButtonHolderRCPtr->GetChildren();
    if (index >= buttons.GetCount())
        return kResultFailed;
    // The position is taken in the holder's tab-stop order, which may differ from the creation
    // order FindTabIndex counts, so the button is turned into its name and selected by that.
    LButton* button = dynamic_cast<LButton*>(buttons.GetAt(index, LControl::kTabStopOrder));
    if (button == nullptr)
    {
        LogAssertion(TabControlTexts::kSourcePath, kLineNotAButton);
        return kResultFailed;
    }
    return SelectTabByName(button->GetName());
}

QZRESULT LTabControl::SelectTabByName(const String& name)
{
    if (!mButtonHolderRCPtr || !mPageHolderRCPtr)
    {
        LogAssertion(TabControlTexts::kSourcePath, kLineMissingHolder);
        return kResultFailed;
    }
    const std::int32_t oldIndex = GetSelectedTabIndex();
    const std::int32_t newIndex = FindTabIndex(name);
    // The veto runs only when a tab was selected and a different one is asked for; the first
    // selection and a reselection of the same tab skip it.
    if (oldIndex >= 0 && oldIndex != newIndex)
    {
        RCPtr<LTabBecomingUnselectedParams> params(new LTabBecomingUnselectedParams(oldIndex, newIndex));
        DeliverNow(NID_TAB_BECOMING_UNSELECTED, RCPtr<LRefCountedObject>(params.Get()));
        // A handler that changed mNewIndex redirects: selection starts over at that position and
        // raises the veto again, still from the old tab. For example old 0 and new 2 with a
        // handler writing 1 lead to SelectTab(1) and a second veto with (0, 1).
        if (params->mNewIndex != newIndex)
            return SelectTab(static_cast<std::uint32_t>(params->mNewIndex));
    }
    // Every page but the new one is hidden first, so at most one page is visible once the new page
    // is shown.
    for (std::int32_t i = GetTabCount() - 1; i >= 0; --i)
    {
        if (i == newIndex)
            continue;
        RCPtr<LControl> page = GetPage(static_cast<std::uint32_t>(i));
        if (page)
            page->SetVisible(false);
    }
    // The name is stored before OnTabSelecting runs and the page is shown, so overrides and
    // handlers already read the new selection.
    mSelectedTabName = name;
    OnTabSelecting(newIndex);
    // A name that no button has shows no page (the page lookup reports it).
    RCPtr<LControl> page = GetPage(static_cast<std::uint32_t>(newIndex));
    if (page)
        page->SetVisible(true);
    RCPtr<LControl> selected = GetSelectedPage();
    // Handlers receive the selected page itself as the payload, or an empty payload when no page
    // matches.
    DeliverNow(NID_TAB_SELECTED, RCPtr<LRefCountedObject>(selected.Get()));
    return 0;
}

NotificationHandlerResultCode LTabControl::OnTabButtonLeftClick(const RCPtr<LNotificationDistributor>& from,
                                                                const ConstRCPtr<LNotification>&)
{
    // The sender is the clicked tab button, registered for NID_LEFT_CLICK in Initialize.
    LControl* button = dynamic_cast<LControl*>(from.Get());
    if (button == nullptr)
    {
        LogAssertion(TabControlTexts::kSourcePath, TabControlTexts::kLineNotAControl);
        return 1;
    }
    // A reference of its own keeps the button alive while the handlers reached through DeliverNow
    // run.
    RCPtr<LControl> keep(button);
    const std::int32_t clicked = FindTabIndex(button->GetName());
    if (clicked < 0)
        LogAssertion(TabControlTexts::kSourcePath, kLineUnknownTab);
    else
        DeliverNow(NID_TAB_BUTTON_CLICKED, RCPtr<LRefCountedObject>(button));
    // The selection follows even when the click notice was not sent, and its veto may pick another
    // tab.
    SelectTabByName(button->GetName());
    const std::int32_t selected = GetSelectedTabIndex();
    if (selected < 0)
    {
        LogAssertion(TabControlTexts::kSourcePath, kLineUnknownTab);
        return 1;
    }
    // An unknown clicked name already returned above through the -1 check, so a difference here
    // means the veto redirected the change.
    if (selected != clicked)
    {
        // A handler redirected the change: the buttons show the tab actually selected.
        RCPtr<LControl> selectedButton = GetTabButton(static_cast<std::uint32_t>(selected));
        if (selectedButton)
            selectedButton->SetValue(1.0);
        RCPtr<LControl> page = GetPage(static_cast<std::uint32_t>(selected));
        if (page)
            page->SetFocus();
    }
    // The click counts as handled on every path.
    return 1;
}

// ---------------------------------------------------------------- creation

QZRESULT LTabControl::Initialize()
{
    if (LPanel::Initialize() < 0)
    {
        LogAssertion(TabControlTexts::kSourcePath, TabControlTexts::kLineInitialize);
        return kResultFailed;
    }
    // Both holders are looked up by the names in TabControlTexts; a missing one is asserted, and
    // SelectTab then fails and ends Initialize.
    mButtonHolderRCPtr = FindChildByName(String(TabControlTexts::kButtonHolder));
    mPageHolderRCPtr = FindChildByName(String(kPageHolder));
    QZ_ASSERT(mButtonHolderRCPtr && mPageHolderRCPtr, TabControlTexts::kSourcePath, kLineMissingHolder);
    // The first tab in tab-stop order is selected before any click handler is bound, with no veto
    // since nothing was selected yet.
    const QZRESULT selected = SelectTab(0);
    if (selected < 0)
    {
        LogAssertion(TabControlTexts::kSourcePath, TabControlTexts::kLineInitialize);
        return selected;
    }
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LTabControl>>(new LNotificationHandler<LTabControl>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(TabControlTexts::kSourcePath, TabControlTexts::kLineNoHandlerTable);
        // A missing handler table still reports the selection's result, leaving the tabs without
        // click handling.
        return selected;
    }
    ChildControlList& buttons = mButtonHolderRCPtr->GetChildren();
    for (std::uint32_t i = 0; i < buttons.GetCount(); ++i)
    {
        LControl* child = buttons.GetAt(i);
        // Children that are not buttons are logged and get no click handler.
        if (dynamic_cast<LButton*>(child) == nullptr)
        {
            LogAssertion(TabControlTexts::kSourcePath, kLineNotAButton);
            continue;
        }
        const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
            &LTabControl::OnTabButtonLeftClick, RCPtr<LNotificationDistributor>(child), NID_LEFT_CLICK, 0);
        QZ_ASSERT(bound >= 0, TabControlTexts::kSourcePath, TabControlTexts::kLineSubscription);
    }
    return selected;
}

QZRESULT LTabControl::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // mCreated is read before the base call, so only a descriptor applied to an already created
    // control runs the selection again, bringing page visibility and NID_TAB_SELECTED back in line
    // with the stored name.
    const bool skinChange = mCreated;
    const QZRESULT result = LPanel::ApplyDescriptor(descriptor);
    if (skinChange)
        SelectTabByName(mSelectedTabName);
    return result;
}

} // namespace QZ
