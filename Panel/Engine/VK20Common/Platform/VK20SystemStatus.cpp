/*
 * Reads the board's live figures from procfs and sysfs. SystemStatusMonitor::Update parses the
 * first lines of "/proc/stat" and keeps, for each core, the latest sample and its difference from
 * the sample before; GetCPUCoreStatistics hands out those differences, which CPULoadPercent turns
 * into a load. Frequencies and temperatures are read fresh on every call. The thermal-mode
 * functions map zones 1 and 2 to their mode file and to a cooling device numbered one lower, and
 * pair each mode value with its text through one table.
 */
#include "Panel/Engine/VK20Common/Platform/VK20SystemStatus.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kProcStat = "/proc/stat";
constexpr const char* kGPUFrequency = "/sys/class/devfreq/ffa30000.gpu/cur_freq";
constexpr const char* kDDRFrequency = "/sys/kernel/debug/clk/ddrphy/clk_rate";
constexpr const char* kCPUFrequencyFormat = "/sys/devices/system/cpu/cpu%d/cpufreq/scaling_cur_freq";
constexpr const char* kThermalZone = "/sys/class/thermal/thermal_zone";
constexpr const char* kCoolingDevice = "/sys/class/thermal/cooling_device";
// Indexed by ThermalZoneMode, so kThermalZoneEnabled (0) is "enabled" and kThermalZoneDisabled (1)
// is "disabled".
const char* const kModeTexts[] = {"enabled", "disabled"};

bool ReadNumber(const String& path, double& value)
{
    String text;
    if (!ReadFileToString(path, text))
        return false;
    // strtod takes the leading number and ignores a trailing line end, so "600000000\n" gives 6e8.
    value = std::strtod(text.GetCString(), nullptr);
    return true;
}

// The seven counters of one "/proc/stat" line after its name; steal, guest and guest_nice are
// read and dropped.
bool ReadCounters(std::istream& in, CPUTimes& times)
{
    std::uint64_t dropped[3] = {};
    in >> times.user >> times.nice >> times.system >> times.idle >> times.iowait >> times.irq >> times.softirq
        >> dropped[0] >> dropped[1] >> dropped[2];
    return !in.fail();
}

void ComputeSums(CPUTimes& times)
{
    times.kernel = times.system + times.irq + times.softirq;
    times.total = times.user + times.nice + times.system + times.idle + times.iowait + times.irq + times.softirq;
}

// The mode and cooling state files of zones 1 and 2.
bool ZoneFiles(int zone, String& modeFile, String& coolingFile)
{
    if (zone != 1 && zone != 2)
        return false;
    modeFile = String::Format("%s%d/mode", kThermalZone, zone);
    // Zone 1 pairs with cooling_device0 and zone 2 with cooling_device1.
    coolingFile = String::Format("%s%d/cur_state", kCoolingDevice, zone - 1);
    return true;
}

} // namespace

std::uint32_t CPULoadPercent(const CPUTimes& delta)
{
    if (delta.total == 0)
        return 0;
    // Integer arithmetic truncates the idle share: idle 50 of total 200 gives 100 - 25 = 75, and
    // idle 1 of total 3 gives 100 - 33 = 67.
    return static_cast<std::uint32_t>(100 - delta.idle * 100 / delta.total);
}

void SystemStatusMonitor::Update()
{
    std::ifstream stat(BoardPath(kProcStat));
    if (!stat.is_open())
        return;
    std::string line;
    if (!std::getline(stat, line))
        return;
    {
        // "cpu" and its blanks: skip up to five characters, stopping after the first blank.
        size_t skip = 0;
        while (skip < 5 && skip < line.size() && line[skip] != ' ')
            ++skip;
        // With "cpu  100 5 ..." the loop stops at index 3, and the stream skips the remaining
        // blanks before the first counter.
        std::istringstream fields(line.substr(skip));
        CPUTimes aggregate;
        if (ReadCounters(fields, aggregate))
            mAggregate = aggregate;
    }
    // At most kCoreCount lines after the aggregate line are read; a line that is not "cpuN" fails
    // on the index or the counters and is skipped.
    for (int n = 0; n < kCoreCount && std::getline(stat, line); ++n) {
        // Dropping "cpu" turns "cpu0 123 ..." into "0 123 ...", so the core index is read first.
        std::istringstream fields(line.size() > 3 ? line.substr(3) : std::string());
        std::uint32_t core = 0;
        CPUTimes sample;
        fields >> core;
        if (!ReadCounters(fields, sample))
            continue;
        if (core >= static_cast<std::uint32_t>(kCoreCount)) {
            gDebugTracer.TraceLine(1, "Unexpected CPU index: %d", static_cast<int>(core));
            continue;
        }
        // On the first Update the stored sample is all zeros, so the first delta is the count
        // since boot; each pass then replaces the sample used for the next difference.
        CPUTimes& previous = mCoreSamples[core];
        CPUTimes& delta = mCoreDeltas[core];
        delta.user = sample.user - previous.user;
        delta.nice = sample.nice - previous.nice;
        delta.system = sample.system - previous.system;
        delta.idle = sample.idle - previous.idle;
        delta.iowait = sample.iowait - previous.iowait;
        delta.irq = sample.irq - previous.irq;
        delta.softirq = sample.softirq - previous.softirq;
        ComputeSums(delta);
        previous = sample;
    }
}

