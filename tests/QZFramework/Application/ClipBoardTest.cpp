// The clipboard: text content kept in the program, non-text content, the edit requests of the
// "application" center, and the registration at start-up.

#include "QZFramework/Application/ClipBoard.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"

#include "FixtureDir.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using Text = QZ::LWrapperStringable<QZ::StringT<char, unsigned short>, &QZ::StringToString, QZ::LTaggableObject>;

std::string TextOf(const RCPtr<QZ::LRefCountedObject>& content)
{
    const auto* text = dynamic_cast<const Text*>(content.Get());
    return text != nullptr ? std::string(text->GetCString()) : std::string("<not text>");
}

TEST(ClipBoardTest, TextComesBackAsANewTextObjectAndOtherContentIsNotHandedOut)
{
    RCPtr<QZ::LClipboard> clipboard;
    QZ::LClipboard::Create(clipboard);
    ASSERT_TRUE(clipboard);

    RCPtr<QZ::LRefCountedObject> copied(new Text(QZ::String("copied text")));
    EXPECT_EQ(0, clipboard->SetData(copied));
    const RCPtr<QZ::LRefCountedObject> pasted = clipboard->GetData();
    EXPECT_EQ("copied text", TextOf(pasted));
    EXPECT_NE(copied.Get(), pasted.Get());

    // A non-text object becomes the content but is not what the next paste gives.
    RCPtr<QZ::LRefCountedObject> other(new QZ::LTaggableObject());
    EXPECT_EQ(0, clipboard->SetData(other));
    EXPECT_EQ("copied text", TextOf(clipboard->GetData()));
}

TEST(ClipBoardTest, EditRequestsWithoutAnActiveRootWindowDoNothing)
{
    QZTest::FixtureDir dir;
    RCPtr<QZTest::TestApplication> app(new QZTest::TestApplication(dir.Path()));
    const RCPtr<QZ::LClipboard>& clipboard = app->GetClipboard();
    ASSERT_EQ(0, clipboard->RegisterHandlers());
    EXPECT_TRUE(clipboard->IsRegistered());

    EXPECT_FALSE(clipboard->CanPerformEditOnFocus(QZ::LClipboard::kEditCopy));
    EXPECT_EQ(1, clipboard->PerformEditOnFocus(QZ::LClipboard::kEditPaste));
    // A request through the center reaches the clipboard's handler, which finds no target.
    for (const char* request : {"NID_EDIT_CUT_REQ", "NID_EDIT_COPY_REQ", "NID_EDIT_PASTE_REQ", "NID_EDIT_DELETE_REQ"})
        QZ::LNotificationClient::PostNotification(request, RCPtr<QZ::LRefCountedObject>(), QZ::GetApplicationCenterName());
    EXPECT_FALSE(app->ProcessNotifications(false));
    clipboard->UnregisterAll();
}

} // namespace
