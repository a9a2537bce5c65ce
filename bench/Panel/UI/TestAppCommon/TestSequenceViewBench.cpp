// One more log line of a test whose log already holds 999, through the whole road: the test
// engine appends it and posts "NID_TEST_LOG_CHANGED"; the IO view copies the engine's 1,000 lines
// into one list value and writes it through the main control to the parameter model (the real
// root-module engine on the stand-in client library, which echoes the write from its own thread);
// the value comes back to the view, which rebuilds its log list of 1,000 rows. Beside it, in the
// same run, the plain reference: appending the line to a vector of strings. The ratio of the two
// is the price of re-sending the whole log per line.
//
// Standard error goes to /dev/null while they run (the engine traces each line).
#include "tests/Panel/UI/TestAppCommon/SequenceViewFixture.h"

#include "QuietStderr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLines = 1000;

std::string LineText(int number, std::int64_t run)
{
    return "Line " + std::to_string(number) + " of run " + std::to_string(run) + ": 100 packets transmitted";
}

// The IO view under the main control over the model, its Ethernet engine and log list.
class LogRoad : public QZTest::ViewHarness
{
public:
    LogRoad()
        : mModel(std::make_unique<QZTest::ModelRoad>(true, true, QZ_STANDIN_LIBRARY))
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<QZTest::TestDeviceView>("Test.DeviceView");
        Register<QZ::LIOTestView>("TestApp.Device.IOTestView");
        Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
        for (const char* id : {"TID_IO_ETHERNET", "TID_IO_BLUETOOTH", "TID_IO_WIFI"})
            mRegistries.Register(id, QZTest::Body({}, QZ::LThreadedTest::kResultSucceeded));
        const QZTest::SkinControl tree =
            QZTest::Skin("TestApp.MainControl", "mainControl", 0, 0, 480, 320,
                         {QZTest::Skin("Test.DeviceView", "viewDevice", 0, 0, 480, 320,
                                       {QZTest::SequenceViewSkin("TestApp.Device.IOTestView", "ioTests", QZTest::IORows())})
                              .Looks("deviceLook")})
                .Looks("mainLook");
        if (!ReadSkin({tree}, QZTest::SequenceViewResources()))
            return;
        Show<QZ::LMainControl>("mainControl");
        mView = Find<QZ::LIOTestView>("viewDevice/ioTests");
        if (!mView)
            return;
        mList = Find<QZ::LListBox>("viewDevice/ioTests/logListBox");
        mEngine = mView->GetTestEntries().GetAt(0).mTestEngineRCPtr;
        mModel->Settle();
    }
    bool Ready() const { return mView && mList && mEngine; }

    // The engine's log refilled with `count` lines; their notifications are dropped unseen.
    void Fill(int count, std::int64_t run)
    {
        mEngine->ClearLog();
        for (int i = 1; i <= count; ++i)
            mEngine->OnTestLogMessage(QZ::String(LineText(i, run).c_str()));
        QZTest::ModelRoad::Center()->DiscardQueuedNotifications();
    }
    // One line through the road, until the list shows it as its last row; false after 10 s.
    bool OneLine(const std::string& line)
    {
        mEngine->OnTestLogMessage(QZ::String(line.c_str()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            QZTest::ModelRoad::Drain();
            const std::int32_t count = mList->GetItemCount();
            if (count == kLines && line == mList->GetItemText(static_cast<std::uint32_t>(count - 1)).GetCString())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
    }

    QZTest::TestRegistries mRegistries;
    std::unique_ptr<QZTest::ModelRoad> mModel;
    QZ::RCPtr<QZ::LIOTestView> mView;
    QZ::RCPtr<QZ::LListBox> mList;
    QZ::RCPtr<QZ::LTestEngine> mEngine;
};

void BM_LogLine1000ThroughEngineViewAndList(benchmark::State& state)
{
    QZBench::QuietStderr quiet;
    LogRoad road;
    if (!road.Ready())
    {
        state.SkipWithError("the view was not made");
        return;
    }
    std::int64_t run = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++run;
        road.Fill(kLines - 1, run);
        const std::string line = LineText(kLines, run);
        state.ResumeTiming();
        if (!road.OneLine(line))
        {
            state.SkipWithError("the line did not come back");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine1000ThroughEngineViewAndList)->Unit(benchmark::kMicrosecond);

// The reference: the same line appended to a vector of strings (cleared every 1,000 lines, so the
// appends happen at the same sizes).
void BM_LogLineAppendedToAVector(benchmark::State& state)
{
    std::vector<std::string> lines;
    lines.reserve(kLines);
    std::int64_t run = 0;
    const std::string line = LineText(kLines, run);
    for (auto _ : state)
    {
        if (lines.size() == static_cast<std::size_t>(kLines))
            lines.clear();
        lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineAppendedToAVector);

} // namespace
