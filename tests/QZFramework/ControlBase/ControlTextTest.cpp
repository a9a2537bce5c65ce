// Fonts as controls resolve and inherit them, controls sized by their text, and clipped text, with
// a measuring renderer of fixed metrics (10 pixels a character, lines 20 high).
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Utilities/Graphics/Font.h"

#include "AssertionRecorder.h"
#include "ControlFixture.h"
#include "GraphicsTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using QZ::Color;
using QZ::LControl;
using QZ::LLayoutDescriptor;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;

class TextSizedControls : public ::testing::Test
{
protected:
    TextSizedControls()
        : mEnvironment(RCPtr<QZ::LMeasurementRenderer>(new QZTest::FixedMetricsRenderer()))
    {
        LControl::DefaultFont() = QZ::LFont::Get(String("Test"), 0, 10.0f);
        mRoot = QZTest::Create(QZTest::SizedDescriptor("root", 400, 300), nullptr);
        mHost.Adopt(mRoot);
    }
    ~TextSizedControls() override { LControl::DefaultFont() = RCPtr<QZ::LFont>(); }

    // A child sized 10 x 10 by itself, with a text look whose text box is inset by 5.
    RCPtr<LControl> TextChild(const char* name, std::int32_t overflowX, std::int32_t overflowY,
                              const RCPtr<QZ::LLookDescriptor>& look = RCPtr<QZ::LLookDescriptor>())
    {
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor(
            name, 10, 10, {look ? look : QZTest::TextLook(Color(1, 1, 1, 1), Color(0, 0, 0, 1), 5)});
        descriptor->mLayoutDescriptor->mTextOverflowXType = overflowX;
        descriptor->mLayoutDescriptor->mTextOverflowYType = overflowY;
        return QZTest::Create(descriptor, mRoot.Get());
    }

    QZTest::ScopedGraphicsEnvironment mEnvironment;
    QZTest::ControlTestHost mHost{400, 300};
    RCPtr<LControl> mRoot;
};

struct FontOf
{
    std::string name;
    float size;
    std::int32_t style;
};

FontOf Describe(const LControl& control)
{
    const RCPtr<QZ::LFont>& font = control.GetFont();
    return font ? FontOf{font->GetName().GetCString(), font->GetSize(), font->GetStyle()} : FontOf{"none", 0, 0};
}

// The parent starts from the default font; one child doubles its parent's size, one names its own
// face. When the parent's font changes, each child takes afresh what it inherits.
TEST_F(TextSizedControls, ChildrenInheritWhatTheyDoNotSetThemselves)
{
    RCPtr<QZ::LControlDescriptor> parentDescriptor = QZTest::SizedDescriptor("parent", 50, 50);
    RCPtr<LControl> parent = QZTest::Create(parentDescriptor, mRoot.Get());
    EXPECT_EQ(LControl::DefaultFont().Get(), parent->GetFont().Get()) << "the base font object itself";

    RCPtr<QZ::LControlDescriptor> doubled = QZTest::SizedDescriptor("doubled", 10, 10);
    doubled->mSkinDescriptor->mFontInheritsFromParent = true;
    doubled->mSkinDescriptor->mFontSizeIsRelative = true;
    doubled->mSkinDescriptor->mFontSize = 2.0f;
    RCPtr<QZ::LControlDescriptor> ownFace = QZTest::SizedDescriptor("ownFace", 10, 10);
    ownFace->mSkinDescriptor->mFontInheritsFromParent = true;
    ownFace->mSkinDescriptor->mFontName = "Other";
    RCPtr<QZ::LControlDescriptor> fixed = QZTest::SizedDescriptor("fixed", 10, 10);
    fixed->mSkinDescriptor->mFontName = "Fixed";
    fixed->mSkinDescriptor->mFontSize = 7.0f;
    fixed->mSkinDescriptor->mFontStyle = 2;
    RCPtr<LControl> a = QZTest::Create(doubled, parent.Get());
    RCPtr<LControl> b = QZTest::Create(ownFace, parent.Get());
    RCPtr<LControl> c = QZTest::Create(fixed, parent.Get());

    EXPECT_EQ(0, parent->SetFont(String("Big"), 1, false, 12.0f));
    const struct
    {
        const LControl* control;
        FontOf before;
        FontOf after;
    } cases[] = {
        {a.Get(), {"Test", 20.0f, 0}, {"Big", 24.0f, 1}},
        {b.Get(), {"Other", 10.0f, 0}, {"Other", 12.0f, 1}},
        {c.Get(), {"Fixed", 7.0f, 2}, {"Fixed", 7.0f, 2}},
    };
    // "before" is checked on fresh controls of the same descriptors under the default font.
    RCPtr<LControl> fresh = QZTest::Create(QZTest::SizedDescriptor("fresh", 50, 50), mRoot.Get());
    const RCPtr<QZ::LControlDescriptor> descriptors[] = {doubled, ownFace, fixed};
    for (size_t i = 0; i < 3; ++i)
    {
        const FontOf before = Describe(*QZTest::Create(descriptors[i], fresh.Get()));
        const FontOf after = Describe(*cases[i].control);
        EXPECT_EQ(cases[i].before.name, before.name) << i;
        EXPECT_EQ(cases[i].before.size, before.size) << i;
        EXPECT_EQ(cases[i].before.style, before.style) << i;
        EXPECT_EQ(cases[i].after.name, after.name) << i;
        EXPECT_EQ(cases[i].after.size, after.size) << i;
        EXPECT_EQ(cases[i].after.style, after.style) << i;
    }
    EXPECT_EQ(1, parent->SetFont(String("Big"), 1, false, 12.0f)) << "the same font again changes nothing";
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), parent->ApplyFont(RCPtr<QZ::LFont>()));
}

