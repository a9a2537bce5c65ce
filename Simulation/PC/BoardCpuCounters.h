#pragma once
// The board's four processor cores as its kernel counts their time: the simulated board's
// /proc/stat, advanced every tenth of a second on a thread of its own as on a lightly loaded board
// (each core busy a share of its own), so that a reader finds time gone by between two readings.
// Each version of the file is written beside it and renamed over it: a reader sees it whole.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace QZSim {

class SimulatedBoard;

class BoardCpuCounters
{
public:
    static constexpr int kCores = 4;

    // Writes the first counts and starts advancing them.
    explicit BoardCpuCounters(const SimulatedBoard& board);
    // Stops and joins the thread; the file stays as last written.
    ~BoardCpuCounters();
    BoardCpuCounters(const BoardCpuCounters&) = delete;
    BoardCpuCounters& operator=(const BoardCpuCounters&) = delete;

private:
    // The file's text after the given number of tenths of a second.
    static std::string StatText(std::uint64_t tenths);
    void Run();
    void Write(std::uint64_t tenths) const;

    const std::string mFile;
    std::mutex mLock;
    std::condition_variable mWake;
    bool mStop = false;
    std::thread mThread;
};

} // namespace QZSim
