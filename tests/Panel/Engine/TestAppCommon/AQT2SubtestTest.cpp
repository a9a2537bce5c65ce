#include "Panel/Engine/TestAppCommon/AQT2Subtest.h"

#include "FixtureDir.h"
#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace QZ::AQT2;
using QZ::RCPtr;
using QZTest::FixtureDir;

namespace {

SubtestDescription Describe(std::int32_t kind, std::int32_t flags, double level = -6.0, double frequency = 1000.0)
{
    SubtestDescription d;
    d.kind = kind;
    d.flags = flags;
    d.signal.renderChannel = 0;
    d.signal.captureChannel = 0;
    d.signal.renderSwitch = kind == kKindNoiseFloor ? 0 : 1;
    d.signal.renderLevelDb = kind == kKindNoiseFloor ? -200.0 : level;
    d.signal.frequency = kind == kKindNoiseFloor ? 0.0 : frequency;
    return d;
}

// The noise recording an SNR subtest asks for beside its own.
SignalParameters NoiseOf(const SubtestDescription& d)
{
    SignalParameters p = d.signal;
    p.renderSwitch = 0;
    p.renderLevelDb = -200.0;
    p.frequency = 0.0;
    return p;
}

// Evaluates a subtest of the kind over the samples (and, for SNR, the noise samples).
double Measure(std::int32_t kind, std::int32_t flags, const std::vector<float>& samples,
    const std::vector<float>& noise = {}, double frequency = 1000.0)
{
    const SubtestDescription d = Describe(kind, flags, -6.0, frequency);
    RecordingAcquisition acquisition;
    acquisition.KeepRecording(QZTest::MakeRecording(d.signal, samples));
    if (kind == kKindSNR)
        acquisition.KeepRecording(QZTest::MakeRecording(NoiseOf(d), noise.empty() ? samples : noise));
    RCPtr<LSubtest> subtest = LSubtest::Create(d, &acquisition);
    double value = 12345.0;
    EXPECT_EQ(subtest->Evaluate(value), 0);
    return value;
}

// x[i] = a sin(pi i / 2): 0, a, 0, -a, ... (a quarter of the rate), so the window's peak is a and
// its RMS a / sqrt 2 exactly.
std::vector<float> Quarter(std::size_t n, float a)
{
    std::vector<float> x(n);
    const float cycle[] = {0.0f, a, 0.0f, -a};
    for (std::size_t i = 0; i < n; ++i)
        x[i] = cycle[i % 4];
    return x;
}

} // namespace

// The window, the arithmetic and the clipping with flags 0.
TEST(AQT2Subtest, TheSecondHalfIsMeasuredAfterClipping)
{
    const std::vector<float> silence(16384, 0.0f);
    EXPECT_EQ(Measure(kKindNoiseFloor, 0, silence), -999.0);
    EXPECT_EQ(Measure(kKindSignalLevel, 0, silence), -999.0);
    EXPECT_EQ(Measure(kKindSNR, 0, silence), 0.0);
    EXPECT_TRUE(std::isnan(Measure(kKindTHDN, 0, silence)));

    const std::vector<float> full = Quarter(16384, 1.0f);
    EXPECT_EQ(Measure(kKindSignalLevel, 0, full), 0.0);
    EXPECT_NEAR(Measure(kKindNoiseFloor, 0, full), -3.0103, 1e-4);

    std::vector<float> firstHalfOnly(16384, 0.0f);
    firstHalfOnly[8191] = 0.9f; // outside the window
    firstHalfOnly[8192] = 0.5f;
    EXPECT_DOUBLE_EQ(Measure(kKindSignalLevel, 0, firstHalfOnly), 20.0 * std::log10(0.5));

    std::vector<float> over = silence;
    over[10000] = 1.5f;
    EXPECT_EQ(Measure(kKindSignalLevel, 0, over), 0.0);
    over[10000] = -2.0f;
    EXPECT_EQ(Measure(kKindSignalLevel, 0, over), 0.0);

    // An odd count: the window is samples 2 and 3 of 5.
    const std::vector<float> odd = {0.9f, 0.9f, 0.25f, 0.0f, 1.0f};
    EXPECT_DOUBLE_EQ(Measure(kKindSignalLevel, 0, odd), 20.0 * std::log10(0.25));
    EXPECT_DOUBLE_EQ(Measure(kKindNoiseFloor, 0, odd), 20.0 * std::log10(std::sqrt(0.0625 / 2.0)));

    // Signal to noise: the signal's peak over the noise recording's RMS.
    const std::vector<float> noise = Quarter(16384, 0.01f);
    EXPECT_NEAR(Measure(kKindSNR, 0, full, noise), 0.0 - (20.0 * std::log10(0.01) - 3.0103), 1e-4);
}

