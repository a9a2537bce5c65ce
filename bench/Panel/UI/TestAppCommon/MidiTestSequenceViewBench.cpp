// The switches page under a stream of control messages: 10,000 messages from the simulated unit's
// control surface at 1 kHz (the operator's presses and releases, switch positions, control after
// control in table order, the page reset after each round) into the page in a window over the
// parameter model: 68 labels listening, each on its own client, and the monitor listening and
// merging once per 10 ms tick. Beside it, in the same run, one client with a plain filter (the
// page's allow list) on the same port hears the same stream.
//
// Per message: the capture-to-result latency, from the unit being given the message to the owning
// label having judged it (its step index moved on; after the last step its passed result is in
// the model), or to the plain client's callback; and the CPU time over the stream divided by the
// messages: every thread of the process (the simulated unit's and the stand-in library's in both
// runs) except the benchmark's own waiting, whose message-thread work (draining, idle passes,
// the resets between rounds) is counted. Labels found failed at the end of a round are counted
// too: every label hears every message, so a label that misjudges one shows there.
#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"
#include "Panel/UI/TestAppCommon/MidiTestSequenceViews.h"
#include "Simulation/Unit/UnitOperator.h"

#include "../../../../tests/Panel/UI/TestAppCommon/MidiPageSkin.h"
#include "../../../../tests/Panel/UI/TestAppCommon/UnitViewFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = std::chrono::microseconds(1000); // 1 kHz
constexpr auto kTickEvery = std::chrono::milliseconds(10); // the window's idle pass
constexpr auto kJudgeTimeout = std::chrono::milliseconds(200);

// One message of the stream: its bytes, the table row of its control and its step there.
struct StreamMessage
{
    QZSim::MidiBytes bytes;
    std::uint32_t row;
    std::int32_t step;
    bool last;
};

// Every control of the switches table operated once, in table order, as single messages.
std::vector<StreamMessage> OneRound(const QZ::MidiInputTestBindings& table)
{
    std::vector<StreamMessage> round;
    for (std::uint32_t r = 0; r < table.GetCount(); ++r)
    {
        const std::string group = table.GetAt(r).mControlNameList.GetAt(0).GetCString();
        const std::string name = table.GetAt(r).mControlNameList.GetAt(1).GetCString();
        QZSim::MidiBytes bytes;
        if (const QZSim::UnitControl* button = QZSim::FindUnitControl(group, name, QZSim::UnitControlKind::Button))
        {
            bytes = QZSim::UnitOperator::Press(*button);
            const QZSim::MidiBytes release = QZSim::UnitOperator::Release(*button);
            bytes.insert(bytes.end(), release.begin(), release.end());
        }
        else if (const QZSim::UnitControl* sw = QZSim::FindUnitControl(group, name, QZSim::UnitControlKind::ThreePositionSwitch))
        {
            bytes = QZSim::UnitOperator::SwitchPositions(*sw);
        }
        const std::vector<QZSim::MidiBytes> messages = QZSim::SplitMidiMessages(bytes.data(), bytes.size());
        for (std::size_t i = 0; i < messages.size(); ++i)
            round.push_back({messages[i], r, static_cast<std::int32_t>(i), i + 1 == messages.size()});
    }
    return round;
}

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Latency figures (microseconds) and the CPU per message into the benchmark's counters.
void Report(benchmark::State& state, std::vector<double> latencies, double cpuSeconds, std::uint32_t unjudged,
            double seconds)
{
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    state.counters["lat_p50_us"] = at(0.50);
    state.counters["lat_p99_us"] = at(0.99);
    state.counters["lat_max_us"] = latencies.empty() ? 0.0 : latencies.back();
    state.counters["cpu_us_per_msg"] = latencies.empty() ? 0.0 : cpuSeconds * 1e6 / static_cast<double>(latencies.size());
    state.counters["msgs"] = static_cast<double>(latencies.size());
    state.counters["unjudged"] = unjudged;
    state.counters["rate_hz"] = seconds > 0 ? static_cast<double>(latencies.size()) / seconds : 0.0;
}

