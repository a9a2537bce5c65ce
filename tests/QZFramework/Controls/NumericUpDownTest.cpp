/*
 * Checks the numeric up-down control: a text box with up and down buttons read from a skin. It
 * covers the control's defaults, the characters its box accepts, how typed text is corrected,
 * stepping by buttons and keys, validation notices and the formatting of set text. The fixture
 * registers a text box class, reads the skin, makes the control and finds its three parts by name,
 * with a fixed-metrics renderer so the box can measure text. One table of typed cases feeds both
 * CorrectTypedText called directly and real typing followed by Enter; the second skips texts the
 * box's filter would not take.
 */
#include "QZFramework/Controls/NumericUpDown.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Controls/TextBox.h"

#include "GraphicsTestEnvironment.h"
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
        mFactory->RegisterCreator(String("Test.TextBox"), &QZ::CreateControlT<QZ::LTextBox>);
        // One control 100 x 20 holds three children: the text box over its left 80 pixels, and the
        // up and down buttons stacked, each 10 high, in the 20-pixel strip at x 80. Each At is
        // closed by the next "</SubControl>", and the last one closes the control itself.
        ReadSkin(At("Framework.NumericUpDown", "number", 0, 0, 100, 20) + At("Test.TextBox", "textBox", 0, 0, 80, 20) +
                 "</SubControl>" + At("Framework.Button", "buttonUp", 80, 0, 20, 10) + "</SubControl>" +
                 At("Framework.Button", "buttonDown", 80, 10, 20, 10) + "</SubControl></SubControl>");
        mUpDown = Make<LNumericUpDown>("number");
        ASSERT_TRUE(mUpDown);
        // The text box part is cast to LTextBox; setup stops if the part is of another class.
        mBox = RCPtr<QZ::LTextBox>(dynamic_cast<QZ::LTextBox*>(Part(mUpDown.Get(), "textBox").Get()));
        ASSERT_TRUE(mBox);
        mUp = Part(mUpDown.Get(), "buttonUp");
        mDown = Part(mUpDown.Get(), "buttonDown");
    }
    void TearDown() override
    {
        // Drops the fixture's hold on the box and the control at the end of each test.
        mBox = RCPtr<QZ::LTextBox>();
        mUpDown = RCPtr<LNumericUpDown>();
    }
    std::string Shown() const { return mBox->GetText().GetCString(); }
    // Puts a raw code straight into mCode, so tests can send codes with their extra bits already
    // set.
    static RCPtr<QZ::LKeyParam> Key(std::int32_t code)
    {
        QZ::KeyCode key(QZ::VirtualKey(0), 0);
        key.mCode = code;
        return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(key, 1));
    }
    // Sends the notification a held auto-repeat button sends, one step per call.
    void AutoRepeat(const RCPtr<QZ::LControl>& button)
    {
        button->DistributeNotification(QZ::LNotification::Create(QZ::NID_BUTTON_AUTOREPEAT));
    }

    // The text box measures its text.
    QZTest::ScopedGraphicsEnvironment mEnvironment{RCPtr<QZ::LMeasurementRenderer>(new QZTest::FixedMetricsRenderer())};
    RCPtr<LNumericUpDown> mUpDown;
    RCPtr<QZ::LTextBox> mBox;
    RCPtr<QZ::LControl> mUp;
    RCPtr<QZ::LControl> mDown;
};

TEST_F(NumericUpDown, ConstructedWithStepOneAndNoDecimals)
{
    EXPECT_EQ(0, mUpDown->GetDecimalPlaces());
    // Both buttons repeat while held and take no focus, while the control itself can have focus.
    EXPECT_TRUE(dynamic_cast<QZ::LButton*>(mUp.Get())->IsAutoRepeat());
    EXPECT_TRUE(dynamic_cast<QZ::LButton*>(mDown.Get())->IsAutoRepeat());
    EXPECT_FALSE(mUpDown->IsNotFocusable());
    EXPECT_TRUE(mUp->IsNotFocusable());
    EXPECT_TRUE(mDown->IsNotFocusable());
}

TEST_F(NumericUpDown, AllowedCharactersFollowDecimalsAndRange)
{
    // Range 0 to 100 without decimals allows digits only; with a range down to -10 and one
    // decimal, the point and the minus join them.
    mUpDown->SetValueRange(0, 0, 100);
    EXPECT_STREQ("0123456789", mUpDown->GetAllowedCharacters().GetCString());
    mUpDown->SetValueRange(0, -10, 10);
    mUpDown->SetDecimalPlaces(1);
    EXPECT_STREQ("0123456789.-", mUpDown->GetAllowedCharacters().GetCString());
    QZTest::AssertionRecorder asserts;
    // A negative count raises an assertion, and the earlier count of 1 is kept.
    mUpDown->SetDecimalPlaces(-1);
    EXPECT_TRUE(asserts.Fired(QZ::NumericUpDownTexts::kSourcePath, QZ::NumericUpDownTexts::kLineNegativeDecimals));
    EXPECT_EQ(1, mUpDown->GetDecimalPlaces());
}

