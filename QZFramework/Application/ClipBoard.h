#pragma once
// QZ::LClipboard: the program's clipboard and its edit requests. It holds the clipboard content
// (text is mirrored to one process-local text, as on the board, so nothing is exchanged with
// other programs on a PC either), and turns "NID_EDIT_CUT_REQ", "NID_EDIT_COPY_REQ",
// "NID_EDIT_PASTE_REQ" and "NID_EDIT_DELETE_REQ" of the "application" center into edit commands
// on the focused control of the active root window. The application object makes it; the text
// box uses it for cut, copy and paste. Message thread only.

#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"

#include <cstdint>

namespace QZ {

namespace ClipboardTexts {
// The system's texts name the clipboard's home among the system services.
constexpr const char* kSourcePath = "QZFramework/System/ClipBoard";
constexpr int kLineCreateFailed = 21;
constexpr int kLineRegisterCut = 41; // 42 copy, 43 paste, 44 delete
constexpr int kLineRegisterRuntimeError = 51;
} // namespace ClipboardTexts

class LClipboard : public virtual LNotificationClient
{
public:
    // Edit command codes of the control interface.
    enum EditCommand : std::int32_t
    {
        kEditDelete = 0,
        kEditCut = 1,
        kEditCopy = 2,
        kEditPaste = 3,
    };

    LClipboard();
    ~LClipboard() override;

    static void Create(RCPtr<LClipboard>& clipboard);

    // Registers the four edit requests at the "application" center. 0; 0x80000008 (asserted)
    // after a runtime error inside a registration; a refused registration throws the
    // failed-result exception. Handlers registered before a failure stay.
    QZRESULT RegisterHandlers();

    // The content becomes the object; a text is also copied to the clipboard text. 0.
    QZRESULT SetData(const RCPtr<LRefCountedObject>& content);
    // A new text object of the clipboard text, which also becomes the content.
    RCPtr<LRefCountedObject> GetData();

    // Whether the focused control of the active root window can carry out the edit command.
    bool CanPerformEditOnFocus(std::int32_t command);
    // The focused control's edit result, or 1 when there is no target that can do it.
    QZRESULT PerformEditOnFocus(std::int32_t command);

    // The handler table answers once the handlers are registered.
    QZ_NOTIFICATION_CHAIN_ROOT(QZ::LClipboard, mRegistered)

    bool IsRegistered() const { return mRegistered; }

private:
    NotificationHandlerResultCode OnCut(const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnCopy(const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnPaste(const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnDelete(const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);

    RCPtr<LNotificationHandler<LClipboard>> mNotificationHandlerRCPtr;
    RCPtr<LRefCountedObject> mContent;
    bool mRegistered = false;
};

} // namespace QZ
