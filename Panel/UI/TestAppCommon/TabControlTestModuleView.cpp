// The tab-control test view: page results on the tab buttons, the move to the next incomplete
// page, and the two focus levels with their keys.
#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/MultiStateButton.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace TabControlTestModuleViewTexts;

// Explicit instantiation of the control factory for this view.
template void CreateControlT<LTabControlTestModuleView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// Counts a page-holder change the view makes itself for the length of a scope.
class HolderFocusMove
{
public:
    // Raises the view's counter on entry and lowers it when the scope ends, also on an exception;
    // nested scopes stack, and OnTabButtonFocusChanged selects nothing while the counter is above
    // zero.
    explicit HolderFocusMove(std::int32_t& depth)
        : mDepth(depth)
    {
        ++mDepth;
    }
    ~HolderFocusMove() { --mDepth; }
    HolderFocusMove(const HolderFocusMove&) = delete;
    HolderFocusMove& operator=(const HolderFocusMove&) = delete;

private:
    std::int32_t& mDepth;
};

} // namespace

LTabControlTestModuleView::LTabControlTestModuleView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LTabControlTestModuleView::~LTabControlTestModuleView() = default;

// ---------------------------------------------------------------- the tab control and its pages

void LTabControlTestModuleView::EnsureTabControl()
{
    // Looked up once and cached; a missing child, or one that is not an LTabControl, leaves the
    // pointer empty, so the next call searches again.
    if (mTabControlRCPtr)
        return;
    const RCPtr<LControl> child = FindChildByName(String(kTabControlName));
    mTabControlRCPtr = RCPtr<LTabControl>(dynamic_cast<LTabControl*>(child.Get()));
}

RCPtr<ITestModule> LTabControlTestModuleView::PageModule(std::int32_t index)
{
    // Out-of-range indices and pages that are not test modules both give an empty pointer.
    if (!mTabControlRCPtr || index < 0 || index >= mTabControlRCPtr->GetTabCount())
        return RCPtr<ITestModule>();
    const RCPtr<LControl> page = mTabControlRCPtr->GetPage(static_cast<std::uint32_t>(index));
    return RCPtr<ITestModule>(dynamic_cast<ITestModule*>(page.Get()));
}

LControl* LTabControlTestModuleView::PageHolder()
{
    EnsureTabControl();
    if (!mTabControlRCPtr || mTabControlRCPtr->GetTabCount() <= 0)
        return nullptr;
    // The first page's parent is taken as the holder of all pages; with no tabs, or a first page
    // without a parent, there is no holder.
    const RCPtr<LControl> first = mTabControlRCPtr->GetPage(0);
    return first ? first->GetParent() : nullptr;
}

bool LTabControlTestModuleView::IsIncomplete(ITestModule* module)
{
    // A null module, or one whose test is disabled, never counts as incomplete, so the moves below
    // skip it.
    if (module == nullptr || !module->IsTestEnabled())
        return false;
    const TestResult result = module->GetTestResult();
    // Passed and any other result count as complete.
    return result == kTestResultUntested || result == kTestResultFailed || result == kTestResultInconclusive;
}

void LTabControlTestModuleView::GetChildTestModules(RCPtrArray<ITestModule>& list)
{
    EnsureTabControl();
    // Cleared first; pages that are not test modules are skipped, so list positions need not match
    // tab indices.
    list.SetCount(0);
    if (!mTabControlRCPtr)
        return;
    const std::int32_t count = mTabControlRCPtr->GetTabCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (const RCPtr<ITestModule> module = PageModule(i))
            list.Append(module);
}

// ---------------------------------------------------------------- buttons and selection

