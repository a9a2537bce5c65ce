// The audio quality test engine: preparation of a configuration, the run and its notifications.
#include "Panel/Engine/TestAppCommon/AQT2TestEngine.h"

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Wrapper.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>

namespace QZ {
namespace AQT2 {

namespace {

// The recordings folder, then the 1-based configuration and subtest numbers in two digits: folder
// "/r", index 0 and subtest i = 2 give "/r/aqt2-config01-subtest-03.wav".
constexpr const char* kRecordingPathFormat = "%s/aqt2-config%02d-subtest-%02d.wav";

// A null C string counts as empty, so two unset names compare equal.
bool SameText(const String& a, const String& b)
{
    const char* x = a.GetCString() != nullptr ? a.GetCString() : "";
    const char* y = b.GetCString() != nullptr ? b.GetCString() : "";
    return std::string(x) == y;
}

// Whether the devices must restart for the new configuration.
bool StreamDiffers(const Configuration& a, const Configuration& b)
{
    // Only the device names, the rate and the buffer size count. A configuration that changes
    // nothing else keeps the running stream.
    return !SameText(a.outputDevice.name, b.outputDevice.name) || !SameText(a.inputDevice.name, b.inputDevice.name) ||
        a.sampleRate != b.sampleRate || a.bufferSize != b.bufferSize;
}

// Each post gets a fresh wrapper, so no two notifications share a payload object.
template <class Payload>
RCPtr<LWrapper<Payload>> NewPayload()
{
    return RCPtr<LWrapper<Payload>>(new LWrapper<Payload>());
}

} // namespace

RCPtr<LTestEngine> LTestEngine::Create()
{
    return RCPtr<LTestEngine>(new LTestEngine());
}

// The center is fetched once, here. It is empty only while the center manager is being released,
// and Post checks for that.
LTestEngine::LTestEngine()
    : mNotificationCenterRCPtr(ApplicationAccess::GetApplicationNotificationCenter())
{
    // The engine owns this audio manager; the acquisition is handed the same one in each
    // preparation.
    LAudioManager::Create(mAudioManagerRCPtr);
}

LTestEngine::~LTestEngine()
{
    // Stops devices that are still streaming; when nothing streams this does nothing and returns
    // 1.
    LTestEngine::StopStreaming();
}

void LTestEngine::Trace(const char* format, ...)
{
    // vsnprintf cuts longer text to 511 characters plus the terminator, so an over-long trace line
    // is truncated rather than overflowing.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    LogLine(String(text));
}

void LTestEngine::LogLine(const String& line)
{
    gDebugTracer.TraceLine(-1, "%s", line.GetCString() != nullptr ? line.GetCString() : "");
}

bool LTestEngine::GetCurrentConfigurationIndex(std::int32_t& index) const
{
    // mIsStreaming is also the "prepared" flag. WriteRecordings sets it from its final result, so
    // a failed preparation reads as not prepared.
    const bool prepared = mIsStreaming.load();
    if (prepared)
        index = mConfigurationIndex.load();
    return prepared;
}

// ---- preparation ----

std::int32_t LTestEngine::WriteRecordings(std::int32_t index)
{
    Configuration configuration;
    ConfigurationProvider& provider = ConfigurationProvider::GetInstance();
    // A negative index never reaches the provider; it fails at once, like an index the provider
    // lacks.
    std::int32_t result =
        index >= 0 && provider.GetConfiguration(static_cast<std::uint32_t>(index), configuration) ? 0 : kFailure;
    // A configuration without subtests could never run: refused before any device starts.
    if (result >= 0 && configuration.subtests.empty())
        result = kFailure;

    // Stopping comes first because the audio manager is started again below only when nothing
    // streams.
    if (StreamDiffers(configuration, mConfiguration) && mIsStreaming.load())
        StopStreaming();

    if (!mIsStreaming.load() && result >= 0)
    {
        LAudioManager::StreamingParameters request;
        request.inputDevicePattern = configuration.inputDevice;
        // The configuration's output device is used only when it has a nonzero type and a name;
        // otherwise the input device pattern serves for both directions.
        const bool ownOutput = configuration.outputDevice.type != 0 && !configuration.outputDevice.name.IsEmpty();
        request.outputDevicePattern = ownOutput ? configuration.outputDevice : configuration.inputDevice;
        request.sampleRate = configuration.sampleRate;
        request.bufferSize = configuration.bufferSize;
        result = mAudioManagerRCPtr->StartAudioStreaming(request);
        // The flag follows the devices at once, so that every failure below stops them again.
        mIsStreaming = result >= 0;
    }

    if (result >= 0)
    {
        // Old recordings are dropped, so no subtest of this configuration can reuse one made for
        // an earlier preparation.
        mAcquisition.ClearRecordings();
        mAcquisition.SetAudioManager(mAudioManagerRCPtr);
        mSubtests.SetCount(0);
        // Success needs both a fully built list and at least one subtest in it.
        result = BuildSubtests(configuration, index) && mSubtests.GetCount() > 0 ? 0 : kFailure;
    }

    // Not prepared means not streaming: devices left running would never be stopped by the view.
    if (result < 0 && mIsStreaming.load())
        StopStreaming();
    // Stored even on failure, so the next call's StreamDiffers compares against this
    // configuration.
    mConfiguration = configuration;
    mConfigurationIndex = index;
    // Set from the final result: failure here always leaves the devices stopped by the step above.
    mIsStreaming = result >= 0;
    return result;
}

bool LTestEngine::BuildSubtests(const Configuration& configuration, std::int32_t index)
{
    ConfigurationProvider& provider = ConfigurationProvider::GetInstance();
    const bool recording = provider.IsRecordingEnabled();
    const String folder = provider.GetRecordingsFolder();
    try
    {
        for (std::size_t i = 0; i < configuration.subtests.size(); ++i)
        {
            // Throws for a description of an unknown kind; the catch below drops whatever was
            // appended so far.
            RCPtr<LSubtest> subtest = LSubtest::Create(configuration.subtests[i], &mAcquisition);
            if (recording)
            {
                // With recording enabled, every subtest gets a path and the save flag, e.g. index
                // 2 and i = 0 give "config03-subtest-01".
                subtest->mRecordingPath = String::Format(kRecordingPathFormat,
                    folder.GetCString() != nullptr ? folder.GetCString() : "", index + 1, static_cast<int>(i) + 1);
                subtest->mSaveRecording = true;
            }
            mSubtests.Append(subtest);
        }
    }
    catch (const std::exception& error)
    {
        // A description of an unknown kind: no half-built list stays behind.
        Trace("AudioQualityTest configuration=%d not prepared: %s", index, error.what());
        // Emptying the list keeps GetSubtestCount at zero after a failed build.
        mSubtests.SetCount(0);
        return false;
    }
    return true;
}

std::int32_t LTestEngine::StopStreaming()
{
    // Returns 1, not an error, so repeated stops from the view and the destructor are harmless.
    if (!mIsStreaming.load())
        return 1;
    mAudioManagerRCPtr->StopAudioStreaming();
    mIsStreaming = false;
    return 0;
}

// ---- the run ----

std::int32_t LTestEngine::RunTest()
{
    ProcessPreWholeTestStarted();
    // An unprepared engine runs no subtest but still posts the started and completed
    // notifications, the latter with kFailure.
    bool succeeded = mIsStreaming.load();
    if (succeeded)
    {
        const std::int32_t count = static_cast<std::int32_t>(mConfiguration.subtests.size());
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Each subtest gets a started and a completed notification, even when it fails. The
            // run stops after the first failed evaluation, so later subtests get neither.
            ProcessPreSubtestStarted(i);
            const bool evaluated = EvaluateSubtest(i);
            ProcessPostSubtestCompleted(i);
            if (!evaluated)
            {
                succeeded = false;
                break;
            }
        }
    }
    ProcessPostWholeTestCompleted(succeeded ? 0 : kFailure);
    // The notification carries 0 or kFailure, while the caller gets the threaded test's own result
    // codes.
    return succeeded ? kResultSucceeded : kResultFailed;
}

bool LTestEngine::EvaluateSubtest(std::int32_t i)
{
    LSubtest& subtest = *mSubtests.GetAt(static_cast<std::uint32_t>(i));
    // Reset first, so an evaluation that fails or throws leaves a measured value of 0.0 and no
    // pass.
    subtest.mIsEvaluated = false;
    subtest.mMeasuredValue = 0.0;
    subtest.mPassed = false;
    std::int32_t code = kFailure;
    try
    {
        // The value is written straight into mMeasuredValue; a negative result leaves it at the
        // 0.0 set above.
        code = subtest.Evaluate(subtest.mMeasuredValue);
    }
    catch (const std::exception& error)
    {
        // A filter that cannot work at the stream's rate: this subtest, and so the run, failed.
        Trace("AudioQualityTest subtest=%d failed: %s", i, error.what());
        code = kFailure;
    }
    subtest.mIsEvaluated = code >= 0;
    const double value = subtest.mMeasuredValue;
    // Both limits are inclusive: with minValue -90 and maxValue -60, a measured -60 passes and
    // -59.9 does not.
    subtest.mPassed = value >= subtest.mDescription.minValue && value <= subtest.mDescription.maxValue;
    return code >= 0;
}

// ---- hooks ----

void LTestEngine::ProcessPreWholeTestStarted()
{
    Trace("AudioQualityTest started: configuration=%d", mConfigurationIndex.load());
    // The delay blocks the worker thread before the started notification is posted.
    if (mConfiguration.delayBeforeFirstSubtestMs != 0)
    {
        Trace("Delay before first subtest: %d ms", mConfiguration.delayBeforeFirstSubtestMs);
        Sleep(static_cast<std::uint32_t>(mConfiguration.delayBeforeFirstSubtestMs));
    }
    auto payload = NewPayload<TestStartedNotificationPayload>();
    payload->configurationIndex = mConfigurationIndex.load();
    Post(NID_AQT2_TEST_STARTED, RCPtr<LRefCountedObject>(payload));
}

void LTestEngine::ProcessPostWholeTestCompleted(std::int32_t result)
{
    // The result is printed as unsigned hex, so kFailure appears as 0x80000008.
    Trace("AudioQualityTest completed: configuration=%d, result=0x%08X", mConfigurationIndex.load(),
        static_cast<unsigned>(result));
    auto payload = NewPayload<TestCompletedNotificationPayload>();
    payload->configurationIndex = mConfigurationIndex.load();
    payload->result = result;
    Post(NID_AQT2_TEST_COMPLETED, RCPtr<LRefCountedObject>(payload));
}

void LTestEngine::ProcessPreSubtestStarted(std::int32_t subtestIndex)
{
    // An index outside the built list is logged as an assertion, and no notification is posted.
    if (subtestIndex < 0 || static_cast<std::uint32_t>(subtestIndex) >= mSubtests.GetCount())
    {
        LogAssertion(kSourcePath, kPreSubtestIndexLine);
        return;
    }
    auto payload = NewPayload<SubtestStartedNotificationPayload>();
    payload->configurationIndex = mConfigurationIndex.load();
    payload->subtestIndex = subtestIndex;
    Post(NID_AQT2_SUBTEST_STARTED, RCPtr<LRefCountedObject>(payload));
}

void LTestEngine::ProcessPostSubtestCompleted(std::int32_t subtestIndex)
{
    if (subtestIndex < 0 || static_cast<std::uint32_t>(subtestIndex) >= mSubtests.GetCount())
    {
        LogAssertion(kSourcePath, kPostSubtestIndexLine);
        return;
    }
    const LSubtest& subtest = *mSubtests.GetAt(static_cast<std::uint32_t>(subtestIndex));
    auto payload = NewPayload<SubtestCompletedNotificationPayload>();
    payload->configurationIndex = mConfigurationIndex.load();
    payload->subtestIndex = subtestIndex;
    // The completion result comes from mIsEvaluated, so it matches what EvaluateSubtest returned
    // for this subtest.
    payload->result = subtest.mIsEvaluated ? 0 : kFailure;
    payload->measuredValue = subtest.mMeasuredValue;
    payload->passed = subtest.mPassed;
    Post(NID_AQT2_SUBTEST_COMPLETED, RCPtr<LRefCountedObject>(payload));
}

void LTestEngine::Post(const char* id, const RCPtr<LRefCountedObject>& payload)
{
    // Without a center nothing is posted.
    if (!mNotificationCenterRCPtr)
        return;
    // The post fails only for a closed center, at shutdown: nobody is left to tell.
    mNotificationCenterRCPtr->PostNotification(LNotification::Create(id, payload));
}

} // namespace AQT2
} // namespace QZ
