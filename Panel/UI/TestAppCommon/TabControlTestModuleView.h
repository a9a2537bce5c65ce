#pragma once
// QZ::LTabControlTestModuleView: the test view whose pages are the tabs of its direct child
// "tabControl". Each page is a test module and a child of the view (only the pages,
// not what lies below them); each tab button, a QZ::LMultiStateButton, shows its page's result,
// plus 4 while the focus may be inside the selected page (its page holder enabled): states 0 to 8.
// When a page passes, the view moves the operator on to the next page after it that is enabled and
// untested, failed or inconclusive (no wrap-around; one level down into a nested tab view), unless
// an import is announced on the "application" center.
//
// Two focus levels: in the page (page holder enabled) or on the row of tab buttons (page holder
// disabled). Escape and Return that nothing inside the page took, and Ctrl+Tab, go from the page to
// the selected tab button; Tab and Shift+Tab walk the buttons, and a button that gains the keyboard
// focus shows its page without entering it; a click on a button (or Return on it) enters the page.
// Ctrl+Tab on the buttons climbs one tab level per press and, at the top (the view's parent is the
// top-level control), moves like Tab among the top-level controls.
//
// Pages and tab buttons correspond by index: the tab control counts SelectTab's index in the
// buttons' tab order and every other index in creation order, so a skin keeps the two the same.
//
// The handler table (HandlerOwners.md): the tab control's "NID_TAB_BECOMING_UNSELECTED" and
// "NID_TAB_BUTTON_CLICKED", the "application" center's import started and finished, and each tab
// button's "NID_HAS_FOCUS_CONDITION_CHANGE"; Initialize throws when it cannot be built.
//
// Creator: QZ::CreateControlT<QZ::LTabControlTestModuleView> (instantiated in the .cpp); the looks
// "TestApp.DiagnosticPage" and "TestApp.CalibrationPage" create it. Message thread only.

#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Controls/TabControl.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdint>

