#pragma once
// The framework audio device: the one audio device test code streams through. It owns a device of
// the toolkit adapter, opens it and starts it with chosen capture and render channels, and keeps
// test code off the toolkit's audio thread: the audio callback only copies samples between the
// device and buffers made at Start (a ring of captured periods and a two-period render queue),
// updates atomic counters and wakes the device's own worker thread. The worker hands each captured
// period, and every render-late report, to the receiver, which answers by writing render samples.
//
// Threads: the toolkit's audio thread runs ProcessAudioIO and takes no lock; the worker thread runs
// Run and the receiver's ProcessAudioBuffers and OnRenderLate; the caller's thread runs the rest
// (and the receiver's OnStreamingStarting and OnStreamingStopped inside Start and Stop). The
// receiver may be replaced while streaming: each reader holds a reference to the receiver it calls.
//
// Users: the audio device client, the audio manager (listings) and the audio routing test.

#include "QZFramework/MidiAndAudio/Audio/AudioIODevice.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Thread.h"
#include "QZFramework/Utilities/Threading/Threader.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace QZ {

using AudioBufferArray = RCPtrArray<LIBuffer, 1u, 0u>;

// Who gets a device's captured periods. Every operation but the first has an empty default.
class LAudioDeviceCallbackReceiver : public virtual LRefCountedObject
{
public:
    using String = StringT<char, unsigned short>;

    // One captured period on the worker thread: startFrame 0, numFrames the buffer size, one
    // buffer per capture channel in mask order. The receiver writes its render samples from here.
    virtual void ProcessAudioBuffers(int startFrame, int numFrames, const AudioBufferArray* captureBuffers) = 0;
    // Streaming is about to start (inside Start); the receiver may fill the render queue ahead.
    virtual void OnStreamingStarting() {}
    virtual void OnStreamingStopped() {}
    // A period found fewer render frames than it needed. Reported from the worker thread, before
    // the captured periods that follow it are handed on.
    virtual void OnRenderLate(int missingFrames, int requestedFrames)
    {
        (void)missingFrames;
        (void)requestedFrames;
    }
    virtual void OnStreamingError(const String& message) { (void)message; }
};

class LAudioDevice : public LThreadWorker, public AudioIODeviceCallback
{
public:
    using String = StringT<char, unsigned short>;
    using AudioType = QZ::AudioType;
    using AudioDeviceID = QZ::AudioDeviceID;

    // Listings and creation. Clears out, then appends ALSA and JACK.
    static void GetAudioTypes(Array<AudioType>& out);
    // 0x80000004 for a type other than ALSA or JACK; otherwise 0 (an empty listing when the type
    // has no toolkit type). Throws a "Logic Error" for an unknown capability.
    static QZRESULT GetDeviceIds(AudioType type, IArray<AudioDeviceID>& out, IOCapability capability);
    // Every ALSA device, then every JACK device, either direction.
    static void GetAllDeviceIds(Array<AudioDeviceID>& out);
    // A new device owned by the caller, or null.
    static AudioIODevice* CreateAudioIODevice(const AudioDeviceID& id);
    // out holds a new device, or null when none can be created for the id.
    static void Create(RCPtr<LAudioDevice>& out, const AudioDeviceID& id);
    // The first device of the first type that lists any output device and has output channels:
    // 0, or 0x80000008 (id then holds the last one tried).
    static QZRESULT FindDefaultOutputDevice(AudioDeviceID& id);

    // Opens the device (channels 0 and 1 of each direction it has) at the rate: 0 or 0x80000008.
    QZRESULT Open(double sampleRate);
    // Re-opens with the masks and size, builds the ring (ringLength periods, at least 2) and the
    // render queue and starts streaming: 0, 0x80000002, or -200 to -207 (see the k...Start codes).
    QZRESULT Start(const std::uint64_t& captureMask, const std::uint64_t& renderMask, int bufferSize,
        unsigned ringLength);
    void Stop();
    void Close();
    // Any thread, also while streaming. Null clears it.
    void SetCallbackReceiver(const RCPtr<LAudioDeviceCallbackReceiver>& receiver);
    // From the receiver (worker thread, or inside OnStreamingStarting): takes frames of source from
    // sourceOffset into the render queue and returns how many it took. After an underrun the
    // queue starts again at the present: what was due meanwhile stays silence.
    int WriteRenderSamples(int sourceOffset, int frames, const IArray<RCPtr<LIBuffer>>& source);

    int GetNumInputChannels();
    int GetNumOutputChannels();
    void GetInputChannelNames(StringArrayT<char, unsigned short>& out);
    void GetOutputChannelNames(StringArrayT<char, unsigned short>& out);
    void GetAvailableSampleRates(Array<double>& out);
    void GetAvailableBufferSizes(Array<int>& out);
    bool IsSampleRateSupported(double rate);
    bool IsBufferSizeSupported(int frames);
    int GetDefaultBufferSize();
    int GetCurrentBufferSizeSamples();
    double GetCurrentSampleRate();
    int GetCurrentBitDepth();
    int GetOutputLatencyInSamples();
    int GetInputLatencyInSamples();
    bool IsOpen();
    bool IsPlaying();
    String GetLastError();

