#pragma once
// The recordings of the audio quality test. LDataRecorder makes one: while it is the receiver of the
// engine's audio manager, it fills its render channel with silence or the test tone every render
// period, copies its capture channel into a buffer made beforehand every capture period, and wakes
// the waiting thread when the buffer is full. RecordingAcquisition (a member of the engine) hands
// recordings to the subtests: it keeps every recording made since the engine last prepared a
// configuration, keyed by the signal parameters, reuses one for an equal request unless a new one
// is asked for, and gives each caller a private copy of the samples.
//
// Threads: AcquireRecording, Record, Prepare and EndRecording run on the engine's worker thread; the
// callbacks run on the audio devices' worker threads (capture and render on two threads when the
// stream has two devices) and allocate nothing. Attaching and detaching the recorder takes the
// audio manager's entry locks, which the callbacks run under, so Record reads what the capture
// callback wrote only after the detach.

#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"
#include "Panel/Engine/TestAppCommon/AudioManager.h"
#include "Panel/Engine/TestAppCommon/SineWaveGenerator.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Threading/Event.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

// One recording: what it was made for, the stream's rate and the captured channel's samples.
struct AudioQualityTestData
{
    SignalParameters signal;
    double sampleRate = 0.0;
    RCPtr<LIBuffer> samples; // floats, frame 0 first
};

class LDataRecorder : public LAudioManagerCallbackReceiver
{
public:
    static constexpr std::uint32_t kRecordingFrames = 16384;
    static constexpr double kTimeoutMarginMs = 500.0;
    // A recording during which the stream lost audio (captured periods its worker fell behind on,
    // or render periods played before they were written) holds a gap, not the route's signal: it
    // is made again, at most this many times in all.
    static constexpr int kRecordAttempts = 3;

    static RCPtr<LDataRecorder> Create(const SignalParameters& signal);
    ~LDataRecorder() override;

    // Records frames frames: 0 with out holding exactly the capture buffer, else 0x80000008 (the
    // channels do not exist, no device, the frames did not come within the time-out, or every
    // attempt lost audio).
    std::int32_t Record(const RCPtr<LAudioManager>& manager, std::uint32_t frames, AudioBufferArray& out);
    virtual std::int32_t Prepare(const RCPtr<LAudioManager>& manager, std::uint32_t frames);
    virtual void EndRecording();
    virtual void FillRenderBuffers(AudioBufferArray& buffers, std::uint32_t startFrame, std::uint32_t frameCount);

    void ProcessCapturedSamples(const AudioBufferArray* captureBuffers, int startFrame, int numFrames) override;
    void ProcessRenderSamples(AudioBufferArray* renderBuffers, int startFrame, int numFrames) override;

    // What the capture callback has gathered so far (read when no callback runs).
    std::uint32_t GetRecordedFrames() const { return mRecordedFrames; }
    const AudioBufferArray& GetCaptureBuffers() const { return mCaptureBuffers; }

    // The wait for frames at the rate: their duration plus the margin, in whole milliseconds.
    static std::uint32_t TimeoutMs(std::uint32_t frames, double sampleRate);

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AQT2DataRecorder";
    static constexpr int kTimeoutLine = 47;
    static constexpr int kRenderSwitchLine = 171;
    static constexpr int kEmptyRenderBufferLine = 246;

protected:
    explicit LDataRecorder(const SignalParameters& signal);

private:
    // One recording, as Record makes it.
    std::int32_t RecordOnce(const RCPtr<LAudioManager>& manager, std::uint32_t frames, AudioBufferArray& out);
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    SignalParameters mSignal;
    Array<unsigned int> mRenderChannelIndices;
    AudioBufferArray mRenderBuffers;
    Array<unsigned int> mCaptureChannelIndices;
    AudioBufferArray mCaptureBuffers;
    std::uint32_t mRecordedFrames = 0;
    std::uint32_t mRequestedFrames = 0;
    SineWaveGenerator mGenerator;
    Event mRecordingDoneEvent;
};

class RecordingAcquisition
{
public:
    // 0 with a private copy of the recording in out, or the recording's negative result (out
    // untouched, the cache unchanged).
    std::int32_t AcquireRecording(const SignalParameters& signal, AudioQualityTestData& out, bool forceNew);
    // The kept recording with equal parameters (levels and frequencies closer than the double's
    // epsilon), -1 when none.
    std::int32_t FindRecording(const SignalParameters& signal) const;
    void ClearRecordings() { mRecordings.SetCount(0); }
    void SetAudioManager(const RCPtr<LAudioManager>& manager) { mAudioManagerRCPtr = manager; }
    std::uint32_t GetRecordingCount() const { return mRecordings.GetCount(); }
    // Keeps a recording made elsewhere (a file replayed by a test) as if it had been recorded
    // here; a later request with equal parameters gets a copy of it.
    void KeepRecording(const AudioQualityTestData& recording) { mRecordings.Add(recording); }

    static constexpr double kMatchTolerance = 2.220446049250313e-15;

private:
    RCPtr<LAudioManager> mAudioManagerRCPtr;
    Array<AudioQualityTestData> mRecordings;
};

} // namespace AQT2
} // namespace QZ
