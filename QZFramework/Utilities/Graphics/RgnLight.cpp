// The region operations and the process-wide node pool.

#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace QZ {

// ---------------------------------------------------------------------------------------------
// Node pool

RgnLightNodePool& RgnLightNodePool::Get()
{
    // never destroyed: regions of other process-wide objects may return nodes during exit
    static RgnLightNodePool* pool = new RgnLightNodePool();
    return *pool;
}

void RgnLightNodePool::SetUp()
{
    std::free(mBuffer);
    // Any earlier buffer is freed first. The buffer is one malloc of kCapacity strides, each
    // holding a node followed by one ring entry.
    mBuffer = static_cast<unsigned char*>(std::malloc(kCapacity * kStride));
    if (mBuffer == nullptr)
    {
        // With no buffer the capacity is zero, so IndexOf rejects every address and Return's room
        // test fails: each node comes from the heap and goes back to it.
        mCapacity = 0;
        mFreeCount = 0;
        return; // every node then comes from the heap
    }
    mCapacity = kCapacity;
    for (std::uint32_t i = 0; i < mCapacity; ++i)
        *reinterpret_cast<std::uint32_t*>(mBuffer + i * kStride + kBlockSize) = i;
    mFreeCount = mCapacity;
    mReadPosition = 0;
}

bool RgnLightNodePool::IndexOf(const RgnLight::RectNode* node, std::uint32_t& index) const
{
    // The block number is the byte offset divided by the stride. E.g. with a 24-byte node and
    // 8-byte alignment the stride is 32, so an address 70 bytes in falls in block 2. Addresses
    // before the buffer or past its last block are heap nodes.
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    const auto first = reinterpret_cast<std::uintptr_t>(mBuffer);
    if (mBuffer == nullptr || address < first)
        return false;
    const std::uintptr_t block = (address - first) / kStride;
    if (block >= mCapacity)
        return false;
    index = static_cast<std::uint32_t>(block);
    return true;
}

RgnLight::RectNode* RgnLightNodePool::Take()
{
    ScopedMutexLock lock(&mMutex);
    // The peak is zero only until the first take, so the buffer is laid out once, on first use,
    // under the mutex.
    if (mPeakCount == 0)
        SetUp();
    ++mLiveCount;
    mPeakCount = std::max(mPeakCount, mLiveCount);
    void* block = nullptr;
    if (mFreeCount > 0)
    {
        // The read position holds the index of the next free block; advancing it modulo the
        // capacity wraps 511 back to 0.
        const std::uint32_t index = *reinterpret_cast<std::uint32_t*>(mBuffer + mReadPosition * kStride + kBlockSize);
        block = mBuffer + index * kStride;
        --mFreeCount;
        mReadPosition = (mReadPosition + 1) % mCapacity;
    }
    else
    {
        block = ::operator new(kBlockSize);
    }
    // Placement new zeroes the edges and the link, so a taken node carries nothing of a former
    // region.
    return new (block) RgnLight::RectNode{0, 0, 0, 0, nullptr};
}

void RgnLightNodePool::Return(RgnLight::RectNode* node)
{
    // Null is ignored and leaves the live count unchanged.
    if (node == nullptr)
        return;
    ScopedMutexLock lock(&mMutex);
    std::uint32_t index = 0;
    // A buffer block re-enters the ring at the slot just past the last free entry, (read position
    // + free count) mod capacity. E.g. position 510 with 5 free writes slot 3. Heap nodes go to
    // operator delete, matching Take's operator new.
    if (mFreeCount < mCapacity && IndexOf(node, index))
    {
        const std::uint32_t slot = (mReadPosition + mFreeCount) % mCapacity;
        *reinterpret_cast<std::uint32_t*>(mBuffer + slot * kStride + kBlockSize) = index;
        ++mFreeCount;
    }
    else
    {
        ::operator delete(node);
    }
    --mLiveCount;
}

