/*
 * Tests the receive chain, which lets each class level of a control keep its own table of
 * notification handlers and fall back to a chosen base level. TestControl is the end of the chain,
 * TestPanel adds a level over it, and TestSkippingView adds a level that falls back straight to
 * TestControl. Each Initialize runs its base's first and then builds its own table, so the tables
 * of all levels sit side by side in one object. Create does what a control's creator does, running
 * Initialize and then opening the creation-complete gate. Send hands a notification straight to
 * ReceiveNotification, without going through the sender's distribution.
 */
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include "NotificationTestClients.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/Notification/NotificationIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QZ;
using QZTest::DeliveryLog;
using QZTest::TestDistributor;

namespace {

using Lines = std::vector<std::string>;

// The end of every chain, as the control base has it: a client and a distributor, with its own
// table made in Initialize and a creation-complete gate that its creator sets.
class TestControl : public virtual LNotificationClient, public virtual LNotificationDistributor
{
public:
    // Only keeps the log and the sender; no handler is bound until Initialize runs.
    TestControl(DeliveryLog* log, RCPtr<LNotificationDistributor> sender)
        : mLog(log)
        , mSender(std::move(sender))
    {
    }

    // Binds OnControl for two ids from mSender and one direct entry for NID_SIBLING_KEY that
    // belongs to no sender; the tests rely on this exact set, e.g. the control-level handler count
    // that falls to just the direct entry.
    virtual QZRESULT Initialize()
    {
        mNotificationHandlerRCPtr
            = RCPtr<LNotificationHandler<TestControl>>(new LNotificationHandler<TestControl>(this));
        mNotificationHandlerRCPtr->AddHandler(&TestControl::OnControl, mSender, NID_VALUE_CHANGE);
        mNotificationHandlerRCPtr->AddHandler(&TestControl::OnControl, mSender, NID_LEFT_CLICK);
        mNotificationHandlerRCPtr->AddDirectHandler(&TestControl::OnControl, NID_SIBLING_KEY);
        return kResultOk;
    }

    // Per the tests, the gate expression keeps every handler from running until mCreationComplete
    // is nonzero, and this is the last level any chain falls back to.
    QZ_NOTIFICATION_CHAIN_ROOT(TestControl, mCreationComplete != 0)

    QZRESULT RemoveContainedReferences() override
    {
        // As both a client and a distributor, it first shuts out its own clients and then lets the
        // client base drop its references.
        NotifyClientsOfShutdown();
        return LNotificationClient::RemoveContainedReferences();
    }

    NotificationHandlerResultCode OnControl(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n)
    {
        // Logs "control:<id>" so the tests can see which levels ran and in what order.
        mLog->Add(std::string("control:") + n->GetId());
        return mControlResult;
    }

    RCPtr<LNotificationHandler<TestControl>> mNotificationHandlerRCPtr;
    // The gate read by the chain macros; Create sets it to 1 unless the test asks to stay in
    // creation.
    std::uint8_t mCreationComplete = 0;
    DeliveryLog* mLog;
    RCPtr<LNotificationDistributor> mSender;
    // What OnControl returns; the tests set values such as 0, 3 or 4 to tell which level's answer
    // the chain passed back.
    NotificationHandlerResultCode mControlResult = 1;
};

// A second level with a table of its own, falling back to the control.
class TestPanel : public TestControl
{
public:
    using TestControl::TestControl;

    // Runs the base Initialize first, so the control-level table exists, and stops on a negative
    // result before building its own table.
    QZRESULT Initialize() override
    {
        const QZRESULT result = TestControl::Initialize();
        if (result < 0)
            return result;
        // Assigns TestPanel's own member, which hides TestControl's; the control-level table built
        // above stays reachable as TestControl::mNotificationHandlerRCPtr.
        mNotificationHandlerRCPtr
            = RCPtr<LNotificationHandler<TestPanel>>(new LNotificationHandler<TestPanel>(this));
        // NID_VALUE_CHANGE is bound at both levels, so the panel entry is tried first and the
        // control entry only if the panel returns 0; NID_SELECTION_CHANGE is bound at this level
        // alone.
        mNotificationHandlerRCPtr->AddHandler(&TestPanel::OnPanel, mSender, NID_VALUE_CHANGE);
        mNotificationHandlerRCPtr->AddHandler(&TestPanel::OnPanel, mSender, NID_SELECTION_CHANGE);
        return kResultOk;
    }

