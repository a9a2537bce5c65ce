// The data recorder (one recording through the audio manager) and the acquisition with its cache.
#include "Panel/Engine/TestAppCommon/AQT2DataRecorder.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/EventData.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace QZ {
namespace AQT2 {

namespace {

// Gives the traces a printable text: an empty string when the name has no C string, so the "%s" of
// the device traces never receives null.
const char* AQT2DataRecorderTextOf(const StringT<char, unsigned short>& text)
{
    return text.GetCString() != nullptr ? text.GetCString() : "";
}

// The levels and frequencies of two requests match when they differ by less than this.
bool Near(double a, double b)
{
    // The comparison is strict: two values exactly the tolerance apart do not match.
    return std::fabs(a - b) < RecordingAcquisition::kMatchTolerance;
}

} // namespace

// ---- recorder ----

RCPtr<LDataRecorder> LDataRecorder::Create(const SignalParameters& signal)
{
    // The constructor is protected, so apart from subclasses the recorder is built only here,
    // under a reference-counted pointer; RecordOnce hands that same object to the audio manager as
    // its callback receiver.
    return RCPtr<LDataRecorder>(new LDataRecorder(signal));
}

// mSignal fixes the channels, render switch, level and frequency of every recording this object
// makes; Prepare reads it again on each attempt.
LDataRecorder::LDataRecorder(const SignalParameters& signal)
    : mSignal(signal)
    , mRecordingDoneEvent(LEventData::kWaitAuto)
{
}

LDataRecorder::~LDataRecorder() = default;

void LDataRecorder::Trace(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a longer trace to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    gDebugTracer.TraceLine(-1, "LDataRecorder: %s", text);
}

std::uint32_t LDataRecorder::TimeoutMs(std::uint32_t frames, double sampleRate)
{
    // For 16384 frames at 48000 Hz: 16384000 / 48000 = 341.33 ms, plus the 500 ms margin gives
    // 841.33, truncated to 841 ms.
    const std::uint32_t milliframes = frames * 1000u; // unsigned 32 bits, as the wait always had it
    return static_cast<std::uint32_t>(static_cast<double>(milliframes) / sampleRate + kTimeoutMarginMs);
}

namespace {

// What the stream has lost since it started: captured periods and late render periods.
struct DataRecorderStreamLosses
{
    std::int32_t capture = 0;
    std::int32_t render = 0;
};

// Reads the two counters as they stand. A missing client leaves its counter at 0, so only the
// difference between two readings taken around one recording means anything.
DataRecorderStreamLosses DataRecorderLossesOf(const RCPtr<LAudioManager>& manager)
{
    DataRecorderStreamLosses losses;
    RCPtr<LAudioDeviceClient> input;
    RCPtr<LAudioDeviceClient> output;
    manager->GetInputClient(input);
    manager->GetOutputClient(output);
    if (input)
        losses.capture = input->GetCaptureOverrunCount();
    if (output)
        losses.render = output->GetRenderLateCount();
    return losses;
}

} // namespace

std::int32_t LDataRecorder::Record(const RCPtr<LAudioManager>& manager, std::uint32_t frames, AudioBufferArray& out)
{
    std::int32_t result = kResultFailed;
    // Each attempt compares the loss counters taken just before and just after RecordOnce.
    for (int attempt = 1; attempt <= kRecordAttempts; ++attempt)
    {
        const DataRecorderStreamLosses before = DataRecorderLossesOf(manager);
        result = RecordOnce(manager, frames, out);
        const DataRecorderStreamLosses after = DataRecorderLossesOf(manager);
        // A failed recording is returned at once, with no retry. A successful one is returned only
        // when neither counter moved during it.
        if (result < 0 || (after.capture == before.capture && after.render == before.render))
            return result;
        // The lost attempt's samples are dropped, so out never holds a recording with a gap. After
        // the third lossy attempt the loop ends with out empty and kResultFailed.
        out.SetCount(0);
        result = kResultFailed;
        Trace("Recording lost audio: capture periods lost=%d, render periods late=%d (attempt %d of %d)",
            static_cast<int>(after.capture - before.capture), static_cast<int>(after.render - before.render), attempt,
            kRecordAttempts);
    }
    return result;
}

std::int32_t LDataRecorder::RecordOnce(const RCPtr<LAudioManager>& manager, std::uint32_t frames, AudioBufferArray& out)
{
    Trace("Starting data recording: numFramesRequested=%d", static_cast<int>(frames));
    std::int32_t result = Prepare(manager, frames);
    if (result < 0)
    {
        Trace("Failed to prepare data recorder");
    }
    else
    {
        // Attaching only after Prepare matters: the capture callback copies into the buffers
        // Prepare made, up to the mRequestedFrames it set.
        manager->SetCallbackReceiver(RCPtr<LAudioManagerCallbackReceiver>(this));
        RCPtr<LAudioDeviceClient> input;
        manager->GetInputClient(input);
        // The time-out follows the input client's rate, since the capture callback is what fills
        // the recording and sets the event.
        const std::uint32_t timeoutMs = TimeoutMs(frames, input ? input->GetSampleRate() : 0.0);
        Trace("Waiting for audio data: timeoutMs=%d", static_cast<int>(timeoutMs));
        const std::uint32_t waited = mRecordingDoneEvent.Wait(timeoutMs);
        Trace("Wait result: 0x%08X", waited);
        // Any nonzero wait result counts as a time-out. It is logged and fails the attempt, but
        // the detach below still runs.
        if (waited != 0)
        {
            LogAssertion(kSourcePath, kTimeoutLine);
            result = kResultFailed;
        }
        // Detaching comes before mRecordedFrames is checked and the buffers are handed out, and it
        // happens on every path once the recorder is attached.
        manager->SetCallbackReceiver(RCPtr<LAudioManagerCallbackReceiver>());
        Trace("Recording finished: numRecordedSampleFrames=%d", static_cast<int>(mRecordedFrames));
        if (result >= 0)
        {
            // A short recording is a failure, not a partial result.
            if (mRecordedFrames != frames)
            {
                result = kResultFailed;
            }
            else
            {
                // out is emptied first, so it holds exactly the recorded channels, in the order of
                // mCaptureChannelIndices.
                out.SetCount(0);
                for (std::uint32_t i = 0; i < mCaptureBuffers.GetCount(); ++i)
                    out.Append(mCaptureBuffers.GetAt(i));
                result = kResultOk;
            }
        }
    }
    Trace("Finished data recording: result=0x%08X, numFramesRecorded=%d", static_cast<unsigned>(result),
        static_cast<int>(mRecordedFrames));
    // EndRecording runs on every path, including a failed Prepare, so the next attempt of Record's
    // loop starts with zero counters and empty arrays.
    EndRecording();
    return result;
}

std::int32_t LDataRecorder::Prepare(const RCPtr<LAudioManager>& manager, std::uint32_t frames)
{
    LAudioManager::StreamingParameters streaming;
    manager->GetStreamingParameters(streaming);

    std::int32_t result = kResultFailed;
    RCPtr<LAudioDeviceClient> input;
    manager->GetInputClient(input);
    if (input)
    {
        const int captureChannels = input->GetCaptureChannelCount();
        Trace("Input device:                 %s", AQT2DataRecorderTextOf(streaming.inputDevicePattern.name));
        Trace("Number of capture channels:   %d", captureChannels);
        Trace("Capture channel index in use: %d", mSignal.captureChannel);
        // Only one capture channel is ever recorded: the one named by mSignal.
        mCaptureChannelIndices.SetCount(0);
        mCaptureChannelIndices.Add(static_cast<unsigned int>(mSignal.captureChannel));
        // The unsigned comparison also rejects a negative index. A channel of -1 becomes
        // 4294967295 and fails; with 2 capture channels only 0 and 1 pass.
        result = static_cast<unsigned int>(mSignal.captureChannel) < static_cast<unsigned int>(captureChannels)
            ? kResultOk
            : kResultFailed;
    }
    if (result >= 0)
    {
        // Reset so that a missing output client fails the preparation.
        result = kResultFailed;
        RCPtr<LAudioDeviceClient> output;
        manager->GetOutputClient(output);
        if (output)
        {
            const int renderChannels = output->GetRenderChannelCount();
            Trace("Output device:                %s",
                AQT2DataRecorderTextOf(streaming.outputDevicePattern.name));
            Trace("Number of render channels:    %d", renderChannels);
            Trace("Render channel index in use:  %d", mSignal.renderChannel);
            mRenderChannelIndices.SetCount(0);
            mRenderChannelIndices.Add(static_cast<unsigned int>(mSignal.renderChannel));
            result = static_cast<unsigned int>(mSignal.renderChannel) < static_cast<unsigned int>(renderChannels)
                ? kResultOk
                : kResultFailed;
        }
    }
    if (result >= 0)
    {
        // The counters are set before the buffers are made. A failed allocation below still leaves
        // them for EndRecording to clear.
        mRequestedFrames = frames;
        mRecordedFrames = 0;
        mCaptureBuffers.SetCount(mCaptureChannelIndices.GetCount());
        for (std::uint32_t i = 0; i < mCaptureBuffers.GetCount(); ++i)
        {
            try
            {
                // Each buffer holds one float per frame: 16384 frames make 65536 bytes. A failed
                // allocation stops the loop and fails the preparation.
                LByteBuffer::Create(mCaptureBuffers.GetAt(i), frames * static_cast<std::uint32_t>(sizeof(float)));
            }
            catch (const std::bad_alloc&)
            {
                result = kResultFailed;
                break;
            }
        }
    }
    if (result >= 0)
    {
        mRenderBuffers.SetCount(mRenderChannelIndices.GetCount());
        // renderSwitch 0 makes a silent generator and 1 a tone at the stream's rate. Any other
        // value keeps the generator from before, and FillRenderBuffers logs it.
        if (mSignal.renderSwitch == 0)
            mGenerator = SineWaveGenerator(0.0, 0.0, streaming.sampleRate);
        else if (mSignal.renderSwitch == 1)
            mGenerator = SineWaveGenerator(mSignal.renderLevelDb, mSignal.frequency, streaming.sampleRate);
    }
    return result;
}

void LDataRecorder::EndRecording()
{
    mRequestedFrames = 0;
    mRecordedFrames = 0;
    mRenderBuffers.SetCount(0);
    mCaptureBuffers.SetCount(0);
    mRenderChannelIndices.SetCount(0);
    mCaptureChannelIndices.SetCount(0);
}

void LDataRecorder::ProcessCapturedSamples(const AudioBufferArray* captureBuffers, int startFrame, int numFrames)
{
    // Once the recording is full, later periods are ignored. So are empty periods and periods with
    // a negative start.
    if (mRecordedFrames == mRequestedFrames || captureBuffers == nullptr || numFrames <= 0 || startFrame < 0)
        return;
    // A period whose buffer of a recorded channel does not hold start + count frames is not read
    // at all: copying from it would read past its end.
    const std::uint64_t periodBytes =
        (static_cast<std::uint64_t>(startFrame) + static_cast<std::uint64_t>(numFrames)) * sizeof(float);
    // Every recorded channel is checked before any is copied, so a period is copied whole or not
    // at all.
    for (std::uint32_t i = 0; i < mCaptureChannelIndices.GetCount(); ++i)
    {
        const std::uint32_t channel = mCaptureChannelIndices.GetAt(i);
        if (channel >= captureBuffers->GetCount())
            continue;
        const LIBuffer* buffer = captureBuffers->GetAt(channel).Get();
        if (buffer == nullptr || buffer->GetSize() < periodBytes)
            return;
    }
    std::uint32_t start = static_cast<std::uint32_t>(startFrame);
    std::uint32_t count = static_cast<std::uint32_t>(numFrames);
    while (count != 0)
    {
        // The copy stops at the requested count. With 16384 requested, 16000 recorded and a
        // 480-frame period, k is 384 and the period's last 96 frames are dropped.
        const std::uint32_t k = std::min(count, mRequestedFrames - mRecordedFrames);
        for (std::uint32_t i = 0; i < mCaptureChannelIndices.GetCount(); ++i)
        {
            const std::uint32_t channel = mCaptureChannelIndices.GetAt(i);
            if (channel >= captureBuffers->GetCount())
                continue;
            const float* from = static_cast<const float*>(captureBuffers->GetAt(channel)->GetData()) + start;
            float* to = static_cast<float*>(mCaptureBuffers.GetAt(i)->GetData()) + mRecordedFrames;
            std::memcpy(to, from, k * sizeof(float));
        }
        mRecordedFrames += k;
        if (mRecordedFrames == mRequestedFrames)
        {
            // The event is set once, on the frame that fills the buffer. The return ends the
            // period there.
            mRecordingDoneEvent.Set();
            return;
        }
        count -= k;
        start += k;
    }
}

void LDataRecorder::ProcessRenderSamples(AudioBufferArray* renderBuffers, int startFrame, int numFrames)
{
    if (renderBuffers == nullptr || numFrames <= 0 || startFrame < 0)
        return;
    // The device's buffers for this period become the targets. The bound on mRenderBuffers keeps a
    // callback after EndRecording from indexing the emptied array.
    for (std::uint32_t i = 0; i < mRenderChannelIndices.GetCount() && i < mRenderBuffers.GetCount(); ++i)
    {
        const std::uint32_t channel = mRenderChannelIndices.GetAt(i);
        if (channel < renderBuffers->GetCount())
            mRenderBuffers.GetAt(i) = renderBuffers->GetAt(channel);
    }
    FillRenderBuffers(mRenderBuffers, static_cast<std::uint32_t>(startFrame), static_cast<std::uint32_t>(numFrames));
}

void LDataRecorder::FillRenderBuffers(AudioBufferArray& buffers, std::uint32_t startFrame, std::uint32_t frameCount)
{
    // Switch 1 renders the tone into the period's frames.
    if (mSignal.renderSwitch == 1)
    {
        mGenerator.Render(buffers, static_cast<int>(startFrame), frameCount);
        return;
    }
    if (mSignal.renderSwitch != 0)
        LogAssertion(kSourcePath, kRenderSwitchLine);
    for (std::uint32_t i = 0; i < buffers.GetCount(); ++i)
    {
        LIBuffer* buffer = buffers.GetAt(i).Get();
        if (buffer == nullptr)
        {
            LogAssertion(kSourcePath, kEmptyRenderBufferLine);
            continue;
        }
        // Silence is written from startFrame for frameCount floats of each buffer. A null buffer
        // is logged and skipped.
        std::memset(static_cast<float*>(buffer->GetData()) + startFrame, 0, frameCount * sizeof(float));
    }
}

// ---- acquisition ----

std::int32_t RecordingAcquisition::FindRecording(const SignalParameters& p) const
{
    // Linear search that returns the first match. The channels and the render switch must be
    // equal; the level and frequency must be within the tolerance.
    for (std::uint32_t i = 0; i < mRecordings.GetCount(); ++i)
    {
        const SignalParameters& kept = mRecordings.GetAt(i).signal;
        if (kept.renderChannel == p.renderChannel && kept.captureChannel == p.captureChannel &&
            kept.renderSwitch == p.renderSwitch && Near(kept.renderLevelDb, p.renderLevelDb) &&
            Near(kept.frequency, p.frequency))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t RecordingAcquisition::AcquireRecording(const SignalParameters& p, AudioQualityTestData& out, bool forceNew)
{
    std::int32_t entry = FindRecording(p);
    std::int32_t result = kResultOk;
    AudioBufferArray recorded;
    // A recording is made only when one is forced or none is kept. Otherwise the kept samples are
    // reused.
    if (forceNew || entry == -1)
    {
        // Without an audio manager the request fails before the cache is touched.
        if (!mAudioManagerRCPtr)
            return kResultFailed;
        RCPtr<LDataRecorder> recorder = LDataRecorder::Create(p);
        result = recorder->Record(mAudioManagerRCPtr, LDataRecorder::kRecordingFrames, recorded);
    }
    // A failed recording leaves the cache as it was.
    if (result < 0)
        return result;

    if (entry == -1 || forceNew)
    {
        LAudioManager::StreamingParameters streaming;
        mAudioManagerRCPtr->GetStreamingParameters(streaming);
        // Only the first captured buffer is kept; Prepare sets up a single capture channel.
        const RCPtr<LIBuffer> samples = recorded.GetCount() > 0 ? recorded.GetAt(0) : RCPtr<LIBuffer>();
        if (entry == -1)
        {
            AudioQualityTestData kept;
            kept.signal = p;
            kept.sampleRate = streaming.sampleRate;
            kept.samples = samples;
            mRecordings.Add(kept);
            entry = static_cast<std::int32_t>(mRecordings.GetCount()) - 1;
        }
        else
        {
            // A forced recording replaces only the samples. The entry keeps its parameters and
            // sample rate.
            mRecordings.GetAt(static_cast<std::uint32_t>(entry)).samples = samples;
        }
    }

    const AudioQualityTestData& kept = mRecordings.GetAt(static_cast<std::uint32_t>(entry));
    RCPtr<LIBuffer> copy;
    const std::uint32_t size = kept.samples ? kept.samples->GetSize() : 0u;
    // The caller gets its own buffer, because the subtests filter the samples in place and the
    // kept recording must stay unfiltered. A recording without samples yields a buffer of size 0.
    LByteBuffer::Create(copy, size, 0, false);
    if (size != 0)
        std::memcpy(copy->GetData(), kept.samples->GetData(), size);
    out.signal = kept.signal;
    out.sampleRate = kept.sampleRate;
    out.samples = copy;
    return kResultOk;
}

} // namespace AQT2
} // namespace QZ
