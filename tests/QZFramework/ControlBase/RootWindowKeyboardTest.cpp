// Keys and focus through the root window: who takes the focus, Tab and Ctrl+Tab navigation, the
// way of an unused key, the key queue and the pump.

#include "RootWindowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using QZ::KeyCode;
using QZ::LKeyParam;
using QZ::LRootWindow;
using QZ::PointT;
using QZ::RCPtr;
using QZTest::Log;
using QZTest::Probe;

RCPtr<LKeyParam> Tab(std::int32_t modifiers = 0)
{
    return RCPtr<LKeyParam>(new LKeyParam(KeyCode(QZ::VirtualKey(9), modifiers), 1));
}

RCPtr<LKeyParam> Char(char c)
{
    return RCPtr<LKeyParam>(new LKeyParam(KeyCode(static_cast<std::uint16_t>(c), 0), 1));
}

class RootWindowKeyboard : public QZTest::RootWindowTest
{
public:
    // top
    //   group1 (tab 1): f1 (tab 1), label (not focusable), f2 (tab 2)
    //   group2 (tab 2): g1 (tab 1), g2 (tab 2)
    //   single (tab 3)
    //   lone (tab 4): only (tab 1)
    void SetUp() override
    {
        mTop = MakeTop();
        mGroup1 = Make("group1", mTop.Get(), 0, 0, 60, 40, true, 1);
        mF1 = Make("f1", mGroup1.Get(), 0, 0, 10, 10, true, 1);
        mLabel = Make("label", mGroup1.Get(), 20, 0, 10, 10, false, 2);
        mF2 = Make("f2", mGroup1.Get(), 40, 0, 10, 10, true, 2);
        mGroup2 = Make("group2", mTop.Get(), 60, 0, 60, 40, true, 2);
        mG1 = Make("g1", mGroup2.Get(), 0, 0, 10, 10, true, 1);
        mG2 = Make("g2", mGroup2.Get(), 20, 0, 10, 10, true, 2);
        mSingle = Make("single", mTop.Get(), 0, 50, 10, 10, true, 3);
        mLone = Make("lone", mTop.Get(), 20, 50, 30, 30, true, 4);
        mOnly = Make("only", mLone.Get(), 0, 0, 10, 10, true, 1);
        mAll = {mTop, mGroup1, mF1, mLabel, mF2, mGroup2, mG1, mG2, mSingle, mLone, mOnly};
        mLog.clear();
    }

    std::string Focused() const
    {
        return mRoot->GetFocusedControl() ? mRoot->GetFocusedControl()->GetName().GetCString() : "none";
    }

    // The focus bytes hold one path: the focused control, its ancestors containing the focus,
    // nobody else marked.
    void ExpectOneFocusPath() const
    {
        const QZ::LControl* focused = mRoot->GetFocusedControl().Get();
        for (const RCPtr<Probe>& c : mAll)
        {
            SCOPED_TRACE(c->GetName().GetCString());
            EXPECT_EQ(c.Get() == focused, c->HasFocus());
            EXPECT_EQ(focused != nullptr && focused != c.Get() && focused->IsDescendantOf(c.Get()), c->ContainsFocus());
        }
    }

    RCPtr<Probe> Find(const std::string& name) const
    {
        for (const RCPtr<Probe>& c : mAll)
            if (name == c->GetName().GetCString())
                return c;
        return RCPtr<Probe>();
    }

    RCPtr<Probe> mTop, mGroup1, mF1, mLabel, mF2, mGroup2, mG1, mG2, mSingle, mLone, mOnly;
    std::vector<RCPtr<Probe>> mAll;
};

TEST_F(RootWindowKeyboard, RootControlTakesTheFocusOfAFocusedWindow)
{
    // Setting the root control focused the first focus target in tab order.
    EXPECT_EQ("f1", Focused());
    ExpectOneFocusPath();
}

