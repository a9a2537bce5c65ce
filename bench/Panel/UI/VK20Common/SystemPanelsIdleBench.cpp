// The idle tick of a window with the system status panel and the version panel polling, on the
// simulated board and unit, ticked every 10 ms of real time (as the idle timer does) for a few
// seconds: each iteration is one tick, timed on the message thread. Reported per case: the tick's
// median and 99th percentile and the longest tick of each second (the message thread's longest
// stall per second), as counters.
//
// The cases, all in the same run:
//   - NoPanel: the same window with a plain panel in place of the two (the reference tick);
//   - Worker (shown, hidden): the panels as built, the version readers on the panel's worker;
//   - MessageThread (shown, hidden): the status panel beside the same version labels, refreshed
//     by running the twelve readers and filling the labels on the ticking thread whenever more
//     than 1000 ms have passed, as a refresh on the message thread does.
// The readers wait as on a unit whose control surface does not answer (its identity inquiry times
// out after a second) and whose device software answers "-v" after about 500 ms; the other
// commands are unknown to the stand-in launcher and end at once; the status panel reads the
// simulated board's files.
#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "Panel/UI/VK20Common/SystemStatusPanel.h"
#include "Panel/UI/VK20Common/VersionInfoPanel.h"
#include "Simulation/Board/FakeCommandLauncher.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "tests/Panel/UI/TestAppCommon/UnitOnSeams.h"

#include "../TestAppCommon/QuietStderr.h"
#include "ViewHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTicks = 500;     // five seconds of idle ticks
constexpr int kTicksPerSecond = 100;
constexpr std::uint32_t kTickMs = 10;

const char* const kVersionLabels[] = {"socVariantLabel", "wifiBluetoothModuleLabel", "displayPartNumberLabel",
                                      "touchPanelFirmwareVersionLabel", "linuxKernelVersionLabel",
                                      "vk20BoardHardwareRevisionLabel", "controlSurfaceHardwareRevisionLabel",
                                      "controlSurfaceFirmwareVersionLabel", "leftWheelDisplayFirmwareVersionLabel",
                                      "rightWheelDisplayFirmwareVersionLabel", "deviceSoftwareVersionLabel",
                                      "testAppVersionLabel"};
const char* const kStatusLabels[] = {"cpu0InfoLabel", "cpu1InfoLabel", "cpu2InfoLabel", "cpu3InfoLabel",
                                     "memoryClockLabel", "gpuClockLabel", "tempThermalZone1Label",
                                     "tempThermalZone2Label", "activeTouchesLabel"};

enum class Panels
{
    None,
    Worker,
    MessageThread,
};

class IdleRoad : public QZTest::ViewHarness
{
public:
    explicit IdleRoad(Panels panels)
    {
        Register<LSystemStatusPanel>("TestApp.SystemStatusPanel.VK20");
        Register<QZ::LVersionInfoPanel>("TestApp.VersionInfoPanel.PEL3");
        Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
        mUnit.mUnit->Midi().SetSilent(QZSim::kControlSurfaceName, true);
        QZSim::FakeCommandLauncher::Answer slow;
        slow.pieces = {"4.5.6\n"};
        slow.emptyReadsBetweenPieces = 25; // 25 waits of 20 ms for output
        mLauncher.Expect(std::string(QZ::GetVersionInfoSettings().deviceSoftwareDirectory.GetCString()) + "/XQ36 -v",
                         slow);
        WriteBoardFiles();

        std::vector<QZTest::SkinControl> status;
        int y = 0;
        for (const char* label : kStatusLabels)
            status.push_back(QZTest::Skin("Framework.Label", label, 4, y += 20, 200, 18).Looks("text").Text("LABEL", "%s"));
        std::vector<QZTest::SkinControl> versions;
        y = 0;
        for (const char* label : kVersionLabels)
            versions.push_back(QZTest::Skin("TestApp.MultiStateLabel.TestLabel", label, 4, y += 20, 220, 18)
                                   .Looks("result")
                                   .Text("LABEL", "%s"));
        std::vector<QZTest::SkinControl> children;
        if (panels != Panels::None)
            children.push_back(QZTest::Skin("TestApp.SystemStatusPanel.VK20", "status", 0, 0, 230, 320, status)
                                   .Looks("back")
                                   .Text("VALUE_FAILED_TO_READ", "n/a"));
        if (panels == Panels::Worker)
            children.push_back(QZTest::Skin("TestApp.VersionInfoPanel.PEL3", "versions", 240, 0, 240, 320, versions).Looks("back"));
        else if (panels == Panels::MessageThread)
            children.push_back(QZTest::Skin("Framework.Panel", "versions", 240, 0, 240, 320, versions).Looks("back"));
        else
            children.push_back(QZTest::Skin("Framework.Panel", "plain", 0, 0, 480, 320).Looks("back"));
        std::vector<QZTest::SolidLook> result(5, QZTest::SolidLook{0xFF9E9E9Eu, 0, 3, 0xFF000000u});
        if (!ReadSkin({QZTest::Skin("Framework.Panel", "main", 0, 0, 480, 320, children).Looks("back")},
                      QZTest::SolidLookList("back", {QZTest::SolidLook{0xFF182028u}}) +
                          QZTest::SolidLookList("text", {QZTest::SolidLook{0xFF283038u, 0, 3, 0xFFE0E0E0u}}) +
                          QZTest::SolidLookList("result", result)))
            return;
        mMain = Show("main");
    }
    ~IdleRoad() override
    {
        if (const auto panel = Find<QZ::LVersionInfoPanel>("versions"))
            panel->WaitForRefresh();
    }

