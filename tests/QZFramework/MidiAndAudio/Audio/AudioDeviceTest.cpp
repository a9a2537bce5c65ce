// The framework audio device against the simulated sound cards on a pumped clock: Open and
// Start's refusals, the ring and the render queue, channel maps, underruns and overruns, receiver
// changes while streaming, the real-time clock, and no allocation on the streaming path.

#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"

#include "AllocationCounter.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"
#include "tests/QZFramework/MidiAndAudio/Audio/AudioStreamProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

using QZ::LAudioDevice;
using QZ::RCPtr;
using QZSim::SimulatedAudioBench;
using QZTest::Cable;
using QZTest::Eventually;
using QZTest::RampValue;
using QZTest::StreamProbe;

namespace {

constexpr int kPeriod = 256;
const QZ::AudioDeviceID kUnit(QZ::String(QZSim::kUnitCardName), QZ::kAudioTypeALSA);
const QZ::AudioDeviceID kRouting(QZ::String(QZSim::kRoutingInterfaceName), QZ::kAudioTypeALSA);

class AudioDeviceTest : public ::testing::Test
{
public:
    AudioDeviceTest()
        : bench(QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped))
    {
        // clean cables, so that what comes back is exactly what was rendered, one period later
        bench->SetRoutes({Cable(QZSim::kUnitCardName, 0, QZSim::kUnitCardName, 0),
            Cable(QZSim::kUnitCardName, 1, QZSim::kUnitCardName, 1)});
    }

    RCPtr<LAudioDevice> OpenDevice(const QZ::AudioDeviceID& id = kUnit)
    {
        RCPtr<LAudioDevice> device;
        LAudioDevice::Create(device, id);
        EXPECT_TRUE(device);
        if (device)
        {
            EXPECT_EQ(device->Open(44100.0), 0);
        }
        return device;
    }

    // One period at a time, each handed on by the worker before the next.
    // With a device, also waits until its worker has finished with each period (handed on and
    // checked for an overwrite): the next period stored while the worker still checks counts as a
    // possible overwrite, which only a worker a ring behind should see.
    void PumpAndWait(StreamProbe& probe, int periods, const LAudioDevice* device = nullptr)
    {
        for (int i = 0; i < periods; ++i)
        {
            const int before = probe.mPeriods.load();
            bench->Pump(1);
            // Two small waits rather than one bigger closure: the allocation test measures this loop.
            ASSERT_TRUE(Eventually([&] { return probe.mPeriods.load() > before; }));
            if (device != nullptr) {
                ASSERT_TRUE(Eventually([device] { return device->GetCapturePeriodsPending() == 0; }));
            }
        }
    }

    // A probe set as the device's receiver that renders one period ahead and one per period, with
    // room for the given number of periods.
    static RCPtr<StreamProbe> RenderingProbe(const RCPtr<LAudioDevice>& device, int periods)
    {
        RCPtr<StreamProbe> probe(new StreamProbe(periods * kPeriod, 4, periods * kPeriod));
        probe->RenderTo(device.Get(), kPeriod, 1, true);
        device->SetCallbackReceiver(probe);
        return probe;
    }

    // A probe set as the device's receiver that only listens (room for eight periods).
    static RCPtr<StreamProbe> ListeningProbe(const RCPtr<LAudioDevice>& device)
    {
        RCPtr<StreamProbe> probe(new StreamProbe(8 * kPeriod, 0, 0));
        device->SetCallbackReceiver(probe);
        return probe;
    }

    // What a rendering probe wrote from the stream's start came back one period later (through the
    // clean cable of its first output), for the given frames.
    static void ExpectRampOnePeriodLater(const StreamProbe& probe, int frames)
    {
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(probe.Captured()[static_cast<std::size_t>(kPeriod + i)], RampValue(i)) << i;
    }

    static void Shutdown(const RCPtr<LAudioDevice>& device)
    {
        device->SetCallbackReceiver(RCPtr<QZ::LAudioDeviceCallbackReceiver>());
        device->Stop();
        device->Close();
    }

