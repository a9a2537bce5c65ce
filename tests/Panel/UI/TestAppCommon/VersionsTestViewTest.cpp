// The versions page over the parameter model: the labels show what the version bindings read
// (on a worker, delivered through the "application" center) when the focus enters the page, a
// visible reset refreshes and a hidden one does not, and the verdict is the panel's, routed at the
// page's own id.
#include "Panel/UI/TestAppCommon/VersionsTestView.h"

#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/UI/TestAppCommon/SkinText.h"
#include "QZFramework/ControlBase/ConditionsParam.h"

#include "AssertionRecorder.h"
#include "ValueRoadFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kVersionFirstID;

constexpr const char* kVersionsTestViewSource = "Panel/UI/TestAppCommon/VersionsTestView";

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
            mMissingLabelAsserts += record.path == kVersionsTestViewSource && record.line == 108 ? 1 : 0;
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

// Which focus changes read the labels again: the page gaining the focus or a focused descendant
// (from outside, or from the page itself into a control inside it) reads them; a move between
// controls inside the page, losing the focus and other condition changes do not.
TEST_F(VersionsPage, GainingTheFocusReadsAgainAndAMoveInsideDoesNot)
{
    struct Change
    {
        const char* what;
        std::int32_t from;
        std::int32_t to;
        bool read;
    };
    const std::int32_t has = QZ::LControl::kHasFocus;
    const std::int32_t contains = QZ::LControl::kContainsFocus;
    const std::int32_t visible = 0x800;
    const Change changes[] = {
        {"the page gets the focus", visible, visible | has, true},
        {"a control inside gets it from outside", visible, visible | contains, true},
        {"from the page into a control inside", visible | has, visible | contains, true},
        {"between controls inside", visible | contains, visible | contains, false},
        {"the focus leaves the page", visible | contains, visible, false},
        {"another condition", visible | contains, visible | contains | 0x4, false},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        mPage->FindChildByName(String("testAppVersionLabel"))->SetText(String("stale"));
        mPage->OnConditionsChanged(QZ::RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(c.from, c.to, 0, 0)));
        Settle();
        EXPECT_EQ(c.read, Text("testAppVersionLabel") != "stale");
    }

    // In the window: a move from the pass button to the fail button stays inside the page.
    auto& pass = *mPanel->FindChildByName(String("passButton"));
    auto& fail = *mPanel->FindChildByName(String("failButton"));
    pass.SetFocus();
    Settle();
    ASSERT_EQ(&pass, Focused());
    mPage->FindChildByName(String("testAppVersionLabel"))->SetText(String("stale"));
    fail.SetFocus();
    ASSERT_EQ(&fail, Focused());
    Settle();
    EXPECT_EQ("stale", Text("testAppVersionLabel"));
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
    Picture("passed");
    Click(*mPanel->FindChildByName(String("failButton")));
    Settle();
    EXPECT_EQ(1, mPage->GetTestResult());
    Picture("failed");
    mPage->ResetTest();
    Settle();
    EXPECT_EQ(0, mPage->GetTestResult());
}

} // namespace
