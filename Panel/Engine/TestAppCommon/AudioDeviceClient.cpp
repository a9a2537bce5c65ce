// The audio device client: its state table, the device's preparation and start with every
// channel, and the callbacks passed on to the client's receiver.

#include "Panel/Engine/TestAppCommon/AudioDeviceClient.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cstdarg>
#include <cstdio>

namespace QZ {

namespace {

// Every channel of a device with count channels.
std::uint64_t AllChannels(int count)
{
    // No channels, or a negative count, give an empty mask.
    if (count <= 0)
        return 0;
    // A shift by 64 or more bits is undefined for a 64-bit value, so 64 or more channels give all
    // bits set.
    if (count >= 64)
        return ~std::uint64_t(0);
    // The low count bits: 2 channels give 0b11 = 3 and 8 channels give 0xFF.
    return (std::uint64_t(1) << count) - 1;
}

} // namespace

void LAudioDeviceClient::Create(RCPtr<LAudioDeviceClient>& out, const AudioDeviceID& id)
{
    out = RCPtr<LAudioDeviceClient>(new LAudioDeviceClient(id));
}

LAudioDeviceClient::LAudioDeviceClient(const AudioDeviceID& id)
    : mId(id)
{
}

LAudioDeviceClient::~LAudioDeviceClient()
{
    // Stops and closes any device still held, so a destroyed client leaves no device open.
    UnprepareStreaming();
}

QZRESULT LAudioDeviceClient::RemoveContainedReferences()
{
    // Unprepares first, so the device's registration, counted as a contained reference, is gone
    // before the base class drops references.
    UnprepareStreaming();
    return LRefCountedObject::RemoveContainedReferences();
}

void LAudioDeviceClient::Trace(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Every line is prefixed with the device's name; the formatted text is cut at 511 characters.
    gDebugTracer.TraceLine(-1, "LAudioDeviceClient: %s: %s", mId.name.GetCString(), text);
}

QZRESULT LAudioDeviceClient::SetCallbackReceiver(const RCPtr<LAudioDeviceClientCallbackReceiver>& receiver)
{
    const State state = mState.load();
    if (state == kStateStreaming)
    {
        Trace("Unexpected SetCallbackReceiver() call: state=%d", static_cast<int>(state));
        // The receiver can change only while the client is idle or prepared, never during
        // streaming.
        return kResultNotAllowed;
    }
    RCPtr<LAudioDeviceClientCallbackReceiver> old;
    {
        ScopedMutexLock lock(&mLock);
        // Setting the same receiver again is a no-op that still succeeds.
        if (mReceiverRCPtr == receiver)
            return kResultOk;
        // The old receiver moves into a local that is declared outside the lock's scope, so it is
        // released only after the lock is left.
        old = std::move(mReceiverRCPtr);
        mReceiverRCPtr = receiver;
    }
    return kResultOk;
}

QZRESULT LAudioDeviceClient::PrepareStreaming(double sampleRateHz, int bufferSizeFrames)
{
    const State state = mState.load();
    // A repeat request while prepared returns 1 only when both rate and buffer size match the
    // stored ones; any other state but idle is refused.
    if (state == kStatePrepared && sampleRateHz == mSampleRateHz && bufferSizeFrames == mBufferSizeFrames)
        return 1;
    if (state != kStateIdle)
    {
        Trace("Unexpected PrepareStreaming() call: state=%d", static_cast<int>(state));
        return kResultNotAllowed;
    }
    Trace("PrepareStreaming: sampleRateHz=%f, bufferSizeFrames=%d", sampleRateHz, bufferSizeFrames);
    mSampleRateHz = sampleRateHz;
    mBufferSizeFrames = bufferSizeFrames;
    if (mDeviceRCPtr)
    {
        // A device held while idle is logged and dropped before a new one is made.
        LogAssertion(kSourcePath, kDeviceStillHeldLine);
        mDeviceRCPtr = RCPtr<LAudioDevice>();
    }
    Trace("Creating audio device: %s", mId.name.GetCString());
    LAudioDevice::Create(mDeviceRCPtr, mId);
    if (!mDeviceRCPtr)
    {
        Trace("Failed to create audio device: %s", mId.name.GetCString());
        return kResultFailed;
    }
    Trace("Opening device for sample rate: %f", sampleRateHz);
    const QZRESULT result = mDeviceRCPtr->Open(sampleRateHz);
    // An unsupported buffer size is replaced by the device's default, so the stored size may
    // differ from the request.
    if (result >= 0 && !mDeviceRCPtr->IsBufferSizeSupported(mBufferSizeFrames))
        mBufferSizeFrames = mDeviceRCPtr->GetDefaultBufferSize();
    Trace("Actual buffer size:    %d", mBufferSizeFrames);
    Trace("Capture channel count: %d", mDeviceRCPtr->GetNumInputChannels());
    Trace("Render  channel cound: %d", mDeviceRCPtr->GetNumOutputChannels());
    if (result < 0)
    {
        // A failed open drops the device and keeps the client idle.
        mDeviceRCPtr = RCPtr<LAudioDevice>();
        return result;
    }
    mState = kStatePrepared;
    return result;
}

QZRESULT LAudioDeviceClient::StartStreaming()
{
    const State state = mState.load();
    // Starting again while streaming returns 1. From idle the client must be prepared first.
    if (state == kStateStreaming)
        return 1;
    if (state == kStateIdle)
    {
        Trace("Unexpected StartStreaming() call: state=%d", static_cast<int>(state));
        return kResultNotAllowed;
    }
    Trace("StartStreaming");
    // The device's reference back to this client is a registration of the client's own: counted
    // as contained, so that releasing the client's last outside reference unregisters it.
    mDeviceRCPtr->SetCallbackReceiver(RCPtr<LAudioDeviceCallbackReceiver>(this));
    // Paired with the decrement in UnregisterFromDevice. Every path that ends streaming or a
    // failed start must call that method, or the contained count stays raised.
    AdjustContainedRefCount(1);
    const std::uint64_t captureMask = AllChannels(mDeviceRCPtr->GetNumInputChannels());
    const std::uint64_t renderMask = AllChannels(mDeviceRCPtr->GetNumOutputChannels());
    Trace("Starting audio streaming");
    Trace("Buffer size frames:    %d", mBufferSizeFrames);
    Trace("Capture channel mask:  0x%02X", static_cast<unsigned>(captureMask & 0xFFFFFFFFu));
    Trace("Render channel mask:   0x%02X", static_cast<unsigned>(renderMask & 0xFFFFFFFFu));
    // Every capture and render channel of the device is enabled.
    const QZRESULT result = mDeviceRCPtr->Start(captureMask, renderMask, mBufferSizeFrames, 2);
    Trace("Audio streaming start result: %d", result);
    if (result < 0)
    {
        // a failed start leaves nothing registered: the device holds no reference to the client
        UnregisterFromDevice();
        return result;
    }
    mState = kStateStreaming;
    return result;
}

void LAudioDeviceClient::UnregisterFromDevice()
{
    // The contained count is lowered before the device's reference is cleared, mirroring the order
    // in StartStreaming.
    AdjustContainedRefCount(-1);
    mDeviceRCPtr->SetCallbackReceiver(RCPtr<LAudioDeviceCallbackReceiver>());
}

QZRESULT LAudioDeviceClient::StopStreaming()
{
    if (mState.load() != kStateStreaming)
        return 1;
    Trace("StopStreaming");
    if (mDeviceRCPtr)
    {
        UnregisterFromDevice();
        mDeviceRCPtr->Stop();
    }
    else
    {
        LogAssertion(kSourcePath, kStopWithoutDeviceLine);
    }
    // The state change is made under the callback lock, so it cannot happen while a callback is
    // passing data to the receiver.
    ScopedMutexLock lock(&mLock);
    mState = kStatePrepared;
    return kResultOk;
}

QZRESULT LAudioDeviceClient::UnprepareStreaming()
{
    const State state = mState.load();
    if (state == kStateIdle)
        return 1;
    // Unpreparing from streaming stops first, so one call brings any state back to idle.
    if (state == kStateStreaming)
        StopStreaming();
    Trace("UnprepareStreaming");
    if (!mDeviceRCPtr)
    {
        LogAssertion(kSourcePath, kUnprepareWithoutDeviceLine);
    }
    else
    {
        mDeviceRCPtr->Close();
        mDeviceRCPtr = RCPtr<LAudioDevice>();
    }
    mState = kStateIdle;
    return kResultOk;
}

int LAudioDeviceClient::GetBufferSizeFrames()
{
    // Outside idle a device is held; idle queries are logged and return 0.
    if (mState.load() == kStateIdle)
    {
        LogAssertion(kSourcePath, kBufferSizeWhenIdleLine);
        return 0;
    }
    return mBufferSizeFrames;
}

double LAudioDeviceClient::GetSampleRate()
{
    if (mState.load() == kStateIdle)
    {
        LogAssertion(kSourcePath, kSampleRateWhenIdleLine);
        return 0.0;
    }
    // Reports the device's current rate, not the rate requested in PrepareStreaming.
    return mDeviceRCPtr->GetCurrentSampleRate();
}

int LAudioDeviceClient::GetCaptureChannelCount()
{
    if (mState.load() == kStateIdle)
    {
        LogAssertion(kSourcePath, kCaptureCountWhenIdleLine);
        return 0;
    }
    return mDeviceRCPtr->GetNumInputChannels();
}

int LAudioDeviceClient::GetRenderChannelCount()
{
    if (mState.load() == kStateIdle)
    {
        LogAssertion(kSourcePath, kRenderCountWhenIdleLine);
        return 0;
    }
    return mDeviceRCPtr->GetNumOutputChannels();
}

int LAudioDeviceClient::WriteRenderSamples(int sourceOffset, int frames, const AudioBufferArray& source)
{
    if (mState.load() == kStateIdle)
    {
        LogAssertion(kSourcePath, kWriteWhenIdleLine);
        return 0;
    }
    return mDeviceRCPtr->WriteRenderSamples(sourceOffset, frames, source);
}

std::int32_t LAudioDeviceClient::GetCaptureOverrunCount()
{
    // Idle reports no overruns instead of touching a device that does not exist.
    return mState.load() == kStateIdle ? 0 : mDeviceRCPtr->GetCaptureOverrunCount();
}

std::int32_t LAudioDeviceClient::GetRenderLateCount()
{
    return mState.load() == kStateIdle ? 0 : mDeviceRCPtr->GetRenderLateCount();
}

// ---- callbacks ----

RCPtr<LAudioDeviceClientCallbackReceiver> LAudioDeviceClient::GetReceiverLocked()
{
    // Must be called with mLock held; each callback below takes that lock first.
    return mReceiverRCPtr;
}

void LAudioDeviceClient::ProcessAudioBuffers(int startFrame, int numFrames, const AudioBufferArray* captureBuffers)
{
    // Holding mLock for the whole call means SetCallbackReceiver waits until the receiver has
    // returned.
    ScopedMutexLock lock(&mLock);
    if (RCPtr<LAudioDeviceClientCallbackReceiver> receiver = GetReceiverLocked())
        receiver->RenderSamples(RCPtr<LAudioDeviceClient>(this), startFrame, numFrames, captureBuffers);
}

void LAudioDeviceClient::OnStreamingStarting()
{
    ScopedMutexLock lock(&mLock);
    if (RCPtr<LAudioDeviceClientCallbackReceiver> receiver = GetReceiverLocked())
        receiver->OnClientStreamingStarting(RCPtr<LAudioDeviceClient>(this));
}

void LAudioDeviceClient::OnStreamingStopped()
{
    ScopedMutexLock lock(&mLock);
    if (RCPtr<LAudioDeviceClientCallbackReceiver> receiver = GetReceiverLocked())
        receiver->OnClientStreamingStopped(RCPtr<LAudioDeviceClient>(this));
}

void LAudioDeviceClient::OnRenderLate(int missingFrames, int)
{
    ScopedMutexLock lock(&mLock);
    // Only the missing frame count is passed on; the second argument is ignored.
    if (RCPtr<LAudioDeviceClientCallbackReceiver> receiver = GetReceiverLocked())
        receiver->OnClientRenderLate(RCPtr<LAudioDeviceClient>(this), missingFrames);
}

void LAudioDeviceClient::OnStreamingError(const String& message)
{
    ScopedMutexLock lock(&mLock);
    // Errors reach the receiver under the same lock as the other callbacks, so they never
    // interleave with them.
    if (RCPtr<LAudioDeviceClientCallbackReceiver> receiver = GetReceiverLocked())
        receiver->OnClientStreamingError(RCPtr<LAudioDeviceClient>(this), message);
}

} // namespace QZ
