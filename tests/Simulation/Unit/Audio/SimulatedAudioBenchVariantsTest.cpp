// The simulated cards' variants the routing tests need: a card without some buffer sizes, a card
// with fewer channels, a card whose clock runs fast or slow, and the tap of what a card captured.

#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include "QZFramework/MidiAndAudio/Audio/JuceAudioDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using QZSim::SimulatedAudioBench;

namespace {

// Writes a counting ramp on every output and keeps what its first input captured.
struct Loop : QZ::AudioIODeviceCallback
{
    // Writes a ramp that keeps counting across calls, because rendered carries on from one period
    // to the next. Sample index 1234 becomes (1234 % 1000) * 1e-3 = 0.234, so each output stays in
    // 0 .. 0.999.
    void ProcessAudioIO(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
        int numSamples) override
    {
        for (int c = 0; c < numOutputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputs[c][i] = static_cast<float>((rendered + i) % 1000) * 1e-3f;
        rendered += numSamples;
        // A card opened without capture channels passes no inputs, so inputs[0] is read only when
        // at least one exists.
        if (numInputs > 0)
            captured.insert(captured.end(), inputs[0], inputs[0] + numSamples);
    }
    void OnAudioDeviceStarting() override {}
    void OnAudioDeviceStopped() override {}
    void OnAudioDeviceError(const QZ::String&) override {}

    long rendered = 0;
    std::vector<float> captured;
};

// May return null. Each caller checks the result before using it.
std::unique_ptr<QZ::AudioIODevice> Create(JuceAudioIODeviceType& type, const char* card)
{
    return std::unique_ptr<QZ::AudioIODevice>(type.CreateDevice(QZ::AudioDeviceID(QZ::String(card), QZ::kAudioTypeALSA)));
}

} // namespace

// The card offers 256 and 512 but is asked for 128. Open must still succeed and fall back to the
// bench's default size instead of failing or using 128.
TEST(SimulatedAudioBenchVariants, ACardWithoutTheAskedBufferSizeRunsAtItsDefault)
{
    auto bench = QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped);
    bench->SetOfferedBufferSizes(QZSim::kGadgetCardName, {256, 512});
    JuceAudioIODeviceType type;
    auto device = Create(type, QZSim::kGadgetCardName);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetAvailableBufferSizes().GetCount(), 2u);
    // The channel arguments are bit masks: 3 selects channels 0 and 1.
    ASSERT_TRUE(device->Open(3, 3, 44100.0, 128).IsEmpty());
    EXPECT_EQ(device->GetCurrentBufferSizeSamples(), SimulatedAudioBench::kDefaultBufferSize);
}

TEST(SimulatedAudioBenchVariants, ACardCanHaveFewerChannelsButNeverMore)
{
    auto bench = QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped);
    JuceAudioIODeviceType type;
    struct Case
    {
        int render, capture;
        unsigned expectRender, expectCapture;
    };
    // The last case asks for 9 channels each way and gets 2, so a requested count is capped. The
    // second case shows that zero render channels is allowed.
    for (const Case& c : {Case{1, 1, 1, 1}, Case{0, 2, 0, 2}, Case{9, 9, 2, 2}})
    {
        bench->SetChannelCounts(QZSim::kGadgetCardName, c.render, c.capture);
        // A new device is created after each SetChannelCounts, so the names reflect that
        // iteration's counts.
        auto device = Create(type, QZSim::kGadgetCardName);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->GetOutputChannelNames().GetCount(), c.expectRender);
        EXPECT_EQ(device->GetInputChannelNames().GetCount(), c.expectCapture);
    }
}

TEST(SimulatedAudioBenchVariants, ASkewedCardDeliversPeriodsThatMuchMoreOrLessOften)
{
    for (double ppm : {10000.0, -10000.0})
    {
        // A fresh bench for each sign keeps the first skew from carrying into the second run.
        auto bench = QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped);
        bench->SetClockSkew(QZSim::kGadgetCardName, ppm);
        JuceAudioIODeviceType type;
        auto unit = Create(type, QZSim::kUnitCardName);
        auto gadget = Create(type, QZSim::kGadgetCardName);
        ASSERT_TRUE(unit->Open(3, 3, 44100.0, 128).IsEmpty());
        ASSERT_TRUE(gadget->Open(3, 3, 44100.0, 128).IsEmpty());
        Loop a, b;
        unit->Start(&a);
        gadget->Start(&b);
        bench->Pump(2000);
        const double unitPeriods = static_cast<double>(bench->GetDeliveredPeriods(QZSim::kUnitCardName));
        const double gadgetPeriods = static_cast<double>(bench->GetDeliveredPeriods(QZSim::kGadgetCardName));
        // With ±10000 ppm (±1%), the gadget delivers about 2020 or 1980 periods against the unit's
        // 2000. That gives a ratio of 1.01 or 0.99, within 0.001.
        EXPECT_NEAR(gadgetPeriods / unitPeriods, 1.0 + ppm * 1e-6, 0.001) << ppm;
        unit->Stop();
        gadget->Stop();
    }
}

TEST(SimulatedAudioBenchVariants, TheTapReturnsTheLastFramesACardCaptured)
{
    auto bench = QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped);
    JuceAudioIODeviceType type;
    auto gadget = Create(type, QZSim::kGadgetCardName);
    ASSERT_TRUE(gadget->Open(3, 3, 44100.0, 256).IsEmpty());
    Loop loop;
    gadget->Start(&loop);
    bench->Pump(10);
    gadget->Stop();
    // The last 1000 frames the callback saw must match the tap's last 1000 frames for channel 0.
    const std::vector<float> tail(loop.captured.end() - 1000, loop.captured.end());
    EXPECT_EQ(bench->GetCapturedFrames(QZSim::kGadgetCardName, 0, 1000), tail);
    EXPECT_TRUE(bench->GetCapturedFrames(QZSim::kGadgetCardName, 5, 10).empty());
    EXPECT_TRUE(bench->GetCapturedFrames("no such card", 0, 10).empty());
    // Ten periods of 256 give 2560 captured frames. Asking for 3000 reaches 440 frames before the
    // card started, and that first frame must read as zero.
    const std::vector<float> early = bench->GetCapturedFrames(QZSim::kGadgetCardName, 0, 3000);
    EXPECT_EQ(early.front(), 0.0f); // before the card's first frame
}
