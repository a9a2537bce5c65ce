#pragma once
// QZ::LDialog: the framework's modal dialog, a top-level scroll view shown in an OS window of its
// own. Up to eight standard buttons are found by name ("buttonOK" ... "buttonNo"); a click on one
// closes the dialog with the result code of a system message box. Before closing the dialog asks
// its clients ("NID_DIALOG_CLOSING" with a QZ::LCancelArgs that a client may cancel), afterwards it
// tells them ("NID_DIALOG_CLOSED") and calls OnDialogResult. The application's dialogs derive from
// it. Message thread only; ShowModal nests a modal loop on it.

#include "QZFramework/Controls/ScrollView.h"

#include <cstdint>

namespace QZ {

namespace DialogTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/Dialog";
constexpr int kLineHasParent = 37;        // a dialog created under a parent
constexpr int kLineNoHandlerTable = 40;   // no handler table after making it
constexpr int kLineRegistration = 57;     // a standard button refused the click registration
constexpr int kLineNotAControl = 73;      // a click from something that is not a control
} // namespace DialogTexts

// The payload of "NID_DIALOG_CLOSING": a client that sets mCancel keeps the dialog open.
class LCancelArgs : public virtual LRefCountedObject
{
public:
    bool mCancel = false;
};

class LDialog : public LScrollView
{
public:
    // Result codes, as a system message box gives them.
    enum Result : std::int32_t
    {
        kResultOK = 1,
        kResultCancel = 2,
        kResultAbort = 3,
        kResultRetry = 4,
        kResultIgnore = 5,
        kResultYes = 6,
        kResultNo = 7,
    };

    LDialog(LControl* parent, const String& name);
    ~LDialog() override;

    // --- own virtual operations ---
    // Opens the dialog modally in a window of its own and waits until it closes: the close result,
    // or 0x80000008 when no window could be opened.
    virtual QZRESULT ShowModal();
    // Called after a completed close, with the result stored.
    virtual void OnDialogResult() {}

    // --- control operations ---
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LDialog, QZ::LScrollView, mCreated)

    // Asks the clients, then has the window close with the result and tells the clients.
    void Close(std::int32_t result);
    std::int32_t GetDialogResult() const { return mDialogResult; }

    // Handler of the standard buttons' "NID_LEFT_CLICK".
    NotificationHandlerResultCode OnButtonClick(const RCPtr<LNotificationDistributor>& from,
                                                const ConstRCPtr<LNotification>& notification);

protected:
    RCPtr<LNotificationHandler<LDialog>> mNotificationHandlerRCPtr;
    std::int32_t mDialogResult = 0;
};

} // namespace QZ
