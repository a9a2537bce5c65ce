// The helpers of the board test pages: results through the main control, literal skin texts.
#include "Panel/UI/VK20Common/BoardPageSupport.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/SkinText.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {
namespace BoardPageSupport {

// Without an application object the counter stays at 0, so HasElapsed(0, 0, 100) computes 0 - 0 =
// 0 < 100 and a poll never sees its interval pass; only an interval of 0 passes.
std::uint32_t MillisecondCounter()
{
    return LFrameworkApp::sFrameworkApp != nullptr ? LFrameworkApp::sFrameworkApp->GetMillisecondCounter() : 0;
}

// Acts only when the visible bit differs between the old and the new conditions, so each
// RequestIdle is paired with one ReleaseIdle; a change that leaves visibility as it was, such as a
// focus change, does neither.
void FollowVisibilityWithIdle(LControl& control, const LConditionsParam& conditions)
{
    const bool was = (conditions.mOldConditions & LControl::kVisible) != 0;
    const bool is = (conditions.mNewConditions & LControl::kVisible) != 0;
    if (is && !was)
        control.RequestIdle();
    else if (was && !is)
        control.ReleaseIdle();
}

String FilledParam(const LControl& control, const char* param, const String& text)
{
    return FillSkinText(control.GetCreateParam(String(param)), {text});
}

void ShowInLabel(LControl* label, const String& text)
{
    if (label != nullptr)
        label->SetText(FilledParam(*label, "LABEL", text));
}

bool WriteResult(LControl& view, std::int32_t id, std::int8_t result, const char* sourcePath, int line)
{
    auto* mainControl = dynamic_cast<LMainControl*>(view.GetTopLevelControl());
    // The main control is found by casting the top-level control, so a tree without one, or with a
    // top of another class, logs the caller's source and line and writes nothing.
    if (mainControl == nullptr)
    {
        LogAssertion(sourcePath, line);
        return false;
    }
    mainControl->OnValueChangedInternal(ParamDescriptor(id), Variant(result), 2);
    return true;
}

std::int32_t ReadResult(std::int32_t id, const char* sourcePath, int line)
{
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    if (!engine)
    {
        LogAssertion(sourcePath, line);
        return 5;
    }
    Variant value;
    // The value is read into a Variant and taken as int8, then widened to the int32 returned.
    engine->GetParamValue(ParamDescriptor(id), value);
    return value.GetInt8();
}

} // namespace BoardPageSupport
} // namespace QZ