// Typed texts against a range, decimals and current number: the text shown after the check and
// the number it leaves.
const struct TypedCase
{
    // The range, decimal places and current number are set before typing; then come the typed
    // text, and the text and number expected after correction.
    double minimum, maximum;
    int decimals;
    double current;
    const char* typed;
    const char* shown;
    double number;
} kTypedCases[] = {
    {0, 100, 0, 100, "150", "100", 100},   // clamped to the maximum
    {0, 100, 0, 20, "150", "100", 100},    // clamped, and the number follows
    {-10, 10, 1, 2, "1-2", "2.0", 2},      // a minus after the first character
    {-10, 10, 1, 2, "-", "2.0", 2},
    {-10, 10, 1, 2, ".", "2.0", 2},
    {-10, 10, 1, 2, "1.2.3", "2.0", 2},    // two points
    {-10, 10, 1, 2, "", "2.0", 2},
    {-10, 10, 1, 2, "-3.5", "-3.5", -3.5},
    {-10, 10, 1, 2, "-30", "-10.0", -10},
    {0, 100, 0, 7, "007", "007", 7},       // unchanged and not at a bound: kept as typed
    {0, 100, 0, 0, "00", "0", 0},          // zero is shown formatted
    {0, 100, 0, 0, "-5", "0", 0},          // below the minimum, at the minimum already
};

TEST_F(NumericUpDown, TypedTextsAreCorrected)
{
    for (const TypedCase& c : kTypedCases)
    {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        mUpDown->SetValueRange(0, c.minimum, c.maximum);
        mUpDown->SetDecimalPlaces(c.decimals);
        // Each case resets range, decimals and number, because the cases follow each other on one
        // control.
        mUpDown->SetNumber(c.current);
        const LNumericUpDown::Correction correction = mUpDown->CorrectTypedText(String(c.typed));
        EXPECT_STREQ(c.shown, correction.text.GetCString());
        // When the correction leaves the number alone, the control's current number is expected;
        // "007" with current 7 is such a case.
        EXPECT_DOUBLE_EQ(c.number, correction.changesNumber ? correction.number : mUpDown->GetNumber());
    }
}

TEST_F(NumericUpDown, ButtonsAndKeysStepUntilTheBound)
{
    // Range 0 to 3, starting from 1: four steps up would reach 5 but stop at the maximum 3, then
    // one step down gives 2.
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
    // This code is left unhandled: the call returns nonzero, and the number stays 2 through the
    // same 200 ms.
    EXPECT_NE(0, mUpDown->OnUnhandledChildKey(Key(0x22260000)));
    for (int i = 0; i < 20; ++i)
        Advance(10);
    EXPECT_DOUBLE_EQ(2.0, mUpDown->GetNumber());
}

// The operator types into the box and presses Enter.
class NumericUpDownTyping : public NumericUpDown
{
protected:
    // Replaces the box's text by typing: select all, Backspace, each character.
    void Type(const std::string& text)
    {
        // Selecting from 0 to -1 takes the whole text, so the next key erases all of it before the
        // new characters arrive.
        mBox->SetSelection(0, -1);
        mBox->ProcessKey(Key(0x20080000));
        for (char c : text)
            mBox->ProcessKey(Key(static_cast<unsigned char>(c)));
    }
    void Enter() { mBox->ProcessKey(Key(0x200D0000)); }
};

