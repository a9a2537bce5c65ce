/*
 * Tests the layout arithmetic of LControl: rounding, the static CalcRectangle on one axis, docking
 * and scroll offsets, named sibling references, minimum and maximum sizes, children extents,
 * relayout after changes, z-order sorting, timed expansion and child swapping. The Layout fixture
 * builds a 320 x 240 parent under a ControlTestHost, and the parent's look insets its client area
 * to (10, 20, 300, 200). Each test creates children under that parent through the ControlFixture
 * helpers. Rectangles are x, y, width, height. The x values traced in the cases are measured from
 * the client origin, so the parent's outer edge lies at -10.
 */
#include "QZFramework/ControlBase/Control.h"

#include "AssertionRecorder.h"
#include "ControlFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControl;
using QZ::LLayoutDescriptor;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;
using QZTest::AssertionRecorder;
using QZTest::ControlTestHost;

// Halves go away from zero in both signs, other values to the nearest whole, and -0.4 gives 0.
TEST(RoundHalfAway, RoundsHalvesAwayFromZero)
{
    const struct
    {
        double in, out;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.4, 0}, {0.0, 0}, {10.5, 11}, {-10.5, -11}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, QZ::RoundHalfAway(c.in)) << c.in;
}

// A parent of 320 x 240 whose look's client rectangle is (10, 20, 300, 200).
class Layout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Adopt gives the parent its host; the two asserts pin the outer and client rectangles
        // that every traced number below depends on.
        mParent = QZTest::Create(QZTest::SizedDescriptor("parent", 320, 240, {QZTest::InsetLook(10, 20, -10, -20)}), nullptr);
        mHost.Adopt(mParent);
        ASSERT_EQ(RectT<double>(0, 0, 320, 240), mParent->GetRect());
        ASSERT_EQ(RectT<double>(10, 20, 300, 200), mParent->GetLookRect(-1));
    }

    RectT<double> Calc(const LLayoutDescriptor& layout)
    {
        RectT<double> out;
        // The static form takes the layout and parent directly, with the three remaining inputs
        // left empty; it must answer 0.
        EXPECT_EQ(0, LControl::CalcRectangle(&layout, mParent.Get(), {}, {}, {}, out));
        return out;
    }

    ControlTestHost mHost{320, 240};
    RCPtr<LControl> mParent;
};

// In the cases, position reference 0 is the parent's outer edge and 1 its client area; size
// reference 1 places an edge within the client area and 2 is the control's own size.
struct AxisCase
{
    const char* what;
    int positionReference;
    float positionRel;
    double positionAbs;
    float anchor;
    int sizeReference;
    float sizeRel;
    double sizeAbs;
    double x;
    double width;
    bool reported;
};

TEST_F(Layout, PositionAndSizeOfTheXAxis)
{
    // Centred: 0.5 x 300 = 150 less half the width 100 gives 100; client span: far edge 300 - 20 =
    // 280 less x 10 gives 270; anchor 1: far edge 300 - 10 = 290, near edge 50, width 240; a far
    // edge of -5 before x 0 clamps the width to 0 silently, while a self size of -5 clamps and
    // reports.
    const AxisCase cases[] = {
        {"centred on the client middle", 1, 0.5f, 0, 0.5f, 2, 0, 100, 100, 100, false},
        {"parent reference starts at the outer edge", 0, 0, 0, 0, 2, 0, 16, -10, 16, false},
        {"client span with an inset", 1, 0, 10, 0, 1, 1, -20, 10, 270, false},
        {"anchor 1 reaches back to the far edge", 1, 1, -10, 1, 1, 0, 50, 50, 240, false},
        {"far edge before the near one with anchor 0", 1, 0, 0, 0, 1, 0, -5, 0, 0, false},
        {"negative self size", 1, 0, 0, 0, 2, 0, -5, 0, 0, true},
        {"half pixel rounds away", 1, 0, 10.5, 0, 2, 0, 20, 11, 20, false},
        {"negative half pixel rounds away", 1, 0, -10.5, 0, 2, 0, 20, -11, 21, false},
    };
    for (const AxisCase& c : cases)
    {
        AssertionRecorder asserts;
        LLayoutDescriptor layout;
        layout.mPosition[0].mReference = c.positionReference;
        layout.mPosition[0].mRel = c.positionRel;
        layout.mPosition[0].mAbs = c.positionAbs;
        layout.mPosition[0].mAnchor = c.anchor;
        layout.mSize[0].mReference = c.sizeReference;
        layout.mSize[0].mRel = c.sizeRel;
        layout.mSize[0].mAbs = c.sizeAbs;
        // Edges are rounded separately: -10.5 goes to -11 and its far edge 9.5 to 10, so the width
        // becomes 21 rather than 20.
        const RectT<double> r = Calc(layout);
        EXPECT_EQ(c.x, r.x) << c.what;
        EXPECT_EQ(c.width, r.width) << c.what;
        EXPECT_EQ(c.reported, asserts.Fired(QZ::ControlTexts::kLayoutSourcePath, QZ::ControlTexts::kLineNegativeSelfSize)) << c.what;
    }
}

