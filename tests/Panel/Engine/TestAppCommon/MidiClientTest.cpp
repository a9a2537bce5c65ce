/*
 * Exercises the MIDI client against the simulated unit: opening with an input, an output or both,
 * sending single messages, lists and hex text, per-client filters on a shared input, turning input
 * off, following the input device through disconnect and connect notifications, undoing a
 * half-made connection, and cleanup when the last reference goes. Later tests cover concurrency: a
 * receiver released while a message arrives, pages let go of while a delivery thread feeds their
 * client, and a port closing while another thread queries the client. The fixture supplies the
 * unit, the MIDI manager, the communication service and the notification center.
 */
#include "Panel/Engine/TestAppCommon/MidiClient.h"

#include "MidiTestSupport.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "HookedMidiPortProvider.h"
#include "LetGoWhileDelivering.h"
#include "StressRounds.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using QZ::LMidiClient;
using QZ::MidiMessage;
using QZ::RCPtr;
using QZ::String;
using QZTest::MessageOf;
using QZTest::MidiBytes;
using QZTest::RecordingMidiReceiver;

class MidiClientTest : public QZTest::MidiUnitFixture
{
protected:
    // Input on the loopback port, and output too unless withOutput is false; what one client sends
    // there comes back on the loopback input, so a listen-only client hears it.
    static RCPtr<LMidiClient> Loopback(const RCPtr<RecordingMidiReceiver>& receiver, bool withOutput = true)
    {
        return LMidiClient::Create(String(QZSim::kLoopbackName), withOutput ? String(QZSim::kLoopbackName) : String(),
            RCPtr<QZ::LMidiClientCallbackReceiver>(receiver));
    }
    // A filter that denies messages starting with the prefix and lets the rest pass; for example
    // {0x90} drops 90 3C 40 but lets F8 through.
    static RCPtr<QZ::LIMidiFilter> DenyPrefix(const MidiBytes& prefix)
    {
        auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
        QZ::Array<MidiMessage> deny;
        deny.Append(MessageOf(prefix));
        filter->SetDenyPrefixes(deny);
        return RCPtr<QZ::LIMidiFilter>(filter);
    }
    // A three-byte note-on and the one-byte clock, used throughout as the denied and the allowed
    // message.
    const MidiMessage kNoteOn = MessageOf({0x90, 0x3C, 0x40});
    const MidiMessage kClock = MessageOf({0xF8});
};

TEST_F(MidiClientTest, AClientWithoutPortsDoesNotOpen)
{
    RCPtr<LMidiClient> client = LMidiClient::Create(String(), String(), RCPtr<QZ::LMidiClientCallbackReceiver>());
    // With neither port name, Open refuses the client, and sending then reports nothing available
    // rather than a bad argument.
    EXPECT_EQ(client->Open(), QZ::kResultInvalidArgument);
    EXPECT_FALSE(client->IsOpen());
    EXPECT_EQ(client->SendMessage(kNoteOn), QZ::kResultNotAvailable);
}

TEST_F(MidiClientTest, AnOutputOnlyClientSendsAndNeverListens)
{
    RCPtr<LMidiClient> client =
        LMidiClient::Create(String(), String(QZSim::kControlSurfaceName), RCPtr<QZ::LMidiClientCallbackReceiver>());
    ASSERT_EQ(client->Open(), QZ::kResultOk);
    EXPECT_TRUE(client->HasRenderPort());
    EXPECT_FALSE(client->HasCapturePort());
    // An output-only client registers nothing with the communication service for input.
    EXPECT_EQ(mMidiComm->GetRegisteredClientCount(), 0);
    EXPECT_EQ(client->SendHexMessage(String("B0077F")), QZ::kResultOk);
    // text that is not hex sends nothing
    EXPECT_EQ(client->SendHexMessage(String("B0 77F")), QZ::kResultInvalidArgument);
    // Only the first hex text reached the unit, as three bytes from its six hex digits.
    EXPECT_EQ(Midi().Received(QZSim::kControlSurfaceName), (std::vector<MidiBytes>{{0xB0, 0x07, 0x7F}}));
    client->Close();
    EXPECT_FALSE(client->HasRenderPort());
    EXPECT_EQ(client->SendMessage(kNoteOn), QZ::kResultNotAvailable);
}

