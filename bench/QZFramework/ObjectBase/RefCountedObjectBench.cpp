#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <benchmark/benchmark.h>

namespace {

class Object : public virtual QZ::LRefCountedObject
{
};

// Taking and dropping a reference: one atomic increment, then two reads and a decrement.
void BM_CopyAndDropCountedPointer(benchmark::State& state)
{
    static QZ::RCPtr<Object> shared;
    if (state.thread_index() == 0)
        shared = QZ::RCPtr<Object>(new Object());
    for (auto _ : state)
    {
        QZ::RCPtr<Object> copy(shared);
        benchmark::DoNotOptimize(copy.Get());
    }
    if (state.thread_index() == 0)
        shared = nullptr;
}
BENCHMARK(BM_CopyAndDropCountedPointer)->Threads(1)->Threads(4);

// A trace above the threshold costs one comparison and takes no lock.
void BM_DroppedTrace(benchmark::State& state)
{
    for (auto _ : state)
        QZ::gDebugTracer.TraceLine(5, "Parsing calibration data message: %d", 1);
}
BENCHMARK(BM_DroppedTrace);

} // namespace