TEST_F(Layout, DockedAxesFollowTheParentsScrollOffset)
{
    // A docked axis adds the parent's scroll offset to its position: y is 5 + 40 = 45, and x, with
    // offset 0, stays at 0.
    mParent->SetScrollOffset(PointT<double>(0, 40));
    LLayoutDescriptor layout;
    layout.mPosition[0].mIsDocked = true;
    layout.mPosition[1].mIsDocked = true;
    layout.mPosition[1].mAbs = 5;
    const RectT<double> r = Calc(layout);
    EXPECT_EQ(0, r.x);
    EXPECT_EQ(45, r.y);
}

TEST_F(Layout, NamedReferencesUseTheSiblingAndReportAMissingOne)
{
    RCPtr<LControl> first = QZTest::Create(QZTest::SizedDescriptor("first", 30, 10), mParent.Get());
    LLayoutDescriptor layout;
    // Both position and size refer to the sibling first, 30 wide at x 0; rel 1 puts x at first's
    // far edge, 30.
    layout.mPosition[0].mReference = LLayoutDescriptor::kPositionControl;
    layout.mPosition[0].mReferenceName = "first";
    layout.mPosition[0].mRel = 1;
    layout.mSize[0].mReference = LLayoutDescriptor::kSizeControl;
    layout.mSize[0].mReferenceName = "first";
    layout.mSize[0].mRel = 1;
    layout.mSize[0].mAbs = 20;
    RectT<double> r = Calc(layout);
    EXPECT_EQ(30, r.x);
    EXPECT_EQ(20, r.width); // far edge 0 + 30 + 20 = 50

    AssertionRecorder asserts;
    // An unknown sibling name is reported and the position falls back to 0.
    layout.mPosition[0].mReferenceName = "nobody";
    r = Calc(layout);
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kLayoutSourcePath, QZ::ControlTexts::kLineNamedRefMissing));
    EXPECT_EQ(0, r.x);
}

TEST_F(Layout, MinimumAndMaximumBySelf)
{
    RCPtr<LControl> child = QZTest::Create(QZTest::SizedDescriptor("child", 100, 10), mParent.Get());
    LLayoutDescriptor& layout = *child->GetLayout();
    // With anchor 0.5 the 20 pixels added to reach the minimum 120 split evenly, moving p back by
    // 10; the call answers 1 because it changed the size.
    layout.mPosition[0].mAnchor = 0.5f;
    layout.mMinSize[0].mAbs = 120;
    PointT<double> p(0, 0);
    PointT<double> s(100, 10);
    EXPECT_EQ(1, child->ApplyMinimumSize(p, s));
    EXPECT_EQ(120, s.x);
    EXPECT_EQ(-10, p.x);

    // With anchor 1 the far edge stays at 100, so shrinking to 80 moves p forward by 20; a second
    // call on the clamped values changes nothing and answers 0.
    layout.mPosition[0].mAnchor = 1;
    layout.mMaxSize[0].mAbs = 80;
    p = PointT<double>(0, 0);
    s = PointT<double>(100, 10);
    EXPECT_EQ(1, child->ApplyMaximumSize(p, s));
    EXPECT_EQ(80, s.x);
    EXPECT_EQ(20, p.x);
    EXPECT_EQ(0, child->ApplyMaximumSize(p, s));
}

TEST_F(Layout, MinimumByChildrenReachesTheFarthestChildAndTheLookMargin)
{
    // A control at 0, 50 wide, whose look has a right margin of 5 and whose child reaches 120.
    RCPtr<LControl> box = QZTest::Create(QZTest::SizedDescriptor("box", 50, 50, {QZTest::InsetLook(0, 0, -5, 0)}), mParent.Get());
    RCPtr<LControl> inner = QZTest::Create(QZTest::SizedDescriptor("inner", 100, 10), box.Get());
    LLayoutDescriptor::PositionSpec position;
    position.mAbs = 20;
    LLayoutDescriptor::SizeSpec size;
    size.mAbs = 100;
    inner->SetAxisPlacement(0, position, size);
    // inner ends at 20 + 100 = 120, and the box look's right margin of 5 brings the extent to 125.
    EXPECT_EQ(125, box->GetChildrenExtent(0, 0, 0));

    // A minimum named Children with rel 1 grows the 50-wide box to that extent of 125, with p
    // unchanged at the default anchor 0.
    box->GetLayout()->mMinSize[0].mReference = LLayoutDescriptor::kLimitNamed;
    box->GetLayout()->mMinSize[0].mReferenceName = "Children";
    box->GetLayout()->mMinSize[0].mRel = 1;
    PointT<double> p(0, 0);
    PointT<double> s(50, 50);
    EXPECT_EQ(1, box->ApplyMinimumSize(p, s));
    EXPECT_EQ(125, s.x);
    EXPECT_EQ(0, p.x);

    AssertionRecorder asserts;
    // With 1 as the first argument the call is reported under kLineExtentRange and gives 0.
    EXPECT_EQ(0, box->GetChildrenExtent(1, 0, 0));
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kLayoutSourcePath, QZ::ControlTexts::kLineExtentRange));
}

// The maximum by reference moves the near edge when the target lies before the anchored point
// (p + anchor x s), else the far edge; a target on the anchored point is reported and moves the
// far edge.
TEST_F(Layout, MaximumByReferenceMovesOneEdgeToTheTarget)
{
    struct Case
    {
        float anchor;
        double abs;
        double p, s;
        bool tie;
    };
    // The box is at 0, 200 wide; its one child reaches 100, so the target is
    // anchor * 200 - anchor * 100 + abs.
    const Case cases[] = {
        {0.0f, 150, 0, 150, false}, // target 150 after the anchored point 0: far edge
        {1.0f, -50, 50, 150, false}, // target 50 before the anchored point 200: near edge
        {0.5f, 20, 70, 60, false},   // target 70 before 100: near edge, s - 2 x 70
        {0.5f, 50, 50, 50, true},    // target 100 on the anchored point: reported, far edge
    };
    // The same box and child serve every row; p and s are reset per row, and only the anchor and
    // the maximum's absolute offset vary.
    RCPtr<LControl> box = QZTest::Create(QZTest::SizedDescriptor("box", 200, 50), mParent.Get());
    RCPtr<LControl> inner = QZTest::Create(QZTest::SizedDescriptor("inner", 100, 10), box.Get());
    for (const Case& c : cases)
    {
        AssertionRecorder asserts;
        LLayoutDescriptor& layout = *box->GetLayout();
        layout.mPosition[0].mAnchor = c.anchor;
        layout.mMaxSize[0].mReference = LLayoutDescriptor::kLimitNamed;
        layout.mMaxSize[0].mReferenceName = "Children";
        layout.mMaxSize[0].mAbs = c.abs;
        PointT<double> p(0, 0);
        PointT<double> s(200, 50);
        EXPECT_EQ(1, box->ApplyMaximumSize(p, s)) << c.anchor << " " << c.abs;
        EXPECT_EQ(c.p, p.x) << c.anchor << " " << c.abs;
        EXPECT_EQ(c.s, s.x) << c.anchor << " " << c.abs;
        EXPECT_EQ(c.tie, asserts.Fired(QZ::ControlTexts::kLayoutSourcePath, QZ::ControlTexts::kLineMaximumTie));
    }
}

TEST_F(Layout, ARectangleThatDidNotChangeRequestsNothing)
{
    RCPtr<LControl> a = QZTest::Create(QZTest::SizedDescriptor("a", 40, 10), mParent.Get());
    // Clearing the host's invalid list first means only requests from RecalculateLayout itself are
    // counted; it answers 1 but requests nothing because a's rectangle is unchanged.
    mHost.mInvalid.clear();
    EXPECT_EQ(1, a->RecalculateLayout());
    EXPECT_TRUE(mHost.mInvalid.empty());
}

