#pragma once
// How test code uses one audio device: the client names the device, creates and opens the
// framework audio device at a sample rate, starts it with every capture and render channel the
// device has and passes the device's callbacks on to one receiver of its own, with itself as the
// first argument. Calls come in a fixed order (prepare, start, stop, unprepare); a call in the
// wrong state is traced and refused with 0x8000FFFF. The audio manager keeps one per device, the
// multi-device routing engine one per routed device.
//
// Threads: prepare, start, stop, unprepare and the queries run on the caller's thread; the
// callbacks run on the device's worker thread (ProcessAudioBuffers, OnRenderLate) or inside
// StartStreaming and StopStreaming. The client's lock is held while its receiver runs.

#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>

namespace QZ {

class LAudioDeviceClient;

// What the client calls: the device's callbacks with the client first (held for the call).
class IAudioDeviceClientCallbackReceiver
{
public:
    using String = StringT<char, unsigned short>;

    virtual ~IAudioDeviceClientCallbackReceiver() = default;
    // One captured period; the receiver answers with LAudioDeviceClient::WriteRenderSamples.
    virtual void RenderSamples(const RCPtr<LAudioDeviceClient>& client, int startFrame, int numFrames,
        const AudioBufferArray* captureBuffers) = 0;
    virtual void OnClientStreamingStarting(const RCPtr<LAudioDeviceClient>& client) = 0;
    virtual void OnClientStreamingStopped(const RCPtr<LAudioDeviceClient>& client) = 0;
    virtual void OnClientRenderLate(const RCPtr<LAudioDeviceClient>& client, int missingFrames) = 0;
    virtual void OnClientStreamingError(const RCPtr<LAudioDeviceClient>& client, const String& message) = 0;
};

// The counted form, which clients hold.
class LAudioDeviceClientCallbackReceiver : public virtual LRefCountedObject, public IAudioDeviceClientCallbackReceiver
{
};

class LAudioDeviceClient : public LAudioDeviceCallbackReceiver
{
public:
    using String = StringT<char, unsigned short>;

    enum State : std::int32_t
    {
        kStateIdle = 0,
        kStatePrepared = 1,
        kStateStreaming = 2,
    };

    // A new client in the idle state; nothing touches the device yet.
    static void Create(RCPtr<LAudioDeviceClient>& out, const AudioDeviceID& id);

    // Idle or prepared: replaces the receiver, 0. Streaming: 0x8000FFFF.
    QZRESULT SetCallbackReceiver(const RCPtr<LAudioDeviceClientCallbackReceiver>& receiver);
    // Idle -> prepared: creates and opens the device; the wanted buffer size, or the device's
    // default when it does not list it. 0, 0x80000008, or 1 for a repeat with the same values.
    QZRESULT PrepareStreaming(double sampleRateHz, int bufferSizeFrames);
    // Prepared -> streaming, every channel of the device. Start's refusals come back as they are.
    QZRESULT StartStreaming();
    // Streaming -> prepared; 1 in the other states.
    QZRESULT StopStreaming();
    // Prepared or streaming -> idle (stops first); 1 when idle.
    QZRESULT UnprepareStreaming();

    // Prepared or streaming; idle: assertion and 0.
    int GetBufferSizeFrames();
    double GetSampleRate();
    int GetCaptureChannelCount();
    int GetRenderChannelCount();
    // From the receiver: frames taken into the device's render queue.
    int WriteRenderSamples(int sourceOffset, int frames, const AudioBufferArray& source);
    // The device's count of captured periods lost to a worker that fell behind (0 when idle).
    std::int32_t GetCaptureOverrunCount();
    // The device's count of render periods played before the worker had written them (0 when idle).
    std::int32_t GetRenderLateCount();

    const AudioDeviceID& GetAudioDeviceID() const { return mId; }
    State GetState() const { return mState.load(); }

    void ProcessAudioBuffers(int startFrame, int numFrames, const AudioBufferArray* captureBuffers) override;
    void OnStreamingStarting() override;
    void OnStreamingStopped() override;
    void OnRenderLate(int missingFrames, int requestedFrames) override;
    void OnStreamingError(const String& message) override;
    // Releasing the last outside reference while streaming unprepares the client, which drops the
    // device's reference back to it.
    QZRESULT RemoveContainedReferences() override;
    ~LAudioDeviceClient() override;

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AudioDeviceClient";
    static constexpr int kDeviceStillHeldLine = 101;
    static constexpr int kUnprepareWithoutDeviceLine = 170;
    static constexpr int kStopWithoutDeviceLine = 247;
    static constexpr int kWriteWhenIdleLine = 267;
    static constexpr int kSampleRateWhenIdleLine = 284;
    static constexpr int kBufferSizeWhenIdleLine = 301;
    static constexpr int kCaptureCountWhenIdleLine = 318;
    static constexpr int kRenderCountWhenIdleLine = 335;

private:
    explicit LAudioDeviceClient(const AudioDeviceID& id);

    // "LAudioDeviceClient: <device>: <text>" at level -1.
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The receiver for a callback, taken under the lock.
    RCPtr<LAudioDeviceClientCallbackReceiver> GetReceiverLocked();
    // Undoes StartStreaming's registration with the device (the back reference it counted).
    void UnregisterFromDevice();

    AudioDeviceID mId;
    RCPtr<LAudioDevice> mDeviceRCPtr;
    std::atomic<State> mState{kStateIdle};
    double mSampleRateHz = 0.0;
    int mBufferSizeFrames = 0;
    RCPtr<LAudioDeviceClientCallbackReceiver> mReceiverRCPtr;
    Mutex mLock;
};

} // namespace QZ
