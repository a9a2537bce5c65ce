// The MAC address page: the entry settles, is programmed once, and the read-back decides.
#include "Panel/UI/VK20Common/MACTestView.h"

#include "Panel/Engine/VK20Common/Platform/VK20MACAddress.h"
#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"
#include "Panel/Engine/VK20Common/Platform/VK20Network.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/TextBox.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"

namespace QZ {

using namespace MACTestViewTexts;
using namespace BoardPageSupport;

// Explicit instantiation of the control factory for this view. It pairs with the extern template
// declaration in the header, so the factory code is emitted in this translation unit only.
template void CreateControlT<LMACTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// Six bytes, which is the length DecodeEntry requires from the decoder.
constexpr std::uint32_t kAddressBytes = 6;
// Twelve characters, two hexadecimal digits per byte. Any other text length is rejected before
// decoding.
constexpr std::uint32_t kEntryLength = 12;

} // namespace

// The interface name is fixed at construction from interface 0. Every later read and write of
// either address uses it.
LMACTestView::LMACTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
    , mInterfaceName(VK20::GetNetworkInterfaceName(0))
{
}

LMACTestView::~LMACTestView() = default;

QZRESULT LMACTestView::Initialize()
{
    // A failing base Initialize is returned as is, before any child is looked up or any handler is
    // bound.
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LMACTestView>>(new LNotificationHandler<LMACTestView>(this));
    // Guards the handler table that the text binding below needs.
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                MACTestViewTexts::kSourcePath, MACTestViewTexts::kLineNoHandlerTable)
                .c_str());
    mInstructionsLabelRCPtr = RequireChild<LLabel>(this, MACTestViewTexts::kInstructionsLabel,
        "Cannot find child instructionsLabel", MACTestViewTexts::kSourcePath,
        MACTestViewTexts::kLineNoInstructions);
    mInputRCPtr = RequireChild<LTextBox>(this, kInputTextBox, "Cannot find child ethernetMACInputTextBox",
        MACTestViewTexts::kSourcePath, kLineNoInput);
    // Binds the input's text-change notification to OnMACTextChanged. This binding is what starts
    // each settle wait.
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LMACTestView::OnMACTextChanged,
                                                        RCPtr<LNotificationDistributor>(mInputRCPtr.Get()),
                                                        NID_TEXTBOX_TEXT_CHANGE, 0),
                  MACTestViewTexts::kSourcePath, kLineRegisterInput);
    mCurrentLabelRCPtr = RequireChild<LTestStatusMultiLookLabel>(this, kCurrentLabel,
        "Cannot find child ethernetCurrentMACLabel", MACTestViewTexts::kSourcePath, kLineNoCurrentLabel);
    mPermanentLabelRCPtr = RequireChild<LTestStatusMultiLookLabel>(this, kPermanentLabel,
        "Cannot find child ethernetPermanentMACLabel", MACTestViewTexts::kSourcePath, kLineNoPermanentLabel);
    return 0;
}

void LMACTestView::Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance)
{
    mUpstream = upstream;
    mFirstParamID = firstParamID;
    mInstance = instance;
    // Both labels are refreshed before the result is seeded, so the page shows the addresses even
    // when the seed is untested.
    UpdateMACLabels();
    Array<unsigned char> stored;
    Array<unsigned char> current;
    const bool storedRead = VK20::GetMACAddress(mInterfaceName, VK20::kMACAddressPermanent, stored);
    const bool currentRead = VK20::GetMACAddress(mInterfaceName, VK20::kMACAddressCurrent, current);
    // Only two addresses that were both read count: a failed read leaves zero-filled bytes.
    const bool programmed = storedRead && currentRead && !VK20::IsAllZero(stored) && SameElements(stored, current);
    // The seed result is passed only when both reads succeed, the stored bytes are not all zero,
    // and the two byte sets are equal. For example, equal non-zero addresses give passed. A zero
    // stored address, or stored and interface addresses that differ, give untested.
    WriteTestResult(static_cast<std::int8_t>(programmed ? kTestResultPassed : kTestResultUntested));
}

NotificationHandlerResultCode LMACTestView::OnMACTextChanged(const RCPtr<LNotificationDistributor>&,
                                                             const ConstRCPtr<LNotification>&)
{
    // Every text change moves the start of the settle window, so programming waits for 300 ms of
    // no typing.
    mLastEditTime = MillisecondCounter();
    // mIdlePending keeps a burst of changes to a single idle request. ProcessIdle clears it when
    // it releases idle.
    if (!mIdlePending)
    {
        RequestIdle();
        mIdlePending = true;
    }
    return 1;
}

bool LMACTestView::DecodeEntry(const String& text, Array<unsigned char>& address)
{
    // Cleared first, so each early false return leaves the array empty. An entry that decodes but
    // fails the assignable check still leaves its six bytes in the array.
    address.Clear();
    if (text.GetLength() != kEntryLength)
        return false;
    RCPtr<LIBuffer> bytes;
    // Rejects a failed decode, a null buffer, or any byte count other than six. The length check
    // above already rules out most other texts.
    if (text.DecodeBinaryData(0, bytes, 0) < 0 || !bytes || bytes->GetSize() != kAddressBytes)
        return false;
    for (std::uint32_t i = 0; i < kAddressBytes; ++i)
        address.Append(bytes->GetBytes()[i]);
    // The decoded bytes still have to pass the board's assignable check. Per the header, this
    // rejects an all-zero or group address.
    return VK20::IsAssignableMACAddress(address);
}

