// The three test pages under the main control, bound into the parameter model (the real root-module
// engine on the stand-in client library, which echoes each write from its own thread), with the
// real switches page of 68 labels on the UI page and stand-ins on the other tabs.
//
// BM_SwitchLabelToUITabButtons: one switch label's result written through the main control, until
// the UI page's tab button and the device view's "ui" tab button show it: the write travels to the
// library and back, the main control hands it to the label, and the label, the switches page, the UI
// page and the device view each recompute their result (the labels' read through the engine) and
// update their buttons. The label toggles between untested and failed, so no page passes and the
// selection never moves. Beside it, the plain reference: the same change folded over plain arrays
// (68 label results into the page's, ten page results into the UI page's).
//
// BM_SerialProgramStall: the message thread's stall of one tap on the serial-number page's program
// button: a manufacturing-data message to the simulated control surface, its identity inquiry
// (answered at once here; up to 1000 ms on a silent unit), and fw_setenv and fw_printenv answered
// by a fake launcher. Beside it, the identity inquiry alone.
//
// Standard error goes to /dev/null while they run (the pages trace).
#include "Panel/Engine/TestAppCommon/MidiInquirer.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/MidiTestSequenceViews.h"
#include "Panel/UI/TestAppCommon/SerialTestView.h"
#include "QZFramework/Controls/TextBox.h"
#include "Simulation/Board/FakeCommandLauncher.h"

#include "tests/Panel/UI/TestAppCommon/ModelRoad.h"
#include "tests/Panel/UI/TestAppCommon/SerialPageSkin.h"
#include "tests/Panel/UI/TestAppCommon/TestPagesFixture.h"
#include "tests/Panel/UI/TestAppCommon/UnitOnSeams.h"

#include "QuietStderr.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

class PagesBench : public QZTest::UnitOnSeams
{
public:
    PagesBench()
        : mView(std::make_unique<QZTest::ViewHarness>(QZTest::kPagesWidth, QZTest::kPagesHeight))
        , mModel(std::make_unique<QZTest::ModelRoad>(true, true, QZ_STANDIN_LIBRARY))
    {
        mCommands.ExpectOutput("fw_printenv serial#", "serial#=XQ36SIM00000001\n", 0);
        QZTest::RegisterTestPages(*mView);
        mView->Register<QZ::LMainControl>("TestApp.MainControl");
        mView->Register<QZ::LSwitchesTestView>("TestApp.UI.SwitchTestView");
        mView->Register<QZ::LMidiCommunicatingTestModuleMultiLookLabel>("Test.MidiLabel");
        mView->Register<QZ::LMidiMonitorPanel>("TestApp.MidiMonitor");
        mView->Register<QZ::LSerialTestView>("TestApp.System.SerialTestView");
        mView->Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
        const QZTest::SkinControl device = QZTest::PagesDeviceSkin(
            {{"switchTest", QZTest::SwitchesTabSkin(QZTest::kPagesWidth, QZTest::kPagesHeight - 72)},
             {"serialTest", QZTest::SerialPageSkin()}});
        mView->ReadSkin({QZTest::Skin("TestApp.MainControl", "mainControl", 0, 0, QZTest::kPagesWidth,
                                      QZTest::kPagesHeight, {device})
                             .Looks("mainLook")},
                        QZTest::BoardPageResources() + QZTest::TabViewResources());
        mMain = mView->Show<QZ::LMainControl>("mainControl");
        for (int i = 0; i < 3; ++i)
            mModel->Settle();
        mUI = mView->Find<QZ::LUITestsView>("viewDevice/tabControl/pageHolder/ui");
        mDevice = mView->Find<QZ::LTabControlTestModuleView>("viewDevice");
        mSerial = mView->Find<QZ::LSerialTestView>("viewDevice/tabControl/pageHolder/system/tabControl/pageHolder/serialTest");
    }
    ~PagesBench()
    {
        QZTest::ModelRoad::Center()->DiscardQueuedNotifications();
        mMain = QZ::RCPtr<QZ::LMainControl>();
        mUI = QZ::RCPtr<QZ::LUITestsView>();
        mDevice = QZ::RCPtr<QZ::LTabControlTestModuleView>();
        mSerial = QZ::RCPtr<QZ::LSerialTestView>();
        mView.reset();
        mModel.reset();
    }

