/*
 * Exercises the sequence executer through its public calls: each test turns lists of test ids into
 * a step table, loads it into a new executer, and watches the sequence-started and
 * sequence-completed notifications that a registered client receives. The bench registers scripted
 * tests whose bodies block on a traffic light, so a test decides when each run ends by releasing
 * it by its index in creation order. Asynchronous changes in entry status and completions are
 * awaited with the recorder's DrainUntil, which returns whether its condition came true. Every
 * client made by Load is unregistered in the fixture's destructor.
 */
#include "Panel/Engine/TestAppCommon/TestSequenceExecuter.h"

#include "AssertionRecorder.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using QZ::LTestSequenceExecuter;
using QZ::LThreadedTest;
using QZ::RCPtr;
using QZTest::String;
using IdLists = std::vector<std::vector<std::string>>;

// Source name matched against recorded assertions; the number paired with it in Fired or Records
// identifies an assertion site inside that source.
constexpr const char* kExecuterSource = "Panel/Engine/TestAppCommon/TestSequenceExecuter";

// A view's sequence table built from test ids, one inner list per step.
class Table
{
public:
    // Fills all nested binding storage first and builds descriptors pointing into it afterwards.
    // An empty step gets a null pointer with count 0, so {{"A","B"},{}} yields two step
    // descriptors with counts 2 and 0.
    explicit Table(const IdLists& steps)
    {
        for (const std::vector<std::string>& ids : steps) {
            std::vector<QZ::TestBinding> bindings;
            for (const std::string& id : ids) {
                QZ::TestBinding binding;
                binding.mTestId = String(id.c_str());
                // Label names follow the id, e.g. "TID_A" gives "TID_ALabel", which the copy test
                // reads back.
                binding.mStatusLabelName = String((id + "Label").c_str());
                bindings.push_back(binding);
            }
            mBindings.push_back(bindings);
        }
        // A second pass, so each step descriptor's pointer is taken only after its vector has its
        // final place in the deque.
        for (const std::vector<QZ::TestBinding>& bindings : mBindings)
            mSteps.push_back({bindings.empty() ? nullptr : bindings.data(), std::uint32_t(bindings.size())});
        // The descriptor points into mSteps and mBindings, so it stays usable only while this
        // Table lives.
        mDescriptor = {mSteps.data(), std::uint32_t(mSteps.size())};
    }
    const QZ::TestSequenceDescriptor& Descriptor() const { return mDescriptor; }

private:
    std::deque<std::vector<QZ::TestBinding>> mBindings; // a deque keeps the steps' storage in place
    std::vector<QZ::TestSequenceStepDescriptor> mSteps;
    QZ::TestSequenceDescriptor mDescriptor{};
};

// Registers test ids whose tests wait, each run on its own light, until the test releases them
// (or run through at once when holding is off); remembers every test made, in order.
class TestBench
{
public:
    // The factory runs each time an engine starts a test. It records the run with its own light
    // and returns a test whose body waits on that light and then returns result. A run's index in
    // runs is the index Release takes.
    void Register(const std::string& id, std::int32_t result = 0)
    {
        registries.Register(id, [this, id, result] {
            auto light = std::make_shared<QZ::TrafficLight>();
            // hold is read when the run is made, not at registration, so setting it false after
            // the fixture is built still makes later runs finish at once.
            if (!hold)
                light->Set();
            runs.push_back({id, light});
            return RCPtr<LThreadedTest>(QZTest::MakeScripted([light, result](QZTest::ScriptedTest&) {
                // The wait is bounded by kPatienceMs, so a run that is never released still ends.
                light->Wait(QZTest::kPatienceMs);
                return result;
            }));
        });
    }
    std::vector<std::string> RunIds() const
    {
        std::vector<std::string> ids;
        for (const Run& run : runs)
            ids.push_back(run.id);
        return ids;
    }
    // at() throws for an index whose run has not been made yet.
    void Release(std::size_t index) { runs.at(index).light->Set(); }

