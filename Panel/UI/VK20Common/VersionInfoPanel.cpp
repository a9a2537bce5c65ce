// The version information panel: the version readers on a worker, the labels on the message thread.
#include "Panel/UI/VK20Common/VersionInfoPanel.h"

#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/UI/TestAppCommon/SkinText.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>

namespace QZ {

using namespace VersionInfoPanelTexts;

// Explicit instantiation matching the header's extern template, so the creation function for this
// panel is compiled here.
template void CreateControlT<LVersionInfoPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// The look indices handed to ShowTestResult: 0 for a value that was read, 1 for one whose reader
// failed.
constexpr std::int32_t kUntested = 0;
constexpr std::int32_t kFailed = 1;

// Null when no child has the name or the child is not a test-status label, since the dynamic_cast
// then yields null.
RCPtr<LTestStatusMultiLookLabel> FindVersionLabel(const LControl& panel, const String& name)
{
    return RCPtr<LTestStatusMultiLookLabel>(dynamic_cast<LTestStatusMultiLookLabel*>(panel.FindChildByName(name).Get()));
}

} // namespace

LVersionInfoPanel::LVersionInfoPanel(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LVersionInfoPanel::~LVersionInfoPanel()
{
    // Joins a worker still reading, because destroying a joinable std::thread calls
    // std::terminate. The worker holds its own reference to its Reading, so it touches nothing of
    // the panel.
    WaitForRefresh();
}

QZRESULT LVersionInfoPanel::Initialize()
{
    const QZRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    // Stamped before the first refresh, so the next one falls due more than kRefreshIntervalMs
    // after Initialize.
    mLastRefreshMs = BoardPageSupport::MillisecondCounter();
    RefreshVersions();
    RequestIdle();
    return base;
}

void LVersionInfoPanel::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
    {
        LogAssertion(kSourcePath, kLineNoConditions);
        return;
    }
    BoardPageSupport::FollowVisibilityWithIdle(*this, *conditions);
}

void LVersionInfoPanel::ProcessIdle()
{
    // Keeps the panel alive while this tick sets labels and may start a worker.
    RCPtr<LControl> keep(this);
    ShowEndedRefresh();
    const std::uint32_t now = BoardPageSupport::MillisecondCounter();
    // Compared unsigned on the 32-bit counter: a counter that wrapped or went back refreshes at once.
    if (!IsRefreshing() && BoardPageSupport::HasElapsed(now, mLastRefreshMs, kRefreshIntervalMs + 1))
    {
        mLastRefreshMs = now;
        RefreshVersions();
    }
}

bool LVersionInfoPanel::IsRefreshing() const
{
    // A Reading that is done but not yet shown does not count. The acquire load pairs with the
    // release store in ReadVersions, so the values the worker pushed are visible once done reads
    // true.
    return mReading && !mReading->done.load(std::memory_order_acquire);
}

bool LVersionInfoPanel::RefreshVersions()
{
    if (IsRefreshing())
        return false;
    // Texts an earlier refresh read but no idle tick showed yet go on the labels first.
    ShowEndedRefresh();
    auto reading = std::make_shared<Reading>();
    // The labels are looked up here, on the message thread; the worker only reads.
    const RCPtrArray<LIVersionInfoBinding> bindings = GetVersionInfoBindingFactory().CreateBindings();
    for (std::uint32_t i = 0; i < bindings.GetCount(); ++i)
    {
        const RCPtr<LIVersionInfoBinding>& binding = bindings.GetAt(i);
        if (binding && FindVersionLabel(*this, binding->GetLabelName()))
            reading->labels.emplace_back(binding->GetLabelName().GetCString());
    }
    // Set before the thread starts, so IsRefreshing is true at once. mWorker is not joinable here:
    // ShowEndedRefresh joins a done worker before clearing mReading, and an unfinished one made
    // RefreshVersions return above. Assigning over a joinable thread would terminate.
    mReading = reading;
    ++mRefreshesStarted;
    // The lambda copies the shared_ptr, so the Reading outlives a reset of mReading.
    mWorker = std::thread([reading] { ReadVersions(*reading); });
    return true;
}

void LVersionInfoPanel::ReadVersions(Reading& reading)
{
    const RCPtrArray<LIVersionInfoBinding> bindings = GetVersionInfoBindingFactory().CreateBindings();
    for (std::uint32_t i = 0; i < bindings.GetCount(); ++i)
    {
        const LIVersionInfoBinding* binding = bindings.GetAt(i).Get();
        if (binding == nullptr)
            continue;
        const std::string label = binding->GetLabelName().GetCString();
        // Bindings whose label the message thread did not find are skipped, so their readers never
        // run.
        if (std::find(reading.labels.begin(), reading.labels.end(), label) == reading.labels.end())
            continue;
        String text;
        // A nonzero result counts as read. A null C string is stored as an empty text.
        const bool read = binding->GetValueText(text) != 0;
        reading.values.push_back({label, text.GetCString() != nullptr ? text.GetCString() : "", read});
    }
    // Stored last, with release, so every value pushed above is visible to a thread that sees
    // done.
    reading.done.store(true, std::memory_order_release);
}

void LVersionInfoPanel::ShowEndedRefresh()
{
    if (!mReading || !mReading->done.load(std::memory_order_acquire))
        return;
    // The worker has already set done, so the join only waits for its return.
    if (mWorker.joinable())
        mWorker.join();
    // Taken out before any label is set, so IsRefreshing and a nested call find no pending
    // reading.
    const std::shared_ptr<Reading> reading = std::move(mReading);
    mReading.reset();
    RCPtr<LControl> keep(this);
    for (const Reading::Value& value : reading->values)
        // A label taken out of the tree since the refresh began is passed over.
        if (const RCPtr<LTestStatusMultiLookLabel> label = FindVersionLabel(*this, String(value.label.c_str())))
            SetVersionLabel(*label, String(value.text.c_str()), !value.read);
}

void LVersionInfoPanel::SetVersionLabel(LTestStatusMultiLookLabel& label, const String& value, bool failed)
{
    label.ShowTestResult(failed ? kFailed : kUntested, value);
}

void LVersionInfoPanel::WaitForRefresh()
{
    // mReading is left in place, so the texts still appear through ShowEndedRefresh at the next
    // idle tick.
    if (mWorker.joinable())
        mWorker.join();
}

} // namespace QZ
