#pragma once
// Test modules for the view tests: controls whose result the test sets, standing in for the
// pages and labels of the real views (those keep their results in the parameter model), and a
// listener that records the results a module announces.
//
//   ScriptedPage  a panel that is a test module (a tab page; class key "Test.Page")
//   ScriptedLabel a multi-look label that is a test module (a label that tests one hardware
//                 control; class key "Test.ResultLabel")
//
// Set(result) stores the result and announces it at once, as a real module does when its stored
// value comes back; SetQuietly stores it without a word.

#include "Panel/Engine/TestAppCommon/TestModule.h"
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QZTest {

// The descendant at that index among those that are an I, in tree order; empty past the last.
// Stand-in pages hand out their tested labels this way, wherever their skin places them.
template <class I>
QZ::RCPtr<I> NthDescendantAs(QZ::LControl& owner, std::uint32_t index)
{
    std::vector<QZ::RCPtr<QZ::LControl>> all;
    owner.CollectDescendants(all);
    std::uint32_t at = 0;
    for (const QZ::RCPtr<QZ::LControl>& control : all)
        if (auto* found = dynamic_cast<I*>(control.Get()))
            if (at++ == index)
                return QZ::RCPtr<I>(found);
    return QZ::RCPtr<I>();
}

QZ_TEST_MODULE_CONTROLS_BEGIN
template <class Base>
class ScriptedModule : public Base, public QZ::ITestModule
{
public:
    ScriptedModule(QZ::LControl* parent, const QZ::String& name)
        : Base(parent, name)
    {
    }

    TestResult GetTestResult() override
    {
        ++mResultQueries;
        return mResult;
    }
    void ResetTest() override
    {
        ++mResets;
        Set(kTestResultUntested);
    }

    void Set(int result)
    {
        mResult = static_cast<TestResult>(result);
        NotifyTestResultChanged(QZ::Variant());
    }
    void SetQuietly(int result) { mResult = static_cast<TestResult>(result); }

    // The listeners of the module's results let go too (see LTestModuleView).
    QZ::QZRESULT RemoveContainedReferences() override
    {
        QZ::ITestModule::NotifyClientsOfShutdown();
        return Base::RemoveContainedReferences();
    }

    TestResult mResult = kTestResultUntested;
    int mResets = 0;
    int mResultQueries = 0;
};
QZ_TEST_MODULE_CONTROLS_END

using ScriptedPage = ScriptedModule<QZ::LPanel>;
using ScriptedLabel = ScriptedModule<QZ::LMultiLookLabel>;

// Records every result a module announces ("NID_NEW_TEST_MODULE_TEST_RESULT"), in order; with a
// hook that runs inside the delivery. A counted object: make it with new, hold it in an RCPtr.
class ResultListener : public QZ::LNotificationClient
{
public:
    void Listen(QZ::ITestModule* module)
    {
        RegisterForNotification(QZ::TestResultDistributor(module), QZ::NID_NEW_TEST_MODULE_TEST_RESULT);
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* data = dynamic_cast<const QZ::LTestResultNotificationData*>(notification->GetPayload().Get());
        mResults.push_back(data != nullptr ? data->mResult : -1);
        if (mOnResult)
            mOnResult();
        return 1;
    }
    std::vector<int> mResults;
    std::function<void()> mOnResult;
};

} // namespace QZTest
