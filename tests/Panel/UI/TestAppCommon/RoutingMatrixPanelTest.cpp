// The routing matrix panel: the grid made from the template and the skin's dimensions, the column
// rule of a touch with its one notification, the mask form and the setters that stay quiet.
#include "Panel/UI/TestAppCommon/RoutingMatrixPanel.h"

#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "RoutingPageFixture.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using QZ::LRoutingMatrixPanel;
using QZ::RCPtr;
using QZ::RoutingMatrix;

constexpr const char* kRoutingMatrixPanelSource = "Panel/UI/TestAppCommon/RoutingMatrixPanel";

// Counts "NID_ROUTING_MATRIX_CHANGED" and runs a hook inside each delivery.
class ChangeListener : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        ++mChanges;
        if (mOnChange)
            mOnChange();
        return 1;
    }
    int mChanges = 0;
    std::function<void()> mOnChange;
};

class RoutingMatrixPanel : public QZTest::ViewTest
{
protected:
    RoutingMatrixPanel()
    {
        Register<LRoutingMatrixPanel>("TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel");
    }

    // Tree i: a window holding only the panel "routingPanel<i>", 400 x 300 at (0, 0), with the
    // dimensions given (names of its own: one skin holds the trees of every case).
    static QZTest::SkinControl PanelTree(int i, const char* rows, const char* columns)
    {
        return QZTest::Skin("Framework.Panel", "main" + std::to_string(i), 0, 0, 480, 320,
                            {QZTest::RoutingPanelSkin(0, 0, 400, 300, rows, columns, "routingPanel" + std::to_string(i))})
            .Looks("grid");
    }
    // Shows tree i and listens to its panel.
    RCPtr<LRoutingMatrixPanel> ShowTree(int i)
    {
        Show(("main" + std::to_string(i)).c_str());
        mPanelName = "routingPanel" + std::to_string(i);
        mPanel = Find<LRoutingMatrixPanel>(mPanelName);
        if (mPanel)
        {
            mListener = RCPtr<ChangeListener>(new ChangeListener());
            mListener->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(mPanel.Get()),
                                               QZ::NID_ROUTING_MATRIX_CHANGED);
        }
        return mPanel;
    }
    RCPtr<LRoutingMatrixPanel> ShowPanel(const char* rows, const char* columns)
    {
        if (!ReadSkin({PanelTree(0, rows, columns)}, QZTest::RoutingResources()))
            return RCPtr<LRoutingMatrixPanel>();
        return ShowTree(0);
    }
    std::uint32_t Buttons() const
    {
        std::vector<RCPtr<QZ::LControl>> all;
        mPanel->CollectDescendants(all);
        return static_cast<std::uint32_t>(all.size());
    }
    // The nodes as rows of 0/1 digits.
    std::string Nodes() const
    {
        RoutingMatrix matrix;
        mPanel->GetRoutingMatrix(matrix);
        std::string text;
        for (unsigned r = 0; r < matrix.GetRows(); ++r)
        {
            for (unsigned c = 0; c < matrix.GetColumns(); ++c)
                text += matrix.GetCell(r, c) ? '1' : '0';
            text += r + 1 < matrix.GetRows() ? "|" : "";
        }
        return text;
    }
    void Touch(unsigned row, unsigned column) { Click(*mPanel->GetNodeButton(row, column)); }

    RCPtr<LRoutingMatrixPanel> mPanel;
    RCPtr<ChangeListener> mListener;
    std::string mPanelName;
};

