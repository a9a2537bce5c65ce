#pragma once
// The automatic audio quality test. The engine prepares one configuration at a time (from the
// configuration provider): it streams the configuration's devices with an audio manager of its own
// and builds one subtest per description. A run evaluates the subtests in order on the engine's
// worker thread, applies each description's limits and posts every step to the "application"
// center: "NID_AQT2_TEST_STARTED", "NID_AQT2_SUBTEST_STARTED", "NID_AQT2_SUBTEST_COMPLETED",
// "NID_AQT2_TEST_COMPLETED". Four hooks around the whole run and each subtest let a device's
// engine add its own steps.
//
// The devices start only when the devices, the rate or the buffer size change and keep streaming
// between runs; a failed preparation leaves nothing streaming, so "not prepared" always means the
// devices are stopped.
//
// Threads: the views call Create, WriteRecordings, StopStreaming, Start and Abort on the message
// thread, never WriteRecordings or StopStreaming during a run; RunTest and the hooks run on the
// worker thread.

#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"
#include "Panel/Engine/TestAppCommon/AQT2DataRecorder.h"
#include "Panel/Engine/TestAppCommon/AQT2Subtest.h"
#include "Panel/Engine/TestAppCommon/AudioManager.h"
#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <atomic>
#include <cstdint>

namespace QZ {
namespace AQT2 {

struct TestStartedNotificationPayload
{
    std::int32_t configurationIndex = 0;
};

struct TestCompletedNotificationPayload
{
    std::int32_t configurationIndex = 0;
    std::int32_t result = 0; // 0, or 0x80000008 when the run failed
};

struct SubtestStartedNotificationPayload
{
    std::int32_t configurationIndex = 0;
    std::int32_t subtestIndex = 0;
};

struct SubtestCompletedNotificationPayload
{
    std::int32_t configurationIndex = 0;
    std::int32_t subtestIndex = 0;
    std::int32_t result = 0; // 0 when the evaluation succeeded, else 0x80000008
    double measuredValue = 0.0;
    bool passed = false;
};

class LTestEngine : public LThreadedTest
{
public:
    static RCPtr<LTestEngine> Create();
    ~LTestEngine() override;

    std::int32_t RunTest() override;
    // Prepares configuration index: 0; 0x80000008 for an index the provider lacks, a configuration
    // without subtests or one whose subtests cannot be made; or the devices' failure to start.
    // The engine is prepared exactly when the result is 0.
    virtual std::int32_t WriteRecordings(std::int32_t index);
    // 0 after stopping the devices, 1 when nothing streamed.
    virtual std::int32_t StopStreaming();
    // Whether a configuration is prepared; then its index goes to index (else it is left alone).
    bool GetCurrentConfigurationIndex(std::int32_t& index) const;

    virtual void ProcessPreWholeTestStarted();
    virtual void ProcessPostWholeTestCompleted(std::int32_t result);
    virtual void ProcessPreSubtestStarted(std::int32_t subtestIndex);
    virtual void ProcessPostSubtestCompleted(std::int32_t subtestIndex);
    // One line to the tracer at level -1.
    virtual void LogLine(const String& line);

    // What tests and views may read between runs.
    std::uint32_t GetSubtestCount() const { return mSubtests.GetCount(); }
    RCPtr<LSubtest> GetSubtest(std::uint32_t index) const { return mSubtests.GetAt(index); }
    RecordingAcquisition& GetAcquisition() { return mAcquisition; }

    static constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80000008u);
    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AQT2TestEngine";
    static constexpr int kPreSubtestIndexLine = 220;
    static constexpr int kPostSubtestIndexLine = 232;

protected:
    LTestEngine();

    std::atomic<bool> mIsStreaming{false};
    std::atomic<std::int32_t> mConfigurationIndex{-1};
    Configuration mConfiguration;
    RCPtr<LAudioManager> mAudioManagerRCPtr;
    RecordingAcquisition mAcquisition;
    RCPtrArray<LSubtest, 1u, 0u> mSubtests;
    RCPtr<LNotificationCenter> mNotificationCenterRCPtr;

private:
    // Builds the subtests of mConfiguration-to-be; false (none kept) when one cannot be made.
    bool BuildSubtests(const Configuration& configuration, std::int32_t index);
    // Evaluates subtest i and sets its state; false when its evaluation failed.
    bool EvaluateSubtest(std::int32_t i);
    void Post(const char* id, const RCPtr<LRefCountedObject>& payload);
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

} // namespace AQT2
} // namespace QZ