    struct Run
    {
        std::string id;
        std::shared_ptr<QZ::TrafficLight> light;
    };
    QZTest::TestRegistries registries;
    std::vector<Run> runs; // made on this thread, by the engines' Start
    bool hold = true;
};

// A view registered with an executer for its two notifications; may react to each.
class SequenceClient : public QZ::LNotificationClient
{
public:
    // Records the id before calling the reaction, so Count inside a reaction already includes the
    // current notification; always returns 1.
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        ids.push_back(notification->GetId());
        if (reaction)
            reaction(notification->GetId());
        return 1;
    }
    std::size_t Count(const std::string& id) const { return std::size_t(std::count(ids.begin(), ids.end(), id)); }

    std::vector<std::string> ids;
    std::function<void(const std::string&)> reaction;
};

class TestSequenceExecuterTest : public ::testing::Test
{
protected:
    // TID_FAILS ends with kResultFailed. TID_NO_TEST has an engine but no test, which makes its
    // engine's start fail.
    TestSequenceExecuterTest()
    {
        for (const char* id : {"TID_A", "TID_B", "TID_C"})
            bench.Register(id);
        bench.Register("TID_FAILS", LThreadedTest::kResultFailed);
        bench.registries.RegisterEngineOnly("TID_NO_TEST");
    }
    ~TestSequenceExecuterTest() override
    {
        for (const RCPtr<SequenceClient>& client : clients)
            client->UnregisterAll();
    }

    // A loaded executer with a client registered for its two notifications.
    RCPtr<LTestSequenceExecuter> Load(const IdLists& steps, RCPtr<SequenceClient>* clientOut = nullptr)
    {
        RCPtr<LTestSequenceExecuter> executer = LTestSequenceExecuter::Create();
        // The Table temporary lives until the end of this full expression, which covers
        // AppendSteps' reading of its descriptor.
        EXPECT_EQ(QZ::kResultOk, executer->AppendSteps(Table(steps).Descriptor()));
        RCPtr<SequenceClient> client(new SequenceClient());
        // The client registers with the executer itself as distributor, once per notification id.
        client->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(executer), QZ::NID_TEST_SEQUENCE_STARTED);
        client->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(executer), QZ::NID_TEST_SEQUENCE_COMPLETED);
        clients.push_back(client);
        if (clientOut != nullptr)
            *clientOut = client;
        return executer;
    }
    bool DrainUntilCompleted(const RCPtr<SequenceClient>& client, std::size_t count = 1)
    {
        // count is a minimum, so more completions than asked also satisfy the wait.
        return recorder->DrainUntil([&] { return client->Count(QZ::NID_TEST_SEQUENCE_COMPLETED) >= count; });
    }
    static std::int32_t Status(const RCPtr<LTestSequenceExecuter>& executer, std::uint32_t step, std::uint32_t entry)
    {
        // Indexes the executer's steps by step, then by entry within that step.
        return executer->GetSteps().GetAt(step).GetAt(entry).mStatus;
    }

    TestBench bench;
    QZTest::RecorderScope recorder;
    std::vector<RCPtr<SequenceClient>> clients;
    const std::vector<std::string> kStartedAndCompleted = {QZ::NID_TEST_SEQUENCE_STARTED, QZ::NID_TEST_SEQUENCE_COMPLETED};
};

TEST_F(TestSequenceExecuterTest, StartWithoutStepsOrWhileRunningIsRefusedAndSendsNothing)
{
    RCPtr<SequenceClient> client;
    // An executer with no steps refuses Start with 1 and sends nothing.
    RCPtr<LTestSequenceExecuter> empty = Load({}, &client);
    EXPECT_EQ(1, empty->Start());
    EXPECT_TRUE(client->ids.empty());
    EXPECT_FALSE(empty->IsRunning());

    RCPtr<LTestSequenceExecuter> executer = Load({{"TID_A"}}, &client);
    EXPECT_EQ(QZ::kResultOk, executer->Start());
    // A second Start while the first run is active is refused, and started is still sent only
    // once.
    EXPECT_EQ(1, executer->Start());
    EXPECT_EQ(std::vector<std::string>({QZ::NID_TEST_SEQUENCE_STARTED}), client->ids);
    bench.Release(0);
    ASSERT_TRUE(DrainUntilCompleted(client));
    EXPECT_EQ(kStartedAndCompleted, client->ids);
    EXPECT_EQ(std::vector<std::string>({"TID_A"}), bench.RunIds());
}

