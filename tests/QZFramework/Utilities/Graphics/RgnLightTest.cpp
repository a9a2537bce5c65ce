/*
 * Exercises RgnLight, a region kept as a linked list of rectangle nodes with half-open edges, and
 * the shared node pool behind it. The helpers walk the list from its head: Rects copies each
 * node's edges in list order, Pixels expands them into a multiset so that a pixel held by two
 * rectangles counts twice, and Overlaps compares that multiset with its distinct set. The tests
 * cover adding, pushing, subtracting, intersecting, copying, offsetting and Optimize, which must
 * keep every pixel and leave no overlap. Pool tests count live and free nodes before and after
 * regions die, including past the pool's capacity and across threads.
 */
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using QZ::RgnEdges;
using QZ::RgnLight;
using QZ::RgnLightNodePool;

// New nodes sit at the head, so the vector lists the newest rectangle first.
std::vector<RgnEdges> Rects(const RgnLight& region)
{
    std::vector<RgnEdges> out;
    for (const RgnLight::RectNode* node = region.GetHead(); node != nullptr; node = node->next)
        out.push_back({node->left, node->top, node->right, node->bottom});
    return out;
}

// The pixels a region covers, each counted once per rectangle that holds it.
std::multiset<std::pair<int, int>> Pixels(const RgnLight& region)
{
    std::multiset<std::pair<int, int>> pixels;
    for (const RgnEdges& r : Rects(region))
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.insert({x, y});
    return pixels;
}

bool Overlaps(const RgnLight& region)
{
    const auto pixels = Pixels(region);
    // A pixel covered twice appears once in the set but twice in the multiset, so the sizes differ
    // exactly when rectangles overlap.
    return std::set<std::pair<int, int>>(pixels.begin(), pixels.end()).size() != pixels.size();
}

TEST(RgnLight, AddRectKeepsRectanglesApart)
{
    RgnLight region;
    region.AddRect({0, 0, 10, 10});
    // The newer rectangle stays whole and the older one is cut into the parts outside it:
    // {0,5,5,10} and {0,0,10,5}, which is 100 + 25 + 50 = 175 pixels, the area of the union.
    region.AddRect({5, 5, 15, 15});
    const std::vector<RgnEdges> expected = {{5, 5, 15, 15}, {0, 5, 5, 10}, {0, 0, 10, 5}};
    EXPECT_EQ(Rects(region), expected);

    RgnLight areas;
    // Edges are rounded, not the size: left round(0.4) = 0, top round(0.5) = 1, right round(0.4 +
    // 9.6) = 10, bottom round(0.5 + 2.4) = 3.
    areas.AddArea(QZ::RectT<double>(0.4, 0.5, 9.6, 2.4)); // edges rounded half up, sizes apart
    // Left 20 and right round(20.4) = 20 give zero width, so AddArea adds nothing.
    areas.AddArea(QZ::RectT<double>(20, 20, 0.4, 5));     // rounds to an empty rectangle
    EXPECT_EQ(Rects(areas), (std::vector<RgnEdges>{{0, 1, 10, 3}}));

    region.AddRect({3, 3, 3, 30}); // empty: ignored
    EXPECT_EQ(region.GetCount(), 3u);
    // PushRect skips the emptiness check and the overlap cutting that AddRect does.
    region.PushRect({3, 3, 3, 30}); // pushed as it is
    EXPECT_EQ(region.GetCount(), 4u);

    QZ::Array<QZ::RectT<int>> rects;
    region.GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 4u);
    // GetRects converts edges to x, y, width, height in list order, so the pushed empty rectangle
    // comes first as width 0, height 27.
    EXPECT_EQ(rects.GetAt(0), (QZ::RectT<int>(3, 3, 0, 27)));
    EXPECT_EQ(rects.GetAt(1), (QZ::RectT<int>(5, 5, 10, 10)));

    RgnEdges bounds{};
    EXPECT_TRUE(region.GetBounds(bounds));
    // The empty rectangle still widens the bounds: its bottom of 30 is the largest.
    EXPECT_EQ(bounds, (RgnEdges{0, 0, 15, 30}));
    region.Clear();
    EXPECT_FALSE(region.GetBounds(bounds));
    // With no rectangles, GetBounds returns false and zeroes the output.
    EXPECT_EQ(bounds, (RgnEdges{0, 0, 0, 0}));
}

