// The board's ALSA device type against the sound-card stand-in: probing, parameter setup, the
// special cards' capture and playback, the audio thread and closing it, and the device lists.
#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include "modules/juce_audio_devices/native/juce_linux_ALSA.h"
#include "Simulation/Alsa/FakeAlsaIo.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using QZ::Simulation::FakeAlsaIo;
using juce::uint32;

namespace
{

// The capture tests expect this card's 32-bit words to come back rearranged per program channel;
// it is also one of the special ids.
const char* const packedId = "hw:CARD=KU80,DEV=0";
// Probing lists half of this card's hardware rates, and setup runs it at twice the requested rate
// and period.
const char* const doubleRateId = "hw:CARD=WT62,DEV=0";
// A card outside the special ids: its rates are listed as probed and its inputs are capped at 32.
const char* const plainId = "hw:CARD=PCH,DEV=0";
// The ids that probing gives four inputs and whose capture keeps a four-channel request over two
// hardware channels; ids match only in this exact case.
const char* const specialIds[] = { "hw:CARD=KU80,DEV=0", "hw:CARD=WT63,DEV=0", "hw:CARD=WT62,DEV=0", "hw:CARD=WY70,DEV=0" };

constexpr auto capture = SND_PCM_STREAM_CAPTURE;
constexpr auto playback = SND_PCM_STREAM_PLAYBACK;

/** Installs a fresh stand-in for the test's lifetime. */
class BoardAlsa : public ::testing::Test
{
protected:
    BoardAlsa()   { renewCards(); }
    ~BoardAlsa() override   { juce::LinuxAlsaIo::setFactory ({}); }

    /** A fresh stand-in for the devices made from now on (one per case of a table). */
    void renewCards()
    {
        fake = std::make_shared<FakeAlsaIo>();
        juce::LinuxAlsaIo::setFactory ([f = fake] { return f; });
    }

    // With no arguments this gives rates 48000 and 96000, two channels and signed 32-bit
    // little-endian samples; config ({ 96000, 192000 }) changes only the rates.
    FakeAlsaIo::PcmConfig config (std::vector<unsigned> rates = { 48000, 96000 }, unsigned maxChannels = 2,
                                  std::vector<snd_pcm_format_t> formats = { SND_PCM_FORMAT_S32_LE })
    {
        FakeAlsaIo::PcmConfig c;
        c.rates = std::move (rates);
        c.maxChannels = maxChannels;
        c.formats = std::move (formats);
        return c;
    }

    /** A device with both directions of one id. */
    void addCard (const char* id, FakeAlsaIo::PcmConfig c)
    {
        // Both directions get the same configuration.
        fake->addPcm (id, capture, c);
        fake->addPcm (id, playback, c);
    }