void LTabControlTestModuleView::UpdateTabButtons()
{
    EnsureTabControl();
    if (!mTabControlRCPtr)
        return;
    RCPtr<LControl> keep(this);
    const std::int32_t count = mTabControlRCPtr->GetTabCount();
    const std::int32_t selected = mTabControlRCPtr->GetSelectedTabIndex();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const RCPtr<LControl> page = mTabControlRCPtr->GetPage(static_cast<std::uint32_t>(i));
        ITestModule* module = dynamic_cast<ITestModule*>(page.Get());
        if (module == nullptr)
            continue;
        // The state starts at the page's result; only the selected tab whose page reports enabled
        // gets the shifted state.
        std::int32_t state = module->GetTestResult();
        // Plus 4, not plus 5: a selected untested page and an unselected inconclusive one look alike.
        if (i == selected && page->IsEnabled(true))
            state += 4;
        const RCPtr<LControl> button = mTabControlRCPtr->GetTabButton(static_cast<std::uint32_t>(i));
        if (dynamic_cast<LMultiStateButton*>(button.Get()) == nullptr)
        {
            // Outside the configurations the views are built for: the button is left as it is.
            LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineNotAMultiStateButton);
            continue;
        }
        // The integer state is mapped to the button's normalized range before it is set.
        button->SetValue(button->MapValueToNormalized(state));
    }
}

void LTabControlTestModuleView::FocusSelectedTabButton()
{
    EnsureTabControl();
    if (!mTabControlRCPtr)
        return;
    RCPtr<LControl> keep(this);
    const std::int32_t selected = mTabControlRCPtr->GetSelectedTabIndex();
    // A tab control with no selection, or a stale index, leaves everything as it is.
    if (selected < 0 || selected >= mTabControlRCPtr->GetTabCount())
        return;
    const RCPtr<LControl> page = mTabControlRCPtr->GetPage(static_cast<std::uint32_t>(selected));
    const RCPtr<LControl> button = mTabControlRCPtr->GetTabButton(static_cast<std::uint32_t>(selected));
    // The button takes the focus before the holder is disabled: a holder disabled while it holds
    // the focus hands it to the tab control, which gives it to its first tab button, and that
    // button would show its page.
    if (button)
        button->SetFocus(true);
    if (page && page->GetParent() != nullptr)
    {
        // Counted as the view's own holder change, so the focus moves it triggers select no tab.
        HolderFocusMove move(mHolderFocusMoves);
        page->GetParent()->SetEnabled(false);
    }
    // The buttons show the plain results now, also when the focus was on the button already.
    UpdateTabButtons();
}

void LTabControlTestModuleView::MoveToPage(std::int32_t index)
{
    RCPtr<LControl> keep(this);
    // Precondition: the tab control exists and index is a valid tab; both callers check this.
    // Leaving the current page first disables the holder before the new tab is selected.
    FocusSelectedTabButton();
    mTabControlRCPtr->SelectTab(static_cast<std::uint32_t>(index));
    const RCPtr<LControl> button = mTabControlRCPtr->GetTabButton(static_cast<std::uint32_t>(index));
    const RCPtr<LControl> page = mTabControlRCPtr->GetPage(static_cast<std::uint32_t>(index));
    // The tab is already selected when its button takes the focus, so OnTabButtonFocusChanged
    // finds the names equal and selects nothing more.
    if (button)
        button->SetFocus(true);
    if (page)
    {
        // Enabling the holder before focusing the page puts the focus inside the page, the inner
        // of the two levels.
        if (LControl* holder = page->GetParent())
            holder->SetEnabled(true);
        page->SetFocus(true);
    }
    UpdateTabButtons();
}

void LTabControlTestModuleView::SelectFirstIncompleteTab()
{
    EnsureTabControl();
    if (!mTabControlRCPtr)
        return;
    const std::int32_t count = mTabControlRCPtr->GetTabCount();
    // Scans from the first tab; when no page is incomplete nothing moves.
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (IsIncomplete(PageModule(i).Get()))
        {
            MoveToPage(i);
            return;
        }
    }
}

