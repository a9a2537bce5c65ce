/*
 * Runs the control base class through gtest. The fixture registers the plain control creator for
 * the panel class name, parses an XML skin into the factory, creates the root and gives it to a
 * 400 x 300 test host. The tree tests then check skin and tab-stop order, deferred creation,
 * duplicate names, removal that waits for the host's idle tick, and reapplying an edited
 * descriptor. Standalone tests build single controls from sized descriptors to check value
 * clamping and mapping, text changes, visibility conditions, looks, idle counting and the
 * menu-item updater's link. AssertionRecorder captures framework assertions so a test can check
 * which source line fired.
 */
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/MenuItemUpdater.h"
#include "QZFramework/ControlBase/ValueParam.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "ControlFixture.h"
#include "SkinFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QZ::LControl;
using QZ::LControlFactory;
using QZ::RCPtr;
using QZ::String;
using QZTest::AssertionRecorder;
using QZTest::SubControl;

// A factory whose skin is created with the plain control, under a host of 400 x 300.
class ControlTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory slot is global to LControl, so it is set before any creation and cleared in
        // TearDown; otherwise later tests would keep a pointer to the factory this fixture owned.
        LControl::Factory() = mFactory.Get();
        // Every "Framework.Panel" entry in the skins below is created as a plain LControl.
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<LControl>);
    }
    void TearDown() override
    {
        // A failed assertion in Build can leave mRoot empty, so the root is destroyed only when it
        // exists.
        if (mRoot)
            mRoot->Destroy();
        LControl::Factory() = nullptr;
    }
    void Build(const std::string& skin, const char* rootName = "main")
    {
        // A fatal failure here only returns from Build; the calling test goes on, and its later
        // calls may find mRoot null.
        ASSERT_EQ(0, mFactory->ParseXml(skin.c_str(), static_cast<std::uint32_t>(skin.size())));
        RCPtr<QZ::IControl> made;
        mFactory->CreateRootControl(made, String(rootName), nullptr);
        // The factory returns an interface; the cast gives null for a root that is not an
        // LControl, and the next assertion catches that.
        mRoot = RCPtr<LControl>(dynamic_cast<LControl*>(made.Get()));
        ASSERT_TRUE(mRoot);
        // The root's client size of 1 relative and 0 absolute resolves against the host's 400 x
        // 300, as the first tree test checks.
        mHost.Adopt(mRoot);
    }
    // Returns null when no child of that name exists, which the tests use to check that a deferred
    // or removed child is absent.
    RCPtr<LControl> Child(const char* name) { return mRoot->FindChildByName(String(name)); }

    RCPtr<LControlFactory> mFactory{new LControlFactory(String("App"))};
    // Receives the root; Tick on it runs idle work such as pending removals.
    QZTest::ControlTestHost mHost{400, 300};
    RCPtr<LControl> mRoot;
};

// Gives a root "main" filling its client, with a (tab stop 3), b (tab stop 1, x at 20) holding
// inner, and later, whose creation parameters defer its creation and set an initial value of 0.25.
// Each SubControl call opens a tag that the string closes with "</SubControl>".
std::string ThreeChildren()
{
    return "<S><Skin Name=\"s\">" +
           SubControl("Framework.Panel", "main", {{"XSizeToControl", "Client"}, {"XSizeRel", "1"}, {"XSizeAbs", "0"}, {"YSizeToControl", "Client"}, {"YSizeRel", "1"}, {"YSizeAbs", "0"}}) +
           SubControl("Framework.Panel", "a", {{"TabStop", "3"}}) + "</SubControl>" +
           SubControl("Framework.Panel", "b", {{"TabStop", "1"}, {"XPositionAbs", "20"}}) +
           SubControl("Framework.Panel", "inner") + "</SubControl></SubControl>" +
           SubControl("Framework.Panel", "later", {{"CreateParams", ""}}) +
           "<CreateParamList><CreateParam ID=\"DEFER_CREATE\"> true </CreateParam>"
           "<CreateParam ID=\"INITIAL_VALUE\">0.25</CreateParam></CreateParamList></SubControl>" +
           "</SubControl></Skin></S>";
}

