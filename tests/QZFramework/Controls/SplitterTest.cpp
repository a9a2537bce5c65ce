#include "QZFramework/Controls/Splitter.h"

#include "SkinnedWidgetFixture.h"

namespace {

using QZ::LControl;
using QZ::LSplitterBase;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

// A vertical splitter whose drag the test steps through as the control base's drag code does.
class SteppedSplitter : public QZ::LSplitterV
{
public:
    using LSplitterV::LSplitterV;
    void Start()
    {
        mPressPoint = QZ::PointT<double>(mRect.x, mRect.y); // gripped at its corner
        OnDragStart();
    }
    void MoveTo(double x)
    {
        QZ::LLayoutDescriptor::PositionSpec position;
        QZ::LLayoutDescriptor::SizeSpec size;
        GetAxisPlacement(0, position, size);
        position.mAbs = x;
        SetAxisPlacement(0, position, size);
        OnDragMoved(RCPtr<QZ::LPointWithModifiersParam>());
    }
    void End() { OnDragEnd(); }
};

// A left pane 200 wide (natural width 50), the splitter at its right edge, a right pane that the
// skin sizes from the splitter to the window's edge.
class Splitter : public QZTest::SkinnedWidgetTest
{
protected:
    void SetUp() override
    {
        mFactory->RegisterCreator(String("Test.SplitterV"), &QZ::CreateControlT<SteppedSplitter>);
        ReadSkin(At("Framework.Panel", "panes", 0, 0, 400, 300) +
                 At("Framework.Panel", "left", 0, 0, 200, 300, {{"XMinSizeAbs", "50"}, {"LayoutOrder", "0"}}) + "</SubControl>" +
                 At("Test.SplitterV", "split", 0, 0, 4, 300,
                    {{"XPositionToControl", "left"}, {"XPositionRel", "1"}, {"LayoutOrder", "1"}}) + "</SubControl>" +
                 "</SubControl>");
        mPanes = Make<LControl>("panes");
        ASSERT_TRUE(mPanes);
        mLeft = Part(mPanes.Get(), "left");
        mSplit = RCPtr<SteppedSplitter>(dynamic_cast<SteppedSplitter*>(Part(mPanes.Get(), "split").Get()));
        ASSERT_TRUE(mSplit);
    }
    void TearDown() override
    {
        mSplit = RCPtr<SteppedSplitter>();
        mLeft = RCPtr<LControl>();
        mPanes = RCPtr<LControl>();
    }

    RCPtr<LControl> mPanes;
    RCPtr<LControl> mLeft;
    RCPtr<SteppedSplitter> mSplit;
};

TEST_F(Splitter, DragLimitsFromThePaneAndFollowingPane)
{
    EXPECT_EQ(1, mSplit->GetOrientation());
    EXPECT_EQ(200, mSplit->GetRect().x);
    mSplit->Start();
    EXPECT_EQ(mLeft.Get(), mSplit->GetAttachedControl().Get());
    // 150 pixels to the left (down to the pane's natural width), no bound to the right.
    EXPECT_DOUBLE_EQ(50.0, mSplit->GetLowerLimit());
    EXPECT_DOUBLE_EQ(4503599627370496.0, mSplit->GetUpperLimit());
    QZ::RectT<double> rect(0, 0, 0, 0);
    mSplit->ConstrainDragRect(rect);
    EXPECT_DOUBLE_EQ(50.0, rect.x);
    EXPECT_DOUBLE_EQ(4503599627370496.0 - 50.0, rect.width);
}

TEST_F(Splitter, ThePaneFollowsAndTheSplitterIsTiedToItAfterwards)
{
    mSplit->Start();
    mSplit->MoveTo(120);
    EXPECT_EQ(120, mLeft->GetRect().width);
    mSplit->End();
    const QZ::LLayoutDescriptor::PositionSpec& position = mSplit->GetLayout()->mPosition[0];
    EXPECT_EQ(QZ::LLayoutDescriptor::kPositionControl, position.mReference);
    EXPECT_STREQ("left", position.mReferenceName.GetCString());
    EXPECT_EQ(1.0f, position.mRel);
    EXPECT_EQ(120, mSplit->GetRect().x);
    // Tied to the pane: when the pane changes, the splitter goes with it.
    QZ::LLayoutDescriptor::PositionSpec panePosition;
    QZ::LLayoutDescriptor::SizeSpec paneSize;
    mLeft->GetAxisPlacement(0, panePosition, paneSize);
    paneSize.mAbs = 180;
    mLeft->SetAxisPlacement(0, panePosition, paneSize);
    mPanes->RecalculateLayout();
    EXPECT_EQ(180, mSplit->GetRect().x);
}

TEST_F(Splitter, LooksFollowCaptureDragHoverAndFocus)
{
    const struct
    {
        std::int32_t bits;
        std::int32_t look;
    } cases[] = {
        {0x400, 0},
        {0x400 | 0x4, 1},
        {0x400 | 0x8, 0},
        {0x400 | 0x8 | 0x80, 1},
        {0x400 | 0x8 | 0x80 | 0x4, 2},
        {0x400 | 0x8 | 0x80 | 0x4 | 0x1, 5},
        {0x400 | 0x1, 3},
        {0x400 | 0x4 | 0x1, 4},
        {0x1 | 0x4, 6},
    };
    // Seven looks, one per state.
    for (int i = 0; i < 7; ++i)
        mSplit->AddLook(RCPtr<QZ::LLook>(new QZ::LLook()));
    for (const auto& c : cases)
    {
        RCPtr<QZ::LConditionsParam> conditions(new QZ::LConditionsParam(0, c.bits, 0, 0));
        mSplit->OnConditionsChanged(conditions);
        EXPECT_EQ(c.look, mSplit->GetActiveLookIndex()) << std::hex << c.bits;
    }
    // A left drag switches the drag mode on: within limits, x only.
    mSplit->OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0x400, 0x400 | 0x80, 0, 0)));
    EXPECT_EQ(3, mSplit->GetDragMode());
    EXPECT_EQ(1, mSplit->GetDragFlags());
}

} // namespace