std::int32_t RgnLightNodePool::GetLiveCount()
{
    ScopedMutexLock lock(&mMutex);
    return mLiveCount;
}

std::int32_t RgnLightNodePool::GetPeakCount()
{
    ScopedMutexLock lock(&mMutex);
    return mPeakCount;
}

std::uint32_t RgnLightNodePool::GetFreeCount()
{
    ScopedMutexLock lock(&mMutex);
    return mFreeCount;
}

// True when the address lies within the pool's buffer, the same test Return uses to send a node
// back to the ring.
bool RgnLightNodePool::IsPoolBlock(const RgnLight::RectNode* node)
{
    ScopedMutexLock lock(&mMutex);
    std::uint32_t index = 0;
    return IndexOf(node, index);
}

// ---------------------------------------------------------------------------------------------
// Region

namespace {

RgnLight::RectNode* NewNode(const RgnEdges& edges)
{
    RgnLight::RectNode* node = RgnLightNodePool::Get().Take();
    node->left = edges.left;
    node->top = edges.top;
    node->right = edges.right;
    node->bottom = edges.bottom;
    return node;
}

void FreeNode(RgnLight::RectNode* node)
{
    RgnLightNodePool::Get().Return(node);
}

} // namespace

void RgnLight::PushRect(const RgnEdges& edges)
{
    RectNode* node = NewNode(edges);
    node->next = mHead;
    mHead = node;
}

void RgnLight::AddRect(const RgnEdges& edges)
{
    if (edges.IsEmpty())
        return;
    // Subtracting first leaves every pixel covered once. E.g. adding (0,0,10,10) to a region
    // holding (5,5,15,15) leaves (5,10,15,15) and (10,5,15,10) beside the new node.
    Subtract(edges, nullptr);
    PushRect(edges);
}

void RgnLight::AddArea(const RectT<double>& area)
{
    // Adding 0.5 and truncating rounds halves up for non-negative values. Width and height are
    // rounded apart from the position, e.g. x 1.6 with width 2.6 gives left 2 and right 5.
    const auto left = static_cast<std::int32_t>(std::trunc(area.x + 0.5));
    const auto top = static_cast<std::int32_t>(std::trunc(area.y + 0.5));
    const auto right = left + static_cast<std::int32_t>(std::trunc(area.width + 0.5));
    const auto bottom = top + static_cast<std::int32_t>(std::trunc(area.height + 0.5));
    AddRect({left, top, right, bottom});
}

void RgnLight::Subtract(const RgnEdges& s, RgnLight* removed)
{
    RectNode* lastKept = nullptr; // the last node met that did not overlap
    RectNode* node = mHead;
    while (node != nullptr)
    {
        RectNode* const successor = node->next;
        if (!RectsOverlap(EdgesOf(node), s))
        {
            lastKept = node;
            node = successor;
            continue;
        }
        // The parts outside s go to the head, where this walk does not meet them again.
        const RgnEdges topPart{node->left, node->top, node->right, s.top};
        if (!topPart.IsEmpty())
        {
            PushRect(topPart);
            node->top = s.top;
        }
        const RgnEdges bottomPart{node->left, s.bottom, node->right, node->bottom};
        if (!bottomPart.IsEmpty())
        {
            PushRect(bottomPart);
            node->bottom = s.bottom;
        }
        const RgnEdges leftPart{node->left, node->top, s.left, node->bottom};
        if (!leftPart.IsEmpty())
        {
            PushRect(leftPart);
            node->left = s.left;
        }
        const RgnEdges rightPart{s.right, node->top, node->right, node->bottom};
        if (!rightPart.IsEmpty())
        {
            PushRect(rightPart);
            node->right = s.right;
        }
        // Unlink the node, now node ∩ s.
        if (lastKept != nullptr)
        {
            // Pieces are pushed only at the head, so the last kept node still links straight to
            // this node.
            lastKept->next = successor;
        }
        else
        {
            // With no kept node before it, pieces pushed at the head may now precede this node, so
            // its link is found by walking from the head.
            RectNode** link = &mHead;
            while (*link != node)
                link = &(*link)->next;
            *link = successor;
        }
        if (removed != nullptr)
        {
            // The node now lies wholly inside s, so removed collects exactly the region's part
            // inside the rectangle.
            node->next = removed->mHead;
            removed->mHead = node;
        }
        else
        {
            FreeNode(node);
        }
        node = successor;
    }
}