TEST_F(ControlTree, CreationBuildsTheTreeInSkinOrderAndLaysItOut)
{
    Build(ThreeChildren());
    EXPECT_TRUE(mRoot->IsCreated());
    EXPECT_EQ(QZ::RectT<double>(0, 0, 400, 300), mRoot->GetRect());
    // Only a and b exist at first: later is deferred and inner belongs to b.
    ASSERT_EQ(2u, mRoot->GetChildren().GetCount());
    EXPECT_EQ(Child("a").Get(), mRoot->GetChildren().GetAt(0));
    // Tab-stop order puts b (tab stop 1) before a (tab stop 3), though a comes first in skin
    // order.
    EXPECT_EQ(Child("b").Get(), mRoot->GetChildren().GetAt(0, LControl::kTabStopOrder));
    EXPECT_EQ(20, Child("b")->GetRect().x);
    EXPECT_EQ(QZ::RectT<double>(0, 0, 16, 40), Child("a")->GetRect());
    RCPtr<LControl> inner = Child("b")->FindChildByName(String("inner"));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->IsDescendantOf(mRoot.Get()));
    EXPECT_FALSE(mRoot->IsDescendantOf(inner.Get()));
    EXPECT_EQ(mRoot.Get(), inner->GetTopLevelControl());
    std::vector<RCPtr<LControl>> all;
    // The three are a, b and inner, with inner last.
    EXPECT_EQ(3, mRoot->CollectDescendants(all));
    EXPECT_EQ(inner, all[2]);
    // IndexOfChild counts only direct children, so a grandchild gives -1.
    EXPECT_EQ(-1, mRoot->IndexOfChild(inner.Get()));

    // The deferred child is made on demand, with its creation parameters applied.
    EXPECT_FALSE(Child("later"));
    // Showing the deferred child creates it and returns 0.
    EXPECT_EQ(0, mRoot->ShowChild(String("later")));
    ASSERT_TRUE(Child("later"));
    EXPECT_EQ(0.25, Child("later")->GetValue());
    // Hiding it removes it again; this success returns 1, not 0.
    EXPECT_EQ(1, mRoot->HideChild(String("later")));
    EXPECT_FALSE(Child("later"));
    // A second hide finds no such child and returns an error code.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000008), mRoot->HideChild(String("later")));
}

TEST_F(ControlTree, DuplicateNamesAndForeignChildrenAreRefused)
{
    Build(ThreeChildren());
    AssertionRecorder asserts;
    // Taking a name already in use fires the duplicate-name assertion and leaves the twin without
    // a parent.
    RCPtr<LControl> twin(new LControl(mRoot.Get(), String("a")));
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kSourcePath, QZ::ControlTexts::kLineDuplicateName));
    EXPECT_EQ(nullptr, twin->GetParent());
    EXPECT_EQ(2u, mRoot->GetChildren().GetCount());
    // The twin never joined, so RemoveChild refuses it.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), mRoot->RemoveChild(twin));
    // Renaming a to b's name is refused; renaming a to its own name returns 1, as nothing changes.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000008), mRoot->GetChildren().RenameChild(Child("a").Get(), String("b")));
    EXPECT_EQ(1, mRoot->GetChildren().RenameChild(Child("a").Get(), String("a")));
}

TEST_F(ControlTree, RemovedChildrenStayHiddenUntilTheNextIdle)
{
    Build(ThreeChildren());
    RCPtr<LControl> a = Child("a");
    // Removal is deferred: the child stays findable but hidden, and the root holds one idle
    // request until the next tick.
    EXPECT_EQ(0, mRoot->RemoveChild(a));
    EXPECT_TRUE(mRoot->IsPendingRemoval(a.Get()));
    EXPECT_EQ(a, Child("a"));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(1, mRoot->GetIdleRequests());
    // The tick detaches the child and releases the root's idle request.
    mHost.Tick(10);
    EXPECT_FALSE(Child("a"));
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_EQ(0, mRoot->GetIdleRequests());
}

TEST_F(ControlTree, ASkinChangeKeepsDisabledStateAndAppliesVisibility)
{
    Build(ThreeChildren());
    Child("a")->SetEnabled(false);
    // b contains the focus and takes none itself: hiding it hands the focus to its parent once.
    Child("b")->FindChildByName(String("inner"))->SetFocus();
    ASSERT_TRUE(Child("b")->ContainsFocus());
    QZTest::NotificationLog* log = new QZTest::NotificationLog();
    // keep owns the log; the raw pointer is only for access.
    RCPtr<QZ::LNotificationClient> keep(log);
    log->Listen(Child("b").Get(), {QZ::NID_VISIBLITY_CONDITION_CHANGE});
    RCPtr<QZ::LControlDescriptor> descriptor = mFactory->FindControlDescriptor(String("main"));
    // The second sub-control of "main" is b; only its visibility is changed before the whole
    // descriptor is applied again.
    descriptor->mSubControls[1]->mLayoutDescriptor->mIsVisible = false;
    EXPECT_EQ(0, mRoot->ApplyDescriptor(descriptor));
    // a's disabled state, set at run time, survives the reapply.
    EXPECT_FALSE(Child("a")->IsEnabled());
    EXPECT_FALSE(Child("b")->IsVisible());
    EXPECT_TRUE(mRoot->HasFocus());
    EXPECT_FALSE(Child("b")->ContainsFocus());
    // b gets exactly one visibility notification.
    EXPECT_EQ(std::vector<std::string>{QZ::NID_VISIBLITY_CONDITION_CHANGE}, log->mIds);
    EXPECT_EQ(20, Child("b")->GetRect().x);
    log->UnregisterAll();
}

