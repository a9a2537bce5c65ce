/*
 * Loads steps from a view's table, one engine per row, and drives a run through them. Start
 * delivers the sequence-started notification and calls RunStepsFrom, which uses StartStep to start
 * the first step that leaves something to wait for. The engine handlers find the current step's
 * entry through FindRunEntry and mark it. Once IsStepComplete holds for the current step,
 * OnTestCompleted resumes RunStepsFrom at the next index, and CompleteRun returns to idle and
 * delivers the completion. mCurrentStep is the shared state: -1 while idle, else the only step
 * whose notifications are accepted.
 */
#include "Panel/Engine/TestAppCommon/TestSequenceExecuter.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Wrapper.h"

namespace QZ {
namespace {

constexpr const char* kTestSequenceExecuterSourcePath = "Panel/Engine/TestAppCommon/TestSequenceExecuter";
constexpr int kTestSequenceExecuterLineNoEngine = 46;
constexpr int kLineStartedPayload = 73;
constexpr int kLineCompletedPayload = 85;
constexpr int kLineBadStepIndex = 162;

constexpr int kTestSequenceExecuterTraceError = 1;

using StartedPayload = LWrapper<TestStartedPayload, LRefCountedObject>;
using CompletedPayload = LWrapper<TestCompletedPayload, LRefCountedObject>;

} // namespace

// The steps of a sequence and the entries of one step.
template class Array<LTestSequenceExecuter::TestEntry>;
template class Array<Array<LTestSequenceExecuter::TestEntry>>;

RCPtr<LTestSequenceExecuter> LTestSequenceExecuter::Create()
{
    return RCPtr<LTestSequenceExecuter>(new LTestSequenceExecuter());
}

// The handler calls back into this object; mCurrentStep starts at -1, which IsRunning reads as
// idle.
LTestSequenceExecuter::LTestSequenceExecuter()
    : mNotificationHandlerRCPtr(new LNotificationHandler<LTestSequenceExecuter>(this))
    , mCurrentStep(-1)
{
}

LTestSequenceExecuter::~LTestSequenceExecuter() = default;

QZRESULT LTestSequenceExecuter::RemoveContainedReferences()
{
    // Clients are told of the shutdown before the executer drops its own registrations with the
    // center.
    NotifyClientsOfShutdown();
    return LNotificationClient::RemoveContainedReferences();
}

// Steps already appended, from earlier calls or earlier in this table, stay loaded when a later
// row fails. A descriptor with no bindings still appends an empty step, which a run passes over.
QZRESULT LTestSequenceExecuter::AppendSteps(const TestSequenceDescriptor& table)
{
    const RCPtr<LTestEngineFactory> factory = ApplicationAccess::GetTestEngineFactory();
    const RCPtr<LNotificationDistributor> center(ApplicationAccess::GetApplicationNotificationCenter());
    for (std::uint32_t s = 0; s < table.mStepCount; ++s) {
        const TestSequenceStepDescriptor& descriptor = table.mSteps[s];
        Step step;
        for (std::uint32_t b = 0; b < descriptor.mBindingCount; ++b) {
            const TestBinding& binding = descriptor.mBindings[b];
            TestEntry entry;
            entry.mStatusParamOffset = binding.mStatusParamOffset;
            entry.mLogParamOffset = binding.mLogParamOffset;
            entry.mTestId = binding.mTestId;
            entry.mStatusLabelName = binding.mStatusLabelName;
            // Without a factory the engine stays empty, so every row fails the check below.
            if (factory.Get() != nullptr)
                entry.mEngineRCPtr = factory->CreateTestEngine(binding.mTestId);
            if (entry.mEngineRCPtr.Get() == nullptr) {
                LogAssertion(kTestSequenceExecuterSourcePath, kTestSequenceExecuterLineNoEngine);
                return kResultFailed;
            }
            // Binding a bound pair again changes nothing.
            QZRESULT result = mNotificationHandlerRCPtr->AddHandler(
                &LTestSequenceExecuter::OnTestStarted, center, NID_TEST_STARTED, 0);
            if (Succeeded(result))
                result = mNotificationHandlerRCPtr->AddHandler(
                    &LTestSequenceExecuter::OnTestCompleted, center, NID_TEST_COMPLETED, 0);
            if (Failed(result))
                return result;
            // The step joins mSteps only after all its rows succeeded, so a failing row never
            // leaves a half-built step.
            step.Append(entry);
        }
        mSteps.Append(step);
    }
    return kResultOk;
}

QZRESULT LTestSequenceExecuter::Start()
{
    // Returning 1 here sends no notification, so a second press while running leaves the run
    // untouched.
    if (IsRunning() || mSteps.GetCount() == 0)
        return 1;
    // The reference keeps this object alive through both deliveries, since RunStepsFrom can reach
    // CompleteRun before returning.
    const RCPtr<LTestSequenceExecuter> self(this); // a client may let go of the executer meanwhile
    Deliver(NID_TEST_SEQUENCE_STARTED);
    RunStepsFrom(0);
    return kResultOk;
}

RCPtr<LTestEngine> LTestSequenceExecuter::FindTestEngine(const String& testId) const
{
    for (std::uint32_t s = 0; s < mSteps.GetCount(); ++s) {
        const Step& step = mSteps.GetAt(s);
        for (std::uint32_t e = 0; e < step.GetCount(); ++e) {
            if (step.GetAt(e).mTestId == testId)
                return step.GetAt(e).mEngineRCPtr;
        }
    }
    return RCPtr<LTestEngine>();
}

QZRESULT LTestSequenceExecuter::StartStep(std::int32_t index)
{
    // A negative index is rejected explicitly before the unsigned cast.
    if (index < 0 || static_cast<std::uint32_t>(index) >= mSteps.GetCount()) {
        LogAssertion(kTestSequenceExecuterSourcePath, kLineBadStepIndex);
        return kResultInvalidArgument;
    }
    Step& step = mSteps.GetAt(static_cast<std::uint32_t>(index));
    if (step.GetCount() == 0)
        return 1;
    // The whole step is reset before any engine starts, so a status left completed by an earlier
    // run cannot make the step look complete.
    for (std::uint32_t e = 0; e < step.GetCount(); ++e)
        step.GetAt(e).mStatus = kStatusNotStarted;
    mCurrentStep = index;
    for (std::uint32_t e = 0; e < step.GetCount(); ++e) {
        TestEntry& entry = step.GetAt(e);
        entry.mStartResult = entry.mEngineRCPtr->Start();
        // The run id is read after Start, so FindRunEntry only matches notifications from this run
        // of the engine.
        entry.mRunId = entry.mEngineRCPtr->GetRunId();
        if (Failed(entry.mStartResult)) {
            // No notification will ever come for it: it is done, and failed.
            gDebugTracer.TraceLine(kTestSequenceExecuterTraceError,
                "LTestSequenceExecuter::StartStep %s did not start (0x%08X)", entry.mTestId.GetCString(),
                static_cast<unsigned>(entry.mStartResult));
            // StartStep still returns 0 here; RunStepsFrom then sees the step as complete and
            // moves on.
            entry.mStatus = kStatusCompleted;
        }
    }
    return kResultOk;
}

bool LTestSequenceExecuter::IsStepComplete(std::int32_t index) const
{
    // Idle (-1) and past-the-end indices both land here, so the completion check in
    // OnTestCompleted is false while idle.
    if (index < 0 || static_cast<std::uint32_t>(index) >= mSteps.GetCount())
        return false;
    const Step& step = mSteps.GetAt(static_cast<std::uint32_t>(index));
    for (std::uint32_t e = 0; e < step.GetCount(); ++e) {
        if (step.GetAt(e).mStatus != kStatusCompleted)
            return false;
    }
    return true;
}

QZRESULT LTestSequenceExecuter::SetEntryStatus(std::int32_t index, const String& testId, std::int32_t status)
{
    // A negative index wraps in the cast, e.g. -1 becomes 4294967295, which exceeds any step count
    // and is rejected.
    if (static_cast<std::uint32_t>(index) >= mSteps.GetCount())
        return kResultInvalidArgument;
    Step& step = mSteps.GetAt(static_cast<std::uint32_t>(index));
    for (std::uint32_t e = 0; e < step.GetCount(); ++e) {
        if (step.GetAt(e).mTestId == testId) {
            step.GetAt(e).mStatus = status;
            return kResultOk;
        }
    }
    return kResultFailed;
}

NotificationHandlerResultCode LTestSequenceExecuter::OnTestStarted(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    const RCPtr<StartedPayload> payload(notification->GetPayload());
    if (payload.Get() == nullptr) {
        LogAssertion(kTestSequenceExecuterSourcePath, kLineStartedPayload);
        return 1;
    }
    // A notification for another run or while idle finds no entry and changes nothing.
    if (TestEntry* entry = FindRunEntry(payload->mTestId, payload->mEngineId, payload->mRunId))
        entry->mStatus = kStatusStarted;
    return 1;
}

NotificationHandlerResultCode LTestSequenceExecuter::OnTestCompleted(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    const RCPtr<CompletedPayload> payload(notification->GetPayload());
    if (payload.Get() == nullptr) {
        LogAssertion(kTestSequenceExecuterSourcePath, kLineCompletedPayload);
        return 1;
    }
    TestEntry* entry = FindRunEntry(payload->mTestId, payload->mEngineId, payload->mRunId);
    if (entry == nullptr)
        return 1; // another sequence's run, an earlier run, or the executer is idle
    // A failed test also lands here, so results never change the order of steps.
    entry->mStatus = kStatusCompleted;
    if (IsStepComplete(mCurrentStep)) {
        // Holds the executer while RunStepsFrom may deliver the completion to clients that could
        // release it.
        const RCPtr<LTestSequenceExecuter> self(this);
        RunStepsFrom(mCurrentStep + 1);
    }
    return 1;
}

LTestSequenceExecuter::TestEntry* LTestSequenceExecuter::FindRunEntry(
    const String& testId, std::uint64_t engineId, std::uint32_t runId)
{
    // Returns null while idle, so stray notifications between runs are ignored.
    if (mCurrentStep < 0 || static_cast<std::uint32_t>(mCurrentStep) >= mSteps.GetCount())
        return nullptr;
    Step& step = mSteps.GetAt(static_cast<std::uint32_t>(mCurrentStep));
    for (std::uint32_t e = 0; e < step.GetCount(); ++e) {
        TestEntry& entry = step.GetAt(e);
        if (entry.mEngineRCPtr->GetEngineId() == engineId && entry.mRunId == runId && entry.mTestId == testId)
            return &entry;
    }
    return nullptr;
}

void LTestSequenceExecuter::RunStepsFrom(std::int32_t index)
{
    // Example: steps [empty, {A, which cannot start}, {B}] skip index 0 (StartStep returns 1),
    // skip index 1 (already complete), and return at 2 to wait for B.
    for (; static_cast<std::uint32_t>(index) < mSteps.GetCount(); ++index) {
        if (StartStep(index) == kResultOk && !IsStepComplete(index))
            return;
    }
    CompleteRun();
}

void LTestSequenceExecuter::CompleteRun()
{
    // Idle first, so that a client may start the sequence again from inside the notification.
    mCurrentStep = -1;
    Deliver(NID_TEST_SEQUENCE_COMPLETED);
}

void LTestSequenceExecuter::Deliver(const char* id)
{
    // Goes to the executer's own clients, not the application center.
    DistributeNotification(LNotification::Create(id));
}

} // namespace QZ
