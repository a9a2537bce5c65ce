// The hand-over path of counted objects between threads: the queue's push and pop with and
// without its mutex, a burst that fills the ring beyond its first 256 slots, and filling and
// emptying the pointer arrays under their two main growth rules (emptying removes front to back,
// one element at a time).

#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/RCPtrQueue.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using Object = QZ::LTaggableObject;
using Pointer = QZ::RCPtr<Object>;

void PushPop(benchmark::State& state, QZ::Mutex* mutex)
{
    QZ::RCPtrQueue<Object> queue(mutex);
    const Pointer item(new Object());
    for (auto _ : state)
    {
        queue.Push(item);
        benchmark::DoNotOptimize(queue.Pop());
    }
}

void BM_QueuePushPopWithoutMutex(benchmark::State& state)
{
    PushPop(state, nullptr);
}
BENCHMARK(BM_QueuePushPopWithoutMutex);

void BM_QueuePushPopWithMutex(benchmark::State& state)
{
    QZ::Mutex mutex;
    PushPop(state, &mutex);
}
BENCHMARK(BM_QueuePushPopWithMutex);

// A burst of n pushes then n pops on a fresh queue: above 255 the ring grows by one slot per push.
void BM_QueueBurst(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    QZ::Mutex mutex;
    const Pointer item(new Object());
    for (auto _ : state)
    {
        QZ::RCPtrQueue<Object> queue(&mutex);
        for (std::uint32_t i = 0; i < n; ++i)
            queue.Push(item);
        while (queue.GetCount() != 0)
            benchmark::DoNotOptimize(queue.Pop());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QueueBurst)->Arg(200)->Arg(1000)->Arg(4000);

template <unsigned int G, unsigned int R>
void BM_ArrayAppendThenClear(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const Pointer item(new Object());
    for (auto _ : state)
    {
        QZ::RCPtrArray<Object, G, R> array;
        for (std::uint32_t i = 0; i < n; ++i)
            array.Append(item);
        array.Clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_TEMPLATE(BM_ArrayAppendThenClear, 1, 0)->Arg(16)->Arg(256)->Arg(2048);
BENCHMARK_TEMPLATE(BM_ArrayAppendThenClear, 256, 256)->Arg(16)->Arg(256)->Arg(2048);

} // namespace