// Expanding text overflow: x grows to the widest line, y to the lines at the resulting width; a
// maximum width makes the text wrap and y take the wrapped lines.
TEST_F(TextSizedControls, ExpandingControlsGrowToTheirText)
{
    const struct
    {
        const char* text;
        double maximumWidth;
        double width;
        double height;
    } cases[] = {
        {"abcdef", 0, 70, 30},      // 60 + 2 x 5 wide, one line of 20 + 2 x 5 high
        {"ab\nabcd", 0, 50, 50},    // the widest line, two lines
        {"ab cd ef", 50, 50, 70},   // limited to 50: wraps at 40 into "ab", "cd", "ef"
        {"", 0, 10, 30},            // no text: one empty line still takes a line's height
    };
    for (const auto& c : cases)
    {
        RCPtr<LControl> child = TextChild("child", LLayoutDescriptor::kOverflowExpand, LLayoutDescriptor::kOverflowExpand);
        if (c.maximumWidth > 0)
        {
            LLayoutDescriptor::LimitSpec none, maximum;
            maximum.mAbs = c.maximumWidth;
            child->SetAxisSizeLimits(0, none, maximum);
        }
        child->SetText(String(c.text));
        EXPECT_EQ(c.width, child->GetRect().width) << c.text;
        EXPECT_EQ(c.height, child->GetRect().height) << c.text;
        mRoot->RemoveChild(child);
        mRoot->FlushPendingRemovals();
    }
}

TEST_F(TextSizedControls, ALongerTextRelaysOutAClippedAxisNot)
{
    RCPtr<LControl> grows = TextChild("grows", LLayoutDescriptor::kOverflowExpand, LLayoutDescriptor::kOverflowClip);
    RCPtr<LControl> clips = TextChild("clips", LLayoutDescriptor::kOverflowClip, LLayoutDescriptor::kOverflowClip);
    grows->SetText(String("ab"));
    clips->SetText(String("ab"));
    EXPECT_EQ(30, grows->GetRect().width);
    grows->SetText(String("abcd"));
    clips->SetText(String("abcd"));
    EXPECT_EQ(50, grows->GetRect().width);
    EXPECT_EQ(10, grows->GetRect().height);
    EXPECT_EQ(10, clips->GetRect().width);
}

// A text box whose edges are both fixed in pixels does not grow with the control: no width would
// make the text fit, so the control keeps its size and the skin defect is reported.
TEST_F(TextSizedControls, ATextBoxThatCannotGrowAsksForNothing)
{
    RCPtr<QZ::LLookDescriptor> look = QZTest::TextLook(Color(1, 1, 1, 1), Color(0, 0, 0, 1));
    look->mText.mTextRightRel = 0.0f;
    look->mText.mTextRightAbs = 30;
    look->mText.mTextBottomRel = 0.0f;
    look->mText.mTextBottomAbs = 5;
    QZTest::AssertionRecorder asserts;
    RCPtr<LControl> child =
        TextChild("flat", LLayoutDescriptor::kOverflowExpand, LLayoutDescriptor::kOverflowExpand, look);
    child->SetText(String("abcdef"));
    EXPECT_EQ(RectT<double>(0, 0, 10, 10), child->GetRect());
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kLayoutSourcePath, QZ::ControlTexts::kLineTextExpansionFlat))
        << QZTest::Describe(asserts.Records());
}

TEST_F(TextSizedControls, TextIsClippedWhenItsFirstLineIsWiderThanTheBox)
{
    RCPtr<QZ::LLookDescriptor> plain(new QZ::LLookDescriptor(String("plain")));
    plain->mClientPart = RCPtr<QZ::LDockedPart>(
        new QZ::LDockedPart(QZTest::SolidPart(Color(1, 1, 1, 1)), 0, 0, 0, 0, 0, false, 0, false, 0));
    const struct
    {
        bool textLook;
        const char* text;
        bool clipped;
    } cases[] = {
        {true, "", false},      {true, "abc", false}, {true, "abcd", true},
        {true, "ab\nabcdefgh", false}, // only the first line counts
        {false, "", false},     {false, "a", true},   // no text box: any text counts as clipped
    };
    for (const auto& c : cases)
    {
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor(
            "box", 40, 20, {c.textLook ? QZTest::TextLook(Color(1, 1, 1, 1), Color(0, 0, 0, 1), 5) : plain});
        RCPtr<LControl> child = QZTest::Create(descriptor, mRoot.Get());
        child->SetText(String(c.text));
        EXPECT_EQ(c.clipped, child->IsTextClipped()) << c.textLook << " " << c.text;
        mRoot->RemoveChild(child);
        mRoot->FlushPendingRemovals();
    }
}

} // namespace
