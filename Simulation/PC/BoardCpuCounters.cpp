/*
 * Keeps the simulated board's /proc/stat advancing. The constructor writes the counts for time
 * zero, then a thread rewrites the file every tenth of a second, with each core's user, system and
 * idle ticks growing in fixed proportion. The destructor sets the stop flag under the lock and
 * wakes the thread, which otherwise sleeps between writes.
 */
#include "Simulation/PC/BoardCpuCounters.h"

#include "Simulation/Board/SimulatedBoard.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace QZSim {

namespace {

// The kernel's clock ticks in a tenth of a second, and of those each core's user and system share.
constexpr std::uint64_t kTicksPerTenth = 10;
// Per tenth, core 0 spends 2 user and 1 system tick of its 10, while core 3 spends 2 user ticks
// and none in system.
constexpr std::uint64_t kUserTicks[BoardCpuCounters::kCores] = {2, 1, 1, 2};
constexpr std::uint64_t kSystemTicks[BoardCpuCounters::kCores] = {1, 1, 0, 0};
constexpr std::chrono::milliseconds kTenth{100};

// One "/proc/stat" line: user nice system idle iowait irq softirq steal guest guest_nice.
std::string CountersLine(const std::string& name, std::uint64_t user, std::uint64_t system, std::uint64_t idle)
{
    return name + " " + std::to_string(user) + " 0 " + std::to_string(system) + " " + std::to_string(idle)
        + " 0 0 0 0 0 0\n";
}

} // namespace

BoardCpuCounters::BoardCpuCounters(const SimulatedBoard& board)
    : mFile(board.Path("/proc/stat"))
{
    Write(0);
    mThread = std::thread([this] { Run(); });
}

BoardCpuCounters::~BoardCpuCounters()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

std::string BoardCpuCounters::StatText(std::uint64_t tenths)
{
    std::uint64_t user = 0, system = 0, idle = 0;
    std::string cores;
    for (int core = 0; core < kCores; ++core) {
        const std::uint64_t coreUser = tenths * kUserTicks[core];
        const std::uint64_t coreSystem = tenths * kSystemTicks[core];
        // Idle is the rest of the ten ticks: after 5 tenths core 0 has 10 user, 5 system and 50 -
        // 15 = 35 idle.
        const std::uint64_t coreIdle = tenths * kTicksPerTenth - coreUser - coreSystem;
        cores += CountersLine("cpu" + std::to_string(core), coreUser, coreSystem, coreIdle);
        user += coreUser;
        system += coreSystem;
        idle += coreIdle;
    }
    return CountersLine("cpu ", user, system, idle) + cores + "intr 0\nctxt 0\nbtime 0\nprocesses 1\n";
}

void BoardCpuCounters::Write(std::uint64_t tenths) const
{
    const std::string next = mFile + ".next";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out << StatText(tenths);
    }
    // Renaming over the file replaces it in one step, so a reader opens either the old text or the
    // new one.
    std::rename(next.c_str(), mFile.c_str());
}

void BoardCpuCounters::Run()
{
    std::unique_lock<std::mutex> guard(mLock);
    for (std::uint64_t tenths = 1;; ++tenths) {
        if (mWake.wait_for(guard, kTenth, [this] { return mStop; }))
            return;
        Write(tenths);
    }
}

} // namespace QZSim
