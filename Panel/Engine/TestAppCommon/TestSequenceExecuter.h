#pragma once
// A test sequence is an ordered list of steps; a step is a set of tests that run at the same time.
// QZ::LTestSequenceExecuter runs one sequence: it starts the engines of every entry of a step
// together, follows their "NID_TEST_STARTED" and "NID_TEST_COMPLETED" from the "application"
// center, starts the next step once every entry of the step has completed, and tells its own
// clients when the run starts and ends ("NID_TEST_SEQUENCE_STARTED", "NID_TEST_SEQUENCE_COMPLETED",
// both delivered at once). Results do not steer it: a failed test completes its entry like a
// passed one. Each test-sequence view owns one, loads its static table into it once, takes the
// engine of each entry from it and calls Start from its start button.
//
// Every accepted Start ends with "NID_TEST_SEQUENCE_COMPLETED": an entry whose engine cannot start
// counts as completed at once, and steps without entries are passed over. Engine notifications
// are matched by the engine and run that sent them, not by test id alone, so two sequences that
// share a test id never complete each other's entries.
//
// Everything runs on the message thread (Start from a view, the handlers when the center's queue
// is drained); the executer has no lock.

#include "Panel/Engine/TestAppCommon/TestEngine.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

// One row of a view's sequence table: the test id and the controls that show it.
struct TestBinding
{
    // Carried for the views, which address the test's result and log parameters with them; the
    // executer never reads them.
    std::int32_t mStatusParamOffset = 0;
    std::int32_t mLogParamOffset = 0;
    StringT<char, unsigned short> mTestId;          // "TID_..."
    StringT<char, unsigned short> mStatusLabelName; // the child control showing the status
    StringT<char, unsigned short> mButtonName;      // a separate log button; empty in every table
};

struct TestSequenceStepDescriptor
{
    const TestBinding* mBindings;
    std::uint32_t mBindingCount;
};

struct TestSequenceDescriptor
{
    const TestSequenceStepDescriptor* mSteps;
    std::uint32_t mStepCount;
};

class LTestSequenceExecuter : public LNotificationClient, public LNotificationDistributor
{
public:
    using String = StringT<char, unsigned short>;

    // Entry statuses.
    static constexpr std::int32_t kStatusNotStarted = 0;
    static constexpr std::int32_t kStatusStarted = 1;
    static constexpr std::int32_t kStatusCompleted = 2;

    // One entry of a loaded step: the row (without its button name), its engine and its status.
    struct TestEntry : TestBinding
    {
        RCPtr<LTestEngine> mEngineRCPtr;
        std::int32_t mStatus = kStatusNotStarted;
        // The engine's run started for this entry (LTestEngine::GetRunId after its Start).
        std::uint32_t mRunId = 0;
        // The engine's Start result for the last run: negative when it could not start (the
        // entry then counts as completed and failed).
        QZRESULT mStartResult = kResultOk;
    };
    using Step = Array<TestEntry>;

    // No steps, idle, handler table made.
    static RCPtr<LTestSequenceExecuter> Create();
    ~LTestSequenceExecuter() override;

    QZ_NOTIFICATION_CHAIN_ROOT(LTestSequenceExecuter, true)
    // Shuts out the clients registered with the executer, then drops its own registrations.
    QZRESULT RemoveContainedReferences() override;

    // Appends the table's steps (one engine per row from the engine registry) to those loaded
    // and binds the two engine notifications of the "application" center. 0; 0x80000008 (asserted)
    // when the registry gives no engine for a row, and then the step being built is dropped.
    QZRESULT AppendSteps(const TestSequenceDescriptor& table);
    // 1, sending nothing, while running or without steps; else delivers
    // "NID_TEST_SEQUENCE_STARTED", starts the first step that has entries and returns 0 (the run
    // may already have completed when nothing could start).
    QZRESULT Start();
    bool IsRunning() const { return mCurrentStep != -1; }
    // The engine of the first entry, over all steps in order, with that test id; empty when none.
    RCPtr<LTestEngine> FindTestEngine(const String& testId) const;

    // Starts every entry of the step: 0; 1 for a step without entries (nothing changes);
    // 0x80000003 (asserted) for an index outside the steps. An entry whose engine refuses to start
    // is completed at once.
    QZRESULT StartStep(std::int32_t index);
    // True when every entry of the step has completed (also for an empty step); false for an index
    // outside the steps.
    bool IsStepComplete(std::int32_t index) const;
    // Sets the status of the step's first entry with that test id: 0; 0x80000003 for an index
    // outside the steps; 0x80000008 when no entry of the step has the id.
    QZRESULT SetEntryStatus(std::int32_t index, const String& testId, std::int32_t status);

    // The handlers of "NID_TEST_STARTED" and "NID_TEST_COMPLETED"; both return 1.
    NotificationHandlerResultCode OnTestStarted(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTestCompleted(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);

    const Array<Step>& GetSteps() const { return mSteps; }
    std::int32_t GetCurrentStep() const { return mCurrentStep; }

private:
    LTestSequenceExecuter();

    // The current step's entry of the run that sent a notification, or null.
    TestEntry* FindRunEntry(const String& testId, std::uint64_t engineId, std::uint32_t runId);
    // Starts the step at index or, when it has no entries or none of them could start, the next
    // one; without a step left, the run completes.
    void RunStepsFrom(std::int32_t index);
    void CompleteRun();
    void Deliver(const char* id);

    RCPtr<LNotificationHandler<LTestSequenceExecuter>> mNotificationHandlerRCPtr;
    Array<Step> mSteps;
    std::int32_t mCurrentStep;
};

} // namespace QZ
