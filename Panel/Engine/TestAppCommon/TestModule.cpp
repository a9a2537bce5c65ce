/*
 * Supplies the shared behaviour of test modules: posting a result-changed notification with the
 * current result and the caller's details, and reducing several results to one. FoldTestResults
 * holds the precedence rule. CombineTestResults feeds it the results of enabled children.
 * CombineParameterTestResults feeds it results read, through the root module engine, as parameters
 * of a module.
 */
#include "Panel/Engine/TestAppCommon/TestModule.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {
namespace {

constexpr const char* kTestModuleSourcePath = "Panel/Engine/TestAppCommon/TestModule";
constexpr int kTestModuleLineNoEngine = 82;
constexpr int kLineReadFailed = 91;
constexpr int kLineUnknownResult = 120;

} // namespace

// The list in which the combining operations gather results.
template class Array<ITestModule::TestResult>;

// Modules start enabled, so CombineTestResults counts a new child until it is disabled.
ITestModule::ITestModule()
    : mTestEnabled(true)
{
}

ITestModule::~ITestModule() = default;

QZRESULT ITestModule::NotifyTestResultChanged(const Variant& details)
{
    // The payload pairs the result at the moment of the call with the caller's details.
    const RCPtr<LRefCountedObject> data(new LTestResultNotificationData(GetTestResult(), details));
    return DistributeNotification(LNotification::Create(NID_NEW_TEST_MODULE_TEST_RESULT, data));
}

bool ITestModule::FoldTestResults(const Array<TestResult>& results, TestResult& out)
{
    // Empty input returns false and leaves out unchanged.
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
            LogAssertion(kTestModuleSourcePath, kLineUnknownResult);
            anyUnfinished = true;
            break;
        }
    }
    // Failed outranks unfinished, which outranks passed, and every unfinished result folds to
    // Untested. Example: {Passed, Testing, Failed} gives Failed, {Passed, Inconclusive} gives
    // Untested, and {Passed, Passed} gives Passed.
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
    // Stays Untested when no child is both non-null and enabled, because the fold then returns
    // false without writing.
    TestResult combined = kTestResultUntested;
    FoldTestResults(results, combined);
    return combined;
}

bool ITestModule::CombineParameterTestResults(const RCPtr<LParameterizedModule>& module,
    const Array<unsigned int>& offsets, TestResult& out)
{
    // The module must also be a test module; otherwise the method returns false and leaves out
    // untouched.
    if (dynamic_cast<ITestModule*>(module.Get()) == nullptr)
        return false;
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    if (!engine) {
        LogAssertion(kTestModuleSourcePath, kTestModuleLineNoEngine);
        return false;
    }
    Array<TestResult> results;
    for (std::uint32_t i = 0; i < offsets.GetCount(); ++i) {
        // Example: a first parameter id of 100 with offsets {2, 5} reads parameters 102 and 105.
        const ParamDescriptor descriptor(module->GetFirstParamID() + static_cast<std::int32_t>(offsets.GetAt(i)));
        Variant value;
        if (engine->GetParamValue(descriptor, value) < 0) {
            LogAssertion(kTestModuleSourcePath, kLineReadFailed);
            // A failed read is asserted and the cleared value is appended, so every offset still
            // contributes one result.
            value.Clear();
        }
        results.Append(static_cast<TestResult>(value.GetInt8()));
    }
    return FoldTestResults(results, out);
}

LTestResultNotificationData::LTestResultNotificationData(std::int32_t result, const Variant& details)
    : mResult(result)
    , mDetails(details)
{
}

LTestResultNotificationData::~LTestResultNotificationData() = default;

} // namespace QZ
