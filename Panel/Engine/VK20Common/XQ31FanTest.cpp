/*
 * Carries out the fan test in RunTest. The thermal zones are disabled through a shell loop, the
 * PWM duty is written to the hwmon file, the tachometer GPIO is exported as an input, and
 * MeasureRPM then runs under raised real-time priority until a reading falls within limits or the
 * attempts run out. Each stage runs only when the one before succeeded; only the re-enabling of
 * the thermal zones at the end runs in every case. Sleeps, clock reads and pin levels go through
 * the hardware test calls.
 */
#include "Panel/Engine/VK20Common/XQ31FanTest.h"

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/VK20FrameBuffer.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <pthread.h>
#include <sched.h>
#include <vector>

namespace QZ {
namespace {

constexpr const char* kDisableThermalZones =
    "for f in /sys/class/thermal/thermal_zone*/mode; do echo disabled > \"$f\"; done";
constexpr const char* kEnableThermalZones =
    "for f in /sys/class/thermal/thermal_zone*/mode; do echo enabled > \"$f\"; done";
// Bank 7, offset 22, which the log calls GPIO7_C6.
constexpr int kTachoBank = 7;
constexpr int kTachoOffset = 22;
constexpr int kSampleCount = 1000;
// 1000 samples with a 950 µs sleep after each give a window of about 0.95 s plus read time;
// MeasureRPM logs the measured length.
constexpr std::uint64_t kSamplePeriodUs = 950;
constexpr std::uint64_t kPauseAfterMeasurementUs = 25000;

// Raises the calling thread to SCHED_FIFO 99 for the measurements and puts it back afterwards. Only
// on the board: elsewhere a real-time busy thread could starve the host, so it is only traced.
class RealtimePriority
{
public:
    // On the board, the current policy and parameters are saved first so that Restore can put them
    // back.
    RealtimePriority()
        : mActive(VK20::IsRealBoard())
    {
        if (!mActive) {
            gDebugTracer.TraceLine(-1, "Real-time priority is raised on the board only");
            return;
        }
        pthread_getschedparam(pthread_self(), &mPolicy, &mParameters);
        sched_param realtime{};
        realtime.sched_priority = 99;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
    }
    // Restore is the only path back to the saved policy, since nothing restores it on destruction,
    // so the caller must call it.
    void Restore()
    {
        if (mActive)
            pthread_setschedparam(pthread_self(), mPolicy, &mParameters);
    }

private:
    bool mActive;
    int mPolicy = SCHED_OTHER;
    sched_param mParameters{};
};

} // namespace

LXQ31FanTest::LXQ31FanTest(std::uint32_t dutyCyclePercent, std::uint32_t minimumRPM, std::uint32_t maximumRPM,
    std::uint32_t measurementAttempts)
    : mDutyCyclePercent(dutyCyclePercent)
    , mMinimumRPM(minimumRPM)
    , mMaximumRPM(maximumRPM)
    , mMeasurementAttempts(measurementAttempts)
{
}

// The qualified call reaches this class's Abort, which hands over to the threaded base.
LXQ31FanTest::~LXQ31FanTest() { LXQ31FanTest::Abort(); }

RCPtr<LXQ31FanTest> LXQ31FanTest::Create(std::uint32_t dutyCyclePercent, std::uint32_t minimumRPM,
    std::uint32_t maximumRPM, std::uint32_t measurementAttempts)
{
    return RCPtr<LXQ31FanTest>(new LXQ31FanTest(dutyCyclePercent, minimumRPM, maximumRPM, measurementAttempts));
}

bool LXQ31FanTest::Abort() { return LThreadedTest::Abort(); }

std::int32_t LXQ31FanTest::RunTest()
{
    LogMessage("Disabling thermal zones");
    std::int32_t status = 0;
    ExecuteCommand(String(kDisableThermalZones), status);

    std::int32_t result = kResultFailed;
    if (status == 0) {
        // Rounds to the nearest value in 0 to 255: for example, 50 percent gives 127.5 + 0.5,
        // written as 128, and 100 percent gives 255.
        const auto pwm = static_cast<std::uint32_t>(mDutyCyclePercent * 255.0 / 100.0 + 0.5);
        LogMessage(String::Format("Writing PWM value %d to /sys/class/hwmon/hwmon0/pwm1", pwm));
        std::int32_t pwmStatus = 0;
        ExecuteCommand(String::Format("echo %d > /sys/class/hwmon/hwmon0/pwm1", pwm), pwmStatus);
        if (pwmStatus == 0)
            result = kResultSucceeded;
    }

    // Built before the checks, so one pin object serves the export, the direction and every
    // measurement.
    VK20::GPIOPin pin(kTachoBank, kTachoOffset, true);
    if (result == kResultSucceeded) {
        LogMessage("Exporting TACHO signal pin GPIO7_C6");
        if (!pin.Export()) {
            result = kResultFailed;
        } else {
            LogMessage("Setting IN direction for TACHO signal pin");
            if (!pin.SetDirection(VK20::kGPIOIn))
                result = kResultFailed;
        }
    }
    if (result == kResultSucceeded) {
        LogMessage("Setting realtime priority for current thread");
        RealtimePriority priority;
        // Counts down from the configured number, and a reading inside the limits stops at once. A
        // count of 0 or 1 still measures once, and a count of 3 measures at most three times, each
        // measurement followed by a 25 ms pause.
        std::uint32_t attemptsLeft = mMeasurementAttempts;
        std::uint32_t rpm = 0;
        for (;;) {
            LogMessage(String::Format("Number of measurement attempts left: %d", attemptsLeft));
            rpm = MeasureRPM(pin);
            VK20::GetHardwareTestCalls().Sleep(*this, kPauseAfterMeasurementUs);
            if (rpm >= mMinimumRPM && rpm <= mMaximumRPM)
                break;
            if (attemptsLeft <= 1)
                break;
            --attemptsLeft;
        }
        LogMessage("Restoring current thread priority");
        priority.Restore();
        // The verdict uses only the last reading.
        result = rpm >= mMinimumRPM && rpm <= mMaximumRPM ? kResultSucceeded : kResultFailed;
    }

    // Runs even when an earlier stage failed, including a failed disable; its status is not looked
    // at.
    LogMessage("Enabling thermal zones");
    std::int32_t enableStatus = 0;
    ExecuteCommand(String(kEnableThermalZones), enableStatus);
    return result;
}

std::uint32_t LXQ31FanTest::MeasureRPM(VK20::GPIOPin& pin)
{
    VK20::IHardwareTestCalls& calls = VK20::GetHardwareTestCalls();
    LogMessage("Starting TACHO signal sampling");
    const timespec start = calls.MonotonicNow();
    std::vector<unsigned char> samples(kSampleCount);
    for (unsigned char& sample : samples) {
        sample = calls.ReadTachometerLevel(pin) ? 1 : 0;
        calls.Sleep(*this, kSamplePeriodUs);
    }
    const timespec end = calls.MonotonicNow();
    LogMessage(String::Format("Finished TACHO signal sampling: numSamples=%d time=%f", kSampleCount,
        VK20::ElapsedSeconds(start, end)));
    // The 999 comparisons of neighbouring samples count every level change, rising or falling.
    std::uint32_t edges = 0;
    for (int i = 1; i < kSampleCount; ++i)
        edges += samples[i] != samples[i - 1] ? 1u : 0u;
    LogMessage(String::Format("Number of TACHO signal edges: %d", edges));
    // Exact, because 60/4 is 15: for example, 120 edges give 1800 RPM, and the highest possible
    // count, 999, gives 14985.
    const std::uint32_t rpm = edges * 60u / 4u;
    LogMessage(String::Format("Measured RPM: %d", rpm));
    return rpm;
}

} // namespace QZ
