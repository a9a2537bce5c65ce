// The system status panel: the board's figures polled from the idle processing.
#include "Panel/UI/VK20Common/SystemStatusPanel.h"

#include "Panel/UI/TestAppCommon/SkinText.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <string>

namespace QZ {
// Explicit instantiation matching the extern template in the header, so this panel's factory is
// emitted here once.
template void CreateControlT<LSystemStatusPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ

using namespace SystemStatusPanelTexts;
using QZ::LLabel;
using QZ::RCPtr;
using QZ::String;

namespace {

RCPtr<LLabel> RequireLabel(QZ::LControl* panel, const char* name, int line)
{
    // The message is the fixed prefix followed by the child's name; the temporary string lives to
    // the end of the call, so its c_str stays valid inside RequireChild.
    return QZ::BoardPageSupport::RequireChild<LLabel>(panel, name, (std::string(kCannotFindChild) + name).c_str(),
                                                      kSourcePath, line);
}

} // namespace

LSystemStatusPanel::LSystemStatusPanel(QZ::LControl* parent, const String& name)
    : QZ::LPanel(parent, name)
{
}

LSystemStatusPanel::~LSystemStatusPanel() = default;

QZ::QZRESULT LSystemStatusPanel::Initialize()
{
    const QZ::QZRESULT base = QZ::LPanel::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<QZ::LNotificationHandler<LSystemStatusPanel>>(new QZ::LNotificationHandler<LSystemStatusPanel>(this));
    if (!mNotificationHandlerRCPtr)
        QZ::ThrowRuntimeError(QZ::ExceptionText(QZ::kRuntimeErrorKind, std::string("Null Pointer : ") + kNoHandlerTable,
                                                kSourcePath, kLineNoHandlerTable).c_str());
    // Index i of mCpuLabels is core i, named and located by the same index of kCpuLabelNames and
    // kLineNoCpuLabel.
    mCpuLabels.SetCount(4);
    for (std::uint32_t core = 0; core < 4; ++core)
        mCpuLabels.GetAt(core) = RequireLabel(this, kCpuLabelNames[core], kLineNoCpuLabel[core]);
    mMemoryClockLabelRCPtr = RequireLabel(this, kMemoryClockLabelName, kLineNoMemoryClockLabel);
    mGpuClockLabelRCPtr = RequireLabel(this, kGpuClockLabelName, kLineNoGpuClockLabel);
    // Label index 0 and 1 serve thermal zones 1 and 2; UpdateAllValues adds one to the index.
    mThermalLabels.SetCount(2);
    for (std::uint32_t zone = 0; zone < 2; ++zone)
        mThermalLabels.GetAt(zone) = RequireLabel(this, kThermalLabelNames[zone], kLineNoThermalLabel[zone]);
    mActiveTouchesLabelRCPtr = RequireLabel(this, kActiveTouchesLabelName, kLineNoActiveTouchesLabel);
    // The first refresh needs a reading to take its differences from.
    mStatusReader.Update();
    // This request is taken once and never released here; visibility edges add and release their
    // own on top of it.
    RequestIdle();
    return 0;
}

void LSystemStatusPanel::OnConditionsChanged(const RCPtr<QZ::LConditionsParam>& conditions)
{
    // A call without conditions is ignored, without an assertion.
    if (conditions)
        QZ::BoardPageSupport::FollowVisibilityWithIdle(*this, *conditions);
}

void LSystemStatusPanel::ProcessIdle()
{
    RCPtr<QZ::LControl> keep(this);
    const std::uint32_t now = QZ::BoardPageSupport::MillisecondCounter();
    // The first tick runs both refreshes; later each waits for its own interval, e.g. first tick
    // at 1000 ms, then at 1003 neither, at 1200 the touch count only, from 1500 on the full
    // refresh too.
    const bool first = !mPolled;
    mPolled = true;
    if (first || QZ::BoardPageSupport::HasElapsed(now, mLastTouchRefreshMs, kTouchIntervalMs))
    {
        mLastTouchRefreshMs = now;
        UpdateActiveTouchesLabel(mActiveTouchesLabelRCPtr.Get());
    }
    if (first || QZ::BoardPageSupport::HasElapsed(now, mLastFullRefreshMs, kFullIntervalMs))
    {
        mLastFullRefreshMs = now;
        UpdateAllValues();
    }
}

void LSystemStatusPanel::UpdateAllValues()
{
    // The new reading comes before the per-core statistics, so each core's load covers the time
    // since the previous full refresh, or since Initialize for the first.
    mStatusReader.Update();
    for (std::uint32_t core = 0; core < mCpuLabels.GetCount(); ++core)
        UpdateCpuCoreLabel(mCpuLabels.GetAt(core).Get(), core);
    UpdateMemoryClockLabel(mMemoryClockLabelRCPtr.Get());
    UpdateGpuClockLabel(mGpuClockLabelRCPtr.Get());
    for (std::uint32_t zone = 0; zone < mThermalLabels.GetCount(); ++zone)
        UpdateThermalZoneLabel(mThermalLabels.GetAt(zone).Get(), static_cast<int>(zone) + 1);
}

void LSystemStatusPanel::UpdateCpuCoreLabel(LLabel* label, std::uint32_t core)
{
    double kilohertz = 0;
    const bool frequencyRead = mStatusReader.GetCPUFrequency(static_cast<int>(core), kilohertz);
    // Kilohertz to gigahertz: 1200000 kHz gives 1.2.
    const double gigahertz = frequencyRead ? kilohertz / 1000000.0 : 0.0;
    QZ::VK20::CPUTimes delta;
    // No tick between the two readings leaves nothing to divide by: no load to show.
    const bool loadRead = mStatusReader.GetCPUCoreStatistics(core, delta) && delta.total != 0;
    if (!frequencyRead || !loadRead)
    {
        SetValueText(label, true, String());
        return;
    }
    // Integer percent done in 64 bits: idle 250 of total 1000 gives 100 - 25 = 75, shown as "1.2
    // GHz  75%" since %3u pads to three places.
    const std::uint64_t busy = std::uint64_t{100} - (std::uint64_t{100} * delta.idle) / delta.total;
    SetValueText(label, false, String::Format(kCpuFormat, gigahertz, static_cast<unsigned>(busy)));
}

void LSystemStatusPanel::UpdateMemoryClockLabel(LLabel* label)
{
    double hertz = 0;
    if (mStatusReader.GetDDRFrequency(hertz))
        SetValueText(label, false, String::Format(kMemoryClockFormat, hertz / 1000000.0));
    else
        SetValueText(label, true, String());
}

void LSystemStatusPanel::UpdateGpuClockLabel(LLabel* label)
{
    double hertz = 0;
    if (mStatusReader.GetGPUFrequency(hertz))
        SetValueText(label, false, String::Format(kGpuClockFormat, hertz / 1000000.0));
    else
        SetValueText(label, true, String());
}

void LSystemStatusPanel::UpdateThermalZoneLabel(LLabel* label, int zone)
{
    double celsius = 0;
    // Zone numbers here are the 1-based zone numbers passed in, not label indexes.
    if (QZ::VK20::GetThermalZoneTemperature(zone, celsius))
        SetValueText(label, false, String::Format(kTemperatureFormat, celsius));
    else
        SetValueText(label, true, String());
}

void LSystemStatusPanel::UpdateActiveTouchesLabel(LLabel* label)
{
    const QZ::LRootWindow* root = GetRootWindow();
    if (root == nullptr)
    {
        // Without a root window there is nothing to count; this is asserted and the failure text
        // shown.
        QZ::LogAssertion(kSourcePath, kLineNoRootWindow);
        SetValueText(label, true, String());
        return;
    }
    // Counts only pointers with the left button held, i.e. fingers on the screen.
    SetValueText(label, false, String::Format(kTouchesFormat, static_cast<int>(root->CountPointersWithButtons(kLeftButton))));
}

void LSystemStatusPanel::SetValueText(LLabel* label, bool failed, const String& text)
{
    if (label == nullptr)
        return;
    // The failure text comes from the panel's own "VALUE_FAILED_TO_READ" parameter; either value
    // is then put into the label's "LABEL" template, and a null label is left as is.
    const String value = failed ? GetCreateParam(String(kFailedParam)) : text;
    label->SetText(QZ::FillSkinText(label->GetCreateParam(String(kLabelParam)), {value}));
}
