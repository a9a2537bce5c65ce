// The judgement of one captured message by each kind of MIDI test label, beside a plain byte
// comparison of the message against the control's expected message in the same run; and the
// platter's statistics late in a 20,000-position turn, computed over all positions (as every fine
// message once did) and kept as the positions arrive (as the label does now).
//
// The labels live in the view harness (made by the control factory from skin text) and keep their
// result in a local field in place of the parameter model, so that only the judgement is timed:
// every label of a page hears every captured message, so both a message of its own control and a
// message of another control are timed.
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/EncoderTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/PadTestFsrNoAftertouchLabel.h"
#include "Panel/UI/TestAppCommon/PotTestMultiLookLabel.h"

#include "ViewHarness.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A label whose result is a field: written and read at once.
QZ_TEST_MODULE_CONTROLS_BEGIN
template <class Label>
class LocalResult : public Label
{
public:
    using Label::Label;
    QZ::ITestModule::TestResult GetTestResult() override { return mResult; }
    void SetTestResult(std::int32_t result) override { mResult = static_cast<QZ::ITestModule::TestResult>(result); }
    void Restart()
    {
        mResult = QZ::ITestModule::kTestResultUntested;
        this->SetCurrentMidiInIndex(0);
    }
    QZ::ITestModule::TestResult mResult = QZ::ITestModule::kTestResultUntested;
};
QZ_TEST_MODULE_CONTROLS_END

using Button = LocalResult<QZ::LMidiCommunicatingTestModuleMultiLookLabel>;
using Absolute = LocalResult<QZ::LAbsoluteControllerTestMultiLookLabel>;
using Encoder = LocalResult<QZ::LEncoderTestMultiLookLabel>;
using Pad = LocalResult<QZ::LPadTestFsrNoAftertouchLabel>;
using Pot = LocalResult<QZ::LPotTestMultiLookLabel>;

QZ::MidiMessage Message(std::initializer_list<int> bytes)
{
    std::vector<unsigned char> data;
    for (int b : bytes)
        data.push_back(static_cast<unsigned char>(b));
    return QZ::MidiMessage(data.data(), static_cast<std::uint32_t>(data.size()));
}

// One page of labels, one of each kind, in a window; no MIDI manager (the clients stay closed).
struct Page
{
    Page()
        : harness(480, 320)
    {
        using QZTest::Skin;
        harness.Register<QZ::LControl>("Test.Page");
        harness.Register<Button>("Test.Button");
        harness.Register<Absolute>("Test.Absolute");
        harness.Register<Encoder>("Test.Encoder");
        harness.Register<Pad>("Test.Pad");
        harness.Register<Pot>("Test.Pot");
        const QZTest::SkinControl page = Skin(
            "Test.Page", "page", 0, 0, 480, 320,
            {Skin("Test.Button", "button", 0, 0, 40, 20).Text("MIDIIN_0", "9F247F").Text("MIDIIN_1", "8F2400"),
             Skin("Test.Absolute", "pot", 50, 0, 40, 20).Text("MIDIIN_0", "B004"),
             Skin("Test.Absolute", "platter", 100, 0, 40, 20)
                 .Text("MIDIIN_0", "B237")
                 .Text("MIDIIN_1", "B24D")
                 .Param("IS_CIRCULAR", "true"),
             Skin("Test.Encoder", "encoder", 150, 0, 40, 20).Text("MIDIIN_0", "BF05"),
             Skin("Test.Pad", "pad", 200, 0, 40, 20).Text("MIDIIN_0", "920F").Text("MIDIIN_1", "820F00"),
             Skin("Test.Pot", "potByNumber", 250, 0, 40, 20).Text("CC_NUMBER", "4").Text("MIDI_CHANNEL", "1")});
        if (!harness.ReadSkin({page}))
            return;
        harness.Show("page");
        for (const char* name : {"button", "pot", "platter", "encoder", "pad", "potByNumber"})
            if (auto label = harness.Find<QZ::LMidiCommunicatingTestModuleMultiLookLabel>(name))
                label->SetEnableMidiInput(true);
        ok = true;
    }
    ~Page()
    {
        // Looks the judgements asked for wait in the "application" center.
        QZ::ApplicationAccess::GetApplicationNotificationCenter()->DiscardQueuedNotifications();
    }
    template <class T>
    QZ::RCPtr<T> Get(const char* name)
    {
        return harness.Find<T>(name);
    }