    void WriteBoardFiles()
    {
        std::string stat = "cpu  400 0 400 3200 0 0 0 0 0 0\n";
        for (int core = 0; core < 4; ++core)
            stat += "cpu" + std::to_string(core) + " 100 0 100 800 0 0 0 0 0 0\n";
        mBoard.WriteFile("/proc/stat", stat);
        for (int core = 0; core < 4; ++core)
            mBoard.WriteFile("/sys/devices/system/cpu/cpu" + std::to_string(core) + "/cpufreq/scaling_cur_freq", "1400000\n");
        mBoard.WriteFile("/sys/kernel/debug/clk/ddrphy/clk_rate", "528000000\n");
        mBoard.WriteFile("/sys/class/devfreq/ffa30000.gpu/cur_freq", "400000000\n");
        mBoard.WriteFile("/sys/class/thermal/thermal_zone1/temp", "45500\n");
        mBoard.WriteFile("/sys/class/thermal/thermal_zone2/temp", "51250\n");
    }

    void SetPanelsVisible(bool visible)
    {
        for (const char* name : {"status", "versions"})
            if (const auto panel = Find<QZ::LControl>(name))
                panel->SetVisible(visible);
    }

    // What a refresh on the message thread does: every reader, then every label, on this thread.
    void RefreshOnThisThread()
    {
        const auto labels = Find<QZ::LControl>("versions");
        const QZ::RCPtrArray<QZ::LIVersionInfoBinding> bindings = QZ::GetVersionInfoBindingFactory().CreateBindings();
        for (std::uint32_t i = 0; i < bindings.GetCount(); ++i)
        {
            QZ::RCPtr<QZ::LTestStatusMultiLookLabel> label(dynamic_cast<QZ::LTestStatusMultiLookLabel*>(
                labels->FindChildByName(bindings.GetAt(i)->GetLabelName()).Get()));
            if (!label)
                continue;
            QZ::String text;
            const bool read = bindings.GetAt(i)->GetValueText(text) != 0;
            label->ShowTestResult(read ? 0 : 1, text);
        }
    }

    QZTest::UnitOnSeams mUnit;
    QZSim::SimulatedBoard mBoard;
    QZSim::FakeCommandLauncher mLauncher;
    QZ::RCPtr<QZ::LControl> mMain;
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

void RunIdleTicks(benchmark::State& state, Panels panels, bool shown)
{
    QZBench::QuietStderr quiet;
    IdleRoad road(panels);
    if (!road.mMain)
    {
        state.SkipWithError("the window was not made");
        return;
    }
    road.SetPanelsVisible(shown);
    std::vector<double> ticks;
    std::vector<double> longestPerSecond;
    std::uint32_t lastRefresh = 0;
    std::uint32_t now = 0;
    bool refreshedOnce = false;
    auto next = Clock::now();
    for (auto _ : state)
    {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(kTickMs);
        const auto start = Clock::now();
        road.Tick(kTickMs);
        now += kTickMs;
        if (panels == Panels::MessageThread && (!refreshedOnce || now - lastRefresh > 1000))
        {
            refreshedOnce = true;
            lastRefresh = now;
            road.RefreshOnThisThread();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        ticks.push_back(seconds);
        if (ticks.size() % kTicksPerSecond == 1)
            longestPerSecond.push_back(0);
        longestPerSecond.back() = std::max(longestPerSecond.back(), seconds);
        // A tick that stalled does not make the following ones catch up all at once.
        next = std::max(next, Clock::now());
    }
    state.counters["tick_p50_us"] = Percentile(ticks, 0.50) * 1e6;
    state.counters["tick_p99_us"] = Percentile(ticks, 0.99) * 1e6;
    state.counters["longest_stall_per_s_max_us"] =
        *std::max_element(longestPerSecond.begin(), longestPerSecond.end()) * 1e6;
    state.counters["longest_stall_per_s_median_us"] = Percentile(longestPerSecond, 0.5) * 1e6;
}

void BM_IdleTick_NoPanel(benchmark::State& state) { RunIdleTicks(state, Panels::None, true); }
void BM_IdleTick_Worker_Shown(benchmark::State& state) { RunIdleTicks(state, Panels::Worker, true); }
void BM_IdleTick_Worker_Hidden(benchmark::State& state) { RunIdleTicks(state, Panels::Worker, false); }
void BM_IdleTick_MessageThread_Shown(benchmark::State& state) { RunIdleTicks(state, Panels::MessageThread, true); }
void BM_IdleTick_MessageThread_Hidden(benchmark::State& state) { RunIdleTicks(state, Panels::MessageThread, false); }

BENCHMARK(BM_IdleTick_NoPanel)->UseManualTime()->Iterations(kTicks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick_Worker_Shown)->UseManualTime()->Iterations(kTicks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick_Worker_Hidden)->UseManualTime()->Iterations(kTicks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick_MessageThread_Shown)->UseManualTime()->Iterations(kTicks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick_MessageThread_Hidden)->UseManualTime()->Iterations(kTicks)->Unit(benchmark::kMicrosecond);

} // namespace