// {A, FAILS}, {C}: C starts only when both entries of the first step have completed, in either
// order, a failure included; then the run completes and the executer is idle.
TEST_F(TestSequenceExecuterTest, StepsRunInOrderAndAFailedTestCompletesItsEntry)
{
    RCPtr<SequenceClient> client;
    RCPtr<LTestSequenceExecuter> executer = Load({{"TID_A", "TID_FAILS"}, {"TID_C"}}, &client);
    EXPECT_EQ(executer->GetSteps().GetAt(1).GetAt(0).mEngineRCPtr.Get(), executer->FindTestEngine(String("TID_C")).Get());
    EXPECT_EQ(nullptr, executer->FindTestEngine(String("TID_Z")).Get());

    ASSERT_EQ(QZ::kResultOk, executer->Start());
    // Both tests of step 0 are made during Start, on this thread, in table order.
    EXPECT_EQ(std::vector<std::string>({"TID_A", "TID_FAILS"}), bench.RunIds());
    EXPECT_EQ(0, executer->GetCurrentStep());
    // The entries' statuses turn Started only asynchronously, so the test waits for both before
    // releasing.
    ASSERT_TRUE(recorder->DrainUntil([&] {
        return Status(executer, 0, 0) == LTestSequenceExecuter::kStatusStarted
            && Status(executer, 0, 1) == LTestSequenceExecuter::kStatusStarted;
    }));

    // Run 1 is TID_FAILS; its failed result still completes its entry.
    bench.Release(1);
    ASSERT_TRUE(recorder->DrainUntil([&] { return Status(executer, 0, 1) == LTestSequenceExecuter::kStatusCompleted; }));
    EXPECT_EQ(LTestSequenceExecuter::kStatusStarted, Status(executer, 0, 0));
    EXPECT_EQ(2u, bench.runs.size()) << "C waits for A";

    // Releasing A completes step 0, which starts step 1 and makes run 2, TID_C.
    bench.Release(0);
    ASSERT_TRUE(recorder->DrainUntil([&] { return bench.runs.size() == 3; }));
    EXPECT_EQ(1, executer->GetCurrentStep());
    EXPECT_EQ(std::vector<std::string>({QZ::NID_TEST_SEQUENCE_STARTED}), client->ids);

    bench.Release(2);
    ASSERT_TRUE(DrainUntilCompleted(client));
    EXPECT_EQ(kStartedAndCompleted, client->ids);
    EXPECT_FALSE(executer->IsRunning());
    EXPECT_EQ(LTestSequenceExecuter::kStatusCompleted, Status(executer, 1, 0));
}

TEST_F(TestSequenceExecuterTest, ACompletionWithoutStartedCompletesTheEntryAndLaterOnesChangeNothing)
{
    RCPtr<SequenceClient> client;
    RCPtr<LTestSequenceExecuter> executer = Load({{"TID_A"}}, &client);
    ASSERT_EQ(QZ::kResultOk, executer->Start());

    // Builds a completion payload by hand with the entry's engine id and run id and delivers it
    // straight to the handler, with no started notification before it.
    const LTestSequenceExecuter::TestEntry& entry = executer->GetSteps().GetAt(0).GetAt(0);
    RCPtr<QZ::LWrapper<QZ::TestCompletedPayload>> payload(new QZ::LWrapper<QZ::TestCompletedPayload>());
    payload->mTestId = String("TID_A");
    payload->mEngineId = entry.mEngineRCPtr->GetEngineId();
    payload->mRunId = entry.mRunId;
    const RCPtr<QZ::LNotificationDistributor> center(QZ::ApplicationAccess::GetApplicationNotificationCenter());
    EXPECT_EQ(1, executer->OnTestCompleted(center, QZ::LNotification::Create(QZ::NID_TEST_COMPLETED, payload)));
    EXPECT_EQ(kStartedAndCompleted, client->ids);
    EXPECT_FALSE(executer->IsRunning());

    // The real started and completed notifications for that run arrive after the sequence is over
    // and add nothing.
    bench.Release(0);
    ASSERT_TRUE(recorder->DrainCompletions(1));
    EXPECT_EQ(kStartedAndCompleted, client->ids) << "the real notifications find the executer idle";
}

