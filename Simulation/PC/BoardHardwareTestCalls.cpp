#include "Simulation/PC/BoardHardwareTestCalls.h"

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace QZSim {

namespace {

// The fan test's measurement: samples a measurement takes.
constexpr std::uint64_t kSamplesPerMeasurement = 1000;

} // namespace

BoardHardwareTestCalls::BoardHardwareTestCalls(std::string pwmFile)
    : mPWMFile(std::move(pwmFile))
{
    QZ::VK20::SetHardwareTestCalls(this);
}

BoardHardwareTestCalls::~BoardHardwareTestCalls() { QZ::VK20::SetHardwareTestCalls(nullptr); }

std::uint32_t BoardHardwareTestCalls::SpeedRPM(int pwm)
{
    const int clamped = std::clamp(pwm, 0, 255);
    return static_cast<std::uint32_t>(clamped) * kFullSpeedRPM / 255u;
}

int BoardHardwareTestCalls::ReadPWM() const
{
    std::ifstream in(mPWMFile);
    int pwm = 0;
    return in >> pwm ? pwm : 0;
}

timespec BoardHardwareTestCalls::MonotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

void BoardHardwareTestCalls::Sleep(QZ::LThreadedTest& test, std::uint64_t microseconds)
{
    if (microseconds % 1000u == 0u) {
        test.Sleep(static_cast<std::uint32_t>(microseconds / 1000u));
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

int BoardHardwareTestCalls::SysInfo(struct sysinfo& info)
{
    info = {};
    info.totalram = static_cast<unsigned long>(kTotalRAM);
    info.freeram = static_cast<unsigned long>(kFreeRAM);
    info.mem_unit = 1;
    return 0;
}

int BoardHardwareTestCalls::StatVfs(const std::string& path, struct statvfs& stats)
{
    return statvfs(path.c_str(), &stats);
}

// The level at each sample, spread evenly: over any measurement's samples the level changes as
// often as the fan's speed gives edges for one measurement (the speed in turns a minute, four
// edges a turn, the measurement counting edges * 60 / 4), whatever the real time between samples.
bool BoardHardwareTestCalls::ReadTachometerLevel(QZ::VK20::GPIOPin&)
{
    const std::uint64_t sample = mSample++;
    if (mFanStuck)
        return false;
    const std::uint64_t edges = SpeedRPM(ReadPWM()) * 4u / 60u;
    return (sample * edges / kSamplesPerMeasurement) % 2u == 1u;
}

} // namespace QZSim
