#include "Panel/Engine/TestAppCommon/WaveFileWriter.h"

#include "FixtureDir.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/ChannelBuffers.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using QZ::LWaveFileWriter;
using QZ::RCPtr;
using QZTest::FixtureDir;

namespace {

// Reads a WAV file with Python's own wave module, an independent reader: the format fields and
// every sample as a signed integer, interleaved.
struct WavContents
{
    bool ok = false;
    int channels = 0;
    int sampleWidth = 0;
    int rate = 0;
    long frames = 0;
    std::vector<long> samples;
};

const char* const kReaderScript = R"(import sys, wave
with wave.open(sys.argv[1], 'rb') as w:
    ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
    data = w.readframes(n)
print(ch, width, rate, n)
signed = width > 1
for i in range(0, len(data), width):
    print(int.from_bytes(data[i:i + width], 'little', signed=signed))
)";

WavContents ReadWav(const FixtureDir& dir, const std::string& path)
{
    const std::string script = dir.WriteFile("read_wav.py", kReaderScript);
    // Both paths lie in the fixture's own mkdtemp folder, so they need no quoting beyond this.
    const std::string command = "python3 '" + script + "' '" + path + "' 2>/dev/null";
    WavContents result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        text.append(chunk, n);
    if (pclose(pipe) != 0)
        return result;
    std::istringstream in(text);
    in >> result.channels >> result.sampleWidth >> result.rate >> result.frames;
    long v;
    while (in >> v)
        result.samples.push_back(v);
    result.ok = true;
    return result;
}

// 24-bit full scale, as the samples are scaled to it.
constexpr double kFullScale24 = 8388607.0;

} // namespace

TEST(WaveFileWriter, NewWriterHasNothingToWriteOrClose)
{
    FixtureDir dir;
    RCPtr<LWaveFileWriter> writer = LWaveFileWriter::Create();
    float samples[4] = {0, 0, 0, 0};
    float* channels[] = {samples};
    EXPECT_EQ(writer->Write(channels, 1, 0, 4), QZ::kResultFailed);
    EXPECT_EQ(writer->Close(), QZ::kResultOk);
}

// One channel, 24 bits, 48 kHz: a full-scale sine reads back as a standard PCM file of that
// format, with exactly the frames written and every sample within two steps of the float value
// (the toolkit scales through a single-precision 32-bit value and drops the low byte).
TEST(WaveFileWriter, MonoTwentyFourBitRoundTrip)
{
    FixtureDir dir;
    const std::string path = dir / "tone.wav";
    const size_t n = 4800;
    const std::vector<float> tone = QZTest::Tone(1000.0, 48000.0, n);
    RCPtr<LWaveFileWriter> writer = LWaveFileWriter::Create();
    ASSERT_EQ(writer->Open(QZ::StringT<char, unsigned short>(path.c_str()), 1, 24, 48000.0), QZ::kResultOk);
    QZTest::ChannelBuffers buffers = QZTest::MakeChannelBuffers<float>({tone});
    ASSERT_EQ(writer->Write(buffers, 0, static_cast<int>(n)), QZ::kResultOk);
    EXPECT_EQ(writer->Close(), QZ::kResultOk);

    const WavContents wav = ReadWav(dir, path);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleWidth, 3);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.frames, static_cast<long>(n));
    ASSERT_EQ(wav.samples.size(), n);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(static_cast<double>(wav.samples[i]), tone[i] * kFullScale24, 2.0) << i;
}

// Frames 100 .. 149 of each channel, channel i into file channel i; samples beyond full scale
// are clipped.
TEST(WaveFileWriter, WritesTheRequestedFramesOfEveryChannelInOrder)
{
    FixtureDir dir;
    const std::string path = dir / "two.wav";
    std::vector<float> left(200), right(200);
    for (int i = 0; i < 200; ++i)
    {
        left[i] = static_cast<float>(i) / 256.0f;
        right[i] = -static_cast<float>(i) / 512.0f;
    }
    left[120] = 1.5f;
    right[120] = -1.5f;
    RCPtr<LWaveFileWriter> writer = LWaveFileWriter::Create();
    ASSERT_EQ(writer->Open(path.c_str(), 2, 16, 44100.0), QZ::kResultOk);
    float* channels[] = {left.data(), right.data()};
    ASSERT_EQ(writer->Write(channels, 2, 100, 50), QZ::kResultOk);
    writer->Close();

    const WavContents wav = ReadWav(dir, path);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleWidth, 2);
    EXPECT_EQ(wav.rate, 44100);
    ASSERT_EQ(wav.frames, 50);
    ASSERT_EQ(wav.samples.size(), 100u);
    for (int f = 0; f < 50; ++f)
    {
        if (f == 20)
        {
            EXPECT_EQ(wav.samples[2 * f], 32767);
            EXPECT_LE(wav.samples[2 * f + 1], -32767);
            continue;
        }
        EXPECT_NEAR(static_cast<double>(wav.samples[2 * f]), left[100 + f] * 32767.0, 1.0) << f;
        EXPECT_NEAR(static_cast<double>(wav.samples[2 * f + 1]), right[100 + f] * 32767.0, 1.0) << f;
    }
}