TEST_F(TestSequenceExecuterTest, StartFromInsideTheCompletionRunsTheSequenceAgain)
{
    // Runs finish without a release, so the whole sequence proceeds on its own.
    bench.hold = false;
    RCPtr<SequenceClient> client;
    RCPtr<LTestSequenceExecuter> executer = Load({{"TID_A"}, {"TID_B"}}, &client);
    LTestSequenceExecuter* raw = executer.Get();
    client->reaction = [&](const std::string& id) {
        // Restarts only on the first completion; the count guard keeps the second completion from
        // starting a third run.
        if (id == QZ::NID_TEST_SEQUENCE_COMPLETED && client->Count(id) == 1) {
            EXPECT_EQ(QZ::kResultOk, raw->Start());
        }
    };
    ASSERT_EQ(QZ::kResultOk, executer->Start());
    ASSERT_TRUE(DrainUntilCompleted(client, 2));
    EXPECT_EQ(std::vector<std::string>({QZ::NID_TEST_SEQUENCE_STARTED, QZ::NID_TEST_SEQUENCE_COMPLETED,
                  QZ::NID_TEST_SEQUENCE_STARTED, QZ::NID_TEST_SEQUENCE_COMPLETED}),
        client->ids);
    EXPECT_EQ(std::vector<std::string>({"TID_A", "TID_B", "TID_A", "TID_B"}), bench.RunIds());
}

// Every accepted Start ends with the completion: entries whose engine cannot start count as done,
// steps without entries are passed over.
TEST_F(TestSequenceExecuterTest, EveryAcceptedStartEndsWithTheCompletion)
{
    struct Case
    {
        const char* name;
        IdLists steps;
        std::vector<std::string> runs;
    };
    // Each case gives the steps and the tests expected to run; TID_NO_TEST never appears among
    // runs because its engine cannot start.
    const Case cases[] = {
        {"an entry that cannot start", {{"TID_NO_TEST"}}, {}},
        {"beside one that runs", {{"TID_NO_TEST", "TID_A"}, {"TID_B"}}, {"TID_A", "TID_B"}},
        {"an empty first step", {{}, {"TID_A"}}, {"TID_A"}},
        {"an empty later step", {{"TID_A"}, {}, {"TID_B"}}, {"TID_A", "TID_B"}},
        {"only empty steps", {{}, {}}, {}},
    };
    bench.hold = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZTest::AssertionRecorder asserts; // the failing engines' own assertions
        bench.runs.clear();
        RCPtr<SequenceClient> client;
        RCPtr<LTestSequenceExecuter> executer = Load(c.steps, &client);
        ASSERT_EQ(QZ::kResultOk, executer->Start());
        ASSERT_TRUE(DrainUntilCompleted(client));
        EXPECT_EQ(kStartedAndCompleted, client->ids);
        EXPECT_FALSE(executer->IsRunning());
        EXPECT_EQ(c.runs, bench.RunIds());
        // Only cases whose first step begins with TID_NO_TEST check that entry; a size test comes
        // first because some first steps are empty.
        if (c.steps[0].size() > 0 && c.steps[0][0] == "TID_NO_TEST") {
            const LTestSequenceExecuter::TestEntry& entry = executer->GetSteps().GetAt(0).GetAt(0);
            EXPECT_EQ(QZ::kResultFailed, entry.mStartResult);
            EXPECT_EQ(LTestSequenceExecuter::kStatusCompleted, entry.mStatus);
        }
    }
}

