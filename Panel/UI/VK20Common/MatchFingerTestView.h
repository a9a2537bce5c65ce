#pragma once
// QZ::LMatchFingerTestView: the second sub-test of the touch-panel test ("TestApp.MatchFingerTest",
// the direct child "matchFingerTest" of the top-level control). The skin spreads target labels over
// the screen (every multi-look label below the view, depth first); a tapped target turns to its
// look 1, and when no target is left in look 0 the test has passed. The view never fails the test.
//
// The result is the one parameter of the view's module (int8: 0 untested, 2 passed; the model may
// hold other codes written elsewhere). The view writes it through the main control and shows what
// the model hands back: a value of 2 shows every target touched, any other value every target
// untouched. Showing the view resets it. Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>

namespace QZ {

namespace MatchFingerTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/MatchFingerTestView";
constexpr int kLineBindTarget = 33;
constexpr int kLineNoEngine = 45;         // GetTestResult without a root-module engine
constexpr int kLineResetNoMainControl = 62;
constexpr int kLineUpdateNoMainControl = 80;
constexpr std::int32_t kResultWithoutEngine = 5;
} // namespace MatchFingerTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LMatchFingerTestView : public LTestModuleView, public IMatchFingerTest
{
public:
    LMatchFingerTestView(LControl* parent, const String& name);
    ~LMatchFingerTestView() override;

    // Becoming visible resets the test.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // The test view's Initialize, then the handler table and the targets with their clicks; a
    // refused registration throws.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMatchFingerTestView, QZ::LTestModuleView, mCreated)

    // The parameter as the model holds it; 5 (asserted) without a root-module engine.
    TestResult GetTestResult() override;
    // Every target untouched and 0 written (nothing written, asserted, without the main control).
    void ResetTest() override;
    // The module's value: 2 shows every target touched, anything else every target untouched. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;

    // Writes 2 when no target is left untouched, else 0, and announces a pass.
    virtual void UpdateTestResult();

    // A target's click: it shows touched, then the result is evaluated. 1.
    NotificationHandlerResultCode OnTargetClicked(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);

    const RCPtrArray<LMultiLookLabel>& GetTargets() const { return mTargets; }

private:
    void SelectTargetLooks(std::int32_t look);
    void WriteResult(std::int8_t code, int lineWithoutMainControl);

    RCPtr<LNotificationHandler<LMatchFingerTestView>> mNotificationHandlerRCPtr;
    RCPtrArray<LMultiLookLabel> mTargets;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LMatchFingerTestView>(RCPtr<IControl>&, IControl*,
                                                          const RCPtr<LControlDescriptor>&);

} // namespace QZ