// A second Open finishes the first file; opening an existing file replaces it; releasing the last
// reference closes the file too.
TEST(WaveFileWriter, OpenFinishesThePreviousFileAndReplacesOldOnes)
{
    FixtureDir dir;
    const std::string first = dir / "first.wav";
    const std::string second = dir.WriteFile("second.wav", std::string(10000, 'x'));
    const std::vector<float> samples = QZTest::Tone(440.0, 44100.0, 300, 0.5);
    float* channels[] = {const_cast<float*>(samples.data())};

    RCPtr<LWaveFileWriter> writer = LWaveFileWriter::Create();
    ASSERT_EQ(writer->Open(first.c_str(), 1, 24, 44100.0), QZ::kResultOk);
    ASSERT_EQ(writer->Write(channels, 1, 0, 300), QZ::kResultOk);
    ASSERT_EQ(writer->Open(second.c_str(), 1, 24, 44100.0), QZ::kResultOk);
    const WavContents firstWav = ReadWav(dir, first);
    ASSERT_TRUE(firstWav.ok);
    EXPECT_EQ(firstWav.frames, 300);

    ASSERT_EQ(writer->Write(channels, 1, 0, 120), QZ::kResultOk);
    writer = nullptr; // the last reference: the destructor closes the file
    const WavContents secondWav = ReadWav(dir, second);
    ASSERT_TRUE(secondWav.ok);
    EXPECT_EQ(secondWav.frames, 120);
    EXPECT_EQ(secondWav.samples.size(), 120u);
}

// Refusals: a folder that does not exist, a bit depth the format does not have (the stream made
// for it is closed and freed, which the leak checker of the test build watches), and writes
// without a file or without channels.
TEST(WaveFileWriter, RefusedOpensAndWrites)
{
    FixtureDir dir;
    QZTest::StderrCapture err; // the toolkit may log assertions for the refused parameters
    float samples[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    float* channels[] = {samples};
    RCPtr<LWaveFileWriter> writer = LWaveFileWriter::Create();

    EXPECT_EQ(writer->Open((dir / "missing/folder/x.wav").c_str(), 1, 24, 48000.0), QZ::kResultFailed);
    EXPECT_EQ(writer->Write(channels, 1, 0, 8), QZ::kResultFailed);
    EXPECT_FALSE(dir.Exists("missing"));

    EXPECT_EQ(writer->Open((dir / "twelve.wav").c_str(), 1, 12, 48000.0), QZ::kResultFailed);
    EXPECT_EQ(writer->Write(channels, 1, 0, 8), QZ::kResultFailed);

    ASSERT_EQ(writer->Open((dir / "empty.wav").c_str(), 1, 24, 48000.0), QZ::kResultOk);
    QZTest::ChannelBuffers none;
    EXPECT_EQ(writer->Write(none, 0, 8), QZ::kResultFailed);
    EXPECT_EQ(writer->Write(nullptr, 1, 0, 8), QZ::kResultFailed);
    EXPECT_EQ(writer->Write(channels, 1, 0, -1), QZ::kResultFailed);
    EXPECT_EQ(writer->Write(channels, 1, 0, 0), QZ::kResultOk);
    writer->Close();
    const WavContents wav = ReadWav(dir, dir / "empty.wav");
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.frames, 0);
}

// A link placed at the path is replaced, never followed: the file it points to keeps its content,
// and the recording appears only when it is finished, as a file of the owner alone.
TEST(WaveFileWriter, ALinkAtThePathIsReplacedNotFollowed)
{
    FixtureDir dir;
    const std::string victim = dir.WriteFile("victim.txt", "keep me");
    const std::string path = dir.MakeLink("rec.wav", victim);
    const std::vector<float> samples = QZTest::Tone(440.0, 44100.0, 100, 0.5);
    float* channels[] = {const_cast<float*>(samples.data())};

    RCPtr<LWaveFileWriter> writer = LWaveFileWriter::Create();
    ASSERT_EQ(writer->Open(path.c_str(), 1, 24, 44100.0), QZ::kResultOk);
    ASSERT_EQ(writer->Write(channels, 1, 0, 100), QZ::kResultOk);
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)); // not yet in place
    writer->Close();

    EXPECT_EQ(dir.ReadFile("victim.txt"), "keep me");
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const WavContents wav = ReadWav(dir, path);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.frames, 100);
}
