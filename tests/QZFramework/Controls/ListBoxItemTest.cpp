// The list row: its fourteen-look table, the blank state and the forwarded pointer capture.
#include "ListFixture.h"

using namespace QZTest;
using QZ::LControl;
using QZ::LListBoxItem;

namespace {

// LookIndexFor picks one of the row's fourteen looks from the condition bits and the over, on,
// highlighted and blank flags, without making a row.
TEST(ListBoxItemLookTest, LookTable)
{
    constexpr std::int32_t enabled = LControl::kEnabled;
    // A press needs the capture and left-drag bits together; capture alone draws as the normal
    // look.
    constexpr std::int32_t pressed = LControl::kEnabled | LControl::kCapture | LControl::kLeftDrag;
    constexpr std::int32_t captured = LControl::kEnabled | LControl::kCapture;
    struct Case
    {
        const char* what;
        std::int32_t conditions;
        bool over, on, highlighted, blank;
        std::int32_t look;
    };
    // The pressed look shows only while the pointer is over the row; dragged out, it falls back to
    // the hover look. Blank gives 13 whatever else is set, as does disabled and selected.
    const Case cases[] = {
        {"normal", enabled, false, false, false, false, 0},
        {"hover", enabled, true, false, false, false, 1},
        {"pressed and over", pressed, true, false, false, false, 2},
        {"pressed, dragged out", pressed, false, false, false, false, 1},
        {"captured without drag", captured, true, false, false, false, 0},
        {"highlighted", enabled, false, false, true, false, 3},
        {"selected", enabled, false, true, false, false, 7},
        {"selected, highlighted, hovered", enabled, true, true, true, false, 11},
        {"selected, highlighted, pressed", pressed, true, true, true, false, 12},
        {"selected, highlighted, dragged out", pressed, false, true, true, false, 11},
        {"disabled", 0, true, false, true, false, 6},
        {"disabled and selected", 0, true, true, false, false, 13},
        {"blank", pressed, true, true, true, true, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LListBoxItem::LookIndexFor(c.conditions, c.over, c.on, c.highlighted, c.blank), c.look);
    }
}

class ListBoxItemTest : public ListFixture
{
};

TEST_F(ListBoxItemTest, BlankClearsTheTextAndShowsLookThirteen)
{
    QZ::RCPtr<QZ::LListBox> list = Make<QZ::LListBox>(ListSkin("Framework.ListBox", 100, 80, 20));
    list->AddItem(QZ::String("text"));
    QZ::RCPtr<LListBoxItem> row = list->GetItemControl(0);
    row->SetHighlighted(true);
    EXPECT_EQ(row->GetActiveLookIndex(), 3);
    // SetBlank empties the text, and clearing blank does not bring it back; the look returns to
    // highlighted, 3.
    row->SetBlank(true);
    EXPECT_STREQ(row->GetText().GetCString(), "");
    EXPECT_EQ(row->GetActiveLookIndex(), 13);
    row->SetBlank(false);
    EXPECT_STREQ(row->GetText().GetCString(), "");
    EXPECT_EQ(row->GetActiveLookIndex(), 3);
    // The row cannot take the focus.
    EXPECT_TRUE(row->IsNotFocusable());
}

// A parent that records the capture it is asked for.
class CaptureProbe : public LControl
{
public:
    // Stands in as the row's parent and records the capture request instead of capturing.
    CaptureProbe()
        : LControl(nullptr, QZ::String("probe"))
    {
    }
    QZ::QZRESULT BeginMouseCapture(std::int32_t button, const QZ::PointT<double>& point) override
    {
        mButton = button;
        mPoint = point;
        return 0;
    }
    std::int32_t mButton = 0;
    QZ::PointT<double> mPoint;
};

TEST_F(ListBoxItemTest, ForwardCaptureMakesTheParentCaptureAtTheRoundedPoint)
{
    QZ::RCPtr<CaptureProbe> probe(new CaptureProbe());
    QZ::RCPtr<LListBoxItem> row(new LListBoxItem(probe.Get(), QZ::String("item1")));
    // The parent gets the point plus the row's origin, rounded: 3 + 10.4 gives 13 and 4 + 20.6
    // gives 25.
    row->ApplyRect(QZ::RectT<double>(10.4, 20.6, 50, 20));
    row->SetForwardCapture(true);
    EXPECT_EQ(row->BeginMouseCapture(1, QZ::PointT<double>(3, 4)), 0);
    EXPECT_EQ(probe->mButton, 1);
    EXPECT_EQ(probe->mPoint.x, 13.0);
    EXPECT_EQ(probe->mPoint.y, 25.0);
    // Made outside the fixture's Make, so both are destroyed here, the row before its parent.
    row->Destroy();
    probe->Destroy();
}

TEST_F(ListBoxItemTest, ForwardCaptureWithoutParentAsserts)
{
    AssertionRecorder asserts;
    QZ::RCPtr<LListBoxItem> row(new LListBoxItem(nullptr, QZ::String("item1")));
    // With no parent, turning forwarding on asserts but still stores the flag.
    row->SetForwardCapture(true);
    EXPECT_TRUE(row->GetForwardCapture());
    EXPECT_TRUE(asserts.Fired("QZFramework/Controls/ListBoxItem", 66));
    // Beginning a capture with no parent to forward to asserts again.
    row->BeginMouseCapture(1, QZ::PointT<double>(3, 4));
    EXPECT_TRUE(asserts.Fired("QZFramework/Controls/ListBoxItem", 48));
    row->Destroy();
}

} // namespace
