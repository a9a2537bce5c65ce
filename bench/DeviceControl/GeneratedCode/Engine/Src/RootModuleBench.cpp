// The root module's two busy roads: a list of values received from the unit, applied through the
// owning modules into the cache with a change report for each, against a plain vector of 188
// values that compares and stores the same items; and building and attaching the whole tree of
// 188 ids (with the cache filled), against filling a plain vector of 188 initial values.

#include "DeviceControl/GeneratedCode/Engine/Src/RootModule.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr unsigned kItems = 16;

void CountChanges(void* count, const QZ::Array<QZ::ParamValue>* changes)
{
    *static_cast<std::uint64_t*>(count) += changes->GetCount();
}

// kItems values for ids spread over the tree, value v.
QZ::ParamValues ReceivedList(int v)
{
    std::vector<QZ::Variant> items;
    for (unsigned i = 0; i < kItems; ++i) {
        const QZ::Variant parts[] = {QZ::Variant(v), QZ::Variant(static_cast<int>(i * 11)), QZ::Variant()};
        QZ::Variant item;
        item.SetArray(parts, 3);
        items.push_back(item);
    }
    QZ::Variant list;
    list.SetArray(items.data(), kItems);
    return QZ::ParamValues(list);
}

void RootAppliesAReceivedList(benchmark::State& state)
{
    std::uint64_t changes = 0;
    QZ::RCPtr<LRootModule> root = LRootModule::Create(true);
    root->AttachDeviceCommunication(&CountChanges, &changes, QZ::RCPtr<LParamCache>(new LParamCache()),
        QZ::RCPtr<LDeviceCommunicationInterface>(), 0);
    const QZ::ParamValues lists[] = {ReceivedList(1), ReceivedList(2)};
    int i = 0;
    for (auto _ : state)
        root->ReceiveParamValues(lists[i++ & 1]);
    benchmark::DoNotOptimize(changes);
}

void ReferenceVectorAppliesTheSameItems(benchmark::State& state)
{
    std::uint64_t changes = 0;
    std::vector<QZ::Variant> values(188);
    const QZ::ParamValues lists[] = {ReceivedList(1), ReceivedList(2)};
    int i = 0;
    for (auto _ : state) {
        const QZ::ParamValues& list = lists[i++ & 1];
        for (unsigned n = 0; n < kItems; ++n) {
            QZ::ParamValue entry;
            list.GetEntry(n, entry);
            QZ::Variant& slot = values[static_cast<unsigned>(entry.mID)];
            if (slot != entry.mValue) {
                slot = entry.mValue;
                ++changes;
            }
        }
    }
    benchmark::DoNotOptimize(changes);
}

void RootCreatesAndAttachesTheWholeTree(benchmark::State& state)
{
    for (auto _ : state) {
        QZ::RCPtr<LRootModule> root = LRootModule::Create(true);
        root->AttachDeviceCommunication(nullptr, nullptr, QZ::RCPtr<LParamCache>(new LParamCache()),
            QZ::RCPtr<LDeviceCommunicationInterface>(), 0);
        benchmark::DoNotOptimize(root.Get());
    }
}

void ReferenceVectorOf188InitialValues(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<QZ::Variant> values(188);
        for (unsigned i : {68u, 76u, 97u, 114u, 125u, 130u}) {
            QZ::Variant text;
            text.SetString("");
            values[i].SetArray(&text, 1);
        }
        benchmark::DoNotOptimize(values.data());
    }
}

} // namespace

BENCHMARK(RootAppliesAReceivedList);
BENCHMARK(ReferenceVectorAppliesTheSameItems);
BENCHMARK(RootCreatesAndAttachesTheWholeTree);
BENCHMARK(ReferenceVectorOf188InitialValues);
