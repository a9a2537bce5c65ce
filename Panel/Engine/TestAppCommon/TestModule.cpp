#include "Panel/Engine/TestAppCommon/TestModule.h"

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {
namespace {

constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/TestModule";
constexpr int kLineUnknownResult = 120;

} // namespace

// The list in which the combining operations gather results.
template class Array<ITestModule::TestResult>;

ITestModule::ITestModule()
    : mTestEnabled(true)
{
}

ITestModule::~ITestModule() = default;

QZRESULT ITestModule::NotifyTestResultChanged(const Variant& details)
{
    const RCPtr<LRefCountedObject> data(new LTestResultNotificationData(GetTestResult(), details));
    return DistributeNotification(LNotification::Create(NID_NEW_TEST_MODULE_TEST_RESULT, data));
}

bool ITestModule::FoldTestResults(const Array<TestResult>& results, TestResult& out)
{
    if (results.GetCount() == 0)
        return false;
    bool anyFailed = false;
    bool anyUnfinished = false;
    for (std::uint32_t i = 0; i < results.GetCount(); ++i) {
        switch (results.GetAt(i)) {
        case kTestResultFailed:
            anyFailed = true;
            break;
        case kTestResultPassed:
            break;
        case kTestResultUntested:
        case kTestResultTesting:
        case kTestResultInconclusive:
            anyUnfinished = true;
            break;
        default:
            LogAssertion(kSourcePath, kLineUnknownResult);
            anyUnfinished = true;
            break;
        }
    }
    out = anyFailed ? kTestResultFailed : anyUnfinished ? kTestResultUntested : kTestResultPassed;
    return true;
}

ITestModule::TestResult ITestModule::CombineTestResults(const RCPtrArray<ITestModule>& children)
{
    Array<TestResult> results;
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        ITestModule* child = children.GetAt(i).Get();
        if (child != nullptr && child->IsTestEnabled())
            results.Append(child->GetTestResult());
    }
    TestResult combined = kTestResultUntested;
    FoldTestResults(results, combined);
    return combined;
}

LTestResultNotificationData::LTestResultNotificationData(std::int32_t result, const Variant& details)
    : mResult(result)
    , mDetails(details)
{
}

LTestResultNotificationData::~LTestResultNotificationData() = default;

} // namespace QZ