TEST_F(RoutingMatrixPanel, TheSkinsDimensionsMakeTheGridAndBadOnesAreRefused)
{
    struct Case
    {
        const char* rows;
        const char* columns;
        std::uint32_t expectRows, expectColumns;
        bool asserted;
    };
    const Case cases[] = {
        {nullptr, nullptr, 1, 1, false}, {"9", "4", 9, 4, false},      {"5", "6", 5, 6, false},
        {"0", "4", 1, 4, true},          {"3", "0", 3, 1, true},       {"99999999999", "2", 1, 2, true},
        {"2", "-3", 2, 1, true},         {"abc", "2", 1, 2, true},     {"3x", "70", 3, 70, false},
        {"257", "2", 1, 2, true},        {"256", "1", 256, 1, false},
    };
    std::vector<QZTest::SkinControl> trees;
    for (const Case& c : cases)
        trees.push_back(PanelTree(static_cast<int>(trees.size()), c.rows, c.columns));
    ASSERT_TRUE(ReadSkin(trees, QZTest::RoutingResources())) << SkinError();
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.rows ? c.rows : "-") + " x " + (c.columns ? c.columns : "-"));
        QZTest::AssertionRecorder asserts;
        ASSERT_TRUE(ShowTree(index++));
        std::uint32_t rows = 0;
        std::uint32_t columns = 0;
        mPanel->GetMatrixSize(rows, columns);
        EXPECT_EQ(c.expectRows, rows);
        EXPECT_EQ(c.expectColumns, columns);
        EXPECT_EQ(rows * columns, Buttons()) << "one node button each, the template gone";
        EXPECT_EQ(c.asserted, asserts.Fired(kRoutingMatrixPanelSource, 60));
        EXPECT_TRUE(Find(mPanelName + "/routingButton-00-00"));
        EXPECT_FALSE(Find(mPanelName + "/routingNodeTemplateButton"));
    }
}

TEST_F(RoutingMatrixPanel, EachNodeFillsItsCellLessTwoPixels)
{
    ASSERT_TRUE(ShowPanel("9", "4")) << SkinError();
    EXPECT_TRUE(Find(mPanelName + "/routingButton-08-03"));
    const QZ::RectT<double> r = Find(mPanelName + "/routingButton-02-01")->GetAbsoluteRect();
    EXPECT_DOUBLE_EQ(400.0 / 4 + 2, r.x);
    EXPECT_DOUBLE_EQ(400.0 / 2 - 2, r.x + r.width);
    // Vertical edges land on whole pixels.
    EXPECT_NEAR(300.0 * 2 / 9 + 2, r.y, 0.5);
    EXPECT_NEAR(300.0 * 3 / 9 - 2, r.y + r.height, 0.5);
    Picture("nine by four");
}

// A touch: the column's single "on" moves to the touched row or goes; other columns never change;
// one notification, delivered after the buttons show the new state.
TEST_F(RoutingMatrixPanel, ATouchAppliesTheColumnRuleAndNotifiesOnce)
{
    ASSERT_TRUE(ShowPanel("3", "2")) << SkinError();
    std::string seenInDelivery;
    mListener->mOnChange = [&] {
        seenInDelivery = mPanel->GetNodeButton(2, 0)->GetText().GetCString();
    };
    Touch(0, 1);
    Touch(0, 0);
    EXPECT_EQ("11|00|00", Nodes());
    Touch(2, 0);
    EXPECT_EQ("01|00|10", Nodes());
    EXPECT_EQ("X", seenInDelivery);
    const auto picture = Picture("row 2 of column 0 on");
    const QZ::RectT<double> on = mPanel->GetNodeButton(2, 0)->GetAbsoluteRect();
    const QZ::RectT<double> off = mPanel->GetNodeButton(1, 0)->GetAbsoluteRect();
    EXPECT_EQ(QZTest::kNodeOn, Pixel(picture, static_cast<int>(on.x) + 5, static_cast<int>(on.y) + 5));
    EXPECT_EQ(QZTest::kNodeOff, Pixel(picture, static_cast<int>(off.x) + 5, static_cast<int>(off.y) + 5));
    Touch(2, 0);
    EXPECT_EQ("01|00|00", Nodes());
    EXPECT_FALSE(mPanel->GetNodeButton(2, 0)->IsOn());
    EXPECT_EQ(4, mListener->mChanges);
}

