// The clipboard service: content, the process-local clipboard text and the edit requests.

#include "QZFramework/Application/ClipBoard.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"

#include <stdexcept>

namespace QZ {

namespace {

using ClipBoardClipboardText
    = LWrapperStringable<StringT<char, unsigned short>, &StringToString, LTaggableObject>;

// The clipboard text. It stays inside the program in both builds, as the board's toolkit backend
// keeps it, so a test run never touches the desktop's clipboard.
StringT<char, unsigned short>& ClipboardString()
{
    // Allocated once and never freed, so the text outlives static destruction; SetData with a text
    // object writes it and every GetData reads it.
    static StringT<char, unsigned short>* text = new StringT<char, unsigned short>();
    return *text;
}

// Ordered to match kHandlers in RegisterHandlers: index i pairs request i with handler i, and a
// refused registration reports line kLineRegisterCut + i (41 cut, 42 copy, 43 paste, 44 delete).
const char* const kEditRequests[] = {"NID_EDIT_CUT_REQ", "NID_EDIT_COPY_REQ", "NID_EDIT_PASTE_REQ",
                                     "NID_EDIT_DELETE_REQ"};

} // namespace

LClipboard::LClipboard() = default;

LClipboard::~LClipboard() = default;

void LClipboard::Create(RCPtr<LClipboard>& clipboard)
{
    clipboard = RCPtr<LClipboard>(new LClipboard());
    if (!clipboard)
        LogAssertion(ClipboardTexts::kSourcePath, ClipboardTexts::kLineCreateFailed);
}

QZRESULT LClipboard::RegisterHandlers()
{
    using Handler = NotificationHandlerResultCode (LClipboard::*)(const RCPtr<LNotificationDistributor>&,
                                                                  const ConstRCPtr<LNotification>&);
    static constexpr Handler kHandlers[] = {&LClipboard::OnCut, &LClipboard::OnCopy, &LClipboard::OnPaste,
                                            &LClipboard::OnDelete};
    try {
        // The handler object is made only on the first call; a later call reuses it and adds the
        // four handlers on it again.
        if (!mNotificationHandlerRCPtr)
            mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LClipboard>>(new LNotificationHandler<LClipboard>(this));
        const RCPtr<LNotificationDistributor> center(LFrameworkApp::GetApplicationNotificationCenter());
        // A refused registration throws from ThrowIfFailed and leaves the handlers added before it
        // in place; mRegistered stays false unless all four succeed.
        for (int i = 0; i < 4; ++i)
            ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(kHandlers[i], center, kEditRequests[i]), ClipboardTexts::kSourcePath,
                          ClipboardTexts::kLineRegisterCut + i);
    } catch (const std::runtime_error&) {
        LogAssertion(ClipboardTexts::kSourcePath, ClipboardTexts::kLineRegisterRuntimeError);
        return kResultFailed;
    }
    // mRegistered gates the notification chain root, so the edit requests are answered only after
    // this point.
    mRegistered = true;
    return kResultOk;
}

QZRESULT LClipboard::SetData(const RCPtr<LRefCountedObject>& content)
{
    // Any object becomes the content, but only a wrapped text also replaces the clipboard text;
    // other content leaves the previous text for the next GetData.
    mContent = content;
    if (const auto* text = dynamic_cast<const ClipBoardClipboardText*>(content.Get()))
        ClipboardString() = *text;
    return kResultOk;
}

RCPtr<LRefCountedObject> LClipboard::GetData()
{
    // The result is always rebuilt from the clipboard text, so non-text content stored by SetData
    // is replaced here by a text object.
    mContent = RCPtr<LRefCountedObject>(new ClipBoardClipboardText(ClipboardString()));
    return mContent;
}

namespace {

// The focused control's edit target in the active root window, when it takes edit commands.
LControl* ClipBoardFindEditTarget()
{
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    // With no application object or no active root window there is no edit target.
    const RCPtr<LRootWindow> rootWindow = app != nullptr ? app->GetActiveRootWindow() : RCPtr<LRootWindow>();
    if (!rootWindow)
        return nullptr;
    const RCPtr<LControl>& focused = rootWindow->GetFocusedControl();
    // FindEditTarget may answer a control other than the focused one; it counts only when it
    // supports edit commands.
    LControl* target = focused ? focused->FindEditTarget() : nullptr;
    return target != nullptr && target->SupportsEdit() ? target : nullptr;
}

} // namespace

bool LClipboard::CanPerformEditOnFocus(std::int32_t command)
{
    LControl* target = ClipBoardFindEditTarget();
    return target != nullptr && target->CanPerformEdit(command);
}

QZRESULT LClipboard::PerformEditOnFocus(std::int32_t command)
{
    LControl* target = ClipBoardFindEditTarget();
    // 1 reports that no target can carry out the command, apart from whatever result the target
    // itself returns.
    if (target == nullptr || !target->CanPerformEdit(command))
        return 1;
    return target->PerformEdit(command);
}

NotificationHandlerResultCode LClipboard::OnCut(const RCPtr<LNotificationDistributor>&,
                                                const ConstRCPtr<LNotification>&)
{
    // The edit result is dropped; each of the four handlers answers 1 whether or not a target
    // acted.
    PerformEditOnFocus(kEditCut);
    return 1;
}

NotificationHandlerResultCode LClipboard::OnCopy(const RCPtr<LNotificationDistributor>&,
                                                 const ConstRCPtr<LNotification>&)
{
    PerformEditOnFocus(kEditCopy);
    return 1;
}

NotificationHandlerResultCode LClipboard::OnPaste(const RCPtr<LNotificationDistributor>&,
                                                  const ConstRCPtr<LNotification>&)
{
    PerformEditOnFocus(kEditPaste);
    return 1;
}

NotificationHandlerResultCode LClipboard::OnDelete(const RCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>&)
{
    PerformEditOnFocus(kEditDelete);
    return 1;
}

} // namespace QZ