void SleepFor(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The unit, the window with the main control, the device view and the switches page, and the
// model; the page holds the focus, so its labels and its monitor listen.
class SwitchesPageRig : public QZTest::UnitOnSeams
{
public:
    SwitchesPageRig()
        : mWindow(640, 400)
        , mModel(std::make_unique<QZTest::ModelRoad>(true, true, QZ_STANDIN_LIBRARY))
    {
        mWindow.Register<QZ::LMainControl>("TestApp.MainControl");
        mWindow.Register<QZTest::TestUIDeviceView>("Test.UIDeviceView");
        mWindow.Register<QZ::LSwitchesTestView>("TestApp.UI.SwitchTestView");
        mWindow.Register<QZ::LMidiMonitorPanel>("TestApp.MidiMonitor");
        mWindow.Register<QZ::LMidiCommunicatingTestModuleMultiLookLabel>("Test.MidiLabel");
        // The engine's loop pauses for real, as in the program: the tests' pause that only yields
        // would keep a core busy and hide the page's CPU in both runs.
        mModel->mEngine->SetSleepFunction(&SleepFor);
        QZTest::RegisterPageGroups(mWindow, QZ::MakeSwitchBindings());
        const QZTest::SkinControl page = QZTest::PageSkin("TestApp.UI.SwitchTestView", "switchesTest", QZ::MakeSwitchBindings());
        const QZTest::SkinControl device = QZTest::Skin("Test.UIDeviceView", "viewDevice", 0, 0, 640, 400, {page}).Looks("deviceLook");
        const QZTest::SkinControl main = QZTest::Skin("TestApp.MainControl", "mainControl", 0, 0, 640, 400, {device}).Looks("mainLook");
        if (!mWindow.ReadSkin({main}, QZTest::ValueRoadResources() + QZTest::PageResources()))
            return;
        mMain = mWindow.Show<QZ::LMainControl>("mainControl");
        mModel->Settle();
        mPage = mWindow.Find<QZ::LSwitchesTestView>("viewDevice/switchesTest");
        if (mPage)
            mPage->SetFocus();
        mModel->Settle();
    }
    ~SwitchesPageRig()
    {
        mPage = QZ::RCPtr<QZ::LSwitchesTestView>();
        mMain = QZ::RCPtr<QZ::LMainControl>();
        mModel.reset();
        QZTest::ModelRoad::Center()->DiscardQueuedNotifications();
    }

    QZTest::ViewHarness mWindow;
    std::unique_ptr<QZTest::ModelRoad> mModel;
    QZ::RCPtr<QZ::LMainControl> mMain;
    QZ::RCPtr<QZ::LSwitchesTestView> mPage;
};

// The waits sleep in short steps rather than spin, so that the process's CPU time is the work
// done and not the waiting (the same steps in both runs).
constexpr auto kPollStep = std::chrono::microseconds(20);

template <class Idle>
void Pause(const Idle& idle)
{
    idle(false);
    std::this_thread::sleep_for(kPollStep);
}

// The CPU time this thread spends in the message thread's work (the idle calls), so that the
// stream's CPU counts that work but not this thread's waiting.
template <class Idle>
auto Counted(const Idle& idle, double& workCpu)
{
    return [&idle, &workCpu](bool roundDone) {
        const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        idle(roundDone);
        workCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
    };
}

// Sends the stream at 1 kHz; judged(message) tells whether the message's result is in. While
// waiting, idle(now) does the message thread's work. Returns the latencies of the judged messages.
template <class Judged, class Idle>
std::vector<double> Stream(const std::vector<StreamMessage>& round, std::uint32_t count, QZSim::UnitMidi& midi,
                           const Judged& judged, const Idle& idle, std::uint32_t& unjudged, double& seconds)
{
    std::vector<double> latencies;
    latencies.reserve(count);
    const Clock::time_point start = Clock::now();
    Clock::time_point due = start;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        const StreamMessage& message = round[k % round.size()];
        while (Clock::now() < due)
            Pause(idle);
        const Clock::time_point sent = Clock::now();
        midi.SendFromDevice(QZSim::kControlSurfaceName, message.bytes);
        while (!judged(k, message) && Clock::now() - sent < kJudgeTimeout)
            Pause(idle);
        if (Clock::now() - sent >= kJudgeTimeout)
            ++unjudged;
        else
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        if (k % round.size() == round.size() - 1)
            idle(true); // the round is complete
        due += kPeriod;
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return latencies;
}

// One stream, timed and reported.
template <class Judged, class Idle>
void TimeStream(benchmark::State& state, const std::vector<StreamMessage>& round, std::uint32_t count,
                QZSim::UnitMidi& midi, const Judged& judged, const Idle& idle)
{
    std::uint32_t unjudged = 0;
    double seconds = 0;
    double workCpu = 0;
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double self = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    std::vector<double> latencies = Stream(round, count, midi, judged, Counted(idle, workCpu), unjudged, seconds);
    const double others = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) - (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - self);
    Report(state, std::move(latencies), others + workCpu, unjudged, seconds);
}

