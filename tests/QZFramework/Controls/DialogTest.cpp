// The dialog: standard buttons close it with their result, the closing veto, the result hook, and
// the modal run in a window of its own.
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "FakeWindowOSServices.h"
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
    // Records mDialogResult each time the result hook runs, so a vetoed close shows up as a
    // missing entry.
    void OnDialogResult() override { mResults.push_back(mDialogResult); }
    std::vector<std::int32_t> mResults;
};

// Buttons are 30 x 20 at y 60, placed left to right from x 0 in steps of 30. For example, the
// third sits at x 60..90 inside a 300 x 100 dialog.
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
    // Registering the creator makes "Test.CountingDialog" nodes build a CountingDialog.
    DialogTest() { Register<CountingDialog>("Test.CountingDialog"); }
    static void Click(const RCPtr<LControl>& dialog, const char* name)
    {
        // Sends the left-click notification straight to the named child, with no mouse events or
        // hit testing.
        Find(dialog, name)->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));
    }
};

TEST_F(DialogTest, EachStandardButtonClosesWithItsResult)
{
    // Each standard button with the result its click must set; OK and Close share 1.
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
    // One dialog takes all eight clicks, so each close must leave it able to close again.
    for (const auto& button : buttons)
    {
        Click(RCPtr<LControl>(dialog.Get()), button.first.c_str());
        EXPECT_EQ(button.second, dialog->GetDialogResult()) << button.first;
        expected.push_back(button.second);
    }
    // Close, the last of OK and Close to be clicked, ends up with the focus.
    EXPECT_TRUE(Find(RCPtr<LControl>(dialog.Get()), "buttonClose")->HasFocus()) << "OK and Close take the focus";
    Click(RCPtr<LControl>(dialog.Get()), "buttonOther");
    EXPECT_EQ(expected, dialog->mResults) << "a child of another name closes nothing";
    // Eight closes, each sending closing then closed, make 16 notifications.
    EXPECT_EQ(16, static_cast<int>(recorder->mIds.size()));
    EXPECT_EQ(QZ::NID_DIALOG_CLOSING, recorder->mIds[0]);
    EXPECT_EQ(QZ::NID_DIALOG_CLOSED, recorder->mIds[1]);
}

TEST_F(DialogTest, CancelledCloseKeepsTheDialogOpenWithTheRefusedResult)
{
    RCPtr<CountingDialog> dialog = Make<CountingDialog>(DialogWith({"buttonYes", "buttonNo"}));
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    // The veto sets mCancel on the LCancelArgs payload; notifications without such a payload are
    // left alone.
    recorder->mOnReceive = [](const QZ::ConstRCPtr<QZ::LNotification>& n) {
        if (auto* args = dynamic_cast<QZ::LCancelArgs*>(const_cast<QZ::LRefCountedObject*>(n->GetPayload().Get())))
            args->mCancel = true;
    };
    recorder->Listen(dialog.Get(), {QZ::NID_DIALOG_CLOSING, QZ::NID_DIALOG_CLOSED});
    Click(RCPtr<LControl>(dialog.Get()), "buttonNo");
    // The refused result is still stored, but the hook does not run and no closed notification
    // follows.
    EXPECT_EQ(7, dialog->GetDialogResult());
    EXPECT_TRUE(dialog->mResults.empty());
    EXPECT_EQ((std::vector<std::string>{QZ::NID_DIALOG_CLOSING}), recorder->mIds);
}

TEST_F(DialogTest, DialogUnderAParentIsReportedOnceAndStillWorks)
{
    QZTest::AssertionRecorder assertions;
    RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 300, 200, {DialogWith({"buttonCancel"})}));
    // Building a dialog that has a parent fires exactly one assertion, at kLineHasParent.
    EXPECT_EQ(1u, assertions.Records().size()) << QZTest::Describe(assertions.Records());
    EXPECT_TRUE(assertions.Fired(QZ::DialogTexts::kSourcePath, QZ::DialogTexts::kLineHasParent));
    RCPtr<CountingDialog> dialog = Find<CountingDialog>(root, "dialog");
    Click(RCPtr<LControl>(dialog.Get()), "buttonCancel");
    EXPECT_EQ(std::vector<std::int32_t>{2}, dialog->mResults);
}