TEST_F(MidiClientTest, ClientsForARoleTakeTheManagersPortNames)
{
    StartUnit(QZTest::ProcessorsOnly());
    ASSERT_EQ(mManager->ResolveRequiredPorts(), QZ::kResultOk);
    auto receiver = RCPtr<QZ::LMidiClientCallbackReceiver>(new RecordingMidiReceiver());
    // Function 1, index 1 resolves through the manager to the right jog display for both
    // directions.
    RCPtr<LMidiClient> listening = LMidiClient::CreateForFunction(1, 1, receiver);
    EXPECT_STREQ(listening->GetInputPortName().GetCString(), QZSim::kJogDisplayRightName);
    EXPECT_STREQ(listening->GetOutputPortName().GetCString(), QZSim::kJogDisplayRightName);
    // With a null receiver, the control-surface client gets an empty input name and only its
    // output port.
    RCPtr<LMidiClient> sending = LMidiClient::CreateForFunction(0, 0, RCPtr<QZ::LMidiClientCallbackReceiver>());
    EXPECT_TRUE(sending->GetInputPortName().IsEmpty());
    EXPECT_STREQ(sending->GetOutputPortName().GetCString(), QZSim::kControlSurfaceName);

    QZTest::AssertionRecorder asserts;
    // Function 1 has no entry at index 2: creating the client fires the assertion, and the client
    // then refuses to open.
    RCPtr<LMidiClient> unknown = LMidiClient::CreateForFunction(1, 2, receiver);
    EXPECT_TRUE(asserts.Fired(QZ::MidiClientSource::kPath, QZ::MidiClientSource::kLineNoPortForFunction));
    EXPECT_EQ(unknown->Open(), QZ::kResultInvalidArgument);
}

TEST_F(MidiClientTest, SendMessagesStopsAtTheFirstFailure)
{
    RCPtr<LMidiClient> client =
        LMidiClient::Create(String(), String(QZSim::kControlSurfaceName), RCPtr<QZ::LMidiClientCallbackReceiver>());
    ASSERT_EQ(client->Open(), QZ::kResultOk);
    // Empty lists send nothing and return 1.
    EXPECT_EQ(client->SendMessages(QZ::Array<MidiMessage>()), 1);
    EXPECT_EQ(client->SendHexMessages(QZ::StringArrayT<char, unsigned short>()), 1);
    QZ::Array<MidiMessage> messages;
    messages.Append(kNoteOn);
    messages.Append(MidiMessage());
    messages.Append(kClock);
    // Sending stops at the empty message, so the clock after it never goes out; the hex list
    // likewise stops at XX before FC, so the unit gets only 90 3C 40 and, from the hex list, F8.
    EXPECT_EQ(client->SendMessages(messages), QZ::kResultInvalidArgument);
    QZ::StringArrayT<char, unsigned short> texts;
    texts.Append(String("F8"));
    texts.Append(String("XX"));
    texts.Append(String("FC"));
    EXPECT_EQ(client->SendHexMessages(texts), QZ::kResultInvalidArgument);
    EXPECT_EQ(Midi().Received(QZSim::kControlSurfaceName), (std::vector<MidiBytes>{{0x90, 0x3C, 0x40}, {0xF8}}));
}

TEST_F(MidiClientTest, ClientsOnOneInputEachGetWhatTheirFilterAccepts)
{
    RCPtr<RecordingMidiReceiver> allReceiver(new RecordingMidiReceiver());
    RCPtr<RecordingMidiReceiver> noNotesReceiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> all = Loopback(allReceiver);
    RCPtr<LMidiClient> noNotes = Loopback(noNotesReceiver, false);
    noNotes->SetMidiFilter(DenyPrefix({0x90}));
    ASSERT_EQ(all->Open(), QZ::kResultOk);
    ASSERT_EQ(noNotes->Open(), QZ::kResultOk);
    // Both clients share one opened loopback input, while each keeps its own filter.
    EXPECT_EQ(Midi().OpenInputs(QZSim::kLoopbackName), 1u);

    all->SendMessage(kNoteOn);
    all->SendMessage(kClock);
    // The unfiltered client must see two messages, the note-denying one only the clock.
    ASSERT_TRUE(allReceiver->WaitFor(2));
    ASSERT_TRUE(noNotesReceiver->WaitFor(1));
    EXPECT_EQ(allReceiver->Messages(), (std::vector<MidiBytes>{{0x90, 0x3C, 0x40}, {0xF8}}));
    EXPECT_EQ(noNotesReceiver->Messages(), (std::vector<MidiBytes>{{0xF8}}));

    // messages of another port sharing the service are not this client's
    RCPtr<RecordingMidiReceiver> surfaceReceiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> surface = LMidiClient::Create(String(QZSim::kControlSurfaceName), String(),
        RCPtr<QZ::LMidiClientCallbackReceiver>(surfaceReceiver));
    ASSERT_EQ(surface->Open(), QZ::kResultOk);
    Midi().SendFromDevice(QZSim::kControlSurfaceName, {0xB0, 0x10, 0x01});
    ASSERT_TRUE(surfaceReceiver->WaitFor(1));
    // The third message on the loopback client is this clock; the control-surface message sent in
    // between did not reach it.
    all->SendMessage(kClock);
    ASSERT_TRUE(allReceiver->WaitFor(3));
    EXPECT_EQ(allReceiver->Messages().back(), MidiBytes{0xF8});
    EXPECT_EQ(surfaceReceiver->Messages(), (std::vector<MidiBytes>{{0xB0, 0x10, 0x01}}));
}