    // Captured periods lost since Start because the worker fell a whole ring behind the audio
    // thread (the audio thread had overwritten them). Any thread. A measurement over a stream with
    // lost periods is not valid.
    std::int32_t GetCaptureOverrunCount() const { return mCaptureOverrunCount.load(); }
    // Render-late reports of the audio thread since Start. Any thread.
    std::int32_t GetRenderLateCount() const { return mRenderLateTotal.load(); }
    // Captured periods stored by the audio thread and not yet handed on and checked by the worker
    // (0 once the worker has finished with every stored period). Any thread.
    std::uint32_t GetCapturePeriodsPending() const
    {
        return RingDistance(mCaptureWriteCount.Get(), mCaptureReadCount.Get(), mRingLength);
    }

    // The ring counters: the value after 0x7FFFFFF is 0x8000000 modulo the ring length, so that
    // count modulo the ring length runs on without a jump.
    static std::int32_t NextRingCount(std::int32_t count, std::uint32_t ringLength);
    // How many periods lie between two ring counts (read at or behind write).
    static std::uint32_t RingDistance(std::int32_t write, std::int32_t read, std::uint32_t ringLength);
    // For tests that cross the counters' wrap: the next Start begins both counters at count.
    void StartRingCountersAt(std::int32_t count) { mInitialRingCount = count; }

    int Run(const RCPtr<LRefCountedObject>& param) override;
    ~LAudioDevice() override;
    QZRESULT RemoveContainedReferences() override;
    void ProcessAudioIO(const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
        int numOutputChannels, int numSamples) override;
    void OnAudioDeviceStarting() override;
    void OnAudioDeviceStopped() override;
    void OnAudioDeviceError(const String& message) override;

    // Start's refusals, in the order it checks them.
    static constexpr QZRESULT kStartNoDevice = -200;
    static constexpr QZRESULT kStartAlreadyStreaming = -202;
    static constexpr QZRESULT kStartNotOpen = -201;
    static constexpr QZRESULT kStartReopenFailed = -204;
    static constexpr QZRESULT kStartRateChanged = -203;
    static constexpr QZRESULT kStartCaptureMaskInvalid = -205;
    static constexpr QZRESULT kStartRenderMaskInvalid = -206;
    static constexpr QZRESULT kStartBufferSizeChanged = -207;

    static constexpr const char* kSourcePath = "QZFramework/MidiAndAudio/Audio/AudioDevice";
    static constexpr int kOpenWithoutDeviceLine = 431;
    static constexpr int kRingLengthLine = 619;
    static constexpr int kOutputCountLine = 816;
    static constexpr int kPeriodSizeLine = 817;
    static constexpr int kCaptureTargetLine = 843;
    static constexpr int kRenderSourceLine = 871;
    static constexpr int kLateRenderSourceLine = 911;
    static constexpr int kLateRenderCountLine = 916;
    static constexpr int kCopyRoomLine = 1043;
    static constexpr int kChannelMapLine = 1089;

private:
    LAudioDevice(AudioIODevice* device, const AudioDeviceID& id);

    RCPtr<LAudioDeviceCallbackReceiver> GetReceiver();
    // Hands the render-late reports the audio thread counted to the receiver (worker thread).
    void DeliverRenderLateReports(const RCPtr<LAudioDeviceCallbackReceiver>& receiver);
    // Copies count frames of every channel (up to the smaller channel count) from source at
    // sourceOffset to target at targetOffset; a count beyond a buffer is cut and asserted.
    static void CopyFrames(const IArray<RCPtr<LIBuffer>>& source, int sourceOffset,
        const IArray<RCPtr<LIBuffer>>& target, int targetOffset, int count);
    static std::uint64_t CountBits(std::uint64_t mask);
    static void BuildChannelMap(std::uint64_t activeMask, std::uint64_t selectedMask, Array<int>& map);

    AudioDeviceID mId;
    AudioIODevice* mDevice;
    RCPtr<LAudioDeviceCallbackReceiver> mReceiverRCPtr;
    std::mutex mReceiverLock; // guards mReceiverRCPtr; never taken on the audio thread
    RCPtr<LEvent> mWakeEventRCPtr;
    RCPtr<LEventGatedThreader> mWorkerThreadRCPtr;
    int mActiveInputCount = 0;
    int mActiveOutputCount = 0;
    int mCaptureChannelCount = 0;
    int mRenderChannelCount = 0;
    int mBufferSize = 0;
    std::uint32_t mRingLength = 2;
    Array<AudioBufferArray> mCaptureRing;
    AudioBufferArray mRenderBuffers;
    Array<int> mCaptureMap;
    Array<int> mRenderMap;
    AtomicCounter mCaptureWriteCount;
    AtomicCounter mCaptureReadCount;
    AtomicCounter mRenderAvailable;
    int mRenderWritePosition = 0;
    int mRenderCapacity = 0;
    std::atomic<bool> mStreaming{false};

    // The audio thread's raw views of the buffers made by Start: ring slot s, channel c at
    // s * mCaptureChannelCount + c; render channel c at c.
    std::vector<float*> mCaptureData;
    std::vector<float*> mRenderData;
    // Which half of the render queue the next period plays (flips every period).
    int mRenderReadHalf = 0;
    // Render-late reports counted by the audio thread and not yet handed to the receiver, and the
    // missing frames of the last one.
    AtomicCounter mPendingRenderLate;
    std::atomic<int> mLastMissingFrames{0};
    std::atomic<std::int32_t> mRenderLateTotal{0};
    std::atomic<std::int32_t> mCaptureOverrunCount{0};
    std::int32_t mInitialRingCount = 0;
};

} // namespace QZ
