// The subtest list of a configuration page: rows copied from the template under the header, named
// and stacked as the skin's sizes say, the template out of view; and the rows' required labels.
#include "Panel/UI/TestAppCommon/AQT2SubtestListView.h"

#include "AQT2PageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::AQT2::LSubtestListView;
using QZ::AQT2::LSubtestView;

// A row of the list's own sizes: 30 high, the labels side by side.
QZTest::SkinControl Row(const std::string& name, int y, const std::vector<std::string>& leaveOut = {})
{
    std::vector<QZTest::SkinControl> labels;
    const std::vector<std::pair<std::string, std::string>> children = {
        {"idLabel", "Framework.Label"},
        {"nameLabel", "Framework.Label"},
        {"minValueToPassLabel", "Framework.Label"},
        {"maxValueToPassLabel", "Framework.Label"},
        {"measuredValueLabel", "Test.MeasuredLabel"}};
    // x advances by 64 for every child, even one that is left out, so each remaining label keeps
    // its column; the measured label always sits at 4 × 64 = 256 and ends at 316.
    int x = 0;
    for (const auto& child : children)
    {
        // A child named in leaveOut gets no control, which gives a row with exactly that label
        // missing.
        if (std::find(leaveOut.begin(), leaveOut.end(), child.first) == leaveOut.end())
            labels.push_back(QZTest::Skin(child.second, child.first, x, 0, 60, 30).Looks("cell"));
        x += 64;
    }
    // Every row is 320 wide and 30 high, placed at the given y inside its parent.
    return QZTest::Skin("Test.SubtestRow", name, 0, y, 320, 30, labels).Looks("row");
}

// Builds a 320 × 200 list whose template row sits at y 150; with a header, the header is at y 10
// with an absolute height of 30, so the rows start at 40.
QZTest::SkinControl List(const std::string& name, bool header)
{
    QZTest::SkinControl list = QZTest::Skin("Test.SubtestList", name, 0, 0, 320, 200).Looks("list");
    if (header)
        list.Add(Row("header", 10).Place("YSizeAbs", "30"));
    list.Add(Row("subtestTemplate", 150));
    return list;
}

class SubtestList : public QZTest::ViewTest
{
protected:
    SubtestList()
        : ViewTest(320, 200)
    {
        Register<LSubtestListView>("Test.SubtestList");
        Register<LSubtestView>("Test.SubtestRow");
        Register<QZ::LMultiLookLabel>("Test.MeasuredLabel");
        // The tops are the two lists, a list with no children at all, one row for each label left
        // out, and a row whose measured label has the wrong class.
        std::vector<QZTest::SkinControl> tops = {List("withHeader", true), List("withoutHeader", false),
                                                 QZTest::Skin("Test.SubtestList", "noTemplate", 0, 0, 320, 200)};
        for (const char* label : {"idLabel", "nameLabel", "minValueToPassLabel", "maxValueToPassLabel",
                                  "measuredValueLabel"})
            tops.push_back(Row(std::string("rowWithout-") + label, 0, {label}));
        // A measured-value label of the wrong class counts as missing.
        QZTest::SkinControl plain = Row("rowPlainMeasured", 0);
        // The measured-value label is the last child, since it comes last in the row's order and
        // this row leaves nothing out.
        plain.children.back().classKey = "Framework.Label";
        tops.push_back(plain);
        // These fills are the colours the pixel checks read: list 0xFF202020, row 0xFF305070.
        mSkinRead = ReadSkin(tops, QZTest::SolidLookList("list", {QZTest::SolidLook{0xFF202020u}}) +
                                       QZTest::SolidLookList("row", {QZTest::SolidLook{0xFF305070u}}) +
                                       QZTest::SolidLookList("cell", {QZTest::SolidLook{0xFF506070u, 0, 3, 0xFFFFFFFFu}}));
    }
    // A failed skin read is reported here but does not stop the test, so Show still runs and its
    // own checks fail.
    RCPtr<LSubtestListView> ShowList(const char* name)
    {
        EXPECT_TRUE(mSkinRead) << SkinError();
        return Show<LSubtestListView>(name);
    }
    bool mSkinRead = false;
};