TEST_F(MidiClientTest, DisablingInputStopsDeliveriesAtOnce)
{
    RCPtr<RecordingMidiReceiver> receiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> client = Loopback(receiver);
    ASSERT_EQ(client->Open(), QZ::kResultOk);
    // a second client on the port shows when a message has been distributed
    RCPtr<RecordingMidiReceiver> witnessReceiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> witness = Loopback(witnessReceiver, false);
    ASSERT_EQ(witness->Open(), QZ::kResultOk);

    client->SetEnableMidiInput(false);
    EXPECT_FALSE(client->IsMidiInputEnabled());
    client->SendMessage(kNoteOn);
    // The witness hearing the note shows it was distributed while input was off, so it cannot
    // reach the client late once input is back on.
    ASSERT_TRUE(witnessReceiver->WaitFor(1));
    client->SetEnableMidiInput(true);
    client->SendMessage(kClock);
    ASSERT_TRUE(witnessReceiver->WaitFor(2));
    ASSERT_TRUE(receiver->WaitFor(1));
    // Only the clock sent after re-enabling reached the client.
    EXPECT_EQ(receiver->Messages(), (std::vector<MidiBytes>{{0xF8}}));
}

TEST_F(MidiClientTest, AnOpenClientFollowsItsInputDevice)
{
    RCPtr<RecordingMidiReceiver> receiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> client = Loopback(receiver);
    client->SetMidiFilter(DenyPrefix({0x90}));
    ASSERT_EQ(client->Open(), QZ::kResultOk);

    mManager->SignalInputDeviceReconnect(String(QZSim::kLoopbackName));
    Midi().Unplug(QZSim::kLoopbackName);
    Center()->DeliverQueuedNotifications(false); // delivers "disconnected", then "connected"
    EXPECT_TRUE(client->IsOpen());
    EXPECT_FALSE(client->HasCapturePort()) << "the reconnect failed while the device is away";
    // Sending fails too while the device is away, though the client still counts as open.
    EXPECT_EQ(client->SendMessage(kClock), QZ::kResultNotAvailable);

    Midi().Replug(QZSim::kLoopbackName);
    // A connected notification for the loopback device makes the open client connect its capture
    // port again.
    QZ::PostMidiDeviceConnectionStatus(QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED,
        String(QZSim::kLoopbackName), QZ::LMidiDeviceConnectionStatusChangedNotification::kConnected);
    DrainCenter();
    ASSERT_TRUE(client->HasCapturePort());
    client->SendMessage(kNoteOn);
    client->SendMessage(kClock);
    ASSERT_TRUE(receiver->WaitFor(1));
    // Waiting for every delivery makes sure the denied note would have arrived by now had the
    // filter been lost.
    ASSERT_TRUE(Midi().WaitUntilDelivered(5000));
    EXPECT_EQ(receiver->Messages(), (std::vector<MidiBytes>{{0xF8}})) << "the kept filter came back with it";

    // other devices, and any device while closed, leave it alone
    QZ::PostMidiDeviceConnectionStatus(QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED,
        String(QZSim::kControlSurfaceName), QZ::LMidiDeviceConnectionStatusChangedNotification::kDisconnected);
    // A disconnect of another device leaves this client's capture port in place.
    DrainCenter();
    EXPECT_TRUE(client->HasCapturePort());
    client->Close();
    QZ::PostMidiDeviceConnectionStatus(QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED,
        String(QZSim::kLoopbackName), QZ::LMidiDeviceConnectionStatusChangedNotification::kConnected);
    // After Close, a connected notification for its own device does not reopen the client.
    DrainCenter();
    EXPECT_FALSE(client->HasCapturePort());
    EXPECT_FALSE(client->IsOpen());
}