    // Makes TestPanel a level that falls back to TestControl, behind the same creation gate.
    QZ_NOTIFICATION_CHAIN_LEVEL(TestPanel, TestControl, mCreationComplete != 0)

    NotificationHandlerResultCode OnPanel(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n)
    {
        mLog->Add(std::string("panel:") + n->GetId());
        // Returning 0 passes the notification on to the control level; any other value ends the
        // search and is returned.
        return mPanelResult;
    }

    RCPtr<LNotificationHandler<TestPanel>> mNotificationHandlerRCPtr;
    NotificationHandlerResultCode mPanelResult = 1;
};

// A level that falls back past the panel, straight to the control.
class TestSkippingView : public TestPanel
{
public:
    using TestPanel::TestPanel;

    QZRESULT Initialize() override
    {
        const QZRESULT result = TestPanel::Initialize();
        if (result < 0)
            return result;
        // An empty table, so this level handles nothing itself.
        mNotificationHandlerRCPtr
            = RCPtr<LNotificationHandler<TestSkippingView>>(new LNotificationHandler<TestSkippingView>(this));
        return kResultOk;
    }

    // Falls back to TestControl rather than its direct base TestPanel, so TestPanel's table is
    // neither consulted nor cleared through this level.
    QZ_NOTIFICATION_CHAIN_LEVEL(TestSkippingView, TestControl, mCreationComplete != 0)

    RCPtr<LNotificationHandler<TestSkippingView>> mNotificationHandlerRCPtr;
};

// What a control's creator does, up to the flag.
template <class C>
RCPtr<C> Create(DeliveryLog* log, const RCPtr<LNotificationDistributor>& sender, bool complete = true)
{
    // Initialize runs before the gate opens, so the registrations already exist while the control
    // still counts as being created.
    RCPtr<C> control(new C(log, sender));
    control->Initialize();
    if (complete)
        control->mCreationComplete = 1;
    return control;
}

class ReceiveChainTest : public ::testing::Test
{
protected:
    NotificationHandlerResultCode Send(
        LNotificationReceiver& receiver, const char* id, const RCPtr<LNotificationDistributor>& from)
    {
        // Calls the receiver directly, so the result is the chain's own handler code and from can
        // be any sender, including a stranger or null.
        return receiver.ReceiveNotification(from, LNotification::Create(id));
    }

    DeliveryLog log;
    RCPtr<LNotificationDistributor> sender = QZTest::Make<TestDistributor>();
};

} // namespace

TEST_F(ReceiveChainTest, NothingIsDispatchedBeforeCreationCompletes)
{
    RCPtr<TestPanel> panel = Create<TestPanel>(&log, sender, false);
    // 3, not 4: the control and the panel both bind NID_VALUE_CHANGE from sender, which counts
    // once next to NID_LEFT_CLICK and NID_SELECTION_CHANGE, and the direct NID_SIBLING_KEY entry
    // counts as none.
    EXPECT_EQ(panel->GetRegistrationCount(), 3);
    // The distribution still reports kResultOk while the closed gate keeps the handlers from
    // running, as the empty log shows.
    EXPECT_EQ(sender->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE)), kResultOk);
    EXPECT_EQ(Send(*panel, NID_LEFT_CLICK, sender), 0);
    EXPECT_TRUE(log.Entries().empty());

    // Opening the gate later is enough; nothing has to be registered again.
    panel->mCreationComplete = 1;
    EXPECT_EQ(Send(*panel, NID_LEFT_CLICK, sender), 1);
    EXPECT_EQ(log.Entries(), (Lines { "control:NID_LEFT_CLICK" }));
}

