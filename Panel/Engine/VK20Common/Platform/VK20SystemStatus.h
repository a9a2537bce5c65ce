#pragma once
// The board's running figures: GPU, DDR and per-core CPU frequencies, per-core CPU time deltas from
// "/proc/stat" (the system status panel samples every 500 ms), and the thermal zones' temperatures
// and on/off modes. SystemStatusMonitor is a plain value object used by one thread.

#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

// CPU time counters in clock ticks; kernel and total are derived sums.
struct CPUTimes
{
    std::uint64_t user = 0;
    std::uint64_t nice = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t iowait = 0;
    std::uint64_t irq = 0;
    std::uint64_t softirq = 0;
    std::uint64_t kernel = 0; // system + irq + softirq
    std::uint64_t total = 0;  // user .. softirq
};

// A core's load in percent from its delta record: 100 - idle * 100 / total, or 0 when no tick
// passed between the two samples (total 0).
std::uint32_t CPULoadPercent(const CPUTimes& delta);

class SystemStatusMonitor
{
public:
    static constexpr int kCoreCount = 4;

    // Samples "/proc/stat" and stores the per-core deltas since the last sample.
    void Update();
    bool GetCPUCoreStatistics(std::uint32_t core, CPUTimes& delta) const;
    bool GetGPUFrequency(double& hertz) const;
    bool GetDDRFrequency(double& hertz) const;
    bool GetCPUFrequency(int core, double& kilohertz) const;

private:
    CPUTimes mAggregate;
    CPUTimes mCoreSamples[kCoreCount];
    CPUTimes mCoreDeltas[kCoreCount];
};

enum ThermalZoneMode
{
    kThermalZoneEnabled = 0,
    kThermalZoneDisabled = 1
};

bool GetThermalZoneTemperature(int zone, double& celsius);
bool ThermalZoneModeFromString(const String& text, int& mode);
bool ThermalZoneModeToString(int mode, String& text);
bool ReadThermalZoneModeText(int zone, String& text);
// Zones 1 and 2 only; disabling also sets the zone's cooling device to state 0. Refused off the board.
bool WriteThermalZoneModeText(int zone, const String& text);
bool SetThermalZoneMode(int zone, int mode);
bool GetThermalZoneMode(int zone, int& mode);
bool SetAllThermalZonesModeText(const String& text);
bool GetThermalZoneModesText(String& text);

} // namespace VK20
} // namespace QZ
