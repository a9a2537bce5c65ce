#pragma once
// The audio manager runs one audio stream for the audio quality test: it finds an input and an
// output device whose names match regular expressions (a search, ECMAScript grammar), prepares and
// starts an audio device client on each (one client when both lead to the same device), hands
// every captured period to its consumer and asks the consumer for every render period, render
// before capture. The multi-device routing engine uses only its device search, FindDevice.
//
// Threads: start, stop, SetCallbackReceiver and the getters on the caller's thread; the consumer is
// called on the devices' worker threads (with two devices, from two threads at once).

#include "Panel/Engine/TestAppCommon/AudioDeviceClient.h"
#include "QZFramework/ObjectBase/NonCopyable.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>

namespace QZ {

// The consumer of a stream.
class AudioManagerCallbackReceiver
{
public:
    virtual ~AudioManagerCallbackReceiver() = default;
    // One captured period: one buffer per capture channel of the input device, frames from startFrame.
    virtual void ProcessCapturedSamples(const AudioBufferArray* captureBuffers, int startFrame, int numFrames) = 0;
    // Fill numFrames frames from startFrame (0) of each buffer, one per output channel of the output
    // device; the buffers arrive zeroed, so a channel left alone plays silence.
    virtual void ProcessRenderSamples(AudioBufferArray* renderBuffers, int startFrame, int numFrames) = 0;
};

// The counted form, which the manager holds.
class LAudioManagerCallbackReceiver : public virtual LRefCountedObject, public AudioManagerCallbackReceiver, public NonCopyable
{
};

// One device of the stream, and the receiver of its own client.
class LAudioDeviceClientEntry : public LAudioDeviceClientCallbackReceiver
{
public:
    using String = StringT<char, unsigned short>;

    static void Create(RCPtr<LAudioDeviceClientEntry>& out);

    // Unprepares, then creates and prepares a client for the device and makes one render buffer
    // per output channel. 0, or the failure (the entry then holds no client).
    QZRESULT PrepareAudioClient(const AudioDeviceID& device, double sampleRateHz, int bufferSizeFrames, bool isInput,
        bool isOutput);
    // 0x80000008 (asserted) without a client.
    QZRESULT StartAudioClient();
    QZRESULT StopAudioClient();
    QZRESULT UnprepareAudioClient();
    // Waits for a period being processed on this entry.
    void SetCallbackReceiver(const RCPtr<LAudioManagerCallbackReceiver>& receiver);
    void GetClient(RCPtr<LAudioDeviceClient>& out);
    // Render-late reports since the client was started.
    std::int32_t GetLateCounter() const { return mLateCounter.load(); }

    void RenderSamples(const RCPtr<LAudioDeviceClient>& client, int startFrame, int numFrames,
        const AudioBufferArray* captureBuffers) override;
    void OnClientStreamingStarting(const RCPtr<LAudioDeviceClient>& client) override;
    void OnClientStreamingStopped(const RCPtr<LAudioDeviceClient>& client) override;
    void OnClientRenderLate(const RCPtr<LAudioDeviceClient>& client, int missingFrames) override;
    void OnClientStreamingError(const RCPtr<LAudioDeviceClient>& client, const String& message) override;
    ~LAudioDeviceClientEntry() override;

private:
    LAudioDeviceClientEntry() = default;

    // "LAudioDeviceClientEntry: <text>" at level -1.
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsOwnClient(const RCPtr<LAudioDeviceClient>& client, int line);

    bool mIsInput = false;
    bool mIsOutput = false;
    RCPtr<LAudioDeviceClient> mClientRCPtr;
    int mBufferSizeFrames = 0;
    AudioBufferArray mRenderBuffers;
    // Changed on the worker thread, reset on the caller's before a start.
    std::atomic<std::int32_t> mLateCounter{0};
    RCPtr<LAudioManagerCallbackReceiver> mReceiverRCPtr;
    Mutex mLock;
};

class LAudioManager : public virtual LRefCountedObject
{
public:
    using String = StringT<char, unsigned short>;

    struct StreamingParameters
    {
        AudioDeviceID inputDevicePattern;  // name: a regular expression for the capture device
        AudioDeviceID outputDevicePattern; // the same for the render device
        double sampleRate = 0.0;
        std::int32_t bufferSize = 0;
    };

    static void Create(RCPtr<LAudioManager>& out);

    // Stops what runs, finds both devices and starts them: 0 or the first failure (0x80000008
    // when a pattern matches no device).
    QZRESULT StartAudioStreaming(const StreamingParameters& parameters);
    QZRESULT StopAudioStreaming();
    // Sets the consumer of both entries; it may be set and cleared while streaming runs.
    QZRESULT SetCallbackReceiver(const RCPtr<LAudioManagerCallbackReceiver>& receiver);
    // The last started values, with the matched device names.
    QZRESULT GetStreamingParameters(StreamingParameters& out) const;
    void GetInputClient(RCPtr<LAudioDeviceClient>& out);
    // The input client when both devices are the same, else the output client.
    void GetOutputClient(RCPtr<LAudioDeviceClient>& out);
    // The name of the first device (ALSA, then JACK) in whose name the pattern is found, or an
    // empty name; an invalid pattern is traced and finds nothing.
    static void FindDevice(String& name, const String& pattern);

    ~LAudioManager() override;

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AudioManager";
    static constexpr int kStartWithoutClientLine = 172;
    static constexpr int kRenderClientLine = 204;
    static constexpr int kStartingClientLine = 237;
    static constexpr int kStoppedClientLine = 246;
    static constexpr int kLateClientLine = 251;
    static constexpr int kErrorClientLine = 261;

private:
    LAudioManager();

    StreamingParameters mParameters;
    RCPtr<LAudioDeviceClientEntry> mInputEntryRCPtr;
    RCPtr<LAudioDeviceClientEntry> mOutputEntryRCPtr;
};

} // namespace QZ
