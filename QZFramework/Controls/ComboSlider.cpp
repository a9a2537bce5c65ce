// The combo slider: a value field with a slider in its drop-down panel.
#include "QZFramework/Controls/ComboSlider.h"

#include "QZFramework/ControlBase/ValueParam.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/Slider.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace ComboSliderTexts;

// Keeps a text field and the slider inside its "dropDownPanel" on the same normalised value.
// Initialize finds the panel once, hides it and registers for the slider's value changes; the
// slider itself is looked up by name each time it is needed. A value set on the field reaches the
// slider first and then the base class. OnValueChanged pushes the value to the slider and rewrites
// the text from the mapped value. A slider report either copies its value into the field or, when
// the two already agree, delivers a value change to the field's clients.
LComboSlider::LComboSlider(LControl* parent, const String& name)
    : LDropDownControl(parent, name)
{
}

LComboSlider::~LComboSlider() = default;

RCPtr<LControl> LComboSlider::FindSlider() const
{
    return mDropDownPanelRCPtr ? mDropDownPanelRCPtr->FindChildByName(String(kSliderName)) : RCPtr<LControl>();
}

bool LComboSlider::IsDropDownOpen()
{
    if (!mDropDownPanelRCPtr)
    {
        LogAssertion(ComboSliderTexts::kSourcePath, kLineOpenWithoutPanel);
        return false;
    }
    return mDropDownPanelRCPtr->IsVisible(false);
}

QZRESULT LComboSlider::ShowDropDown(bool show)
{
    if (!mDropDownPanelRCPtr)
    {
        LogAssertion(ComboSliderTexts::kSourcePath, kLineShowWithoutPanel);
        return kResultFailed;
    }
    if (show)
    {
        const RCPtr<LControlDescriptor> skin = mDropDownPanelRCPtr->GetDescriptor();
        // The panel's offset on axis 0 from its layout descriptor serves as the base for
        // KeepPartInsideWindow; it is 0.0 when there is no descriptor or layout.
        const double skinX = skin && skin->mLayoutDescriptor ? skin->mLayoutDescriptor->mPosition[0].mAbs : 0.0;
        KeepPartInsideWindow(*mDropDownPanelRCPtr, skinX);
    }
    mDropDownPanelRCPtr->SetVisible(show);
    return kResultOk;
}

double LComboSlider::SetValue(double value)
{
    const RCPtr<LControl> slider = FindSlider();
    if (slider)
        slider->SetValue(value);
    return LDropDownControl::SetValue(value);
}

String LComboSlider::FormatValue(double mappedValue) const
{
    // "%%" yields a literal percent sign, so 2 places builds "%0.2f" and 3.14159 shows as "3.14";
    // with 0 places, 2.6 shows as "3".
    const String format = mDecimalPlaces == 0 ? String("%0.0f") : String::Format("%%0.%df", mDecimalPlaces);
    return String::Format(format.GetCString(), mappedValue);
}

void LComboSlider::OnValueChanged()
{
    const RCPtr<LControl> slider = FindSlider();
    if (slider)
        slider->SetValue(GetValue());
    SetText(FormatValue(MapNormalizedToValue(GetValue())));
}

NotificationHandlerResultCode LComboSlider::OnSliderValueChange(const RCPtr<LNotificationDistributor>&,
                                                                const ConstRCPtr<LNotification>&)
{
    const RCPtr<LControl> slider = FindSlider();
    if (!slider)
    {
        LogAssertion(ComboSliderTexts::kSourcePath, kLineSliderGone);
        return 1;
    }
    // When the values differ, SetValue carries the slider's value into the field. When they are
    // equal, for instance on the extra report at the end of a drag, the field delivers
    // NID_VALUE_CHANGE itself with the normalised and mapped values, so its clients still hear it.
    if (slider->GetValue() != GetValue())
        SetValue(slider->GetValue());
    else
        DeliverNow(NID_VALUE_CHANGE,
                   RCPtr<LRefCountedObject>(new LValueParam(GetValue(), MapNormalizedToValue(GetValue()))));
    return 1;
}

void LComboSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LDropDownControl::OnConditionsChanged(conditions);
    // The base class handles the conditions even without a panel; only the drop-down look needs
    // the panel.
    if (!mDropDownPanelRCPtr)
        return;
    const std::int32_t look = ChooseDropDownLook();
    if (HasLook(look))
        SelectLook(look);
}

QZRESULT LComboSlider::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return kResultFailed;
    mDropDownPanelRCPtr = RCPtr<LPanel>(FindChildByName(String(kPanelName)));
    if (!mDropDownPanelRCPtr)
    {
        LogAssertion(ComboSliderTexts::kSourcePath, ComboSliderTexts::kLineNoPanel);
        // A missing panel is logged but does not fail Initialize; the field then works without a
        // drop-down.
        return kResultOk;
    }
    // The panel starts hidden, whatever the skin says.
    ShowDropDown(false);
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LComboSlider>>(new LNotificationHandler<LComboSlider>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(ComboSliderTexts::kSourcePath, ComboSliderTexts::kLineNoHandler);
        return kResultOk;
    }
    const RCPtr<LControl> slider = FindSlider();
    const QZRESULT bound = slider ? mNotificationHandlerRCPtr->AddHandler(&LComboSlider::OnSliderValueChange,
                                                                          RCPtr<LNotificationDistributor>(slider.Get()),
                                                                          NID_VALUE_CHANGE)
                                  : kResultFailed;
    QZ_ASSERT(bound >= 0, ComboSliderTexts::kSourcePath, kLineNoSlider);
    // The slider reports its value once more when a thumb drag ends; the field passes that on.
    const RCPtr<LSlider> realSlider(slider);
    if (realSlider)
        realSlider->SetValueChangeAtRelease(true);
    else
        LogAssertion(ComboSliderTexts::kSourcePath, kLineNotASlider);
    return kResultOk;
}

} // namespace QZ
