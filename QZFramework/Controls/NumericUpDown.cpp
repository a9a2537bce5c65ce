/*
 * Keeps one number as the panel's normalised value and shows it in the child text box with
 * mDecimalPlaces decimals. Initialize finds the three named children and binds the box's
 * validating and validated notifications and each button's auto-repeat. Typed text is checked in
 * OnTextValidating through CorrectTypedText, which may set a new number; a button step or a
 * forwarded key adds or subtracts mIncrement through SetNumber. Value changes reach
 * OnValueChanged, which rewrites the box text and has the box validate it again. Range and decimal
 * changes refresh the box's character filter and text.
 */
#include "QZFramework/Controls/NumericUpDown.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace QZ {

using namespace NumericUpDownTexts;

namespace {
constexpr std::int32_t kNumericUpDownKeyUp = 0x20260000;
constexpr std::int32_t kNumericUpDownKeyDown = 0x20280000;
} // namespace

LNumericUpDown::LNumericUpDown(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LNumericUpDown::~LNumericUpDown() = default;

QZRESULT LNumericUpDown::Initialize()
{
    const QZRESULT result = LPanel::Initialize();
    // Children are found by name; one that is missing or of another type leaves its pointer empty,
    // which is asserted and then checked at each later use.
    mTextBoxRCPtr = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(FindChildByName(String("textBox")).Get()));
    mButtonUpRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String("buttonUp")).Get()));
    mButtonDownRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String("buttonDown")).Get()));
    if (!mTextBoxRCPtr || !mButtonUpRCPtr || !mButtonDownRCPtr)
        LogAssertion(NumericUpDownTexts::kSourcePath, kLineMissingChild);
    // Auto-repeat lets a held button keep sending NID_BUTTON_AUTOREPEAT, so holding it steps the
    // number again and again.
    for (const RCPtr<LButton>& button : {mButtonUpRCPtr, mButtonDownRCPtr})
        if (button)
            button->SetAutoRepeat(true);
    // This runs before the handler is made, so the box gets its filter and first text even when
    // the handler cannot be made.
    UpdateAllowedCharacters();

    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LNumericUpDown>>(new LNotificationHandler<LNumericUpDown>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(NumericUpDownTexts::kSourcePath, NumericUpDownTexts::kLineNoHandler);
        // The base result is still returned, so a missing handler is only logged.
        return result;
    }
    // A missing child is left alone: nothing is bound to it.
    const struct
    {
        LControl* sender;
        NotificationHandlerResultCode (LNumericUpDown::*handler)(const RCPtr<LNotificationDistributor>&,
                                                                 const ConstRCPtr<LNotification>&);
        const char* id;
        int line;
    } bindings[] = {
        {mTextBoxRCPtr.Get(), &LNumericUpDown::OnTextValidating, NID_TEXTBOX_VALIDATING, kLineBindValidating},
        {mTextBoxRCPtr.Get(), &LNumericUpDown::OnTextValidated, NID_TEXTBOX_VALIDATED, kLineBindValidated},
        {mButtonUpRCPtr.Get(), &LNumericUpDown::OnButtonAutoRepeat, NID_BUTTON_AUTOREPEAT, kLineBindUp},
        {mButtonDownRCPtr.Get(), &LNumericUpDown::OnButtonAutoRepeat, NID_BUTTON_AUTOREPEAT, kLineBindDown},
    };
    // Both buttons share OnButtonAutoRepeat, which tells them apart by the sender; each failed
    // binding asserts with its own line constant.
    for (const auto& binding : bindings)
    {
        if (binding.sender == nullptr)
            continue;
        const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
            binding.handler, RCPtr<LNotificationDistributor>(binding.sender), binding.id);
        QZ_ASSERT(bound >= 0, NumericUpDownTexts::kSourcePath, binding.line);
    }
    return result;
}