TEST_F(DialogTest, ShowModalWithoutAWindowAnswersFailure)
{
    RCPtr<CountingDialog> dialog = Make<CountingDialog>(DialogWith({"buttonOK"}));
    // A dialog that is not in any window answers kResultFailed.
    EXPECT_EQ(QZ::kResultFailed, dialog->ShowModal());
}

// An application that runs a control modally as the toolkit application does, on a fake OS window:
// a root window of the window's own shows the control, is listed among the application's root
// windows while the window lives, and the window's modal loop (scripted by the test) gives the
// result.
class ModalApplication : public QZTest::TestApplication
{
public:
    using QZTest::TestApplication::TestApplication;

    // Records whether a close box was asked for. It then builds a root window on mWindow that is
    // its own distributor, lists it with the application, makes the control its root and returns
    // what the scripted modal loop returns. mDialogRoot is replaced on each call.
    std::int32_t RunControlModal(const RCPtr<LControl>& control, bool closeButton) override
    {
        mCloseButtons.push_back(closeButton);
        mDialogRoot = RCPtr<QZ::LRootWindow>(new QZ::LRootWindow(RCPtr<QZ::LRenderer>(), &mWindow));
        mDialogRoot->AttachDistributor(RCPtr<QZ::LNotificationDistributor>(mDialogRoot.Get()));
        mDialogRoot->AdjustContainedRefCount(1);
        AddRootWindow(mDialogRoot.Get());
        mDialogRoot->SetRootControl(control);
        // The window goes with its root window when it is destroyed.
        mWindow.mOnDestroy = [this](std::int32_t) {
            mDialogRoot->SetRootControl(RCPtr<LControl>());
            RemoveRootWindow(mDialogRoot.Get());
        };
        return mWindow.RunModalLoop();
    }

    // The same size as the dialog that DialogWith builds.
    QZTest::FakeWindowOSServices mWindow{300, 100};
    RCPtr<QZ::LRootWindow> mDialogRoot;
    std::vector<bool> mCloseButtons;
};

class ModalDialogTest : public DialogTest
{
protected:
    // The dialog, made alone as the application makes it before showing it.
    RCPtr<CountingDialog> Create(const std::vector<std::string>& buttons)
    {
        Node node = DialogWith(buttons);
        node.Colours({0xFF404040u});
        for (Node& child : node.children)
            child.Colours(std::vector<std::uint32_t>(14, 0xFFC0C0C0u)).Param("NOT_FOCUSABLE", "false");
        RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, QZTest::BuildDescriptor(node, nullptr), nullptr);
        return RCPtr<CountingDialog>(dynamic_cast<CountingDialog*>(made.Get()));
    }

    // A click in the dialog's window as the OS window delivers it, then the window's next pump.
    void ClickInDialog(int x, int y)
    {
        // Needs mDialogRoot, which exists only once ShowModal has run RunControlModal, so call it
        // only from inside the modal script.
        QZ::LRootWindow& root = *mModal->mDialogRoot;
        root.ProcessMouseMove(QZ::PointT<int>(x, y), 0, 0);
        // mButtons is 1 only between the press and the release, matching the held left button.
        mModal->mWindow.mButtons = 1;
        root.ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, QZ::PointT<int>(x, y), 0);
        mModal->mWindow.mButtons = 0;
        root.ProcessMouseEvent(QZ::LRootWindow::kRelease, 1, 0, QZ::PointT<int>(x, y), 0);
        // This pump delivers the queued click notifications, and that is when the dialog closes.
        root.ProcessNotifications(true);
    }

    RCPtr<ModalApplication> mModal{new ModalApplication(mDir.Path(), mFactory)};
};