TEST_F(RootWindowKeyboard, FocusTable)
{
    struct Case
    {
        const char* what;
        const char* before; // focused first
        std::function<void(RootWindowKeyboard&)> act;
        const char* after;
    };
    const Case cases[] = {
        {"a press on a label asks its group, which gives the first target", "g1",
         [](RootWindowKeyboard& t) { t.Press(25, 5); t.Release(25, 5); }, "f1"},
        {"a press on a label keeps the focus where the group has it", "f2",
         [](RootWindowKeyboard& t) { t.Press(25, 5); t.Release(25, 5); }, "f2"},
        {"focusing a group forward takes its first tab stop", "single",
         [](RootWindowKeyboard& t) { t.mGroup2->SetFocus(true); }, "g1"},
        {"focusing a group backward takes its last tab stop", "single",
         [](RootWindowKeyboard& t) { t.mGroup2->SetFocus(false); }, "g2"},
        {"focusing a group that holds the focus keeps it on its child", "g2",
         [](RootWindowKeyboard& t) { t.mGroup2->SetFocus(true); }, "g2"},
        {"hiding the focused control hands the focus to its group's first target", "f1",
         [](RootWindowKeyboard& t) { t.mF1->SetVisible(false); }, "f2"},
        {"disabling a focused group hands the focus up to the tree's first target", "g2",
         [](RootWindowKeyboard& t) { t.mGroup2->SetEnabled(false); }, "f1"},
        {"a control made not focusable while focused hands it to its parent", "single",
         [](RootWindowKeyboard& t) { t.mSingle->SetNotFocusable(true); }, "f1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(0 <= Find(c.before)->SetFocus(true), true);
        ASSERT_EQ(c.before, Focused());
        c.act(*this);
        EXPECT_EQ(c.after, Focused());
        ExpectOneFocusPath();
        mRoot->SetRootControl(RCPtr<QZ::LControl>());
    }
}

TEST_F(RootWindowKeyboard, ShowingAChildOfAFocusedParentMovesTheFocusIntoIt)
{
    mOnly->SetVisible(false);
    mLone->SetFocus(true);
    ASSERT_EQ("lone", Focused());
    mOnly->SetVisible(true);
    EXPECT_EQ("only", Focused());
    ExpectOneFocusPath();
}

TEST_F(RootWindowKeyboard, RefusedValidationKeepsTheFocus)
{
    struct Stubborn : Probe
    {
        using Probe::Probe;
        QZ::QZRESULT ValidateInput() override { return 0; }
    };
    QZ::RCPtr<QZ::IControl> made;
    QZ::CreateControlT<Stubborn>(made, mTop.Get(), QZTest::SizedDescriptor("stubborn", 10, 10, {QZTest::OpaqueLook()}));
    RCPtr<QZ::LControl> stubborn(dynamic_cast<QZ::LControl*>(made.Get()));
    ASSERT_GE(stubborn->SetFocus(true), 0);
    EXPECT_EQ(QZ::kResultFailed, mG1->SetFocus(true));
    EXPECT_EQ("stubborn", Focused());
}

TEST_F(RootWindowKeyboard, TabTable)
{
    struct Case
    {
        const char* from;
        std::int32_t modifiers;
        const char* to;
    };
    const Case cases[] = {
        {"f1", 0, "f2"},                              // the label takes no focus and is passed
        {"f2", 0, "f1"},                              // a keyboard Tab wraps inside its group
        {"f1", QZ::kModifierShift, "f2"},
        {"g2", 0, "g1"},
        {"only", 0, "only"},                          // the only tab stop of its group keeps it
        {"g1", QZ::kModifierCtrl, "single"},          // Ctrl+Tab: the next stop one level out
        {"g1", QZ::kModifierCtrl | QZ::kModifierShift, "f2"}, // arriving backward: the last stop
        {"single", 0, "only"},
        {"only", QZ::kModifierCtrl, "f1"},            // past the top level the root window wraps
        {"f1", QZ::kModifierCtrl | QZ::kModifierShift, "only"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.modifiers));
        ASSERT_GE(Find(c.from)->SetFocus(true), 0);
        mRoot->DeliverKey(Tab(c.modifiers));
        EXPECT_EQ(c.to, Focused());
        ExpectOneFocusPath();
    }
}