TEST(RgnLight, SubtractAndIntersect)
{
    RgnLight region;
    region.AddRect({0, 0, 10, 10});
    RgnLight removed;
    // The removed part goes to the second region; 100 - 4 = 96 pixels stay, in pieces that do not
    // overlap.
    region.Subtract({2, 2, 4, 4}, &removed);
    EXPECT_EQ(Rects(removed), (std::vector<RgnEdges>{{2, 2, 4, 4}}));
    EXPECT_EQ(Pixels(region).size(), 96u);
    EXPECT_FALSE(Overlaps(region));

    RgnLight other;
    other.AddRect({5, 0, 20, 20});
    RgnLight copy;
    copy.CopyFrom(region);
    copy.IntersectRegion(other);
    // Only columns 5 to 9 of the 10 rows lie in other, 50 pixels; the hole at 2 to 3 is left of
    // them, so nothing more is lost.
    EXPECT_EQ(Pixels(copy).size(), 50u);
    for (const RgnEdges& r : Rects(copy))
        EXPECT_GE(r.left, 5);

    RgnLight empty;
    copy.IntersectRegion(empty);
    EXPECT_TRUE(copy.IsEmpty());

    RgnLight cut;
    cut.AddRect({0, 0, 10, 10});
    RgnLight holes;
    holes.AddRect({0, 0, 5, 5});
    holes.AddRect({5, 5, 10, 10});
    cut.SubtractRegion(holes);
    // Two 5 by 5 quarters removed from 100 pixels leave 50.
    EXPECT_EQ(Pixels(cut).size(), 50u);
}

