#include "Panel/Engine/TestAppCommon/AQT2DataRecorder.h"

#include "AllocationCounter.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"
#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"
#include "tests/QZFramework/MidiAndAudio/Audio/AudioStreamProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <limits>
#include <memory>
#include <string>

using namespace QZ::AQT2;
using QZ::RCPtr;
using QZSim::SimulatedAudioBench;

namespace {

constexpr std::int32_t kFailed = static_cast<std::int32_t>(0x80000008u);

SignalParameters Tone(int render, int capture, double level, double frequency)
{
    SignalParameters p;
    p.renderChannel = render;
    p.captureChannel = capture;
    p.renderSwitch = 1;
    p.renderLevelDb = level;
    p.frequency = frequency;
    return p;
}

// The unit's card streaming on the bench, one device for both directions.
class RecorderStream
{
public:
    explicit RecorderStream(SimulatedAudioBench::Clock clock, int bufferSize = 256)
        : bench(QZSim::InstallSimulatedAudio(clock))
    {
        bench->SetRoutes({QZTest::Cable(QZSim::kUnitCardName, 0, QZSim::kUnitCardName, 0)});
        QZ::LAudioManager::Create(manager);
        QZ::LAudioManager::StreamingParameters p;
        p.inputDevicePattern = QZ::AudioDeviceID(QZ::String("XQ36"), QZ::kAudioTypeALSA);
        p.outputDevicePattern = p.inputDevicePattern;
        p.sampleRate = 44100.0;
        p.bufferSize = bufferSize;
        started = manager->StartAudioStreaming(p);
    }
    ~RecorderStream() { manager->StopAudioStreaming(); }

    std::shared_ptr<SimulatedAudioBench> bench;
    RCPtr<QZ::LAudioManager> manager;
    std::int32_t started = -1;
};

// Buffers of a period as the audio manager hands them over.
QZ::AudioBufferArray PeriodBuffers(int channels, int frames, float start)
{
    QZ::AudioBufferArray buffers;
    for (int c = 0; c < channels; ++c)
    {
        RCPtr<QZ::LIBuffer> buffer;
        QZ::LByteBuffer::Create(buffer, static_cast<std::uint32_t>(frames) * sizeof(float));
        float* data = static_cast<float*>(buffer->GetData());
        for (int i = 0; i < frames; ++i)
            data[i] = start + static_cast<float>(i) + 100000.0f * static_cast<float>(c);
        buffers.Append(buffer);
    }
    return buffers;
}

} // namespace

TEST(AQT2DataRecorder, TheWaitIsTheRecordingsDurationPlusHalfASecond)
{
    EXPECT_EQ(LDataRecorder::TimeoutMs(16384, 44100.0), 871u);
    EXPECT_EQ(LDataRecorder::TimeoutMs(16384, 48000.0), 841u);
    EXPECT_EQ(LDataRecorder::TimeoutMs(16384, 96000.0), 670u);
}

