// The dialog: standard buttons close it with their result, the closing veto, the result hook.
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControl;
using QZ::LDialog;
using QZ::RCPtr;
using QZ::String;
using QZTest::N;
using QZTest::Node;

// A dialog that counts its result hook.
class CountingDialog : public LDialog
{
public:
    using LDialog::LDialog;
    void OnDialogResult() override { mResults.push_back(mDialogResult); }
    std::vector<std::int32_t> mResults;
};

Node DialogWith(const std::vector<std::string>& buttons)
{
    std::vector<Node> children;
    double x = 0;
    for (const std::string& name : buttons)
    {
        children.push_back(N("Framework.Button", name, x, 60, 30, 20).Looks(14));
        x += 30;
    }
    return N("Test.CountingDialog", "dialog", 0, 0, 300, 100, children).Looks(1);
}

class DialogTest : public QZTest::WidgetTest
{
protected:
    DialogTest() { Register<CountingDialog>("Test.CountingDialog"); }
    static void Click(const RCPtr<LControl>& dialog, const char* name)
    {
        Find(dialog, name)->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));
    }
};

TEST_F(DialogTest, EachStandardButtonClosesWithItsResult)
{
    const std::vector<std::pair<std::string, int>> buttons = {
        {"buttonOK", 1},    {"buttonClose", 1}, {"buttonCancel", 2}, {"buttonAbort", 3},
        {"buttonRetry", 4}, {"buttonIgnore", 5}, {"buttonYes", 6},   {"buttonNo", 7},
    };
    std::vector<std::string> names;
    for (const auto& button : buttons)
        names.push_back(button.first);
    names.push_back("buttonOther");
    RCPtr<CountingDialog> dialog = Make<CountingDialog>(DialogWith(names));
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(dialog.Get(), {QZ::NID_DIALOG_CLOSING, QZ::NID_DIALOG_CLOSED});
    std::vector<std::int32_t> expected;
    for (const auto& button : buttons)
    {
        Click(RCPtr<LControl>(dialog.Get()), button.first.c_str());
        EXPECT_EQ(button.second, dialog->GetDialogResult()) << button.first;
        expected.push_back(button.second);
    }
    EXPECT_TRUE(Find(RCPtr<LControl>(dialog.Get()), "buttonClose")->HasFocus()) << "OK and Close take the focus";
    Click(RCPtr<LControl>(dialog.Get()), "buttonOther");
    EXPECT_EQ(expected, dialog->mResults) << "a child of another name closes nothing";
    EXPECT_EQ(16, static_cast<int>(recorder->mIds.size()));
    EXPECT_EQ(QZ::NID_DIALOG_CLOSING, recorder->mIds[0]);
    EXPECT_EQ(QZ::NID_DIALOG_CLOSED, recorder->mIds[1]);
}

TEST_F(DialogTest, CancelledCloseKeepsTheDialogOpenWithTheRefusedResult)
{
    RCPtr<CountingDialog> dialog = Make<CountingDialog>(DialogWith({"buttonYes", "buttonNo"}));
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->mOnReceive = [](const QZ::ConstRCPtr<QZ::LNotification>& n) {
        if (auto* args = dynamic_cast<QZ::LCancelArgs*>(const_cast<QZ::LRefCountedObject*>(n->GetPayload().Get())))
            args->mCancel = true;
    };
    recorder->Listen(dialog.Get(), {QZ::NID_DIALOG_CLOSING, QZ::NID_DIALOG_CLOSED});
    Click(RCPtr<LControl>(dialog.Get()), "buttonNo");
    EXPECT_EQ(7, dialog->GetDialogResult());
    EXPECT_TRUE(dialog->mResults.empty());
    EXPECT_EQ((std::vector<std::string>{QZ::NID_DIALOG_CLOSING}), recorder->mIds);
}

TEST_F(DialogTest, DialogUnderAParentIsReportedOnceAndStillWorks)
{
    QZTest::AssertionRecorder assertions;
    RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 300, 200, {DialogWith({"buttonCancel"})}));
    EXPECT_EQ(1u, assertions.Records().size()) << QZTest::Describe(assertions.Records());
    EXPECT_TRUE(assertions.Fired(QZ::DialogTexts::kSourcePath, QZ::DialogTexts::kLineHasParent));
    RCPtr<CountingDialog> dialog = Find<CountingDialog>(root, "dialog");
    Click(RCPtr<LControl>(dialog.Get()), "buttonCancel");
    EXPECT_EQ(std::vector<std::int32_t>{2}, dialog->mResults);
}

TEST_F(DialogTest, ShowModalWithoutAWindowAnswersFailure)
{
    RCPtr<CountingDialog> dialog = Make<CountingDialog>(DialogWith({"buttonOK"}));
    EXPECT_EQ(QZ::kResultFailed, dialog->ShowModal());
}

} // namespace