TEST_F(SubtestList, RowsAreStackedUnderTheHeaderAndNamedFromZero)
{
    struct Case
    {
        const char* list;
        double firstY;
    };
    // The header sits at 10 and is 30 high: its bottom edge is at 40.
    for (const Case& c : {Case{"withHeader", 40.0}, Case{"withoutHeader", 0.0}})
    {
        SCOPED_TRACE(c.list);
        const RCPtr<LSubtestListView> list = ShowList(c.list);
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->FindChildByName(String("subtestTemplate"))) << "the template is taken out of the panel";
        // The count is expected to return 0.
        ASSERT_EQ(0, list->SetSubtestCount(4));
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            const RCPtr<LSubtestView> row = list->GetSubtestView(i);
            ASSERT_TRUE(row) << i;
            // Names are zero-padded to two digits, so row 3 is "subtest-03".
            EXPECT_EQ(String::Format("subtest-%02d", static_cast<int>(i)), row->GetName());
            EXPECT_EQ(list.Get(), row->GetParent());
            // Rows stack 30 apart from the first; with the header, row 3 lies at 40 + 90 = 130.
            EXPECT_DOUBLE_EQ(c.firstY + 30.0 * i, row->GetRect().y);
            EXPECT_DOUBLE_EQ(30.0, row->GetRect().height);
            EXPECT_TRUE(row->GetMeasuredValueLabel());
        }
        // Four rows take indices 0 to 3, so index 4 returns null.
        EXPECT_FALSE(list->GetSubtestView(4)) << "an index equal to the count names no row";
        // The same count again (the page's limit refresh) makes nothing.
        const std::uint32_t children = list->GetChildren().GetCount();
        const LSubtestView* first = list->GetSubtestView(0).Get();
        // Asking for the count the list already has must neither add children nor replace row 0.
        list->SetSubtestCount(4);
        EXPECT_EQ(children, list->GetChildren().GetCount());
        EXPECT_EQ(first, list->GetSubtestView(0).Get());
        // More rows go on below the last.
        list->SetSubtestCount(6);
        // Row 5 goes at firstY + 5 × 30, which is 190 under the header.
        EXPECT_DOUBLE_EQ(c.firstY + 150.0, list->GetSubtestView(5)->GetRect().y);
        // Growing from 4 to 6 adds exactly two children.
        EXPECT_EQ(children + 2, list->GetChildren().GetCount());
        Picture(c.list);
    }
}

TEST_F(SubtestList, TheTemplateIsNeverDrawn)
{
    const RCPtr<LSubtestListView> list = ShowList("withoutHeader");
    ASSERT_TRUE(list);
    list->SetSubtestCount(2);
    const auto picture = Picture("two rows");
    // The template sat at y 150: only the list's own fill shows there; the rows show at 0 and 30.
    // (x 318 lies right of the rows' last label, on the row's own fill.)
    EXPECT_EQ(0xFF202020u, Pixel(picture, 318, 165));
    // Row 0 covers y 0 to 30, so y 15 shows the row fill.
    EXPECT_EQ(0xFF305070u, Pixel(picture, 318, 15));
    // Row 1 covers y 30 to 60, so y 45 shows it.
    EXPECT_EQ(0xFF305070u, Pixel(picture, 318, 45));
    // Below the two rows, y 75 shows only the list fill.
    EXPECT_EQ(0xFF202020u, Pixel(picture, 318, 75));
}

TEST_F(SubtestList, MissingChildrenStopTheCreation)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    // A list with no template raises a null-pointer runtime error naming the missing child.
    EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child subtestTemplate :  : "
              "Panel/UI/TestAppCommon/AQT2SubtestListView : Line 35",
              QZTest::RaisedText([&] { Create("noTemplate"); }));
    // Each row with one label left out raises the error from the row view's creation, naming that
    // label.
    const std::vector<std::pair<std::string, int>> rows = {
        {"idLabel", 30}, {"nameLabel", 33}, {"minValueToPassLabel", 36}, {"maxValueToPassLabel", 39},
        {"measuredValueLabel", 42}};
    for (const auto& row : rows)
        EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child " + row.first +
                      " :  : Panel/UI/TestAppCommon/AQT2SubtestView : Line " + std::to_string(row.second),
                  QZTest::RaisedText([&] { Create(("rowWithout-" + row.first).c_str()); }));
    // A measured label of the plain label class raises the same error as a missing measured label.
    EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child measuredValueLabel :  : "
              "Panel/UI/TestAppCommon/AQT2SubtestView : Line 42",
              QZTest::RaisedText([&] { Create("rowPlainMeasured"); }));
}

} // namespace