void RgnLight::SubtractRegion(const RgnLight& other, RgnLight* removed)
{
    // After each pass no node overlaps that rectangle of other, nor any rectangle of other handled
    // before it.
    for (const RectNode* node = other.mHead; node != nullptr; node = node->next)
        Subtract(EdgesOf(node), removed);
}

void RgnLight::IntersectRegion(const RgnLight& other)
{
    RgnLight inside;
    SubtractRegion(other, &inside);
    Clear(); // what is left lies outside other
    // Adopting inside's list and nulling its head keeps inside's destructor from returning the
    // nodes to the pool.
    mHead = inside.mHead;
    inside.mHead = nullptr;
}

void RgnLight::CopyFrom(const RgnLight& other)
{
    for (const RectNode* node = other.mHead; node != nullptr; node = node->next)
        PushRect(EdgesOf(node));
}

void RgnLight::Clear()
{
    while (mHead != nullptr)
    {
        RectNode* node = mHead;
        mHead = node->next;
        FreeNode(node);
    }
}

void RgnLight::RemoveNode(RectNode* node)
{
    RectNode** link = &mHead;
    // Each node before the target that overlaps it is logged, but the walk goes on.
    while (*link != nullptr && *link != node)
    {
        if (RectsOverlap(EdgesOf(*link), EdgesOf(node)))
            LogAssertion(RgnLightAssertions::kSourcePath, RgnLightAssertions::kLineRemoveNodeOverlap);
        link = &(*link)->next;
    }
    // Nothing is freed when the node is not in this list.
    if (*link == nullptr)
    {
        LogAssertion(RgnLightAssertions::kSourcePath, RgnLightAssertions::kLineRemoveNodeMissing);
        return;
    }
    *link = node->next;
    FreeNode(node);
}

bool RgnLight::GetBounds(RgnEdges& out) const
{
    if (mHead == nullptr)
    {
        out = {0, 0, 0, 0};
        return false;
    }
    // Starts from the head's edges and widens by each later node; e.g. (0,0,2,2) and (5,1,6,8)
    // give (0,0,6,8).
    out = EdgesOf(mHead);
    for (const RectNode* node = mHead->next; node != nullptr; node = node->next)
    {
        out.left = std::min(out.left, node->left);
        out.top = std::min(out.top, node->top);
        out.right = std::max(out.right, node->right);
        out.bottom = std::max(out.bottom, node->bottom);
    }
    return true;
}

std::uint32_t RgnLight::GetCount() const
{
    std::uint32_t count = 0;
    for (const RectNode* node = mHead; node != nullptr; node = node->next)
        ++count;
    return count;
}

void RgnLight::GetRects(Array<RectT<int>>& out) const
{
    out.Clear();
    for (const RectNode* node = mHead; node != nullptr; node = node->next)
        out.Add(RectT<int>::FromEdges(node->left, node->top, node->right, node->bottom));
}

void RgnLight::Offset(std::int32_t dx, std::int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (RectNode* node = mHead; node != nullptr; node = node->next)
    {
        node->left += dx;
        node->right += dx;
        node->top += dy;
        node->bottom += dy;
    }
}

bool RgnLight::Equals(const RgnLight& other) const
{
    const RectNode* a = mHead;
    const RectNode* b = other.mHead;
    // Nodes are compared in list order, so the same pixels split or ordered differently compare
    // unequal.
    while (a != nullptr && b != nullptr)
    {
        if (!(EdgesOf(a) == EdgesOf(b)))
            return false;
        a = a->next;
        b = b->next;
    }
    return a == nullptr && b == nullptr;
}

