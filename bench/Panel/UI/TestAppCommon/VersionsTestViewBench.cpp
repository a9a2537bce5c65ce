// The versions page's refresh on the simulated board, seen from the message thread: the page hands
// the twelve version readers (shell commands, files, USB descriptors, MIDI identity inquiries) to a
// worker and shows their texts when the "application" center delivers them. Measured per refresh:
// the message thread's longest stall, the longer of the refresh call itself and the delivery that
// fills the labels (the wait for the worker is not a stall: the thread keeps serving its queue).
// Beside it, in the same run, the plain reference: the same readers run and the same labels filled
// on the calling thread, which is what a refresh on the message thread would hold it for.
//
// The simulated board answers the commands and files; no MIDI manager is set, so the inquiries
// end at once. Standard error goes to /dev/null while they run.
#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/UI/TestAppCommon/VersionsTestView.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "tests/Panel/UI/TestAppCommon/ValueRoadFixture.h"

#include "QuietStderr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// A refresh takes as long as its slowest readers (seconds on a board), and the measured stall is
// short: a fixed number of refreshes, not a time budget.
constexpr int kRefreshes = 5;

const char* const kLabels[] = {"socVariantLabel", "wifiBluetoothModuleLabel", "displayPartNumberLabel",
                               "touchPanelFirmwareVersionLabel", "linuxKernelVersionLabel",
                               "vk20BoardHardwareRevisionLabel", "controlSurfaceHardwareRevisionLabel",
                               "controlSurfaceFirmwareVersionLabel", "leftWheelDisplayFirmwareVersionLabel",
                               "rightWheelDisplayFirmwareVersionLabel", "deviceSoftwareVersionLabel",
                               "testAppVersionLabel"};

// The versions page with all twelve labels and its verdict panel under the main control.
class VersionsRoad : public QZTest::ViewHarness
{
public:
    VersionsRoad()
        : mModel(std::make_unique<QZTest::ModelRoad>(true, true, QZ_STANDIN_LIBRARY))
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<QZTest::TestDeviceView>("Test.DeviceView");
        Register<QZ::LVersionsTestView>("TestApp.System.VersionTestView");
        Register<QZ::LManualVerificationTestPanel>("TestApp.ManualVerificationTest");
        std::vector<QZTest::SkinControl> children{QZTest::VerdictPanelSkin("manualVerificationTest", 10, 250)};
        int y = 10;
        for (const char* label : kLabels)
        {
            children.push_back(QZTest::Skin("Framework.Label", label, 10, y, 460, 18).Looks("versionLabel").Text("LABEL", "%s"));
            y += 19;
        }
        const QZTest::SkinControl tree =
            QZTest::Skin("TestApp.MainControl", "mainControl", 0, 0, 480, 320,
                         {QZTest::Skin("Test.DeviceView", "viewDevice", 0, 0, 480, 320,
                                       {QZTest::Skin("TestApp.System.VersionTestView", "versionTest", 0, 0, 480, 320, children)
                                            .Looks("deviceLook")})
                              .Looks("deviceLook")})
                .Looks("mainLook");
        if (!ReadSkin({tree}, QZTest::ValueRoadResources()))
            return;
        Show<QZ::LMainControl>("mainControl");
        mPage = Find<QZ::LVersionsTestView>("viewDevice/versionTest");
        if (mPage)
            mPage->WaitForRefreshes();
        mModel->Settle();
    }

    QZSim::SimulatedBoard mBoard;
    std::unique_ptr<QZTest::ModelRoad> mModel;
    QZ::RCPtr<QZ::LVersionsTestView> mPage;
};

// Runs one refresh per iteration on a new road; `refresh` answers the message thread's stall in
// seconds. Reports the longest.
template <class Refresh>
void RunRefreshes(benchmark::State& state, Refresh refresh)
{
    QZBench::QuietStderr quiet;
    VersionsRoad road;
    if (!road.mPage)
    {
        state.SkipWithError("the page was not made");
        return;
    }
    double longest = 0;
    for (auto _ : state)
    {
        const double stall = refresh(road);
        longest = std::max(longest, stall);
        state.SetIterationTime(stall);
    }
    state.counters["longest_stall_us"] = longest * 1e6;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The page's refresh: the readers on its worker, the texts delivered through the center.
void BM_VersionsRefreshLongestStall(benchmark::State& state)
{
    double reading = 0;
    RunRefreshes(state, [&](VersionsRoad& road) {
        const auto start = Clock::now();
        road.mPage->RefreshVersionLabels();
        const auto refreshed = Clock::now();
        road.mPage->WaitForRefreshes();
        const auto read = Clock::now();
        QZTest::ModelRoad::Drain();
        const auto shown = Clock::now();
        reading += Seconds(start, read);
        return std::max(Seconds(start, refreshed), Seconds(read, shown));
    });
    if (state.iterations() > 0)
        state.counters["worker_reading_us"] = reading * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VersionsRefreshLongestStall)->UseManualTime()->Iterations(kRefreshes)->Unit(benchmark::kMicrosecond);

// The reference: the same readers and labels on the calling thread.
void BM_VersionsReadOnTheCallingThread(benchmark::State& state)
{
    RunRefreshes(state, [](VersionsRoad& road) {
        const auto start = Clock::now();
        QZ::VersionTexts texts;
        const QZ::RCPtrArray<QZ::LIVersionInfoBinding> bindings = QZ::GetVersionInfoBindingFactory().CreateBindings();
        for (std::uint32_t i = 0; i < bindings.GetCount(); ++i)
        {
            QZ::String text;
            bindings.GetAt(i)->GetValueText(text);
            texts.mTexts.emplace_back(bindings.GetAt(i)->GetLabelName(), text);
        }
        road.mPage->ShowVersionTexts(texts);
        return Seconds(start, Clock::now());
    });
}
BENCHMARK(BM_VersionsReadOnTheCallingThread)->UseManualTime()->Iterations(kRefreshes)->Unit(benchmark::kMicrosecond);

} // namespace