bool SystemStatusMonitor::GetCPUCoreStatistics(std::uint32_t core, CPUTimes& delta) const
{
    if (core >= static_cast<std::uint32_t>(kCoreCount))
        return false;
    delta = mCoreDeltas[core];
    return true;
}

bool SystemStatusMonitor::GetGPUFrequency(double& hertz) const { return ReadNumber(kGPUFrequency, hertz); }

bool SystemStatusMonitor::GetDDRFrequency(double& hertz) const { return ReadNumber(kDDRFrequency, hertz); }

bool SystemStatusMonitor::GetCPUFrequency(int core, double& kilohertz) const
{
    return ReadNumber(String::Format(kCPUFrequencyFormat, core), kilohertz);
}

bool GetThermalZoneTemperature(int zone, double& celsius)
{
    double value = 0;
    if (!ReadNumber(String::Format("%s%d/temp", kThermalZone, zone), value))
        return false;
    // The file holds millidegrees: 45500 becomes 45.5.
    celsius = value / 1000;
    return true;
}

bool ThermalZoneModeFromString(const String& text, int& mode)
{
    // Needs an exact text match; anything else, including a different case, gives mode -1 and
    // false.
    for (int candidate = kThermalZoneEnabled; candidate <= kThermalZoneDisabled; ++candidate) {
        if (text == kModeTexts[candidate]) {
            mode = candidate;
            return true;
        }
    }
    mode = -1;
    return false;
}

bool ThermalZoneModeToString(int mode, String& text)
{
    if (mode != kThermalZoneEnabled && mode != kThermalZoneDisabled)
        return false;
    text = kModeTexts[mode];
    return true;
}

bool ReadThermalZoneModeText(int zone, String& text)
{
    String modeFile, coolingFile;
    if (!ZoneFiles(zone, modeFile, coolingFile)) {
        std::fprintf(stderr, "Unknown zone: %d", zone);
        return false;
    }
    return ReadFileToString(modeFile, text);
}

bool WriteThermalZoneModeText(int zone, const String& text)
{
    String modeFile, coolingFile;
    if (!ZoneFiles(zone, modeFile, coolingFile)) {
        std::fprintf(stderr, "Unknown zone: %d", zone);
        return false;
    }
    std::fprintf(stderr, "Writing \"%s\" to %s\n", text.GetCString(), modeFile.GetCString());
    bool written = WriteStringToFile(modeFile, text);
    // The cooling device is reset only when the mode write succeeded and the text is exactly
    // "disabled"; the result is then that of the cooling write.
    if (written && text == kModeTexts[kThermalZoneDisabled]) {
        std::fprintf(stderr, "Writing \"0\" to %s\n", coolingFile.GetCString());
        return WriteStringToFile(coolingFile, "0");
    }
    return written;
}

bool SetThermalZoneMode(int zone, int mode)
{
    String text;
    return ThermalZoneModeToString(mode, text) && WriteThermalZoneModeText(zone, text);
}

bool GetThermalZoneMode(int zone, int& mode)
{
    String text;
    return ReadThermalZoneModeText(zone, text) && ThermalZoneModeFromString(text, mode);
}

bool SetAllThermalZonesModeText(const String& text)
{
    // Both zones are written even when the first write fails, and the result is true only if both
    // succeeded.
    bool first = WriteThermalZoneModeText(1, text);
    bool second = WriteThermalZoneModeText(2, text);
    return first && second;
}

bool GetThermalZoneModesText(String& text)
{
    String zone1, zone2;
    bool first = ReadThermalZoneModeText(1, zone1);
    bool second = ReadThermalZoneModeText(2, zone2);
    // The combined text is built even when a read fails, so the caller still sees what the other
    // zone returned.
    text = String::Format("zone1: %s\nzone2: %s", zone1.GetCString(), zone2.GetCString());
    return first && second;
}

} // namespace VK20
} // namespace QZ
