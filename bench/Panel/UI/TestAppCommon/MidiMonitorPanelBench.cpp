// The MIDI monitor's merge per idle tick at its full 250 entries: the messages that arrived since
// the last tick (1, 10 or 50 three-byte messages) converted into entries and merged into the list,
// the oldest dropped; beside a plain reference doing the same work in the same run (the same
// entries as plain structs in a vector: append the new ones, drop the oldest).
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int kEntries = 250;

QZ::MidiMessage Message(int i)
{
    return QZ::MidiMessage(static_cast<signed char>(0x90), static_cast<signed char>(i & 0x7F), static_cast<signed char>(0x7F));
}

QZ::Variant FullList()
{
    std::vector<QZ::Variant> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back(QZ::LMidiMonitorPanel::MakeEntry(QZ::MidiMonitorTime{9, 5, i % 60}, Message(i)));
    QZ::Variant list;
    list.SetArray(entries.data(), static_cast<unsigned>(entries.size()));
    return list;
}

void BM_MonitorMergePerTick(benchmark::State& state)
{
    const int fresh = static_cast<int>(state.range(0));
    QZ::Variant list = FullList();
    std::vector<QZ::MidiMessage> pending;
    for (int i = 0; i < fresh; ++i)
        pending.push_back(Message(i));
    for (auto _ : state)
    {
        std::vector<QZ::Variant> entries;
        entries.reserve(pending.size());
        for (const QZ::MidiMessage& message : pending)
            entries.push_back(QZ::LMidiMonitorPanel::MakeEntry(QZ::MidiMonitorTime{10, 0, 1}, message));
        list = QZ::LMidiMonitorPanel::MergeEntries(list, entries.data(), static_cast<std::uint32_t>(entries.size()), kEntries);
        benchmark::DoNotOptimize(list.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * fresh);
}
BENCHMARK(BM_MonitorMergePerTick)->Arg(1)->Arg(10)->Arg(50);

struct PlainEntry
{
    std::array<int, 3> time;
    std::vector<unsigned char> bytes;
};

void BM_PlainVectorMergePerTick(benchmark::State& state)
{
    const int fresh = static_cast<int>(state.range(0));
    std::vector<PlainEntry> list;
    for (int i = 0; i < kEntries; ++i)
        list.push_back({{9, 5, i % 60}, {0x90, static_cast<unsigned char>(i & 0x7F), 0x7F}});
    std::vector<QZ::MidiMessage> pending;
    for (int i = 0; i < fresh; ++i)
        pending.push_back(Message(i));
    for (auto _ : state)
    {
        for (const QZ::MidiMessage& message : pending)
        {
            const auto* data = reinterpret_cast<const unsigned char*>(message.GetData());
            list.push_back({{10, 0, 1}, std::vector<unsigned char>(data, data + message.GetCount())});
        }
        list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - kEntries));
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * fresh);
}
BENCHMARK(BM_PlainVectorMergePerTick)->Arg(1)->Arg(10)->Arg(50);

} // namespace