    std::shared_ptr<SimulatedAudioBench> bench;
};

TEST_F(AudioDeviceTest, StartRefusesInTheTablesOrderAndTracesTheCode)
{
    struct Case
    {
        const char* what;
        std::function<RCPtr<LAudioDevice>(AudioDeviceTest&)> setUp;
        std::uint64_t captureMask;
        std::uint64_t renderMask;
        int size;
        QZ::QZRESULT expected;
    };
    const Case cases[] = {
        {"no device (its re-creation failed)",
            [](AudioDeviceTest& t) {
                RCPtr<LAudioDevice> device;
                LAudioDevice::Create(device, kUnit);
                t.bench.reset(); // the cards are gone from the listing: Open cannot re-create
                EXPECT_EQ(device->Open(44100.0), QZ::kResultFailed);
                return device;
            },
            0x3, 0xF, kPeriod, LAudioDevice::kStartNoDevice},
        {"already streaming",
            [](AudioDeviceTest& t) {
                RCPtr<LAudioDevice> device = t.OpenDevice();
                EXPECT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
                return device;
            },
            0x3, 0xF, kPeriod, LAudioDevice::kStartAlreadyStreaming},
        {"not open",
            [](AudioDeviceTest&) {
                RCPtr<LAudioDevice> device;
                LAudioDevice::Create(device, kUnit);
                return device;
            },
            0x3, 0xF, kPeriod, LAudioDevice::kStartNotOpen},
        {"re-open fails",
            [](AudioDeviceTest& t) {
                RCPtr<LAudioDevice> device = t.OpenDevice();
                t.bench->SetOpenError(QZSim::kUnitCardName, "Device or resource busy");
                return device;
            },
            0x3, 0xF, kPeriod, LAudioDevice::kStartReopenFailed},
        {"rate changed on re-open",
            [](AudioDeviceTest& t) {
                RCPtr<LAudioDevice> device = t.OpenDevice();
                t.bench->SetForcedSampleRate(QZSim::kUnitCardName, 48000.0);
                return device;
            },
            0x3, 0xF, kPeriod, LAudioDevice::kStartRateChanged},
        {"capture channel 2 of 2", [](AudioDeviceTest& t) { return t.OpenDevice(); }, 0x4, 0xF, kPeriod,
            LAudioDevice::kStartCaptureMaskInvalid},
        {"render channel 4 of 4", [](AudioDeviceTest& t) { return t.OpenDevice(); }, 0x3, 0x10, kPeriod,
            LAudioDevice::kStartRenderMaskInvalid},
        {"buffer size not listed", [](AudioDeviceTest& t) { return t.OpenDevice(); }, 0x3, 0xF, 100,
            LAudioDevice::kStartBufferSizeChanged},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bench = QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped);
        RCPtr<LAudioDevice> device = c.setUp(*this);
        ASSERT_TRUE(device);
        QZTest::StderrCapture err;
        EXPECT_EQ(device->Start(c.captureMask, c.renderMask, c.size, 2), c.expected);
        EXPECT_NE(err.Stop().find("LAudioDevice::Start returning " + std::to_string(c.expected) + "\n"), std::string::npos);
        device->Stop();
        device->Close();
    }
}

TEST_F(AudioDeviceTest, AfterAFailedReopenTheNextStartFindsTheDeviceClosed)
{
    RCPtr<LAudioDevice> device = OpenDevice();
    bench->SetOpenError(QZSim::kUnitCardName, "Device or resource busy");
    EXPECT_EQ(device->Start(0x3, 0xF, kPeriod, 2), LAudioDevice::kStartReopenFailed);
    bench->SetOpenError(QZSim::kUnitCardName, "");
    EXPECT_EQ(device->Start(0x3, 0xF, kPeriod, 2), LAudioDevice::kStartNotOpen);
    EXPECT_EQ(device->Open(44100.0), 0);
    EXPECT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
    Shutdown(device);
}

