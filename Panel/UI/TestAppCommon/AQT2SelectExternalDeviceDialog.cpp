// The choice of the external measurement device.
#include "Panel/UI/TestAppCommon/AQT2SelectExternalDeviceDialog.h"

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

// Explicit instantiation of the factory creator, so a view can register this dialog under a class
// key of its choice.
template void CreateControlT<AQT2::LAudioQualityTestSelectExternalDeviceDialog>(RCPtr<IControl>&, IControl*,
                                                                                const RCPtr<LControlDescriptor>&);

namespace AQT2 {

using namespace SelectExternalDeviceDialogTexts;

// Both values are copied at construction; the payload holds no reference back to the dialog, so it
// stays valid after the dialog is gone.
LSelectExternalDeviceDialogClosedNotification::LSelectExternalDeviceDialogClosedNotification(std::int32_t result,
                                                                                             std::int32_t selectedIndex)
    : mResult(result)
    , mSelectedIndex(selectedIndex)
{
}

LSelectExternalDeviceDialogClosedNotification::~LSelectExternalDeviceDialogClosedNotification() = default;

LAudioQualityTestSelectExternalDeviceDialog::LAudioQualityTestSelectExternalDeviceDialog(LControl* parent,
                                                                                         const String& name)
    : LDialog(parent, name)
{
}

LAudioQualityTestSelectExternalDeviceDialog::~LAudioQualityTestSelectExternalDeviceDialog() = default;

std::int32_t LAudioQualityTestSelectExternalDeviceDialog::GetSelectedIndex()
{
    // The combo box is looked up by name on every call rather than cached, so the value always
    // reflects its current selection.
    const RCPtr<LComboBox> combo = FindChildAs<LComboBox>(*this, kComboBox);
    if (!combo)
    {
        // A dialog built without its combo box is reported, and -1 stands for no selection.
        LogAssertion(kSourcePath, kLineNoComboBox);
        return -1;
    }
    return combo->GetSelectedIndex();
}

void LAudioQualityTestSelectExternalDeviceDialog::OnDialogResult()
{
    // Holds a reference to the dialog while the provider switches configurations and the
    // notification is posted.
    RCPtr<LControl> keep(this);
    // Only an OK close changes the stored device; any other result leaves the provider as it was,
    // but the notification below is still posted.
    if (GetDialogResult() == kResultOK)
    {
        ConfigurationProvider& provider = ConfigurationProvider::GetInstance();
        const std::int32_t selected = GetSelectedIndex();
        const std::int32_t count = provider.GetAlternativeDeviceCount();
        // Item 0 is the default device and items 1 to count are the alternatives, so the highest
        // valid index equals count. With 2 alternatives, indices 0, 1 and 2 are accepted and 3 is
        // asserted with nothing stored.
        if (selected >= count + 1)
            LogAssertion(kSourcePath, kLineIndexOutOfRange);
        else if (selected == 0)
            provider.SelectDefaultConfigurations();
        else
            // -1 (nothing selected) wraps far past the count, which the provider refuses.
            provider.SelectAlternativeDevice(static_cast<std::uint32_t>(selected - 1));
    }
    // Without the application center the provider change still stands, but no listener is told
    // that the dialog closed.
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    if (!center)
        return;
    // The selection is read again here, so the payload carries the index as the combo box shows it
    // at close, including -1 when the combo box is missing.
    RCPtr<LSelectExternalDeviceDialogClosedNotification> payload(
        new LSelectExternalDeviceDialogClosedNotification(GetDialogResult(), GetSelectedIndex()));
    // Posted after the provider has been switched, so a listener that reads the provider sees the
    // new choice.
    center->PostNotification(
        LNotification::Create(NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED, RCPtr<LRefCountedObject>(payload.Get())));
}

} // namespace AQT2
} // namespace QZ
