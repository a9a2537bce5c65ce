// The result labels: the generic translation of results to looks, the valid look indices, and a
// result shown with its status text filled literally into the skin's "LABEL".
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"

#include "AssertionRecorder.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QZ::LFixedTestStatusMultiLookLabel;
using QZ::LMultiLookLabel;
using QZ::RCPtr;
using QZ::String;
using QZTest::Skin;
using QZTest::SolidLook;
using GenericLabel = LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>;

// The source path that each recorded assertion below is matched against with Fired.
constexpr const char* kTraits = "Panel/UI/TestAppCommon/TestStatusMultiLookLabelTraits";
// The fills of the four "status" looks in look order 0 to 3; the picture check reads them back, so
// a result's colour shows which look it got.
constexpr std::uint32_t kUntested = 0xFF9E9E9Eu;
constexpr std::uint32_t kFailed = 0xFFD03030u;
constexpr std::uint32_t kPassed = 0xFF30A040u;
constexpr std::uint32_t kTesting = 0xFFE0C020u;

// Result labels as the look names create them ("TestApp.MultiStateLabel.TestLabel" and
// "TestApp.TestResultLabel"; the application registers them at start-up), each with the four
// looks of a generic result skin.
class ResultLabel : public QZTest::ViewTest
{
protected:
    // The two classes are registered before ReadSkin so the skin's class keys create these types.
    void SetUp() override
    {
        Register<GenericLabel>("TestApp.MultiStateLabel.TestLabel");
        Register<LMultiLookLabel>("TestApp.TestResultLabel");
        // Position in the "status" list is the look index: untested 0, failed 1, passed 2, testing
        // 3.
        const std::string resources = QZTest::SolidLookList(
            "status", {SolidLook{kUntested, 0, 0, 0xFF000000u}, SolidLook{kFailed, 0, 0, 0xFF000000u},
                       SolidLook{kPassed, 0, 0, 0xFF000000u}, SolidLook{kTesting, 0, 0, 0xFF000000u}}) +
            QZTest::SolidLookList("background", {SolidLook{0xFF202020u}});
        QZTest::SkinControl main = Skin("Framework.Panel", "main", 0, 0, 480, 320).Looks("background");
        // Each text puts a specifier or a stray percent into the label's "LABEL"; label i sits at
        // y = 10 + 40 * i, so label 5 is at 210 and ends at 242, inside the 320-high main control.
        const char* labels[] = {"Status: %s", "%s %s", "%n%d %s", "100%", "%s at 100%%", "Plain"};
        for (int i = 0; i < 6; ++i)
            main.Add(Skin("TestApp.MultiStateLabel.TestLabel", "label" + std::to_string(i), 10, 10 + 40 * i, 300, 32)
                         .Looks("status")
                         .Text("LABEL", labels[i]));
        // Only the look-index test uses "multi", a plain multi-look label beside the column.
        main.Add(Skin("TestApp.TestResultLabel", "multi", 320, 10, 100, 32).Looks("status"));
        ASSERT_TRUE(ReadSkin({main}, resources)) << SkinError();
        ASSERT_TRUE(Show("main"));
    }
    // Null when no such label exists, so each test asserts on the result before using it.
    RCPtr<GenericLabel> Label(int i) { return Find<GenericLabel>("label" + std::to_string(i)); }
};

// Results 0 to 3 map to the look of the same index, 4 shares look 3 with testing, and any other
// value (5, 7, -1) gives look 0 and records exactly one assertion.
TEST_F(ResultLabel, GenericTranslationSharesLookThreeForTestingAndInconclusive)
{
    const RCPtr<GenericLabel> label = Label(0);
    ASSERT_TRUE(label);
    const struct
    {
        int result;
        int look;
        bool asserts;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 3, false}, {4, 3, false},
                 {5, 0, true},  {7, 0, true},  {-1, 0, true}};
    for (const auto& c : cases)
    {
        // A new recorder on each pass, so each case's count starts at zero.
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(c.look, label->GetLookForTestResult(c.result)) << "result " << c.result;
        EXPECT_EQ(c.asserts, asserts.Fired(kTraits, 46)) << "result " << c.result;
        EXPECT_EQ(c.asserts ? 1u : 0u, asserts.Count()) << "result " << c.result;
    }
}

// The pinned range is 0 to 4 valid, 5 and 100 invalid, and -1 also valid.
TEST_F(ResultLabel, ValidLookIndicesAreBelowFive)
{
    const RCPtr<LMultiLookLabel> multi = Find<LMultiLookLabel>("multi");
    ASSERT_TRUE(multi);
    for (int index = 0; index < 5; ++index)
        EXPECT_TRUE(multi->IsValidLookIndex(index)) << index;
    EXPECT_FALSE(multi->IsValidLookIndex(5));
    EXPECT_FALSE(multi->IsValidLookIndex(100));
    EXPECT_TRUE(multi->IsValidLookIndex(-1)) << "the comparison is signed";
    EXPECT_TRUE(multi->IsNotFocusable()) << "a label never takes the focus";
}

// The fault mended: "LABEL" was a printf format. Texts with "%n", "%d", a second "%s" and "100%"
// are filled literally, and the look follows the result.
TEST_F(ResultLabel, AResultShowsItsLookAndTheFilledSkinText)
{
    // The cases pin the filling: the first "%s" takes the status and a later "%s" becomes empty
    // ("%s %s" gives "Failed "), "%%" becomes "%", other specifiers stay as they are, and the
    // status is inserted without being expanded again ("%s%n" stays "%s%n").
    const struct
    {
        int label;
        int result;
        const char* status;
        const char* text;
        std::uint32_t colour;
    } cases[] = {
        {0, 2, "Passed", "Status: Passed", kPassed},
        {1, 1, "Failed", "Failed ", kFailed},
        {2, 3, "Testing", "%n%d Testing", kTesting},
        {3, 4, "Inconclusive", "100%", kTesting},
        {4, 0, "%s%n", "%s%n at 100%", kUntested},
        {5, 2, "Passed", "Plain", kPassed},
    };
    for (const auto& c : cases)
    {
        QZTest::AssertionRecorder asserts;
        const RCPtr<GenericLabel> label = Label(c.label);
        ASSERT_TRUE(label);
        // A single call sets both the text and the active look.
        label->ShowTestResult(c.result, String(c.status));
        EXPECT_STREQ(c.text, label->GetText().GetCString()) << "label " << c.label;
        EXPECT_EQ(label->GetLookForTestResult(c.result), label->GetActiveLookIndex());
        EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    }
    // One picture holds all six labels; the pixel at (2, 2) of each shows its look's fill, so
    // result 4 reads as the testing colour.
    const auto picture = Picture("labels");
    for (const auto& c : cases)
        EXPECT_EQ(c.colour, QZTest::ViewHarness::PixelOf(picture, *Label(c.label), 2, 2)) << "label " << c.label;
}

} // namespace
