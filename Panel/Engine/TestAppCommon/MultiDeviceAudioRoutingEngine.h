#pragma once
// The multi-device audio routing engine: streams several audio devices at once (on the unit, its
// own audio interface and the USB audio gadget a connected computer sees) and connects input
// channels of any of them, or of a sine generator, to output channels of any of them as a routing
// matrix says. It measures nothing. The multi-device routing view holds one.
//
// Each device runs through its own audio device client; the first audio device's periods run the
// routing step. Audio crosses between device threads only through single-producer single-consumer
// rings of 8 periods, read from half full; there is no rate conversion, so devices whose clocks
// drift apart lose or repeat nothing silently: a ring that runs dry plays zeros until it is half
// full again, and a write that does not fit is dropped whole.
//
// Threads: Prepare, Start, Stop, Unprepare and the setters on the message thread; RenderSamples on
// each device's worker thread. The matrix and generator settings reach the routing thread through a
// lock-free hand-over, taken at the start of a routing step. A period allocates nothing.

#include "Panel/Engine/TestAppCommon/AudioDeviceClient.h"
#include "Panel/Engine/TestAppCommon/AudioRingBuffer.h"
#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingTestConfiguration.h"
#include "Panel/Engine/TestAppCommon/RoutingMatrix.h"
#include "Panel/Engine/TestAppCommon/SettingsHandOver.h"
#include "Panel/Engine/TestAppCommon/SineWaveGenerator.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace QZ {

class LNotificationCenter;

class LMultiDeviceAudioRoutingEngine : public LAudioDeviceClientCallbackReceiver
{
public:
    using ChannelBinding = MultiDeviceAudioRoutingTestConfiguration::ChannelBinding;

    struct GeneratorSettings
    {
        double frequency = 0.0; // Hz
        double level = 0.0;     // dB
    };

    struct AudioDeviceClientEntry
    {
        enum Type : int
        {
            kAudioDevice = 0,
            kGenerator = 1,
        };
        int type = kAudioDevice;
        RCPtr<LAudioDeviceClient> client;
        bool drivesRouting = false;
        bool renderRingReady = false;  // the device's thread only
        bool captureRingReady = false; // the routing thread only
        RCPtr<LAudioRingBuffer> captureRing;
        RCPtr<LAudioRingBuffer> renderRing;
        AudioBufferArray renderBuffers;
        AudioBufferArray sourceBuffers;
        AudioBufferArray destinationList;
        std::vector<float*> captureWritePointers;
        std::vector<float*> captureReadPointers;
        std::vector<float*> renderWritePointers;
        std::vector<float*> renderReadPointers;
        SineWaveGenerator generator;
        RCPtr<LIBuffer> silenceBuffer;
        bool holdsEngine = false; // the client holds the engine as its receiver
    };

    static void Create(RCPtr<LMultiDeviceAudioRoutingEngine>& out);

    // Unprepares, then finds, prepares and binds every device and makes the rings and buffers:
    // 0, 0x80000008 (a pattern matches no device), 0x80000003 (a binding outside the devices or
    // their channels, a device without capture or render channels, no audio device at all), or
    // the failing client's result. After a failure nothing stays prepared.
    QZRESULT PrepareStreaming(const std::vector<AudioDeviceID>& devices, const std::vector<ChannelBinding>& inputs,
        const std::vector<ChannelBinding>& outputs, double sampleRate);
    // Starts every client, routing device first: 0, 0x80000008 unprepared, or the first failure.
    QZRESULT StartStreaming();
    // Stops every client and keeps the preparation.
    void StopStreaming();
    // Stops, lets go of and unprepares every client.
    void UnprepareStreaming();

