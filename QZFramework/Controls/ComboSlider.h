#pragma once
// QZ::LComboSlider: a compact value field. It shows its value as text and opens a panel named
// "dropDownPanel" with a slider named "slider" inside; the slider and the field keep the same
// normalised value whichever side changes it. Looks as the combo box's (0 normal, 1 focused,
// 2 hover, 3 hover and focused, 4 open, 5 open with hover, 6 disabled). Message thread only.

#include "QZFramework/Controls/DropDownControl.h"

namespace QZ {

class LPanel;

namespace ComboSliderTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ComboSlider";
constexpr int kLineNoPanel = 31;           // Initialize: no "dropDownPanel"
constexpr int kLineNoHandler = 36;         // the handler table could not be made
constexpr int kLineNoSlider = 38;          // no "slider" in the panel, or its registration failed
constexpr int kLineNotASlider = 40;        // "slider" cannot report the end of a drag
constexpr int kLineOpenWithoutPanel = 55;  // IsDropDownOpen without the panel
constexpr int kLineShowWithoutPanel = 111; // ShowDropDown without the panel
constexpr int kLineSliderGone = 156;       // the slider's report arrived but the slider is gone
constexpr const char* kPanelName = "dropDownPanel";
constexpr const char* kSliderName = "slider";
} // namespace ComboSliderTexts

class LComboSlider : public LDropDownControl
{
public:
    LComboSlider(LControl* parent, const String& name);
    ~LComboSlider() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LComboSlider, QZ::LDropDownControl, mCreated)

    // The panel is shown (not counting ancestors); false (asserted) without the panel.
    bool IsDropDownOpen() override;
    // Shows the panel inside the window's width, or hides it; 0x80000008 (asserted) without it.
    QZRESULT ShowDropDown(bool show) override;
    // The slider takes the value first, then the field (text and clients follow).
    double SetValue(double value) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT Initialize() override;

    // Digits after the point in the value text.
    void SetDecimalPlaces(std::int32_t places) { mDecimalPlaces = places; }
    std::int32_t GetDecimalPlaces() const { return mDecimalPlaces; }
    // The mapped value as the field shows it.
    String FormatValue(double mappedValue) const;

private:
    // The "slider" inside the panel, looked up each time (the skin may replace it).
    RCPtr<LControl> FindSlider() const;
    NotificationHandlerResultCode OnSliderValueChange(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LComboSlider>> mNotificationHandlerRCPtr;
    RCPtr<LPanel> mDropDownPanelRCPtr;
    std::int32_t mDecimalPlaces = 0;
};

} // namespace QZ