// Both sequences hold "TID_A"; each engine's completion completes only its own entry.
TEST_F(TestSequenceExecuterTest, TwoSequencesSharingATestIdDoNotCompleteEachOther)
{
    RCPtr<SequenceClient> first;
    RCPtr<SequenceClient> second;
    RCPtr<LTestSequenceExecuter> one = Load({{"TID_A"}}, &first);
    RCPtr<LTestSequenceExecuter> two = Load({{"TID_A"}}, &second);
    // The runs are made in Start order, so run 0 belongs to one and run 1 to two.
    ASSERT_EQ(QZ::kResultOk, one->Start());
    ASSERT_EQ(QZ::kResultOk, two->Start());
    ASSERT_EQ(2u, bench.runs.size());
    ASSERT_TRUE(recorder->DrainUntil([&] {
        return Status(one, 0, 0) == LTestSequenceExecuter::kStatusStarted
            && Status(two, 0, 0) == LTestSequenceExecuter::kStatusStarted;
    }));

    // Only one's engine completes; two stays running with its entry still Started.
    bench.Release(0);
    ASSERT_TRUE(DrainUntilCompleted(first));
    EXPECT_EQ(0u, second->Count(QZ::NID_TEST_SEQUENCE_COMPLETED));
    EXPECT_TRUE(two->IsRunning());
    EXPECT_EQ(LTestSequenceExecuter::kStatusStarted, Status(two, 0, 0));

    bench.Release(1);
    ASSERT_TRUE(DrainUntilCompleted(second));
    EXPECT_EQ(kStartedAndCompleted, first->ids);
    EXPECT_EQ(kStartedAndCompleted, second->ids);
}

TEST_F(TestSequenceExecuterTest, LoadingAnIdWithoutEngineKeepsTheStepsBeforeIt)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<LTestSequenceExecuter> executer = LTestSequenceExecuter::Create();
    // The unknown id in step 1 fails the whole append after step 0 was kept; no part of step 1
    // stays, so TID_B has no engine.
    EXPECT_EQ(QZ::kResultFailed, executer->AppendSteps(Table({{"TID_A"}, {"TID_B", "TID_UNKNOWN"}}).Descriptor()));
    EXPECT_TRUE(asserts.Fired(kExecuterSource, 46)) << QZTest::Describe(asserts.Records());
    EXPECT_EQ(1u, executer->GetSteps().GetCount());
    EXPECT_EQ(nullptr, executer->FindTestEngine(String("TID_B")).Get());

    EXPECT_EQ(QZ::kResultOk, executer->AppendSteps(Table({{"TID_C"}}).Descriptor())) << "appends, never clears";
    EXPECT_EQ(2u, executer->GetSteps().GetCount());
}

TEST_F(TestSequenceExecuterTest, EntryStatusesAndPayloadsOfTheWrongType)
{
    RCPtr<LTestSequenceExecuter> executer = Load({{"TID_A", "TID_B"}});
    struct Case
    {
        std::int32_t step;
        const char* id;
        QZ::QZRESULT result;
    };
    // Steps -1 and 1 are out of range for a one-step table; TID_C is not in step 0; only TID_B
    // succeeds and sets entry 1's status to 1.
    for (const Case& c : {Case{-1, "TID_A", QZ::kResultInvalidArgument}, Case{1, "TID_A", QZ::kResultInvalidArgument},
             Case{0, "TID_C", QZ::kResultFailed}, Case{0, "TID_B", QZ::kResultOk}}) {
        EXPECT_EQ(c.result, executer->SetEntryStatus(c.step, String(c.id), 1)) << c.step << " " << c.id;
    }
    EXPECT_EQ(1, Status(executer, 0, 1));
    EXPECT_FALSE(executer->IsStepComplete(-1));
    // Step 0 is not complete, because entry 0 (TID_A) is still not started.
    EXPECT_FALSE(executer->IsStepComplete(0));

    QZTest::AssertionRecorder asserts;
    const RCPtr<QZ::LNotificationDistributor> center(QZ::ApplicationAccess::GetApplicationNotificationCenter());
    const RCPtr<QZ::LRefCountedObject> wrong(new QZ::LRefCountedObject());
    // A payload of the wrong type makes each handler assert, in the order called, and still return
    // 1.
    EXPECT_EQ(1, executer->OnTestStarted(center, QZ::LNotification::Create(QZ::NID_TEST_STARTED, wrong)));
    EXPECT_EQ(1, executer->OnTestCompleted(center, QZ::LNotification::Create(QZ::NID_TEST_COMPLETED, wrong)));
    EXPECT_EQ(std::vector<QZTest::AssertionRecorder::Record>({{kExecuterSource, 73}, {kExecuterSource, 85}}),
        asserts.Records());
    // Step 2 is beyond the table's count, which asserts and returns InvalidArgument.
    EXPECT_EQ(QZ::kResultInvalidArgument, executer->StartStep(2));
    EXPECT_TRUE(asserts.Fired(kExecuterSource, 162));
}

