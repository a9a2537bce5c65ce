// The application object's own services with the test application: the exit request, the skin
// index in the user settings file, strings, the notification pump and the idle timer.

#include "QZFramework/Application/ApplicationBaseJuce.h"
#include "QZFramework/Application/ClipBoard.h"
#include "QZFramework/Application/FrameworkApp.h"

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/ObjectBase/MessageThreadRelease.h"
#include "QZFramework/Utilities/Graphics/Font.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "TestApplication.h"

#include <juce_events/juce_events.h>

#if QZ_BOARD_TOOLKIT
#include "tests/modules/BoardEnvironment.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;

QZ::ConstRCPtr<QZ::LNotification> Notification(const char* id)
{
    return QZ::ConstRCPtr<QZ::LNotification>(QZ::LNotification::Create(id));
}

// Counts what the "application" center delivers to it; while backlog is above 0 every "NID_WORK"
// posts the next one, so the center still holds work after each pass.
class CenterClient : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        if (std::strcmp(notification->GetId(), "NID_IDLE") == 0) {
            ++idles;
        } else {
            ++work;
            if (backlog > 0) {
                --backlog;
                PostNotification("NID_WORK", RCPtr<QZ::LRefCountedObject>(), QZ::GetApplicationCenterName());
            }
        }
        return 0;
    }
    int idles = 0;
    int work = 0;
    int backlog = 0;
};

class FrameworkAppTest : public ::testing::Test
{
protected:
    QZTest::FixtureDir mDir;
    RCPtr<QZTest::TestApplication> mApp{new QZTest::TestApplication(mDir.Path())};
};

TEST_F(FrameworkAppTest, OnlyTheExitRequestSetsTheExitFlag)
{
    EXPECT_EQ(mApp.Get(), QZ::LFrameworkApp::sFrameworkApp);
    mApp->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(), Notification("NID_SOMETHING_ELSE"));
    EXPECT_FALSE(mApp->IsExitRequested());
    mApp->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(), Notification("NID_APP_EXIT_REQ"));
    EXPECT_TRUE(mApp->IsExitRequested());
}

// A counted object that tells on which thread it went.
class FrameHandedProbe : public virtual QZ::LRefCountedObject
{
public:
    explicit FrameHandedProbe(std::thread::id& deletedOn)
        : mDeletedOn(deletedOn)
    {
    }
    ~FrameHandedProbe() override { mDeletedOn = std::this_thread::get_id(); }

private:
    std::thread::id& mDeletedOn;
};

// The last release of an object that a delivery on another thread gives back waits for the
// frame's next pass of the notification pump on the message thread, from the frame's making (the
// pump has not run yet); once the frame is shut down, such a release runs where it is given back.
TEST_F(FrameworkAppTest, ThePumpRunsLastReleasesHandedOverByOtherThreadsUntilShutdown)
{
    const auto releaseElsewhere = [](RCPtr<FrameHandedProbe>& delivery) {
        std::thread([&delivery] { QZ::ReleaseAfterDelivery(delivery); }).join();
    };
    std::thread::id deletedOn;
    RCPtr<FrameHandedProbe> delivery(new FrameHandedProbe(deletedOn));
    releaseElsewhere(delivery);
    EXPECT_EQ(deletedOn, std::thread::id()) << "went before the pump ran";
    mApp->ProcessNotifications(false);
    EXPECT_EQ(deletedOn, std::this_thread::get_id());

    delivery = RCPtr<FrameHandedProbe>(new FrameHandedProbe(deletedOn));
    releaseElsewhere(delivery);
    mApp->Shutdown();
    EXPECT_EQ(deletedOn, std::this_thread::get_id()) << "shutdown runs what waits";
    delivery = RCPtr<FrameHandedProbe>(new FrameHandedProbe(deletedOn));
    releaseElsewhere(delivery);
    EXPECT_NE(deletedOn, std::this_thread::get_id());
}

// A page of the views as a delivery thread finds it: a control registered at a distributor that
// another thread delivers to. It counts removals and deletes on other threads than the one that
// made it (the message thread).
class DeliveredPage : public QZ::LControl
{
public:
    struct Counts
    {
        std::atomic<int> deleted{0};
        std::atomic<int> removedElsewhere{0};
        std::atomic<int> deletedElsewhere{0};
    };

