#pragma once
// QZ::LVersionsTestView: the page that shows the versions of the unit's software and hardware
// ("TestApp.System.VersionTestView", CreateControlT<QZ::LVersionsTestView>). It compares nothing:
// its labels show what the version bindings read, and the verdict is the operator's, given on its
// verdict panel (the child "manualVerificationTest"), which is its one child module and is bound
// at the view's own parameter id.
//
// The labels are refreshed when the focus enters the page (the page itself or a control inside it
// from outside) and on a reset while the page is visible. Reading versions waits on MIDI inquiries
// and shell commands, so a refresh runs the bindings on a worker thread, which posts the texts to
// the "application" center; the view puts them into its labels when the queue is drained (only the
// texts of its latest refresh). Each text goes into the label's "LABEL" skin text literally.
// A label the skin lacks is asserted once per refresh and skipped.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace QZ {

namespace VersionsTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/VersionsTestView";
constexpr int kLineNoHandlerTable = 34;
constexpr int kLineNoPanel = 56;        // GetManualVerificationTest: no verdict panel
constexpr int kLineResetNoPanel = 69;   // ResetTest: no verdict panel
constexpr int kLineNoLabel = 108;       // a binding whose label the skin lacks
// Posted by the refresh worker with the texts it read.
constexpr const char* kNidVersionTextsRead = "NID_VERSION_TEXTS_READ";
} // namespace VersionsTestViewTexts

// What one refresh read: (label name, text) in the bindings' order.
struct VersionTexts
{
    const void* mView = nullptr;
    std::uint64_t mRefresh = 0;
    std::vector<std::pair<String, String>> mTexts;
};

QZ_TEST_MODULE_CONTROLS_BEGIN
class LVersionsTestView : public LTestModuleView, public IVersionTest
{
public:
    LVersionsTestView(LControl* parent, const String& name);
    ~LVersionsTestView() override;

    QZRESULT Initialize() override;
    // Waits for the refresh workers, then the test view's Destroy.
    QZRESULT Destroy() override;
    // The inherited handling; then a refresh when the page gains the focus or a focused descendant.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LVersionsTestView, QZ::LTestModuleView, mCreated)

    // Refreshes the labels when the page is visible, resets the verdict panel, tells the parents.
    void ResetTest() override;
    // The child "manualVerificationTest" as the module; empty (asserted) without one.
    RCPtr<IManualVerificationTest> GetManualVerificationTest() override;

    // Starts reading the versions on a worker; the labels change when its texts are delivered.
    void RefreshVersionLabels();
    // Puts the texts of the latest refresh into the labels.
    void ShowVersionTexts(const VersionTexts& texts);
    NotificationHandlerResultCode OnVersionTextsRead(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>& notification);
    // Waits for every refresh worker (Destroy, the destructor and tests).
    void WaitForRefreshes();

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joins the workers that have ended, so a long session keeps no finished threads.
    void JoinEndedWorkers();

    RCPtr<LNotificationHandler<LVersionsTestView>> mNotificationHandlerRCPtr;
    std::uint64_t mLatestRefresh = 0;
    std::vector<Worker> mWorkers;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LVersionsTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
