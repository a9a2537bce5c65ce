// Region work as a paint does it: collect 48 overlapping invalid rectangles without overlaps
// (AddRect), cut the result to a window (IntersectRegion), ask 64 overlap questions and throw the
// region away; and Optimize over such a region. The reference does the same work on a plain
// std::vector of rectangles with the same splitting rules (a fresh vector per paint, as a region
// is). The bytes a paint requests from the heap are reported as "heap_bytes" (counted once, outside
// the timing).

#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRects = 48;
constexpr int kQueries = 64;

std::vector<QZ::RgnEdges> Inputs(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(0, 1200), y(0, 760), size(8, 160);
    std::vector<QZ::RgnEdges> rects;
    for (int i = 0; i < count; ++i)
    {
        const int left = x(random), top = y(random);
        rects.push_back({left, top, left + size(random), top + size(random) / 2});
    }
    return rects;
}

// Bytes the reference's vectors request from the heap.
std::size_t gRequestedBytes = 0;

template <class T>
struct CountingAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = CountingAllocator<U>;
    };
    CountingAllocator() = default;
    template <class U>
    CountingAllocator(const CountingAllocator<U>&)
    {
    }
    T* allocate(std::size_t n)
    {
        gRequestedBytes += n * sizeof(T);
        return std::allocator<T>::allocate(n);
    }
};

using RectVector = std::vector<QZ::RgnEdges, CountingAllocator<QZ::RgnEdges>>;

bool Overlap(const QZ::RgnEdges& a, const QZ::RgnEdges& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The plain reference: the same subtract-then-add rule on a vector.
struct RectList
{
    void Subtract(const QZ::RgnEdges& s, RectVector* removed)
    {
        RectVector kept;
        kept.reserve(rects.size() + 4);
        for (QZ::RgnEdges n : rects)
        {
            if (!Overlap(n, s))
            {
                kept.push_back(n);
                continue;
            }
            if (n.top < s.top)
                kept.push_back({n.left, n.top, n.right, s.top}), n.top = s.top;
            if (s.bottom < n.bottom)
                kept.push_back({n.left, s.bottom, n.right, n.bottom}), n.bottom = s.bottom;
            if (n.left < s.left)
                kept.push_back({n.left, n.top, s.left, n.bottom}), n.left = s.left;
            if (s.right < n.right)
                kept.push_back({s.right, n.top, n.right, n.bottom}), n.right = s.right;
            if (removed != nullptr)
                removed->push_back(n);
        }
        rects.swap(kept);
    }
    void Add(const QZ::RgnEdges& r)
    {
        Subtract(r, nullptr);
        rects.push_back(r);
    }
    void Intersect(const RectList& other)
    {
        RectVector inside;
        for (const QZ::RgnEdges& r : other.rects)
            Subtract(r, &inside);
        rects.swap(inside);
    }
    bool Intersects(const QZ::RgnEdges& r) const
    {
        return std::any_of(rects.begin(), rects.end(), [&](const QZ::RgnEdges& n) { return Overlap(n, r); });
    }
    RectVector rects;

    std::size_t HeapBytes() const { return gRequestedBytes; }
};

const QZ::RgnEdges kWindow{0, 0, 1024, 600};

// One paint's region work; when heap is given, the bytes it requested from the heap.
template <class Region>
int Paint(const std::vector<QZ::RgnEdges>& inputs, const std::vector<QZ::RgnEdges>& queries, const Region& window,
          std::size_t* heap)
{
    Region region;
    const std::size_t before = region.HeapBytes();
    for (const QZ::RgnEdges& r : inputs)
        region.Add(r);
    region.Intersect(window);
    int hits = 0;
    for (const QZ::RgnEdges& q : queries)
        hits += region.Intersects(q) ? 1 : 0;
    if (heap != nullptr)
        *heap = region.HeapBytes() - before;
    return hits;
}

// The region under the same three calls as the reference.
struct Region
{
    void Add(const QZ::RgnEdges& r) { region.AddRect(r); }
    void Intersect(const Region& other) { region.IntersectRegion(other.region); }
    bool Intersects(const QZ::RgnEdges& r) const { return region.IntersectsRect(r); }
    // Nodes beyond the pool's blocks come from the heap, one each.
    std::size_t HeapBytes() const
    {
        const std::int32_t live = QZ::RgnLightNodePool::Get().GetLiveCount();
        const std::int32_t spilled = live - static_cast<std::int32_t>(QZ::RgnLightNodePool::kCapacity);
        return spilled > 0 ? static_cast<std::size_t>(spilled) * sizeof(QZ::RgnLight::RectNode) : 0;
    }
    QZ::RgnLight region;
};

template <class Kind>
void BM_Paint(benchmark::State& state)
{
    const auto inputs = Inputs(kRects, 7);
    const auto queries = Inputs(kQueries, 8);
    Kind window;
    window.Add(kWindow);
    std::size_t heap = 0;
    Paint(inputs, queries, window, &heap);
    for (auto _ : state)
        benchmark::DoNotOptimize(Paint(inputs, queries, window, nullptr));
    state.counters["heap_bytes"] = static_cast<double>(heap);
}
BENCHMARK_TEMPLATE(BM_Paint, Region);
BENCHMARK_TEMPLATE(BM_Paint, RectList);

void BM_RegionOptimize(benchmark::State& state)
{
    const auto inputs = Inputs(kRects, 7);
    for (auto _ : state)
    {
        QZ::RgnLight region;
        for (const QZ::RgnEdges& r : inputs)
            region.AddRect(r);
        region.Optimize();
        benchmark::DoNotOptimize(region.GetCount());
    }
}
BENCHMARK(BM_RegionOptimize);

} // namespace