TEST_F(ModalDialogTest, ModalRunEndsWithTheResultOfTheButtonOrTheWindowCloseBox)
{
    // Buttons at x 0, 30, 60 and 90 of the window, y 60..80.
    const std::vector<std::string> buttons = {"buttonOK", "buttonCancel", "buttonNo", "buttonRetry"};
    struct Case
    {
        int x;          // the click; -1 for the window's close box
        std::int32_t result;
    };
    // Buttons span 0..30, 30..60, 60..90 and 90..120, so x 15, 45, 75 and 105 hit OK (1), Cancel
    // (2), No (7) and Retry (4). The close box gives 2, the same as Cancel.
    const Case cases[] = {{15, 1}, {45, 2}, {75, 7}, {105, 4}, {-1, 2}};
    for (const Case& c : cases)
    {
        RCPtr<CountingDialog> dialog = Create(buttons);
        ASSERT_TRUE(dialog);
        RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
        recorder->Listen(dialog.Get(), {QZ::NID_DIALOG_CLOSING, QZ::NID_DIALOG_CLOSED});
        // The script runs inside ShowModal's loop, while the dialog's window exists.
        mModal->mWindow.mModalScript = [&](QZTest::FakeWindowOSServices& window) {
            EXPECT_TRUE(window.mModal);
            EXPECT_EQ(1, mModal->GetRootWindowCount()) << "the dialog's window is listed while it is open";
            if (c.x < 0)
            {
                mModal->mDialogRoot->OnCloseButtonPressed();
                mModal->mDialogRoot->ProcessNotifications(true);
            }
            else
            {
                ClickInDialog(c.x, 70);
            }
        };
        EXPECT_EQ(c.result, dialog->ShowModal()) << c.x;
        EXPECT_EQ(std::vector<std::int32_t>{c.result}, dialog->mResults) << c.x;
        EXPECT_EQ((std::vector<std::string>{QZ::NID_DIALOG_CLOSING, QZ::NID_DIALOG_CLOSED}), recorder->mIds) << c.x;
        EXPECT_EQ(0, mModal->GetRootWindowCount()) << "the window went with the close";
        // The window is destroyed with the same result that ShowModal returns. Clearing the list
        // keeps the next case's check exact.
        EXPECT_EQ(std::vector<std::int32_t>{c.result}, mModal->mWindow.mDestroyResults);
        mModal->mWindow.mDestroyResults.clear();
        recorder->UnregisterAll();
    }
    // Each of the five runs asked for a close box.
    EXPECT_EQ(std::vector<bool>(5, true), mModal->mCloseButtons) << "shown with the window's close box";
}

TEST_F(ModalDialogTest, RefusedCloseKeepsTheModalLoopRunningUntilTheNextButton)
{
    RCPtr<CountingDialog> dialog = Create({"buttonYes", "buttonNo"});
    // The veto reads refuse by reference, so clearing it in the script lets the last click close
    // the dialog.
    bool refuse = true;
    RCPtr<QZTest::Recorder> veto(new QZTest::Recorder());
    veto->mOnReceive = [&](const QZ::ConstRCPtr<QZ::LNotification>& n) {
        if (auto* args = dynamic_cast<QZ::LCancelArgs*>(const_cast<QZ::LRefCountedObject*>(n->GetPayload().Get())))
            args->mCancel = refuse;
    };
    veto->Listen(dialog.Get(), {QZ::NID_DIALOG_CLOSING});
    mModal->mWindow.mModalScript = [&](QZTest::FakeWindowOSServices& window) {
        ClickInDialog(45, 70);
        EXPECT_TRUE(window.mDestroyResults.empty()) << "the refused No leaves the window open";
        mModal->mDialogRoot->OnCloseButtonPressed();
        mModal->mDialogRoot->ProcessNotifications(true);
        EXPECT_TRUE(window.mDestroyResults.empty()) << "and so does the refused close box";
        refuse = false;
        ClickInDialog(15, 70);
    };
    EXPECT_EQ(LDialog::kResultYes, dialog->ShowModal());
    EXPECT_EQ(std::vector<std::int32_t>{LDialog::kResultYes}, dialog->mResults);
    // Three closing notifications: the refused No, the refused close box and the accepted Yes.
    EXPECT_EQ(3, veto->Count(QZ::NID_DIALOG_CLOSING));
}

} // namespace
