// The dialog: standard buttons that close it with a result, the closing veto and the modal run.
#include "QZFramework/Controls/Dialog.h"

#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/WidgetServices.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace DialogTexts;

namespace {

// The standard buttons and the result each closes with.
struct StandardButton
{
    const char* name;
    std::int32_t result;
    bool takesFocus; // the focus change must be accepted before the dialog closes
};
constexpr StandardButton kStandardButtons[] = {
    {"buttonOK", LDialog::kResultOK, true},       {"buttonClose", LDialog::kResultOK, true},
    {"buttonCancel", LDialog::kResultCancel, false}, {"buttonAbort", LDialog::kResultAbort, false},
    {"buttonRetry", LDialog::kResultRetry, false}, {"buttonIgnore", LDialog::kResultIgnore, false},
    {"buttonYes", LDialog::kResultYes, false},    {"buttonNo", LDialog::kResultNo, false},
};

// The OS window's close button on a window whose root control is a dialog ends the dialog as its
// Cancel button would (the dialog then asks for the close itself); other root controls are left
// to the root window.
QZRESULT CloseDialogRootControl(LControl& rootControl)
{
    LDialog* dialog = dynamic_cast<LDialog*>(&rootControl);
    if (dialog == nullptr)
        return 1;
    dialog->Close(LDialog::kResultCancel);
    return 0;
}

} // namespace

LDialog::LDialog(LControl* parent, const String& name)
    : LScrollView(parent, name)
{
}

LDialog::~LDialog() = default;

QZRESULT LDialog::Initialize()
{
    const QZRESULT base = LScrollView::Initialize();
    QZ_ASSERT(GetParent() == nullptr, DialogTexts::kSourcePath, kLineHasParent);
    LRootWindow::CloseButtonHook() = &CloseDialogRootControl;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LDialog>>(new LNotificationHandler<LDialog>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(DialogTexts::kSourcePath, DialogTexts::kLineNoHandlerTable);
        return base;
    }
    for (std::size_t i = std::size(kStandardButtons); i-- > 0;)
    {
        RCPtr<LControl> button = FindChildByName(String(kStandardButtons[i].name));
        if (!button)
            continue;
        const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
            &LDialog::OnButtonClick, RCPtr<LNotificationDistributor>(button.Get()), NID_LEFT_CLICK);
        QZ_ASSERT(bound >= 0, DialogTexts::kSourcePath, DialogTexts::kLineRegistration);
    }
    return base;
}

NotificationHandlerResultCode LDialog::OnButtonClick(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>&)
{
    LControl* button = dynamic_cast<LControl*>(from.Get());
    if (button == nullptr)
    {
        LogAssertion(DialogTexts::kSourcePath, DialogTexts::kLineNotAControl);
        return 1;
    }
    for (const StandardButton& row : kStandardButtons)
    {
        if (!(button->GetName() == String(row.name)))
            continue;
        // A focus change that is refused (input that does not validate) keeps the dialog open.
        if (row.takesFocus && button->SetFocus() < 0)
            return 1;
        Close(row.result);
        return 1;
    }
    return 1;
}

void LDialog::Close(std::int32_t result)
{
    mDialogResult = result;
    RCPtr<LCancelArgs> args(new LCancelArgs());
    DeliverNow(NID_DIALOG_CLOSING, RCPtr<LRefCountedObject>(args.Get()));
    if (args->mCancel)
        return;
    if (LRootWindow* root = GetTopLevelControl()->GetRootWindow())
        root->RequestClose(result);
    DeliverNow(NID_DIALOG_CLOSED);
    OnDialogResult();
}

QZRESULT LDialog::ShowModal()
{
    return RunWidgetModal(*this);
}

} // namespace QZ