TEST(RgnLight, CopyOffsetEqualsAndOverlapTests)
{
    RgnLight a;
    a.PushRect({0, 0, 1, 1});
    a.PushRect({5, 5, 6, 6});
    RgnLight b;
    // CopyFrom puts each node at the head in turn, so the copy holds the rectangles in reverse
    // order, and Equals compares in order.
    b.CopyFrom(a); // reversed order
    EXPECT_FALSE(a.Equals(b));
    RgnLight c;
    c.CopyFrom(b);
    EXPECT_TRUE(a.Equals(c));
    c.Offset(2, 3);
    // The head of c is the rectangle that was pushed last, {5,5,6,6}, moved by 2 across and 3
    // down.
    EXPECT_EQ(Rects(c).front(), (RgnEdges{7, 8, 8, 9}));

    // Edges are half-open: rectangles that only share the line x = 10 do not overlap.
    EXPECT_FALSE(RgnLight::RectsOverlap({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_TRUE(RgnLight::RectsOverlap({0, 0, 10, 10}, {9, 9, 20, 20}));

    RgnLight region;
    region.AddRect({10, 10, 20, 20});
    // Each area is rounded to whole edges and moved by the offset before it is tested against
    // {10,10,20,20}; for example, 10.6 rounds to 11, which enters the region by one pixel.
    const struct
    {
        QZ::RectT<double> area;
        QZ::PointT<double> offset;
        bool hit;
    } cases[] = {
        {{-30, -30, 20, 20}, {0, 0}, false},  // wholly at negative coordinates
        {{0, 0, 10, 10}, {0, 0}, false},      // touches the corner
        {{0, 0, 10.6, 10.6}, {0, 0}, true},   // rounds to 11
        {{0, 0, 5, 5}, {6, 6}, true},         // moved by the offset
        {{-100, 12, 110.4, 1}, {0, 0}, false}, // cut at 0, ends at 10
        {{0, 12, 30, 1e-17}, {0, 0}, false},  // empty
    };
    // The area and offset are printed so a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(region.IntersectsArea(c.area, c.offset), c.hit) << c.area.x << "," << c.area.y;
}

// Optimize merges rectangles that touch side by side or share a full edge vertically, and splits
// the shape into bands of equal top and bottom, sorted by left inside each band.
TEST(RgnLight, OptimizeMergesIntoBands)
{
    const struct
    {
        std::vector<RgnEdges> pushed;
        std::vector<RgnEdges> optimised;
    } cases[] = {
        {{{0, 0, 5, 10}, {5, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {{{0, 0, 10, 5}, {0, 5, 10, 10}}, {{0, 0, 10, 10}}},
        // an L shape becomes two bands, each sorted by left
        {{{0, 0, 10, 10}, {10, 5, 20, 10}}, {{0, 0, 10, 5}, {0, 5, 20, 10}}},
        {{{20, 0, 30, 5}, {0, 0, 10, 5}}, {{0, 0, 10, 5}, {20, 0, 30, 5}}},
    };
    for (const auto& c : cases)
    {
        RgnLight region;
        for (const RgnEdges& r : c.pushed)
            region.AddRect(r);
        region.Optimize();
        EXPECT_EQ(Rects(region), c.optimised) << c.pushed.size();
    }
}

// Random unions: Optimize keeps exactly the pixels and leaves no overlap.
TEST(RgnLight, OptimizeKeepsThePixelsOfRandomRegions)
{
    QZTest::AssertionRecorder asserts;
    // A fixed seed repeats the same 200 rounds each run; each rectangle is 1 to 14 pixels wide and
    // high, since coordinate / 3 lies between 0 and 13.
    std::mt19937 random(31);
    std::uniform_int_distribution<int> coordinate(0, 40);
    for (int round = 0; round < 200; ++round)
    {
        RgnLight region;
        for (int i = 0; i < 8; ++i)
        {
            const int x = coordinate(random), y = coordinate(random);
            region.AddRect({x, y, x + 1 + coordinate(random) / 3, y + 1 + coordinate(random) / 3});
        }
        // AddRect has already kept the rectangles apart, so the multiset from before Optimize
        // holds each pixel once, and equality afterwards means no pixel was gained or lost.
        const auto before = Pixels(region);
        region.Optimize();
        ASSERT_EQ(Pixels(region), before) << round;
        ASSERT_FALSE(Overlaps(region)) << round;
        // neighbours of one band are sorted by left, and touching ones were merged (a node merged
        // with the band above keeps its place in the lower band, so tops are not sorted overall)
        const std::vector<RgnEdges> rects = Rects(region);
        for (size_t i = 1; i < rects.size(); ++i)
        {
            if (rects[i - 1].top == rects[i].top && rects[i - 1].bottom == rects[i].bottom)
            {
                // Strictly less: two rectangles of one band that touched would have been merged,
                // so a gap must remain.
                EXPECT_LT(rects[i - 1].right, rects[i].left) << round;
            }
        }
    }
    // Optimize must not record any assertion over all the rounds.
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

TEST(RgnLight, RemoveNodeChecksMembership)
{
    QZTest::AssertionRecorder asserts;
    RgnLight region;
    region.PushRect({0, 0, 10, 10});
    region.PushRect({5, 5, 15, 15}); // overlaps the older node
    RgnLight other;
    other.PushRect({0, 0, 1, 1});
    // A node from another region is refused with an assertion, and the count stays at 2.
    region.RemoveNode(const_cast<RgnLight::RectNode*>(other.GetHead()));
    EXPECT_TRUE(asserts.Fired("QZFramework/Utilities/Graphics/RgnLight", 546));
    EXPECT_EQ(region.GetCount(), 2u);
    // The older node of this region is taken out, even though it overlaps the head, and only the
    // head remains.
    region.RemoveNode(const_cast<RgnLight::RectNode*>(region.GetHead()->next));
    EXPECT_TRUE(asserts.Fired("QZFramework/Utilities/Graphics/RgnLight", 542));
    EXPECT_EQ(Rects(region), (std::vector<RgnEdges>{{5, 5, 15, 15}}));
}

TEST(RgnLightNodePool, SpillsToTheHeapBeyond512Nodes)
{
    // The pool is one shared instance, so counts are taken relative to what other tests left
    // alive.
    RgnLightNodePool& pool = RgnLightNodePool::Get();
    const std::int32_t liveBefore = pool.GetLiveCount();
    {
        RgnLight region;
        for (int i = 0; i < 600; ++i)
            region.PushRect({i, 0, i + 1, 1});
        EXPECT_EQ(pool.GetLiveCount(), liveBefore + 600);
        EXPECT_GE(pool.GetPeakCount(), liveBefore + 600);
        // After 600 takes the pool has no free node left, so later takes come from the heap.
        EXPECT_EQ(pool.GetFreeCount(), 0u);
        // the newest nodes sit at the head: the ones taken after the pool ran dry are heap blocks
        EXPECT_FALSE(pool.IsPoolBlock(region.GetHead()));
        const RgnLight::RectNode* node = region.GetHead();
        // Stepping 599 times reaches the tail, the first node taken, which came from the pool.
        for (int i = 0; i < 599; ++i)
            node = node->next;
        EXPECT_TRUE(pool.IsPoolBlock(node));
    }
    EXPECT_EQ(pool.GetLiveCount(), liveBefore);
    // Every pool node taken in the scope is back on the free list once the region is destroyed.
    EXPECT_EQ(pool.GetFreeCount(), RgnLightNodePool::kCapacity - static_cast<std::uint32_t>(liveBefore));

    // the pool keeps working after the spill
    RgnLight region;
    region.AddRect({0, 0, 4, 4});
    // The first node taken after the spill comes from the pool again.
    EXPECT_TRUE(pool.IsPoolBlock(region.GetHead()));
}

// Regions on several threads share the pool: every take and return is under its one lock.
TEST(RgnLightNodePool, ServesSeveralThreads)
{
    RgnLightNodePool& pool = RgnLightNodePool::Get();
    const std::int32_t liveBefore = pool.GetLiveCount();
    // Each thread uses its own seed so its rectangles differ, and builds and destroys 300 regions,
    // each taking and returning nodes.
    auto work = [](int seed) {
        for (int round = 0; round < 300; ++round)
        {
            RgnLight region;
            for (int i = 0; i < 8; ++i)
                region.AddRect({seed + i, round % 7, seed + i + 5, round % 7 + 3});
            region.Optimize();
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 100);
    std::thread c(work, 200);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(pool.GetLiveCount(), liveBefore);
    // After every thread has joined, no node is lost or counted twice: free plus live equals the
    // capacity.
    EXPECT_EQ(pool.GetFreeCount() + static_cast<std::uint32_t>(liveBefore), RgnLightNodePool::kCapacity);
}

} // namespace