    /** Runs until the condition holds; false if it never does (a safety limit, not a timing check). */
    static bool eventually (const std::function<bool()>& condition)
    {
        // At most 20000 sleeps of 1 ms, about 20 s; the final check reports whether the condition
        // holds after the last sleep.
        for (int i = 0; i < 20000 && ! condition(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return condition();
    }

    std::shared_ptr<FakeAlsaIo> fake;
};

float int32ToFloat (uint32 word)
{
    // The word is read as signed and divided by 2^31, so 0x40000000 gives 0.5 and 0x80000000 gives
    // -1.0.
    return (float) ((double) (juce::int32) word / 2147483648.0);
}

/** Packs little-endian 32-bit words the way a card delivers them. */
std::vector<juce::uint8> bytesOf (const std::vector<uint32>& words)
{
    // Four bytes per word, copied as the words lie in memory.
    std::vector<juce::uint8> bytes (words.size() * 4);
    std::memcpy (bytes.data(), words.data(), bytes.size());
    return bytes;
}

/** Records what the audio thread hands its callback. */
class RecordingCallback : public juce::AudioIODeviceCallback
{
public:
    // Saves the inputs of the first call only and fills every output with outputLevel, so the test
    // can find that level in what the card played.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // The audio thread runs this while the test thread reads the fields, so every access to
        // them takes this lock.
        std::lock_guard<std::mutex> sl (lock);

        // Post-increment compares before counting, so only the first call's inputs are copied.
        if (calls++ == 0)
            for (int c = 0; c < numInputs; ++c)
                firstInputs.emplace_back (inputs[c], inputs[c] + numSamples);

        inputCount = numInputs;

        for (int c = 0; c < numOutputs; ++c)
            std::fill (outputs[c], outputs[c] + numSamples, outputLevel);

        // Wakes waitForCalls to re-check its count.
        changed.notify_all();
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override   { ++starts; }
    void audioDeviceStopped() override                             { ++stops; }

    // The predicate is re-checked on every wake-up; false means fewer than n calls arrived within
    // 20 s.
    bool waitForCalls (int n)
    {
        std::unique_lock<std::mutex> sl (lock);
        return changed.wait_for (sl, std::chrono::seconds (20), [&] { return calls >= n; });
    }

    int callCount()   { std::lock_guard<std::mutex> sl (lock); return calls; }

    std::mutex lock;
    std::condition_variable changed;
    int calls = 0, inputCount = 0;
    std::vector<std::vector<float>> firstInputs;
    float outputLevel = 0.25f;
    // Start and stop are counted without the lock, so these counters are atomic for the test
    // thread to read.
    std::atomic<int> starts { 0 }, stops { 0 };
};

} // namespace

//==============================================================================
TEST_F (BoardAlsa, ProbeListsHalfTheHardwareRatesOfDoubleRateCards)
{
    // Each case pairs a card's hardware rates with the rates the probe should list.
    struct Case { const char* id; std::vector<unsigned> hardwareRates; juce::Array<double> listed; };
    // The double-rate card lists 96000 and 192000 as 48000 and 96000, the WY70 card halves 44100
    // to 22050, the plain card lists its rates unchanged, and a lower-case wt62 is not treated as
    // the double-rate card.
    const Case cases[] = {
        { doubleRateId,         { 96000, 192000 },        { 48000.0, 96000.0 } },
        { "hw:CARD=WY70,DEV=0", { 44100, 88200, 96000 },  { 22050.0, 44100.0, 48000.0 } },
        { plainId,              { 44100, 48000 },         { 44100.0, 48000.0 } },
        { "hw:CARD=wt62,DEV=0", { 96000 },                { 96000.0 } },      // ids match case-sensitively
    };

    for (auto& c : cases)
    {
        addCard (c.id, config (c.hardwareRates));
        unsigned minOut, maxOut, minIn, maxIn;
        juce::Array<double> rates;
        juce::getALSADeviceProperties (c.id, minOut, maxOut, minIn, maxIn, rates, true, true);

        EXPECT_EQ (rates, c.listed) << c.id;
        // Probing opens playback non-blocking, unlike the blocking open used for setParameters
        // below.
        EXPECT_EQ (fake->openMode (c.id, playback), SND_PCM_NONBLOCK) << c.id;
    }
}

TEST_F (BoardAlsa, ProbeGivesSpecialCardsFourInputsAndClampsOthersTo32)
{
    for (auto* id : specialIds)
    {
        // However many capture channels the card offers, 2 or 8, a special card reports exactly
        // four inputs.
        for (unsigned cardMax : { 2u, 8u })
        {
            fake->addPcm (id, capture, config ({ 48000 }, cardMax));
            fake->addPcm (id, playback, config ({ 48000 }, 6));
            unsigned minOut, maxOut, minIn, maxIn;
            juce::Array<double> rates;
            juce::getALSADeviceProperties (id, minOut, maxOut, minIn, maxIn, rates, true, true);

            EXPECT_EQ (maxIn, 4u) << id << " " << cardMax;
            EXPECT_EQ (minIn, 1u) << id;
            EXPECT_EQ (maxOut, 6u) << id << ": the playback range stays as probed";
        }
    }

    // Only a capture PCM exists for this card, with 10000 channels; the probe caps it at 32 and
    // still lists 48000.
    fake->addPcm (plainId, capture, config ({ 48000 }, 10000));
    unsigned minOut, maxOut, minIn, maxIn;
    juce::Array<double> rates;
    juce::getALSADeviceProperties (plainId, minOut, maxOut, minIn, maxIn, rates, false, true);
    EXPECT_EQ (maxIn, 32u);
    EXPECT_EQ (rates, juce::Array<double> ({ 48000.0 }));
}

TEST_F (BoardAlsa, OpenReportsWhyAPcmDoesNotOpen)
{
    struct Case { int error; bool forInput; juce::String expected; };
    // Busy and missing devices get their own wording; any other error names the direction and
    // appends snd_strerror's text and the code, -EIO giving " (-5)".
    const Case cases[] = {
        { -EBUSY,  true,  "The device \"hw:CARD=PCH,DEV=0\" is busy (another application is using it)." },
        { -ENOENT, false, "The device \"hw:CARD=PCH,DEV=0\" is not available." },
        { -EIO,    true,  juce::String ("Could not open input device \"hw:CARD=PCH,DEV=0\": ") + snd_strerror (-EIO) + " (-5)" },
        { -EIO,    false, juce::String ("Could not open output device \"hw:CARD=PCH,DEV=0\": ") + snd_strerror (-EIO) + " (-5)" },
    };

    for (auto& c : cases)
    {
        // Each case re-adds the card with a different open error.
        auto cfg = config();
        cfg.openError = c.error;
        addCard (plainId, cfg);

        juce::ALSADevice device (plainId, c.forInput);
        EXPECT_EQ (device.error, c.expected);
        EXPECT_FALSE (device.isOpen());
        // A device that failed to open also refuses setParameters.
        EXPECT_FALSE (device.setParameters (48000, 2, 128));
    }
}

//==============================================================================
TEST_F (BoardAlsa, ParametersRunDoubleRateCardsAtTwiceTheRateAndPeriod)
{
    // Asking for 48000 and a period of 128 on the double-rate card must give a hardware rate of
    // 96000 and a period of 256.
    addCard (doubleRateId, config());
    juce::ALSADevice device (doubleRateId, false);

    ASSERT_TRUE (device.setParameters (48000, 2, 128)) << device.error;
    const auto state = fake->state (doubleRateId, playback);

    // Mode 0 means the device opens blocking, unlike the probe.
    EXPECT_EQ (state.mode, 0) << "opened blocking";
    EXPECT_EQ (state.hw.rate, 96000u);
    EXPECT_EQ (state.hw.periodSize, 256u);
    EXPECT_EQ (state.hw.periods, 4u);
    EXPECT_EQ (state.hw.channels, 2u);
    // Three periods of 128, counted at the program's 48000 rather than the hardware's 96000, which
    // would give 768.
    EXPECT_EQ (device.latency, 3 * 128) << "in frames at the program's rate";

    EXPECT_TRUE (state.sw.applied);
    // Four periods of 256 frames, 1024, so a write waits until the whole hardware buffer is free.
    EXPECT_EQ (state.sw.availMin, 4u * 256u);
    EXPECT_EQ (state.sw.periodEvent, 1);
    EXPECT_EQ (state.sw.silenceThreshold, 0u);
    // Silence size and stop threshold both sit at the boundary, while the start threshold is one
    // hardware period.
    EXPECT_EQ (state.sw.silenceSize, state.sw.boundary);
    EXPECT_EQ (state.sw.startThreshold, 256u);
    EXPECT_EQ (state.sw.stopThreshold, state.sw.boundary);
    EXPECT_NE (state.sw.boundary, 0u);

    // A PCM descriptor plus one spare, two in all.
    EXPECT_EQ (device.getPollDescriptors().size(), 2u) << "the PCM's descriptor and the spare one";
}

TEST_F (BoardAlsa, ParametersKeepRequestedChannelsOfSpecialCaptureOverTwoHardwareChannels)
{
    for (auto* id : specialIds)
    {
        // Each card offers at most two channels; the four requested are remembered while only two
        // run.
        fake->addPcm (id, capture, config());
        juce::ALSADevice device (id, true);

        ASSERT_TRUE (device.setParameters (48000, 4, 128)) << id << ": " << device.error;
        EXPECT_EQ (fake->state (id, capture).hw.channels, 2u) << id;
        EXPECT_EQ (device.requestedChannels, 4) << id;
        EXPECT_EQ (device.numChannelsRunning, 2) << id;
    }

    // Not for playback, and not for other cards.
    fake->addPcm (packedId, playback, config ({ 48000 }, 4));
    // On playback the packed card runs all four requested channels on the hardware.
    juce::ALSADevice out (packedId, false);
    ASSERT_TRUE (out.setParameters (48000, 4, 128)) << out.error;
    EXPECT_EQ (fake->state (packedId, playback).hw.channels, 4u);
}

TEST_F (BoardAlsa, ParametersReportFailuresOfTheSetup)
{
    {
        auto cfg = config();
        // A failing hardware apply surfaces snd_strerror's text as the device's error.
        cfg.hwApplyError = -EINVAL;
        fake->addPcm (plainId, playback, cfg);
        juce::ALSADevice device (plainId, false);
        EXPECT_FALSE (device.setParameters (48000, 2, 128));
        EXPECT_EQ (device.error, juce::String (snd_strerror (-EINVAL)));
    }
    {
        auto cfg = config();
        // When the query of the PCM's configurations fails, the error is this fixed text rather
        // than snd_strerror's.
        cfg.hwParamsAnyError = -EINVAL;
        fake->addPcm (plainId, playback, cfg);
        juce::ALSADevice device (plainId, false);
        EXPECT_FALSE (device.setParameters (48000, 2, 128));
        EXPECT_EQ (device.error, "Broken configuration for this PCM: no configurations available");
    }
    {
        // A card offering only mu-law has no usable format, so setup fails with its own message.
        fake->addPcm (plainId, playback, config ({ 48000 }, 2, { SND_PCM_FORMAT_MU_LAW }));
        juce::ALSADevice device (plainId, false);
        EXPECT_FALSE (device.setParameters (48000, 2, 128));
        EXPECT_EQ (device.error, "device doesn't support a compatible PCM format");
    }
    {
        // Neither query of the negotiated periods answers: no latency, but the device works.
        auto cfg = config();
        // Failed period and descriptor queries leave latency at 0 and no descriptors, but
        // setParameters still succeeds.
        cfg.failPeriodQueries = true;
        cfg.failPollDescriptors = true;
        fake->addPcm (plainId, playback, cfg);
        juce::ALSADevice device (plainId, false);
        EXPECT_TRUE (device.setParameters (48000, 2, 128)) << device.error;
        EXPECT_EQ (device.latency, 0);
        EXPECT_TRUE (device.getPollDescriptors().empty());
    }
}

//==============================================================================
TEST_F (BoardAlsa, PlaybackUpsamplesDoubleRateBlocksToTwiceTheFrames)
{
    // Float samples let the test compare played values directly; the request for 48000 runs this
    // card at 96000.
    auto cfg = config ({ 96000 }, 2, { SND_PCM_FORMAT_FLOAT_LE });
    cfg.autoConsume = true;
    fake->addPcm (doubleRateId, playback, cfg);
    juce::ALSADevice device (doubleRateId, false);
    ASSERT_TRUE (device.setParameters (48000, 2, 128)) << device.error;

    juce::AudioBuffer<float> block (2, 128);
    block.clear (1, 0, 128);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 128);