void BM_SwitchesPageAt1kHz(benchmark::State& state)
{
    const std::uint32_t count = static_cast<std::uint32_t>(state.range(0));
    SwitchesPageRig rig;
    if (!rig.mPage || rig.mPage->GetLabels().GetCount() != 68)
    {
        state.SkipWithError("the switches page did not come up with 68 labels");
        return;
    }
    const auto* monitor = rig.mWindow.Find<QZ::LMidiMonitorPanel>("viewDevice/switchesTest/midiMonitor").Get();
    if (monitor == nullptr || !monitor->IsListening())
    {
        state.SkipWithError("the monitor is not listening");
        return;
    }
    const std::vector<StreamMessage> round = OneRound(QZ::MakeSwitchBindings());
    const auto& labels = rig.mPage->GetLabels();
    std::uint32_t failed = 0; // labels found failed at the end of a round
    Clock::time_point lastTick = Clock::now();
    auto idle = [&](bool roundDone) {
        if (roundDone)
        {
            // A new round: every label untested again, and the model has taken it in.
            rig.mModel->Settle();
            for (std::uint32_t i = 0; i < labels.GetCount(); ++i)
                failed += labels.GetAt(i)->GetTestResult() == QZ::ITestModule::kTestResultFailed ? 1 : 0;
            rig.mPage->ResetTest();
            rig.mModel->Settle();
            return;
        }
        QZTest::ModelRoad::Drain();
        if (Clock::now() - lastTick >= kTickEvery)
        {
            lastTick = Clock::now();
            rig.mWindow.Tick(10);
        }
    };
    auto judged = [&](std::uint32_t, const StreamMessage& message) {
        QZ::LMidiCommunicatingTestModuleMultiLookLabel& label = *labels.GetAt(message.row);
        if (label.GetCurrentMidiInIndex() < message.step + 1)
            return false;
        return !message.last || label.GetTestResult() == QZ::ITestModule::kTestResultPassed;
    };
    for (auto _ : state)
        TimeStream(state, round, count, rig.mUnit->Midi(), judged, idle);
    state.counters["labels_failed"] = failed;
}
BENCHMARK(BM_SwitchesPageAt1kHz)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain reference: one client on the same port with the page's allow list as its filter; the
// callback stamps the arrival.
class ArrivalCounter : public QZ::LMidiClientCallbackReceiver
{
public:
    void OnMidiMessageReceived(const QZ::MidiMessage&, std::uint32_t) override { mArrived.fetch_add(1); }
    std::atomic<std::uint32_t> mArrived{0};
};

void BM_PlainClientAt1kHz(benchmark::State& state)
{
    const std::uint32_t count = static_cast<std::uint32_t>(state.range(0));
    SwitchesPageRig rig; // the same unit and window, the page without the focus: only its filter is used
    if (!rig.mPage)
    {
        state.SkipWithError("the switches page did not come up");
        return;
    }
    rig.mWindow.Find<QZ::LControl>("viewDevice")->SetFocus();
    rig.mModel->Settle();
    const QZ::RCPtr<QZ::LRefCountedObject> copy = rig.mPage->GetMidiFilter()->CreateCopy();
    QZ::RCPtr<ArrivalCounter> counter(new ArrivalCounter());
    QZ::RCPtr<QZ::LMidiClient> client = QZ::LMidiClient::Create(QZ::String(QZSim::kControlSurfaceName), QZ::String(),
                                                                QZ::RCPtr<QZ::LMidiClientCallbackReceiver>(counter.Get()));
    client->Open();
    client->SetMidiFilter(QZ::RCPtr<QZ::LIMidiFilter>(dynamic_cast<QZ::LIMidiFilter*>(copy.Get())));
    const std::vector<StreamMessage> round = OneRound(QZ::MakeSwitchBindings());
    auto idle = [](bool) {};
    auto judged = [&](std::uint32_t k, const StreamMessage&) { return counter->mArrived.load() >= k + 1; };
    for (auto _ : state)
        TimeStream(state, round, count, rig.mUnit->Midi(), judged, idle);
    client->SetCallbackReceiver(QZ::RCPtr<QZ::LMidiClientCallbackReceiver>());
    client->Close();
}
BENCHMARK(BM_PlainClientAt1kHz)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
