// The manual verification panel: the verdict written through the main control, read from the model.
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace ManualVerificationTestPanelTexts;

// The single instantiation of the factory template that the header declares extern, so every file
// that includes the header links to this one.
template void CreateControlT<LManualVerificationTestPanel>(RCPtr<IControl>&, IControl*,
                                                           const RCPtr<LControlDescriptor>&);

LManualVerificationTestPanel::LManualVerificationTestPanel(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LManualVerificationTestPanel::~LManualVerificationTestPanel() = default;

QZRESULT LManualVerificationTestPanel::Initialize()
{
    // The panel's own set-up first: its scroll parts and its parent's sibling keys.
    const QZRESULT base = LPanel::Initialize();
    // A negative result from the panel's own set-up is handed back at once, which leaves the
    // handler table and both buttons unset.
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LManualVerificationTestPanel>>(
        new LNotificationHandler<LManualVerificationTestPanel>(this));
    // Every failing step below throws, so a panel whose Initialize returns 0 has its handler
    // table, both buttons and both click handlers.
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                ManualVerificationTestPanelTexts::kSourcePath,
                ManualVerificationTestPanelTexts::kLineNoHandlerTable)
                .c_str());
    // The cast leaves the pointer empty both when no child has that name and when the child is not
    // a button; either way it throws.
    mPassButtonRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String("passButton")).Get()));
    if (!mPassButtonRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to find passButton",
            ManualVerificationTestPanelTexts::kSourcePath,
            ManualVerificationTestPanelTexts::kLineNoPassButton)
                              .c_str());
    mFailButtonRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String("failButton")).Get()));
    if (!mFailButtonRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to find failButton",
            ManualVerificationTestPanelTexts::kSourcePath,
            ManualVerificationTestPanelTexts::kLineNoFailButton)
                              .c_str());
    // Both buttons share one handler, which tells them apart by comparing the sender with the two
    // stored pointers.
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LManualVerificationTestPanel::OnVerdictButtonClick,
                                                        RCPtr<LNotificationDistributor>(mPassButtonRCPtr.Get()),
                                                        NID_LEFT_CLICK, 0),
                  ManualVerificationTestPanelTexts::kSourcePath, kLineBindPass);
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LManualVerificationTestPanel::OnVerdictButtonClick,
                                                        RCPtr<LNotificationDistributor>(mFailButtonRCPtr.Get()),
                                                        NID_LEFT_CLICK, 0),
                  ManualVerificationTestPanelTexts::kSourcePath, kLineBindFail);
    return 0;
}

ITestModule::TestResult LManualVerificationTestPanel::GetTestResult()
{
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    // Without an engine, the fallback code is returned in place of a verdict after an assertion is
    // logged.
    if (!engine)
    {
        LogAssertion(
            ManualVerificationTestPanelTexts::kSourcePath, ManualVerificationTestPanelTexts::kLineNoEngine);
        return static_cast<TestResult>(ManualVerificationTestPanelTexts::kResultWithoutEngine);
    }
    Variant value;
    // Reads the module's first parameter, the same id that WriteVerdict writes, so the result
    // follows the model and not a cached field; the stored value is taken as an int8 result code.
    engine->GetParamValue(ParamDescriptor(GetFirstParamID()), value);
    return static_cast<TestResult>(value.GetInt8());
}

void LManualVerificationTestPanel::ResetTest()
{
    WriteVerdict(static_cast<std::int8_t>(kTestResultUntested));
}

std::int32_t LManualVerificationTestPanel::SetParamValue(const ParamDescriptor&, const Variant&, bool)
{
    // The descriptor, value and source are all ignored, and the notification carries an empty
    // Variant, so the listener has to read the result itself.
    NotifyTestResultChanged(Variant());
    return 0;
}

void LManualVerificationTestPanel::WriteVerdict(std::int8_t code)
{
    auto* mainControl = dynamic_cast<LMainControl*>(GetTopLevelControl());
    if (mainControl == nullptr)
    {
        // Nowhere to write: the verdict stays as the model holds it.
        LogAssertion(ManualVerificationTestPanelTexts::kSourcePath,
            ManualVerificationTestPanelTexts::kLineNoMainControl);
        return;
    }
    // Writes under the module's first parameter id; the new value reaches GetTestResult only
    // through the model, never through this panel.
    mainControl->OnValueChangedInternal(ParamDescriptor(GetFirstParamID()), Variant(code), 2);
}

NotificationHandlerResultCode LManualVerificationTestPanel::OnVerdictButtonClick(
    const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>&)
{
    // Holds a reference to the panel for the whole handler, so it stays alive while the write and
    // the notification run.
    RCPtr<LControl> keep(this);
    const LNotificationDistributor* sender = from.Get();
    // A fail click, for example, misses the pass comparison, matches the fail button and writes 1;
    // a sender that matches neither writes nothing but still notifies below.
    if (mPassButtonRCPtr && sender == static_cast<LNotificationDistributor*>(mPassButtonRCPtr.Get()))
        WriteVerdict(static_cast<std::int8_t>(kTestResultPassed));
    else if (mFailButtonRCPtr && sender == static_cast<LNotificationDistributor*>(mFailButtonRCPtr.Get()))
        WriteVerdict(static_cast<std::int8_t>(kTestResultFailed));
    NotifyTestResultChanged(Variant());
    return 1;
}

RCPtr<LManualVerificationTestPanel> FindManualVerificationTestPanel(LControl* parent, const String& childName)
{
    // A null parent counts as having no such child; the assertions only log, so with no child the
    // empty pointer falls through to the cast and both assertions fire.
    const RCPtr<LControl> child = parent != nullptr ? parent->FindChildByName(childName) : RCPtr<LControl>();
    if (!child)
        LogAssertion(ManualVerificationTestPanelTexts::kSourcePath, kLineNoSuchChild);
    RCPtr<LManualVerificationTestPanel> panel(dynamic_cast<LManualVerificationTestPanel*>(child.Get()));
    if (!panel)
        LogAssertion(
            ManualVerificationTestPanelTexts::kSourcePath, ManualVerificationTestPanelTexts::kLineNoPanel);
    return panel;
}

RCPtr<IManualVerificationTest> FindManualVerificationTest(LControl* parent, const String& childName)
{
    // An empty panel yields an empty interface pointer.
    return RCPtr<IManualVerificationTest>(FindManualVerificationTestPanel(parent, childName).Get());
}

bool ResetManualVerificationTest(const RCPtr<IManualVerificationTest>& panel)
{
    // Cross-cast from the verdict interface to the module interface; it succeeds for the panel
    // class, which inherits both.
    auto* module = dynamic_cast<ITestModule*>(panel.Get());
    if (module == nullptr)
        return false;
    module->ResetTest();
    return true;
}

} // namespace QZ
