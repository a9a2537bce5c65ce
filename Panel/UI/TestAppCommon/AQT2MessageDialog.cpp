// The audio quality test's message box.
#include "Panel/UI/TestAppCommon/AQT2MessageDialog.h"

#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"
#include "QZFramework/Notification/NotificationIds.h"

namespace QZ {

// Explicit instantiation of the factory creator for this dialog, so the skin's creator key can
// build it without each user instantiating the template.
template void CreateControlT<AQT2::LAudioQualityTestMessageDialog>(RCPtr<IControl>&, IControl*,
                                                                   const RCPtr<LControlDescriptor>&);

namespace AQT2 {

using namespace MessageDialogTexts;

namespace {

// The result Close hands to the modal run when the close button is pressed; ShowMessage returns it
// to its caller.
constexpr std::int32_t kCloseResult = 0;

} // namespace

LAudioQualityTestMessageDialog::LAudioQualityTestMessageDialog(LControl* parent, const String& name)
    : LDialog(parent, name)
{
}

LAudioQualityTestMessageDialog::~LAudioQualityTestMessageDialog() = default;

QZRESULT LAudioQualityTestMessageDialog::Initialize()
{
    // The base dialog must come up first: on a negative result none of the children or bindings
    // below are looked up, and that result is returned unchanged.
    const QZRESULT base = LDialog::Initialize();
    if (base < 0)
        return base;
    // The handler table routes notifications to this dialog's member functions; it must exist
    // before any AddHandler call below.
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LAudioQualityTestMessageDialog>>(
        new LNotificationHandler<LAudioQualityTestMessageDialog>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create LNotificationHandler",
                                        kSourcePath, kLineNoHandlerTable).c_str());
    // Each child is required: a missing or wrongly typed child throws, so after a successful
    // Initialize all three pointers are set.
    mCaptionLabelRCPtr =
        RequireChild<LLabel>(*this, kCaptionLabel, kCannotFindChildControl, kSourcePath, kLineNoCaptionLabel);
    mMessageLabelRCPtr =
        RequireChild<LLabel>(*this, kMessageLabel, kCannotFindChildControl, kSourcePath, kLineNoMessageLabel);
    mCloseButtonRCPtr =
        RequireChild<LButton>(*this, kCloseButton, kCannotFindChildControl, kSourcePath, kLineNoCloseButton);
    // A left click on the close button is the only route to OnCloseClicked; a refused binding is
    // turned into an exception by ThrowIfFailed.
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LAudioQualityTestMessageDialog::OnCloseClicked,
                                                        RCPtr<LNotificationDistributor>(mCloseButtonRCPtr.Get()),
                                                        NID_LEFT_CLICK, 0),
                  kSourcePath, kLineBindClose);
    // The base result is passed on, so a non-negative base code other than zero reaches the
    // caller.
    return base;
}

void LAudioQualityTestMessageDialog::OnDialogResult() {}

std::int32_t LAudioQualityTestMessageDialog::ShowMessage(const String& caption, const String& message)
{
    // Holds a reference to the dialog for the whole call, including the modal run, whatever its
    // owner does meanwhile.
    RCPtr<LControl> keep(this);
    // The label checks only matter if Initialize was skipped or failed; after a successful
    // Initialize both labels are set.
    if (mCaptionLabelRCPtr)
        mCaptionLabelRCPtr->SetText(caption);
    if (mMessageLabelRCPtr)
        mMessageLabelRCPtr->SetText(message);
    // Blocks in the modal run until the dialog is closed and returns its result, for example 0
    // after the close button.
    return ShowModal();
}

NotificationHandlerResultCode LAudioQualityTestMessageDialog::OnCloseClicked(const RCPtr<LNotificationDistributor>&,
                                                                             const ConstRCPtr<LNotification>&)
{
    // Ends the modal run started by ShowMessage with kCloseResult, which becomes ShowMessage's
    // return value.
    Close(kCloseResult);
    return 1;
}

} // namespace AQT2
} // namespace QZ
