// The creator every control class registers (QZ::CreateControlT): the four creation steps in their
// order on the new control, one assertion line per failing step with creation going on, the
// created flag only after the last step (so nothing reaches the control's handlers before), and an
// exception from the constructor or a step reaching the caller with the control freed.

#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Notification/Notification.h"

#include "AssertionRecorder.h"
#include "ControlFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QZ::LControl;
using QZ::RCPtr;
using QZ::String;

constexpr const char* kCreatorProbeId = "NID_CREATOR_PROBE";

// What the steps of the recording control answer, and what they saw. One test at a time.
struct CreatorScript
{
    std::string failingStep;  // answers -1 here
    std::string throwingStep; // throws here ("construct" for the constructor)
    std::string throwingName; // only the control of this name throws (empty: every one)
    std::vector<std::string> steps;
    std::vector<bool> createdDuringSteps;
    int alive = 0;
    int probesHandled = 0;
};

CreatorScript& Script()
{
    static CreatorScript script;
    return script;
}

// A control that records each creation step with the created flag as the step saw it, answers -1
// or throws where the script says, and in Initialize binds a handler and sends itself the
// notification it handles.
class StepRecordingControl : public LControl
{
public:
    StepRecordingControl(LControl* parent, const String& name)
        : LControl(parent, name)
    {
        Step("construct");
        ++Script().alive;
    }
    ~StepRecordingControl() override { --Script().alive; }

    QZ_NOTIFICATION_CHAIN_LEVEL(StepRecordingControl, QZ::LControl, mCreated)

    QZ::QZRESULT ApplyDescriptor(const RCPtr<QZ::LControlDescriptor>& descriptor) override
    {
        const QZ::QZRESULT result = LControl::ApplyDescriptor(descriptor);
        return Step("ApplyDescriptor") ? -1 : result;
    }
    QZ::QZRESULT CreateSubControls(const RCPtr<QZ::LControlDescriptor>& descriptor) override
    {
        const QZ::QZRESULT result = LControl::CreateSubControls(descriptor);
        return Step("CreateSubControls") ? -1 : result;
    }
    QZ::QZRESULT Initialize() override
    {
        const QZ::QZRESULT result = LControl::Initialize();
        mNotificationHandlerRCPtr = RCPtr<QZ::LNotificationHandler<StepRecordingControl>>(
            new QZ::LNotificationHandler<StepRecordingControl>(this));
        mNotificationHandlerRCPtr->AddHandler(&StepRecordingControl::OnProbe,
                                              RCPtr<QZ::LNotificationDistributor>(this), kCreatorProbeId);
        SendProbe();
        return Step("Initialize") ? -1 : result;
    }
    QZ::QZRESULT PostInitialize() override
    {
        const QZ::QZRESULT result = LControl::PostInitialize();
        return Step("PostInitialize") ? -1 : result;
    }

    void SendProbe() { DistributeNotification(QZ::LNotification::Create(kCreatorProbeId)); }

private:
    // Records the step; throws or answers true (fail) as the script says for this control.
    bool Step(const std::string& step)
    {
        CreatorScript& script = Script();
        script.steps.push_back(step);
        script.createdDuringSteps.push_back(step != "construct" && IsCreated());
        const bool mine = script.throwingName.empty() || script.throwingName == GetName().GetCString();
        if (script.throwingStep == step && mine)
            throw std::runtime_error("step " + step);
        return script.failingStep == step;
    }
    QZ::NotificationHandlerResultCode OnProbe(const RCPtr<QZ::LNotificationDistributor>&,
                                              const QZ::ConstRCPtr<QZ::LNotification>&)
    {
        ++Script().probesHandled;
        return 1;
    }

    RCPtr<QZ::LNotificationHandler<StepRecordingControl>> mNotificationHandlerRCPtr;
};

class ControlCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Script() = CreatorScript();
        LControl::Factory() = mFactory.Get();
        mFactory->RegisterCreator(String("Test.Recording"), &QZ::CreateControlT<StepRecordingControl>);
    }
    void TearDown() override { LControl::Factory() = nullptr; }

    // A descriptor of the recording control with the children's names as recording controls.
    static RCPtr<QZ::LControlDescriptor> Recording(const char* name, std::vector<const char*> children = {})
    {
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor(name, 20, 20);
        descriptor->mClassKey = String("Test.Recording");
        for (const char* child : children)
            descriptor->mSubControls.Append(Recording(child));
        return descriptor;
    }
    static RCPtr<StepRecordingControl> Create(const RCPtr<QZ::LControlDescriptor>& descriptor)
    {
        RCPtr<QZ::IControl> made;
        QZ::CreateControlT<StepRecordingControl>(made, nullptr, descriptor);
        return RCPtr<StepRecordingControl>(dynamic_cast<StepRecordingControl*>(made.Get()));
    }

    RCPtr<QZ::LControlFactory> mFactory{new QZ::LControlFactory(String("App"))};
};

TEST_F(ControlCreatorTest, TheFourStepsRunInOrderAndTheFlagFollowsThem)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<StepRecordingControl> control = Create(Recording("top"));
    ASSERT_TRUE(control);
    EXPECT_EQ((std::vector<std::string>{"construct", "ApplyDescriptor", "CreateSubControls", "Initialize",
                                        "PostInitialize"}),
              Script().steps);
    EXPECT_EQ(std::vector<bool>(5, false), Script().createdDuringSteps);
    EXPECT_TRUE(control->IsCreated());
    EXPECT_EQ(String("top"), control->GetName());
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

TEST_F(ControlCreatorTest, EachFailingStepAssertsItsOwnLineAndCreationGoesOn)
{
    const struct
    {
        const char* step;
        int line;
    } cases[] = {{"ApplyDescriptor", 77}, {"CreateSubControls", 78}, {"Initialize", 79}, {"PostInitialize", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Script() = CreatorScript();
        Script().failingStep = c.step;
        QZTest::AssertionRecorder asserts;
        RCPtr<StepRecordingControl> control = Create(Recording("top"));
        ASSERT_TRUE(control);
        EXPECT_EQ((std::vector<QZTest::AssertionRecorder::Record>{{"QZFramework/ControlBase/Control", c.line}}),
                  asserts.Records());
        EXPECT_EQ(5u, Script().steps.size());
        EXPECT_TRUE(control->IsCreated());
    }
}

TEST_F(ControlCreatorTest, AnExceptionReachesTheCallerAndTheControlIsFreed)
{
    for (const char* step : {"construct", "ApplyDescriptor", "CreateSubControls", "Initialize", "PostInitialize"}) {
        SCOPED_TRACE(step);
        Script() = CreatorScript();
        Script().throwingStep = step;
        RCPtr<QZ::IControl> made;
        EXPECT_THROW(QZ::CreateControlT<StepRecordingControl>(made, nullptr, Recording("top")), std::runtime_error);
        EXPECT_FALSE(made);
        EXPECT_EQ(0, Script().alive);
        EXPECT_EQ(step, Script().steps.back()) << "no step after the throwing one";
    }
}

TEST_F(ControlCreatorTest, AChildThrowingInInitializeTakesTheWholeTreeWithIt)
{
    // The factory's creators build the children depth first inside the parent's CreateSubControls.
    Script().throwingStep = "Initialize";
    Script().throwingName = "child";
    RCPtr<QZ::IControl> made;
    EXPECT_THROW(mFactory->CreateControl(made, Recording("top", {"sibling", "child"}), nullptr), std::runtime_error);
    EXPECT_FALSE(made);
    EXPECT_EQ(0, Script().alive);
}

TEST_F(ControlCreatorTest, NotificationsSentDuringInitializeReachNoHandlerUntilCreated)
{
    RCPtr<StepRecordingControl> control = Create(Recording("top"));
    ASSERT_TRUE(control);
    // The probe Initialize sent to its own, already bound, handler was dropped.
    EXPECT_EQ(0, Script().probesHandled);
    control->SendProbe();
    EXPECT_EQ(1, Script().probesHandled);
}

} // namespace