TEST_F(AudioDeviceTest, OpenFailsForAnOpenErrorOrARateTheCardDoesNotRun)
{
    RCPtr<LAudioDevice> device;
    LAudioDevice::Create(device, kUnit);
    EXPECT_EQ(device->Open(50000.0), QZ::kResultFailed); // the card runs at 48000 instead
    bench->SetOpenError(QZSim::kUnitCardName, "No such device");
    EXPECT_EQ(device->Open(44100.0), QZ::kResultFailed);
    EXPECT_FALSE(device->IsOpen());
    bench->SetOpenError(QZSim::kUnitCardName, "");
    EXPECT_EQ(device->Open(44100.0), 0);
    EXPECT_TRUE(device->IsOpen());
    EXPECT_EQ(device->GetCurrentBufferSizeSamples(), QZSim::SimulatedAudioBench::kDefaultBufferSize);
}

TEST_F(AudioDeviceTest, WithoutADeviceTheQueriesGiveTheDefaults)
{
    RCPtr<LAudioDevice> device;
    LAudioDevice::Create(device, kUnit);
    bench.reset();
    QZTest::AssertionRecorder asserts;
    ASSERT_EQ(device->Open(44100.0), QZ::kResultFailed);
    EXPECT_EQ(device->Open(44100.0), QZ::kResultFailed);
    EXPECT_TRUE(asserts.Fired(LAudioDevice::kSourcePath, LAudioDevice::kOpenWithoutDeviceLine));
    EXPECT_EQ(device->GetNumInputChannels(), 0);
    EXPECT_EQ(device->GetNumOutputChannels(), 0);
    EXPECT_EQ(device->GetDefaultBufferSize(), 512);
    EXPECT_EQ(device->GetCurrentBufferSizeSamples(), 512);
    EXPECT_EQ(device->GetCurrentSampleRate(), 44100.0);
    EXPECT_EQ(device->GetCurrentBitDepth(), 16);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_TRUE(device->GetLastError().IsEmpty());
    device->Stop();
    device->Close();
}

TEST_F(AudioDeviceTest, ListingsAndCreationByType)
{
    QZ::Array<QZ::AudioDeviceID> all;
    LAudioDevice::GetAllDeviceIds(all);
    ASSERT_GE(all.GetCount(), 4u);
    const char* cards[] = {QZSim::kUnitCardName, QZSim::kMeasuringInterfaceName, QZSim::kGadgetCardName,
        QZSim::kRoutingInterfaceName};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(all.GetAt(i).name.GetCString(), cards[i]);
        EXPECT_EQ(all.GetAt(i).type, QZ::kAudioTypeALSA);
    }

    QZ::Array<QZ::AudioDeviceID> ids;
    EXPECT_EQ(LAudioDevice::GetDeviceIds(static_cast<QZ::AudioType>(99), ids, QZ::kIOCapabilityAny), QZ::kResultNotAvailable);
    EXPECT_EQ(LAudioDevice::GetDeviceIds(QZ::kAudioTypeJACK, ids, static_cast<QZ::IOCapability>(9)), 0);
    EXPECT_EQ(ids.GetCount(), 0u);
    try
    {
        LAudioDevice::GetDeviceIds(QZ::kAudioTypeALSA, ids, static_cast<QZ::IOCapability>(5));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ(e.what(), "Logic Error : Unhandled IOCapability specified :  : QZFramework/MidiAndAudio/Audio/JuceAudioDevice : Line 299");
    }

    RCPtr<LAudioDevice> device;
    LAudioDevice::Create(device, QZ::AudioDeviceID(kUnit.name, QZ::kAudioTypeJACK));
    EXPECT_FALSE(device);
    LAudioDevice::Create(device, QZ::AudioDeviceID(QZ::String("No such card, USB Audio"), QZ::kAudioTypeALSA));
    EXPECT_FALSE(device);

    QZ::AudioDeviceID output;
    EXPECT_EQ(LAudioDevice::FindDefaultOutputDevice(output), 0);
    EXPECT_STREQ(output.name.GetCString(), QZSim::kUnitCardName);
}