TEST_F(ReceiveChainTest, LevelsAreTriedFromTheMostDerivedUntilOneHandles)
{
    struct Case
    {
        const char* id;
        NotificationHandlerResultCode panelResult;
        NotificationHandlerResultCode controlResult;
        NotificationHandlerResultCode expected;
        Lines calls;
    };
    // E.g. in the second case the panel returns 0, so the control runs and its 3 becomes the
    // result; in the fifth the panel's 0 is final because the control binds no
    // NID_SELECTION_CHANGE.
    const std::vector<Case> cases = {
        { NID_VALUE_CHANGE, 1, 1, 1, { "panel:NID_VALUE_CHANGE" } },
        { NID_VALUE_CHANGE, 0, 3, 3, { "panel:NID_VALUE_CHANGE", "control:NID_VALUE_CHANGE" } },
        { NID_VALUE_CHANGE, 0, 0, 0, { "panel:NID_VALUE_CHANGE", "control:NID_VALUE_CHANGE" } },
        { NID_LEFT_CLICK, 1, 4, 4, { "control:NID_LEFT_CLICK" } }, // bound only at the control level
        { NID_SELECTION_CHANGE, 0, 1, 0, { "panel:NID_SELECTION_CHANGE" } }, // bound only at the panel level
        { NID_MOUSE_UP, 1, 1, 0, {} }, // bound nowhere
    };
    RCPtr<TestPanel> panel = Create<TestPanel>(&log, sender);
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.id) + " panel " + std::to_string(test.panelResult));
        // Each case starts from an empty log, so calls lists only that case's handlers.
        log.Clear();
        panel->mPanelResult = test.panelResult;
        panel->mControlResult = test.controlResult;
        EXPECT_EQ(Send(*panel, test.id, sender), test.expected);
        EXPECT_EQ(log.Entries(), test.calls);
    }
}

TEST_F(ReceiveChainTest, EntriesMatchOnlyTheirOwnSender)
{
    RCPtr<TestPanel> panel = Create<TestPanel>(&log, sender);
    RCPtr<LNotificationDistributor> stranger = QZTest::Make<TestDistributor>();
    // The panel and control entries were bound to sender, so the same id from another distributor,
    // or with no sender, finds no handler and gives 0.
    EXPECT_EQ(Send(*panel, NID_VALUE_CHANGE, stranger), 0);
    EXPECT_EQ(Send(*panel, NID_VALUE_CHANGE, RCPtr<LNotificationDistributor>()), 0);

    // A hand-over without sender finds the direct entries only.
    EXPECT_EQ(Send(*panel, NID_SIBLING_KEY, RCPtr<LNotificationDistributor>()), 1);
    // Direct entries match only a hand-over with no sender; the same id from sender finds nothing.
    EXPECT_EQ(Send(*panel, NID_SIBLING_KEY, sender), 0);
    EXPECT_EQ(log.Entries(), (Lines { "control:NID_SIBLING_KEY" }));
}

