// The subtests: conditioning, the analysis window and the four kinds' measures.
#include "Panel/Engine/TestAppCommon/AQT2Subtest.h"

#include "Panel/Engine/TestAppCommon/AQT2AWeightingFilter.h"
#include "Panel/Engine/TestAppCommon/AQT2BandLimitingFilter.h"
#include "Panel/Engine/TestAppCommon/BiquadFilter.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <cmath>

namespace QZ {
namespace AQT2 {

namespace {

float* SamplesOf(AudioQualityTestData& recording)
{
    // Null when the recording has no buffer. Callers check it before writing.
    return recording.samples ? static_cast<float*>(recording.samples->GetData()) : nullptr;
}

std::uint32_t AQT2SubtestCountOf(const AudioQualityTestData& recording)
{
    // The byte size counted in floats: 65536 bytes give 16384 samples.
    return recording.samples ? recording.samples->GetSize() / static_cast<std::uint32_t>(sizeof(float)) : 0u;
}

double RmsOf(AudioQualityTestData& recording)
{
    return LSubtest::WindowRms(SamplesOf(recording), AQT2SubtestCountOf(recording));
}

double PeakOf(AudioQualityTestData& recording)
{
    return LSubtest::WindowPeak(SamplesOf(recording), AQT2SubtestCountOf(recording));
}

// The subtest made, once its description proves to be of the kind.
RCPtr<LSubtest> CheckedKind(LSubtest* made, std::int32_t kind, int line)
{
    // A description of another kind throws after the object is made, so a kind's Create cannot
    // return a subtest with the wrong description.
    RCPtr<LSubtest> subtest(made);
    if (subtest->mDescription.kind != kind)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, LSubtest::kSourcePath, line).c_str());
    return subtest;
}

} // namespace

// ---- base ----

RCPtr<LSubtest> LSubtest::Create(const SubtestDescription& description, RecordingAcquisition* acquisition)
{
    // The description's kind picks the class. Any other kind throws below.
    switch (description.kind)
    {
    case kKindNoiseFloor: return LSubtestNoiseFloor::Create(description, acquisition);
    case kKindSignalLevel: return LSubtestSignalLevel::Create(description, acquisition);
    case kKindSNR: return LSubtestSNR::Create(description, acquisition);
    case kKindTHDN: return LSubtestTHDN::Create(description, acquisition);
    default: break;
    }
    ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kSourcePath, kUnknownKindLine).c_str());
}

LSubtest::LSubtest(const SubtestDescription& description, RecordingAcquisition* acquisition)
    : mDescription(description)
    , mAcquisition(acquisition)
{
}

LSubtest::~LSubtest() = default;

double LSubtest::ToDecibels(double x)
{
    // Silence becomes kSilenceDb rather than minus infinity. An amplitude of 0.5 gives 20 *
    // log10(0.5) = -6.02 dB.
    return x == 0.0 ? kSilenceDb : 20.0 * std::log10(x);
}

double LSubtest::WindowRms(const float* samples, std::uint32_t count)
{
    // Only the window's second half is measured. With 16384 samples, h is 8192 and samples
    // 8192..16383 count; with 5 samples, only samples 2 and 3 count.
    const std::uint32_t h = count / 2;
    if (samples == nullptr || h == 0)
        return std::sqrt(0.0 / static_cast<double>(h)); // NaN for an empty window, as 0/0 gives
    double sum = 0.0;
    for (std::uint32_t i = h; i < 2 * h; ++i)
    {
        // The square is taken in float and summed in double.
        const float square = samples[i] * samples[i];
        sum += static_cast<double>(square);
    }
    return std::sqrt(sum / static_cast<double>(h));
}

double LSubtest::WindowPeak(const float* samples, std::uint32_t count)
{
    // Same half-window as WindowRms; no samples or an empty window gives 0.
    const std::uint32_t h = count / 2;
    double peak = 0.0;
    if (samples == nullptr)
        return peak;
    for (std::uint32_t i = h; i < 2 * h; ++i)
    {
        const double magnitude = static_cast<double>(std::fabs(samples[i]));
        if (magnitude > peak)
            peak = magnitude;
    }
    return peak;
}

std::int32_t LSubtest::Acquire(const SignalParameters& signal, AudioQualityTestData& recording)
{
    if (mAcquisition == nullptr)
        return kResultFailed;
    // The description's flag decides whether a kept recording may be reused.
    return mAcquisition->AcquireRecording(signal, recording, (mDescription.flags & kFlagForceNewRecording) != 0);
}

void LSubtest::FilterRecording(AudioQualityTestData& recording)
{
    float* samples = SamplesOf(recording);
    const int n = static_cast<int>(AQT2SubtestCountOf(recording));
    if (samples == nullptr)
        return;
    float* channels[] = {samples};
    const std::int32_t flags = mDescription.flags;
    // Band limiting runs before A-weighting, each only when its flag is set. Either or both edges
    // of the band may be set.
    if ((flags & (kFlagLowPass20k | kFlagHighPass20)) != 0)
    {
        BandLimitingFilter band(1, recording.sampleRate);
        if ((flags & kFlagLowPass20k) != 0)
            band.SetLowPass(kLowPassHz);
        if ((flags & kFlagHighPass20) != 0)
            band.SetHighPass(kHighPassHz);
        band.Process(channels, 1, 0, n);
    }
    if ((flags & kFlagAWeighting) != 0)
    {
        AWeightingFilter weighting(1, recording.sampleRate);
        weighting.Process(channels, 1, 0, n);
    }
    // After filtering, the samples are clamped to full scale, [-1, 1], in the caller's private
    // copy.
    for (int i = 0; i < n; ++i)
    {
        if (samples[i] < -1.0f)
            samples[i] = -1.0f;
        else if (samples[i] > 1.0f)
            samples[i] = 1.0f;
    }
}