    QZTest::ViewHarness harness;
    bool ok = false;
};

// Feeds the messages round and round; `restart` puts the label back when a verdict is reached.
template <class T, class Restart>
void Judge(benchmark::State& state, const char* name, const std::vector<QZ::MidiMessage>& messages, Restart restart)
{
    Page page;
    const QZ::RCPtr<T> label = page.Get<T>(name);
    if (!page.ok || !label)
    {
        state.SkipWithError("the label was not made");
        return;
    }
    std::size_t at = 0;
    std::int64_t verdicts = 0;
    for (auto _ : state)
    {
        label->OnMidiMessageReceived(messages[at], 0);
        if (++at == messages.size())
        {
            at = 0;
            verdicts += label->mResult == QZ::ITestModule::kTestResultPassed ? 1 : 0;
            restart(*label);
            QZ::ApplicationAccess::GetApplicationNotificationCenter()->DiscardQueuedNotifications();
        }
    }
    state.counters["verdicts"] = static_cast<double>(verdicts);
}

void BM_PlainByteComparison(benchmark::State& state)
{
    const QZ::MidiMessage expected = Message({0x9F, 0x24, 0x7F});
    const std::vector<QZ::MidiMessage> messages = {Message({0x9F, 0x24, 0x7F}), Message({0x8F, 0x24, 0x00}),
                                                   Message({0xB0, 0x04, 0x40})};
    std::size_t at = 0;
    std::int64_t equal = 0;
    for (auto _ : state)
    {
        const QZ::MidiMessage& message = messages[at];
        at = at + 1 == messages.size() ? 0 : at + 1;
        equal += message.GetCount() == expected.GetCount() &&
                 std::memcmp(message.GetData(), expected.GetData(), expected.GetCount()) == 0;
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_PlainByteComparison);

void BM_ButtonOwnPressAndRelease(benchmark::State& state)
{
    Judge<Button>(state, "button", {Message({0x9F, 0x24, 0x7F}), Message({0x8F, 0x24, 0x00})},
                  [](Button& b) { b.Restart(); });
}
BENCHMARK(BM_ButtonOwnPressAndRelease);

void BM_ButtonOtherControl(benchmark::State& state)
{
    Judge<Button>(state, "button", {Message({0x92, 0x0F, 0x40})}, [](Button&) {});
}
BENCHMARK(BM_ButtonOtherControl);

void BM_PotOwnSweep(benchmark::State& state)
{
    std::vector<QZ::MidiMessage> sweep = {Message({0xB0, 0x04, 0x7F})};
    for (int v = 127; v >= 0; --v)
        sweep.push_back(Message({0xB0, 0x04, v}));
    Judge<Absolute>(state, "pot", sweep, [](Absolute& a) { a.Restart(); });
}
BENCHMARK(BM_PotOwnSweep);

void BM_EncoderOwnTurns(benchmark::State& state)
{
    std::vector<QZ::MidiMessage> turns;
    for (int i = 0; i < 21; ++i)
        turns.push_back(Message({0xBF, 0x05, 0x01}));
    for (int i = 0; i < 20; ++i)
        turns.push_back(Message({0xBF, 0x05, 0x7F}));
    // The result written back as untested clears the step sums.
    Judge<Encoder>(state, "encoder", turns, [](Encoder& e) {
        e.Restart();
        e.SetParamValue(QZ::ParamDescriptor(e.GetFirstParamID()), QZ::Variant(std::int8_t(0)), false);
    });
}
BENCHMARK(BM_EncoderOwnTurns);

void BM_EncoderOtherControl(benchmark::State& state)
{
    Judge<Encoder>(state, "encoder", {Message({0xB0, 0x04, 0x40})}, [](Encoder&) {});
}
BENCHMARK(BM_EncoderOtherControl);

void BM_PadOwnHits(benchmark::State& state)
{
    Judge<Pad>(state, "pad",
               {Message({0x92, 0x0F, 0x40}), Message({0x82, 0x0F, 0x00}), Message({0x92, 0x0F, 0x7F}),
                Message({0x82, 0x0F, 0x00})},
               [](Pad& p) {
                   p.Restart();
                   p.SetStage(0);
               });
}
BENCHMARK(BM_PadOwnHits);

void BM_PotByNumberOwnSweep(benchmark::State& state)
{
    std::vector<QZ::MidiMessage> sweep = {Message({0xB0, 0x04, 0x10})};
    for (int v = 127; v >= 0; --v)
        sweep.push_back(Message({0xB0, 0x04, v}));
    // A verdict leaves the running look; the result written back as untested starts it again.
    Judge<Pot>(state, "potByNumber", sweep, [](Pot& p) {
        p.Restart();
        p.SetParamValue(QZ::ParamDescriptor(p.GetFirstParamID()), QZ::Variant(std::int8_t(0)), false);
    });
}
BENCHMARK(BM_PotByNumberOwnSweep);

// A platter turning slowly back and forth: a walk of small moves that never reaches a full circle
// forward nor 128 decreases after it, so every position is recorded.
std::vector<std::uint16_t> HoveringWalk(std::size_t count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> move(-3, 3);
    std::vector<std::uint16_t> walk;
    int position = 8000;
    for (std::size_t i = 0; i < count; ++i)
    {
        position = std::min(9000, std::max(7000, position + move(random)));
        walk.push_back(static_cast<std::uint16_t>(position));
    }
    return walk;
}

// Before: the statistics of all 20,000 positions, as each fine message late in the turn computed them.
void BM_PlatterStatisticsOverAllPositions(benchmark::State& state)
{
    Page page;
    const auto platter = page.Get<Absolute>("platter");
    QZ::Array<std::uint16_t> positions;
    for (std::uint16_t p : HoveringWalk(static_cast<std::size_t>(state.range(0))))
        positions.Append(p);
    QZ::RotationStatistics statistics;
    for (auto _ : state)
    {
        platter->ComputeRotationStatistics(positions, statistics);
        benchmark::DoNotOptimize(statistics);
    }
}
BENCHMARK(BM_PlatterStatisticsOverAllPositions)->Arg(20000);

// After: one more position added to the statistics kept over the first 20,000.
void BM_PlatterStatisticsKeptAsPositionsArrive(benchmark::State& state)
{
    QZ::RotationStatisticsAccumulator running;
    const std::vector<std::uint16_t> walk = HoveringWalk(static_cast<std::size_t>(state.range(0)) + 4096);
    for (std::size_t i = 0; i < static_cast<std::size_t>(state.range(0)); ++i)
        running.Add(walk[i]);
    std::size_t at = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
    {
        running.Add(walk[at]);
        at = at + 1 == walk.size() ? static_cast<std::size_t>(state.range(0)) : at + 1;
        benchmark::DoNotOptimize(running.Get());
    }
}
BENCHMARK(BM_PlatterStatisticsKeptAsPositionsArrive)->Arg(20000);

// The platter label's whole judgement of a fine message late in the turn (20,000 positions held).
void BM_PlatterFineMessageLateInTheTurn(benchmark::State& state)
{
    Page page;
    const auto platter = page.Get<Absolute>("platter");
    if (!page.ok || !platter)
    {
        state.SkipWithError("the label was not made");
        return;
    }
    const std::vector<std::uint16_t> walk = HoveringWalk(static_cast<std::size_t>(state.range(0)) + 4096);
    auto feed = [&](std::uint16_t p) {
        platter->OnMidiMessageReceived(Message({0xB2, 0x37, p / 128}), 0);
        platter->OnMidiMessageReceived(Message({0xB2, 0x4D, p % 128}), 0);
    };
    feed(walk[0]); // starts the test
    for (std::size_t i = 0; i < static_cast<std::size_t>(state.range(0)); ++i)
        feed(walk[i]);
    std::size_t at = static_cast<std::size_t>(state.range(0));
    const QZ::MidiMessage coarse = Message({0xB2, 0x37, walk[at] / 128});
    platter->OnMidiMessageReceived(coarse, 0);
    for (auto _ : state)
    {
        platter->OnMidiMessageReceived(Message({0xB2, 0x4D, walk[at] % 128}), 0);
        at = at + 1 == walk.size() ? static_cast<std::size_t>(state.range(0)) : at + 1;
    }
    if (platter->mResult != QZ::ITestModule::kTestResultTesting || platter->IsForwardRotationPassed())
        state.SkipWithError("the turn ended early");
    QZ::ApplicationAccess::GetApplicationNotificationCenter()->DiscardQueuedNotifications();
}
BENCHMARK(BM_PlatterFineMessageLateInTheTurn)->Arg(20000);

} // namespace
