// The audio quality message box: filled and shown modally, closed only by its close button, and
// refused at creation when a child is missing.
#include "Panel/UI/TestAppCommon/AQT2MessageDialog.h"

#include "AQT2PageFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZ::AQT2::LAudioQualityTestMessageDialog;

// Copies the full message-box skin under the name "without-<child>" and leaves out the named
// child. The Create calls in MissingChildrenStopTheCreation use these names.
QZTest::SkinControl DialogWithout(const std::string& child)
{
    QZTest::SkinControl dialog = QZTest::MessageBoxSkin();
    dialog.name = "without-" + child;
    std::vector<QZTest::SkinControl> kept;
    for (const QZTest::SkinControl& c : dialog.children)
        if (c.name != child)
            kept.push_back(c);
    dialog.children = kept;
    return dialog;
}

class MessageDialog : public QZTest::ViewTest
{
protected:
    MessageDialog()
    {
        Register<LAudioQualityTestMessageDialog>("TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView");
        std::vector<QZTest::SkinControl> tops = {QZTest::MessageBoxSkin()};
        for (const char* child : {"captionLabel", "messageLabel", "closeButton"})
            tops.push_back(DialogWithout(child));
        // In MessageBoxSkin's order, children[2] is closeButton. As a label it keeps its name but
        // loses its button class.
        QZTest::SkinControl plainClose = QZTest::MessageBoxSkin();
        plainClose.name = "labelAsClose";
        plainClose.children[2].classKey = "Framework.Label";
        tops.push_back(plainClose);
        mSkinRead = ReadSkin(tops, QZTest::AudioQualityResources());
    }
    bool mSkinRead = false;
};

TEST_F(MessageDialog, ShowsCaptionAndMessageModallyUntilTheCloseButton)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    RCPtr<LAudioQualityTestMessageDialog> dialog(
        dynamic_cast<LAudioQualityTestMessageDialog*>(Create("audioQualityTestMessageBox").Get()));
    ASSERT_TRUE(dialog);
    // While this object lives, the harness's modal runs go to its window. Its destructor clears
    // that hook again.
    QZTest::ModalWindow window(*this, 400, 200);
    std::string caption, message;
    // The script runs inside the modal loop, the only time the dialog sits on the window, so the
    // texts and the picture are taken here.
    window.mScript = [&](QZTest::ModalWindow& w) {
        caption = w.ChildText("captionLabel");
        message = w.ChildText("messageLabel");
        const auto picture = w.Draw();
        mPictures.emplace_back("dialog", picture);
        // The point (20, 20) lies inside captionLabel (x 10 to 390, y 10 to 40). The point (5, 5)
        // lies outside every child, on the dialog's own look.
        EXPECT_EQ(0xFF802020u, Pixel(picture, 20, 20)) << "the caption label";
        EXPECT_EQ(0xFF404048u, Pixel(picture, 5, 5)) << "the dialog";
        // A click beside the button closes nothing; the close button does.
        w.Click("messageLabel");
        // No destroy result yet means the window is still open after the click on the message.
        EXPECT_TRUE(w.mWindow.mDestroyResults.empty());
        w.Click("closeButton");
    };
    const std::string text = "Failed to perform audio test.\nMake sure you have required external hardware connected.";
    // ShowMessage returns only after the close click ends the modal loop, with 0, the same value
    // as the single destroy result.
    EXPECT_EQ(0, dialog->ShowMessage(QZ::String("AUDIO TEST ERROR"), QZ::String(text.c_str())));
    // ShowMessage entered the modal loop exactly once.
    EXPECT_EQ(1, window.mRuns);
    EXPECT_EQ("AUDIO TEST ERROR", caption);
    EXPECT_EQ(text, message) << "line feeds are kept";
    EXPECT_EQ(std::vector<std::int32_t>{0}, window.mWindow.mDestroyResults);
    EXPECT_EQ(0, dialog->GetDialogResult());
}

TEST_F(MessageDialog, MissingChildrenStopTheCreation)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    const std::vector<std::pair<std::string, int>> cases = {
        {"captionLabel", 33}, {"messageLabel", 36}, {"closeButton", 39}};
    for (const auto& c : cases)
        EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child control " + c.first +
                      " :  : Panel/UI/TestAppCommon/AQT2MessageDialog : Line " + std::to_string(c.second),
                  QZTest::RaisedText([&] { Create(("without-" + c.first).c_str()); }));
    // A label in the close button's place fails at the same line as a missing button.
    EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child control closeButton :  : "
              "Panel/UI/TestAppCommon/AQT2MessageDialog : Line 39",
              QZTest::RaisedText([&] { Create("labelAsClose"); }));
}

} // namespace
