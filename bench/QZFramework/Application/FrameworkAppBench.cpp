// The application frame's costs: the idle timer's CPU time per second of wall time while nothing
// happens, beside a bare toolkit timer of the same period; and the frame program's start-up to
// its first painted frame under a virtual display, beside the same rectangles shown by a plain
// toolkit program.

#include "QZFramework/Application/ApplicationBaseJuce.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Notification/NotificationCenter.h"

#include "ChildProcess.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <ctime>
#include <filesystem>
#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The smallest application object: the frame's own pump with one center and nothing queued.
class IdleApplication : public QZ::LApplicationBase<IdleApplication>
{
public:
    IdleApplication()
        : QZ::LApplicationBase<IdleApplication>(RCPtr<QZ::LControlFactory>(new QZ::LControlFactory(String())),
                                                RCPtr<QZ::LStringTable>(), QZ::StringT<char, unsigned short>())
    {
    }
    void GetVersionString(String& text) override { text = String("1"); }
    void GetMainControlName(String& text) override { text = String("mainControl"); }
    QZ::IniFileHandle GetIniFile(std::int32_t) override { return nullptr; }
    std::int32_t GetRendererType() override { return 3; }
    bool IsExitAllowed() override { return true; }
};

class EmptyTimer : public juce::Timer
{
public:
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

// Runs the message loop for one second of wall time per iteration; reports the CPU seconds the
// process used per wall second.
template <class MakeTimer>
void RunIdleSeconds(benchmark::State& state, MakeTimer makeTimer)
{
    juce::MessageManager::getInstance();
    auto timer = makeTimer();
    timer->startTimer(10);
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    }
    timer->stopTimer();
    timer.reset();
    state.counters["cpu_ms_per_wall_s"] = 1000.0 * cpu / wall;
    juce::MessageManager::deleteInstance();
}

void BM_IdleTimerWhileNothingHappens(benchmark::State& state)
{
    RCPtr<IdleApplication> app(new IdleApplication());
    QZ::LFrameworkApp::GetApplicationNotificationCenter();
    RunIdleSeconds(state, [&app] {
        QZ::LFrameworkApp* frame = app.Get();
        return std::make_unique<QZ::LIdleTimer>([frame] { return frame; });
    });
}
BENCHMARK(BM_IdleTimerWhileNothingHappens)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BareToolkitTimerReference(benchmark::State& state)
{
    RunIdleSeconds(state, [] { return std::make_unique<EmptyTimer>(); });
}
BENCHMARK(BM_BareToolkitTimerReference)->Iterations(3)->Unit(benchmark::kMillisecond);

// Start-up to the first painted frame: the program copied beside its resources in a private
// folder, started on a private display, timed until it reports its first frame, then ended.
void RunStartup(benchmark::State& state, bool plain)
{
    std::string display;
    auto xvfb = QZTest::StartVirtualDisplay(1024, 768, display);
    if (!xvfb) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    char folderTemplate[] = "/tmp/qz-frame-bench-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(folderTemplate);
    std::filesystem::copy_file(QZ_FRAME_PROGRAM, folder / "FrameProgram");
    std::filesystem::copy(QZ_FRAME_PROGRAM_RESOURCES, folder / "Resources");
    const std::vector<std::string> environment{"DISPLAY=" + display, "HOME=" + folder.string(),
                                               "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                               std::string("QZ_FRAME_PROGRAM_PLAIN=") + (plain ? "1" : "0")};
    for (auto _ : state) {
        const auto start = QZTest::Clock::now();
        QZTest::ChildProcess program({(folder / "FrameProgram").string()}, environment, true);
        if (!program.WaitForLine("FIRST_FRAME", std::chrono::seconds(60))) {
            state.SkipWithError("no first frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(QZTest::Clock::now() - start).count());
    }
    std::filesystem::remove_all(folder);
}

void BM_FrameProgramStartupToFirstFrame(benchmark::State& state)
{
    RunStartup(state, false);
}
BENCHMARK(BM_FrameProgramStartupToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlainToolkitStartupReference(benchmark::State& state)
{
    RunStartup(state, true);
}
BENCHMARK(BM_PlainToolkitStartupReference)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
