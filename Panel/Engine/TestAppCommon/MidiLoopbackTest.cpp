/*
 * Runs each configured loop in turn. SendAndCapture fetches the manager's communication interface,
 * opens the loop's capture and render ports, registers OnMidiDataCaptured, sends the message set
 * and waits. RunLoop then unregisters, drops the ports and the interface, and Verify compares the
 * sent list with the captured list. mMutex is shared with the capture handler, which appends only
 * while the stored interface is the sender. mCurrentLoopIndex tells the handler which loop's
 * capture-port name to accept.
 */
#include "Panel/Engine/TestAppCommon/MidiLoopbackTest.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

template class Array<LMidiLoopbackTest::MidiLoop>;

using namespace MidiLoopbackTestSource;

namespace {
// Status bytes for channel 1 with a velocity of 64; the 128 notes give the 256 messages of one
// loop.
constexpr signed char kMidiLoopbackTestNoteOn = static_cast<signed char>(0x90);
constexpr signed char kMidiLoopbackTestNoteOff = static_cast<signed char>(0x80);
constexpr signed char kVelocity = 0x40;
constexpr int kNotes = 128;
} // namespace

RCPtr<LMidiLoopbackTest> LMidiLoopbackTest::Create(const Array<MidiLoop>& midiLoops)
{
    return RCPtr<LMidiLoopbackTest>(new LMidiLoopbackTest(midiLoops));
}

LMidiLoopbackTest::LMidiLoopbackTest(const Array<MidiLoop>& midiLoops)
    : mNotificationHandlerRCPtr(new LNotificationHandler<LMidiLoopbackTest>(this))
    , mMidiLoops(midiLoops)
{
}

LMidiLoopbackTest::~LMidiLoopbackTest() = default;

// Note on is followed by note off for each note in ascending order. For example, note 60 gives 90
// 3C 40 then 80 3C 40, at positions 120 and 121.
Array<MidiMessage> LMidiLoopbackTest::BuildMessageSet()
{
    Array<MidiMessage> messages;
    for (int note = 0; note < kNotes; ++note) {
        messages.Append(MidiMessage(kMidiLoopbackTestNoteOn, static_cast<signed char>(note), kVelocity));
        messages.Append(MidiMessage(kMidiLoopbackTestNoteOff, static_cast<signed char>(note), kVelocity));
    }
    return messages;
}

// Only logs the assertion, under this file's path and the failing check's constant; the callers
// return the failure themselves.
void LMidiLoopbackTest::Fail(int line)
{
    LogAssertion(MidiLoopbackTestSource::kPath, line);
}

// An empty loop list succeeds. The index is stored before the loop starts so the capture handler
// filters by that loop's capture-port name.
std::int32_t LMidiLoopbackTest::RunTest()
{
    std::int32_t result = kResultSucceeded;
    for (std::uint32_t i = 0; i < mMidiLoops.GetCount() && result == kResultSucceeded; ++i) {
        mCurrentLoopIndex.store(static_cast<std::int32_t>(i));
        result = RunLoop(mMidiLoops[i]);
    }
    return result;
}

std::int32_t LMidiLoopbackTest::RunLoop(const MidiLoop& loop)
{
    // Clean-up runs whether or not sending succeeded. Verify runs only when it did.
    const bool captured = SendAndCapture(loop);
    // Whatever happened: end the registration and let go of the ports and the interface.
    RCPtr<LMidiCommInterface> comm;
    {
        ScopedMutexLock lock(&mMutex);
        comm = mMidiCommInterfaceRCPtr;
    }
    if (comm.Get() != nullptr) {
        const RCPtr<LNotificationDistributor> from(comm);
        // A failure before registration leaves no handler, so unregistering is asked only when one
        // exists.
        if (mNotificationHandlerRCPtr->HasHandler(from, NID_MIDI_DATA_CAPTURED) != 0)
            mNotificationHandlerRCPtr->UnregisterHandler(from, NID_MIDI_DATA_CAPTURED);
    }
    mCapturePortRCPtr = RCPtr<LRefCountedObject>();
    mRenderPortRCPtr = RCPtr<LRefCountedObject>();
    {
        ScopedMutexLock lock(&mMutex);
        // Clearing under the mutex makes the handler reject any late capture, because its sender
        // check then finds no interface.
        mMidiCommInterfaceRCPtr = RCPtr<LMidiCommInterface>();
    }
    return captured ? Verify() : kResultFailed;
}