TEST_F(MidiClientTest, FailuresLeaveTheClientFullyDisconnected)
{
    RCPtr<RecordingMidiReceiver> receiver(new RecordingMidiReceiver());
    // the output opens first, then the missing input fails the whole connect
    RCPtr<LMidiClient> client = LMidiClient::Create(
        String("No Such Input"), String(QZSim::kControlSurfaceName), RCPtr<QZ::LMidiClientCallbackReceiver>(receiver));
    // The failed connect closes the output it had already opened and leaves no registration.
    EXPECT_EQ(client->Open(), QZ::kResultFailed);
    EXPECT_FALSE(client->IsOpen());
    EXPECT_FALSE(client->HasRenderPort());
    EXPECT_EQ(mMidiComm->GetRegisteredClientCount(), 0);

    RCPtr<LMidiClient> good = Loopback(receiver);
    ASSERT_EQ(good->Open(), QZ::kResultOk);
    EXPECT_EQ(good->Open(), QZ::kResultOk) << "opening an open client reconnects it";
    EXPECT_TRUE(good->IsOpen() && good->HasCapturePort());

    QZTest::AssertionRecorder asserts;
    // Without a running unit there is no MIDI manager: reopening fires the assertion, fails, and
    // leaves the client closed rather than open with its old ports.
    StopUnit();
    EXPECT_EQ(good->Open(), QZ::kResultFailed);
    EXPECT_TRUE(asserts.Fired(QZ::MidiClientSource::kPath, QZ::MidiClientSource::kLineNoMidiManager));
    EXPECT_FALSE(good->IsOpen());
}

TEST_F(MidiClientTest, AReleasedClientClosesAndLeavesNoFilterBehind)
{
    RCPtr<RecordingMidiReceiver> receiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> listener = Loopback(receiver);
    listener->SetMidiFilter(DenyPrefix({0x90}));
    ASSERT_EQ(listener->Open(), QZ::kResultOk);
    // an output-only client holds no registration: its destructor is what closes it
    RCPtr<LMidiClient> sender =
        LMidiClient::Create(String(), String(QZSim::kLoopbackName), RCPtr<QZ::LMidiClientCallbackReceiver>());
    sender->SetMidiFilter(DenyPrefix({0x90}));
    ASSERT_EQ(sender->Open(), QZ::kResultOk);
    // Each client's filter adds one entry to the communication service, the sender's as well as
    // the listener's.
    EXPECT_EQ(mMidiComm->GetFilterEntryCount(), 2u);

    // Dropping the only references closes both clients: filter entries, input registration, the
    // opened loopback input and the notification-center registration all go.
    listener = RCPtr<LMidiClient>();
    sender = RCPtr<LMidiClient>();
    EXPECT_EQ(mMidiComm->GetFilterEntryCount(), 0u);
    EXPECT_EQ(mMidiComm->GetRegisteredClientCount(), 0);
    EXPECT_EQ(Midi().OpenInputs(QZSim::kLoopbackName), 0u);
    EXPECT_EQ(Center()->GetRegisteredClientCount(), 0);
}

TEST_F(MidiClientTest, ReceiverFilterAndInputSwitchMayChangeWhileMessagesArrive)
{
    RCPtr<RecordingMidiReceiver> first(new RecordingMidiReceiver());
    RCPtr<RecordingMidiReceiver> second(new RecordingMidiReceiver());
    RCPtr<LMidiClient> client = LMidiClient::Create(String(QZSim::kControlSurfaceName), String(),
        RCPtr<QZ::LMidiClientCallbackReceiver>(first));
    ASSERT_EQ(client->Open(), QZ::kResultOk);
    // 1000 control changes whose numbers cycle through 0 to 127 go out as one burst of 3000 bytes.
    MidiBytes burst;
    for (int i = 0; i < 1000; ++i)
        burst.insert(burst.end(), {0xB0, static_cast<unsigned char>(i % 128), 0x01});
    Midi().SendFromDevice(QZSim::kControlSurfaceName, burst);
    // While they arrive, receiver, filter and input switch 200 times: even i picks second, i
    // divisible by 3 sets a filter denying B0 05, i divisible by 5 turns input off; for example i
    // = 0 gives second, that filter and input off.
    for (int i = 0; i < 200; ++i) {
        client->SetCallbackReceiver(RCPtr<QZ::LMidiClientCallbackReceiver>(i % 2 == 0 ? second : first));
        client->SetMidiFilter(i % 3 == 0 ? DenyPrefix({0xB0, 0x05}) : RCPtr<QZ::LIMidiFilter>());
        client->SetEnableMidiInput(i % 5 != 0);
    }
    // Input stays on for the rest; after all deliveries the two receivers together may hold at
    // most the 1000 sent, so no message was handed over twice.
    client->SetEnableMidiInput(true);
    ASSERT_TRUE(Midi().WaitUntilDelivered(10000));
    client->Close();
    EXPECT_LE(first->Messages().size() + second->Messages().size(), 1000u);
}

} // namespace

