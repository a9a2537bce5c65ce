// Control names by position: name lists and "/" paths, built and resolved from a start control.
#include "Panel/UI/TestAppCommon/UIUtils.h"

#include "AssertionRecorder.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LControl;
using QZ::RCPtr;
using QZ::String;
using QZ::StringArray;
using QZTest::Skin;

// The source path that each recorded assertion below is matched against with Fired.
constexpr const char* kUIUtilsSource = "Panel/UI/TestAppCommon/UIUtils";

// Copies the list into std::string values so EXPECT_EQ can compare and print it.
std::vector<std::string> Names(const StringArray& list)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i).GetCString());
    return names;
}

// main
//   group (a panel)        pad3 (a label), pad4 (a label)
//   pad3 (a label beside the group, to show that only direct children are searched)
class UIUtils : public QZTest::ViewTest
{
protected:
    void SetUp() override
    {
        // The two "pad3" controls make a wrong lookup visible: a path resolved from the wrong
        // parent returns the other one.
        const QZTest::SkinControl main =
            Skin("Framework.Panel", "main", 0, 0, 200, 100,
                 {Skin("Framework.Panel", "group", 0, 0, 100, 100,
                       {Skin("Framework.Label", "pad3", 0, 0, 50, 20), Skin("Framework.Label", "pad4", 0, 20, 50, 20)}),
                  Skin("Framework.Label", "pad3", 100, 0, 50, 20)});
        ASSERT_TRUE(ReadSkin({main})) << SkinError();
        mMain = Show("main");
        ASSERT_TRUE(mMain);
        mGroup = Find("group");
        // The harness's own lookup gives the reference control that each resolved path is compared
        // with.
        mInner = Find("group/pad3");
        ASSERT_TRUE(mGroup && mInner);
    }

    // Every path in the tests below is resolved from the main control.
    RCPtr<LControl> ByPath(const char* path) { return QZ::FindControlByPath(mMain.Get(), String(path)); }

    RCPtr<LControl> mMain;
    RCPtr<LControl> mGroup;
    RCPtr<LControl> mInner;
};

// Each name steps to a direct child of the control reached so far, and a missing name gives null.
TEST_F(UIUtils, PathsWalkDirectChildren)
{
    EXPECT_EQ(mInner.Get(), ByPath("group/pad3").Get());
    EXPECT_EQ(Find("group/pad4").Get(), ByPath("group/pad4").Get());
    EXPECT_EQ(Find("pad3").Get(), ByPath("pad3").Get()) << "the main control's own pad3, not the group's";
    EXPECT_FALSE(ByPath("group/pad9")) << "a name the group lacks";
    EXPECT_FALSE(ByPath("pad4")) << "not a direct child of the start";
    EXPECT_FALSE(ByPath("group/pad3/deeper"));
    EXPECT_EQ(mGroup.Get(), ByPath("group/").Get()) << "a trailing / is ignored";
    // An empty first segment stops the walk at once and returns the start, whereas an empty path
    // gives null.
    EXPECT_EQ(mMain.Get(), ByPath("/group").Get()) << "a leading / ends the walk at the start";
    EXPECT_EQ(mGroup.Get(), ByPath("group//pad3").Get()) << "two / end the walk after the name before them";
    EXPECT_FALSE(ByPath("")) << "an empty path";
    EXPECT_FALSE(QZ::FindControlByPath(nullptr, String("group")));
    EXPECT_EQ(mInner.Get(), QZ::FindControlByPath(mGroup.Get(), String("pad3")).Get()) << "from another start";
}

// A name list walks direct children like a path, one name per step, and an empty list gives null.
TEST_F(UIUtils, NameListsWalkDirectChildren)
{
    EXPECT_EQ(mInner.Get(), QZ::FindControlByNameList(mMain.Get(), QZ::MakeControlNameList("group", "pad3")).Get());
    EXPECT_EQ(mGroup.Get(), QZ::FindControlByNameList(mMain.Get(), QZ::MakeControlNameList("group")).Get());
    EXPECT_FALSE(QZ::FindControlByNameList(mMain.Get(), QZ::MakeControlNameList("group", "pad9")));
    EXPECT_FALSE(QZ::FindControlByNameList(mMain.Get(), QZ::MakeControlNameList("pad9", "pad3")));
    EXPECT_FALSE(QZ::FindControlByNameList(mMain.Get(), StringArray())) << "an empty list, though the start exists";
    EXPECT_FALSE(QZ::FindControlByNameList(nullptr, QZ::MakeControlNameList("group")));
}

// Null and empty names are dropped: ("first", "", "third", "", "") gives {first, third}. An empty
// or null first name is also dropped, but it records one assertion while the later names are still
// kept.
TEST(UIUtilsNames, NameListsKeepTheNonEmptyNames)
{
    {
        // The inner scope limits this recorder to the well-formed lists, which must record
        // nothing.
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ((std::vector<std::string>{"first", "third"}),
                  Names(QZ::MakeControlNameList(String("first"), String(), String("third"), String(), String())));
        EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), Names(QZ::MakeControlNameList("a", "b", "c", "d", "e")));
        EXPECT_EQ((std::vector<std::string>{"a", "c"}), Names(QZ::MakeControlNameList("a", nullptr, "c", "", nullptr)));
        EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    }
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ((std::vector<std::string>{"second"}), Names(QZ::MakeControlNameList(String(), String("second"))));
    EXPECT_EQ(1u, asserts.Count());
    EXPECT_TRUE(asserts.Fired(kUIUtilsSource, 17)) << "an empty first name";
    // Cleared so that only the next call's assertion is counted.
    asserts.Clear();
    EXPECT_TRUE(Names(QZ::MakeControlNameList(static_cast<const char*>(nullptr))).empty());
    EXPECT_TRUE(asserts.Fired(kUIUtilsSource, 17)) << "a null first name counts as empty";
}

// Names are joined with "/"; a null name after the first is skipped, but "" stays as an empty
// segment. A null first name records an assertion and leaves an empty first segment, so ("null",
// "b") gives "/b", a path that FindControlByPath resolves to the start control itself.
TEST(UIUtilsNames, PathsJoinTheGivenNames)
{
    {
        QZTest::AssertionRecorder asserts;
        EXPECT_STREQ("first/third", QZ::MakeControlPath("first", nullptr, "third", nullptr, nullptr).GetCString());
        EXPECT_STREQ("a/b/c/d/e", QZ::MakeControlPath("a", "b", "c", "d", "e").GetCString());
        EXPECT_STREQ("a", QZ::MakeControlPath("a").GetCString());
        EXPECT_STREQ("a//c", QZ::MakeControlPath("a", "", "c").GetCString()) << "an empty name is still a name";
        EXPECT_EQ(0u, asserts.Count());
    }
    QZTest::AssertionRecorder asserts;
    EXPECT_STREQ("/b", QZ::MakeControlPath(nullptr, "b").GetCString());
    EXPECT_TRUE(asserts.Fired(kUIUtilsSource, 50));
    asserts.Clear();
    // A null name on its own gives the empty path, which FindControlByPath resolves to null.
    EXPECT_STREQ("", QZ::MakeControlPath(nullptr).GetCString());
    EXPECT_TRUE(asserts.Fired(kUIUtilsSource, 50));
}

} // namespace