TEST_F(Layout, ASizeChangeRelaysOnlyTheFollowingSiblings)
{
    RCPtr<LControl> a = QZTest::Create(QZTest::SizedDescriptor("a", 40, 10), mParent.Get());
    RCPtr<LControl> b = QZTest::Create(QZTest::SizedDescriptor("b", 40, 10), mParent.Get());
    // b sits right of a.
    LLayoutDescriptor::PositionSpec position;
    position.mReference = LLayoutDescriptor::kPositionControl;
    position.mReferenceName = "a";
    position.mRel = 1;
    LLayoutDescriptor::SizeSpec size;
    size.mAbs = 40;
    EXPECT_EQ(0, b->SetAxisPlacement(0, position, size));
    EXPECT_EQ(40, b->GetRect().x);
    LLayoutDescriptor::PositionSpec aPosition;
    LLayoutDescriptor::SizeSpec aSize;
    aSize.mAbs = 70;
    // Widening a to 70 moves b to 70, because b's position reads a's far edge through the name a.
    EXPECT_EQ(0, a->SetAxisPlacement(0, aPosition, aSize));
    EXPECT_EQ(70, b->GetRect().x);
    // The same placement again answers 0.
    EXPECT_EQ(0, a->SetAxisPlacement(0, aPosition, aSize));
}

TEST_F(Layout, ScrollOffsetsAreWholeAndMoveDockedChildrenOnly)
{
    RCPtr<LControl> free = QZTest::Create(QZTest::SizedDescriptor("free", 40, 10), mParent.Get());
    RCPtr<LControl> docked = QZTest::Create(QZTest::SizedDescriptor("docked", 40, 10), mParent.Get());
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    size.mAbs = 40;
    position.mIsDocked = true;
    docked->SetAxisPlacement(1, position, size);
    // The log is owned through keep; UnregisterAll at the end removes its registrations before
    // keep releases it.
    QZTest::NotificationLog* log = new QZTest::NotificationLog();
    RCPtr<QZ::LNotificationClient> keep(log);
    log->Listen(mParent.Get(), {QZ::NID_SCROLL_OFFSET_CHANGE});

    // Offsets are rounded half away from zero: (10.4, -3.5) becomes (10, -4), which is returned,
    // and one NID_SCROLL_OFFSET_CHANGE is delivered.
    EXPECT_EQ(PointT<double>(10, -4), mParent->SetScrollOffset(PointT<double>(10.4, -3.5)));
    EXPECT_EQ(1u, log->mIds.size());
    // (10.2, -4.4) rounds to the same (10, -4), so no second notification follows; afterwards only
    // the docked child's y carries the offset.
    mParent->SetScrollOffset(PointT<double>(10.2, -4.4));
    EXPECT_EQ(1u, log->mIds.size());
    EXPECT_EQ(0, free->GetRect().y);
    EXPECT_EQ(-4, docked->GetRect().y);
    log->UnregisterAll();
}

TEST_F(Layout, ZOrderPutsClippedThenFewerDockedAxesThenValue)
{
    RCPtr<LControl> a = QZTest::Create(QZTest::SizedDescriptor("a", 4, 4), mParent.Get());
    RCPtr<LControl> b = QZTest::Create(QZTest::SizedDescriptor("b", 4, 4), mParent.Get());
    RCPtr<LControl> c = QZTest::Create(QZTest::SizedDescriptor("c", 4, 4), mParent.Get());
    RCPtr<LControl> d = QZTest::Create(QZTest::SizedDescriptor("d", 4, 4), mParent.Get());
    // With a unclipped, b docked on x, c at z-order 5 and d plain, the order read back is d, c, b,
    // a: clipped before unclipped, fewer docked axes first, then the lower z-order value first.
    a->SetClipToParent(false);
    LLayoutDescriptor::PositionSpec docked;
    docked.mIsDocked = true;
    LLayoutDescriptor::SizeSpec size;
    size.mAbs = 4;
    b->SetAxisPlacement(0, docked, size);
    c->SetZOrder(5);
    LControl::ChildControlList& children = mParent->GetChildren();
    EXPECT_EQ(d.Get(), children.GetAt(0, LControl::kZOrder));
    EXPECT_EQ(c.Get(), children.GetAt(1, LControl::kZOrder));
    EXPECT_EQ(b.Get(), children.GetAt(2, LControl::kZOrder));
    EXPECT_EQ(a.Get(), children.GetAt(3, LControl::kZOrder));
    // Only a counts as an unclipped descendant.
    EXPECT_EQ(1, mParent->GetUnclippedDescendants());
    d->BringToFront();
    // BringToFront sets d one above the highest value present: 5 + 1.
    EXPECT_EQ(6, d->GetLayout()->mZOrder);
    // GetAt throws both for an index past the four children and for an order selector of 3.
    EXPECT_THROW(children.GetAt(4, LControl::kZOrder), std::exception);
    EXPECT_THROW(children.GetAt(0, 3), std::exception);
}