void LTabControlTestModuleView::SelectNextIncompleteTab(const RCPtr<ITestModule>& child)
{
    EnsureTabControl();
    if (!mTabControlRCPtr)
        return;
    const std::int32_t count = mTabControlRCPtr->GetTabCount();
    std::int32_t first = 0;
    if (child)
    {
        // Past the child's page; a child that is no page leaves no page to consider.
        first = count;
        for (std::int32_t i = 0; i < count; ++i)
            if (PageModule(i).Get() == child.Get())
            {
                first = i + 1;
                break;
            }
    }
    for (std::int32_t i = first; i < count; ++i)
    {
        const RCPtr<ITestModule> module = PageModule(i);
        if (!IsIncomplete(module.Get()))
            continue;
        MoveToPage(i);
        // A page that is itself a tab view is entered further, down to its own first incomplete
        // page.
        if (auto* nested = dynamic_cast<LTabControlTestModuleView*>(module.Get()))
            nested->SelectFirstIncompleteTab();
        return;
    }
}

void LTabControlTestModuleView::OnChildTestResult(const RCPtr<ITestModule>& child)
{
    RCPtr<LControl> keep(this);
    // The buttons are refreshed for every child result, before the null check.
    UpdateTabButtons();
    if (!child)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineNoChild);
        return;
    }
    // Only a pass moves on; while an import runs, between the started and finished notifications,
    // the selection stays put.
    if (child->GetTestResult() == kTestResultPassed && !mImportInProgress)
        SelectNextIncompleteTab(child);
}

// ---------------------------------------------------------------- creation and the window

QZRESULT LTabControlTestModuleView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LTabControlTestModuleView>>(
        new LNotificationHandler<LTabControlTestModuleView>(this));
    // A missing handler table or tab control throws rather than leaving the view half bound.
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(TabControlTestModuleViewTexts::kNoHandlerTable);
    EnsureTabControl();
    if (!mTabControlRCPtr)
        ThrowRuntimeError(kNoTabControl);
    LNotificationHandler<LTabControlTestModuleView>& table = *mNotificationHandlerRCPtr;
    const RCPtr<LNotificationDistributor> tabControl(mTabControlRCPtr.Get());
    // The tab control's unselect and button-click notifications drive the holder and selection
    // changes below.
    ThrowIfFailed(table.AddHandler(&LTabControlTestModuleView::OnTabBecomingUnselected, tabControl,
                                   NID_TAB_BECOMING_UNSELECTED, 0),
                  TabControlTestModuleViewTexts::kSourcePath, kLineBindBecomingUnselected);
    ThrowIfFailed(table.AddHandler(&LTabControlTestModuleView::OnTabButtonClicked, tabControl, NID_TAB_BUTTON_CLICKED, 0),
                  TabControlTestModuleViewTexts::kSourcePath, kLineBindButtonClicked);
    // Import start and finish come from the application's notification center, not from the tab
    // control; they set the flag OnChildTestResult checks.
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    const RCPtr<LNotificationDistributor> bus(center.Get());
    ThrowIfFailed(table.AddHandler(&LTabControlTestModuleView::OnImportStarted, bus,
                                   NID_IMPORT_EXPORT_ENGINE_IMPORT_STARTED, 0),
                  TabControlTestModuleViewTexts::kSourcePath, kLineBindImportStarted);
    ThrowIfFailed(table.AddHandler(&LTabControlTestModuleView::OnImportFinished, bus,
                                   NID_IMPORT_EXPORT_ENGINE_IMPORT_FINISHED, 0),
                  TabControlTestModuleViewTexts::kSourcePath, kLineBindImportFinished);
    const std::int32_t count = mTabControlRCPtr->GetTabCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // A tab button that is not a button gives an empty sender, which the binding refuses.
        const RCPtr<LControl> control = mTabControlRCPtr->GetTabButton(static_cast<std::uint32_t>(i));
        LButton* button = dynamic_cast<LButton*>(control.Get());
        ThrowIfFailed(table.AddHandler(&LTabControlTestModuleView::OnTabButtonFocusChanged,
                                       RCPtr<LNotificationDistributor>(button), NID_HAS_FOCUS_CONDITION_CHANGE, 0),
                      TabControlTestModuleViewTexts::kSourcePath, kLineBindTabButton);
    }
    // Cleared once all bindings have succeeded; the base result is returned, even a positive one.
    mImportInProgress = false;
    return base;
}

