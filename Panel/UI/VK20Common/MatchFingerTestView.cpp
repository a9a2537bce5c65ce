// The match-finger test: targets tapped one by one, the result kept in the parameter model.
#include "Panel/UI/VK20Common/MatchFingerTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <vector>

namespace QZ {

using namespace MatchFingerTestViewTexts;

// Explicit instantiation of the control factory for this view, paired with the extern declaration
// in the header.
template void CreateControlT<LMatchFingerTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LMatchFingerTestView::LMatchFingerTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
    , IMatchFingerTest(1)
{
}

LMatchFingerTestView::~LMatchFingerTestView() = default;

// The targets are every multi-look label among the descendants, in the order CollectDescendants
// gives. Each one's left click is bound to OnTargetClicked, and other controls are skipped.
QZRESULT LMatchFingerTestView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LMatchFingerTestView>>(new LNotificationHandler<LMatchFingerTestView>(this));
    std::vector<RCPtr<LControl>> descendants;
    CollectDescendants(descendants);
    for (const RCPtr<LControl>& control : descendants)
    {
        RCPtr<LMultiLookLabel> target(dynamic_cast<LMultiLookLabel*>(control.Get()));
        if (!target)
            continue;
        mTargets.Append(target);
        ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LMatchFingerTestView::OnTargetClicked,
                                                            RCPtr<LNotificationDistributor>(target.Get()),
                                                            NID_LEFT_CLICK, 0),
                      kSourcePath, kLineBindTarget);
    }
    // The base Initialize result is returned rather than 0.
    return base;
}

ITestModule::TestResult LMatchFingerTestView::GetTestResult()
{
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    // Without a root-module engine, an assertion is logged and kResultWithoutEngine is returned
    // instead of a model value.
    if (!engine)
    {
        LogAssertion(kSourcePath, kLineNoEngine);
        return static_cast<TestResult>(kResultWithoutEngine);
    }
    Variant value;
    // The first parameter's value is read as int8 and cast directly to TestResult.
    engine->GetParamValue(ParamDescriptor(GetFirstParamID()), value);
    return static_cast<TestResult>(value.GetInt8());
}

void LMatchFingerTestView::SelectTargetLooks(std::int32_t look)
{
    // Null entries are skipped.
    for (std::uint32_t i = 0; i < mTargets.GetCount(); ++i)
        if (LMultiLookLabel* target = mTargets.GetAt(i).Get())
            target->SelectLook(look);
}

void LMatchFingerTestView::WriteResult(std::int8_t code, int lineWithoutMainControl)
{
    // The result is written only through the main control. Without one, an assertion is logged
    // under the caller's code and nothing is written.
    auto* mainControl = dynamic_cast<LMainControl*>(GetTopLevelControl());
    if (mainControl == nullptr)
    {
        LogAssertion(kSourcePath, lineWithoutMainControl);
        return;
    }
    mainControl->OnValueChangedInternal(ParamDescriptor(GetFirstParamID()), Variant(code), 2);
}

void LMatchFingerTestView::ResetTest()
{
    RCPtr<LControl> keep(this);
    // All targets show untouched before untested is written, so the display matches the reset
    // result.
    SelectTargetLooks(0);
    WriteResult(static_cast<std::int8_t>(kTestResultUntested), kLineResetNoMainControl);
}

std::int32_t LMatchFingerTestView::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    // A value of passed shows every target touched (look 1). Any other code shows every target
    // untouched (look 0).
    if (descriptor.mID == GetFirstParamID())
        SelectTargetLooks(value.GetInt8() == kTestResultPassed ? 1 : 0);
    return 0;
}

void LMatchFingerTestView::UpdateTestResult()
{
    RCPtr<LControl> keep(this);
    // Checked before the evaluation, so without a main control nothing is computed or written.
    if (dynamic_cast<LMainControl*>(GetTopLevelControl()) == nullptr)
    {
        LogAssertion(kSourcePath, kLineUpdateNoMainControl);
        return;
    }
    // Starts at passed and drops to untested at the first target still in look 0. For example,
    // looks 1, 0, 1 give untested, while 1, 1, -1 give passed.
    std::int8_t result = static_cast<std::int8_t>(kTestResultPassed);
    for (std::uint32_t i = 0; i < mTargets.GetCount(); ++i)
    {
        const LMultiLookLabel* target = mTargets.GetAt(i).Get();
        // A target without a visible look (-1) counts as touched, as any look but 0 does.
        if (target != nullptr && target->GetActiveLookIndex() == 0)
        {
            result = static_cast<std::int8_t>(kTestResultUntested);
            break;
        }
    }
    WriteResult(result, kLineUpdateNoMainControl);
    // Only a pass is announced. An untested write is not followed by a notification.
    if (result == kTestResultPassed)
        NotifyTestResultChanged(Variant());
}

NotificationHandlerResultCode LMatchFingerTestView::OnTargetClicked(const RCPtr<LNotificationDistributor>& from,
                                                                    const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    // A sender that is not a multi-look label changes no look, but the result is still evaluated.
    if (auto* target = dynamic_cast<LMultiLookLabel*>(from.Get()))
        target->SelectLook(1);
    UpdateTestResult();
    return 1;
}

void LMatchFingerTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // Resets only on the change from hidden to visible.
    if (conditions && (conditions->mNewConditions & kVisible) != 0 && (conditions->mOldConditions & kVisible) == 0)
        ResetTest();
}

} // namespace QZ