TEST_F(AudioDeviceTest, AShortRingIsAssertedAndTwoPeriodsLong)
{
    for (unsigned ringLength : {0u, 1u})
    {
        RCPtr<LAudioDevice> device = OpenDevice();
        RCPtr<StreamProbe> probe = RenderingProbe(device, 16);
        QZTest::AssertionRecorder asserts;
        ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, ringLength), 0);
        EXPECT_TRUE(asserts.Fired(LAudioDevice::kSourcePath, LAudioDevice::kRingLengthLine));
        PumpAndWait(*probe, 6, device.Get());
        EXPECT_EQ(device->GetCaptureOverrunCount(), 0);
        Shutdown(device);
    }
}

TEST_F(AudioDeviceTest, AReceiverThatWritesAheadHearsNoLateRenderAndGetsItsSamplesBackOnePeriodLater)
{
    RCPtr<LAudioDevice> device = OpenDevice();
    RCPtr<StreamProbe> probe = RenderingProbe(device, 24);
    ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
    EXPECT_EQ(probe->mStartings.load(), 1);
    PumpAndWait(*probe, 20);
    device->Stop();
    EXPECT_EQ(probe->mStoppeds.load(), 1);
    EXPECT_EQ(probe->mLate.load(), 0);
    for (int i = 0; i < kPeriod; ++i)
        ASSERT_EQ(probe->Captured()[static_cast<std::size_t>(i)], 0.0f) << i; // nothing was playing yet
    ExpectRampOnePeriodLater(*probe, 19 * kPeriod);
    for (int i = 0; i < 19 * kPeriod; ++i)
        ASSERT_EQ(probe->Captured(1)[static_cast<std::size_t>(kPeriod + i)], 2.0f * RampValue(i)) << i;
    Shutdown(device);
}

TEST_F(AudioDeviceTest, AfterAnUnderrunTheQueueStartsAgainAtThePresent)
{
    RCPtr<LAudioDevice> device = OpenDevice();
    RCPtr<StreamProbe> probe = ListeningProbe(device);
    ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 8), 0);

    // Three periods with nothing written: silence, one late report each.
    PumpAndWait(*probe, 3);
    ASSERT_TRUE(Eventually([&] { return probe->mLate.load() == 3; }));
    EXPECT_EQ(probe->mLastMissing.load(), kPeriod);
    EXPECT_EQ(probe->mLastRequested.load(), kPeriod);

    // Five periods of numbered frames: the silence already played is written off, the queue takes
    // the first two periods of them and plays them next.
    QZ::AudioBufferArray frames;
    for (int c = 0; c < 2; ++c)
    {
        RCPtr<QZ::LIBuffer> buffer;
        QZ::LByteBuffer::Create(buffer, 5 * kPeriod * sizeof(float));
        for (int i = 0; i < 5 * kPeriod; ++i)
            static_cast<float*>(buffer->GetData())[i] = RampValue(i);
        frames.Append(buffer);
    }
    EXPECT_EQ(device->WriteRenderSamples(0, 5 * kPeriod, frames), 2 * kPeriod);
    PumpAndWait(*probe, 4);
    // Periods 3 and 4 play them and they come back one period later; period 5 has nothing left.
    for (int i = 0; i < 2 * kPeriod; ++i)
        ASSERT_EQ(probe->Captured()[static_cast<std::size_t>(4 * kPeriod + i)], RampValue(i)) << i;
    for (int i = 0; i < kPeriod; ++i)
        ASSERT_EQ(probe->Captured()[static_cast<std::size_t>(6 * kPeriod + i)], 0.0f) << i;
    ASSERT_TRUE(Eventually([&] { return probe->mLate.load() == 5; }));
    Shutdown(device);
}