TEST_F(RootWindowKeyboard, AControlThatWantsTabKeepsTheFocus)
{
    mF1->SetWantsTab(true);
    mF1->SetFocus(true);
    mRoot->DeliverKey(Tab());
    EXPECT_EQ("f1", Focused());
}

TEST_F(RootWindowKeyboard, TabAtTheTopMovesBetweenRootWindows)
{
    // Three windows; this one in the middle of the application's list.
    QZTest::FakeWindowOSServices firstWindow(10, 10), lastWindow(10, 10);
    firstWindow.mActive = lastWindow.mActive = false;
    RCPtr<LRootWindow> first(new LRootWindow(RCPtr<QZ::LRenderer>(), &firstWindow));
    RCPtr<LRootWindow> last(new LRootWindow(RCPtr<QZ::LRenderer>(), &lastWindow));
    mApp.mRootWindows = {first.Get(), mRoot.Get(), last.Get()};
    mOnly->SetFocus(true);
    mRoot->DeliverKey(Tab(QZ::kModifierCtrl));
    EXPECT_EQ(0, firstWindow.mSetFocusCalls);
    EXPECT_EQ(1, lastWindow.mSetFocusCalls);
    mF1->SetFocus(true);
    mRoot->DeliverKey(Tab(QZ::kModifierCtrl | QZ::kModifierShift));
    EXPECT_EQ(1, firstWindow.mSetFocusCalls);
    // A modal window keeps its Tab to itself.
    mWindow.mModal = true;
    mRoot->DeliverKey(Tab(QZ::kModifierCtrl));
    EXPECT_EQ(1, lastWindow.mSetFocusCalls);
    mApp.mRootWindows = {mRoot.Get()};
}

TEST_F(RootWindowKeyboard, UnusedKeyTravelsToSiblingsThenGlobalHotKeys)
{
    // f1's siblings with local hot keys listen to their parent's sibling keys.
    for (Probe* p : {mLabel.Get(), mF2.Get()})
        p->mLogSiblingKeys = true;
    for (Probe* p : {mLabel.Get(), mF2.Get()})
        p->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(mGroup1.Get()), QZ::NID_SIBLING_KEY);
    mF1->SetFocus(true);
    mRoot->DeliverKey(Char('x'));
    const Log expected = {"f1:key 120", "f2:sibling key", "label:sibling key"};
    EXPECT_EQ(expected, mLog);
    EXPECT_EQ(std::vector<std::int32_t>{'x'}, mApp.mGlobalKeys);
    // A sibling that uses it ends the way there.
    mF2->mUsesSiblingKeys = true;
    mLog.clear();
    mApp.mGlobalKeys.clear();
    mRoot->DeliverKey(Char('y'));
    const Log used = {"f1:key 121", "f2:sibling key"};
    EXPECT_EQ(used, mLog);
    EXPECT_TRUE(mApp.mGlobalKeys.empty());
    // A key the focused control uses goes nowhere else.
    mF1->mUsesKeys = true;
    mLog.clear();
    mRoot->DeliverKey(Char('z'));
    EXPECT_EQ(Log{"f1:key 122"}, mLog);
}

TEST_F(RootWindowKeyboard, SiblingKeysOfferedNearestBeforeTheFocusFirst)
{
    // Four siblings A, B, D, C in tab order; A, B and C take sibling keys; D has the focus.
    RCPtr<Probe> panel = Make("panel", mTop.Get(), 150, 50, 50, 50, true, 9);
    RCPtr<Probe> a = Make("A", panel.Get(), 0, 0, 5, 5, true, 1);
    RCPtr<Probe> b = Make("B", panel.Get(), 10, 0, 5, 5, true, 2);
    RCPtr<Probe> c = Make("C", panel.Get(), 20, 0, 5, 5, true, 4);
    RCPtr<Probe> d = Make("D", panel.Get(), 30, 0, 5, 5, true, 3);
    for (Probe* p : {a.Get(), c.Get(), b.Get()})
        p->mLogSiblingKeys = true;
    for (Probe* p : {a.Get(), c.Get(), b.Get()})
        p->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(panel.Get()), QZ::NID_SIBLING_KEY);
    d->SetFocus(true);
    mLog.clear();
    mRoot->DeliverKey(Char('k'));
    const Log expected = {"D:key 107", "B:sibling key", "A:sibling key", "C:sibling key"};
    EXPECT_EQ(expected, mLog);
}