void LMACTestView::ProcessIdle()
{
    // Idle stays requested during the window, so this is called again until 300 ms have passed
    // since the last edit.
    if (!HasElapsed(MillisecondCounter(), mLastEditTime, kSettleMilliseconds))
        return;
    // Holds a reference to the view for the rest of the call, across ReleaseIdle and the board
    // calls.
    RCPtr<LControl> keep(this);
    // Idle is released and the flag cleared before the entry is decoded. An invalid entry
    // therefore ends processing until the next text change requests idle again.
    ReleaseIdle();
    mIdlePending = false;
    Array<unsigned char> entered;
    if (!mInputRCPtr || !DecodeEntry(mInputRCPtr->GetText(), entered))
        return;
    gDebugTracer.TraceLine(-1, kTraceStarting);
    // Testing is recorded before any write, so the result shows the run in progress.
    WriteTestResult(static_cast<std::int8_t>(kTestResultTesting));
    // The write results are not looked at: the boot loader's copy read back decides.
    VK20::SetMACAddress(mInterfaceName, VK20::kMACAddressPermanent, entered);
    VK20::SetMACAddress(mInterfaceName, VK20::kMACAddressCurrent, entered);
    // The labels are refreshed before the verdict, so they show whatever the writes left.
    UpdateMACLabels();
    Array<unsigned char> readBack;
    const bool read = VK20::GetMACAddress(mInterfaceName, VK20::kMACAddressPermanent, readBack);
    // Only the boot-loader copy is compared. An unreadable copy, or one that differs from the
    // entered bytes, gives failed.
    const bool passed = read && SameElements(readBack, entered);
    WriteTestResult(static_cast<std::int8_t>(passed ? kTestResultPassed : kTestResultFailed));
}

void LMACTestView::UpdateMACLabels()
{
    UpdateMACLabel(VK20::kMACAddressCurrent, mCurrentLabelRCPtr.Get());
    UpdateMACLabel(VK20::kMACAddressPermanent, mPermanentLabelRCPtr.Get());
}

void LMACTestView::UpdateMACLabel(int store, LControl* label)
{
    Array<unsigned char> address;
    // A failed read shows kUnknownAddress instead of formatted bytes.
    const String text = VK20::GetMACAddress(mInterfaceName, store, address) ? VK20::FormatMACAddress(address)
                                                                            : String(kUnknownAddress);
    ShowInLabel(label, text);
}

std::int32_t LMACTestView::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    // Only the view's first parameter, the result, drives the stored-address label's look. The
    // result change is announced for any parameter.
    if (descriptor.mID == GetFirstParamID() && mPermanentLabelRCPtr)
        mPermanentLabelRCPtr->SelectLook(mPermanentLabelRCPtr->GetLookForTestResult(value.GetInt8()));
    NotifyTestResultChanged(Variant());
    return 0;
}

ITestModule::TestResult LMACTestView::GetTestResult()
{
    // The first parameter, read through ReadResult and cast to TestResult.
    return static_cast<TestResult>(
        ReadResult(GetFirstParamID(), MACTestViewTexts::kSourcePath, MACTestViewTexts::kLineNoEngine));
}

void LMACTestView::ResetTest()
{
    RCPtr<LControl> keep(this);
    // The input is emptied and the labels refreshed, but the recorded result is left alone. If the
    // cleared text starts a settle wait, the empty text fails DecodeEntry and nothing is
    // programmed.
    if (mInputRCPtr)
        mInputRCPtr->SetText(String());
    UpdateMACLabels();
    // Focus is given only when the view is visible.
    if (mInputRCPtr && IsVisible(true))
        mInputRCPtr->SetFocus(true);
}

void LMACTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LTestModuleView::OnConditionsChanged(conditions);
    // Refreshes only on the change from hidden to visible, not on every change of conditions.
    if (conditions && (conditions->mNewConditions & kVisible) != 0 && (conditions->mOldConditions & kVisible) == 0)
        UpdateMACLabels();
}

QZRESULT LMACTestView::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    // Only Return with no modifier matches. It is traced and consumed by returning 0, and any
    // other key goes to the base class.
    if (key && key->mKey.Matches(KeyCode(VirtualKey(MACTestViewTexts::kReturnVirtualKey), 0)))
    {
        gDebugTracer.TraceLine(-1, kTraceReturn, key->ToString().GetCString());
        return 0;
    }
    return LTestModuleView::OnUnhandledChildKey(key);
}

void LMACTestView::WriteTestResult(std::int8_t result)
{
    // Every result goes to the first parameter through WriteResult, with this view as the writer.
    WriteResult(*this, GetFirstParamID(), result, MACTestViewTexts::kSourcePath,
        MACTestViewTexts::kLineNoMainControl);
}

} // namespace QZ