TEST_F(RoutingMatrixPanel, MasksAndMatricesAreSetQuietly)
{
    ASSERT_TRUE(ShowPanel("2", "3")) << SkinError();
    LRoutingMatrixPanel::RoutingMasks masks;
    masks.Append(4);
    masks.Append(1);
    EXPECT_EQ(0, mPanel->SetRoutingMasks(masks));
    EXPECT_EQ("001|100", Nodes());
    LRoutingMatrixPanel::RoutingMasks back;
    mPanel->GetRoutingMasks(back);
    ASSERT_EQ(2u, back.GetCount());
    EXPECT_EQ(4u, back.GetAt(0));
    EXPECT_EQ(1u, back.GetAt(1));
    masks.Append(2);
    EXPECT_EQ(QZ::kResultInvalidArgument, mPanel->SetRoutingMasks(masks));
    EXPECT_EQ("001|100", Nodes());

    // Two nodes on in one column are shown as set; the next touch there applies the rule again.
    RoutingMatrix both;
    both.Initialize(2, 3);
    both.SetCell(0, 1, 1);
    both.SetCell(1, 1, 1);
    EXPECT_EQ(0, mPanel->SetRoutingMatrix(both));
    EXPECT_EQ("010|010", Nodes());
    EXPECT_EQ(std::string("X"), mPanel->GetNodeButton(1, 1)->GetText().GetCString());
    RoutingMatrix other;
    other.Initialize(3, 3);
    {
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(QZ::kResultInvalidArgument, mPanel->SetRoutingMatrix(other));
        EXPECT_TRUE(asserts.Fired(kRoutingMatrixPanelSource, 110));
    }
    EXPECT_EQ(0, mListener->mChanges) << "no setter notifies";
    Touch(0, 1); // row 0 toggles off, row 1 is switched off by the rule
    EXPECT_EQ("000|000", Nodes());
    Touch(1, 1);
    EXPECT_EQ("000|010", Nodes());

    // A copy is the panel's no longer.
    RoutingMatrix copy;
    mPanel->GetRoutingMatrix(copy);
    copy.SetCell(1, 2, 1);
    EXPECT_EQ("000|010", Nodes());

    // A new size: new buttons, all off; the old ones are gone from the panel.
    const RCPtr<QZ::LButton> old = mPanel->GetNodeButton(0, 1);
    EXPECT_EQ(0, mPanel->SetMatrixSize(3, 4));
    EXPECT_EQ(nullptr, old->GetParent());
    EXPECT_EQ(12u, Buttons());
    EXPECT_EQ("0000|0000|0000", Nodes());
    {
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(QZ::kResultInvalidArgument, mPanel->SetMatrixSize(0, 4));
        EXPECT_EQ(12u, Buttons());
    }
}

// Columns from 64 up have no bit: they read as 0 and are switched off by the masks, and no mask
// is shifted by 64 or more.
TEST_F(RoutingMatrixPanel, MasksCarryOnlyTheFirst64Columns)
{
    ASSERT_TRUE(ShowPanel("1", "70")) << SkinError();
    RoutingMatrix matrix;
    matrix.Initialize(1, 70);
    matrix.SetCell(0, 63, 1);
    matrix.SetCell(0, 64, 1);
    matrix.SetCell(0, 69, 1);
    ASSERT_EQ(0, mPanel->SetRoutingMatrix(matrix));
    LRoutingMatrixPanel::RoutingMasks masks;
    mPanel->GetRoutingMasks(masks);
    ASSERT_EQ(1u, masks.GetCount());
    EXPECT_EQ(std::uint64_t{1} << 63, masks.GetAt(0));
    masks.GetAt(0) = ~std::uint64_t{0};
    ASSERT_EQ(0, mPanel->SetRoutingMasks(masks));
    RoutingMatrix back;
    mPanel->GetRoutingMatrix(back);
    EXPECT_TRUE(back.GetCell(0, 0));
    EXPECT_TRUE(back.GetCell(0, 63));
    EXPECT_FALSE(back.GetCell(0, 64));
    EXPECT_FALSE(back.GetCell(0, 69));
}

} // namespace