namespace {

// A receiver that keeps its client, as the inquirer and the pages do: the client's reference back
// is the receiver's own (a contained one), given back when the receiver's last outside holder
// lets go. A test step may run inside that removal; a message reaching the receiver waits there
// until the removal's check of the references is done.
class OwningReceiver : public QZ::LMidiClientCallbackReceiver
{
public:
    ~OwningReceiver() override { *mDestroyed = true; }
    // Runs the test's step first, then clears the client's pointer back to this receiver and its
    // contained count, and only after the base removal sets the flag a waiting delivery watches.
    QZ::QZRESULT RemoveContainedReferences() override
    {
        if (mDuringRemoval)
            mDuringRemoval();
        mClient->SetCallbackReceiver(RCPtr<QZ::LMidiClientCallbackReceiver>());
        AdjustContainedRefCount(-1);
        const QZ::QZRESULT result = LRefCountedObject::RemoveContainedReferences();
        mRemoved = true;
        return result;
    }
    // Marks that a delivery got here, then holds that delivery until the removal has finished.
    void OnMidiMessageReceived(const MidiMessage&, std::uint32_t) override
    {
        mReached = true;
        while (!mRemoved.load())
            std::this_thread::yield();
    }

    RCPtr<LMidiClient> mClient;
    // The test step run inside the removal, before anything is undone.
    std::function<void()> mDuringRemoval;
    std::atomic<bool> mReached{false};
    std::atomic<bool> mRemoved{false};
    // Set to true by the destructor, so the test can see the receiver went away.
    bool* mDestroyed = nullptr;
};

} // namespace

// A message that arrives while the receiver's last outside holder lets go of it is not handed to
// the receiver: the pool thread takes no reference that the removal's check would still find, and
// the receiver goes with that last release.
TEST_F(MidiClientTest, AMessageArrivingDuringTheReceiversLastReleasePassesItBy)
{
    QZTest::AssertionRecorder asserts;
    // Registered first, so served after the receiver's client: its message says the walk is done.
    RCPtr<RecordingMidiReceiver> witnessReceiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> witness = LMidiClient::Create(String(QZSim::kControlSurfaceName), String(),
        RCPtr<QZ::LMidiClientCallbackReceiver>(witnessReceiver));
    ASSERT_EQ(witness->Open(), QZ::kResultOk);

    bool destroyed = false;
    // The raw pointer lets the test reach the receiver's fields after its last outside reference
    // is dropped.
    auto* raw = new OwningReceiver();
    RCPtr<OwningReceiver> receiver(raw);
    raw->mDestroyed = &destroyed;
    raw->mClient = LMidiClient::Create(String(QZSim::kControlSurfaceName), String(),
        RCPtr<QZ::LMidiClientCallbackReceiver>(receiver));
    // Counts the client's reference back to the receiver as contained, so the receiver's last
    // outside release starts the removal.
    raw->AdjustContainedRefCount(1);
    ASSERT_EQ(raw->mClient->Open(), QZ::kResultOk);
    // Inside the removal a note is sent from the device, and the step waits until either the
    // receiver was reached or the witness heard the note, so the removal goes on only once the
    // delivery walk has got that far.
    raw->mDuringRemoval = [&] {
        Midi().SendFromDevice(QZSim::kControlSurfaceName, {0x90, 0x24, 0x7F});
        while (!raw->mReached.load() && witnessReceiver->Messages().empty())
            std::this_thread::yield();
    };

    // Dropping the last outside reference runs the removal, and the step with it.
    receiver = RCPtr<OwningReceiver>();
    ASSERT_TRUE(witnessReceiver->WaitFor(1));

    // The receiver must be gone and no assertion fired, whether or not the delivery reached it
    // first.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    witness->Close();
}

