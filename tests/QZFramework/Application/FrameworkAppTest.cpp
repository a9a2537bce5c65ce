// The application object's own services with the test application: exit request, skin index,
// strings, the notification pump and the button state without root windows.

#include "QZFramework/Application/FrameworkApp.h"

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;

TEST(FrameworkAppTest, ExitRequestSetsTheFlagAndOtherNotificationsAreIgnored)
{
    QZTest::FixtureDir dir;
    RCPtr<QZTest::TestApplication> app(new QZTest::TestApplication(dir.Path()));
    EXPECT_EQ(app.Get(), QZ::LFrameworkApp::sFrameworkApp);

    app->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(),
                             QZ::ConstRCPtr<QZ::LNotification>(QZ::LNotification::Create("NID_SOMETHING_ELSE")));
    EXPECT_FALSE(app->IsExitRequested());
    app->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(),
                             QZ::ConstRCPtr<QZ::LNotification>(QZ::LNotification::Create("NID_APP_EXIT_REQ")));
    EXPECT_TRUE(app->IsExitRequested());
}

} // namespace
