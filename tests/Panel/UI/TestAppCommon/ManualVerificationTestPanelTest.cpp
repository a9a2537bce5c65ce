// The manual verification panel in the window: the operator's pass and fail are written to the
// model, the panel and its owner show what the model holds, and the parent hears at the click and
// again when the value comes back.
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "TestModuleStandIns.h"
#include "ValueRoadFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kVersionFirstID;

// Path the assertion recorder reports for the panel's own assertions; the tests compare records
// against it to tell the panel's asserts apart from any others.
constexpr const char* kVerificationPanelSource = "Panel/UI/TestAppCommon/ManualVerificationTestPanel";

// Each test starts with the main window shown, the panel found, the model settled and the listener
// hearing the panel; TearDown unregisters the listener so it hears nothing after the test.
class VerdictPanel : public QZTest::ValueRoadTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ShowMain()) << SkinError();
        ASSERT_TRUE(mPanel);
        // Settling before the listener starts keeps whatever settling delivers out of mResults, so
        // each test counts only the results its own steps cause.
        mModel->Settle();
        mListener->Listen(mPanel.Get());
    }
    void TearDown() override { mListener->UnregisterAll(); }

    // The lookup result is dereferenced directly, so the name must be a child of the panel; only
    // the panel's button names are passed here.
    QZ::LControl& Button(const char* name) { return *mPanel->FindChildByName(String(name)); }

    // Records each result the panel reports to its parent; the steps clear mResults first so its
    // size counts one step alone.
    RCPtr<QZTest::ResultListener> mListener{new QZTest::ResultListener()};
};

TEST_F(VerdictPanel, PassFailAndResetAreStoredInTheModelAndReachTheOwner)
{
    EXPECT_EQ(kVersionFirstID, mPanel->GetFirstParamID()) << "bound at its owner's id";
    struct Step
    {
        const char* what;
        int result;
    };
    // Each step names the button to click, or "reset" for ResetTest, with the result the model
    // must then hold: 2 for pass, 1 for fail, 0 after a reset. Pass after fail shows a verdict can
    // replace another; the final fail follows a reset and is what the closing picture shows.
    const Step steps[] = {{"passButton", 2}, {"failButton", 1}, {"passButton", 2}, {"reset", 0}, {"failButton", 1}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        mListener->mResults.clear();
        const bool reset = std::string(step.what) == "reset";
        if (reset)
            mPanel->ResetTest();
        else
            Click(Button(step.what));
        // A click tells the parent at once; a reset says nothing until the value comes back.
        EXPECT_EQ(reset ? 0u : 1u, mListener->mResults.size());
        mModel->Settle();
        // DrainUntil applies what the model posts until the panel reads the step's result; the
        // checks below only hold once the value has come back.
        ASSERT_TRUE(mModel->DrainUntil([&] { return mPanel->GetTestResult() == step.result; }));
        // The verdict is stored as an std::int8_t Variant at the owner's first id, so a pass must
        // read back as Variant(int8 2).
        EXPECT_TRUE(mModel->Value(kVersionFirstID) == QZ::Variant(static_cast<std::int8_t>(step.result)));
        ASSERT_FALSE(mListener->mResults.empty());
        // back() is the report made when the value came back; after a reset it is the only entry.
        EXPECT_EQ(step.result, mListener->mResults.back()) << "heard when the value came back";
        EXPECT_EQ(step.result, mVersion->GetTestResult()) << "the panel is its owner's only child module";
    }
    Picture("after fail");
}

