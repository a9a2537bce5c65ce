#pragma once
// The single-device audio routing test: plays, on the outputs of one audio device, what the same
// device captures on its inputs or a sine tone, as the routing masks select, so that every path
// through the device can be heard or measured. It measures nothing itself. The single-device
// routing view holds an LAudioRoutingTestEngine; the engine holds the LAudioRoutingTest, which owns
// the framework audio device while streaming and receives its periods.
//
// Threads: the engine's calls and the test's Start, Stop and setters run on the message thread;
// ProcessAudioBuffers and OnRenderLate on the device's worker thread. Masks and generator settings
// reach the worker through a lock-free hand-over and apply from its next period.

#include "Panel/Engine/TestAppCommon/SettingsHandOver.h"
#include "Panel/Engine/TestAppCommon/SineWaveGenerator.h"
#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace QZ {

// The creation record; the tables are static and shared, not owned.
struct AudioRoutingTestConfiguration
{
    AudioDeviceID device;
    const double* sampleRates = nullptr;
    int sampleRateCount = 0;
    const double* sineFrequencies = nullptr;
    int sineFrequencyCount = 0;
    const double* sineLevels = nullptr;
    int sineLevelCount = 0;
    const int* inputChannels = nullptr; // capture channel per routing input, -1 for the generator
    int inputChannelCount = 0;
    const int* outputChannels = nullptr; // render channel per routing output
    int outputChannelCount = 0;
};

// The built-in configuration of the routing interface; true, the index is not used.
bool GetDefaultAudioRoutingTestConfiguration(AudioRoutingTestConfiguration& out, int index);
// There are no alternative configurations: false, out unchanged.
bool GetAlternativeAudioRoutingTestConfiguration(AudioRoutingTestConfiguration& out, int index);

class LAudioRoutingTest : public LAudioDeviceCallbackReceiver
{
public:
    // A stopped test for the record, the wanted buffer size and the sample rate; holds no device.
    static void Create(RCPtr<LAudioRoutingTest>& out, const AudioRoutingTestConfiguration& configuration,
        int bufferSize, double sampleRate);

    // Stops, then creates, opens and starts the device: 0, 0x80000008, or the device's result.
    int Start();
    // Stops and closes the device and lets go of it and the buffers; always 0.
    int Stop();

    // One mask per routing input (bit k: feeds routing output k). 0, or 0x80000003 when the count
    // differs from the input count (nothing changes then).
    QZRESULT SetInputRoutingMatrix(const Array<unsigned long long>& masks);
    void GetInputRoutingMatrix(Array<unsigned long long>& out) const;
    void SetSineWaveFrequency(double hz);
    void SetSineWaveLevel(double db);
    double GetSineWaveFrequency() const { return mSine.frequency; }
    double GetSineWaveLevel() const { return mSine.level; }
    // Late render notices since streaming started (any thread).
    int GetRenderLateCounter() const { return mRenderLateCounter.load(); }
    // Periods processed since creation (any thread); tests wait on it.
    std::int64_t GetProcessedPeriodCount() const { return mProcessedPeriods.load(); }
    int GetBufferSize() const { return mBufferSize; }

    void ProcessAudioBuffers(int startFrame, int numFrames, const AudioBufferArray* captureBuffers) override;
    void OnStreamingStarting() override;
    void OnRenderLate(int missingFrames, int requestedFrames) override;
    ~LAudioRoutingTest() override;

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AudioRoutingTest";
    static constexpr int kDeviceStillHeldLine = 188;
    static constexpr int kSineOutOfRangeLine = 297;
    static constexpr int kCaptureOutOfRangeLine = 306;
    static constexpr int kChannelOutOfRangeLine = 311;
    static constexpr int kRenderShortLine = 329;
    static constexpr int kStartingWithoutDeviceLine = 339;
    static constexpr int kSilenceShortLine = 350;

private:
    LAudioRoutingTest(const AudioRoutingTestConfiguration& configuration, int bufferSize, double sampleRate);

    struct SineSettings
    {
        double frequency = 0.0;
        double level = 0.0;
    };

    AudioRoutingTestConfiguration mConfiguration;
    double mSampleRate;
    int mRequestedBufferSize;
    RCPtr<LAudioDevice> mDeviceRCPtr;
    unsigned mCaptureChannelCount = 0;
    std::uint64_t mCaptureChannelMask = 0;
    unsigned mRenderChannelCount = 0;
    std::uint64_t mRenderChannelMask = 0;
    int mBufferSize = 0;
    Array<unsigned long long> mInputRoutingMasks; // the message thread's copy
    std::atomic<int> mRenderLateCounter{0};
    RCPtr<LIBuffer> mSilenceBufferRCPtr;
    RCPtr<LIBuffer> mSineBufferRCPtr;
    SineWaveGenerator mSineWaveGenerator; // worker thread only while streaming
    SineSettings mSine;                    // the message thread's copy

    // Handed from the message thread to the worker.
    SettingsHandOver<std::vector<unsigned long long>> mMaskHandOver;
    SettingsHandOver<SineSettings> mSineHandOver;
    bool mSineSet = false; // worker: some settings reached the generator
    AudioBufferArray mRenderList; // worker: one reference per render channel, made at start
    std::atomic<std::int64_t> mProcessedPeriods{0};
};

class LAudioRoutingTestEngine : public virtual LRefCountedObject
{
public:
    static void Create(RCPtr<LAudioRoutingTestEngine>& out);

    // Stops, creates a test with 256-frame buffers and starts it: its result, or 0x80000008.
    int Start(const AudioRoutingTestConfiguration& configuration, double sampleRate);
    // 1 without a test; otherwise the test's stop result, after which the test is released.
    int Stop();
    // Without a test all of these return 0x80000008 and do nothing.
    QZRESULT SetInputRoutingMatrix(const Array<unsigned long long>& masks);
    QZRESULT GetInputRoutingMatrix(Array<unsigned long long>& out);
    QZRESULT SetSineWaveFrequency(double hz);
    QZRESULT SetSineWaveLevel(double db);
    QZRESULT GetSineWaveFrequency(double& out);
    QZRESULT GetSineWaveLevel(double& out);
    // The test held (null after creation and Stop); for tests and diagnostics.
    RCPtr<LAudioRoutingTest> GetTest() const { return mTestRCPtr; }

    // An engine let go of while streaming stops its test, so the device lets go of it too.
    ~LAudioRoutingTestEngine() override;

    static constexpr int kBufferSize = 256;

private:
    LAudioRoutingTestEngine() = default;

    RCPtr<LAudioRoutingTest> mTestRCPtr;
};

} // namespace QZ