    // Four blocks of 128 become 4 × 256 = 1024 hardware frames.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (device.writeToOutputDevice (block, 128));

    EXPECT_EQ (fake->framesWritten (doubleRateId), 4u * 256u);

    const auto played = fake->playedAs<float> (doubleRateId);
    // Two interleaved channels, so 1024 frames give 2048 floats.
    ASSERT_EQ (played.size(), 4u * 256u * 2u);

    // Interleaved left/right; the last block has long settled.
    for (size_t frame = 3 * 256; frame < 4 * 256; ++frame)
    {
        EXPECT_NEAR (played[2 * frame], 0.5f, 0.001f) << frame;
        EXPECT_EQ (played[2 * frame + 1], 0.0f) << frame;
    }

    // The first outputs are the filter's start-up from silence.
    EXPECT_FLOAT_EQ (played[0], (float) (0.5 * juce::ALSAUpsampler::coefficients[0]));
}

TEST_F (BoardAlsa, PlaybackSkipsAheadAfterTheBufferHasDrained)
{
    // Period 128: more than 3.5 periods (448 frames) free means the hardware ran dry.
    struct Case { snd_pcm_sframes_t freeFrames; std::vector<snd_pcm_uframes_t> forwards; std::vector<std::pair<int, int>> recoveries; };
    // With a period of 128, 449 free frames forward 321 and 512 forward 384, that is the free
    // frames minus one period; 448 and 128 forward nothing, and an -EPIPE from avail is recovered
    // with 0 as the second argument.
    const Case cases[] = {
        { 448,     {},          {} },
        { 449,     { 321 },     {} },
        { 512,     { 384 },     {} },
        { 128,     {},          {} },
        { -EPIPE,  {},          { { -EPIPE, 0 } } },
    };

    for (auto& c : cases)
    {
        auto cfg = config();
        cfg.autoConsume = true;
        fake->addPcm (plainId, playback, cfg);
        juce::ALSADevice device (plainId, false);
        ASSERT_TRUE (device.setParameters (48000, 2, 128));

        // The queued value is what the device's next free-space query returns.
        fake->queueAvail (plainId, playback, c.freeFrames);
        juce::AudioBuffer<float> block (2, 128);
        block.clear();
        EXPECT_TRUE (device.writeToOutputDevice (block, 128));

        EXPECT_EQ (fake->forwards (plainId, playback), c.forwards) << c.freeFrames;
        EXPECT_EQ (fake->recoveries (plainId, playback), c.recoveries) << c.freeFrames;
        renewCards();
    }
}

TEST_F (BoardAlsa, PlaybackRecoversWriteErrorsSilently)
{
    auto cfg = config();
    cfg.autoConsume = true;
    fake->addPcm (plainId, playback, cfg);
    juce::ALSADevice device (plainId, false);
    ASSERT_TRUE (device.setParameters (48000, 2, 128));
    juce::AudioBuffer<float> block (2, 128);
    block.clear();

    // An -EPIPE write is recovered, counted as one underrun, and the write still reports success.
    fake->queueWriteResult (plainId, -EPIPE);
    EXPECT_TRUE (device.writeToOutputDevice (block, 128));
    EXPECT_EQ (device.underrunCount, 1);

    fake->queueWriteResult (plainId, -EIO);
    // When recovery also fails, the write returns false.
    fake->queueRecoverResult (plainId, playback, -EIO);
    EXPECT_FALSE (device.writeToOutputDevice (block, 128)) << "an unrecoverable write fails";

    // Both write errors were recovered with 1 as the second argument, unlike the avail path's 0.
    const std::vector<std::pair<int, int>> expected { { -EPIPE, 1 }, { -EIO, 1 } };
    EXPECT_EQ (fake->recoveries (plainId, playback), expected);
}

//==============================================================================
TEST_F (BoardAlsa, CaptureUnpacksPackedCardsInBothAccessModes)
{
    // Each pass offers only one access mode, so the device must use that mode.
    for (bool interleaved : { true, false })
    {
        auto cfg = config();
        cfg.interleaved = interleaved;
        cfg.nonInterleaved = ! interleaved;
        fake->addPcm (packedId, capture, cfg);
        juce::ALSADevice device (packedId, true);
        // Four program channels over the card's two hardware channels, with a period of four
        // frames.
        ASSERT_TRUE (device.setParameters (48000, 4, 4)) << device.error;

        // Eight words make four frames of two hardware channels.
        const std::vector<uint32> words = { 0x123456abu, 0xcdef0123u,   0u, 0u,
                                            0x7fffff00u, 0x00000000u,   0x80000000u, 0xfff7ff00u };
        const auto bytes = bytesOf (words);
        fake->queueCapture (packedId, bytes.data(), bytes.size());

        juce::AudioBuffer<float> in (4, 4);
        ASSERT_TRUE (device.readFromInputDevice (in, 4));

        // One row per program channel and one column per frame; rows 2 and 3 carry the same words.
        const uint32 expected[4][4] = {
            { 0xabcde000u, 0u, 0x00000000u, 0x00fff000u },
            { 0xf0123000u, 0u, 0x00000000u, 0x7ff00000u },
            { 0x12345600u, 0u, 0x7fffff00u, 0x80000000u },
            { 0x12345600u, 0u, 0x7fffff00u, 0x80000000u },
        };

        // Comparing through int32ToFloat keeps the float check exact.
        for (int c = 0; c < 4; ++c)
            for (int f = 0; f < 4; ++f)
                EXPECT_FLOAT_EQ (in.getSample (c, f), int32ToFloat (expected[c][f]))
                    << (interleaved ? "interleaved" : "non-interleaved") << " channel " << c << " frame " << f;

        // Renewing lets the next pass add the card with the other access mode.
        renewCards();
    }
}

TEST_F (BoardAlsa, CaptureSplitsDoubleRateCardsByTag)
{
    fake->addPcm (doubleRateId, capture, config());
    juce::ALSADevice device (doubleRateId, true);
    ASSERT_TRUE (device.setParameters (48000, 4, 4)) << device.error;
    // Capture also runs at twice the requested rate.
    EXPECT_EQ (fake->state (doubleRateId, capture).hw.rate, 96000u);

    // 4 samples per channel: 8 hardware frames of 2 words, tags 2, 3, 0, 1 repeating.
    std::vector<uint32> words;

    // Each word carries its tag in the low byte; for tag 2 and sample 0 the top byte is 2 × 0x10 +
    // 1 = 0x21, giving 0x21123402.
    for (uint32 s = 0; s < 4; ++s)
        for (uint32 tag : { 2u, 3u, 0u, 1u })
            words.push_back (((tag * 0x10u + s + 1u) << 24) | 0x00123400u | tag);

    const auto bytes = bytesOf (words);
    fake->queueCapture (doubleRateId, bytes.data(), bytes.size());

    juce::AudioBuffer<float> in (4, 4);
    ASSERT_TRUE (device.readFromInputDevice (in, 4));

    // Channel c receives the words tagged c in order, with the tag byte cleared: 0x21123402
    // arrives on channel 2, sample 0, as 0x21123400.
    for (uint32 c = 0; c < 4; ++c)
        for (uint32 s = 0; s < 4; ++s)
            EXPECT_FLOAT_EQ (in.getSample ((int) c, (int) s), int32ToFloat (((c * 0x10u + s + 1u) << 24) | 0x00123400u))
                << "channel " << c << " sample " << s;
}

TEST_F (BoardAlsa, CaptureDeliversZerosAfterARecoveredReadError)
{
    fake->addPcm (plainId, capture, config());
    juce::ALSADevice device (plainId, true);
    // A period of 8 frames on two channels.
    ASSERT_TRUE (device.setParameters (48000, 2, 8));
    juce::AudioBuffer<float> in (2, 8);

    fake->queueReadResult (plainId, -EPIPE);
    // Prefilling with 0.75 shows that the zeros came from the device, not from a fresh buffer.
    juce::FloatVectorOperations::fill (in.getWritePointer (0), 0.75f, 8);
    EXPECT_TRUE (device.readFromInputDevice (in, 8));
    EXPECT_EQ (in.getMagnitude (0, 8), 0.0f) << "the zero-filled block is delivered";
    // The recovered -EPIPE counts as one overrun, and the read still reports success.
    EXPECT_EQ (device.overrunCount, 1);

    fake->queueReadResult (plainId, -EIO);
    // Recovery fails too, so the read returns false.
    fake->queueRecoverResult (plainId, capture, -EIO);
    EXPECT_FALSE (device.readFromInputDevice (in, 8));

    const std::vector<std::pair<int, int>> expected { { -EPIPE, 1 }, { -EIO, 1 } };
    EXPECT_EQ (fake->recoveries (plainId, capture), expected);
}

//==============================================================================
TEST_F (BoardAlsa, DeviceOpensSpecialChannelsInPairsWithTheDefaultBuffer)
{
    // The packed card offers two hardware channels per direction.
    addCard (packedId, config ({ 48000 }, 2));
    juce::ALSAAudioIODevice device ("card", "ALSA", packedId, packedId);

    juce::BigInteger inputs, outputs;
    // Three inputs and one output are requested; the device rounds both up to whole pairs.
    inputs.setRange (0, 3, true);     // channels 0, 1 and 2
    outputs.setBit (0);

    // A buffer size of 0 selects the default of 128.
    EXPECT_EQ (device.open (inputs, outputs, 48000, 0), "");
    EXPECT_TRUE (device.isOpen());
    EXPECT_EQ (device.getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (device.getDefaultBufferSize(), 128);
    EXPECT_EQ (device.getActiveInputChannels().toInt64(), 0b1111);
    EXPECT_EQ (device.getActiveOutputChannels().toInt64(), 0b11);
    EXPECT_EQ (device.getInputChannelNames(), juce::StringArray ({ "channel 1", "channel 2", "channel 3", "channel 4" }));

    auto* input = device.getThread().getInputDevice();
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->requestedChannels, 4);
    EXPECT_EQ (fake->state (packedId, capture).hw.channels, 2u);
    EXPECT_EQ (fake->state (packedId, capture).hw.periodSize, 128u);

    const auto calls = fake->callLog();
    // at gives the index of the first matching entry and lastAt the index of the last one; a
    // missing entry makes at return the log's size.
    const auto at = [&] (const char* what) { return std::find (calls.begin(), calls.end(), what) - calls.begin(); };
    // Opening (after the probing at construction) opens playback before capture.
    const auto lastAt = [&] (const char* what) { return calls.rend() - std::find (calls.rbegin(), calls.rend(), what) - 1; };
    // The last opens are the device's own, after the probe's opens at construction.
    EXPECT_LT (lastAt ("open hw:CARD=KU80,DEV=0 playback"), lastAt ("open hw:CARD=KU80,DEV=0 capture"));
    EXPECT_LT (at ("prepare hw:CARD=KU80,DEV=0 capture"), at ("prepare hw:CARD=KU80,DEV=0 playback"));
    // Confirms that playback was prepared at all, since a missing entry would equal the size.
    EXPECT_LT (at ("prepare hw:CARD=KU80,DEV=0 playback"), (long) calls.size());
    // The two PCMs are linked before capture is prepared.
    EXPECT_LT (at ("link hw:CARD=KU80,DEV=0 playback hw:CARD=KU80,DEV=0 capture"), at ("prepare hw:CARD=KU80,DEV=0 capture"));

    device.close();
    EXPECT_FALSE (device.getThread().isThreadRunning());
    // Closing stops the thread and leaves no handle open.
    EXPECT_EQ (fake->openHandles(), 0);
}

TEST_F (BoardAlsa, ThreadHandsUnpackedCaptureToTheCallbackAndPlaysItsOutput)
{
    auto cfg = config ({ 48000 }, 2);
    // Without automatic consumption the playback ring would fill and block the thread.
    cfg.autoConsume = true;
    addCard (packedId, cfg);
    juce::ALSAAudioIODevice device ("card", "ALSA", packedId, packedId);

    juce::BigInteger inputs, outputs;
    inputs.setRange (0, 4, true);
    outputs.setRange (0, 2, true);
    ASSERT_EQ (device.open (inputs, outputs, 48000, 16), "");

    RecordingCallback callback;
    device.start (&callback);
    // start calls audioDeviceAboutToStart once before any callback runs.
    EXPECT_EQ (callback.starts, 1);

    std::vector<uint32> words;

    // Sixteen frames of two words make exactly one period of 16.
    for (int f = 0; f < 16; ++f)
        words.insert (words.end(), { 0x123456abu, 0xcdef0123u });

    const auto bytes = bytesOf (words);
    fake->queueCapture (packedId, bytes.data(), bytes.size());

    ASSERT_TRUE (callback.waitForCalls (1));
    // Two periods, 32 frames: a silent period followed by one carrying the callback's output.
    ASSERT_TRUE (eventually ([&] { return fake->framesWritten (packedId) >= 2 * 16; }));
    device.close();

    EXPECT_EQ (callback.stops, 1);
    EXPECT_EQ (callback.callCount(), 1) << "one captured period, one callback";
    ASSERT_EQ (callback.firstInputs.size(), 4u);

    // Every captured frame holds the same two words, so each sample of a channel must equal that
    // channel's single expected value.
    const uint32 expected[] = { 0xabcde000u, 0xf0123000u, 0x12345600u, 0x12345600u };

    for (int c = 0; c < 4; ++c)
        for (float v : callback.firstInputs[(size_t) c])
            EXPECT_FLOAT_EQ (v, int32ToFloat (expected[c])) << "channel " << c;

    // One period of silence before the loop, then the callback's level.
    const auto played = fake->playedAs<juce::int32> (packedId);
    ASSERT_GE (played.size(), 2u * 16u * 2u);
    EXPECT_EQ (played[0], 0);
    // Frame 16 is the first frame from the callback; 0.25 of 2^31 is 0x20000000.
    EXPECT_NEAR (played[2 * 16], 0x20000000, 1) << "a quarter of full scale";
}

TEST_F (BoardAlsa, ThreadRestartsAfterPollTroubleWithoutLosingThePeriod)
{
    fake->addPcm (plainId, capture, config ({ 48000 }, 2));
    juce::ALSAAudioIODevice device ("card", "ALSA", plainId, "");
    juce::BigInteger inputs;
    inputs.setRange (0, 2, true);

    // An interrupted poll polls again; an error event starts the loop over (no callback).
    fake->queuePollResult (-1, EINTR);
    // The error event restarts the loop without a callback, and the empty event that follows makes
    // the thread poll again.
    fake->queueRevents (plainId, capture, POLLERR);
    fake->queueRevents (plainId, capture, 0);          // nothing to read yet: poll again

    // A period of 8 with no output device.
    ASSERT_EQ (device.open (inputs, {}, 48000, 8), "");
    RecordingCallback callback;
    device.start (&callback);

    // Sixteen words make 8 frames of two channels, each 0x40000000, which reads as 0.5.
    const std::vector<uint32> words (16, 0x40000000u);
    const auto bytes = bytesOf (words);
    fake->queueCapture (plainId, bytes.data(), bytes.size());

    ASSERT_TRUE (callback.waitForCalls (1));
    device.close();

    EXPECT_EQ (callback.callCount(), 1);
    // At least four polls: the interrupted one, the error, the empty one and the one with data.
    EXPECT_GE (fake->pollCalls(), 4);
    ASSERT_EQ (callback.firstInputs.size(), 2u);
    // The last sample of the period is checked, so no frame of it was dropped by the restarts.
    EXPECT_FLOAT_EQ (callback.firstInputs[0][7], 0.5f);
}

TEST_F (BoardAlsa, CloseWakesAThreadWaitingInPoll)
{
    fake->addPcm (plainId, capture, config ({ 48000 }, 2));
    juce::ALSAAudioIODevice device ("card", "ALSA", plainId, "");
    juce::BigInteger inputs;
    inputs.setRange (0, 2, true);
    ASSERT_EQ (device.open (inputs, {}, 48000, 8), "");

    // Closing only matters once the thread is waiting in poll.
    ASSERT_TRUE (eventually ([&] { return fake->pollCalls() > 0; }));
    const int wakeUp = device.getThread().getWakeUpDescriptor();
    ASSERT_GE (wakeUp, 0);

    device.close();

    EXPECT_FALSE (device.getThread().isThreadRunning());
    // Nothing was ever captured, so the callback never ran.
    EXPECT_EQ (device.getThread().getNumCallbacks(), 0);

    // Closed normally: the handle went with the device, after the thread had ended; and the
    // wake-up descriptor is reset for the next open.
    EXPECT_EQ (fake->callLog().back(), "close hw:CARD=PCH,DEV=0 capture");
    pollfd pfd { wakeUp, POLLIN, 0 };
    // A zero-timeout poll that returns 0 shows the descriptor is not readable after close.
    EXPECT_EQ (::poll (&pfd, 1, 0), 0);

    // And the device opens again.
    ASSERT_EQ (device.open (inputs, {}, 48000, 8), "");
    // A second poll shows the thread started again on the new open.
    ASSERT_TRUE (eventually ([&] { return fake->pollCalls() > 1; }));
    device.close();
    EXPECT_FALSE (device.getThread().isThreadRunning());
}

TEST_F (BoardAlsa, CloseClosesTheHandlesUnderAStuckWrite)
{
    // The playback ring fills, so the audio thread's write blocks.
    fake->addPcm (plainId, playback, config ({ 48000 }, 2));      // nobody consumes: the ring fills
    juce::ALSAAudioIODevice device ("card", "ALSA", "", plainId);
    juce::BigInteger outputs;
    outputs.setRange (0, 2, true);
    ASSERT_EQ (device.open ({}, outputs, 48000, 64), "");

    ASSERT_TRUE (fake->waitForBlockedWrite (plainId));
    device.close();

    EXPECT_FALSE (device.getThread().isThreadRunning());
    // The handle is closed even though the thread was stuck inside a write.
    EXPECT_TRUE (fake->state (plainId, playback).closed);
    EXPECT_EQ (fake->openHandles(), 0);
}

//==============================================================================
TEST_F (BoardAlsa, TypeListsNameHintsWithDefaultFirst)
{
    // Each hint gives an id, a description and a direction: dmix appears only among outputs,
    // dsnoop and the "Input" card only among inputs, and plughw, null and sysdefault are dropped;
    // default moves to the front.
    fake->hints = {
        { doubleRateId, "Double-rate card\nOutput and input", "" },
        { "dmix:CARD=PCH,DEV=0", "Mixer", "" },
        { "dsnoop:CARD=PCH,DEV=0", "Snooper", "" },
        { "plughw:CARD=PCH,DEV=0", "Plug", "" },
        { "default", "Default device", "" },
        { "null", "Discard", "" },
        { "sysdefault:CARD=PCH", "System default", "" },
        { "hw:CARD=MIC,DEV=0", "", "Input" },
    };
    addCard (doubleRateId, config ({ 96000, 192000 }));

    juce::ALSAAudioIODeviceType type (false, "ALSA");
    type.scanForDevices();

    EXPECT_EQ (type.getDeviceIds (false), juce::StringArray ({ "default", doubleRateId, "dmix:CARD=PCH,DEV=0" }));
    EXPECT_EQ (type.getDeviceIds (true), juce::StringArray ({ "default", doubleRateId, "dsnoop:CARD=PCH,DEV=0", "hw:CARD=MIC,DEV=0" }));
    // Description lines are joined with "; ".
    EXPECT_EQ (type.getDeviceNames (true)[1], "Double-rate card; Output and input");
    // With an empty description the id serves as the name.
    EXPECT_EQ (type.getDeviceNames (true)[3], "hw:CARD=MIC,DEV=0");
    EXPECT_EQ (type.getDefaultDeviceIndex (false), 0);

    // A device is looked up by its listed name.
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("Double-rate card; Output and input", ""));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "ALSA");
    // The device's rates are the card's 96000 and 192000 halved.
    EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> ({ 48000.0, 96000.0 }));
    // Index 1 in the output list, right after default.
    EXPECT_EQ (type.getIndexOfDevice (device.get(), false), 1);
}