namespace {

class MidiLetGoPage : public QZTest::LetGoPage<QZ::LMidiClientCallbackReceiver, LMidiClient>
{
public:
    using QZTest::LetGoPage<QZ::LMidiClientCallbackReceiver, LMidiClient>::LetGoPage;
    // Each delivered message counts as one call in the page's record.
    void OnMidiMessageReceived(const MidiMessage&, std::uint32_t) override { mRecord.OnCall(); }
};

// A client and the captured message that a delivery thread hands it over and over.
struct LetGoCapture
{
    RCPtr<LMidiClient> client;
    RCPtr<QZ::LNotification> captured;
};

} // namespace

// Pages are let go of while a delivery thread hands their client a stream of captured messages:
// whichever thread's release turns out to be the last, the page is removed and deleted on the
// message thread, and the delivery thread never waits for itself in the page's removal (which
// sets the client's receiver under the lock the delivery takes its reference under).
TEST(MidiClientLetGo, APageLetGoOfWhileItsMessagesArriveGoesOnTheMessageThread)
{
    QZTest::AssertionRecorder asserts;
    // The client and the captured message are shared with the delivery thread for all rounds; the
    // notification is built once and handed to the client again each time.
    auto capture = std::make_shared<LetGoCapture>();
    capture->client = LMidiClient::Create(String("Any Input"), String(), RCPtr<QZ::LMidiClientCallbackReceiver>());
    // A client that never connected has capture port id 0, as this message has.
    RCPtr<QZ::LMidiCaptureNotificationData> data(new QZ::LMidiCaptureNotificationData());
    data->mMessage = MessageOf({0xB0, 0x10, 0x01});
    capture->captured = QZ::LNotification::Create(QZ::NID_MIDI_DATA_CAPTURED, RCPtr<QZ::LRefCountedObject>(data));

    // Each round registers a new page for the shared client, while the delivery lambda calls the
    // client's capture handler directly with a null distributor.
    const QZTest::LetGoOutcome outcome = QZTest::LetGoWhileDelivering<LetGoCapture>(capture,
        QZTest::StressRounds(50000),
        [](LetGoCapture& shared, QZTest::LetGoRecord& record) {
            return MidiLetGoPage::Register<MidiLetGoPage>(shared.client, record);
        },
        {[](LetGoCapture& shared) {
            shared.client->OnMidiDataCaptured(RCPtr<QZ::LNotificationDistributor>(), shared.captured);
        }});

    // A hung round of -1 means every round finished; removals and deletes must all have happened
    // on the message thread.
    EXPECT_EQ(outcome.hungInRound, -1) << outcome.Describe();
    EXPECT_EQ(outcome.removalsElsewhere, 0) << outcome.Describe();
    EXPECT_EQ(outcome.deletesElsewhere, 0) << outcome.Describe();
    // Assertions are counted only when no round hung.
    if (outcome.hungInRound < 0) {
        EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    }
}

// A client's ports close after its lock: while a closing port stops its input device, another
// thread asking the client (as a sender or the message thread does) gets its answer at once.
TEST_F(MidiClientTest, APortClosesWithoutTheClientsLockHeld)
{
    // The hooked provider wraps the current one, so a step can run while a port stops its input
    // device.
    auto provider = std::make_shared<QZTest::HookedMidiPortProvider>(QZ::GetMidiPortProvider());
    QZ::SetMidiPortProvider(provider);
    RCPtr<RecordingMidiReceiver> receiver(new RecordingMidiReceiver());
    RCPtr<LMidiClient> client = Loopback(receiver);
    ASSERT_EQ(client->Open(), QZ::kResultOk);

    std::unique_ptr<QZTest::CallOnAnotherThread> asking;
    bool answeredInTime = false;
    // While Close is stopping the input, another thread asks HasCapturePort, and it must answer
    // within five seconds.
    provider->mStepOnStop = [&] {
        asking = std::make_unique<QZTest::CallOnAnotherThread>([&client] { client->HasCapturePort(); });
        answeredInTime = asking->ReturnedWithin(std::chrono::seconds(5));
    };
    client->Close();
    provider->mStepOnStop = nullptr;
    // The original provider is put back before the checks, so a failing check leaves later tests
    // unhooked.
    QZ::SetMidiPortProvider(provider->mInner);

    // A null asker means the step never ran, that is, Close stopped no input.
    ASSERT_NE(asking, nullptr) << "no input was stopped";
    asking.reset();
    EXPECT_TRUE(answeredInTime) << "the port closed under the client's lock";
    EXPECT_FALSE(client->HasCapturePort());
}