    explicit DeliveredPage(Counts& counts)
        : QZ::LControl(nullptr, String("page"))
        , mCounts(counts)
    {
    }
    ~DeliveredPage() override
    {
        if (std::this_thread::get_id() != mMessageThread)
            ++mCounts.deletedElsewhere;
        ++mCounts.deleted;
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        return 0;
    }
    QZ::QZRESULT RemoveContainedReferences() override
    {
        if (std::this_thread::get_id() != mMessageThread)
            ++mCounts.removedElsewhere;
        return QZ::LControl::RemoveContainedReferences();
    }

private:
    Counts& mCounts;
    const std::thread::id mMessageThread = std::this_thread::get_id();
};

// The frame's shutdown while a thread delivers to its pages back to back: the pages its window let
// go of (some held by a delivery at that moment) all go on the message thread before the shutdown
// returns, however the delivery thread runs on.
TEST(FrameworkAppShutdown, PagesLetGoOfWhileDeliveriesGoOnAreRemovedOnTheMessageThread)
{
    constexpr int kPages = 8;
    constexpr long kRounds = 200;
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    DeliveredPage::Counts counts;
    RCPtr<QZ::LNotificationDistributor> distributor(new QZ::LNotificationDistributor());
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::thread deliverer([distributor, stop] {
        const RCPtr<QZ::LNotification> notification = QZ::LNotification::Create("NID_TEST_EVENT");
        while (!stop->load()) {
            distributor->DistributeNotification(notification);
            std::this_thread::yield();
        }
    });

    long rounds = 0;
    int pagesMade = 0;
    int leftAfterShutdown = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < budget; ++rounds) {
        QZTest::FixtureDir dir;
        RCPtr<QZTest::TestApplication> app(new QZTest::TestApplication(dir.Path()));
        std::vector<RCPtr<DeliveredPage>> pages;
        for (int i = 0; i < kPages; ++i) {
            pages.emplace_back(new DeliveredPage(counts));
            pages.back()->RegisterForNotification(distributor, "NID_TEST_EVENT");
        }
        pagesMade += kPages;
        // The main window goes and lets go of its pages; the frame shuts down at once.
        pages.clear();
        app->Shutdown();
        leftAfterShutdown += pagesMade - counts.deleted.load();
        app = RCPtr<QZTest::TestApplication>();
    }
    stop->store(true);
    deliverer.join();

    EXPECT_EQ(counts.removedElsewhere.load(), 0) << "in " << rounds << " shutdowns";
    EXPECT_EQ(counts.deletedElsewhere.load(), 0) << "in " << rounds << " shutdowns";
    EXPECT_EQ(leftAfterShutdown, 0) << "pages outlived their frame's shutdown";
    EXPECT_EQ(counts.deleted.load(), pagesMade);
    EXPECT_EQ(distributor->GetRegisteredClientCount(), 0);
}

TEST_F(FrameworkAppTest, TheSkinIndexIsReadFromAndWrittenToTheUserSettingsFile)
{
    // Without a user settings file skin 0 is selected and nothing is stored.
    EXPECT_EQ(0, mApp->GetCurrentSkinIndex());
    EXPECT_EQ(0, mApp->LoadSkin(0));
    ASSERT_TRUE(mApp->GetDefaultFontObject());

    QZ::IniFileHandle user = mApp->OpenIniFile(1, mDir / "user.plist");
    ASSERT_NE(nullptr, user);
    mApp->GetIniFileManager()->SetInt(user, String("CurrentSkinIndex"), 3);
    EXPECT_EQ(3, mApp->GetCurrentSkinIndex());
    EXPECT_EQ(0, mApp->LoadSkin(2));
    std::int32_t stored = -1;
    mApp->GetIniFileManager()->GetInt(user, String("CurrentSkinIndex"), 0, stored);
    EXPECT_EQ(2, stored);
}

TEST_F(FrameworkAppTest, ASkinWithoutDefaultFontThrowsTheFailedResultException)
{
    mApp->SetDefaultFont("Sans", 12.0f, 0, static_cast<QZ::QZRESULT>(0x80000008u));
    try {
        mApp->LoadSkin(0);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Failed Result : QZRESULT = 80000008 :  : QZFramework/Application/FrameworkApp : Line 234",
                     e.what());
    }
}