    const GeneratorSettings& GetGeneratorSettings() const { return mGeneratorSettings; }
    // Applies to the first generator entry. 0, or 0x80000008 unprepared.
    QZRESULT SetGeneratorSettings(const GeneratorSettings& settings);
    // 0, 0x80000008 unprepared, 0x80000003 (asserted, traced) for a matrix of another size.
    QZRESULT SetRoutingMatrix(const RoutingMatrix& matrix);
    bool IsPrepared() const { return mPrepared; }
    // Frames per period the rings are made for (0 before a preparation).
    unsigned GetMaxBufferSize() const { return mMaxBufferSize; }
    // Device periods handled since creation, over all devices (any thread); tests wait on it.
    std::int64_t GetProcessedPeriodCount() const { return mProcessedPeriods.load(); }

    void RenderSamples(const RCPtr<LAudioDeviceClient>& client, int startFrame, int numFrames,
        const AudioBufferArray* captureBuffers) override;
    void OnClientStreamingStarting(const RCPtr<LAudioDeviceClient>& client) override;
    void OnClientStreamingStopped(const RCPtr<LAudioDeviceClient>& client) override;
    void OnClientRenderLate(const RCPtr<LAudioDeviceClient>& client, int missingFrames) override;
    void OnClientStreamingError(const RCPtr<LAudioDeviceClient>& client, const String& message) override;
    // The clients hold the engine as their receiver; those references are the engine's own, so
    // letting go of the last outside reference unprepares it.
    QZRESULT RemoveContainedReferences() override;
    ~LMultiDeviceAudioRoutingEngine() override;

    static constexpr unsigned kNumPeriods = 8;
    static constexpr int kPreferredBufferSize = 128;

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingEngine";
    static constexpr int kMatrixRowsLine = 412;
    static constexpr int kMatrixColumnsLine = 417;
    static constexpr int kStartingUnknownClientLine = 446;
    static constexpr int kStoppedUnknownClientLine = 478;
    static constexpr int kLateUnknownClientLine = 486;
    static constexpr int kErrorUnknownClientLine = 494;
    static constexpr int kRenderUnknownClientLine = 505;
    static constexpr int kRenderShortLine = 560;

private:
    LMultiDeviceAudioRoutingEngine();

    AudioDeviceClientEntry* FindClientEntry(const LAudioDeviceClient* client);
    static QZRESULT CreateSilenceBuffer(RCPtr<LIBuffer>& out, unsigned frames);
    static QZRESULT CreateChannelBuffers(AudioBufferArray& buffers, unsigned channels, unsigned frames);
    static void CollectChannelPointers(const AudioBufferArray& buffers, std::vector<float*>& pointers);
    // Checks every binding against the entries and their channel counts: 0 or 0x80000003.
    QZRESULT CheckBindings();
    // One piece of a period of an entry's device, at most the largest buffer size long.
    void ProcessPiece(const RCPtr<LAudioDeviceClient>& client, AudioDeviceClientEntry& entry, unsigned offset,
        unsigned frames, const AudioBufferArray* captureBuffers);
    // Reads frames into targets while the ring is ready (ready from half full); zeros otherwise.
    static void ReadReadyRing(LAudioRingBuffer& ring, bool& ready, std::vector<float*>& targets, unsigned frames);
    void RouteAudio(unsigned frames);
    void SetClientReceiver(const RCPtr<LAudioDeviceClient>& client, bool engine);

    RCPtr<LNotificationCenter> mNotificationCenterRCPtr;
    std::vector<AudioDeviceClientEntry> mEntries;
    bool mPrepared = false;
    std::vector<ChannelBinding> mInputBindings;
    std::vector<ChannelBinding> mOutputBindings;
    unsigned mMaxBufferSize = 0;
    RoutingMatrix mRoutingMatrix; // the message thread's own copy
    GeneratorSettings mGeneratorSettings;

    // Handed from the message thread to the routing thread.
    SettingsHandOver<std::vector<unsigned char>> mMatrixHandOver;
    SettingsHandOver<GeneratorSettings> mGeneratorHandOver;
    std::vector<unsigned char> mPublishedCells; // message thread: the cells to publish
    std::atomic<std::int64_t> mProcessedPeriods{0};
};

} // namespace QZ
