// One idle tick of the USB-B page while its port test runs, for logs of 50, 200 and 1000 lines:
//   - the log list rebuilt from a copy of the engine's log on the tick (forced by showing the log
//     with and without its last line in turn), as the page did on every tick;
//   - the page's tick as it is now, with the log unchanged since the last tick, as it is for most
//     ticks of a run (a line every few hundred ms, a tick every 10 ms): the copy is compared with
//     what the list shows and nothing is rebuilt;
//   - a plain reference in the same run: the same copy of the log, then only the lines the list
//     does not show yet are appended (none).
#include "Panel/UI/VK20Common/USBBTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"
#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "QZFramework/Controls/Listbox.h"

#include "ViewHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// A port test that only logs its lines.
class LoggingTest : public QZ::LThreadedTest
{
public:
    explicit LoggingTest(int lines)
        : mLines(lines)
    {
    }
    std::int32_t RunTest() override
    {
        for (int i = 0; i < mLines; ++i)
            LogMessage(QZ::String::Format("Port #%d (downstream) status: USB3Connected USB2Connected", i % 8));
        return kResultSucceeded;
    }

private:
    int mLines;
};

QZTest::SkinControl Page()
{
    using QZTest::Skin;
    return Skin("TestApp.Device.USBBTestView", "usbbTest", 0, 0, 480, 320,
                {Skin("Framework.Label", "instructionsLabel", 10, 10, 460, 24).Text("LABEL_TEST_STAGE_1", "Stage 1").Looks("row"),
                 Skin("TestApp.MultiStateLabel.TestLabel", "usbbTestStatusLabel", 10, 44, 200, 26).Text("LABEL", "%s").Looks("row"),
                 Skin("Framework.Button", "startTestButton", 10, 90, 120, 32),
                 Skin("Framework.ListBox", "logListBox", 220, 44, 250, 260,
                      {Skin("Framework.ListBoxItem", "templateItem", 0, 0, 250, 18).Looks("row")})
                     .Looks("row"),
                 Skin("TestApp.ManualVerificationTest", "manualVerificationTest", 10, 140, 200, 60,
                      {Skin("Framework.Button", "passButton", 10, 10, 80, 40),
                       Skin("Framework.Button", "failButton", 110, 10, 80, 40)})})
        .Looks("row")
        .Text("TEST_UNTESTED_LABEL", "UNTESTED")
        .Text("TEST_FAILED_LABEL", "FAILED")
        .Text("TEST_PASSED_LABEL", "PASSED")
        .Text("TEST_TESTING_LABEL", "TESTING");
}

// The page with a finished run of `lines` log lines (plus the engine's first and last).
struct Bench
{
    explicit Bench(int lines)
    {
        QZ::RCPtr<QZ::LTestFactory> tests = QZ::LTestFactory::Create();
        QZ::RCPtr<QZ::LTestEngineFactory> engines = QZ::LTestEngineFactory::Create();
        tests->RegisterTest(QZ::String("TID_IO_USBB"), [lines] { return QZ::RCPtr<QZ::LThreadedTest>(new LoggingTest(lines)); });
        engines->RegisterTestEngine(QZ::String("TID_IO_USBB"),
                                    [] { return QZ::RCPtr<QZ::LTestEngine>(new QZ::LTestEngine(QZ::String("TID_IO_USBB"))); });
        QZ::ApplicationAccess::SetTestFactory(tests);
        QZ::ApplicationAccess::SetTestEngineFactory(engines);
        view = std::make_unique<QZTest::ViewHarness>(480, 320);
        view->Register<LUSBBTestView>("TestApp.Device.USBBTestView");
        view->Register<QZ::LManualVerificationTestPanel>("TestApp.ManualVerificationTest");
        view->Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
        view->ReadSkin(std::vector<QZTest::SkinControl>{Page()},
                       QZTest::SolidLookList("row", std::vector<QZTest::SolidLook>(14, QZTest::SolidLook{0xFF181820u, 0, 3, 0xFFE0E0E0u})));
        page = view->Show<LUSBBTestView>("usbbTest");
        page->GetTestEngine()->Start();
        while (page->GetTestEngine()->GetLog().GetCount() < static_cast<std::uint32_t>(lines) + 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        list = QZ::RCPtr<QZ::LListBox>(dynamic_cast<QZ::LListBox*>(page->FindChildByName(QZ::String("logListBox")).Get()));
        page->UpdateLog(1, 0);
    }
    ~Bench()
    {
        QZ::ApplicationAccess::GetApplicationNotificationCenter()->DiscardQueuedNotifications();
        page = QZ::RCPtr<LUSBBTestView>();
        view.reset();
        QZ::ApplicationAccess::SetTestFactory(QZ::RCPtr<QZ::LTestFactory>());
        QZ::ApplicationAccess::SetTestEngineFactory(QZ::RCPtr<QZ::LTestEngineFactory>());
    }

    std::unique_ptr<QZTest::ViewHarness> view;
    QZ::RCPtr<LUSBBTestView> page;
    QZ::RCPtr<QZ::LListBox> list;
};

void BM_TickRebuildsTheLogList(benchmark::State& state)
{
    Bench bench(static_cast<int>(state.range(0)));
    std::uint32_t dropLast = 0;
    for (auto _ : state)
    {
        dropLast ^= 1u;
        bench.page->UpdateLog(1, dropLast);
    }
    benchmark::DoNotOptimize(bench.list->GetItemCount());
}

void BM_TickWithTheLogUnchanged(benchmark::State& state)
{
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state)
        bench.page->UpdateLog(1, 0);
    benchmark::DoNotOptimize(bench.list->GetItemCount());
}

// The reference: the same copy of the log, then only the lines beyond those shown are appended.
void BM_TickAppendsNewLinesOnly(benchmark::State& state)
{
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        const auto log = bench.page->GetTestEngine()->GetLog();
        const std::uint32_t shown = static_cast<std::uint32_t>(bench.list->GetItemCount());
        for (std::uint32_t i = shown + 1; i < log.GetCount(); ++i)
            bench.list->AddItem(log.GetAt(i));
        if (log.GetCount() > shown + 1)
            bench.list->ScrollItemIntoView(static_cast<std::uint32_t>(bench.list->GetItemCount() - 1));
    }
    benchmark::DoNotOptimize(bench.list->GetItemCount());
}

BENCHMARK(BM_TickRebuildsTheLogList)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWithTheLogUnchanged)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickAppendsNewLinesOnly)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
