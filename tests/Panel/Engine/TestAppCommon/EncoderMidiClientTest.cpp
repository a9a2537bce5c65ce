#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"

#include "MidiTestSupport.h"

#include "AssertionRecorder.h"
#include "LetGoWhileDelivering.h"
#include "StressRounds.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using QZ::LEncoderMidiClient;
using QZ::MidiMessage;
using QZ::RCPtr;
using QZ::String;
using QZTest::MessageOf;
using QZTest::MidiBytes;

class StepCounter : public QZ::LEncoderMidiClientCallbackReceiver
{
public:
    void OnEncoderValueIncreased() override { mSteps.Add(+1); }
    void OnEncoderValueDecreased() override { mSteps.Add(-1); }
    QZTest::WaitableList<int> mSteps;
};

const MidiBytes kUp{0xB0, 0x10, 0x01};
const MidiBytes kDown{0xB0, 0x10, 0x7F};

class EncoderMidiClientTest : public QZTest::MidiUnitFixture
{
protected:
    void SetUp() override
    {
        StartUnit(QZTest::ProcessorsOnly());
        ASSERT_GE(mManager->ResolveRequiredPorts(), 0);
        mSteps = RCPtr<StepCounter>(new StepCounter());
        mClient = LEncoderMidiClient::CreateForFunction(0, 0, RCPtr<QZ::LEncoderMidiClientCallbackReceiver>(mSteps));
        mClient->SetValueMessages(MessageOf(kUp), MessageOf(kDown));
        ASSERT_GE(mClient->StartListening(), 0);
    }
    void TearDown() override
    {
        mClient = RCPtr<LEncoderMidiClient>();
        MidiUnitFixture::TearDown();
    }

    // Sends the messages from the control surface, then a marker that the current sets count as a
    // step, and returns the steps seen before the marker (captures arrive in order, so once the
    // marker's step is in, every message before it has been handled).
    std::vector<int> Deliver(const std::vector<MidiBytes>& messages, std::size_t expected, const MidiBytes& marker = kUp)
    {
        const std::size_t before = mSteps->mSteps.Items().size();
        for (const MidiBytes& message : messages)
            Midi().SendFromDevice(QZSim::kControlSurfaceName, message);
        Midi().SendFromDevice(QZSim::kControlSurfaceName, marker);
        EXPECT_TRUE(mSteps->mSteps.WaitFor(before + expected + 1));
        std::vector<int> steps = mSteps->mSteps.Items();
        steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(before));
        if (!steps.empty())
            steps.pop_back();
        return steps;
    }

    RCPtr<StepCounter> mSteps;
    RCPtr<LEncoderMidiClient> mClient;
};

TEST_F(EncoderMidiClientTest, WholeMessagesMatchAndTheRestIsIgnored)
{
    Midi().TurnEncoder(QZSim::kControlSurfaceName, 0, 2);
    Midi().TurnEncoder(QZSim::kControlSurfaceName, 0, -1);
    ASSERT_TRUE(mSteps->mSteps.WaitFor(3));
    EXPECT_EQ(mSteps->mSteps.Items(), (std::vector<int>{+1, +1, -1}));

    struct Case
    {
        const char* what;
        MidiBytes message;
    };
    const Case ignored[] = {
        {"another value", {0xB0, 0x10, 0x02}},
        {"another encoder", {0xB0, 0x11, 0x01}},
        {"a pad", {0x90, 0x45, 0x7F}},
    };
    for (const Case& c : ignored)
        EXPECT_TRUE(Deliver({c.message}, 0).empty()) << c.what;
    // A longer message that begins with a set message passes the filter but is no step.
    const std::size_t before = mSteps->mSteps.Items().size();
    mClient->OnMidiMessageReceived(MessageOf({0xB0, 0x10, 0x01, 0x05}), 0);
    EXPECT_EQ(mSteps->mSteps.Items().size(), before);
    EXPECT_TRUE(QZ::IsSameMidiMessage(MessageOf(kUp), MessageOf(kUp)));
    EXPECT_FALSE(QZ::IsSameMidiMessage(MessageOf(kUp), MessageOf({0xB0, 0x10, 0x01, 0x00})));
}

