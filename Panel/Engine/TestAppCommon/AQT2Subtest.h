#pragma once
// The audio quality subtests: each measures one value of one audio route from a recording that the
// engine's acquisition makes or reuses. A subtest conditions its private copy of the recording
// (band limits, A-weighting, clipping to full scale), analyses the second half of it and returns a
// level in dB or a distortion in percent; the engine applies the description's limits. Noise floor
// and signal level subtests can write their conditioned recording to a WAV file.
//
// Threads: created on the message thread when the engine prepares a configuration, evaluated on the
// engine's worker thread, one at a time.

#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"
#include "Panel/Engine/TestAppCommon/AQT2DataRecorder.h"
#include "Panel/Engine/TestAppCommon/WaveFileWriter.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

class LSubtest : public virtual LRefCountedObject
{
public:
    // A subtest of the description's kind; any other kind throws a "Runtime Error".
    static RCPtr<LSubtest> Create(const SubtestDescription& description, RecordingAcquisition* acquisition);
    ~LSubtest() override;

    // The acquisition's result: 0 with the measured value written to value, negative (value
    // untouched) when a recording could not be made.
    virtual std::int32_t Evaluate(double& value) = 0;
    // 20 log10(x); -999.0 for exactly 0.
    virtual double ToDecibels(double x);

    // The measures over the analysis window, the second half of the samples.
    static double WindowRms(const float* samples, std::uint32_t count);
    static double WindowPeak(const float* samples, std::uint32_t count);

    const SubtestDescription& GetDescription() const { return mDescription; }

    // Set by the engine around each evaluation and when it names recordings.
    SubtestDescription mDescription;
    RecordingAcquisition* mAcquisition;
    bool mIsEvaluated = false;
    double mMeasuredValue = 0.0;
    bool mPassed = false;
    bool mSaveRecording = false;
    String mRecordingPath;
    RCPtr<LWaveFileWriter> mWaveFileWriterRCPtr;

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AQT2Subtest";
    static constexpr int kUnknownKindLine = 29;
    static constexpr int kNoiseFloorKindLine = 122;
    static constexpr int kSignalLevelKindLine = 149;
    static constexpr int kSNRKindLine = 177;
    static constexpr int kTHDNKindLine = 204;
    static constexpr double kSilenceDb = -999.0;
    static constexpr double kNotchQ = 0.7071067811865475;
    static constexpr double kLowPassHz = 20000.0;
    static constexpr double kHighPassHz = 20.0;

protected:
    LSubtest(const SubtestDescription& description, RecordingAcquisition* acquisition);
    // Asks for the recording of signal (a new one when flag 2 is set).
    std::int32_t Acquire(const SignalParameters& signal, AudioQualityTestData& recording);
    // Band limits and A-weighting as the flags ask, then clipping to -1.0 .. 1.0, in place.
    void FilterRecording(AudioQualityTestData& recording);
    void SaveRecordingIfRequested(AudioQualityTestData& recording);
    void SaveRecording(AudioQualityTestData& recording);
    // The noise floor's and the signal level's evaluation: one recording, conditioned and saved
    // when asked, measured in dB.
    std::int32_t EvaluateLevel(double& value, double (*measure)(AudioQualityTestData&));
};

class LSubtestNoiseFloor : public LSubtest
{
public:
    static RCPtr<LSubtest> Create(const SubtestDescription& description, RecordingAcquisition* acquisition);
    std::int32_t Evaluate(double& value) override;

private:
    using LSubtest::LSubtest;
};

class LSubtestSignalLevel : public LSubtest
{
public:
    static RCPtr<LSubtest> Create(const SubtestDescription& description, RecordingAcquisition* acquisition);
    std::int32_t Evaluate(double& value) override;

private:
    using LSubtest::LSubtest;
};

class LSubtestSNR : public LSubtest
{
public:
    static RCPtr<LSubtest> Create(const SubtestDescription& description, RecordingAcquisition* acquisition);
    std::int32_t Evaluate(double& value) override;

private:
    using LSubtest::LSubtest;
};

class LSubtestTHDN : public LSubtest
{
public:
    static RCPtr<LSubtest> Create(const SubtestDescription& description, RecordingAcquisition* acquisition);
    std::int32_t Evaluate(double& value) override;

private:
    using LSubtest::LSubtest;
};

} // namespace AQT2
} // namespace QZ
