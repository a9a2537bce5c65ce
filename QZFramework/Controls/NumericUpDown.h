#pragma once
// QZ::LNumericUpDown: a panel that edits one number. Its "textBox" shows the value with a fixed
// number of decimals, "buttonUp" and "buttonDown" step it (auto-repeating while held, and from the
// Up and Down keys), and a typed text is checked and corrected when the text box validates it:
// malformed texts give way to the current number, out-of-range numbers are clamped. The number is
// the panel's own value mapped into its range, whose bounds are the number's limits. Message
// thread only.

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/TextBox.h"

#include <cstdint>

namespace QZ {

namespace NumericUpDownTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/NumericUpDown";
constexpr int kLineMissingChild = 30;
constexpr int kLineNoHandler = 38;
constexpr int kLineBindValidating = 40;
constexpr int kLineBindValidated = 41;
constexpr int kLineBindUp = 42;
constexpr int kLineBindDown = 43;
constexpr int kLineNegativeDecimals = 62;
} // namespace NumericUpDownTexts

class LNumericUpDown : public LPanel
{
public:
    // What a typed text becomes: the text to show (the typed one, or a corrected one) and the
    // number to set when it differs from the current one.
    struct Correction
    {
        String text;
        bool changesNumber = false;
        double number = 0.0;
    };

    LNumericUpDown(LControl* parent, const String& name);
    ~LNumericUpDown() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LNumericUpDown, QZ::LPanel, mCreated)

    // The text read as a number (atof) becomes the number. 0.
    QZRESULT SetText(const String& text) override;
    void OnValueChanged() override;
    QZRESULT SetValueRange(std::int32_t mapping, double minimum, double maximum) override;
    QZRESULT OnUnhandledChildKey(const RCPtr<LKeyParam>& key) override;
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;

    // Below 0: asserted and ignored.
    void SetDecimalPlaces(std::int32_t places);
    std::int32_t GetDecimalPlaces() const { return mDecimalPlaces; }
    // Not set by anything in the program; for callers that need another step than 1.
    void SetIncrement(double increment) { mIncrement = increment; }
    double GetIncrement() const { return mIncrement; }
    double GetNumber() const { return MapNormalizedToValue(mValue); }
    void SetNumber(double number);
    // The number with the decimal places ("%0.Nf").
    String FormatValue() const;
    // "0123456789", "." with decimals, "-" when the minimum is below 0.
    String GetAllowedCharacters() const;
    // The correction of a typed text against the current number and range.
    Correction CorrectTypedText(const String& typed) const;

protected:
    NotificationHandlerResultCode OnTextValidating(const RCPtr<LNotificationDistributor>& from,
                                                   const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTextValidated(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnButtonAutoRepeat(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>& notification);
    // Hands the allowed characters to the text box and shows the number again.
    void UpdateAllowedCharacters();
    void ShowNumber();

    RCPtr<LNotificationHandler<LNumericUpDown>> mNotificationHandlerRCPtr;
    RCPtr<LTextBox> mTextBoxRCPtr; // the text box ("textBox")
    RCPtr<LButton> mButtonUpRCPtr;
    RCPtr<LButton> mButtonDownRCPtr;
    double mIncrement = 1.0;
    std::int32_t mDecimalPlaces = 0;
    String mAllowedCharacters;
};

} // namespace QZ