TEST(ControlValue, ValuesAreClampedMappedAndNotifiedOnce)
{
    RCPtr<LControl> control = QZTest::Create(QZTest::SizedDescriptor("v", 10, 10), nullptr);
    QZTest::NotificationLog* log = new QZTest::NotificationLog();
    RCPtr<QZ::LNotificationClient> keep(log);
    log->Listen(control.Get(), {QZ::NID_VALUE_CHANGE});
    {
        AssertionRecorder asserts;
        // A value above 1 is clamped to 1, the range assertion fires, and the clamped value is
        // returned.
        EXPECT_EQ(1.0, control->SetValue(1.5));
        EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kSourcePath, QZ::ControlTexts::kLineValueRange));
    }
    // Setting the current value again sends nothing, so one value notification is logged in all.
    control->SetValue(1.0);
    EXPECT_EQ(1u, log->mIds.size());

    // Before any range is set, minimum equals maximum and the mapping gives 0.
    EXPECT_EQ(0, control->MapValueToNormalized(5)); // minimum equals maximum
    // With mapping 1 over 20 to 20000, the value 0.5 maps to 20 x (20000 / 20)^0.5 = 20 x 31.6228
    // = 632.4555, the geometric mean of the bounds.
    EXPECT_EQ(0, control->SetValueRange(1, 20, 20000));
    control->SetValue(0.5);
    EXPECT_NEAR(632.455532, control->GetMappedValue(), 1e-6);
    EXPECT_DOUBLE_EQ(1.0, control->MapValueToNormalized(20000));
    AssertionRecorder asserts;
    // A zero minimum under mapping 1 and the mapping 2 are both refused; the earlier range stays,
    // so the mapped value is unchanged.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), control->SetValueRange(1, 0, 10));
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), control->SetValueRange(2, 1, 10));
    EXPECT_NEAR(632.455532, control->GetMappedValue(), 1e-6);
    log->UnregisterAll();
    control->Destroy();
}

TEST(ControlText, SetTextAnswersWhetherItChanged)
{
    QZTest::ControlTestHost host(100, 100);
    RCPtr<LControl> control = QZTest::Create(QZTest::SizedDescriptor("t", 10, 10), nullptr);
    host.Adopt(control);
    host.mInvalid.clear();
    // A changed text returns 0 and invalidates the host; the same text returns 1 and invalidates
    // nothing.
    EXPECT_EQ(0, control->SetText(String("hello")));
    EXPECT_FALSE(host.mInvalid.empty());
    host.mInvalid.clear();
    EXPECT_EQ(1, control->SetText(String("hello")));
    EXPECT_TRUE(host.mInvalid.empty());
    control->Destroy();
}

TEST(ControlConditions, HidingNotifiesTheControlAndItsDescendantsAndMovesTheFocusUp)
{
    QZTest::ControlTestHost host(100, 100);
    RCPtr<LControl> root = QZTest::Create(QZTest::SizedDescriptor("root", 100, 100), nullptr);
    host.Adopt(root);
    RCPtr<LControl> panel = QZTest::Create(QZTest::SizedDescriptor("panel", 50, 50), root.Get());
    RCPtr<LControl> leaf = QZTest::Create(QZTest::SizedDescriptor("leaf", 10, 10), panel.Get());
    panel->SetFocus();
    EXPECT_TRUE(root->ContainsFocus());
    QZTest::NotificationLog* log = new QZTest::NotificationLog();
    RCPtr<QZ::LNotificationClient> keep(log);
    log->Listen(panel.Get(), {QZ::NID_CONDITION_CHANGE, QZ::NID_VISIBLITY_CONDITION_CHANGE});
    log->Listen(leaf.Get(), {QZ::NID_CONDITION_CHANGE, QZ::NID_VISIBLITY_CONDITION_CHANGE});

    // Hiding the panel moves the focus, which it held, up to root.
    EXPECT_FALSE(panel->SetVisible(false));
    EXPECT_TRUE(root->HasFocus());
    EXPECT_FALSE(panel->HasFocus());
    EXPECT_FALSE(leaf->IsVisible());
    // Passing false checks only the leaf's own flag, which hiding its parent leaves set.
    EXPECT_TRUE(leaf->IsVisible(false));
    // The panel loses the focus and its visibility in one change; then the leaf is hidden.
    const std::vector<std::string> expected = {QZ::NID_CONDITION_CHANGE, QZ::NID_VISIBLITY_CONDITION_CHANGE,
                                               QZ::NID_CONDITION_CHANGE, QZ::NID_VISIBLITY_CONDITION_CHANGE};
    EXPECT_EQ(expected, log->mIds);

    // A control of width 0 is not visible, whatever its flag.
    RCPtr<LControl> flat = QZTest::Create(QZTest::SizedDescriptor("flat", 0, 10), root.Get());
    EXPECT_FALSE(flat->IsVisible());
    host.mInvalid.clear();
    // Invalidating a control that is not visible returns 1 and reaches nothing in the host.
    EXPECT_EQ(1, flat->InvalidateAll());
    EXPECT_TRUE(host.mInvalid.empty());
    log->UnregisterAll();
    root->Destroy();
}