// Flags 12 apply both band limits: a constant offset dies away in the high-pass before the window;
// with flags 0 it stays.
TEST(AQT2Subtest, BandLimitsApplyOnlyWhenAsked)
{
    const std::vector<float> offset(16384, 0.5f);
    EXPECT_DOUBLE_EQ(Measure(kKindSignalLevel, 0, offset), 20.0 * std::log10(0.5));
    EXPECT_LT(Measure(kKindSignalLevel, kFlagLowPass20k | kFlagHighPass20, offset), -60.0);
    EXPECT_NEAR(Measure(kKindSignalLevel, kFlagLowPass20k, offset), 20.0 * std::log10(0.5), 1e-4);
}

TEST(AQT2Subtest, KindsOutsideTheFourAreRefused)
{
    struct Case
    {
        std::int32_t kind;
        RCPtr<LSubtest> (*create)(const SubtestDescription&, RecordingAcquisition*);
        const char* text;
    };
    const Case cases[] = {
        {7, &LSubtest::Create, "Runtime Error :  : Panel/Engine/TestAppCommon/AQT2Subtest : Line 29"},
        {-1, &LSubtest::Create, "Runtime Error :  : Panel/Engine/TestAppCommon/AQT2Subtest : Line 29"},
        {1, &LSubtestNoiseFloor::Create, "Runtime Error :  : Panel/Engine/TestAppCommon/AQT2Subtest : Line 122"},
        {0, &LSubtestSignalLevel::Create, "Runtime Error :  : Panel/Engine/TestAppCommon/AQT2Subtest : Line 149"},
        {3, &LSubtestSNR::Create, "Runtime Error :  : Panel/Engine/TestAppCommon/AQT2Subtest : Line 177"},
        {2, &LSubtestTHDN::Create, "Runtime Error :  : Panel/Engine/TestAppCommon/AQT2Subtest : Line 204"},
    };
    for (const Case& c : cases)
    {
        SubtestDescription d = Describe(0, 0);
        d.kind = c.kind;
        try
        {
            c.create(d, nullptr);
            ADD_FAILURE() << c.text;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

// Noise floor and signal level subtests write their conditioned recording, first half included, as
// a mono 24-bit file; SNR and THD+N subtests never do. Python's wave module and soxi read it back.
TEST(AQT2Subtest, NoiseFloorAndLevelSubtestsWriteTheirRecording)
{
    FixtureDir dir;
    std::vector<float> samples = Quarter(16384, 0.5f);
    samples[3] = 1.75f; // clipped to full scale in the file too
    for (std::int32_t kind : {kKindNoiseFloor, kKindSignalLevel, kKindSNR, kKindTHDN})
    {
        SCOPED_TRACE(kind);
        const std::string path = dir / ("kind" + std::to_string(kind) + ".wav");
        const SubtestDescription d = Describe(kind, 0);
        RecordingAcquisition acquisition;
        acquisition.KeepRecording(QZTest::MakeRecording(d.signal, samples, 48000.0));
        acquisition.KeepRecording(QZTest::MakeRecording(NoiseOf(d), samples, 48000.0));
        RCPtr<LSubtest> subtest = LSubtest::Create(d, &acquisition);
        subtest->mSaveRecording = true;
        subtest->mRecordingPath = QZ::String(path.c_str());
        double value = 0.0;
        ASSERT_EQ(subtest->Evaluate(value), 0);
        EXPECT_FALSE(subtest->mWaveFileWriterRCPtr);
        const bool writes = kind == kKindNoiseFloor || kind == kKindSignalLevel;
        ASSERT_EQ(dir.Exists("kind" + std::to_string(kind) + ".wav"), writes);
        if (!writes)
            continue;
        const QZTest::WavFile wav = QZTest::ReadWavWithPython(dir, path);
        ASSERT_TRUE(wav.ok);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.sampleWidth, 3);
        EXPECT_EQ(wav.rate, 48000);
        ASSERT_EQ(wav.samples.size(), 16384u);
        EXPECT_NEAR(wav.samples[3], 1.0, 2.0 / 8388608.0);
        for (std::size_t i = 4; i < 16384; i += 331)
            ASSERT_NEAR(wav.samples[i], samples[i], 2.0 / 8388608.0) << i;
        const std::string soxi = QZTest::RunCommand("soxi '" + path + "' 2>&1");
        EXPECT_NE(soxi.find("Channels       : 1"), std::string::npos) << soxi;
        EXPECT_NE(soxi.find("Sample Rate    : 48000"), std::string::npos);
        EXPECT_NE(soxi.find("Precision      : 24-bit"), std::string::npos);
        EXPECT_NE(soxi.find("16384 samples"), std::string::npos);
    }
}

// A file made by sox (a 1 kHz sine with a third harmonic and white noise, 24 bits) measured by the
// subtests, against the same measures in a short Python script and against sox's own statistics.
TEST(AQT2Subtest, ASoxMadeRecordingMeasuresAsPythonAndSoxDo)
{
    FixtureDir dir;
    const std::string wav = dir / "made.wav";
    bool ok = false;
    QZTest::RunCommand("sox -R -r 44100 -c 3 -n -b 24 -D -t wavpcm '" + wav +
            "' synth 16384s sine 1000 sine 3000 whitenoise remix 1v0.5,2v0.005,3v0.0005 2>&1",
        &ok);
    ASSERT_TRUE(ok);

    const std::string script = dir.WriteFile("measure.py", R"(import math, struct, sys, wave
with wave.open(sys.argv[1], 'rb') as w:
    n, width, rate = w.getnframes(), w.getsampwidth(), w.getframerate()
    data = w.readframes(n)
f32 = lambda v: struct.unpack('f', struct.pack('f', v))[0]
x = [f32(int.from_bytes(data[i:i + width], 'little', signed=True) / float(1 << 23)) for i in range(0, len(data), width)]
h = n // 2
rms = lambda s: math.sqrt(sum(f32(v * v) for v in s[h:2 * h]) / h)
peak = max(abs(v) for v in x[h:2 * h])
K = math.tan(math.pi * 1000.0 / rate); k = K / 0.7071067811865475; m = 1.0 / (k + 1.0 + K * K)
b0, b1, a2 = (K * K + 1.0) * m, 2.0 * (K * K - 1.0) * m, (K * K + 1.0 - k) * m
z1 = z2 = 0.0; y = []
for v in x:
    o = b0 * v + z1
    z1 = b1 * v - b1 * o + z2
    z2 = b0 * v - a2 * o
    y.append(f32(o))
print(repr(20 * math.log10(rms(x))), repr(20 * math.log10(peak)), repr(rms(y) / rms(x) * 100.0))
)");
    std::istringstream python(QZTest::RunCommand("python3 '" + script + "' '" + wav + "'", &ok));
    ASSERT_TRUE(ok);
    double rmsDb = 0, peakDb = 0, thdn = 0;
    python >> rmsDb >> peakDb >> thdn;

    std::istringstream stats(QZTest::RunCommand("sox '" + wav + "' -n trim 8192s stats 2>&1", &ok));
    ASSERT_TRUE(ok);
    double soxPeakDb = 0, soxRmsDb = 0;
    for (std::string line; std::getline(stats, line);)
    {
        if (line.rfind("Pk lev dB", 0) == 0)
            soxPeakDb = std::stod(line.substr(9));
        if (line.rfind("RMS lev dB", 0) == 0)
            soxRmsDb = std::stod(line.substr(10));
    }

    const QZTest::WavFile file = QZTest::ReadWavWithPython(dir, wav);
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.samples.size(), 16384u);
    const std::vector<float> samples(file.samples.begin(), file.samples.end());
    const double noiseFloor = Measure(kKindNoiseFloor, 0, samples);
    const double level = Measure(kKindSignalLevel, 0, samples);
    const double distortion = Measure(kKindTHDN, 0, samples);
    EXPECT_NEAR(noiseFloor, rmsDb, 1e-6);
    EXPECT_NEAR(level, peakDb, 1e-6);
    EXPECT_NEAR(distortion, thdn, thdn * 1e-6);
    EXPECT_NEAR(level, soxPeakDb, 0.006);
    EXPECT_NEAR(noiseFloor, soxRmsDb, 0.006);
    // The third harmonic (1 % of the fundamental, partly notched) and the noise dominate.
    EXPECT_GT(distortion, 0.3);
    EXPECT_LT(distortion, 1.0);
}
