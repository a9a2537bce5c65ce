/*
 * Checks the static result helpers of ITestModule and how a changed result travels up a tree of
 * modules. FoldTestResults gets arrays built from raw codes, and CombineTestResults gets module
 * arrays whose members are enabled or disabled. The Module class below re-announces any child
 * result it hears, so an announcement at a leaf reaches every ancestor within one call.
 */
#include "Panel/Engine/TestAppCommon/TestModule.h"

#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::ITestModule;
using QZ::RCPtr;
using Result = ITestModule::TestResult;

constexpr const char* kTestModuleSource = "Panel/Engine/TestAppCommon/TestModule";

// Casts each int as it is, so codes outside the known results reach Fold too.
QZ::Array<Result> ResultsOf(std::initializer_list<int> codes)
{
    QZ::Array<Result> results;
    for (const int code : codes)
        results.Append(static_cast<Result>(code));
    return results;
}

TEST(TestModuleTest, FoldKnowsOnlyFailedPassedAndUntested)
{
    struct Case
    {
        std::initializer_list<int> codes;
        int folded;
        bool asserts;
    };
    // Any 1 folds to 1, all 2 fold to 2, anything else folds to 0; a code outside 0 to 4, such as
    // 9 or -1, asserts but still takes part.
    const Case cases[] = {
        {{2, 2, 2}, 2, false}, {{2, 1, 3}, 1, false}, {{2, 3}, 0, false}, {{2, 4}, 0, false},
        {{0}, 0, false}, {{1, 0, 4}, 1, false}, {{2, 9}, 0, true}, {{1, -1}, 1, true},
    };
    for (const Case& c : cases) {
        QZTest::AssertionRecorder asserts;
        Result out = ITestModule::kTestResultTesting;
        EXPECT_TRUE(ITestModule::FoldTestResults(ResultsOf(c.codes), out));
        EXPECT_EQ(c.folded, out) << ::testing::PrintToString(std::vector<int>(c.codes));
        EXPECT_EQ(c.asserts, asserts.Fired(kTestModuleSource, 120));
    }
    Result untouched = ITestModule::kTestResultInconclusive;
    // An empty array returns false and leaves the output as it was.
    EXPECT_FALSE(ITestModule::FoldTestResults(ResultsOf({}), untouched));
    EXPECT_EQ(ITestModule::kTestResultInconclusive, untouched);
}

// A module with a fixed result that, as a parent view does, announces its own result again when a
// child announces one; it records the results it hears of.
class Module : public ITestModule, public QZ::LNotificationClient
{
public:
    explicit Module(Result result)
        : mResult(result)
    {
    }
    Result GetTestResult() override
    {
        // With children the result is their combination; the fixed result only answers for a leaf.
        return mChildren.GetCount() > 0 ? CombineTestResults(mChildren) : mResult;
    }
    void ResetTest() override { mResult = kTestResultUntested; }

    void Adopt(const RCPtr<Module>& child)
    {
        mChildren.Append(RCPtr<ITestModule>(child));
        // Registering with the child as distributor means the child's announcements arrive in
        // ReceiveNotification.
        RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(child), QZ::NID_NEW_TEST_MODULE_TEST_RESULT);
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* data = dynamic_cast<const QZ::LTestResultNotificationData*>(notification->GetPayload().Get());
        // Records "result/details", for instance "2/7" for a passed announcement with details 7.
        heard.push_back(std::to_string(data->mResult) + "/" + std::to_string(data->mDetails.GetInt32()));
        // Passes the child's details on, announcing this module's own, possibly combined, result
        // to its listeners.
        NotifyTestResultChanged(data->mDetails);
        return 1;
    }
    QZ::QZRESULT RemoveContainedReferences() override
    {
        // Announces shutdown to listeners before dropping its own registrations.
        NotifyClientsOfShutdown();
        return LNotificationClient::RemoveContainedReferences();
    }

    Result mResult;
    QZ::RCPtrArray<ITestModule> mChildren;
    std::vector<std::string> heard;
};

RCPtr<Module> MakeModule(Result result = ITestModule::kTestResultUntested)
{
    return RCPtr<Module>(new Module(result));
}

TEST(TestModuleTest, CombinationLeavesDisabledChildrenOut)
{
    RCPtr<Module> passed = MakeModule(ITestModule::kTestResultPassed);
    RCPtr<Module> failed = MakeModule(ITestModule::kTestResultFailed);
    QZ::RCPtrArray<ITestModule> children;
    // An empty array combines to untested.
    EXPECT_EQ(ITestModule::kTestResultUntested, ITestModule::CombineTestResults(children));
    children.Append(RCPtr<ITestModule>(passed));
    children.Append(RCPtr<ITestModule>(failed));
    // A failed child outweighs a passed one.
    EXPECT_EQ(ITestModule::kTestResultFailed, ITestModule::CombineTestResults(children));
    failed->SetTestEnabled(false);
    // A disabled child is left out, so only the passed one counts; with both disabled the result
    // is untested again.
    EXPECT_EQ(ITestModule::kTestResultPassed, ITestModule::CombineTestResults(children));
    passed->SetTestEnabled(false);
    EXPECT_EQ(ITestModule::kTestResultUntested, ITestModule::CombineTestResults(children));
    // Modules start enabled.
    EXPECT_TRUE(MakeModule()->IsTestEnabled());
}

// A changed result climbs the whole tree before NotifyTestResultChanged returns.
TEST(TestModuleTest, AChangedResultReachesTheTopAtOnce)
{
    RCPtr<Module> leaf = MakeModule(ITestModule::kTestResultPassed);
    RCPtr<Module> page = MakeModule();
    RCPtr<Module> view = MakeModule();
    page->Adopt(leaf);
    view->Adopt(page);
    // With no listener, the top's announcement answers 1; the leaf's, which page hears, answers 0.
    EXPECT_EQ(1, view->NotifyTestResultChanged(QZ::Variant(5))) << "nobody listens to the top";

    EXPECT_EQ(0, leaf->NotifyTestResultChanged(QZ::Variant(7)));
    // Page hears the leaf's passed result (2); its own result combines that one child, so view
    // hears 2 as well, with the same details.
    EXPECT_EQ(std::vector<std::string>({"2/7"}), page->heard);
    EXPECT_EQ(std::vector<std::string>({"2/7"}), view->heard);

    // Changing the leaf to failed turns both combined results into 1, and the details 8 travel up
    // unchanged.
    leaf->mResult = ITestModule::kTestResultFailed;
    leaf->NotifyTestResultChanged(QZ::Variant(8));
    EXPECT_EQ("1/8", view->heard.back());

    // Removes the registrations on the children before the modules are released.
    page->UnregisterAll();
    view->UnregisterAll();
}

} // namespace