TEST_F(VerdictPanel, ItIsAPanelOfItsOwnerHearingAndLettingGoOfTheOwnersSiblingKeys)
{
    QZ::LControl& owner = *mVersion;
    QZ::LControl* panel = mPanel.Get();
    // A result of 1 means the owner lists the panel as a client for the keys its siblings leave.
    EXPECT_EQ(1, owner.IsClientRegistered(panel)) << "keys its siblings leave are offered to it";
    // An offered key goes down through the panel's level to its buttons, which have no hot keys.
    RCPtr<QZ::LSiblingKeyParam> offered(
        new QZ::LSiblingKeyParam(QZ::KeyCode(static_cast<QZ::VirtualKey>(13), 0), RCPtr<QZ::IControl>()));
    // The key is wrapped as the notification's object, and the level that answers writes its
    // outcome into mResult.
    owner.DistributeNotification(
        QZ::LNotification::Create(QZ::NID_SIBLING_KEY, RCPtr<QZ::LRefCountedObject>(offered.Get())));
    EXPECT_EQ(1, offered->mResult) << "the panel's level answered it: nobody below took it";
    // Letting go through the panel's own chain ends the registration its panel level made.
    EXPECT_EQ(0, mPanel->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(&owner), QZ::NID_SIBLING_KEY));
    // Once the panel's own unregister returns 0, the owner no longer lists it.
    EXPECT_EQ(0, owner.IsClientRegistered(panel));
    // The clicks still reach the panel's own handlers.
    Click(Button("passButton"));
    mModel->Settle();
    EXPECT_TRUE(mModel->DrainUntil([&] { return mPanel->GetTestResult() == 2; }));
}

TEST_F(VerdictPanel, WithoutAMainControlNothingIsWritten)
{
    // Create builds the loose panel outside the main window, so it has no main control to write
    // through.
    const RCPtr<QZ::LControl> loose = Create("loosePanel");
    ASSERT_TRUE(loose);
    auto* panel = dynamic_cast<QZ::LManualVerificationTestPanel*>(loose.Get());
    ASSERT_NE(nullptr, panel);
    // The count is taken before the call, so an equal count afterwards shows WriteVerdict wrote
    // nothing.
    const std::uint32_t writes = mModel->Writes();
    QZTest::AssertionRecorder asserts;
    panel->WriteVerdict(2);
    EXPECT_TRUE(asserts.Fired(kVerificationPanelSource, 89));
    EXPECT_EQ(writes, mModel->Writes());
}

TEST_F(VerdictPanel, TheLookupsAssertWhatIsMissing)
{
    struct Case
    {
        const char* parent;
        const char* child;
        std::vector<int> lines;
        bool found;
    };
    // A found child raises no assertion; a missing child raises two per lookup; "passButton"
    // exists under the panel but is not a verification panel and raises one.
    const Case cases[] = {
        {"viewDevice/versionTest", "manualVerificationTest", {}, true},
        {"viewDevice/versionTest", "noSuchChild", {114, 116}, false},
        {"viewDevice/versionTest/manualVerificationTest", "passButton", {116}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.child);
        QZTest::AssertionRecorder asserts;
        const RCPtr<QZ::LControl> parent = Find(c.parent);
        const RCPtr<QZ::LManualVerificationTestPanel> panel =
            QZ::FindManualVerificationTestPanel(parent.Get(), String(c.child));
        const RCPtr<IManualVerificationTest> module = QZ::FindManualVerificationTest(parent.Get(), String(c.child));
        EXPECT_EQ(c.found, static_cast<bool>(panel));
        // When found, the module lookup returns the same object as the panel lookup, seen through
        // IManualVerificationTest; otherwise both are null.
        EXPECT_EQ(c.found ? static_cast<IManualVerificationTest*>(panel.Get()) : nullptr, module.Get());
        std::vector<int> lines;
        for (const auto& record : asserts.Records())
            if (record.path == kVerificationPanelSource)
                lines.push_back(record.line);
        // Both lookups assert alike, panel lookup first and module lookup second, so the expected
        // list is the case's list twice: four records for the missing child, two for passButton.
        std::vector<int> twice;
        for (int line : c.lines)
            twice.push_back(line);
        for (int line : c.lines)
            twice.push_back(line);
        EXPECT_EQ(twice, lines) << "once per lookup, both forms";
    }
}

TEST_F(VerdictPanel, WithoutTheEngineTheResultIsFive)
{
    // The engine is saved and restored; only EXPECTs lie between, so the restore runs even when a
    // check fails, while an ASSERT there would leave later code without an engine.
    const RCPtr<LRootModuleEngine> engine = QZ::ApplicationAccess::GetRootModuleEngine();
    QZ::ApplicationAccess::SetRootModuleEngine(RCPtr<LRootModuleEngine>());
    {
        // The recorder is scoped so it stops recording before the engine is put back.
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(5, mPanel->GetTestResult());
        EXPECT_TRUE(asserts.Fired(kVerificationPanelSource, 49));
    }
    QZ::ApplicationAccess::SetRootModuleEngine(engine);
}

} // namespace
