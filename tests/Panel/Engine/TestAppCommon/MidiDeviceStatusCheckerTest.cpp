/*
 * Runs LMidiDeviceStatusChecker against the simulated unit's MIDI devices: each test adds device
 * names, unplugs or replugs them through Midi(), runs idle passes and compares the
 * connection-status notifications a recorder caught. A record holds whether the device is an
 * input, its name and a status; an unplug shows status 1 and a replug status 0. The fixture
 * registers the recorder for both input and output status notifications before it makes the
 * checker. Pass clears the records, runs ProcessIdle once and drains the notification center, so
 * that what one pass posted is delivered before it is read.
 */
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"

#include "MidiTestSupport.h"

namespace {

using QZ::LMidiDeviceStatusChecker;
using QZ::RCPtr;
using QZ::String;
using Record = QZTest::ConnectionNotificationRecorder::Record;

class MidiDeviceStatusCheckerTest : public QZTest::MidiUnitFixture
{
protected:
    void SetUp() override
    {
        MidiUnitFixture::SetUp();
        mRecorder = RCPtr<QZTest::ConnectionNotificationRecorder>(new QZTest::ConnectionNotificationRecorder());
        const RCPtr<QZ::LNotificationDistributor> center(Center());
        mRecorder->RegisterForNotification(center, QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED);
        mRecorder->RegisterForNotification(center, QZ::NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED);
        mChecker = LMidiDeviceStatusChecker::Create(mMidiComm);
    }
    void TearDown() override
    {
        // The checker is dropped first, while the recorder and center it posts to are still
        // registered and set up.
        mChecker = RCPtr<LMidiDeviceStatusChecker>();
        mRecorder->UnregisterAll();
        MidiUnitFixture::TearDown();
    }

    // One idle pass, delivered; the notifications it posted.
    std::vector<Record> Pass()
    {
        // Clearing first makes each returned vector hold this pass's notifications alone, so an
        // empty result means the pass posted nothing.
        mRecorder->mRecords.clear();
        mChecker->ProcessIdle();
        DrainCenter();
        return mRecorder->mRecords;
    }

    RCPtr<QZTest::ConnectionNotificationRecorder> mRecorder;
    RCPtr<LMidiDeviceStatusChecker> mChecker;
};

TEST_F(MidiDeviceStatusCheckerTest, EveryChangeIsPostedOnce)
{
    mChecker->AddInputDevice(String(QZSim::kControlSurfaceName));
    mChecker->AddOutputDevice(String(QZSim::kControlSurfaceName));
    EXPECT_TRUE(Pass().empty()) << "a device present when added posts nothing";

    Midi().Unplug(QZSim::kControlSurfaceName);
    // Only the input's loss is posted, although the same name was also added as an output; the two
    // passes after it show that the loss is not posted again.
    EXPECT_EQ(Pass(), (std::vector<Record>{{true, QZSim::kControlSurfaceName, 1}}))
        << "outputs are not probed while an input is away";
    EXPECT_TRUE(Pass().empty());
    EXPECT_TRUE(Pass().empty());

    Midi().Replug(QZSim::kControlSurfaceName);
    // On replug the input's return is posted with status 0, and no output record appears because
    // the output was never marked lost.
    EXPECT_EQ(Pass(), (std::vector<Record>{{true, QZSim::kControlSurfaceName, 0}}))
        << "the output never lost its state: the probes' ports closed again each pass";
    EXPECT_TRUE(mChecker->ProcessIdle());
}

TEST_F(MidiDeviceStatusCheckerTest, OutputChangesWaitForEveryInput)
{
    mChecker->AddInputDevice(String(QZSim::kControlSurfaceName));
    mChecker->AddOutputDevice(String(QZSim::kJogDisplayLeftName));
    Midi().Unplug(QZSim::kControlSurfaceName);
    Midi().Unplug(QZSim::kJogDisplayLeftName);
    // Both devices are gone, yet only the input record appears: the output's loss is held back
    // while an input is away.
    EXPECT_EQ(Pass(), (std::vector<Record>{{true, QZSim::kControlSurfaceName, 1}}));
    Midi().Replug(QZSim::kControlSurfaceName);
    // Once the input is back, the held output change is posted in the same pass, after the input's
    // record.
    EXPECT_EQ(Pass(), (std::vector<Record>{{true, QZSim::kControlSurfaceName, 0}, {false, QZSim::kJogDisplayLeftName, 1}}));
}

TEST_F(MidiDeviceStatusCheckerTest, NamesAddedTwiceAndNoService)
{
    QZ::StringArrayT<char, unsigned short> names;
    names.Append(String(QZSim::kLoopbackName));
    names.Append(String(QZSim::kLoopbackName));
    // The same name added twice gives two entries, so one unplug posts two identical records.
    mChecker->AddInputDevices(names);
    Midi().Unplug(QZSim::kLoopbackName);
    EXPECT_EQ(Pass(), (std::vector<Record>{{true, QZSim::kLoopbackName, 1}, {true, QZSim::kLoopbackName, 1}}));

    // A checker built on a null comm interface starts its inputs as not connected, posts nothing
    // on a pass and reports false from CheckOutputDevices.
    mChecker = LMidiDeviceStatusChecker::Create(RCPtr<QZ::LMidiCommInterface>());
    mChecker->AddInputDevice(String(QZSim::kControlSurfaceName));
    mChecker->AddOutputDevice(String(QZSim::kControlSurfaceName));
    EXPECT_FALSE(mChecker->GetInputDevices()[0].connected);
    EXPECT_TRUE(Pass().empty());
    EXPECT_FALSE(mChecker->CheckOutputDevices());
    EXPECT_TRUE(Pass().empty());
}

TEST_F(MidiDeviceStatusCheckerTest, OpenClientsFollowAnUnplugAndReplug)
{
    // A client opened on the loopback before any pass shows how the checker's passes reach clients
    // that are already open.
    RCPtr<QZTest::RecordingMidiReceiver> receiver(new QZTest::RecordingMidiReceiver());
    RCPtr<QZ::LMidiClient> client = QZ::LMidiClient::Create(String(QZSim::kLoopbackName),
        String(QZSim::kLoopbackName), RCPtr<QZ::LMidiClientCallbackReceiver>(receiver));
    ASSERT_EQ(client->Open(), QZ::kResultOk);
    mChecker->AddInputDevice(String(QZSim::kLoopbackName));

    Midi().Unplug(QZSim::kLoopbackName);
    Pass();
    // After the unplug pass the client has lost its capture port, and a send is refused with
    // kResultNotAvailable.
    EXPECT_FALSE(client->HasCapturePort());
    EXPECT_EQ(client->SendMessage(QZTest::MessageOf({0xF8})), QZ::kResultNotAvailable);

    Midi().Replug(QZSim::kLoopbackName);
    Pass();
    ASSERT_TRUE(client->HasCapturePort());
    EXPECT_EQ(client->SendMessage(QZTest::MessageOf({0xF8})), QZ::kResultOk);
    ASSERT_TRUE(receiver->WaitFor(1));
    // The replug pass reopened the client's port once: the echoed message reached the receiver,
    // and the loopback has a single open input.
    EXPECT_EQ(Midi().OpenInputs(QZSim::kLoopbackName), 1u);
    client->Close();
}

} // namespace