TEST(ControlLooks, SelectLookIsExclusiveAndChecksItsIndex)
{
    RCPtr<LControl> control = QZTest::Create(
        QZTest::SizedDescriptor("looks", 10, 10,
                                {QZTest::InsetLook(0, 0, 0, 0), QZTest::InsetLook(1, 1, 0, 0), QZTest::InsetLook(2, 2, 0, 0)}),
        nullptr);
    EXPECT_EQ(0, control->GetActiveLookIndex());
    // Selecting look 2 makes it the only opaque look: alpha 0 at look 0, 1 at look 2.
    EXPECT_EQ(0, control->SelectLook(2));
    EXPECT_EQ(2, control->GetActiveLookIndex());
    EXPECT_EQ(0.0f, control->GetLookAlpha(0));
    EXPECT_EQ(1.0f, control->GetLookAlpha(2));
    {
        AssertionRecorder asserts;
        // Index 3 is past the last of the three looks.
        EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), control->SelectLook(3));
        EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kSourcePath, QZ::ControlTexts::kLineLookIndex));
    }
    AssertionRecorder asserts;
    // Fading the only visible look to 0 leaves no visible look, so the assertion fires and the
    // active index becomes -1.
    EXPECT_EQ(0, control->SetLookAlpha(2, false, 0.0f));
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kSourcePath, QZ::ControlTexts::kLineNoVisibleLook));
    EXPECT_EQ(-1, control->GetActiveLookIndex());
    control->Destroy();
}

TEST(ControlIdle, TwoRequestsNeedTwoReleases)
{
    QZTest::ControlTestHost host(100, 100);
    RCPtr<LControl> control = QZTest::Create(QZTest::SizedDescriptor("idle", 10, 10), nullptr);
    host.Adopt(control);
    control->RequestIdle();
    control->RequestIdle();
    control->ReleaseIdle();
    // Requests are counted; the host keeps the control registered until the count falls back to
    // zero.
    EXPECT_EQ(1, host.mIdle->GetRegisteredClientCount());
    control->ReleaseIdle();
    EXPECT_EQ(0, host.mIdle->GetRegisteredClientCount());
    AssertionRecorder asserts;
    // A release with no request left fires the assertion.
    control->ReleaseIdle();
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kSourcePath, QZ::ControlTexts::kLineReleaseIdle));
    control->Destroy();
}

} // namespace

// The updater's reference to its control is one of the control's contained references: the control
// cuts the link when it is destroyed, or when its last outside reference goes without Destroy, and
// whoever still holds the updater finds the link empty (a leak or an early release shows under
// AddressSanitizer).
TEST(ControlMenuItemUpdater, IsMadeOnceAndLetGoWhenTheControlGoes)
{
    // Both ways of ending the control must empty the updater's link.
    for (const bool destroy : {true, false})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "let go without Destroy");
        RCPtr<LControl> control = QZTest::Create(QZTest::SizedDescriptor("c", 10, 10), nullptr);
        const std::int32_t references = control->RefCount.Get();
        const std::int32_t contained = control->ContainedRefCount.Get();
        // The updater is made on the first call only; its one reference to the control shows in
        // both RefCount and ContainedRefCount.
        const RCPtr<QZ::LMenuItemUpdater> updater = control->EnsureMenuItemUpdater();
        EXPECT_EQ(updater.Get(), control->EnsureMenuItemUpdater().Get());
        EXPECT_EQ(control.Get(), updater->GetControl());
        EXPECT_EQ(references + 1, control->RefCount.Get());
        EXPECT_EQ(contained + 1, control->ContainedRefCount.Get());

        AssertionRecorder asserts;
        if (destroy)
        {
            // Destroy cuts the link and gives back both counts.
            EXPECT_EQ(0, control->Destroy());
            EXPECT_EQ(nullptr, updater->GetControl());
            EXPECT_EQ(references, control->RefCount.Get());
            EXPECT_EQ(contained, control->ContainedRefCount.Get());
        }
        // In the non-destroy case, dropping the last outside reference is what empties the link.
        control = RCPtr<LControl>();
        EXPECT_EQ(nullptr, updater->GetControl());
        // Only the test still holds the updater.
        EXPECT_EQ(1, updater->RefCount.Get());
        EXPECT_EQ(0u, asserts.Count());
    }
}
