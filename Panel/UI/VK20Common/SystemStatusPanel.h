#pragma once
// LSystemStatusPanel: a small read-only panel with the board's live state
// ("TestApp.SystemStatusPanel.VK20", CreateControlT<LSystemStatusPanel>): frequency and load of
// the four CPU cores, the memory (DDR) and GPU clocks, the temperatures of thermal zones 1 and 2,
// and the number of fingers on the touch screen. It polls from its idle processing: the touch
// count at most every 5 ms, everything else at most every 500 ms, both on the application's
// millisecond counter.
//
// It holds one idle request from Initialize on, so it keeps polling while hidden, and one more
// for each time it became visible and has not been hidden since.
//
// Each value goes into its label's "LABEL" skin text literally; a value that cannot be read shows
// the panel's "VALUE_FAILED_TO_READ" text there instead. A core's load is taken over the time
// since the previous full refresh; when no tick passed in between (its counters did not move)
// there is no load to show and the core shows the failure text.
//
// Intervals are compared as unsigned 32-bit differences of the counter, so polling goes on across
// the counter's wrap (and past 2^31 ms of uptime).
//
// Handler table (HandlerOwners.md): made, with no entries; it falls back to the control base.
// Message thread only; the board reads are small file reads.

#include "Panel/Engine/VK20Common/Platform/VK20SystemStatus.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace SystemStatusPanelTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/SystemStatusPanel";
constexpr int kLineNoHandlerTable = 31;
constexpr int kLineNoCpuLabel[4] = {35, 38, 41, 44};
constexpr int kLineNoMemoryClockLabel = 47;
constexpr int kLineNoGpuClockLabel = 50;
constexpr int kLineNoThermalLabel[2] = {54, 57};
constexpr int kLineNoActiveTouchesLabel = 60;
constexpr int kLineNoRootWindow = 202;
constexpr const char* kNoHandlerTable = "Failed to create notification handler";
constexpr const char* kCannotFindChild = "Cannot find child ";
constexpr const char* kCpuLabelNames[4] = {"cpu0InfoLabel", "cpu1InfoLabel", "cpu2InfoLabel", "cpu3InfoLabel"};
constexpr const char* kMemoryClockLabelName = "memoryClockLabel";
constexpr const char* kGpuClockLabelName = "gpuClockLabel";
constexpr const char* kThermalLabelNames[2] = {"tempThermalZone1Label", "tempThermalZone2Label"};
constexpr const char* kActiveTouchesLabelName = "activeTouchesLabel";
constexpr const char* kFailedParam = "VALUE_FAILED_TO_READ";
constexpr const char* kLabelParam = "LABEL";
constexpr const char* kCpuFormat = "%1.1f GHz %3u%%";
constexpr const char* kMemoryClockFormat = "%.3f MHz";
constexpr const char* kGpuClockFormat = "%.0f MHz";
constexpr const char* kTemperatureFormat = "%.1f C";
constexpr const char* kTouchesFormat = "%d";
constexpr std::uint32_t kTouchIntervalMs = 5;
constexpr std::uint32_t kFullIntervalMs = 500;
constexpr std::uint32_t kLeftButton = 1;
} // namespace SystemStatusPanelTexts

class LSystemStatusPanel : public QZ::LPanel
{
public:
    LSystemStatusPanel(QZ::LControl* parent, const QZ::String& name);
    ~LSystemStatusPanel() override;

    // The panel's Initialize, the handler table and the nine labels (a missing one throws), a
    // first "/proc/stat" reading and the idle request. 0.
    QZ::QZRESULT Initialize() override;
    // Becoming visible takes an idle request, being hidden releases one; nothing else.
    void OnConditionsChanged(const QZ::RCPtr<QZ::LConditionsParam>& conditions) override;
    // The touch count and the full refresh when their intervals have passed.
    void ProcessIdle() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(LSystemStatusPanel, QZ::LControl, mCreated)

    // One value into the label's "LABEL" text; failed shows the panel's failure text.
    void SetValueText(QZ::LLabel* label, bool failed, const QZ::String& text);
    void UpdateCpuCoreLabel(QZ::LLabel* label, std::uint32_t core);
    void UpdateMemoryClockLabel(QZ::LLabel* label);
    void UpdateGpuClockLabel(QZ::LLabel* label);
    void UpdateThermalZoneLabel(QZ::LLabel* label, int zone);
    void UpdateActiveTouchesLabel(QZ::LLabel* label);
    // A new "/proc/stat" reading, then every value but the touch count.
    void UpdateAllValues();

private:
    QZ::RCPtr<QZ::LNotificationHandler<LSystemStatusPanel>> mNotificationHandlerRCPtr;
    QZ::Array<QZ::RCPtr<QZ::LLabel>> mCpuLabels;
    QZ::RCPtr<QZ::LLabel> mMemoryClockLabelRCPtr;
    QZ::RCPtr<QZ::LLabel> mGpuClockLabelRCPtr;
    QZ::RCPtr<QZ::LLabel> mActiveTouchesLabelRCPtr;
    QZ::Array<QZ::RCPtr<QZ::LLabel>> mThermalLabels;
    std::uint32_t mLastFullRefreshMs = 0;
    std::uint32_t mLastTouchRefreshMs = 0;
    bool mPolled = false; // the first idle tick refreshes both, whatever the counter says
    QZ::VK20::SystemStatusMonitor mStatusReader;
};

namespace QZ {
extern template void CreateControlT<LSystemStatusPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ
