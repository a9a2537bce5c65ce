/*
 * Generates a sine tone block by block. The decibel level becomes a linear float gain, and the
 * frequency becomes radians per frame through UpdatePhaseIncrement. Both Render overloads hand
 * channel 0 to RenderFirst, which evaluates the sine and carries the phase forward, then copy that
 * channel to the others. The stored phase is the only field that changes while rendering, so
 * consecutive calls continue one waveform.
 */
#include "Panel/Engine/TestAppCommon/SineWaveGenerator.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cmath>
#include <cstring>

namespace QZ {

namespace {

constexpr const char* kSineWaveGeneratorSourcePath = "Panel/Engine/TestAppCommon/SineWaveGenerator";
constexpr int kLevelLine = 42;
constexpr int kFrequencyLine = 43;
constexpr int kSampleRateLine = 44;
constexpr int kNoIncrementLine = 101;

constexpr double kSineWaveGeneratorTwoPi = 6.283185307179586;
constexpr double kSineWaveGeneratorPi = 3.141592653589793;
// SetLevel renders exact silence at and below this level.
constexpr double kSilenceDb = -200.0;
constexpr double kDbDivisor = 20.0;

double DecibelsToGain(double db)
{
    // Turns decibels into an amplitude ratio: -6 dB gives 10^(-0.3), about 0.501, and -20 dB gives
    // 0.1.
    return std::pow(10.0, db / kDbDivisor);
}

// Removes whole turns; a non-negative phase ends in [0, 2 pi).
double WrapPhase(double x)
{
    // turns times pi removes whole 2 pi turns. Example: x = 7.0 gives floor(7.0 / 2 pi) = 1, so
    // turns is 2 and the result is 7.0 - 2 pi, about 0.717.
    const double turns = 2.0 * std::floor(x / kSineWaveGeneratorTwoPi);
    return x - turns * kSineWaveGeneratorPi;
}

} // namespace

SineWaveGenerator::SineWaveGenerator()
    : mSampleRate(0.0), mLevelDb(0.0), mFrequency(0.0), mGain(0.0f), mPhaseIncrement(0.0), mPhase(0.0)
{
}

SineWaveGenerator::SineWaveGenerator(double sampleRate)
    : mSampleRate(sampleRate), mLevelDb(0.0), mFrequency(0.0), mGain(0.0f), mPhaseIncrement(0.0), mPhase(0.0)
{
}

SineWaveGenerator::SineWaveGenerator(double levelDb, double frequency, double sampleRate)
    : mSampleRate(sampleRate), mLevelDb(levelDb), mFrequency(frequency), mGain(0.0f), mPhaseIncrement(0.0), mPhase(0.0)
{
    QZ_ASSERT(levelDb <= 0.0, kSineWaveGeneratorSourcePath, kLevelLine);
    QZ_ASSERT(frequency >= 0.0, kSineWaveGeneratorSourcePath, kFrequencyLine);
    QZ_ASSERT(sampleRate >= 0.0, kSineWaveGeneratorSourcePath, kSampleRateLine);
    mGain = static_cast<float>(DecibelsToGain(levelDb));
    UpdatePhaseIncrement();
}

void SineWaveGenerator::SetLevel(double levelDb)
{
    mLevelDb = levelDb;
    // mLevelDb keeps the requested value even when the gain is forced to 0, so after
    // SetLevel(-250) GetLevel returns -250 while GetGain returns 0.
    mGain = levelDb > kSilenceDb ? static_cast<float>(DecibelsToGain(levelDb)) : 0.0f;
}

void SineWaveGenerator::SetFrequency(double frequency)
{
    mFrequency = frequency;
    UpdatePhaseIncrement();
}

void SineWaveGenerator::UpdatePhaseIncrement()
{
    // Example: 1000 Hz at a rate of 48000 gives 2 pi * 1000 / 48000, about 0.1309 radians per
    // frame. A default-constructed generator has rate 0, so its increment stays 0 and RenderFirst
    // refuses to render.
    if (mSampleRate != 0.0)
        mPhaseIncrement = (mFrequency * kSineWaveGeneratorTwoPi) / mSampleRate;
}

bool SineWaveGenerator::RenderFirst(float* first, unsigned numFrames)
{
    if (mPhaseIncrement == 0.0)
    {
        LogAssertion(kSineWaveGeneratorSourcePath, kNoIncrementLine);
        return false;
    }
    const float gain = mGain;
    const double increment = mPhaseIncrement;
    double phase = mPhase;
    for (unsigned k = 0; k < numFrames; ++k)
    {
        first[k] = gain * std::sin(static_cast<float>(phase));
        phase += increment;
    }
    // Within the block the phase grows unwrapped, by numFrames times the increment. One wrap at
    // the end keeps the stored value small for the next call.
    mPhase = WrapPhase(phase);
    return true;
}

void SineWaveGenerator::Render(float* const* channels, unsigned numChannels, int startFrame, unsigned numFrames)
{
    if (numChannels == 0)
        return;
    float* const first = channels[0] + startFrame;
    if (!RenderFirst(first, numFrames))
        return;
    for (unsigned j = 1; j < numChannels; ++j)
        std::memcpy(channels[j] + startFrame, first, numFrames * sizeof(float));
}

void SineWaveGenerator::Render(const IArray<RCPtr<LIBuffer>>& buffers, int startFrame, unsigned numFrames)
{
    const unsigned numChannels = buffers.GetCount();
    if (numChannels == 0)
        return;
    const RCPtr<LIBuffer>* channels = buffers.GetData();
    float* const first = static_cast<float*>(channels[0]->GetData()) + startFrame;
    if (!RenderFirst(first, numFrames))
        return;
    for (unsigned j = 1; j < numChannels; ++j)
        std::memcpy(static_cast<float*>(channels[j]->GetData()) + startFrame, first, numFrames * sizeof(float));
}

LSineWaveGenerator::LSineWaveGenerator(double levelDb, double frequency, double sampleRate)
    : LRefCountedObject(), SineWaveGenerator(levelDb, frequency, sampleRate)
{
}

LSineWaveGenerator::~LSineWaveGenerator() = default;

RCPtr<LSineWaveGenerator> LSineWaveGenerator::Create(double levelDb, double frequency, double sampleRate)
{
    return RCPtr<LSineWaveGenerator>(new LSineWaveGenerator(levelDb, frequency, sampleRate));
}

} // namespace QZ
