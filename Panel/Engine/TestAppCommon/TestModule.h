#pragma once
// A test module is anything on the screen that has a verdict: every test view, every page of a
// tabbed test view, every label that tests one hardware control. QZ::ITestModule gives the
// module's result, resets it, and announces a changed result at once to the modules registered
// with it (its parent view), so results travel up the view tree; it also holds the rule that folds
// several results into one. The views implement it; everything here runs on the message thread.
//
// Test-module results are their own family (0 untested, 1 failed, 2 passed, 3 testing,
// 4 inconclusive), never mixed with the threaded-test codes (ThreadedTest.h) or the engine
// results (TestEngine.h): the views translate.

#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <cstdint>

class LParameterizedModule; // DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface.h

namespace QZ {

class ITestModule : public virtual LNotificationDistributor
{
public:
    enum TestResult : std::int32_t
    {
        kTestResultUntested = 0,
        kTestResultFailed = 1,
        kTestResultPassed = 2,
        kTestResultTesting = 3,
        kTestResultInconclusive = 4,
    };

    // Enabled; nothing else.
    ITestModule();
    ~ITestModule() override;

    virtual TestResult GetTestResult() = 0;
    // Back to untested, children included.
    virtual void ResetTest() = 0;

    // A disabled module is left out of its parent's combination.
    bool IsTestEnabled() const { return mTestEnabled; }
    void SetTestEnabled(bool enabled) { mTestEnabled = enabled; }

    // Delivers "NID_NEW_TEST_MODULE_TEST_RESULT" (a QZ::LTestResultNotificationData with
    // GetTestResult and a copy of details) at once, synchronously, to the clients registered with
    // this module; returns the delivery's result (1 when nobody listens). Message thread only.
    QZRESULT NotifyTestResultChanged(const Variant& details);

    // One failure fails the whole; anything untested, testing or inconclusive makes it untested;
    // only all passed passes. A code outside 0..4 is asserted and counts as untested. False for an
    // empty list (out untouched), else true with the combination in out.
    static bool FoldTestResults(const Array<TestResult>& results, TestResult& out);
    // The fold of the enabled children's results, in list order; untested when none is enabled.
    static TestResult CombineTestResults(const RCPtrArray<ITestModule>& children);
    // The fold of the results stored in the module's parameters at the offsets (from its first
    // id), read through the application's root-module engine: false when the module is not a test
    // module, there is no engine (asserted) or no offset is given. A failed read is asserted and
    // counts as untested.
    static bool CombineParameterTestResults(const RCPtr<LParameterizedModule>& module,
        const Array<unsigned int>& offsets, TestResult& out);

private:
    bool mTestEnabled;
};

// Payload of "NID_NEW_TEST_MODULE_TEST_RESULT".
class LTestResultNotificationData : public virtual LRefCountedObject
{
public:
    LTestResultNotificationData(std::int32_t result, const Variant& details);
    ~LTestResultNotificationData() override;

    std::int32_t mResult;
    Variant mDetails;
};

} // namespace QZ