TEST_F(ReceiveChainTest, UnregisteringClearsEveryLevelAndEndsTheRegistrationOnce)
{
    // Unregistering must work the same whether or not the creation gate is open.
    for (bool complete : { true, false }) {
        SCOPED_TRACE(complete ? "created" : "during creation");
        RCPtr<TestPanel> panel = Create<TestPanel>(&log, sender, complete);
        ASSERT_EQ(panel->GetRegistrationCount(), 3);

        // One call clears the id from both levels and ends the single registration, so the count
        // goes from 3 to 2.
        EXPECT_EQ(panel->UnregisterForNotification(sender, NID_VALUE_CHANGE), kResultOk);
        EXPECT_EQ(panel->TestPanel::mNotificationHandlerRCPtr->HasHandler(sender, NID_VALUE_CHANGE), 0);
        EXPECT_EQ(panel->TestControl::mNotificationHandlerRCPtr->HasHandler(sender, NID_VALUE_CHANGE), 0);
        EXPECT_EQ(panel->GetRegistrationCount(), 2);
        // A second unregister of the same id finds nothing and returns 1.
        EXPECT_EQ(panel->UnregisterForNotification(sender, NID_VALUE_CHANGE), 1);

        // An id only the control level bound: the panel level is untouched.
        EXPECT_EQ(panel->UnregisterForNotification(sender, NID_LEFT_CLICK), kResultOk);
        EXPECT_EQ(panel->TestControl::mNotificationHandlerRCPtr->HasHandler(sender, NID_LEFT_CLICK), 0);
        EXPECT_EQ(panel->TestPanel::mNotificationHandlerRCPtr->HasHandler(sender, NID_SELECTION_CHANGE), 1);

        // An id never subscribed to.
        EXPECT_EQ(panel->UnregisterForNotification(sender, NID_MOUSE_UP), 1);
        // What is left: NID_SELECTION_CHANGE at the panel level and the direct NID_SIBLING_KEY
        // entry at the control level.
        EXPECT_EQ(panel->TestPanel::mNotificationHandlerRCPtr->GetHandlerCount(), 1);
        EXPECT_EQ(panel->TestControl::mNotificationHandlerRCPtr->GetHandlerCount(), 1);
        // Drops the remaining registration before the loop's next pass builds a new panel on the
        // same sender.
        panel->UnregisterAll();
    }
}

TEST_F(ReceiveChainTest, ASenderShuttingDownLeavesNoEntryAtAnyLevel)
{
    RCPtr<TestPanel> panel = Create<TestPanel>(&log, sender);
    // The sender's shutdown removes every entry bound to it from both levels and ends all three
    // registrations.
    sender->NotifyClientsOfShutdown();
    EXPECT_EQ(panel->GetRegistrationCount(), 0);
    EXPECT_EQ(panel->TestPanel::mNotificationHandlerRCPtr->GetHandlerCount(), 0);
    // Only the direct entry, which belongs to no sender, is left.
    EXPECT_EQ(panel->TestControl::mNotificationHandlerRCPtr->GetHandlerCount(), 1);
}

TEST_F(ReceiveChainTest, ALevelThatFallsBackPastItsBaseNeitherConsultsNorClearsIt)
{
    RCPtr<TestSkippingView> view = Create<TestSkippingView>(&log, sender);
    // NID_VALUE_CHANGE goes to the control even though TestPanel binds it too, because this level
    // falls back past TestPanel.
    EXPECT_EQ(Send(*view, NID_VALUE_CHANGE, sender), 1);
    EXPECT_EQ(log.Entries(), (Lines { "control:NID_VALUE_CHANGE" }));
    // NID_SELECTION_CHANGE is bound only at the skipped panel level, so nothing on this chain
    // handles it.
    EXPECT_EQ(Send(*view, NID_SELECTION_CHANGE, sender), 0);

    // Unregistering clears only the levels on the chain, which leaves TestPanel's entry in place.
    EXPECT_EQ(view->UnregisterForNotification(sender, NID_VALUE_CHANGE), kResultOk);
    EXPECT_EQ(view->TestPanel::mNotificationHandlerRCPtr->HasHandler(sender, NID_VALUE_CHANGE), 1);
    EXPECT_EQ(view->TestControl::mNotificationHandlerRCPtr->HasHandler(sender, NID_VALUE_CHANGE), 0);
}

TEST_F(ReceiveChainTest, AControlHeldOnlyByItsRegistrationsGoesAway)
{
    RCPtr<TestPanel> panel = Create<TestPanel>(&log, sender);
    // After the test's only reference is dropped, the panel is held by its registrations alone;
    // the test expects the sender to end up with no registered clients.
    panel = RCPtr<TestPanel>();
    EXPECT_EQ(sender->GetRegisteredClientCount(), 0);
}
