#include "QZFramework/Controls/NumericUpDown.h"

#include "QZFramework/ControlBase/KeyParam.h"

#include "SkinnedWidgetFixture.h"

namespace {

using QZ::LNumericUpDown;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

class NumericUpDown : public QZTest::SkinnedWidgetTest
{
protected:
    void SetUp() override
    {
        ReadSkin(At("Framework.NumericUpDown", "number", 0, 0, 100, 20) + At("Framework.TextBox", "textBox", 0, 0, 80, 20) +
                 "</SubControl>" + At("Framework.Button", "buttonUp", 80, 0, 20, 10) + "</SubControl>" +
                 At("Framework.Button", "buttonDown", 80, 10, 20, 10) + "</SubControl></SubControl>");
        mUpDown = Make<LNumericUpDown>("number");
        ASSERT_TRUE(mUpDown);
        mText = Part(mUpDown.Get(), "textBox");
        mUp = Part(mUpDown.Get(), "buttonUp");
        mDown = Part(mUpDown.Get(), "buttonDown");
    }
    void TearDown() override { mUpDown = RCPtr<LNumericUpDown>(); }
    std::string Shown() const { return mText->GetText().GetCString(); }
    static RCPtr<QZ::LKeyParam> Key(std::int32_t code)
    {
        QZ::KeyCode key(QZ::VirtualKey(0), 0);
        key.mCode = code;
        return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(key, 1));
    }
    void AutoRepeat(const RCPtr<QZ::LControl>& button)
    {
        button->DistributeNotification(QZ::LNotification::Create(QZ::NID_BUTTON_AUTOREPEAT));
    }

    RCPtr<LNumericUpDown> mUpDown;
    RCPtr<QZ::LControl> mText;
    RCPtr<QZ::LControl> mUp;
    RCPtr<QZ::LControl> mDown;
};

TEST_F(NumericUpDown, ConstructedWithStepOneAndNoDecimals)
{
    EXPECT_EQ(0, mUpDown->GetDecimalPlaces());
    EXPECT_TRUE(dynamic_cast<QZ::LButton*>(mUp.Get())->IsAutoRepeat());
    EXPECT_TRUE(dynamic_cast<QZ::LButton*>(mDown.Get())->IsAutoRepeat());
    EXPECT_FALSE(mUpDown->IsNotFocusable());
    EXPECT_TRUE(mUp->IsNotFocusable());
    EXPECT_TRUE(mDown->IsNotFocusable());
}

TEST_F(NumericUpDown, AllowedCharactersFollowDecimalsAndRange)
{
    mUpDown->SetValueRange(0, 0, 100);
    EXPECT_STREQ("0123456789", mUpDown->GetAllowedCharacters().GetCString());
    mUpDown->SetValueRange(0, -10, 10);
    mUpDown->SetDecimalPlaces(1);
    EXPECT_STREQ("0123456789.-", mUpDown->GetAllowedCharacters().GetCString());
    QZTest::AssertionRecorder asserts;
    mUpDown->SetDecimalPlaces(-1);
    EXPECT_TRUE(asserts.Fired(QZ::NumericUpDownTexts::kSourcePath, QZ::NumericUpDownTexts::kLineNegativeDecimals));
    EXPECT_EQ(1, mUpDown->GetDecimalPlaces());
}

TEST_F(NumericUpDown, TypedTextsAreCorrected)
{
    const struct
    {
        double minimum, maximum;
        int decimals;
        double current;
        const char* typed;
        const char* shown;
        double number;
    } cases[] = {
        {0, 100, 0, 100, "150", "100", 100},   // clamped to the maximum
        {-10, 10, 1, 2, "1-2", "2.0", 2},      // a minus after the first character
        {-10, 10, 1, 2, "-", "2.0", 2},
        {-10, 10, 1, 2, ".", "2.0", 2},
        {-10, 10, 1, 2, "1.2.3", "2.0", 2},    // two points
        {-10, 10, 1, 2, "", "2.0", 2},
        {-10, 10, 1, 2, "-3.5", "-3.5", -3.5},
        {0, 100, 0, 7, "007", "007", 7},       // unchanged and not at a bound: kept as typed
        {0, 100, 0, 0, "00", "0", 0},          // zero is shown formatted
        {0, 100, 0, 0, "-5", "0", 0},          // below the minimum, at the minimum already
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        mUpDown->SetValueRange(0, c.minimum, c.maximum);
        mUpDown->SetDecimalPlaces(c.decimals);
        mUpDown->SetNumber(c.current);
        const LNumericUpDown::Correction correction = mUpDown->CorrectTypedText(String(c.typed));
        EXPECT_STREQ(c.shown, correction.text.GetCString());
        EXPECT_DOUBLE_EQ(c.number, correction.changesNumber ? correction.number : mUpDown->GetNumber());
    }
}

TEST_F(NumericUpDown, ButtonsAndKeysStepUntilTheBound)
{
    mUpDown->SetValueRange(0, 0, 3);
    mUpDown->SetNumber(1);
    EXPECT_EQ("1", Shown());
    for (int i = 0; i < 4; ++i)
        AutoRepeat(mUp);
    EXPECT_DOUBLE_EQ(3.0, mUpDown->GetNumber()); // stays at the maximum
    EXPECT_EQ("3", Shown());
    AutoRepeat(mDown);
    EXPECT_DOUBLE_EQ(2.0, mUpDown->GetNumber());

    // Up and Down step as a click on the buttons would; with Shift the key is the panel's.
    SetClock(1000);
    EXPECT_EQ(0, mUpDown->OnUnhandledChildKey(Key(0x20260000)));
    for (int i = 0; i < 20; ++i)
        Advance(10);
    EXPECT_DOUBLE_EQ(3.0, mUpDown->GetNumber());
    EXPECT_EQ(0, mUpDown->OnUnhandledChildKey(Key(0x20280000)));
    for (int i = 0; i < 20; ++i)
        Advance(10);
    EXPECT_DOUBLE_EQ(2.0, mUpDown->GetNumber());
    EXPECT_NE(0, mUpDown->OnUnhandledChildKey(Key(0x22260000)));
    for (int i = 0; i < 20; ++i)
        Advance(10);
    EXPECT_DOUBLE_EQ(2.0, mUpDown->GetNumber());
}

TEST_F(NumericUpDown, TextSetsTheNumberAndDecimalsFormatIt)
{
    mUpDown->SetValueRange(0, -10, 10);
    mUpDown->SetDecimalPlaces(2);
    EXPECT_EQ(0, mUpDown->SetText(String("-3.456")));
    EXPECT_DOUBLE_EQ(-3.456, mUpDown->GetNumber());
    EXPECT_EQ("-3.46", Shown());
    mUpDown->SetText(String("99"));
    EXPECT_EQ("10.00", Shown());
}

} // namespace