bool LMidiLoopbackTest::SendAndCapture(const MidiLoop& loop)
{
    LogMessage("Acquiring MIDI manager");
    const RCPtr<LMidiManager> manager = ApplicationAccess::GetMidiManager();
    if (manager.Get() == nullptr) {
        Fail(MidiLoopbackTestSource::kLineNoMidiManager);
        return false;
    }
    LogMessage("Acquiring MIDI communication interface");
    RCPtr<LMidiCommInterface> comm;
    if (manager->GetMidiCommInterface(comm) < 0 || comm.Get() == nullptr) {
        Fail(MidiLoopbackTestSource::kLineNoMidiCommInterface);
        return false;
    }
    {
        ScopedMutexLock lock(&mMutex);
        mMidiCommInterfaceRCPtr = comm;
    }
    LogMessage(String::Format("Acquiring MIDI capture port reference: %s", loop.capturePortName.GetCString()));
    if (manager->OpenCapturePort(loop.capturePortName, mCapturePortRCPtr) < 0) {
        Fail(kLineCapturePortFailed);
        return false;
    }
    LogMessage(String::Format("Acquiring MIDI render port reference: %s", loop.renderPortName.GetCString()));
    if (manager->OpenRenderPort(loop.renderPortName, mRenderPortRCPtr) < 0) {
        Fail(kLineRenderPortFailed);
        return false;
    }

    {
        // Clearing both lists under the lock drops anything captured during the previous loop.
        ScopedMutexLock lock(&mMutex);
        mRenderedMessages.SetCount(0);
        mCapturedMessages.SetCount(0);
    }
    LogMessage("Preparing MIDI messages for test");
    mRenderedMessages = BuildMessageSet();
    comm->SetMidiFilter(RCPtr<LNotificationClient>(this), RCPtr<LIMidiFilter>());

    LogMessage("Registering notification handler for capture MIDI data");
    if (mNotificationHandlerRCPtr->AddHandler(&LMidiLoopbackTest::OnMidiDataCaptured,
            RCPtr<LNotificationDistributor>(comm), NID_MIDI_DATA_CAPTURED) < 0) {
        Fail(kLineRegistrationFailed);
        return false;
    }
    LogMessage(String::Format("Sending out MIDI data: %d messages", static_cast<int>(mRenderedMessages.GetCount())));
    // Each send is followed by a 5 ms pause (5000 / 1000), even a failed one, before its result is
    // checked. The final settle is 1000 ms, so that late captures can arrive before clean-up.
    for (std::uint32_t i = 0; i < mRenderedMessages.GetCount(); ++i) {
        const QZRESULT sent = comm->SendMidiMessage(mRenderPortRCPtr, mRenderedMessages[i]);
        Sleep(kSendPauseUs / 1000);
        if (sent < 0) {
            Fail(kLineSendFailed);
            return false;
        }
    }
    Sleep(kSettleUs / 1000);
    return true;
}

std::int32_t LMidiLoopbackTest::Verify()
{
    // Holding the lock for the whole comparison keeps the handler from appending meanwhile.
    ScopedMutexLock lock(&mMutex);
    const std::uint32_t rendered = mRenderedMessages.GetCount();
    const std::uint32_t captured = mCapturedMessages.GetCount();
    LogMessage(String::Format("Rendered message count: %d", static_cast<int>(rendered)));
    LogMessage(String::Format("Captured message count: %d", static_cast<int>(captured)));
    // A count mismatch fails at once, because positions no longer line up.
    if (rendered != captured) {
        Fail(kLineCountMismatch);
        return kResultFailed;
    }
    std::int32_t result = kResultSucceeded;
    // Mismatches do not stop the scan, so every bad pair is logged. The byte loop stops at the
    // first differing byte.
    for (std::uint32_t ix = 0; ix < rendered; ++ix) {
        const MidiMessage& sent = mRenderedMessages[ix];
        const MidiMessage& got = mCapturedMessages[ix];
        if (sent.GetCount() != got.GetCount()) {
            LogMessage(String::Format("Message size verification failed: ix=%d, renderedSize=%d, capturedSize=%d",
                static_cast<int>(ix), static_cast<int>(sent.GetCount()), static_cast<int>(got.GetCount())));
            Fail(kLineSizeMismatch);
            result = kResultFailed;
            continue;
        }
        bool same = true;
        for (std::uint32_t b = 0; b < sent.GetCount() && same; ++b)
            same = sent[b] == got[b];
        if (!same) {
            LogMessage(String::Format("Message data verification failed: ix=%d", static_cast<int>(ix)));
            Fail(kLineDataMismatch);
            LogMessage(String::Format("Rendered: %s", BytesToHexString(sent, -1).GetCString()));
            LogMessage(String::Format("Captured: %s", BytesToHexString(got, -1).GetCString()));
            result = kResultFailed;
        }
    }
    return result;
}

// Returns 1 on every path, including the rejections.
NotificationHandlerResultCode LMidiLoopbackTest::OnMidiDataCaptured(
    const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification)
{
    const auto* data = dynamic_cast<const LMidiCaptureNotificationData*>(notification->GetPayload().Get());
    if (data == nullptr) {
        Fail(kLinePayloadCast);
        return 1;
    }
    ScopedMutexLock lock(&mMutex);
    if (mMidiCommInterfaceRCPtr.Get() == nullptr
        || from.Get() != static_cast<LNotificationDistributor*>(mMidiCommInterfaceRCPtr.Get())) {
        Fail(kLineWrongSender);
        return 1;
    }
    const std::int32_t index = mCurrentLoopIndex.load();
    // Guards the index before it is used on mMidiLoops.
    if (index < 0 || static_cast<std::uint32_t>(index) >= mMidiLoops.GetCount())
        return 1;
    // A containment test, so a port whose name merely contains the loop's capture name is accepted
    // too.
    if (data->mPortName.Find(mMidiLoops[static_cast<std::uint32_t>(index)].capturePortName) < 0)
        return 1;
    mCapturedMessages.Append(MidiMessage(data->mMessage));
    return 1;
}

} // namespace QZ