QZRESULT LNumericUpDown::PostInitialize()
{
    LPanel::PostInitialize();
    // The keyboard focus stays on the up-down, not on its buttons.
    SetNotFocusable(false);
    for (const RCPtr<LButton>& button : {mButtonUpRCPtr, mButtonDownRCPtr})
        if (button)
            button->SetNotFocusable(true);
    return 0;
}

String LNumericUpDown::FormatValue() const
{
    // The format is built in two steps: "%%0.%df" with 2 places gives "%0.2f", so 3.14159 shows as
    // "3.14".
    const String format = String::Format("%%0.%df", mDecimalPlaces);
    return String::Format(format.GetCString(), GetNumber());
}

String LNumericUpDown::GetAllowedCharacters() const
{
    String characters("0123456789");
    if (mDecimalPlaces > 0)
        characters = characters + ".";
    // A minus is allowed when either bound is negative, because the bounds may be given in either
    // order.
    if (std::min(mRangeMinimum, mRangeMaximum) < 0.0)
        characters = characters + "-";
    return characters;
}

void LNumericUpDown::ShowNumber()
{
    if (mTextBoxRCPtr)
        mTextBoxRCPtr->SetText(FormatValue());
}

void LNumericUpDown::UpdateAllowedCharacters()
{
    mAllowedCharacters = GetAllowedCharacters();
    // Only these characters may be typed into the box.
    if (mTextBoxRCPtr)
        mTextBoxRCPtr->SetFilter(mAllowedCharacters, true);
    // The text is written again because a new decimal count or range changes how the number is
    // shown.
    ShowNumber();
}

void LNumericUpDown::SetNumber(double number)
{
    // The number is stored only as the normalised value and GetNumber maps it back, so a number
    // that is set can come back changed in its last digits.
    SetValue(MapValueToNormalized(number));
}

QZRESULT LNumericUpDown::SetText(const String& text)
{
    // atof reads the leading number and gives 0 when there is none, so "abc" sets the number 0.
    SetNumber(std::atof(text.GetCString()));
    return 0;
}

void LNumericUpDown::OnValueChanged()
{
    if (!mTextBoxRCPtr)
        return;
    mTextBoxRCPtr->SetText(FormatValue());
    // The box runs its validation on the text that was just set.
    mTextBoxRCPtr->ValidateInput();
}

QZRESULT LNumericUpDown::SetValueRange(std::int32_t mapping, double minimum, double maximum)
{
    const QZRESULT result = LPanel::SetValueRange(mapping, minimum, maximum);
    // The filter and text are refreshed only when the base accepted the range.
    if (result >= 0)
        UpdateAllowedCharacters();
    return result;
}

void LNumericUpDown::SetDecimalPlaces(std::int32_t places)
{
    if (places < 0)
    {
        LogAssertion(NumericUpDownTexts::kSourcePath, kLineNegativeDecimals);
        return;
    }
    mDecimalPlaces = places;
    UpdateAllowedCharacters();
}