TEST_F(Layout, ExpandStepsOnePixelPerMillisecondUntilTheMaximum)
{
    RCPtr<LControl> panel = QZTest::Create(QZTest::SizedDescriptor("panel", 10, 10), mParent.Get());
    // Only the x maximum is set, to 25, so expansion grows the width from 10.
    panel->GetLayout()->mMaxSize[0].mAbs = 25;
    // The first StartExpand answers 0 and a repeated call answers 1.
    EXPECT_EQ(0, panel->StartExpand(0));
    EXPECT_EQ(1, panel->StartExpand(0));
    // At one pixel per millisecond, 10 ms add 10 to reach 20, the next 10 ms stop at the maximum
    // 25, and once there the control asks for no more idle calls.
    mHost.Tick(10);
    EXPECT_EQ(20, panel->GetRect().width);
    mHost.Tick(10);
    EXPECT_EQ(25, panel->GetRect().width);
    mHost.Tick(10);
    EXPECT_EQ(0, panel->GetIdleRequests());
}

} // namespace

namespace {

// "a" at x 0, 10 wide and "b" at x 20, 30 wide trade places: without keepValues each takes the
// other's name, slot and placement, so the layout reads as before with the controls exchanged;
// with keepValues each keeps its own absolute values, so only names and slots change hands.
TEST_F(Layout, SwappedChildrenTradeNamesSlotsAndPlacement)
{
    const struct
    {
        bool keepValues;
        RectT<double> firstRect;  // the control made as "a"
        RectT<double> secondRect; // the control made as "b"
    } cases[] = {
        {false, RectT<double>(20, 0, 30, 5), RectT<double>(0, 0, 10, 5)},
        {true, RectT<double>(0, 0, 10, 5), RectT<double>(20, 0, 30, 5)},
    };
    for (const auto& c : cases)
    {
        // Both are made 1 x 1 and then placed, so the rectangles checked come from Place rather
        // than from the descriptors.
        RCPtr<LControl> a = QZTest::Create(QZTest::SizedDescriptor("a", 1, 1), mParent.Get());
        RCPtr<LControl> b = QZTest::Create(QZTest::SizedDescriptor("b", 1, 1), mParent.Get());
        QZTest::Place(*a, 0, 0, 10, 5);
        QZTest::Place(*b, 20, 0, 30, 5);
        // Whatever keepValues is, index 0 now holds b and the name b finds a.
        EXPECT_EQ(0, mParent->SwapChildren(0, 1, c.keepValues));
        EXPECT_EQ(b.Get(), mParent->GetChildren().GetAt(0));
        EXPECT_EQ(a.Get(), mParent->FindChildByName(QZ::String("b")).Get()) << c.keepValues;
        EXPECT_EQ(c.firstRect, a->GetRect()) << c.keepValues;
        EXPECT_EQ(c.secondRect, b->GetRect()) << c.keepValues;
        // Index 2 lies past the two children and is refused with this result code.
        EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), mParent->SwapChildren(0, 2, false));
        // Removed and flushed, so the next row starts from an empty child list, with indices 0 and
        // 1 and the names a and b belonging to the new pair.
        mParent->RemoveChild(a);
        mParent->RemoveChild(b);
        mParent->FlushPendingRemovals();
    }
}

} // namespace