TEST_F(AudioDeviceTest, AReceiverRenderingOnePeriodPerPeriodRecoversAfterFallingARingBehind)
{
    RCPtr<LAudioDevice> device = OpenDevice();
    RCPtr<StreamProbe> probe = RenderingProbe(device, 64);
    ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
    PumpAndWait(*probe, 4);

    // The worker stalls inside a period while the card plays on: periods are lost and the render
    // queue runs dry.
    probe->HoldNext();
    bench->Pump(1);
    ASSERT_TRUE(probe->WaitHeld());
    bench->Pump(6);
    probe->ReleaseHeld();
    ASSERT_TRUE(Eventually([&] { return device->GetCaptureOverrunCount() > 0; }));
    const int periods = probe->mPeriods.load();
    ASSERT_TRUE(Eventually([&] { return probe->mLate.load() > 0; }));

    // From then on one period is written per period: after at most one more late period the
    // stream plays again and stays playing.
    PumpAndWait(*probe, 2);
    const int late = probe->mLate.load();
    PumpAndWait(*probe, 6);
    EXPECT_EQ(probe->mLate.load(), late);
    const int captured = probe->CapturedFrames();
    ASSERT_GE(captured, kPeriod);
    bool sounding = false;
    for (int i = captured - kPeriod; i < captured; ++i)
        sounding = sounding || probe->Captured()[static_cast<std::size_t>(i)] != 0.0f;
    EXPECT_TRUE(sounding) << "periods handed on after the stall: " << probe->mPeriods.load() - periods;
    Shutdown(device);
}

TEST_F(AudioDeviceTest, WritesAreLimitedToTheQueuesRoom)
{
    RCPtr<LAudioDevice> device = OpenDevice();
    ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
    QZ::AudioBufferArray frames;
    RCPtr<QZ::LIBuffer> buffer;
    QZ::LByteBuffer::Create(buffer, 4 * kPeriod * sizeof(float));
    frames.Append(buffer);
    EXPECT_EQ(device->WriteRenderSamples(0, 3 * kPeriod, frames), 2 * kPeriod);
    EXPECT_EQ(device->WriteRenderSamples(0, kPeriod, frames), 0);
    // A source shorter than asked is cut at its end (asserted), never read past it.
    bench->Pump(1);
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(device->WriteRenderSamples(4 * kPeriod - 10, kPeriod, frames), kPeriod);
    EXPECT_TRUE(asserts.Fired(LAudioDevice::kSourcePath, LAudioDevice::kCopyRoomLine));
    Shutdown(device);
}

TEST_F(AudioDeviceTest, MasksPickChannelsOfADeviceThatOpensThemAll)
{
    bench->SetOpensAllChannels(QZSim::kRoutingInterfaceName, true);
    bench->SetRoutes({Cable(QZSim::kRoutingInterfaceName, 0, QZSim::kRoutingInterfaceName, 1),
        Cable(QZSim::kRoutingInterfaceName, 2, QZSim::kRoutingInterfaceName, 3),
        Cable(QZSim::kRoutingInterfaceName, 1, QZSim::kRoutingInterfaceName, 0),
        Cable(QZSim::kRoutingInterfaceName, 3, QZSim::kRoutingInterfaceName, 2)});
    RCPtr<LAudioDevice> device = OpenDevice(kRouting);
    RCPtr<StreamProbe> probe(new StreamProbe(8 * kPeriod, 2, 8 * kPeriod));
    probe->RenderTo(device.Get(), kPeriod, 1, true);
    device->SetCallbackReceiver(probe);
    // capture inputs 1 and 3 of the eight, render to outputs 0 and 2 of the four
    ASSERT_EQ(device->Start(0xA, 0x5, kPeriod, 2), 0);
    PumpAndWait(*probe, 4);
    for (int i = 0; i < 3 * kPeriod; ++i)
    {
        ASSERT_EQ(probe->Captured(0)[static_cast<std::size_t>(kPeriod + i)], RampValue(i)) << i;
        ASSERT_EQ(probe->Captured(1)[static_cast<std::size_t>(kPeriod + i)], 2.0f * RampValue(i)) << i;
    }
    Shutdown(device);
}

