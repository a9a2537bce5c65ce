#pragma once
// QZ::RgnLight: the framework's region, a set of pixels described by integer rectangles in edge
// form (right and bottom exclusive). Windows and controls collect their invalid areas in it, render
// contexts copy their update area by it, and hit and overlap tests ask it. A region is one pointer:
// the head of a singly linked list of rectangle nodes taken from one process-wide node pool
// (RgnLightNodePool), so regions are built and thrown away on every paint without heap traffic.
//
// AddRect and the subtract and intersect operations keep the rectangles free of overlaps;
// PushRect and CopyFrom do not check. The list order means nothing except after Optimize, which
// brings the region into bands sorted by top and, within a band, by left.
//
// Regions are not locked: an owner that lets several threads reach its region locks it itself.
// The node pool is shared by every region and takes its one recursive mutex for each node.

#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <cstddef>
#include <cstdint>

namespace QZ {

namespace RgnLightAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Graphics/RgnLight";
constexpr int kLineBandBottoms = 439;        // Optimize: a band's nodes do not share one bottom
constexpr int kLineRemoveNodeOverlap = 542;  // RemoveNode: a node met before it overlaps it
constexpr int kLineRemoveNodeMissing = 546;  // RemoveNode: the node is not in the list
} // namespace RgnLightAssertions

// Integer rectangle edges; empty when left >= right or top >= bottom.
struct RgnEdges
{
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;

    bool IsEmpty() const { return left >= right || top >= bottom; }
    bool operator==(const RgnEdges& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

class RgnLight
{
public:
    struct RectNode
    {
        std::int32_t left;
        std::int32_t top;
        std::int32_t right;
        std::int32_t bottom;
        RectNode* next;
    };

    RgnLight() = default;
    ~RgnLight() { Clear(); }
    RgnLight(const RgnLight&) = delete;
    RgnLight& operator=(const RgnLight&) = delete;

    // Links a copy of the edges at the head: no overlap check, no empty check.
    void PushRect(const RgnEdges& edges);
    // Adds the rectangle without overlapping the region: an empty rectangle is ignored, else it is
    // subtracted from the region first and then pushed at the head.
    void AddRect(const RgnEdges& edges);
    // A double rectangle to edges (left = trunc(x + 0.5), right = left + trunc(width + 0.5) ...),
    // then AddRect.
    void AddArea(const RectT<double>& area);
    // Takes the rectangle out of the region. The parts of the region inside it are linked into
    // removed (at its head) when given, else returned to the pool.
    void Subtract(const RgnEdges& edges, RgnLight* removed = nullptr);
    // Subtract for every rectangle of other, in other's list order.
    void SubtractRegion(const RgnLight& other, RgnLight* removed = nullptr);
    // The region becomes its intersection with other.
    void IntersectRegion(const RgnLight& other);
    // Pushes every rectangle of other at the head (so they end in reverse order); the region's own
    // rectangles stay.
    void CopyFrom(const RgnLight& other);
    // Returns every node to the pool.
    void Clear();
    // Unlinks the node and returns it to the pool; asserts (and frees nothing) when the node is
    // not in the list, and for every node met before it that overlaps it.
    void RemoveNode(RectNode* node);

    // False and (0, 0, 0, 0) when empty; else true and the union bounds.
    bool GetBounds(RgnEdges& out) const;
    std::uint32_t GetCount() const;
    bool IsEmpty() const { return mHead == nullptr; }
    // Replaces out's elements by the rectangles in list order (x, y, width, height).
    void GetRects(Array<RectT<int>>& out) const;
    void Offset(std::int32_t dx, std::int32_t dy);
    // The same rectangles in the same order.
    bool Equals(const RgnLight& other) const;
    // Touching rectangles do not overlap.
    static bool RectsOverlap(const RgnEdges& a, const RgnEdges& b);
    bool IntersectsRect(const RgnEdges& edges) const;
    // The rectangle moved by offset and cut to the positive quadrant, rounded half away from zero.
    bool IntersectsArea(const RectT<double>& area, const PointT<double>& offset) const;
    // Banded form: sorted by top, split so that rectangles with one top share one bottom, sorted
    // by left within a band, touching neighbours merged, and equal spans of adjoining bands merged.
    void Optimize();

    const RectNode* GetHead() const { return mHead; }

private:
    static RgnEdges EdgesOf(const RectNode* node) { return {node->left, node->top, node->right, node->bottom}; }
    void SortByTop();
    void SplitIntoBands();
    void MergeWithinBands();
    void MergeBetweenBands();

    RectNode* mHead = nullptr;
};

// The process-wide pool of region nodes: 512 blocks in one buffer, set up at the first take, with
// a ring of free block indices; when the blocks run out, single nodes come from the heap and go
// back to it. Every take and return happens under the pool's recursive mutex.
class RgnLightNodePool
{
public:
    static constexpr std::uint32_t kCapacity = 512;

    static RgnLightNodePool& Get();

    // A zeroed node (never null).
    RgnLight::RectNode* Take();
    void Return(RgnLight::RectNode* node);

    // For tests and diagnostics, each read under the mutex.
    std::int32_t GetLiveCount();
    std::int32_t GetPeakCount();
    std::uint32_t GetFreeCount();
    bool IsPoolBlock(const RgnLight::RectNode* node);

    Mutex mMutex;

private:
    RgnLightNodePool() = default;
    ~RgnLightNodePool() = default;
    void SetUp();
    bool IndexOf(const RgnLight::RectNode* node, std::uint32_t& index) const;

    // A block holds a node and, after it, its entry of the ring of free indices; the stride keeps
    // every node aligned whatever the pointer size.
    static constexpr std::size_t kBlockSize = sizeof(RgnLight::RectNode);
    static constexpr std::size_t kStride =
        (kBlockSize + sizeof(std::uint32_t) + alignof(RgnLight::RectNode) - 1) / alignof(RgnLight::RectNode) *
        alignof(RgnLight::RectNode);

    std::int32_t mLiveCount = 0;
    std::int32_t mPeakCount = 0;
    unsigned char* mBuffer = nullptr;
    std::uint32_t mFreeCount = 0;
    std::uint32_t mReadPosition = 0;
    std::uint32_t mCapacity = 0;
};

} // namespace QZ