// Periods of 256 and 300 frames: the recording holds the first 16384 frames in order, the period
// that completes it is cut, later periods are ignored; the callbacks allocate nothing.
TEST(AQT2DataRecorder, CapturePeriodsFillTheRecordingAndNothingMore)
{
    if (!QZTest::CanCountAllocations())
        GTEST_SKIP() << "needs a sanitizer build for the allocation hooks";
    RecorderStream stream(SimulatedAudioBench::Clock::Pumped);
    ASSERT_EQ(stream.started, 0);
    for (int period : {256, 300})
    {
        SCOPED_TRACE(period);
        RCPtr<LDataRecorder> recorder = LDataRecorder::Create(Tone(1, 1, -6.0, 1000.0));
        ASSERT_EQ(recorder->Prepare(stream.manager, 16384), 0);
        const int periods = (16384 + period - 1) / period; // 64 and 55
        std::vector<QZ::AudioBufferArray> capture;
        std::vector<QZ::AudioBufferArray> render;
        for (int p = 0; p <= periods; ++p)
        {
            capture.push_back(PeriodBuffers(2, period, static_cast<float>(p * period)));
            render.push_back(PeriodBuffers(4, period, -1.0f));
        }
        std::vector<std::uint32_t> counts;
        counts.reserve(static_cast<std::size_t>(periods) + 1);
        const int allocations = QZTest::AllocationsDuring([&] {
            for (int p = 0; p <= periods; ++p)
            {
                recorder->ProcessRenderSamples(&render[static_cast<std::size_t>(p)], 0, period);
                recorder->ProcessCapturedSamples(&capture[static_cast<std::size_t>(p)], 0, period);
                counts.push_back(recorder->GetRecordedFrames());
            }
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(counts[static_cast<std::size_t>(periods) - 2], static_cast<std::uint32_t>((periods - 1) * period));
        EXPECT_EQ(counts[static_cast<std::size_t>(periods) - 1], 16384u);
        EXPECT_EQ(counts[static_cast<std::size_t>(periods)], 16384u);
        const float* recorded = static_cast<const float*>(recorder->GetCaptureBuffers().GetAt(0)->GetData());
        for (int i = 0; i < 16384; i += 97)
            ASSERT_EQ(recorded[i], 100000.0f + static_cast<float>(i)) << i; // capture channel 1
        EXPECT_EQ(recorded[16383], 100000.0f + 16383.0f);

        // The render channel got the tone from phase 0, every period joining the last; the others
        // were left alone.
        const std::vector<float> tone = QZTest::Tone(1000.0, 44100.0, static_cast<std::size_t>(period) * 2, std::pow(10.0, -6.0 / 20.0));
        for (int i = 0; i < period; ++i)
        {
            ASSERT_NEAR(static_cast<const float*>(render[0].GetAt(1)->GetData())[i], tone[static_cast<std::size_t>(i)], 1e-5) << i;
            ASSERT_NEAR(static_cast<const float*>(render[1].GetAt(1)->GetData())[i], tone[static_cast<std::size_t>(i + period)], 1e-5) << i;
            ASSERT_EQ(static_cast<const float*>(render[0].GetAt(0)->GetData())[i], -1.0f + static_cast<float>(i));
        }
        recorder->EndRecording();
    }
}

// Silence renders exact zeros on the render channel; an unknown switch asserts and renders silence.
TEST(AQT2DataRecorder, SilenceAndUnknownSwitchesRenderZeros)
{
    RecorderStream stream(SimulatedAudioBench::Clock::Pumped);
    for (int renderSwitch : {0, 5})
    {
        SignalParameters p = Tone(2, 0, -6.0, 1000.0);
        p.renderSwitch = renderSwitch;
        RCPtr<LDataRecorder> recorder = LDataRecorder::Create(p);
        ASSERT_EQ(recorder->Prepare(stream.manager, 16384), 0);
        QZ::AudioBufferArray render = PeriodBuffers(4, 256, 3.0f);
        QZTest::AssertionRecorder asserts;
        recorder->ProcessRenderSamples(&render, 0, 256);
        EXPECT_EQ(asserts.Fired(LDataRecorder::kSourcePath, LDataRecorder::kRenderSwitchLine), renderSwitch == 5);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(static_cast<const float*>(render.GetAt(2)->GetData())[i], 0.0f);
        EXPECT_EQ(static_cast<const float*>(render.GetAt(1)->GetData())[0], 100003.0f); // left alone
    }
}

// Channels the devices lack fail before the recorder is attached: the input lines, no output lines.
TEST(AQT2DataRecorder, ChannelsTheDevicesLackFailThePreparation)
{
    RecorderStream stream(SimulatedAudioBench::Clock::Pumped);
    struct Case
    {
        int render, capture;
        bool outputLines;
    };
    for (const Case& c : {Case{0, 2, false}, Case{4, 0, true}, Case{0, -1, false}})
    {
        QZTest::StderrCapture err;
        QZ::AudioBufferArray out;
        RCPtr<LDataRecorder> recorder = LDataRecorder::Create(Tone(c.render, c.capture, -6.0, 1000.0));
        EXPECT_EQ(recorder->Record(stream.manager, 16384, out), kFailed);
        const std::string text = err.Stop();
        EXPECT_NE(text.find("LDataRecorder: Number of capture channels:   2"), std::string::npos);
        EXPECT_EQ(text.find("LDataRecorder: Number of render channels:    4") != std::string::npos, c.outputLines);
        EXPECT_NE(text.find("LDataRecorder: Failed to prepare data recorder"), std::string::npos);
        EXPECT_EQ(text.find("Waiting for audio data"), std::string::npos);
        EXPECT_EQ(out.GetCount(), 0u);
    }
}

// A stalled stream: the wait runs out, the recording fails, the acquisition keeps nothing and leaves
// the caller's record alone.
TEST(AQT2DataRecorder, AStalledStreamTimesOut)
{
    RecorderStream stream(SimulatedAudioBench::Clock::Pumped); // never pumped: no period comes
    RecordingAcquisition acquisition;
    acquisition.SetAudioManager(stream.manager);
    AudioQualityTestData out;
    out.sampleRate = 123.0;
    QZTest::StderrCapture err;
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(acquisition.AcquireRecording(Tone(0, 0, -18.0, 1000.0), out, false), kFailed);
    const std::string text = err.Stop();
    EXPECT_TRUE(asserts.Fired(LDataRecorder::kSourcePath, LDataRecorder::kTimeoutLine));
    EXPECT_NE(text.find("LDataRecorder: Waiting for audio data: timeoutMs=871"), std::string::npos);
    EXPECT_NE(text.find("LDataRecorder: Wait result: 0x00000102"), std::string::npos);
    EXPECT_NE(text.find("LDataRecorder: Finished data recording: result=0x80000008"), std::string::npos);
    EXPECT_EQ(acquisition.GetRecordingCount(), 0u);
    EXPECT_EQ(out.sampleRate, 123.0);
    EXPECT_FALSE(out.samples);
}

// The cache: equal requests share one recording (closer than the double's epsilon), every caller
// gets its own copy, and a forced request records again into the same entry.
TEST(AQT2DataRecorder, TheAcquisitionReusesRecordingsAndHandsOutCopies)
{
    RecordingAcquisition acquisition; // no audio manager: only kept recordings can be handed out
    SignalParameters kept = Tone(0, 0, -18.0, 0.0);
    acquisition.KeepRecording(QZTest::MakeRecording(kept, std::vector<float>(16384, 0.25f)));

    struct Case
    {
        const char* what;
        SignalParameters p;
        std::int32_t found;
    };
    SignalParameters nearFrequency = kept;
    nearFrequency.frequency = 1e-15;
    SignalParameters nextLevel = kept;
    nextLevel.renderLevelDb = std::nextafter(-18.0, 0.0);
    SignalParameters nanLevel = kept;
    nanLevel.renderLevelDb = std::numeric_limits<double>::quiet_NaN();
    SignalParameters otherChannel = kept;
    otherChannel.captureChannel = 1;
    SignalParameters otherSwitch = kept;
    otherSwitch.renderSwitch = 0;
    for (const Case& c : {Case{"equal", kept, 0}, Case{"1e-15 Hz", nearFrequency, 0}, Case{"next level", nextLevel, -1},
             Case{"NaN", nanLevel, -1}, Case{"channel", otherChannel, -1}, Case{"switch", otherSwitch, -1}})
        EXPECT_EQ(acquisition.FindRecording(c.p), c.found) << c.what;

    AudioQualityTestData first;
    ASSERT_EQ(acquisition.AcquireRecording(nearFrequency, first, false), 0);
    EXPECT_EQ(first.signal.frequency, 0.0); // the kept recording's parameters
    EXPECT_EQ(first.sampleRate, 44100.0);
    static_cast<float*>(first.samples->GetData())[9000] = -5.0f;
    AudioQualityTestData second;
    ASSERT_EQ(acquisition.AcquireRecording(kept, second, false), 0);
    EXPECT_NE(first.samples.Get(), second.samples.Get());
    EXPECT_EQ(static_cast<const float*>(second.samples->GetData())[9000], 0.25f);
    EXPECT_EQ(acquisition.GetRecordingCount(), 1u);
}

TEST(AQT2DataRecorder, AForcedRequestRecordsAgainIntoTheSameEntry)
{
    // Pumped at a steady pace: a worker that fell a ring behind would leave the stream silent.
    RecorderStream stream(SimulatedAudioBench::Clock::Pumped, 512);
    ASSERT_EQ(stream.started, 0);
    std::atomic<bool> pumping{true};
    std::thread pump([&] {
        while (pumping)
        {
            stream.bench->Pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    RecordingAcquisition acquisition;
    acquisition.SetAudioManager(stream.manager);
    const SignalParameters p = Tone(0, 0, -12.0, 1000.0);
    acquisition.KeepRecording(QZTest::MakeRecording(p, std::vector<float>(16384, 0.0f)));

    AudioQualityTestData out;
    ASSERT_EQ(acquisition.AcquireRecording(p, out, true), 0);
    EXPECT_EQ(acquisition.GetRecordingCount(), 1u);
    ASSERT_EQ(out.samples->GetSize(), 16384u * sizeof(float));
    // The clean cable brings the tone back: its second half carries the level asked for.
    std::vector<float> samples(static_cast<const float*>(out.samples->GetData()),
        static_cast<const float*>(out.samples->GetData()) + 16384);
    EXPECT_NEAR(QZTest::ToDb(QZTest::ToneAmplitude(samples, 1000.0, 44100.0, 8192, 7938)), -12.0, 0.01);

    pumping = false;
    pump.join();
    AudioQualityTestData again;
    ASSERT_EQ(acquisition.AcquireRecording(p, again, false), 0);
    EXPECT_EQ(std::memcmp(again.samples->GetData(), out.samples->GetData(), 16384 * sizeof(float)), 0);
}

// A period whose capture buffer is shorter than start + count frames says more than it holds: it
// is not read (nothing copied, nothing counted) instead of being copied from past the buffer's end.
// Periods that fit, also at a start frame within a larger buffer, are recorded as before.
TEST(AQT2DataRecorder, APeriodLongerThanItsCaptureBufferIsNotRead)
{
    RecorderStream stream(SimulatedAudioBench::Clock::Pumped);
    ASSERT_EQ(stream.started, 0);
    struct Case
    {
        int bufferFrames, start, count;
        std::uint32_t recorded; // frames counted afterwards
        float first;           // the first recorded sample when some were counted
    };
    const Case cases[] = {
        {256, 0, 256, 256, 100000.0f},
        {256, 100, 156, 156, 100100.0f},
        {256, 0, 257, 0, 0.0f},
        {256, 200, 57, 0, 0.0f},
        {16, 0, 16384, 0, 0.0f},
        {256, 0x7FFFFFFF, 1, 0, 0.0f},
        {256, 1, 0x7FFFFFFF, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bufferFrames) + " frames, start " + std::to_string(c.start) + ", count " +
                     std::to_string(c.count));
        RCPtr<LDataRecorder> recorder = LDataRecorder::Create(Tone(1, 1, -6.0, 1000.0));
        ASSERT_EQ(recorder->Prepare(stream.manager, 16384), 0);
        QZ::AudioBufferArray capture = PeriodBuffers(2, c.bufferFrames, 0.0f);
        recorder->ProcessCapturedSamples(&capture, c.start, c.count);
        EXPECT_EQ(recorder->GetRecordedFrames(), c.recorded);
        if (c.recorded != 0) {
            EXPECT_EQ(static_cast<const float*>(recorder->GetCaptureBuffers().GetAt(0)->GetData())[0], c.first);
        }
        recorder->EndRecording();
    }
}

namespace {

// A recorder whose capture callback holds the device's worker at every tenth period of a recording
// while stalls are left, until the test has let the audio thread run a whole ring ahead: the
// stream loses captured periods during that recording.
class StallingRecorder : public LDataRecorder
{
public:
    StallingRecorder(const SignalParameters& signal, int stalls)
        : LDataRecorder(signal)
        , mStallsLeft(stalls)
    {
    }

    void ProcessCapturedSamples(const QZ::AudioBufferArray* captureBuffers, int startFrame, int numFrames) override
    {
        if (++calls % 10 == 0 && mStallsLeft > 0)
        {
            --mStallsLeft;
            stalled = true;
            while (!release.exchange(false))
                std::this_thread::yield();
            stalled = false;
        }
        LDataRecorder::ProcessCapturedSamples(captureBuffers, startFrame, numFrames);
        ++returned;
    }

    std::atomic<int> calls{0};
    std::atomic<int> returned{0};
    std::atomic<bool> stalled{false};
    std::atomic<bool> release{false};

private:
    int mStallsLeft;
};

// Records on a thread while the test delivers the periods one by one, each once the worker is done
// with the last (so that the stalls lose periods, and hardly ever anything else); the result and
// the recorder's trace.
std::int32_t RecordThroughStalls(RecorderStream& stream, StallingRecorder& recorder, QZ::AudioBufferArray& out,
    std::string& trace)
{
    QZTest::StderrCapture err;
    std::atomic<bool> done{false};
    std::int32_t result = 0;
    std::thread recording([&] {
        result = recorder.Record(stream.manager, 16384, out);
        done = true;
    });
    while (!done)
    {
        if (recorder.stalled)
        {
            stream.bench->Pump(4);
            recorder.release = true;
            while (recorder.stalled)
                std::this_thread::yield();
            continue;
        }
        const int before = recorder.returned;
        stream.bench->Pump(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (recorder.returned == before && !recorder.stalled && !done && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        // The worker checks the ring once more after the recorder returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    recording.join();
    trace = err.Stop();
    return result;
}

} // namespace

// A recording with a gap (captured periods lost while the worker was held) is not handed on as the
// route's signal: it is made again, and a whole later one is the result (a loaded machine may
// cost one more). When every attempt loses audio, the recording fails instead of being measured.
TEST(AQT2DataRecorder, ARecordingThatLostAudioIsMadeAgain)
{
    RecorderStream stream(SimulatedAudioBench::Clock::Pumped);
    ASSERT_EQ(stream.started, 0);
    const struct
    {
        int stalls;
        std::int32_t result;
    } cases[] = {
        {1, 0},
        {1000, kFailed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stalls);
        RCPtr<StallingRecorder> recorder(new StallingRecorder(Tone(0, 0, -6.0, 1000.0), c.stalls));
        QZ::AudioBufferArray out;
        std::string trace;
        EXPECT_EQ(RecordThroughStalls(stream, *recorder, out, trace), c.result);
        const std::size_t lost = QZTest::Occurrences(trace, "LDataRecorder: Recording lost audio: capture periods lost=");
        if (c.result == 0) {
            EXPECT_GE(lost, 1u) << trace;
            EXPECT_LT(lost, static_cast<std::size_t>(LDataRecorder::kRecordAttempts)) << trace;
        } else {
            EXPECT_EQ(lost, static_cast<std::size_t>(LDataRecorder::kRecordAttempts)) << trace;
        }
        EXPECT_EQ(QZTest::Occurrences(trace, "LDataRecorder: Starting data recording"), lost + (c.result == 0 ? 1 : 0)) << trace;
        if (c.result == 0)
        {
            ASSERT_EQ(out.GetCount(), 1u);
            EXPECT_EQ(out.GetAt(0)->GetSize(), 16384u * sizeof(float));
        }
        else
        {
            EXPECT_EQ(out.GetCount(), 0u);
        }
    }
}
