// The audio manager and its client entries: the device search, the stream's start and stop, and
// the per-period hand-over between the clients and the consumer.

// GCC 12 reports a false "may be used uninitialized" inside the standard library's regex compiler
// (its std::function members); the diagnostic is switched off for this file only, before any
// header is read, so that the build stays free of warnings.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Panel/Engine/TestAppCommon/AudioManager.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <regex>

namespace QZ {

namespace {

// Formats the caller's arguments into a 512-byte stack buffer, so longer messages are cut at 511
// characters, and traces them at level -1 after the prefix. The va_list is consumed here, so each
// caller opens its own with va_start.
void TracePrefixed(const char* prefix, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    gDebugTracer.TraceLine(-1, "%s%s", prefix, text);
}

// This is the printf-style wrapper for the manager's own traces; the format attribute lets the
// compiler check the arguments against the format string.
void TraceManager(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceManager(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TracePrefixed("LAudioManager: ", format, arguments);
    va_end(arguments);
}

// Each buffer is cleared over its whole byte size, so a channel the consumer leaves alone carries
// silence. Null slots in the array are skipped.
void ZeroBuffers(AudioBufferArray& buffers)
{
    for (std::uint32_t c = 0; c < buffers.GetCount(); ++c)
        if (LIBuffer* buffer = buffers.GetAt(c).Get())
            std::memset(buffer->GetData(), 0, buffer->GetSize());
}

// Gives %s a valid pointer: a string without storage is printed as an empty one.
const char* AudioManagerTextOf(const StringT<char, unsigned short>& text)
{
    return text.GetCString() != nullptr ? text.GetCString() : "";
}

} // namespace

// ---- entry ----

void LAudioDeviceClientEntry::Create(RCPtr<LAudioDeviceClientEntry>& out)
{
    out = RCPtr<LAudioDeviceClientEntry>(new LAudioDeviceClientEntry());
}

LAudioDeviceClientEntry::~LAudioDeviceClientEntry()
{
    // Releases any client the entry still holds, stopping its device first.
    UnprepareAudioClient();
}

void LAudioDeviceClientEntry::Trace(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TracePrefixed("LAudioDeviceClientEntry: ", format, arguments);
    va_end(arguments);
}

QZRESULT LAudioDeviceClientEntry::PrepareAudioClient(const AudioDeviceID& device, double sampleRateHz,
    int bufferSizeFrames, bool isInput, bool isOutput)
{
    // Any client from an earlier preparation is released first. The entry therefore never holds
    // two clients, and a failure below leaves it with none.
    UnprepareAudioClient();
    Trace("PrepareAudioClient: \"%s\", sampleRateHz=%f, bufferSizeFrames=%d, isInput=%d, isOutput=%d",
        AudioManagerTextOf(device.name), sampleRateHz, bufferSizeFrames, isInput ? 1 : 0, isOutput ? 1 : 0);
    // The role flags are read on the worker thread. isInput routes captured periods to the
    // consumer, and isOutput asks the consumer for render data.
    mIsInput = isInput;
    mIsOutput = isOutput;

    Trace("Creating instance of LAudioDeviceClient");
    RCPtr<LAudioDeviceClient> client;
    LAudioDeviceClient::Create(client, device);
    if (!client)
    {
        Trace("Failed to create instance of LAudioDeviceClient");
        return kResultFailed;
    }
    Trace("Preparing device for streaming: sampleRate=%f, bufferSize=%d", sampleRateHz, bufferSizeFrames);
    QZRESULT result = client->PrepareStreaming(sampleRateHz, bufferSizeFrames);
    // A negative result is a failure. mClientRCPtr is still empty from the unprepare above.
    if (result < 0)
    {
        Trace("Failed to prepare streaming");
        return result; // the new client goes with this scope
    }
    Trace("Number of capture channels: %d", client->GetCaptureChannelCount());
    const int renderChannels = client->GetRenderChannelCount();
    Trace("Number of render channels: %d", renderChannels);
    // This is set while the client is prepared but not streaming, which is a state in which the
    // client accepts a new receiver.
    client->SetCallbackReceiver(RCPtr<LAudioDeviceClientCallbackReceiver>(this));
    // The client holds this entry as its receiver while the entry holds the client: the client's
    // reference is dropped by unpreparing, which every path out of a preparation does.
    mBufferSizeFrames = client->GetBufferSizeFrames();
    gDebugTracer.TraceLine(-1, "BufferSize=%d", mBufferSizeFrames);
    // Makes one render buffer per render channel, sized for one period of float samples: 256
    // frames give 1024 bytes per channel. A device with zero render channels gets none.
    for (int c = 0; c < renderChannels; ++c)
    {
        try
        {
            RCPtr<LIBuffer> buffer;
            LByteBuffer::Create(buffer, static_cast<std::uint32_t>(mBufferSizeFrames) * sizeof(float));
            mRenderBuffers.Append(buffer);
        }
        catch (const std::bad_alloc&)
        {
            Trace("Failed to allocate render buffer #%d (%d samples)", c, mBufferSizeFrames);
            // The receiver is cleared before unpreparing to undo the reference taken above. The
            // partial buffer list and size are then reset, so the entry ends as if it had never
            // been prepared.
            client->SetCallbackReceiver(RCPtr<LAudioDeviceClientCallbackReceiver>());
            client->UnprepareStreaming();
            mRenderBuffers.SetCount(0);
            mBufferSizeFrames = 0;
            return kResultNoMemory;
        }
        Trace("Allocated render buffer #%d (%d samples)", c, mBufferSizeFrames);
    }
    // The client is stored only after every step has succeeded, so a stored client is always
    // prepared with its buffers in place.
    mClientRCPtr = client;
    return result;
}

QZRESULT LAudioDeviceClientEntry::StartAudioClient()
{
    if (!mClientRCPtr)
    {
        LogAssertion(LAudioManager::kSourcePath, LAudioManager::kStartWithoutClientLine);
        return kResultFailed;
    }
    Trace("StartAudioClient");
    // The counter is reset before the start, so GetLateCounter counts only reports from this run.
    mLateCounter = 0;
    return mClientRCPtr->StartStreaming();
}

QZRESULT LAudioDeviceClientEntry::StopAudioClient()
{
    // Without a client there is nothing to stop, and the call still reports success.
    if (mClientRCPtr)
    {
        Trace("StopAudioClient");
        mClientRCPtr->StopStreaming();
    }
    return kResultOk;
}

QZRESULT LAudioDeviceClientEntry::UnprepareAudioClient()
{
    Trace("UnprepareAudioClient");
    if (mClientRCPtr)
    {
        // Unpreparing releases the device, whose worker is the only other reader of the client
        // field: the field is cleared once nothing can call this entry any more.
        mClientRCPtr->UnprepareStreaming();
        // The receiver is cleared only after unpreparing, because the client refuses a new
        // receiver while streaming; once idle, it accepts the replacement.
        mClientRCPtr->SetCallbackReceiver(RCPtr<LAudioDeviceClientCallbackReceiver>());
        mClientRCPtr = RCPtr<LAudioDeviceClient>();
    }
    // These resets run even without a client, so the destructor and PrepareAudioClient can call
    // this in any state.
    mBufferSizeFrames = 0;
    mLateCounter = 0;
    mRenderBuffers.SetCount(0);
    return kResultOk;
}

void LAudioDeviceClientEntry::SetCallbackReceiver(const RCPtr<LAudioManagerCallbackReceiver>& receiver)
{
    // Declared before the lock, so the previous receiver is released after the mutex is unlocked,
    // outside the section a worker thread waits on.
    RCPtr<LAudioManagerCallbackReceiver> old;
    ScopedMutexLock lock(&mLock);
    // Setting the same receiver again changes nothing.
    if (mReceiverRCPtr == receiver)
        return;
    old = std::move(mReceiverRCPtr);
    mReceiverRCPtr = receiver;
}

void LAudioDeviceClientEntry::GetClient(RCPtr<LAudioDeviceClient>& out)
{
    out = mClientRCPtr;
}

bool LAudioDeviceClientEntry::IsOwnClient(const RCPtr<LAudioDeviceClient>& client, int line)
{
    // A mismatch is only logged as an assertion with the caller's line, and callers carry on with
    // the client they were given.
    const bool own = client == mClientRCPtr;
    if (!own)
        LogAssertion(LAudioManager::kSourcePath, line);
    return own;
}

void LAudioDeviceClientEntry::RenderSamples(const RCPtr<LAudioDeviceClient>& client, int startFrame, int numFrames,
    const AudioBufferArray* captureBuffers)
{
    IsOwnClient(client, LAudioManager::kRenderClientLine);
    // For each period, render comes before capture. The lock keeps the receiver from being swapped
    // or released while the consumer runs, and SetCallbackReceiver waits for it.
    ScopedMutexLock lock(&mLock);
    RCPtr<LAudioManagerCallbackReceiver> receiver = mReceiverRCPtr;
    // The buffers are zeroed every period, so without an output role or a consumer the device
    // still gets silence.
    ZeroBuffers(mRenderBuffers);
    if (mIsOutput && receiver)
        receiver->ProcessRenderSamples(&mRenderBuffers, 0, numFrames);
    // This write happens even when nothing was rendered, which keeps the render queue fed with one
    // period per captured period. A short write is only traced.
    const int written = client->WriteRenderSamples(0, numFrames, mRenderBuffers);
    if (written != numFrames)
        Trace("RenderSamples: requested=%d, rendered=%d", numFrames, written);
    // captureBuffers and startFrame pass through from the device unchanged.
    if (mIsInput && receiver)
        receiver->ProcessCapturedSamples(captureBuffers, startFrame, numFrames);
}

void LAudioDeviceClientEntry::OnClientStreamingStarting(const RCPtr<LAudioDeviceClient>& client)
{
    IsOwnClient(client, LAudioManager::kStartingClientLine);
    // Two periods of silence ahead: the consumer's first periods play after them.
    ZeroBuffers(mRenderBuffers);
    // This runs inside StartStreaming, before the first period, so these two writes fill the
    // render queue ahead of the worker.
    client->WriteRenderSamples(0, mBufferSizeFrames, mRenderBuffers);
    client->WriteRenderSamples(0, mBufferSizeFrames, mRenderBuffers);
}

void LAudioDeviceClientEntry::OnClientStreamingStopped(const RCPtr<LAudioDeviceClient>& client)
{
    IsOwnClient(client, LAudioManager::kStoppedClientLine);
}

void LAudioDeviceClientEntry::OnClientRenderLate(const RCPtr<LAudioDeviceClient>& client, int)
{
    IsOwnClient(client, LAudioManager::kLateClientLine);
    // fetch_add returns the old value, so the first report yields 1. Reports 1 to 8 are traced,
    // and after that only every 64th (64, 128, ...), so a device that is always late does not
    // flood the trace.
    const std::int32_t counter = mLateCounter.fetch_add(1) + 1;
    if (counter <= 8 || counter % 64 == 0)
        Trace("Render data late counter: %d", counter);
}

void LAudioDeviceClientEntry::OnClientStreamingError(const RCPtr<LAudioDeviceClient>& client, const String& message)
{
    IsOwnClient(client, LAudioManager::kErrorClientLine);
    // The message goes through %s, so its text is never read as a format.
    Trace("%s", AudioManagerTextOf(message));
}

// ---- manager ----

void LAudioManager::Create(RCPtr<LAudioManager>& out)
{
    out = RCPtr<LAudioManager>(new LAudioManager());
}

LAudioManager::LAudioManager()
{
    // Both entries exist for the manager's whole life, so its methods use them without null
    // checks.
    LAudioDeviceClientEntry::Create(mInputEntryRCPtr);
    LAudioDeviceClientEntry::Create(mOutputEntryRCPtr);
}

LAudioManager::~LAudioManager()
{
    // Streaming ends when the manager is destroyed.
    StopAudioStreaming();
}

void LAudioManager::FindDevice(String& name, const String& pattern)
{
    // The name is cleared first, so every path that finds nothing, including an invalid pattern,
    // leaves it empty.
    name = String();
    gDebugTracer.TraceLine(-1, "Looking for audio device name matching \"%s\"", AudioManagerTextOf(pattern));
    Array<AudioDeviceID> devices;
    LAudioDevice::GetAllDeviceIds(devices);
    std::regex expression;
    try
    {
        // Uses the ECMAScript grammar. A pattern that fails to compile throws regex_error, which
        // is caught below.
        expression = std::regex(AudioManagerTextOf(pattern), std::regex::ECMAScript);
    }
    catch (const std::regex_error& error)
    {
        // A pattern from a settings file or a caller may be malformed: it finds no device.
        gDebugTracer.TraceLine(1, "LAudioManager::FindDevice invalid pattern \"%s\": %s",
            AudioManagerTextOf(pattern), error.what());
        return;
    }
    for (std::uint32_t i = 0; i < devices.GetCount(); ++i)
    {
        const char* deviceName = AudioManagerTextOf(devices.GetAt(i).name);
        gDebugTracer.TraceLine(-1, "  Cheking audio device #%d: \"%s\"", static_cast<int>(i), deviceName);
        bool found = false;
        try
        {
            // regex_search finds the pattern anywhere in the name, so "USB" matches "Front USB
            // Audio". An empty pattern matches every name and therefore picks the first listed
            // device.
            found = std::regex_search(deviceName, expression);
        }
        catch (const std::regex_error& error)
        {
            gDebugTracer.TraceLine(1, "LAudioManager::FindDevice search failed for \"%s\": %s",
                AudioManagerTextOf(pattern), error.what());
            return;
        }
        // The first match in list order wins, and later devices are not checked.
        if (found)
        {
            gDebugTracer.TraceLine(-1, "    name matched");
            name = devices.GetAt(i).name;
            return;
        }
    }
}

QZRESULT LAudioManager::StartAudioStreaming(const StreamingParameters& p)
{
    // Any running stream is torn down first, so a second start replaces the stream rather than
    // adding one.
    StopAudioStreaming();
    TraceManager("StartAudioStreaming:");
    TraceManager("  inputDevicePattern:       %s", AudioManagerTextOf(p.inputDevicePattern.name));
    TraceManager("  outputDevicePattern:      %s", AudioManagerTextOf(p.outputDevicePattern.name));
    TraceManager("  sampleRate:               %f", p.sampleRate);
    TraceManager("  bufferSize:               %d", p.bufferSize);
    String matchedInput;
    String matchedOutput;
    FindDevice(matchedInput, p.inputDevicePattern.name);
    FindDevice(matchedOutput, p.outputDevicePattern.name);
    TraceManager("  matchedInputDeviceName:   %s", AudioManagerTextOf(matchedInput));
    TraceManager("  matchedOutputDeviceName:  %s", AudioManagerTextOf(matchedOutput));
    // A non-empty pattern that matched nothing fails the start. An empty pattern is let through
    // even when it found no device.
    if ((!p.inputDevicePattern.name.IsEmpty() && matchedInput.IsEmpty()) ||
        (!p.outputDevicePattern.name.IsEmpty() && matchedOutput.IsEmpty()))
    {
        TraceManager("Could not find all required audio devices, returning");
        return kResultFailed;
    }
    // The parameters are stored before preparing, so GetStreamingParameters reports the matched
    // names even when a later step fails.
    mParameters = p;
    mParameters.inputDevicePattern.name = matchedInput;
    mParameters.outputDevicePattern.name = matchedOutput;
    // Compares the whole device IDs after the names were replaced. When they are equal, one client
    // on the input entry serves both directions and the output entry stays unprepared.
    const bool same = mParameters.inputDevicePattern == mParameters.outputDevicePattern;

    // Both clients are prepared before either one starts, so a preparation failure leaves no
    // device streaming.
    QZRESULT result = mInputEntryRCPtr->PrepareAudioClient(mParameters.inputDevicePattern, p.sampleRate, p.bufferSize,
        true, same);
    if (result >= 0 && !same)
        result = mOutputEntryRCPtr->PrepareAudioClient(mParameters.outputDevicePattern, p.sampleRate, p.bufferSize,
            false, true);
    if (result >= 0)
    {
        result = mInputEntryRCPtr->StartAudioClient();
        if (result >= 0 && !same)
            result = mOutputEntryRCPtr->StartAudioClient();
    }
    // Any failure unprepares both entries, output first, in the same order as StopAudioStreaming.
    // An entry without a client only resets its state.
    if (result < 0)
    {
        mOutputEntryRCPtr->UnprepareAudioClient();
        mInputEntryRCPtr->UnprepareAudioClient();
    }
    return result;
}

QZRESULT LAudioManager::StopAudioStreaming()
{
    TraceManager("StopAudioStreaming");
    // Unpreparing stops a streaming client first, so no separate stop step is needed.
    mOutputEntryRCPtr->UnprepareAudioClient();
    mInputEntryRCPtr->UnprepareAudioClient();
    return kResultOk;
}

QZRESULT LAudioManager::SetCallbackReceiver(const RCPtr<LAudioManagerCallbackReceiver>& receiver)
{
    // Both entries get the consumer, even an entry holding no client. Each swap waits for any
    // period running on that entry.
    mInputEntryRCPtr->SetCallbackReceiver(receiver);
    mOutputEntryRCPtr->SetCallbackReceiver(receiver);
    return kResultOk;
}

QZRESULT LAudioManager::GetStreamingParameters(StreamingParameters& out) const
{
    out = mParameters;
    return kResultOk;
}

void LAudioManager::GetInputClient(RCPtr<LAudioDeviceClient>& out)
{
    mInputEntryRCPtr->GetClient(out);
}

void LAudioManager::GetOutputClient(RCPtr<LAudioDeviceClient>& out)
{
    // With one shared device the output entry holds no client, so the input entry's client is
    // returned.
    if (mParameters.inputDevicePattern == mParameters.outputDevicePattern)
        mInputEntryRCPtr->GetClient(out);
    else
        mOutputEntryRCPtr->GetClient(out);
}

} // namespace QZ