bool RgnLight::RectsOverlap(const RgnEdges& a, const RgnEdges& b)
{
    // Strict comparisons mean that rectangles sharing an edge do not overlap. E.g. (0,0,5,5) and
    // (5,0,10,5) meet at x = 5, but max left 5 is not below min right 5.
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool RgnLight::IntersectsRect(const RgnEdges& edges) const
{
    for (const RectNode* node = mHead; node != nullptr; node = node->next)
        if (RectsOverlap(EdgesOf(node), edges))
            return true;
    return false;
}

bool RgnLight::IntersectsArea(const RectT<double>& area, const PointT<double>& offset) const
{
    const double x = area.x + offset.x;
    const double y = area.y + offset.y;
    const double x0 = std::max(x, 0.0);
    const double y0 = std::max(y, 0.0);
    const double w = std::min(x + area.width, 2147483647.0) - x0;
    const double h = std::min(y + area.height, 2147483647.0) - y0;
    // The start is first clamped to 0 and the end to the int32 maximum. The negated tests also
    // reject NaN sizes, and an area left thinner than kDoubleEpsilon never reaches the list.
    if (!(w > kDoubleEpsilon) || !(h > kDoubleEpsilon))
        return false;
    return IntersectsRect({Round(x0), Round(y0), Round(x0 + w), Round(y0 + h)});
}

// ---------------------------------------------------------------------------------------------
// Optimize

void RgnLight::Optimize()
{
    if (mHead == nullptr || mHead->next == nullptr)
        return;
    // Each pass needs the one before: splitting needs the sort by top, merging within bands needs
    // one bottom per band, and the band merge needs ordered bands.
    SortByTop();
    SplitIntoBands();
    MergeWithinBands();
    MergeBetweenBands();
}

// Passes that swap a node with its successor when the successor's top is smaller (stable).
void RgnLight::SortByTop()
{
    // Repeats passes until one swaps nothing. Only a strictly smaller successor top swaps, so
    // nodes with equal tops keep their order.
    bool swapped = true;
    while (swapped)
    {
        swapped = false;
        for (RectNode** link = &mHead; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next)
        {
            RectNode* node = *link;
            RectNode* successor = node->next;
            if (successor->top < node->top)
            {
                node->next = successor->next;
                successor->next = node;
                *link = successor;
                swapped = true;
            }
        }
    }
}

// Splits the sorted nodes at a moving line so that every node with one top ends at one bottom.
void RgnLight::SplitIntoBands()
{
    // E.g. A (0,0,10,10), B (20,0,30,5), C (0,8,5,12): A is cut at 5, B's bottom, leaving the
    // piece (0,5,10,10). That piece is cut at 8, C's top, into (0,5,10,8) and (0,8,10,10). C is
    // cut at 10, that piece's bottom, so bands start at tops 0, 5, 8 and 10.
    std::int32_t line = 0;
    RectNode* lineNode = nullptr; // the first node of the next band, when its top set the line
    for (RectNode* node = mHead; node != nullptr; node = node->next)
    {
        // The line is recomputed when a node starts a new band, lies at or below the line, or ends
        // at or above it. It becomes the smallest bottom among nodes with this top, or the next
        // top if that is smaller.
        if (node == mHead || node->top >= line || line >= node->bottom)
        {
            line = node->bottom;
            lineNode = nullptr;
            for (RectNode* later = node->next; later != nullptr; later = later->next)
            {
                if (later->top == node->top)
                {
                    line = std::min(line, later->bottom);
                    continue;
                }
                if (later->top < line)
                {
                    line = later->top;
                    lineNode = later;
                }
                break;
            }
        }
        if (line >= node->bottom)
            continue;
        // The lower part keeps the node's sides and is visited later as a node of its own, to be
        // cut again if it crosses a line.
        RectNode* lower = NewNode({node->left, line, node->right, node->bottom});
        node->bottom = line;
        // Inserting after the first node whose top is the line, or else after the last node with a
        // smaller top, keeps the list sorted by top.
        RectNode* after = lineNode;
        if (after == nullptr)
        {
            after = node;
            while (after->next != nullptr && after->next->top < line)
                after = after->next;
        }
        lower->next = after->next;
        after->next = lower;
    }
}

// Within each band (one top): sorts by left and merges touching neighbours.
void RgnLight::MergeWithinBands()
{
    // Holds the link to the band's first node, so a swap that brings a new node to the band's
    // front is followed.
    RectNode** bandLink = &mHead;
    while (*bandLink != nullptr)
    {
        const std::int32_t top = (*bandLink)->top;
        bool swapped = true;
        while (swapped)
        {
            swapped = false;
            RectNode** link = bandLink;
            while ((*link)->next != nullptr && (*link)->next->top == top)
            {
                RectNode* node = *link;
                RectNode* successor = node->next;
                // Touching means sharing a vertical edge on either side; e.g. (0,0,5,5) and
                // (5,0,9,5) merge into (0,0,9,5).
                const bool touching = successor->right == node->left || successor->left == node->right;
                if (touching && successor->bottom == node->bottom)
                {
                    node->left = std::min(node->left, successor->left);
                    node->right = std::max(node->right, successor->right);
                    node->next = successor->next;
                    FreeNode(successor);
                    swapped = true; // a merge can make an earlier pair touch: pass again
                    continue;       // compare with the new successor
                }
                if (successor->left < node->left)
                {
                    node->next = successor->next;
                    successor->next = node;
                    *link = successor;
                    swapped = true;
                }
                // After a swap the link points at the moved successor, so this steps behind it and
                // the larger-left node meets its next neighbour.
                link = &(*link)->next;
            }
        }
        while (*bandLink != nullptr && (*bandLink)->top == top)
            bandLink = &(*bandLink)->next;
    }
}

// Merges a node into the node of the band directly below that has the same left and right.
void RgnLight::MergeBetweenBands()
{
    // Every band must share one bottom by now.
    for (RectNode* band = mHead; band != nullptr;)
    {
        RectNode* node = band;
        bool mixed = false;
        while (node != nullptr && node->top == band->top)
        {
            // This check only logs; the merge below runs whatever it finds.
            mixed = mixed || node->bottom != band->bottom;
            node = node->next;
        }
        if (mixed)
            LogAssertion(RgnLightAssertions::kSourcePath, RgnLightAssertions::kLineBandBottoms);
        band = node;
    }
    // Bands follow each other with rising bottoms; a merged node keeps its bottom, so a band is a
    // run of one bottom, and the band below has not been touched yet when its upper band is merged.
    for (RectNode* upper = mHead; upper != nullptr;)
    {
        // A run of nodes with one bottom is the upper band, and the next run is the band below.
        const std::int32_t bottom = upper->bottom;
        RectNode* lower = upper;
        while (lower != nullptr && lower->bottom == bottom)
            lower = lower->next;
        if (lower == nullptr)
            break;
        // Only a band whose top meets the upper bottom adjoins it; a band below a gap is left
        // apart.
        if (lower->top == bottom)
        {
            RectNode* next = nullptr;
            for (RectNode* node = upper; node != lower; node = next)
            {
                next = node->next;
                for (RectNode* below = lower; below != nullptr && below->bottom == lower->bottom; below = below->next)
                {
                    if (below->top == bottom && below->left == node->left && below->right == node->right)
                    {
                        // The lower node grows up to the upper node's top and the upper node is
                        // freed; e.g. (0,0,10,5) over (0,5,10,9) leaves one node, (0,0,10,9).
                        below->top = node->top;
                        RemoveNode(node);
                        break;
                    }
                }
            }
        }
        // The lower band becomes the next upper band, so a grown span can keep merging down
        // through further bands.
        upper = lower;
    }
}

} // namespace QZ