TEST_F(FrameworkAppTest, AStartupFailureIsShownInABoxAndAnswered0x80000008)
{
    mApp->SetDefaultFont("Sans", 12.0f, 0, -1);
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000008u), mApp->RunApplicationStartup());
    ASSERT_EQ(1u, mApp->mMessageBoxes.size());
    EXPECT_EQ("Error", mApp->mMessageBoxes[0].caption);
    EXPECT_EQ(16u, mApp->mMessageBoxes[0].flags);
    EXPECT_NE(std::string::npos, mApp->mMessageBoxes[0].text.find("Line 234"));
}

TEST_F(FrameworkAppTest, StartupLoadsTheGlobalHotKeysAndRegistersTheClipboard)
{
    EXPECT_EQ(0, mApp->RunApplicationStartup());
    EXPECT_TRUE(mApp->mMessageBoxes.empty());
    EXPECT_TRUE(mApp->GetClipboard()->IsRegistered());
    EXPECT_TRUE(QZ::LNotification::IsRecyclingEnabled());
    EXPECT_TRUE(mApp->GetDefaultFontObject());
}

TEST_F(FrameworkAppTest, AMissingStringIsReportedAndGivesEmptyText)
{
    QZTest::AssertionRecorder asserts;
    EXPECT_STREQ("", mApp->GetString(String("NO_SUCH_KEY")).GetCString());
    EXPECT_TRUE(asserts.Fired("QZFramework/Application/FrameworkApp", 181));
}

TEST_F(FrameworkAppTest, WithoutActiveRootWindowTheButtonsComeFromTheKeyState)
{
    mApp->SetKeyDown(1, true); // left
    mApp->SetKeyDown(2, true); // right
    EXPECT_EQ(1 | 4, mApp->GetMouseButtonState());
    mApp->SetKeyDown(1, false);
    mApp->SetKeyDown(4, true); // middle
    EXPECT_EQ(2 | 4, mApp->GetMouseButtonState());

    mApp->SetToolkitMousePosition(QZ::PointT<int>(12, 34));
    QZ::PointT<int> point;
    mApp->GetCursorPos(point);
    EXPECT_EQ(12, point.x);
    EXPECT_EQ(34, point.y);
}

// The idle timer on the toolkit's timer: each test calls the tick itself and reads its period.
class IdleTimerTest : public FrameworkAppTest
{
protected:
#if QZ_BOARD_TOOLKIT
    // The board backend opens the display when the message manager starts: here the display and
    // input stand-ins, and the environment ends the message manager after the timer has gone.
    ~IdleTimerTest() override { mTimer.reset(); }

    QZTest::BoardEnvironment mBoard;
#else
    IdleTimerTest() { juce::MessageManager::getInstance(); }
    ~IdleTimerTest() override
    {
        mTimer.reset();
        juce::MessageManager::deleteInstance();
    }
#endif

    void SetUp() override
    {
        mClient = RCPtr<CenterClient>(new CenterClient());
        mClient->RegisterForNotificationFromCenter(QZ::GetApplicationCenterName(), "NID_WORK");
        mClient->RegisterForNotificationFromCenter(QZ::GetApplicationCenterName(), "NID_IDLE");
        QZTest::TestApplication* app = mApp.Get();
        mTimer = std::make_unique<QZ::LIdleTimer>([app] { return app; });
        mTimer->startTimer(QZ::LIdleTimer::kIdlePeriod);
    }
    void TearDown() override { mClient->UnregisterAll(); }

    RCPtr<CenterClient> mClient;
    std::unique_ptr<QZ::LIdleTimer> mTimer;
};