TEST_F (BoardAlsa, TypeListsSoundcardsByCardAndDevice)
{
    // Card 1 with devices 0 and 2; device 2 appears only among outputs.
    FakeAlsaIo::Card card;
    card.number = 1;
    card.id = "KU80";
    card.name = "Capture card";
    card.devices.push_back ({ 0, "USB Audio", "", 1, true, true });
    card.devices.push_back ({ 2, "Monitor", "", 1, false, true });
    fake->cards = { card };

    std::unique_ptr<juce::AudioIODeviceType> type (juce::createAudioIODeviceType_ALSA_Soundcards());
    EXPECT_EQ (type->getTypeName(), "ALSA HW");
    type->scanForDevices();

    auto* alsa = dynamic_cast<juce::ALSAAudioIODeviceType*> (type.get());
    ASSERT_NE (alsa, nullptr);
    // Ids are built from the card id and device number.
    EXPECT_EQ (alsa->getDeviceIds (true), juce::StringArray ({ "hw:KU80,0" }));
    EXPECT_EQ (alsa->getDeviceIds (false), juce::StringArray ({ "hw:KU80,0", "hw:KU80,2" }));
    // Names join the card name and the device name with ", ".
    EXPECT_EQ (type->getDeviceNames (false), juce::StringArray ({ "Capture card, USB Audio", "Capture card, Monitor" }));
    // Every control handle the scan opened is closed again.
    EXPECT_EQ (fake->openControls(), 0);
}