TEST_F(EncoderMidiClientTest, ReplacedSetsEmptySetsAndNoReceiver)
{
    const MidiBytes up2{0xB0, 0x13, 0x01};
    const MidiBytes down2{0xB0, 0x13, 0x7F};
    QZ::Array<MidiMessage> increase;
    increase.Append(MessageOf(up2));
    increase.Append(MessageOf(kDown)); // in both sets: an increase
    QZ::Array<MidiMessage> decrease;
    decrease.Append(MessageOf(down2));
    decrease.Append(MessageOf(kDown));
    mClient->SetValueMessageArrays(increase, decrease);
    EXPECT_EQ(Deliver({kUp, up2, down2, kDown}, 3, up2), (std::vector<int>{+1, -1, +1}))
        << "the old increase message no longer matches";

    // Empty sets: a filter that lets everything through, and nothing matches.
    mClient->SetValueMessageArrays(QZ::Array<MidiMessage>(), QZ::Array<MidiMessage>());
    const std::size_t before = mSteps->mSteps.Items().size();
    for (const MidiBytes& message : {kUp, kDown, up2})
        mClient->OnMidiMessageReceived(MessageOf(message), 0);
    EXPECT_EQ(mSteps->mSteps.Items().size(), before);

    mClient->SetValueMessages(MessageOf(kUp), MessageOf(kDown));
    mClient->SetCallbackReceiver(RCPtr<QZ::LEncoderMidiClientCallbackReceiver>());
    mClient->OnMidiMessageReceived(MessageOf(kUp), 0);
    EXPECT_EQ(mSteps->mSteps.Items().size(), before);
    EXPECT_GE(mClient->StopListening(), 0);
    EXPECT_EQ(Midi().OpenInputs(QZSim::kControlSurfaceName), 0u);
}

TEST_F(EncoderMidiClientTest, TheReceiverIsReplacedWhileStepsArrive)
{
    constexpr int kTurns = 300;
    RCPtr<StepCounter> other(new StepCounter());
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        bool toOther = true;
        while (!done.load()) {
            mClient->SetCallbackReceiver(RCPtr<QZ::LEncoderMidiClientCallbackReceiver>(toOther ? other : mSteps));
            toOther = !toOther;
            std::this_thread::yield();
        }
    });
    Midi().TurnEncoder(QZSim::kControlSurfaceName, 0, kTurns);
    const auto total = [&] { return mSteps->mSteps.Items().size() + other->mSteps.Items().size(); };
    for (int waited = 0; total() < static_cast<std::size_t>(kTurns) && waited < 10000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    done.store(true);
    swapper.join();
    EXPECT_EQ(mSteps->mSteps.Items().size() + other->mSteps.Items().size(), static_cast<std::size_t>(kTurns))
        << "every step reached exactly one receiver";
}

} // namespace

namespace {

// A page stepped by an encoder, as the display, touch and LED test pages are.
class LetGoEncoderPage : public QZTest::LetGoPage<QZ::LEncoderMidiClientCallbackReceiver, LEncoderMidiClient>
{
public:
    using QZTest::LetGoPage<QZ::LEncoderMidiClientCallbackReceiver, LEncoderMidiClient>::LetGoPage;
    void OnEncoderValueIncreased() override { mRecord.OnCall(); }
    void OnEncoderValueDecreased() override { mRecord.OnCall(); }
};

struct LetGoEncoder
{
    RCPtr<LEncoderMidiClient> client;
    MidiMessage step = MessageOf(kUp);
};

} // namespace

// Pages are let go of while the delivery thread hands their encoder client a stream of steps:
// the page goes on the message thread, and the delivery thread never waits for itself in the
// page's removal (which sets the encoder client's receiver under the lock the delivery takes its
// reference under).
TEST(EncoderMidiClientLetGo, APageLetGoOfWhileItsStepsArriveGoesOnTheMessageThread)
{
    QZTest::AssertionRecorder asserts;
    auto encoder = std::make_shared<LetGoEncoder>();
    encoder->client = LEncoderMidiClient::Create(String("Any Input"), RCPtr<QZ::LEncoderMidiClientCallbackReceiver>());
    encoder->client->SetValueMessages(MessageOf(kUp), MessageOf(kDown));

    const QZTest::LetGoOutcome outcome = QZTest::LetGoWhileDelivering<LetGoEncoder>(encoder,
        QZTest::StressRounds(50000),
        [](LetGoEncoder& shared, QZTest::LetGoRecord& record) {
            return LetGoEncoderPage::Register<LetGoEncoderPage>(shared.client, record);
        },
        {[](LetGoEncoder& shared) { shared.client->OnMidiMessageReceived(shared.step, 0); }});

    EXPECT_EQ(outcome.hungInRound, -1) << outcome.Describe();
    EXPECT_EQ(outcome.removalsElsewhere, 0) << outcome.Describe();
    EXPECT_EQ(outcome.deletesElsewhere, 0) << outcome.Describe();
    if (outcome.hungInRound < 0) {
        EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    }
}