TEST_F(AudioDeviceTest, RingCountersWrapWithoutAJump)
{
    struct Step
    {
        std::int32_t count;
        std::uint32_t ringLength;
        std::int32_t next;
    };
    for (const Step& s : {Step{0x7FFFFFF, 2, 0}, Step{0x7FFFFFF, 3, 2}, Step{0x7FFFFFF, 5, 3}, Step{41, 2, 42}})
        EXPECT_EQ(LAudioDevice::NextRingCount(s.count, s.ringLength), s.next) << s.count << " ring " << s.ringLength;
    EXPECT_EQ(LAudioDevice::RingDistance(0, 0x7FFFFFF, 2), 1u);
    EXPECT_EQ(LAudioDevice::RingDistance(3, 0x7FFFFFE, 5), 2u); // 0x7FFFFFE, 0x7FFFFFF, then 0x8000000 % 5

    // Streaming across the wrap hands every period on, in order, for odd and even rings.
    for (unsigned ringLength : {2u, 3u, 5u})
    {
        SCOPED_TRACE(ringLength);
        RCPtr<LAudioDevice> device = OpenDevice();
        RCPtr<StreamProbe> probe = RenderingProbe(device, 8);
        device->StartRingCountersAt(0x7FFFFFE);
        ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, ringLength), 0);
        PumpAndWait(*probe, 6, device.Get());
        EXPECT_EQ(device->GetCaptureOverrunCount(), 0);
        EXPECT_EQ(probe->mLate.load(), 0);
        ExpectRampOnePeriodLater(*probe, 5 * kPeriod);
        Shutdown(device);
    }
}

TEST_F(AudioDeviceTest, AWorkerAWholeRingBehindSkipsToTheNewestAndCountsTheLostPeriods)
{
    RCPtr<LAudioDevice> device = OpenDevice();
    RCPtr<StreamProbe> probe = ListeningProbe(device);
    ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
    probe->HoldNext();
    bench->Pump(1);
    ASSERT_TRUE(probe->WaitHeld());
    QZTest::StderrCapture err;
    bench->Pump(4); // the audio thread goes twice round the ring of two
    probe->ReleaseHeld();
    ASSERT_TRUE(Eventually([&] { return probe->mPeriods.load() == 2; }));
    ASSERT_TRUE(Eventually([&] { return device->GetCaptureOverrunCount() == 4; }));
    EXPECT_NE(err.Stop().find("LAudioDevice::Run capture overrun"), std::string::npos);
    // the one handed on after the gap is the newest
    bench->Pump(1);
    ASSERT_TRUE(Eventually([&] { return probe->mPeriods.load() == 3; }));
    EXPECT_EQ(device->GetCaptureOverrunCount(), 4);
    Shutdown(device);
}

