// The output selection panel: outputs from the control tree, the mask and the toggle-all rule.
#include "Panel/UI/TestAppCommon/OutputSelectPanel.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <vector>

namespace QZ {

using namespace OutputSelectPanelTexts;

template void CreateControlT<LOutputSelectPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// One bit per output for `count` outputs: the count is taken modulo 256, and from 32 outputs on
// every bit is set. Written out so that no shift reaches 32 bits (undefined, and a wrap on x86).
std::uint32_t AllOutputsMask(std::uint32_t count)
{
    // Worked values: 3 outputs give n = 3 and (1 << 3) - 1 = 7, bits 0 to 2; 40 outputs give n =
    // 40, which is not below 32, so all 32 bits are set.
    const std::uint32_t n = count & 0xFFu;
    return n < kMaskBits ? (std::uint32_t{1} << n) - 1u : 0xFFFFFFFFu;
}

// The click's sender as a button; null, after the assertion, when it is none.
const LButton* SenderButton(const RCPtr<LNotificationDistributor>& from)
{
    // Any sender that is not a button casts to null, so one helper covers both click handlers.
    const auto* button = dynamic_cast<const LButton*>(from.Get());
    if (button == nullptr)
        LogAssertion(kSourcePath, kLineSenderNotAButton);
    return button;
}

bool HasBit(std::uint32_t mask, std::uint32_t index)
{
    // The index is checked before the shift, so no shift reaches 32. Example: mask 5 (binary 101)
    // gives true for index 2 and false for index 1.
    return index < kMaskBits && ((mask >> index) & 1u) != 0;
}

} // namespace

LOutputSelectPanel::LOutputSelectPanel(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LOutputSelectPanel::~LOutputSelectPanel() = default;

QZRESULT LOutputSelectPanel::Initialize()
{
    const QZRESULT base = LPanel::Initialize();
    // A failing base Initialize is returned before any child lookup or binding.
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LOutputSelectPanel>>(new LNotificationHandler<LOutputSelectPanel>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kNoHandlerTable, kSourcePath, kLineNoHandlerTable).c_str());
    // The button is found by name. A child of that name that is not a button casts to null and is
    // treated as missing.
    mToggleAllOutputsButtonRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String(kToggleAllName)).Get()));
    if (!mToggleAllOutputsButtonRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, kNoToggleAllButton, kSourcePath, kLineNoToggleAllButton).c_str());
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LOutputSelectPanel::OnToggleAllOutputsClicked,
                                                        RCPtr<LNotificationDistributor>(mToggleAllOutputsButtonRCPtr.Get()),
                                                        NID_LEFT_CLICK, 0),
                  kSourcePath, kLineBindToggleAll);
    // Starts the output list empty, so output i is exactly the i-th button collected in the loop
    // below.
    mOutputButtons.SetCount(0);
    std::vector<RCPtr<LControl>> descendants;
    CollectDescendants(descendants);
    for (const RCPtr<LControl>& control : descendants)
    {
        auto* button = dynamic_cast<LButton*>(control.Get());
        // Non-buttons are skipped. The toggle-all button is skipped too, so it never gets an
        // output bit or the output handler.
        if (button == nullptr || button == mToggleAllOutputsButtonRCPtr.Get())
            continue;
        mOutputButtons.Append(RCPtr<LButton>(button));
        ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LOutputSelectPanel::OnOutputButtonClicked,
                                                            RCPtr<LNotificationDistributor>(button), NID_LEFT_CLICK, 0),
                      kSourcePath, kLineBindOutput);
    }
    // Derived once from the final output count, so the toggle-all rule and deselection only work
    // on bits that have outputs.
    mAllOutputsMask = AllOutputsMask(mOutputButtons.GetCount());
    // Shows the stored mask right away; at this point it is 0 unless SetSelectionMask ran earlier.
    UpdateOutputButtons();
    return base;
}

void LOutputSelectPanel::SetSelectionMask(std::uint32_t mask)
{
    mSelectionMask = mask;
    UpdateOutputButtons();
}

bool LOutputSelectPanel::IsAnyOutputDeselected() const
{
    // Outputs past the 32nd have no bit, so they can be neither selected nor deselected.
    const std::uint32_t count = mOutputButtons.GetCount();
    // The loop stops at the output count or at 32, whichever comes first, so outputs past 32 never
    // make this return true.
    for (std::uint32_t i = 0; i < count && i < kMaskBits; ++i)
        if (!HasBit(mSelectionMask, i))
            return true;
    return false;
}

void LOutputSelectPanel::UpdateOutputButtons()
{
    // Holds a reference to the panel while the buttons change their checked state.
    RCPtr<LControl> keep(this);
    for (std::uint32_t i = 0; i < mOutputButtons.GetCount(); ++i)
        if (const RCPtr<LButton>& button = mOutputButtons.GetAt(i))
            button->SetChecked(HasBit(mSelectionMask, i));
}

NotificationHandlerResultCode LOutputSelectPanel::OnOutputButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                                        const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    const LButton* button = SenderButton(from);
    if (button == nullptr)
        return 1;
    std::uint32_t index = 0;
    // Looks up the sender's position, which is its output index and so its bit.
    while (index < mOutputButtons.GetCount() && mOutputButtons.GetAt(index).Get() != button)
        ++index;
    if (index == mOutputButtons.GetCount())
    {
        LogAssertion(kSourcePath, kLineUnknownOutput);
        return 1;
    }
    // Deselecting also masks with the all-outputs mask, which drops extra bits left by
    // SetSelectionMask. Example: 3 outputs (all = 7), mask 0x13, click output 0: 0x12 & 7 = 2.
    // Selecting only sets bits below 32.
    if (HasBit(mSelectionMask, index))
        mSelectionMask &= ~(std::uint32_t{1} << index) & mAllOutputsMask;
    else if (index < kMaskBits)
        mSelectionMask |= std::uint32_t{1} << index;
    UpdateOutputButtons();
    // Delivered synchronously, after the buttons are updated, so clients read the new mask during
    // delivery.
    DeliverNow(NID_OUTPUT_SELECTION_CHANGED);
    return 1;
}

NotificationHandlerResultCode LOutputSelectPanel::OnToggleAllOutputsClicked(const RCPtr<LNotificationDistributor>& from,
                                                                            const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    const LButton* button = SenderButton(from);
    if (button == nullptr)
        return 1;
    if (button != mToggleAllOutputsButtonRCPtr.Get())
    {
        LogAssertion(kSourcePath, kLineNotToggleAll);
        return 1;
    }
    // Example with 3 outputs: mask 5 leaves output 1 deselected, so it becomes 7; mask 7 becomes
    // 0. A mask of 0xF also has none deselected, so it becomes 0.
    mSelectionMask = IsAnyOutputDeselected() ? mAllOutputsMask : 0u;
    UpdateOutputButtons();
    DeliverNow(NID_OUTPUT_SELECTION_CHANGED);
    return 1;
}

} // namespace QZ
