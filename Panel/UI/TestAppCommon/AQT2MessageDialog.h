#pragma once
// QZ::AQT2::LAudioQualityTestMessageDialog: the modal message box of the audio quality test: a
// caption, a message and one close button. The audio quality page makes it from the skin control
// "audioQualityTestMessageBox" when a run cannot be performed, fills it with ShowMessage and shows
// it modally; only "closeButton" closes it (result 0). The routing page uses it the same way.
//
// Handler table (HandlerOwners.md): "closeButton"'s "NID_LEFT_CLICK".
//
// Creator: QZ::CreateControlT<QZ::AQT2::LAudioQualityTestMessageDialog> (look
// "TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView"). Message thread only.

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Dialog.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

namespace MessageDialogTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AQT2MessageDialog";
constexpr const char* kCaptionLabel = "captionLabel";
constexpr const char* kMessageLabel = "messageLabel";
constexpr const char* kCloseButton = "closeButton";
constexpr const char* kCannotFindChildControl = "Cannot find child control ";
constexpr int kLineNoHandlerTable = 30;
constexpr int kLineNoCaptionLabel = 33;
constexpr int kLineNoMessageLabel = 36;
constexpr int kLineNoCloseButton = 39;
constexpr int kLineBindClose = 41;
} // namespace MessageDialogTexts

class LAudioQualityTestMessageDialog : public LDialog
{
public:
    LAudioQualityTestMessageDialog(LControl* parent, const String& name);
    ~LAudioQualityTestMessageDialog() override;

    // The dialog's Initialize, the handler table, the three children (a missing one throws
    // "Runtime Error : Null Pointer : Cannot find child control <name>") and the close button's
    // binding ("Failed Result" when it is refused).
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::AQT2::LAudioQualityTestMessageDialog, QZ::LDialog, mCreated)
    // Nothing: nobody reads this dialog's result.
    void OnDialogResult() override;

    // Puts the caption and the message (shown as given, line feeds included) into their labels and
    // shows the dialog modally: the modal run's result (0 after the close button, 0x80000008
    // when no window could be opened).
    std::int32_t ShowMessage(const String& caption, const String& message);

    // "closeButton": closes the dialog with result 0. 1.
    NotificationHandlerResultCode OnCloseClicked(const RCPtr<LNotificationDistributor>& from,
                                                 const ConstRCPtr<LNotification>& notification);

private:
    RCPtr<LNotificationHandler<LAudioQualityTestMessageDialog>> mNotificationHandlerRCPtr;
    RCPtr<LLabel> mCaptionLabelRCPtr;
    RCPtr<LLabel> mMessageLabelRCPtr;
    RCPtr<LButton> mCloseButtonRCPtr;
};

} // namespace AQT2

extern template void CreateControlT<AQT2::LAudioQualityTestMessageDialog>(RCPtr<IControl>&, IControl*,
                                                                          const RCPtr<LControlDescriptor>&);

} // namespace QZ
