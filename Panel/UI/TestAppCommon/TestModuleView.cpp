// The test module view: the child list, its subscriptions, the combination and the re-announcement.
#include "Panel/UI/TestAppCommon/TestModuleView.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <vector>

namespace QZ {

using namespace TestModuleViewTexts;

// The counted-pointer array of child test modules.
template class ConstRCPtrArray<ITestModule, 1u, 0u>;
template class RCPtrArray<ITestModule, 1u, 0u>;

// Explicit instantiation that the header's extern template declaration refers to, so the creator
// is compiled in this unit only.
template void CreateControlT<LTestModuleView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

RCPtr<LNotificationDistributor> TestResultDistributor(ITestModule* module)
{
    // An upcast through the ITestModule base, so the result is the module's own distributor part
    // rather than the control base's; a null module gives an empty pointer.
    return RCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(module));
}

// The handler table is made only in Initialize; until then SubscribeToChildTestResult answers
// kResultFailed.
LTestModuleView::LTestModuleView(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LTestModuleView::~LTestModuleView() = default;

// ---------------------------------------------------------------- the test module

ITestModule::TestResult LTestModuleView::GetTestResult()
{
    return CombineTestResults(mChildTestModules);
}

void LTestModuleView::ResetTest()
{
    // Holds a reference so that the view outlives the loop even if a reset, through announcements,
    // drops every other reference to it.
    RCPtr<LControl> keep(this);
    // A child's reset may announce, and the announcement may reach code that changes the list.
    const RCPtrArray<ITestModule> children(mChildTestModules);
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (ITestModule* child = children.GetAt(i).Get())
            child->ResetTest();
    // One announcement after all the resets, so listeners recombine once more against the finished
    // state.
    NotifyTestResultChanged(Variant());
}

void LTestModuleView::ResetFailedSubtests()
{
    RCPtr<LControl> keep(this);
    const RCPtrArray<ITestModule> children(mChildTestModules);
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    {
        ITestModule* child = children.GetAt(i).Get();
        // A nested view answers its combined result here, so one failed label below it makes the
        // whole nested view reset.
        if (child != nullptr && child->GetTestResult() == kTestResultFailed)
            child->ResetTest();
    }
}

// ---------------------------------------------------------------- the child list

void LTestModuleView::GetChildTestModules(RCPtrArray<ITestModule>& list)
{
    list.SetCount(0);
    std::vector<RCPtr<LControl>> descendants;
    // Collects descendants at every depth; the dynamic_cast keeps only those that implement
    // ITestModule.
    CollectDescendants(descendants);
    for (const RCPtr<LControl>& control : descendants)
        if (ITestModule* module = dynamic_cast<ITestModule*>(control.Get()))
            list.Append(RCPtr<ITestModule>(module));
}

QZRESULT LTestModuleView::AddChildTestModule(const RCPtr<ITestModule>& child)
{
    // The child is appended before subscribing. When the subscription then fails, or the child is
    // empty, that result is returned with the child already listed.
    if (mChildTestModules.Append(child) < 0)
    {
        LogAssertion(TestModuleViewTexts::kSourcePath, kLineAppendFailed);
        return kResultFailed;
    }
    return SubscribeToChildTestResult(child);
}

QZRESULT LTestModuleView::RemoveChildTestModule(const RCPtr<ITestModule>& child)
{
    std::uint32_t index = 0;
    while (index < mChildTestModules.GetCount() && mChildTestModules.GetAt(index).Get() != child.Get())
        ++index;
    if (index == mChildTestModules.GetCount())
        return 1;
    // For a child listed twice, this first removal ends the only subscription, and the remaining
    // entry stays listed without one.
    const QZRESULT unsubscribed = UnsubscribeFromChildTestResult(child);
    if (unsubscribed < 0)
    {
        LogAssertion(TestModuleViewTexts::kSourcePath, kLineUnsubscribe);
        return unsubscribed;
    }
    // RemoveItems answers the count left: three children with one removed gives 2.
    const QZRESULT left = mChildTestModules.RemoveItems(index, 1);
    if (left < 0)
        LogAssertion(TestModuleViewTexts::kSourcePath, kLineRemoveFailed);
    return left;
}

QZRESULT LTestModuleView::RemoveAllChildTestModules()
{
    // A child listed twice is unsubscribed at its first entry. At the second entry no handler is
    // found, the answer is 1, and nothing is asserted.
    for (std::uint32_t i = 0; i < mChildTestModules.GetCount(); ++i)
        if (UnsubscribeFromChildTestResult(mChildTestModules.GetAt(i)) < 0)
            LogAssertion(TestModuleViewTexts::kSourcePath, kLineUnsubscribeAll);
    return mChildTestModules.Clear();
}

void LTestModuleView::OnChildTestResult(const RCPtr<ITestModule>&)
{
}

// ---------------------------------------------------------------- subscriptions

QZRESULT LTestModuleView::SubscribeToChildTestResult(const RCPtr<ITestModule>& child)
{
    if (!child)
        return kResultInvalidArgument;
    if (!mNotificationHandlerRCPtr)
        return kResultFailed;
    const RCPtr<LNotificationDistributor> sender = TestResultDistributor(child);
    // Checked first so that a child added twice gets one binding, and so one announcement per
    // result.
    if (mNotificationHandlerRCPtr->HasHandler(sender, NID_NEW_TEST_MODULE_TEST_RESULT) != 0)
        return 1;
    return mNotificationHandlerRCPtr->AddHandler(&LTestModuleView::HandleChildTestResult, sender,
                                                 NID_NEW_TEST_MODULE_TEST_RESULT, 0);
}

QZRESULT LTestModuleView::UnsubscribeFromChildTestResult(const RCPtr<ITestModule>& child)
{
    const RCPtr<LNotificationDistributor> sender = TestResultDistributor(child);
    if (!mNotificationHandlerRCPtr || mNotificationHandlerRCPtr->HasHandler(sender, NID_NEW_TEST_MODULE_TEST_RESULT) == 0)
        return 1;
    // The client's own unregistration, then the binding: the view's other levels keep theirs.
    return mNotificationHandlerRCPtr->UnregisterHandler(sender, NID_NEW_TEST_MODULE_TEST_RESULT);
}

NotificationHandlerResultCode LTestModuleView::HandleChildTestResult(const RCPtr<LNotificationDistributor>& from,
                                                                     const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    // Empty when the sender is not a test module; OnChildTestResult is called anyway.
    const RCPtr<ITestModule> child(dynamic_cast<ITestModule*>(from.Get()));
    OnChildTestResult(child);
    NotifyTestResultChanged(Variant());
    return 1;
}

// ---------------------------------------------------------------- creation and teardown

QZRESULT LTestModuleView::Initialize()
{
    const QZRESULT base = LPanel::Initialize();
    if (base < 0)
    {
        LogAssertion(TestModuleViewTexts::kSourcePath, TestModuleViewTexts::kLineInitialize);
        return base;
    }
    // Made before the child list is built, because AddChildTestModule needs it to subscribe.
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LTestModuleView>>(new LNotificationHandler<LTestModuleView>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, TestModuleViewTexts::kSourcePath,
        TestModuleViewTexts::kLineNoHandlerTable);
    RCPtrArray<ITestModule> children;
    GetChildTestModules(children);
    // Each result of AddChildTestModule is dropped, so Initialize answers the panel's result even
    // when a child could not be added.
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        AddChildTestModule(children.GetAt(i));
    return base;
}

QZRESULT LTestModuleView::Destroy()
{
    // Unsubscribes first, so no child's delivery reaches the view while the panel tears down.
    RemoveAllChildTestModules();
    return LPanel::Destroy();
}

QZRESULT LTestModuleView::RemoveContainedReferences()
{
    // Qualified with ITestModule so that the shutdown reaches the listeners of the module part;
    // the panel's call covers the control part.
    ITestModule::NotifyClientsOfShutdown();
    return LPanel::RemoveContainedReferences();
}

} // namespace QZ