namespace QZ {

namespace TabControlTestModuleViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/TabControlTestModuleView";
// Initialize's exceptions.
constexpr const char* kNoHandlerTable =
    "Runtime Error : Null Pointer : Failed to create notification handler :  : "
    "Panel/UI/TestAppCommon/TabControlTestModuleView : Line 29";
constexpr const char* kNoTabControl =
    "Runtime Error : Null Pointer : Failed to find tab control :  : "
    "Panel/UI/TestAppCommon/TabControlTestModuleView : Line 32";
constexpr int kLineBindBecomingUnselected = 34;
constexpr int kLineBindButtonClicked = 35;
constexpr int kLineBindImportStarted = 37;
constexpr int kLineBindImportFinished = 38;
constexpr int kLineBindTabButton = 44;
// Assertions of the source.
constexpr int kLineNoChild = 95;                 // OnChildTestResult without a child
constexpr int kLineClickNotAButton = 231;        // a tab-button click whose payload is no button
constexpr int kLineFocusNotAButton = 249;        // a focus change from something that is no button
constexpr int kLineFocusNoConditions = 252;      // a focus change without conditions
constexpr int kLineUnselectedNoParams = 325;     // "NID_TAB_BECOMING_UNSELECTED" without its payload
constexpr int kLineUnselectedNoPage = 329;       // ... naming an index without a page
// Assertions of the header (GetTabPage).
constexpr int kLineTabPageNoTabControl = 71;
constexpr int kLineTabPageNoPage = 73;
constexpr int kLineTabPageWrongInterface = 75;
// Assertions of the two open cases (no rule names them; the lines are our own).
constexpr int kLineTabKeyNoPage = 400;           // Ctrl+Tab in a view whose tab control has no page
constexpr int kLineNotAMultiStateButton = 410;   // UpdateTabButtons meets a plain tab button
// Trace lines (level -1).
constexpr const char* kBecomingUnselectedTrace = "TabPage #%d (%s) is becoming Unselected";
constexpr const char* kUnhandledKeyTrace = "LTabControlTestModuleView::OnUnhandledChildKey handling %s";
// Key codes the view compares whole.
constexpr std::int32_t kEscapeKey = 0x201B0000;
constexpr std::int32_t kReturnKey = 0x200D0000;
constexpr std::uint32_t kTabVirtualKey = 9;
constexpr std::uint32_t kEscapeVirtualKey = 0x1B;
// The Tab character the view hands on for Ctrl+Tab at the top level (Shift added from the key).
constexpr std::int32_t kTabCharacter = 9;
constexpr const char* kTabControlName = "tabControl";
} // namespace TabControlTestModuleViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LTabControlTestModuleView : public LTestModuleView
{
public:
    LTabControlTestModuleView(LControl* parent, const String& name);
    ~LTabControlTestModuleView() override;

    // --- own virtual operations, in slot order ---
    // Shows each page's result on its tab button (plus 4 for the selected page while it is
    // enabled with its ancestors). Pages that are not test modules leave their buttons alone; a tab
    // button that is not a multi-state button is skipped with an assertion.
    virtual void UpdateTabButtons();
    // Moves to the first page that is incomplete (enabled module, result 0, 1 or 4); nothing when
    // none is.
    virtual void SelectFirstIncompleteTab();
    // Moves to the first incomplete page after the child's page (from page 0 for an empty child;
    // nothing when the child is no page), and into a nested tab view's first incomplete page. No
    // wrap-around.
    virtual void SelectNextIncompleteTab(const RCPtr<ITestModule>& child);

    // --- the tab control ---
    // A new reference to the cached "tabControl" (empty before the first lookup).
    RCPtr<LTabControl> GetTabControl() const { return mTabControlRCPtr; }
    // Looks "tabControl" up (a direct child of the tab control's class) when none is cached.
    void EnsureTabControl();
    // The page of that tab name as the interface I; empty, with an assertion, when there is no tab
    // control (line 71), no such page (73) or the page is no I (75).
    template <class I>
    RCPtr<I> GetTabPage(const String& tabName);
    // Disables the selected page's holder and gives the focus to the selected tab button.
    void FocusSelectedTabButton();
    bool IsImportInProgress() const { return mImportInProgress; }

    // --- test module view operations ---
    // The module of every page 0 .. tab count - 1 that is a test module, in index order.
    void GetChildTestModules(RCPtrArray<ITestModule>& list) override;
    // Updates the buttons and, when the child passed and no import runs, moves on.
    void OnChildTestResult(const RCPtr<ITestModule>& child) override;

    // --- control operations ---
    // Throws "Runtime Error" without a handler table or "tabControl", "Failed Result" when a
    // binding fails.
    QZRESULT Initialize() override;
    // Tab 0 is shown whenever the tree gets a root window, then the buttons are updated.
    void ProcessRootWindowAquired() override;
    // Escape and Return go to the tab buttons; Tab ends here; anything else climbs on.
    QZRESULT OnUnhandledChildKey(const RCPtr<LKeyParam>& key) override;
    // Ctrl+Tab: from the page to the buttons, from the buttons one level up.
    QZRESULT OnTabKey(const RCPtr<LKeyParam>& key) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LTabControlTestModuleView, QZ::LTestModuleView, mCreated)

    // --- handlers (each returns 1) ---
    NotificationHandlerResultCode OnTabBecomingUnselected(const RCPtr<LNotificationDistributor>& from,
                                                          const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTabButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnImportStarted(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnImportFinished(const RCPtr<LNotificationDistributor>& from,
                                                   const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTabButtonFocusChanged(const RCPtr<LNotificationDistributor>& from,
                                                          const ConstRCPtr<LNotification>& notification);

protected:
    // Page i's module (empty when the page is missing or no test module).
    RCPtr<ITestModule> PageModule(std::int32_t index);
    // The parent of page 0 (the page holder), or null without pages.
    LControl* PageHolder();
    // Enabled module whose result is untested, failed or inconclusive.
    static bool IsIncomplete(ITestModule* module);
    // The shared steps of the two selection operations.
    void MoveToPage(std::int32_t index);

    RCPtr<LNotificationHandler<LTabControlTestModuleView>> mNotificationHandlerRCPtr;
    RCPtr<LTabControl> mTabControlRCPtr;
    bool mImportInProgress = false;
    // While the view itself disables a page holder: the framework then hands the focus to the
    // tab control, which gives it to its first tab button; that move must not select a tab.
    std::int32_t mHolderFocusMoves = 0;
};
QZ_TEST_MODULE_CONTROLS_END

template <class I>
RCPtr<I> LTabControlTestModuleView::GetTabPage(const String& tabName)
{
    using namespace TabControlTestModuleViewTexts;
    EnsureTabControl();
    if (!mTabControlRCPtr)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineTabPageNoTabControl);
        return RCPtr<I>();
    }
    const RCPtr<LControl> page = mTabControlRCPtr->GetPageByName(tabName);
    if (!page)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineTabPageNoPage);
        return RCPtr<I>();
    }
    I* converted = dynamic_cast<I*>(page.Get());
    if (converted == nullptr)
    {
        LogAssertion(TabControlTestModuleViewTexts::kSourcePath, kLineTabPageWrongInterface);
        return RCPtr<I>();
    }
    return RCPtr<I>(converted);
}

extern template void CreateControlT<LTabControlTestModuleView>(RCPtr<IControl>&, IControl*,
                                                               const RCPtr<LControlDescriptor>&);

} // namespace QZ