TEST_F(NumericUpDownTyping, TheBoxTakesOnlyTheAllowedCharacters)
{
    const struct
    {
        double minimum, maximum;
        int decimals;
        const char* typed;
        const char* lands;
    } cases[] = {
        {0, 100, 0, "-1.5x", "15"},   // no minus above a minimum of 0, no point without decimals
        {-10, 10, 1, "-1.5x", "-1.5"},
        {0, 100, 2, "a3.b2", "3.2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        mUpDown->SetValueRange(0, c.minimum, c.maximum);
        mUpDown->SetDecimalPlaces(c.decimals);
        // The box filters its input by exactly the control's allowed characters, which change with
        // range and decimals.
        EXPECT_TRUE(mBox->GetFilterMode());
        EXPECT_STREQ(mUpDown->GetAllowedCharacters().GetCString(), mBox->GetFilter().GetCString());
        // The filter drops letters and any minus or point the range and decimals forbid, so
        // "a3.b2" with two decimals lands as 3.2.
        Type(c.typed);
        EXPECT_EQ(c.lands, Shown());
    }
}

TEST_F(NumericUpDownTyping, EnterCorrectsTheTypedText)
{
    for (const TypedCase& c : kTypedCases)
    {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        mUpDown->SetValueRange(0, c.minimum, c.maximum);
        mUpDown->SetDecimalPlaces(c.decimals);
        mUpDown->SetNumber(c.current);
        // Texts with a character outside the allowed set cannot be typed at all, such as "-5" with
        // a minimum of 0, so they are checked only through CorrectTypedText.
        if (std::string(c.typed).find_first_not_of(mUpDown->GetAllowedCharacters().GetCString()) != std::string::npos)
            continue; // the box would not take it
        Type(c.typed);
        Enter();
        EXPECT_EQ(c.shown, Shown());
        // Near rather than exact, since the number comes from parsing the box's text.
        EXPECT_NEAR(c.number, mUpDown->GetNumber(), 1e-9);
    }
}

TEST_F(NumericUpDownTyping, ClientsSeeTheValidationFirstAndMayRefuse)
{
    // Starts at 5 in the range 0 to 100, so typing 42 is a valid change.
    mUpDown->SetValueRange(0, 0, 100);
    mUpDown->SetNumber(5);
    RCPtr<QZTest::PayloadLog> log(new QZTest::PayloadLog());
    log->Listen(mUpDown.Get(), {QZ::NID_TEXTBOX_VALIDATING, QZ::NID_TEXTBOX_VALIDATED, QZ::NID_VALUE_CHANGE});
    Type("42");
    Enter();
    EXPECT_NEAR(42.0, mUpDown->GetNumber(), 1e-9);
    ASSERT_FALSE(log->mEntries.empty());
    // The validating notice must come before any other, as it lets clients refuse the text.
    EXPECT_EQ(QZ::NID_TEXTBOX_VALIDATING, log->mEntries.front().id);
    EXPECT_GE(log->Count(QZ::NID_TEXTBOX_VALIDATED), 1u);
    EXPECT_GE(log->Count(QZ::NID_VALUE_CHANGE), 1u);

    // A client that clears the valid flag keeps the number; the box is not corrected.
    class Refuser : public QZ::LNotificationClient
    {
    public:
        // Clears the valid flag of any validation payload it receives and returns 1.
        QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                              const QZ::ConstRCPtr<QZ::LNotification>& n) override
        {
            if (auto* params = dynamic_cast<QZ::LTextValidationParams*>(n->GetPayload().Get()))
                params->mValid = false;
            return 1;
        }
    };
    RCPtr<Refuser> refuser(new Refuser());
    // Registered for the validating notice only; the log stays registered as well.
    refuser->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(mUpDown.Get()), QZ::NID_TEXTBOX_VALIDATING);
    Type("150");
    Enter();
    EXPECT_NEAR(42.0, mUpDown->GetNumber(), 1e-9);
    // Refused, the text stays "150" even though 150 is above the maximum of 100, and the number
    // stays 42.
    EXPECT_EQ("150", Shown());
    // Both listeners are unregistered from the control before the test ends.
    refuser->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(mUpDown.Get()), QZ::NID_TEXTBOX_VALIDATING);
    for (const char* id : {QZ::NID_TEXTBOX_VALIDATING, QZ::NID_TEXTBOX_VALIDATED, QZ::NID_VALUE_CHANGE})
        log->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(mUpDown.Get()), id);
}

TEST_F(NumericUpDown, TextSetsTheNumberAndDecimalsFormatIt)
{
    mUpDown->SetValueRange(0, -10, 10);
    mUpDown->SetDecimalPlaces(2);
    // Returns 0; -3.456 is rounded to two places for display.
    EXPECT_EQ(0, mUpDown->SetText(String("-3.456")));
    // The shown text is validated in turn, so the number is what the box shows.
    EXPECT_EQ("-3.46", Shown());
    // The shown text is read back, so the number is -3.46, not -3.456.
    EXPECT_NEAR(-3.46, mUpDown->GetNumber(), 1e-9);
    mUpDown->SetText(String("99"));
    // 99 is above the maximum of 10, so it is clamped and shown with two decimals.
    EXPECT_EQ("10.00", Shown());
}

} // namespace