TEST_F(RootWindowKeyboard, LocalHotKeysServeTheControlItselfThenItsSiblings)
{
    // "hot" binds k to CMD_HOT in its local hot keys; it sits in group2 beside g1 and g2.
    QZ::StringMap rows;
    rows[QZ::String("LHK.CMD_HOT")] = QZ::KeyCodeToText(KeyCode(static_cast<std::uint16_t>('k'), 0));
    RCPtr<Probe> hot(new Probe(mGroup2.Get(), QZ::String("hot")));
    hot->mLog = &mLog;
    hot->SetStringTable(QZ::LStringTable::Create(rows));
    hot->ApplyDescriptor(QZTest::SizedDescriptor("hot", 10, 10, {QZTest::OpaqueLook()}));
    hot->Initialize();
    hot->SetCreated();
    mAll.push_back(hot);
    struct Case
    {
        Probe* focused;
        char key;
        Log expected;
    };
    const Case cases[] = {
        {hot.Get(), 'k', {"hot:command CMD_HOT"}}, // its own table comes before its key handling
        {mG1.Get(), 'k', {"g1:key 107", "hot:command CMD_HOT"}},
        {mG1.Get(), 'j', {"g1:key 106"}},
        {mF1.Get(), 'k', {"f1:key 107"}}, // not a sibling
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.focused->GetName().GetCString()) + " " + c.key);
        c.focused->SetFocus(true);
        mLog.clear();
        mRoot->DeliverKey(Char(c.key));
        EXPECT_EQ(c.expected, mLog);
    }
}

TEST_F(RootWindowKeyboard, KeysReachNobodyWithoutFocus)
{
    mRoot->ReleaseFocusAndHover();
    ASSERT_EQ("none", Focused());
    mLog.clear();
    mRoot->DeliverKey(Char('q'));
    EXPECT_TRUE(mLog.empty()) << ::testing::PrintToString(mLog);
    EXPECT_TRUE(mApp.mGlobalKeys.empty());
    // The focus comes back where it was.
    mRoot->RestoreFocus();
    EXPECT_EQ("f1", Focused());
}

TEST_F(RootWindowKeyboard, PostedKeysArriveAtThePumpInOrderBeforeTheCloseIsCarriedOut)
{
    mF1->mUsesKeys = true;
    std::thread poster([this] {
        for (char c : std::string("abc"))
            mRoot->PostKeyParam(Char(c));
    });
    poster.join();
    EXPECT_TRUE(mLog.empty());
    // A close asked for during a handler waits for the pump, after the keys.
    mRoot->RequestClose(7);
    mRoot->RequestClose(9); // a second request in the same pass only changes the result
    LRootWindow* pumping = mRoot.Get();
    mWindow.mOnDestroy = [this, pumping](std::int32_t) {
        mLog.push_back("destroyed");
        // As the OS window does when it goes: lets go of its root window...
        mApp.mRootWindows.clear();
        mRoot = RCPtr<LRootWindow>();
        // ...while a second exit request of the same pass still reaches it.
        pumping->RequestClose(3);
    };
    pumping->ProcessNotifications(true);
    const Log expected = {"f1:key 97", "f1:key 98", "f1:key 99", "destroyed"};
    EXPECT_EQ(expected, mLog);
    // One destruction, with the last result asked for before the pump; the root window went
    // when the pump let go of it.
    EXPECT_EQ(std::vector<std::int32_t>{9}, mWindow.mDestroyResults);
}

} // namespace
