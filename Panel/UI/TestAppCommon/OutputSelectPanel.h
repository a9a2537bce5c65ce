#pragma once
// QZ::LOutputSelectPanel: the operator picks a set of outputs with one toggle button per output
// and "toggleAllOutputsButton", which selects all of them, or none when all are selected already.
// Every button below the panel other than "toggleAllOutputsButton" is an output, in the order of
// the panel's control tree (depth first), bound once at Initialize. The selection is a 32-bit
// mask, bit i for output i; only the first 32 outputs have a bit: a later button never shows as
// selected and a touch on it changes nothing (the notification still goes out).
//
// A touch changes the mask, shows it on the buttons (checked state) and delivers
// "NID_OUTPUT_SELECTION_CHANGED" (no payload) synchronously to the panel's own clients, who read
// GetSelectionMask during the delivery. SetSelectionMask stores any mask as given (bits above the
// outputs too) and delivers nothing; the next deselecting touch clears the extra bits.
//
// Handler table (HandlerOwners.md): "NID_LEFT_CLICK" from the toggle-all button and from every
// output button. Creator: QZ::CreateControlT<QZ::LOutputSelectPanel>. Message thread only.

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>

namespace QZ {

namespace OutputSelectPanelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/OutputSelectPanel";
constexpr int kLineNoHandlerTable = 28;
constexpr int kLineNoToggleAllButton = 32;
constexpr int kLineBindToggleAll = 33;
constexpr int kLineBindOutput = 46;
// Assertions of the click handlers (no rule names them; the lines are our own).
constexpr int kLineSenderNotAButton = 80;
constexpr int kLineUnknownOutput = 85;
constexpr int kLineNotToggleAll = 90;
constexpr const char* kNoHandlerTable = "Null Pointer : Can not create notification handler";
constexpr const char* kNoToggleAllButton = "Null Pointer : Cannot find toggleAllOutputsButton";
constexpr const char* kToggleAllName = "toggleAllOutputsButton";
constexpr std::uint32_t kMaskBits = 32;
} // namespace OutputSelectPanelTexts

class LOutputSelectPanel : public LPanel
{
public:
    LOutputSelectPanel(LControl* parent, const String& name);
    ~LOutputSelectPanel() override;

    // The panel's Initialize, the handler table, the toggle-all button and the outputs (a missing
    // table or toggle-all button, or a refused registration, throws); shows the selection.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LOutputSelectPanel, QZ::LPanel, mCreated)

    std::uint32_t GetOutputCount() const { return mOutputButtons.GetCount(); }
    std::uint32_t GetSelectionMask() const { return mSelectionMask; }
    std::uint32_t GetAllOutputsMask() const { return mAllOutputsMask; }
    // Stores the mask unchanged and shows it; no notification.
    void SetSelectionMask(std::uint32_t mask);
    // Whether an output that has a bit (one of the first 32) is not selected; false without outputs.
    bool IsAnyOutputDeselected() const;

    // The output buttons in output order (a copy holds its own references).
    const RCPtrArray<LButton>& GetOutputButtons() const { return mOutputButtons; }

    // --- handlers (each returns 1: the click ends here) ---
    NotificationHandlerResultCode OnOutputButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnToggleAllOutputsClicked(const RCPtr<LNotificationDistributor>& from,
                                                            const ConstRCPtr<LNotification>& notification);

private:
    void UpdateOutputButtons();

    RCPtr<LNotificationHandler<LOutputSelectPanel>> mNotificationHandlerRCPtr;
    RCPtrArray<LButton> mOutputButtons;
    RCPtr<LButton> mToggleAllOutputsButtonRCPtr;
    std::uint32_t mAllOutputsMask = 0;
    std::uint32_t mSelectionMask = 0;
};

extern template void CreateControlT<LOutputSelectPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