TEST_F(AudioDeviceTest, PeriodsStoredBeforeStopGoToTheReceiverStillSet)
{
    for (bool clearReceiver : {false, true})
    {
        SCOPED_TRACE(clearReceiver ? "receiver cleared" : "receiver kept");
        RCPtr<LAudioDevice> device = OpenDevice();
        RCPtr<StreamProbe> probe = ListeningProbe(device);
        ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
        probe->HoldNext();
        bench->Pump(1);
        ASSERT_TRUE(probe->WaitHeld());
        bench->Pump(1); // stored while the worker is held
        if (clearReceiver)
            device->SetCallbackReceiver(RCPtr<QZ::LAudioDeviceCallbackReceiver>());
        device->Stop();
        probe->ReleaseHeld();
        const int expected = clearReceiver ? 1 : 2;
        ASSERT_TRUE(Eventually([&] { return probe->mPeriods.load() == expected; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(probe->mPeriods.load(), expected);
        EXPECT_EQ(device->GetCaptureOverrunCount(), 0);
        device->Close();
    }
}

TEST_F(AudioDeviceTest, ReceiversReplacedWhileStreamingAreHeldByWhoeverCallsThem)
{
    bench = QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::RealTime);
    RCPtr<LAudioDevice> device = OpenDevice();
    ASSERT_EQ(device->Start(0x3, 0xF, 128, 2), 0);
    std::atomic<int> handed{0};
    for (int i = 0; i < 300; ++i)
    {
        RCPtr<StreamProbe> probe(new StreamProbe(0, 0, 0));
        device->SetCallbackReceiver(probe);
        probe = RCPtr<StreamProbe>(); // the device's reference is now the only one
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        handed += 1;
    }
    Shutdown(device);
    EXPECT_EQ(handed.load(), 300);
}

// Whether the worker keeps up on the real-time clock depends on the machine's load (a sanitizer
// build on a busy machine loses periods), so only the hand-over and the stop are checked here.
TEST_F(AudioDeviceTest, OnTheRealTimeClockAnotherThreadStopsAndCloses)
{
    bench = QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::RealTime);
    bench->SetRoutes({Cable(QZSim::kUnitCardName, 0, QZSim::kUnitCardName, 0)});
    RCPtr<LAudioDevice> device = OpenDevice();
    RCPtr<StreamProbe> probe(new StreamProbe(0, 4, 400 * 1024));
    probe->RenderTo(device.Get(), 1024, 2, true);
    device->SetCallbackReceiver(probe);
    ASSERT_EQ(device->Start(0x3, 0xF, 1024, 4), 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::thread stopper([&] {
        device->Stop();
        device->Close();
    });
    stopper.join();
    EXPECT_FALSE(bench->IsRunning(QZSim::kUnitCardName));
    EXPECT_GT(probe->mPeriods.load(), 0);
    // Periods the audio thread stored before the stop still go to the receiver (a worker behind
    // on a loaded machine hands them on after the stop returned): at most the ring of four, and
    // then none.
    const int atStop = probe->mPeriods.load();
    int periods = atStop;
    ASSERT_TRUE(Eventually([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int now = probe->mPeriods.load();
        const bool settled = now == periods;
        periods = now;
        return settled;
    }));
    EXPECT_LE(periods, atStop + 4);
    device->SetCallbackReceiver(RCPtr<QZ::LAudioDeviceCallbackReceiver>());
}

TEST_F(AudioDeviceTest, TheStreamingPathAllocatesNothing)
{
    if (!QZTest::CanCountAllocations())
        GTEST_SKIP() << "needs a sanitizer build for the allocation hooks";
    RCPtr<LAudioDevice> device = OpenDevice();
    RCPtr<StreamProbe> probe(new StreamProbe(32 * kPeriod, 4, 32 * kPeriod));
    probe->ReserveFirstSamples(64);
    probe->RenderTo(device.Get(), kPeriod, 1, true);
    device->SetCallbackReceiver(probe);
    ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
    PumpAndWait(*probe, 2);
    // the audio callback, the worker's hand-on and the receiver's writes, period after period
    const int allocations = QZTest::AllocationsDuring([&] { PumpAndWait(*probe, 16); });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(probe->mLate.load(), 0);
    Shutdown(device);
}

TEST_F(AudioDeviceTest, ReleasingTheLastReferenceStopsTheWorkerWithoutLeftReferences)
{
    QZTest::AssertionRecorder asserts;
    {
        RCPtr<LAudioDevice> device = OpenDevice();
        RCPtr<StreamProbe> probe(new StreamProbe(0, 0, 0));
        device->SetCallbackReceiver(probe);
        ASSERT_EQ(device->Start(0x3, 0xF, kPeriod, 2), 0);
        PumpAndWait(*probe, 3);
        EXPECT_EQ(probe->RefCount.Get(), 2);
    }
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

} // namespace
