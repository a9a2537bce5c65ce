#pragma once
// The board's device view and the panel it shows while the board powers off.
//
// QZ::LVK20TestAppDeviceView: a device view (TestAppDeviceView.h) that can shut the board down.
// PerformSystemShutdown (the power key's road) paints look 0 of the main control's child
// "shutdownPanel" straight into the framebuffer, so the picture stays once the program stops
// drawing, hides the device view, shows the panel, and on the first idle tick more than 6000 ms
// later saves the settings files and runs "poweroff" (an argument vector through the command
// launcher; refused off the board). A second request only traces; a failed "poweroff" is traced
// and the panel stays, with no second attempt.
//
// QZ::LShutdownPanel: that panel; its look 0 carries the 1280 x 800 shutdown picture.
// Message thread only.

#include "Panel/UI/TestAppCommon/TestAppDeviceView.h"
#include "QZFramework/Controls/Panel.h"

#include <cstdint>

namespace QZ {

namespace VK20TestAppDeviceViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/VK20TestAppDeviceView";
constexpr int kLineNoTopLevelControl = 36;
constexpr const char* kShutdownPanelName = "shutdownPanel";
constexpr const char* kTraceShutdown = "LVK20TestAppDeviceView::PerformSystemShutdown";
constexpr const char* kTraceAlreadyRequested =
    "LVK20TestAppDeviceView::PerformSystemShutdown: Shutdown has been already requested";
constexpr const char* kTraceInitiating = "LVK20TestAppDeviceView::ProcessIdle: Initiating shutdown";
constexpr const char* kTracePoweroffFailed = "LVK20TestAppDeviceView::ProcessIdle: poweroff failed with status %d";
constexpr const char* kPoweroffCommand = "poweroff";
constexpr std::int32_t kShutdownDelayMs = 6000; // "poweroff" runs once more than this has passed
} // namespace VK20TestAppDeviceViewTexts

class LShutdownPanel : public LPanel
{
public:
    using LPanel::LPanel;
    ~LShutdownPanel() override;
};

QZ_TEST_MODULE_CONTROLS_BEGIN
class LVK20TestAppDeviceView : public LTestAppDeviceView
{
public:
    LVK20TestAppDeviceView(LControl* parent, const String& name);
    ~LVK20TestAppDeviceView() override;

    // The reset button's timing, then the shutdown delay.
    void ProcessIdle() override;

    // Starts the shutdown (see above). Without a "shutdownPanel" nothing is recorded, so a later
    // press tries again.
    void PerformSystemShutdown();

    bool IsShutdownRequested() const { return mShutdownRequested; }
    bool IsShutdownInitiated() const { return mShutdownInitiated; }

private:
    // Saves the settings files, then runs "poweroff" and waits for it.
    static void PowerOff();

    bool mShutdownRequested = false;
    bool mShutdownInitiated = false;
    std::uint32_t mShutdownRequestTime = 0;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LShutdownPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