TEST_F(IdleTimerTest, ABacklogIsDrainedOn1MsTicksWithoutIdleAndIdleReturnsAfterIt)
{
    mClient->backlog = 2;
    QZ::LNotificationClient::PostNotification("NID_WORK", RCPtr<QZ::LRefCountedObject>(), QZ::GetApplicationCenterName());

    struct
    {
        int work;
        int idles;
        int period;
    } expected[] = {
        {1, 1, 1},  // the 10 ms tick delivers NID_IDLE, finds work re-posted and switches to 1 ms
        {2, 1, 1},  // a 1 ms tick: no NID_IDLE, still queued
        {3, 1, 10}, // the last work item: nothing left, back to 10 ms
        {3, 2, 10}, // the next 10 ms tick delivers NID_IDLE again
    };
    for (const auto& step : expected) {
        mTimer->timerCallback();
        EXPECT_EQ(step.work, mClient->work);
        EXPECT_EQ(step.idles, mClient->idles);
        EXPECT_EQ(step.period, mTimer->GetPeriod());
        EXPECT_EQ(step.period, mTimer->getTimerInterval());
    }
}

TEST_F(IdleTimerTest, AfterTheExitRequestTicksDeliverNothing)
{
    mApp->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(), Notification("NID_APP_EXIT_REQ"));
    QZ::LNotificationClient::PostNotification("NID_WORK", RCPtr<QZ::LRefCountedObject>(), QZ::GetApplicationCenterName());
    for (int i = 0; i < 3; ++i)
        mTimer->timerCallback();
    EXPECT_EQ(0, mClient->work);
    EXPECT_EQ(0, mClient->idles);
    EXPECT_EQ(10, mTimer->getTimerInterval());
    EXPECT_TRUE(mTimer->isTimerRunning());
}

TEST_F(FrameworkAppTest, TheRunLoopTurnsAnExceptionIntoABoxAndAnExitRequest)
{
    class ThrowingApp : public QZTest::TestApplication
    {
    public:
        using QZTest::TestApplication::TestApplication;
        void RunMessageLoop() override { throw std::runtime_error("handler failed"); }
    };
    mApp = RCPtr<QZTest::TestApplication>();
    RCPtr<ThrowingApp> app(new ThrowingApp(mDir.Path()));
    app->RegisterForNotificationFromCenter(QZ::GetApplicationCenterName(), "NID_APP_EXIT_REQ");
    app->Run();
    ASSERT_EQ(1u, app->mMessageBoxes.size());
    EXPECT_EQ("handler failed", app->mMessageBoxes[0].text);
    EXPECT_EQ("Exception", app->mMessageBoxes[0].caption);
    EXPECT_EQ(16u, app->mMessageBoxes[0].flags);
    EXPECT_TRUE(app->IsExitRequested());
    app->UnregisterAll();
}

} // namespace

namespace {

TEST(FrameworkControlsTest, StartupRegistersTheFrameworkClassKeysAndUnknownKeysMakePanels)
{
    QZTest::FixtureDir dir;
    QZ::RCPtr<QZTest::TestApplication> app(new QZTest::TestApplication(dir.Path()));
    ASSERT_EQ(0, app->RunApplicationStartup());
    for (const char* key : {"Framework.Button", "Framework.ListBox", "Framework.Label", "Framework.Panel",
                            "Framework.TreeViewItem", "Framework.CenteredSliderBounds"}) {
        QZ::ControlCreator creator = nullptr;
        EXPECT_EQ(0, app->GetControlFactory()->FindCreator(QZ::String(key), creator)) << key;
        EXPECT_NE(nullptr, creator) << key;
    }
    QZ::ControlCreator creator = nullptr;
    EXPECT_EQ(1, app->GetControlFactory()->FindCreator(QZ::String("Framework.NoSuchClass"), creator));
    EXPECT_NE(nullptr, creator);
}

// Without these hooks the running program would show no tool tip and no context menu.
TEST(FrameworkControlsTest, StartupSwitchesOnToolTipsAndContextMenus)
{
    QZTest::FixtureDir dir;
    QZ::RCPtr<QZTest::TestApplication> app(new QZTest::TestApplication(dir.Path()));
    QZ::LControl::GetPopupHooks() = QZ::LControl::PopupHooks();
    ASSERT_EQ(0, app->RunApplicationStartup());
    const QZ::LControl::PopupHooks& hooks = QZ::LControl::GetPopupHooks();
    EXPECT_NE(nullptr, hooks.showToolTip);
    EXPECT_NE(nullptr, hooks.showContextMenu);
    EXPECT_NE(nullptr, hooks.registerMenuCommands);
}

} // namespace