void LTabControlTestModuleView::ProcessRootWindowAquired()
{
    RCPtr<LControl> keep(this);
    EnsureTabControl();
    // Each time the view gets a root window it starts on the first tab, and the buttons are
    // redrawn before the base class continues.
    if (mTabControlRCPtr)
        mTabControlRCPtr->SelectTab(0);
    UpdateTabButtons();
    LTestModuleView::ProcessRootWindowAquired();
}

// ---------------------------------------------------------------- keys

QZRESULT LTabControlTestModuleView::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    // A null key is returned as unhandled.
    if (!key)
        return 1;
    const std::int32_t code = key->mKey.mCode;
    // Escape and Return leave the page for the selected tab button and end the key here with 0;
    // mCode also carries the modifier bits, so a modified Escape or Return does not match.
    if (code == kEscapeKey || code == kReturnKey)
    {
        gDebugTracer.TraceLine(-1, kUnhandledKeyTrace, key->ToString().GetCString());
        FocusSelectedTabButton();
        return 0;
    }
    // Any key other than Tab takes the inherited path.
    if (key->mKey.GetVirtualKey() != kTabVirtualKey)
        return LTestModuleView::OnUnhandledChildKey(key);
    // Tab keys end here unhandled: Tab navigation reaches the view through OnTabKey.
    return 1;
}

QZRESULT LTabControlTestModuleView::OnTabKey(const RCPtr<LKeyParam>& key)
{
    // Only Ctrl+Tab is handled here; plain Tab and a null key take the inherited path.
    if (!key || (key->mKey.mCode & KeyCode::kCtrl) == 0)
        return LTestModuleView::OnTabKey(key);
    RCPtr<LControl> keep(this);
    LControl* holder = PageHolder();
    if (holder == nullptr)
    {
        // Outside the configurations the views are built for (no page, so no page holder to
        // ask): the key climbs on as from a plain panel.
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineTabKeyNoPage);
        return LTestModuleView::OnTabKey(key);
    }
    // An enabled holder means the focus is on the page level.
    if (holder->IsEnabled(true))
    {
        // The focus may be inside a page: Ctrl+Tab acts as Escape.
        const RCPtr<LKeyParam> escape(new LKeyParam(KeyCode(VirtualKey(kEscapeVirtualKey), 0), 1));
        return OnUnhandledChildKey(escape);
    }
    LControl* parent = GetParent();
    // Only a view whose parent is the top-level control rewrites the key.
    if (parent != nullptr && parent == parent->GetTopLevelControl())
    {
        // On the top-level tab buttons Ctrl+(Shift+)Tab moves like (Shift+)Tab: the Tab character,
        // made by the Tab navigation, from the control the key came from.
        const bool shift = (key->mKey.mCode & KeyCode::kShift) != 0;
        const RCPtr<LKeyParam> tab(
            new LKeyParam(KeyCode(static_cast<std::uint16_t>(kTabCharacter), shift ? kModifierShift : 0), 0));
        const std::uint32_t pathCount = key->mPath.GetCount();
        if (pathCount > 0)
            tab->mPath.Append(key->mPath[pathCount - 1]);
        return LTestModuleView::OnTabKey(tab);
    }
    // Below the top level: the panel appends the view and hands the key to the enclosing view.
    return LTestModuleView::OnTabKey(key);
}

// ---------------------------------------------------------------- handlers