LNumericUpDown::Correction LNumericUpDown::CorrectTypedText(const String& typed) const
{
    Correction correction;
    correction.text = typed;
    const char* t = typed.GetCString();
    const double current = GetNumber();
    // atof stops at the first character that cannot continue a number, so "12-3" reads as 12; the
    // check below catches such texts.
    double v = std::atof(t);
    const char* lastMinus = std::strrchr(t, '-');
    const char* firstPoint = std::strchr(t, '.');
    // Malformed texts are: a minus after the first character ("5-"), a lone "-", more than one
    // point (the first and last point differ, as in "1.2.3"), a lone ".", or empty text. Such text
    // is replaced by the current number's text, and v falls back to the current number.
    const bool malformed = (lastMinus != nullptr && lastMinus > t) || std::strcmp(t, "-") == 0 ||
                           firstPoint != std::strrchr(t, '.') || std::strcmp(t, ".") == 0 || *t == '\0';
    if (malformed)
    {
        correction.text = FormatValue();
        v = current;
    }
    const double low = std::min(mRangeMinimum, mRangeMaximum);
    const double high = std::max(mRangeMinimum, mRangeMaximum);
    // The clamp works whichever order the bounds were given in: with the range 10 to 0, a typed 15
    // becomes 10 and -3 becomes 0.
    const double c = v < low ? low : (v > high ? high : v);
    // The number goes through the normalised value and back, which may move it in the last
    // digits: a typed number that equal is no change.
    const double tolerance = 1e-9 * std::max(1.0, high - low);
    // The tolerance grows with the range width and never goes below 1e-9; for the range 0 to 1000
    // it is 1e-6.
    const auto same = [tolerance](double a, double b) { return std::fabs(a - b) <= tolerance; };
    if (!same(c, current))
    {
        correction.changesNumber = true;
        correction.number = c;
        // The text shows the number as it will be.
        const String format = String::Format("%%0.%df", mDecimalPlaces);
        // For example, with the range 0 to 100 and 2 places, typing "150" gives the number 100 and
        // the text "100.00".
        correction.text = String::Format(format.GetCString(), c);
    }
    else if (c == 0.0 || same(current, low) || same(current, high))
    {
        // An unchanged number normally keeps the typed text. It is replaced by the formatted
        // current number when the result is 0 or the current number sits on a bound. So "-0"
        // becomes "0", and "150" typed while the number is already at its top of 100 becomes
        // "100".
        correction.text = FormatValue();
    }
    return correction;
}

NotificationHandlerResultCode LNumericUpDown::OnTextValidating(const RCPtr<LNotificationDistributor>&,
                                                               const ConstRCPtr<LNotification>& notification)
{
    // The up-down's clients see the validation first and may refuse the text.
    DeliverNow(NID_TEXTBOX_VALIDATING, notification->GetPayload());
    auto* params = dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get());
    // Text that a client refused (mValid false), or a payload of another type, is left as it is.
    if (params == nullptr || !params->mValid)
        return 1;
    // The box shows the corrected text; the up-down corrects and never refuses.
    const Correction correction = CorrectTypedText(params->mNewText);
    // The number is set before the corrected text is handed back to the box in mNewText.
    if (correction.changesNumber)
        SetNumber(correction.number);
    params->mNewText = correction.text;
    return 1;
}

NotificationHandlerResultCode LNumericUpDown::OnTextValidated(const RCPtr<LNotificationDistributor>&,
                                                              const ConstRCPtr<LNotification>& notification)
{
    DeliverNow(NID_TEXTBOX_VALIDATED, notification->GetPayload());
    return 1;
}

NotificationHandlerResultCode LNumericUpDown::OnButtonAutoRepeat(const RCPtr<LNotificationDistributor>& from,
                                                                 const ConstRCPtr<LNotification>&)
{
    const double number = GetNumber();
    // The sender is matched by identity against each button; a sender that is neither button
    // changes nothing.
    if (from.Get() == static_cast<LNotificationDistributor*>(mButtonUpRCPtr.Get()))
        SetNumber(number + mIncrement);
    else if (from.Get() == static_cast<LNotificationDistributor*>(mButtonDownRCPtr.Get()))
        SetNumber(number - mIncrement);
    return 1;
}

QZRESULT LNumericUpDown::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    const std::int32_t code = key ? key->mKey.mCode : -1;
    // A null key gives the code -1, which matches neither key constant, so the key goes on to the
    // panel's routing.
    LButton* target = code == kNumericUpDownKeyUp
        ? mButtonUpRCPtr.Get()
        : (code == kNumericUpDownKeyDown ? mButtonDownRCPtr.Get() : nullptr);
    if (target == nullptr)
        return LPanel::OnUnhandledChildKey(key);
    // A simulated click on the button, which reports its auto-repeat and so steps the number.
    SendNotificationToClient(RCPtr<LNotificationReceiver>(target), NID_SIMULATE_CLICK);
    // Returning 0 marks the key as handled, so it climbs no further.
    return 0;
}

} // namespace QZ
