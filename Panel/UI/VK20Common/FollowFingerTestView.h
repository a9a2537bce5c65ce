#pragma once
// QZ::LFollowFingerTestView: the first sub-test of the touch-panel test ("TestApp.FollowFingerTest",
// the direct child "followFingerTest" of the top-level control). Every finger on the screen is a
// mouse source of its own; the view keeps one marker per source index (the multi-look labels below
// it, depth first, five expected) and puts the marker under its finger. The operator lays as many
// fingers on the screen at once as there are markers, lifts them all, and is then asked on the
// verdict panel ("manualVerificationTest") whether the markers followed; that verdict is the result.
//
// While the sequence runs the view holds a pointer capture without a button, so that fingers that
// go down anywhere on the screen reach it. Showing the view starts the sequence again.
//
// The instruction label "instructionsLabel" shows its own creation parameters "LABEL_PRESS_FINGERS",
// "LABEL_RELEASE_FINGERS" and "LABEL_ASK_IF_PASSED". Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

class LManualVerificationTestPanel;

namespace FollowFingerTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/FollowFingerTestView";
constexpr int kLineNoHandlerTable = 32;
constexpr int kLineNoInstructionsLabel = 35;
constexpr int kLineMarkerCount = 55;
constexpr std::uint32_t kExpectedMarkers = 5;
constexpr const char* kInstructionsLabel = "instructionsLabel";
constexpr const char* kVerdictPanel = "manualVerificationTest";
constexpr const char* kPressFingers = "LABEL_PRESS_FINGERS";
constexpr const char* kReleaseFingers = "LABEL_RELEASE_FINGERS";
constexpr const char* kAskIfPassed = "LABEL_ASK_IF_PASSED";
} // namespace FollowFingerTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LFollowFingerTestView : public LTestModuleView, public IFollowFingerTest
{
public:
    // The marker of one mouse source and whether that source is down.
    struct MouseSourceTrackEntry
    {
        RCPtr<LMultiLookLabel> mMultiLookLabelRCPtr;
        bool mIsActive = false;
    };

    LFollowFingerTestView(LControl* parent, const String& name);
    ~LFollowFingerTestView() override;

    // A finger down, moving, lifted: the marker of its source follows it (see the .cpp).
    QZRESULT OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    QZRESULT OnMouseDown(const RCPtr<LMouseButtonParam>& param) override;
    QZRESULT OnMouseUp(const RCPtr<LMouseButtonParam>& param) override;
    // Becoming visible resets the test; becoming hidden gives up the capture.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // The test view's Initialize, then the handler table, the instruction label and the markers;
    // throws without table or label.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LFollowFingerTestView, QZ::LTestModuleView, mCreated)

    // Markers hidden and idle, peak 0, the first instruction, the panel hidden and reset.
    void ResetTest() override;
    // The child "manualVerificationTest" as the module (empty, asserted, without one).
    RCPtr<IManualVerificationTest> GetManualVerificationTest() override;

    // Places the marker's layout at the point (view coordinates); the skin's anchor stays.
    void MoveMarker(MouseSourceTrackEntry& entry, const PointT<int>& point);
    // The number of sources that are down.
    std::uint32_t GetActiveTouchCount() const;
    std::uint32_t GetPeakActiveTouchCount() const { return mPeakActiveTouchCount; }
    const Array<MouseSourceTrackEntry>& GetMarkers() const { return mMarkers; }
    RCPtr<LManualVerificationTestPanel> FindManualVerificationPanel();

private:
    // The instruction label's own creation parameter as its text.
    void ShowInstruction(const char* key);
    // A capture without a button, so every finger's events come here (nothing when held already).
    void HoldCapture();

    RCPtr<LNotificationHandler<LFollowFingerTestView>> mNotificationHandlerRCPtr;
    Array<MouseSourceTrackEntry> mMarkers;
    RCPtr<LLabel> mInstructionsLabelRCPtr;
    std::uint32_t mPeakActiveTouchCount = 0;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LFollowFingerTestView>(RCPtr<IControl>&, IControl*,
                                                           const RCPtr<LControlDescriptor>&);

} // namespace QZ
