#pragma once
// The hardware tests' calls for the program on a PC: the real monotonic clock and real waits (the
// program runs on real time), the board's memory as the system reports it, the host's statvfs of
// the simulated board's tree, the board's RAM played without taking the host's memory, and a fan
// whose tachometer turns at the speed the fan's PWM value in the board's tree asks for. Installs
// itself for its lifetime.

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "Simulation/Board/FakeHardwareTestCalls.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace QZSim {

class BoardHardwareTestCalls : public QZ::VK20::IHardwareTestCalls
{
public:
    // The fan's speed at full PWM (255); it turns in proportion below that. The tachometer gives
    // four edges a turn.
    static constexpr std::uint32_t kFullSpeedRPM = 4800;
    // The board's free memory as sysinfo reports it, and its installed memory.
    static constexpr std::uint64_t kFreeRAM = std::uint64_t{512} << 20;
    static constexpr std::uint64_t kTotalRAM = kFreeRAM * 2;

    // pwmFile: the host path of the fan's PWM value in the simulated board's tree.
    explicit BoardHardwareTestCalls(std::string pwmFile);
    ~BoardHardwareTestCalls() override;
    BoardHardwareTestCalls(const BoardHardwareTestCalls&) = delete;
    BoardHardwareTestCalls& operator=(const BoardHardwareTestCalls&) = delete;

    // A fan that stands still whatever its PWM value says (a broken fan), or turns again.
    void SetFanStuck(bool stuck) { mFanStuck = stuck; }
    // The fan's speed for a PWM value.
    static std::uint32_t SpeedRPM(int pwm);

    timespec MonotonicNow() override;
    void Sleep(QZ::LThreadedTest& test, std::uint64_t microseconds) override;
    int SysInfo(struct sysinfo& info) override;
    int StatVfs(const std::string& path, struct statvfs& stats) override;
    bool ReadTachometerLevel(QZ::VK20::GPIOPin& pin) override;
    QZ::IAllocator& RAMAllocator() override { return mAllocator; }

private:
    int ReadPWM() const;

    std::string mPWMFile;
    std::atomic<bool> mFanStuck{false};
    std::atomic<std::uint64_t> mSample{0};
    AliasedAllocator mAllocator;
};

} // namespace QZSim