NotificationHandlerResultCode LTabControlTestModuleView::OnTabBecomingUnselected(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    // A payload of another type, or an old index outside the tabs, is logged and ignored.
    const auto* params = dynamic_cast<const LTabBecomingUnselectedParams*>(notification->GetPayload().Get());
    if (params == nullptr)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineUnselectedNoParams);
        return 1;
    }
    const std::int32_t oldIndex = params->mOldIndex;
    RCPtr<LControl> page;
    if (mTabControlRCPtr && oldIndex >= 0 && oldIndex < mTabControlRCPtr->GetTabCount())
        page = mTabControlRCPtr->GetPage(static_cast<std::uint32_t>(oldIndex));
    if (!page)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineUnselectedNoPage);
        return 1;
    }
    if (LControl* holder = page->GetParent())
    {
        HolderFocusMove move(mHolderFocusMoves);
        // The holder is disabled inside a counted scope, so the focus it gives up selects no tab
        // while the old tab is being left.
        holder->SetEnabled(false);
    }
    gDebugTracer.TraceLine(-1, kBecomingUnselectedTrace, oldIndex, page->GetName().GetCString());
    return 1;
}

NotificationHandlerResultCode LTabControlTestModuleView::OnTabButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                           const ConstRCPtr<LNotification>& notification)
{
    // The payload is the clicked button; its name names both the tab and the page, which are found
    // by it.
    LButton* button = dynamic_cast<LButton*>(notification->GetPayload().Get());
    if (button == nullptr)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineClickNotAButton);
        return 1;
    }
    if (!mTabControlRCPtr)
        return 1;
    RCPtr<LControl> keep(this);
    // The button is kept alive while selecting the tab may change the focus and the controls
    // around it.
    const RCPtr<LControl> keepButton(button);
    const String name = button->GetName();
    mTabControlRCPtr->SelectTabByName(name);
    if (const RCPtr<LControl> page = mTabControlRCPtr->GetPageByName(name))
    {
        // A click enters the page at once: the holder is enabled, then the page is focused, unlike
        // a keyboard walk over the buttons.
        if (LControl* holder = page->GetParent())
            holder->SetEnabled(true);
        page->SetFocus(true);
    }
    UpdateTabButtons();
    return 1;
}

NotificationHandlerResultCode LTabControlTestModuleView::OnImportStarted(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>&)
{
    // Set from the start to the finish of an import; OnChildTestResult does not move pages while
    // it is set.
    mImportInProgress = true;
    return 1;
}

NotificationHandlerResultCode LTabControlTestModuleView::OnImportFinished(const RCPtr<LNotificationDistributor>&,
                                                                         const ConstRCPtr<LNotification>&)
{
    mImportInProgress = false;
    return 1;
}

NotificationHandlerResultCode LTabControlTestModuleView::OnTabButtonFocusChanged(
    const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification)
{
    LButton* button = dynamic_cast<LButton*>(from.Get());
    if (button == nullptr)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineFocusNotAButton);
        return 1;
    }
    const auto* conditions = dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get());
    if (conditions == nullptr)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineFocusNoConditions);
        return 1;
    }
    // Only a change from lacking to having the focus counts; losing it, or a repeat while the
    // focus is already held, does nothing.
    const bool gained = (conditions->mNewConditions & kHasFocus) != 0 && (conditions->mOldConditions & kHasFocus) == 0;
    if (!gained)
        return 1;
    RCPtr<LControl> keep(this);
    // The keyboard walking the buttons shows each page without entering it (the holder stays as it
    // is); a focus move the view's own holder change caused selects nothing.
    if (mHolderFocusMoves == 0 && mTabControlRCPtr && button->GetName() != mTabControlRCPtr->GetSelectedTabName())
        mTabControlRCPtr->SelectTabByName(button->GetName());
    // Refreshed on each gain, including the counted ones, so the buttons follow the current
    // selection.
    UpdateTabButtons();
    return 1;
}

} // namespace QZ
