#pragma once
// QZ::LVersionInfoPanel: shows the versions and hardware revisions of the unit's parts on the
// labels whose names match the version bindings ("TestApp.VersionInfoPanel.PEL3",
// CreateControlT<QZ::LVersionInfoPanel>); the skin decides which labels exist, and bindings
// without a label are not read. Each label is a test-status label: its value goes into its "LABEL"
// skin text literally, in the untested look when it was read and in the failed look when not.
//
// The panel refreshes at Initialize and then at the first idle tick more than 1000 ms after the
// previous refresh began, also while hidden: it holds one idle request from Initialize on, and one
// more for each time it became visible and has not been hidden since.
//
// The readers wait (a MIDI identity inquiry, shell commands, the device software's "-v"), so a
// refresh runs them on a worker of the panel, one refresh at a time: a refresh that is due while
// the previous one still reads starts once that one has ended. The labels keep their values until
// the idle tick after the worker ended, which shows the new ones on the message thread.
//
// No handler table of its own (HandlerOwners.md). Controls on the message thread only; the worker
// touches no control.

#include "QZFramework/Controls/Panel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QZ {

class LTestStatusMultiLookLabel;

namespace VersionInfoPanelTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/VersionInfoPanel";
constexpr int kLineNoConditions = 36;
constexpr const char* kLabelParam = "LABEL";
constexpr std::uint32_t kRefreshIntervalMs = 1000;
} // namespace VersionInfoPanelTexts

class LVersionInfoPanel : public LPanel
{
public:
    LVersionInfoPanel(LControl* parent, const String& name);
    // Waits for a refresh that is still reading.
    ~LVersionInfoPanel() override;

    // The panel's Initialize (a negative result is returned at once), the first refresh and the
    // idle request; the base's result.
    QZRESULT Initialize() override;
    // Becoming visible takes an idle request, being hidden releases one; nothing else.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Shows what an ended refresh read, then starts the next one when it is due.
    void ProcessIdle() override;

    // Starts reading the bindings whose labels the panel has, on the worker; false (nothing
    // started) while a refresh is still reading.
    bool RefreshVersions();
    // One value into the label: its "LABEL" text with the value, the failed or untested look.
    void SetVersionLabel(LTestStatusMultiLookLabel& label, const String& value, bool failed);

    // Whether a refresh is reading now (its texts not shown yet).
    bool IsRefreshing() const;
    // How many refreshes began since construction (for tests and benchmarks).
    std::uint32_t GetRefreshesStarted() const { return mRefreshesStarted; }
    // Waits until the worker has ended; the texts are shown at the next idle tick. For tests and
    // benchmarks.
    void WaitForRefresh();

private:
    // What one refresh reads: label names in, (name, text, read) out.
    struct Reading
    {
        std::vector<std::string> labels;
        struct Value
        {
            std::string label;
            std::string text;
            bool read = false;
        };
        std::vector<Value> values;
        std::atomic<bool> done{false};
    };
    static void ReadVersions(Reading& reading);
    // Shows the values of an ended refresh; nothing while it reads.
    void ShowEndedRefresh();

    std::uint32_t mLastRefreshMs = 0;
    std::uint32_t mRefreshesStarted = 0;
    std::shared_ptr<Reading> mReading; // the refresh under way or not yet shown
    std::thread mWorker;
};

extern template void CreateControlT<LVersionInfoPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