    static int State(QZ::LTabControlTestModuleView& view, std::uint32_t index)
    {
        return dynamic_cast<QZ::LMultiStateButton&>(*view.GetTabControl()->GetTabButton(index)).GetState() % 4;
    }

    QZSim::FakeCommandLauncher mCommands;
    std::unique_ptr<QZTest::ViewHarness> mView;
    std::unique_ptr<QZTest::ModelRoad> mModel;
    QZ::RCPtr<QZ::LMainControl> mMain;
    QZ::RCPtr<QZ::LUITestsView> mUI;
    QZ::RCPtr<QZ::LTabControlTestModuleView> mDevice;
    QZ::RCPtr<QZ::LSerialTestView> mSerial;
};

void BM_SwitchLabelToUITabButtons(benchmark::State& state)
{
    QZBench::QuietStderr quiet;
    PagesBench bench;
    std::int8_t result = 0;
    for (auto _ : state)
    {
        result = static_cast<std::int8_t>(1 - result);
        bench.mMain->OnValueChangedInternal(QZ::ParamDescriptor(0), QZ::Variant(result), 2);
        while (PagesBench::State(*bench.mUI, 0) != result || PagesBench::State(*bench.mDevice, 0) != result)
        {
            QZTest::ModelRoad::Drain();
            std::this_thread::yield();
        }
    }
}
BENCHMARK(BM_SwitchLabelToUITabButtons)->Unit(benchmark::kMicrosecond);

// The reference: one label's result changed in plain arrays and folded up as the pages fold.
int Fold(const std::vector<int>& results)
{
    bool untested = false;
    for (int r : results)
    {
        if (r == 1)
            return 1;
        untested = untested || r != 2;
    }
    return untested ? 0 : 2;
}

void BM_SwitchLabelPlainFold(benchmark::State& state)
{
    std::vector<int> labels(68, 2);
    std::vector<int> pages(10, 2);
    int result = 0;
    for (auto _ : state)
    {
        result = 1 - result;
        labels[0] = result;
        benchmark::DoNotOptimize(labels.data());
        pages[0] = Fold(labels);
        const int ui = Fold(pages);
        benchmark::DoNotOptimize(ui);
    }
}
BENCHMARK(BM_SwitchLabelPlainFold);

void BM_SerialProgramStall(benchmark::State& state)
{
    QZBench::QuietStderr quiet;
    PagesBench bench;
    bench.mCommands.ExpectOutput("fw_setenv serial# XQ36PRD00000427", "", 0);
    bench.mCommands.ExpectOutput("fw_printenv serial#", "serial#=XQ36PRD00000427\n", 0);
    const QZ::RCPtr<QZ::LTextBox> input =
        bench.mView->Find<QZ::LTextBox>("viewDevice/tabControl/pageHolder/system/tabControl/pageHolder/serialTest/serialNumberInputTextBox");
    for (auto _ : state)
    {
        state.PauseTiming();
        input->SetText(QZ::String("ABCDXQ36PRD00000427"));
        state.ResumeTiming();
        bench.mSerial->OnProgramSerialClick(QZ::RCPtr<QZ::LNotificationDistributor>(), QZ::ConstRCPtr<QZ::LNotification>());
        state.PauseTiming();
        bench.mModel->Settle();
        state.ResumeTiming();
    }
    // 1 when the last tap programmed and verified both places.
    state.counters["passed"] = bench.mModel->Value(180).GetInt8() == 2 && bench.mModel->Value(182).GetInt8() == 2 ? 1 : 0;
}
BENCHMARK(BM_SerialProgramStall)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SerialInquiryAlone(benchmark::State& state)
{
    QZBench::QuietStderr quiet;
    QZTest::UnitOnSeams unit;
    QZ::MidiPortProperties entry;
    QZ::GetMidiPortProperties(0, 0, entry);
    for (auto _ : state)
    {
        const QZ::RCPtr<QZ::LMidiInquirer> inquirer = QZ::LMidiInquirer::Create(entry.inputPortName, entry.outputPortName);
        benchmark::DoNotOptimize(inquirer->Inquire(entry.deviceID, 1, 1000));
    }
}
BENCHMARK(BM_SerialInquiryAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
