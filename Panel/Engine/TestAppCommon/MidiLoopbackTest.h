#pragma once
// A hardware test of MIDI paths that loop back: for each configured pair of ports it sends 256 note
// messages (note on and note off of every note, channel 1, velocity 64) out of the render port,
// 5 ms apart, waits one second, and requires exactly the same messages in the same order to have
// come back on the capture port. A failed loop ends the run. The program registers no test id for
// it; whoever creates it passes the port pairs.
//
// A captured message counts for the running loop when the capturing port's name contains the
// loop's capture-port name (so a loop named by a part of a device's name hears that device, and
// every other open port whose name contains it).
//
// Threads: the loops run on the test's worker thread; captures arrive on the thread that delivers
// captured MIDI and are appended under the test's mutex.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/MidiAndAudio/Midi/Juce/MidiComm.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>

namespace QZ {

namespace MidiLoopbackTestSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/MidiLoopbackTest";
constexpr int kLineNoMidiManager = 71;
constexpr int kLineNoMidiCommInterface = 80;
constexpr int kLineCapturePortFailed = 90;
constexpr int kLineRenderPortFailed = 99;
constexpr int kLineRegistrationFailed = 117;
constexpr int kLineSendFailed = 129;
constexpr int kLineCountMismatch = 162;
constexpr int kLineSizeMismatch = 171;
constexpr int kLineDataMismatch = 178;
constexpr int kLinePayloadCast = 196;
constexpr int kLineWrongSender = 202;
} // namespace MidiLoopbackTestSource

class LMidiLoopbackTest : public LThreadedTest, public LNotificationClient
{
public:
    using String = StringT<char, unsigned short>;

    struct MidiLoop
    {
        String capturePortName;
        String renderPortName;
    };

    static constexpr std::uint32_t kSendPauseUs = 5000;
    static constexpr std::uint32_t kSettleUs = 1000000;

    static RCPtr<LMidiLoopbackTest> Create(const Array<MidiLoop>& midiLoops);
    ~LMidiLoopbackTest() override;

    QZ_NOTIFICATION_CHAIN_ROOT(QZ::LMidiLoopbackTest, true)

    // Runs the loops in order while they succeed: 0, or -1 for the first failed loop.
    std::int32_t RunTest() override;

    // "NID_MIDI_DATA_CAPTURED" while a loop sends and waits. Returns 1.
    NotificationHandlerResultCode OnMidiDataCaptured(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);

    // The 256 messages a loop sends, in order.
    static Array<MidiMessage> BuildMessageSet();

private:
    explicit LMidiLoopbackTest(const Array<MidiLoop>& midiLoops);
    std::int32_t RunLoop(const MidiLoop& loop);
    // Sends and waits with the handler registered; false when something failed.
    bool SendAndCapture(const MidiLoop& loop);
    std::int32_t Verify();
    void Fail(int line);

    RCPtr<LNotificationHandler<LMidiLoopbackTest>> mNotificationHandlerRCPtr;
    const Array<MidiLoop> mMidiLoops;
    // Written by the worker thread while no loop runs; read by the capture handler.
    RCPtr<LMidiCommInterface> mMidiCommInterfaceRCPtr;
    RCPtr<LRefCountedObject> mCapturePortRCPtr;
    RCPtr<LRefCountedObject> mRenderPortRCPtr;
    Array<MidiMessage> mRenderedMessages;
    Array<MidiMessage> mCapturedMessages;
    std::atomic<std::int32_t> mCurrentLoopIndex{0};
    // Guards mCapturedMessages, and the interface while the handler compares the sender with it.
    Mutex mMutex;
};

} // namespace QZ
