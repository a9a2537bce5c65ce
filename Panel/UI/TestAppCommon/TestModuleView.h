#pragma once
// QZ::LTestModuleView: the base of every test view. It is a panel that is at the same
// time a test module: it keeps a list of child test modules, reports the combination of their
// results as its own, resets them, and re-announces every result a child delivers as a change of
// its own result, inside the child's delivery. So a leaf's change reaches the top of the view tree
// within one synchronous call chain, each view having recomputed its result when its parent asks.
//
// The children are found once, in Initialize (GetChildTestModules: every descendant control that is
// a test module, in pre-order, at every depth, also below descendants that are views themselves);
// later changes come only through AddChildTestModule and RemoveChildTestModule. A nested view and
// the labels below it are therefore both children, and one label change reaches the outer view
// twice: directly and through the nested view.
//
// Two notification distributors: the control base derives from QZ::LNotificationDistributor
// directly and QZ::ITestModule virtually, so a view carries two distributor parts. A module's
// result is announced through its ITestModule part, and that is the one parents (and anybody else
// who wants to hear of results) register with: TestResultDistributor below names it. The control
// part carries the control notifications (conditions, clicks) as for every control. GCC warns of
// the ITestModule part ("inaccessible due to ambiguity") at every class that is a control and a
// test module; such classes are defined between QZ_TEST_MODULE_CONTROLS_BEGIN and
// QZ_TEST_MODULE_CONTROLS_END, which silence that one warning for them.
//
// Subclasses choose which modules are children (GetChildTestModules), how results combine
// (GetTestResult) and what a child's report does before the view re-announces (OnChildTestResult);
// the tab-control test view (TabControlTestModuleView.h) is the main one.
//
// Creator: QZ::CreateControlT<QZ::LTestModuleView> (instantiated in TestModuleView.cpp).
// Message thread only, as every control; a child's delivery is handled on the delivering thread.

#include "Panel/Engine/TestAppCommon/TestModule.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>

// Around the definitions of classes that are controls and test modules (see above).
#define QZ_TEST_MODULE_CONTROLS_BEGIN                                                                        \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winaccessible-base\"")
#define QZ_TEST_MODULE_CONTROLS_END _Pragma("GCC diagnostic pop")

namespace QZ {

namespace TestModuleViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/TestModuleView";
constexpr int kLineInitialize = 25;        // the panel's Initialize failed
constexpr int kLineNoHandlerTable = 28;    // no handler table after making it
constexpr int kLineAppendFailed = 63;      // AddChildTestModule: the list refused the child
constexpr int kLineUnsubscribe = 77;       // RemoveChildTestModule: the unsubscription failed
constexpr int kLineRemoveFailed = 80;      // RemoveChildTestModule: the removal failed
constexpr int kLineUnsubscribeAll = 91;    // RemoveAllChildTestModules: an unsubscription failed
} // namespace TestModuleViewTexts

// The distributor through which the module announces "NID_NEW_TEST_MODULE_TEST_RESULT" (its
// ITestModule part): register here to hear a module's results. Empty for an empty module.
RCPtr<LNotificationDistributor> TestResultDistributor(ITestModule* module);
inline RCPtr<LNotificationDistributor> TestResultDistributor(const RCPtr<ITestModule>& module)
{
    return TestResultDistributor(module.Get());
}

QZ_TEST_MODULE_CONTROLS_BEGIN
class LTestModuleView : public LPanel, public ITestModule
{
public:
    LTestModuleView(LControl* parent, const String& name);
    ~LTestModuleView() override;

    // --- the test module ---
    // The combination of the children's results (ITestModule::CombineTestResults: only enabled
    // children count; any failed gives failed, else anything untested, testing or inconclusive
    // gives untested, else passed; no child gives untested).
    TestResult GetTestResult() override;
    // Resets every child in list order, then announces the view's own result (empty details).
    void ResetTest() override;

    // --- own virtual operations, in slot order ---
    // Resets the children whose result is failed (on a copy of the list); the others are left and
    // the view announces nothing itself: each reset child reports for itself.
    virtual void ResetFailedSubtests();
    // Empties the list, then appends every descendant control that is a test module, in the order
    // of CollectDescendants (pre-order, children in storage order, every depth).
    virtual void GetChildTestModules(RCPtrArray<ITestModule>& list);
    // Appends the child and subscribes to its results: 0 subscribed, 1 subscribed already (a child
    // added twice is listed twice and subscribed once), 0x80000003 for an empty child, 0x80000008
    // when the list or the registration refuses (the list's refusal asserted, line 63).
    virtual QZRESULT AddChildTestModule(const RCPtr<ITestModule>& child);
    // 1 when the module is not listed (nothing changes); else unsubscribes (a failure is asserted,
    // line 77, and returned with the child still listed), removes its first occurrence and returns
    // the number of children left.
    virtual QZRESULT RemoveChildTestModule(const RCPtr<ITestModule>& child);
    // Unsubscribes from every child in list order (failures asserted, line 91, the loop goes on),
    // then empties the list: 0, or 0x80000008 when it could not be emptied.
    virtual QZRESULT RemoveAllChildTestModules();
    // Called when a child has announced a result, before the view announces its own; the child is
    // empty when the sender was not a test module. Empty here.
    virtual void OnChildTestResult(const RCPtr<ITestModule>& child);

    // --- control operations ---
    // The panel's Initialize, then the handler table and the child list (built once).
    QZRESULT Initialize() override;
    // RemoveAllChildTestModules, then the panel's Destroy: nothing a child announces reaches the
    // view afterwards.
    QZRESULT Destroy() override;
    // The listeners of the view's results (its ITestModule part) are asked to let go as well as
    // those of its control part, so that a view held only by registrations is freed.
    QZRESULT RemoveContainedReferences() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LTestModuleView, QZ::LPanel, mCreated)

    // --- helpers ---
    // 1 when subscribed already; else binds HandleChildTestResult to the child's result
    // distributor: 0, 0x80000003 for an empty child, 0x80000008 when the registration fails.
    QZRESULT SubscribeToChildTestResult(const RCPtr<ITestModule>& child);
    // 1 when not subscribed; else ends the registration and erases the binding: the
    // unregistration's result, or 0x80000008 when no binding was erased.
    QZRESULT UnsubscribeFromChildTestResult(const RCPtr<ITestModule>& child);
    // A child's "NID_NEW_TEST_MODULE_TEST_RESULT": OnChildTestResult, then the view's own
    // announcement, at once; 1 (handled).
    NotificationHandlerResultCode HandleChildTestResult(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification);

    // The children as listed (a copy holds its own references).
    const RCPtrArray<ITestModule>& GetChildTestModuleList() const { return mChildTestModules; }

protected:
    RCPtr<LNotificationHandler<LTestModuleView>> mNotificationHandlerRCPtr;
    RCPtrArray<ITestModule> mChildTestModules;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LTestModuleView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
