#pragma once
// QZ::AQT2::LAudioQualityTestSelectExternalDeviceDialog: the dialog in which the operator chooses
// the external measurement device of the audio quality and routing tests: the default device or
// one of the configuration provider's alternative devices, in the combo box
// "deviceSelectionComboBox" (item 0 the default device, item k alternative device k - 1; whoever
// shows the dialog fills the items in that order). Closed with OK, the choice is stored through the
// provider (which switches its configurations and saves the choice); on every close the dialog
// then posts "NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED" to the "application" center with
// {result, selected index} (LSelectExternalDeviceDialogClosedNotification), so a listener finds the
// provider already switched.
//
// It declares a handler table and never makes it (HandlerOwners.md). No look creates it: a view
// that needs it registers the class key of its choice with CreateControlT and shows it modally.
// Message thread only.

#include "QZFramework/Controls/Dialog.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

namespace SelectExternalDeviceDialogTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AQT2SelectExternalDeviceDialog";
constexpr const char* kComboBox = "deviceSelectionComboBox";
constexpr int kLineIndexOutOfRange = 36;
// Assertion of the open case of a dialog without its combo box (the line is our own).
constexpr int kLineNoComboBox = 60;
} // namespace SelectExternalDeviceDialogTexts

// The payload of "NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED".
class LSelectExternalDeviceDialogClosedNotification : public virtual LRefCountedObject
{
public:
    LSelectExternalDeviceDialogClosedNotification(std::int32_t result, std::int32_t selectedIndex);
    ~LSelectExternalDeviceDialogClosedNotification() override;

    std::int32_t mResult;        // the dialog result (1 OK or Close, 2 Cancel, ...)
    std::int32_t mSelectedIndex; // the combo box's selection when it closed
};

class LAudioQualityTestSelectExternalDeviceDialog : public LDialog
{
public:
    LAudioQualityTestSelectExternalDeviceDialog(LControl* parent, const String& name);
    ~LAudioQualityTestSelectExternalDeviceDialog() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::AQT2::LAudioQualityTestSelectExternalDeviceDialog, QZ::LDialog, mCreated)
    // Result 1: stores the selected device (0 the default, k alternative k - 1; an index past the
    // alternatives is asserted and stores nothing). Every result: posts the notification.
    void OnDialogResult() override;

    // The combo box's selection; -1 without the combo box (asserted).
    std::int32_t GetSelectedIndex();

private:
    RCPtr<LNotificationHandler<LAudioQualityTestSelectExternalDeviceDialog>> mNotificationHandlerRCPtr;
};

} // namespace AQT2

extern template void CreateControlT<AQT2::LAudioQualityTestSelectExternalDeviceDialog>(
    RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
