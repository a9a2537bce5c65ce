// The versions page over the parameter model: the labels show what the version bindings read
// (on a worker, delivered through the "application" center) when the focus enters the page, a
// visible reset refreshes and a hidden one does not, and the verdict is the panel's, routed at the
// page's own id.
#include "Panel/UI/TestAppCommon/VersionsTestView.h"

#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/UI/TestAppCommon/SkinText.h"

#include "AssertionRecorder.h"
#include "ValueRoadFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kVersionFirstID;

constexpr const char* kSource = "Panel/UI/TestAppCommon/VersionsTestView";

// The text a binding reads now, by label name.
std::string BindingText(const char* labelName)
{
    const QZ::RCPtrArray<QZ::LIVersionInfoBinding> bindings = QZ::GetVersionInfoBindingFactory().CreateBindings();
    for (std::uint32_t i = 0; i < bindings.GetCount(); ++i)
        if (bindings.GetAt(i)->GetLabelName() == String(labelName))
        {
            String text;
            bindings.GetAt(i)->GetValueText(text);
            return text.GetCString();
        }
    return "<no binding>";
}

class VersionsPage : public QZTest::ValueRoadTest
{
protected:
    VersionsPage()
        : ValueRoadTest(true, true)
    {
    }
    void SetUp() override
    {
        QZTest::AssertionRecorder asserts;
        ASSERT_TRUE(ShowMain(true, {QZTest::Skin("Framework.Label", "testAppVersionLabel", 220, 10, 230, 24).Looks("versionLabel")
                                        .Text("LABEL", "Test app %s (%d%%)"),
                                    QZTest::Skin("Framework.Label", "linuxKernelVersionLabel", 220, 40, 230, 24).Looks("versionLabel")
                                        .Text("LABEL", "Kernel: %s")}))
            << SkinError();
        mPage = Find<QZ::LVersionsTestView>("viewDevice/versionTest");
        ASSERT_TRUE(mPage);
        Settle();
        mMissingLabelAsserts = 0;
        for (const auto& record : asserts.Records())
            mMissingLabelAsserts += record.path == kSource && record.line == 108 ? 1 : 0;
    }
    void Settle()
    {
        mPage->WaitForRefreshes();
        mModel->Settle();
    }
    std::string Text(const char* name) { return mPage->FindChildByName(String(name))->GetText().GetCString(); }

    RCPtr<QZ::LVersionsTestView> mPage;
    int mMissingLabelAsserts = 0;
};

TEST_F(VersionsPage, TheFocusEnteringThePageFillsTheLabelsLiterally)
{
    ASSERT_TRUE(mPage->ContainsFocus()) << "the window's first tab stop is on the page: " << FocusedName();
    EXPECT_EQ(QZ::FillSkinText(String("Test app %s (%d%%)"), {String(BindingText("testAppVersionLabel").c_str())})
                  .GetCString(),
              Text("testAppVersionLabel"));
    EXPECT_EQ("Kernel: " + BindingText("linuxKernelVersionLabel"), Text("linuxKernelVersionLabel"));
    EXPECT_EQ(10, mMissingLabelAsserts) << "one per binding whose label the skin lacks";
    Picture("versions");
}

TEST_F(VersionsPage, AHiddenResetResetsTheVerdictWithoutReading)
{
    mPage->FindChildByName(String("testAppVersionLabel"))->SetText(String("stale"));
    mPage->SetVisible(false);
    mPage->ResetTest();
    Settle();
    EXPECT_EQ("stale", Text("testAppVersionLabel"));
    mPage->SetVisible(true);
    mPage->ResetTest();
    Settle();
    EXPECT_NE("stale", Text("testAppVersionLabel")) << "a visible reset reads again";
}

TEST_F(VersionsPage, TheVerdictIsThePanelsAtThePagesId)
{
    EXPECT_EQ(kVersionFirstID, mPanel->GetFirstParamID());
    EXPECT_EQ(mPanel.Get(), static_cast<QZ::LManualVerificationTestPanel*>(
                                dynamic_cast<QZ::LManualVerificationTestPanel*>(mPage->GetManualVerificationTest().Get())));
    Click(*mPanel->FindChildByName(String("passButton")));
    Settle();
    EXPECT_EQ(2, mPage->GetTestResult());
    Click(*mPanel->FindChildByName(String("failButton")));
    Settle();
    EXPECT_EQ(1, mPage->GetTestResult());
    Picture("failed");
    mPage->ResetTest();
    Settle();
    EXPECT_EQ(0, mPage->GetTestResult());
}

} // namespace