void LSubtest::SaveRecordingIfRequested(AudioQualityTestData& recording)
{
    if (mSaveRecording)
        SaveRecording(recording);
}

void LSubtest::SaveRecording(AudioQualityTestData& recording)
{
    // Failures of the file are not the measurement's: the evaluation goes on without the file.
    mWaveFileWriterRCPtr = LWaveFileWriter::Create();
    // One channel of 24-bit samples at the recording's rate.
    mWaveFileWriterRCPtr->Open(mRecordingPath, 1, 24, recording.sampleRate);
    AudioBufferArray channels;
    channels.Append(recording.samples);
    mWaveFileWriterRCPtr->Write(channels, 0, static_cast<int>(AQT2SubtestCountOf(recording)));
    mWaveFileWriterRCPtr->Close();
    // The writer is released after each file, so nothing keeps it open between evaluations.
    mWaveFileWriterRCPtr = RCPtr<LWaveFileWriter>();
}

// ---- kinds ----

RCPtr<LSubtest> LSubtestNoiseFloor::Create(const SubtestDescription& description, RecordingAcquisition* acquisition)
{
    return CheckedKind(new LSubtestNoiseFloor(description, acquisition), kKindNoiseFloor, kNoiseFloorKindLine);
}

std::int32_t LSubtest::EvaluateLevel(double& value, double (*measure)(AudioQualityTestData&))
{
    AudioQualityTestData recording;
    const std::int32_t result = Acquire(mDescription.signal, recording);
    if (result < 0)
        return result;
    // Filtering comes before saving, so a saved file holds the conditioned samples that get
    // measured.
    FilterRecording(recording);
    SaveRecordingIfRequested(recording);
    value = ToDecibels(measure(recording));
    return result;
}

std::int32_t LSubtestNoiseFloor::Evaluate(double& value)
{
    return EvaluateLevel(value, &RmsOf);
}

RCPtr<LSubtest> LSubtestSignalLevel::Create(const SubtestDescription& description, RecordingAcquisition* acquisition)
{
    return CheckedKind(new LSubtestSignalLevel(description, acquisition), kKindSignalLevel, kSignalLevelKindLine);
}

std::int32_t LSubtestSignalLevel::Evaluate(double& value)
{
    return EvaluateLevel(value, &PeakOf);
}

RCPtr<LSubtest> LSubtestSNR::Create(const SubtestDescription& description, RecordingAcquisition* acquisition)
{
    return CheckedKind(new LSubtestSNR(description, acquisition), kKindSNR, kSNRKindLine);
}

std::int32_t LSubtestSNR::Evaluate(double& value)
{
    // The noise: the same route silent, with the description's conditioning.
    SignalParameters noise = mDescription.signal;
    // A silent request with fixed level and frequency: every SNR on this route with the same
    // channels asks for the same noise recording, so the cache can share it.
    noise.renderSwitch = 0;
    noise.renderLevelDb = -200.0;
    noise.frequency = 0.0;
    AudioQualityTestData noiseRecording;
    std::int32_t result = Acquire(noise, noiseRecording);
    if (result < 0)
        return result;
    FilterRecording(noiseRecording);
    const double noiseDb = ToDecibels(RmsOf(noiseRecording));

    AudioQualityTestData signalRecording;
    result = Acquire(mDescription.signal, signalRecording);
    if (result < 0)
        return result;
    FilterRecording(signalRecording);
    // The peak level minus the noise RMS level. A peak of 0.5 (-6.02 dB) over a noise RMS of 0.001
    // (-60 dB) gives 53.98 dB.
    value = ToDecibels(PeakOf(signalRecording)) - noiseDb;
    return result;
}

RCPtr<LSubtest> LSubtestTHDN::Create(const SubtestDescription& description, RecordingAcquisition* acquisition)
{
    return CheckedKind(new LSubtestTHDN(description, acquisition), kKindTHDN, kTHDNKindLine);
}

std::int32_t LSubtestTHDN::Evaluate(double& value)
{
    AudioQualityTestData recording;
    const std::int32_t result = Acquire(mDescription.signal, recording);
    if (result < 0)
        return result;
    FilterRecording(recording);
    const double total = RmsOf(recording);
    // The notch at the test frequency removes the tone and leaves noise and distortion. It filters
    // the samples in place, after the total was measured.
    BiquadFilterT<double> notch(
        BiquadFilterCoefficientsT<double>::CreateNotch(recording.sampleRate, mDescription.signal.frequency, kNotchQ));
    notch.Process(SamplesOf(recording), static_cast<int>(AQT2SubtestCountOf(recording)));
    const double residual = RmsOf(recording);
    // The residual as a percentage of the total: an RMS of 0.1 before the notch and 0.001 after
    // gives 1%.
    value = residual / total * 100.0;
    return result;
}

} // namespace AQT2
} // namespace QZ