// The registrations at the center and the clients' registrations at the executer keep nothing
// alive: dropping the last outside reference ends both and frees the executer.
TEST_F(TestSequenceExecuterTest, DroppingTheExecuterEndsItsRegistrations)
{
    RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
    const std::int32_t before = center->GetRegisteredClientCount();
    QZTest::AssertionRecorder asserts;
    RCPtr<SequenceClient> client;
    RCPtr<LTestSequenceExecuter> executer = Load({{"TID_A"}, {"TID_B"}}, &client);
    // Loading the executer adds two registrations at the application center.
    EXPECT_EQ(before + 2, center->GetRegisteredClientCount());
    // Dropping the only outside reference must free the executer, undoing its center registrations
    // and the client's registrations without any assertion.
    executer = RCPtr<LTestSequenceExecuter>();
    EXPECT_EQ(before, center->GetRegisteredClientCount());
    EXPECT_EQ(0, client->GetRegistrationCount());
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

// The steps are deep copies: a copied step is the copy's own, and each copied entry holds its
// engine once more. New entries are empty and not started.
TEST_F(TestSequenceExecuterTest, CopiesOfTheStepsAreIndependentAndCountTheirEngines)
{
    RCPtr<LTestSequenceExecuter> executer = Load({{"TID_A", "TID_B"}, {"TID_C"}});
    const RCPtr<QZ::LTestEngine> engineA = executer->FindTestEngine(String("TID_A"));
    const std::int32_t before = engineA->RefCount.Get();
    {
        // Copying the steps copies each entry's engine reference, raising A's count by one until
        // the copy leaves scope.
        QZ::Array<LTestSequenceExecuter::Step> copy(executer->GetSteps());
        EXPECT_EQ(before + 1, engineA->RefCount.Get());
        LTestSequenceExecuter::TestEntry removed;
        // Removing from the copy leaves the executer's own step 0 with both entries and its label
        // intact.
        ASSERT_TRUE(QZ::Succeeded(copy.GetAt(0).RemoveAt(0, removed)));
        EXPECT_EQ(1u, copy.GetAt(0).GetCount());
        EXPECT_EQ(2u, executer->GetSteps().GetAt(0).GetCount());
        EXPECT_STREQ("TID_ALabel", executer->GetSteps().GetAt(0).GetAt(0).mStatusLabelName.GetCString());
    }
    EXPECT_EQ(before, engineA->RefCount.Get());

    LTestSequenceExecuter::Step step;
    // A step's newly added entry has zero offsets, empty strings, no engine and status NotStarted.
    ASSERT_TRUE(QZ::Succeeded(step.SetCount(1)));
    const LTestSequenceExecuter::TestEntry& entry = step.GetAt(0);
    EXPECT_EQ(0, entry.mStatusParamOffset);
    EXPECT_EQ(0, entry.mLogParamOffset);
    EXPECT_TRUE(entry.mTestId.IsEmpty() && entry.mStatusLabelName.IsEmpty() && entry.mButtonName.IsEmpty());
    EXPECT_EQ(nullptr, entry.mEngineRCPtr.Get());
    EXPECT_EQ(LTestSequenceExecuter::kStatusNotStarted, entry.mStatus);
}

} // namespace
