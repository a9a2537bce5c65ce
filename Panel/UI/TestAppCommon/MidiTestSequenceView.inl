// The control-surface pages: binding, the shared filter, focus and the key handling of the
// switches page. Included by MidiTestSequenceViews.cpp, which instantiates the six pages.
#pragma once

#include "Panel/UI/TestAppCommon/MidiTestSequenceView.h"

#include "Panel/UI/TestAppCommon/EncoderTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/UIUtils.h"
#include "Panel/UI/TestAppCommon/ViewActivation.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

namespace QZ {

template <class I>
LMidiTestSequenceView<I>::LMidiTestSequenceView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
    , mMidiFilterRCPtr(LMidiFilterByDenyAllowPrefixLists::Create())
{
}

template <class I>
LMidiTestSequenceView<I>::~LMidiTestSequenceView() = default;

template <class I>
QZRESULT LMidiTestSequenceView<I>::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    for (std::uint32_t i = 0; i < mMidiCommunicatingTestModules.GetCount(); ++i)
        mMidiCommunicatingTestModules.GetAt(i)->SetEnableMidiInput(false);
    return base;
}

template <class I>
void LMidiTestSequenceView<I>::GetChildTestModules(RCPtrArray<ITestModule>& list)
{
    using namespace MidiTestSequenceViewTexts;
    list.Clear();
    mMidiCommunicatingTestModules.Clear();
    const MidiInputTestBindings table = Traits::MakeBindings();
    for (std::uint32_t r = 0; r < table.GetCount(); ++r)
    {
        const MidiInputTestBinding& row = table.GetAt(r);
        const RCPtr<LControl> control = FindControlByNameList(this, row.mControlNameList);
        RCPtr<LMidiCommunicatingTestModuleMultiLookLabel> label(
            dynamic_cast<LMidiCommunicatingTestModuleMultiLookLabel*>(control.Get()));
        if (!label)
        {
            LogAssertion(MidiTestSequenceViewTexts::kSourcePath, kLineRowNotBound);
            continue;
        }
        list.Append(RCPtr<ITestModule>(static_cast<ITestModule*>(label.Get())));
        mMidiCommunicatingTestModules.Append(label);
        for (std::uint32_t step = 0; step < row.mExpectedMessageSteps.GetCount(); ++step)
        {
            const Array<MidiMessage>& messages = row.mExpectedMessageSteps.GetAt(step);
            for (std::uint32_t m = 0; m < messages.GetCount(); ++m)
                label->AddExpectedMidiInMessage(step, messages.GetAt(m));
        }
        for (std::uint32_t p = 0; p < row.mIgnorePrefixes.GetCount(); ++p)
            label->AddIgnorePrefixMessage(row.mIgnorePrefixes.GetAt(p));
        for (std::uint32_t m = 0; m < row.mMidiOutMessagesWhenUntested.GetCount(); ++m)
            label->AddMidiOutMessage(0, row.mMidiOutMessagesWhenUntested.GetAt(m));
        for (std::uint32_t m = 0; m < row.mMidiOutMessagesWhenPassed.GetCount(); ++m)
            label->AddMidiOutMessage(1, row.mMidiOutMessagesWhenPassed.GetAt(m));
        if (auto* encoder = dynamic_cast<LEncoderTestMultiLookLabel*>(label.Get()))
        {
            encoder->SetRequiredSteps(row.mEncoderRequiredSteps);
            encoder->SetEncoding(row.mEncoderEncoding);
        }
    }
    UpdateMidiFilter();
    if (list.GetCount() != Traits::kLabelCount)
        LogAssertion(MidiTestSequenceViewTexts::kSourcePath, kLineLabelCount);
}

template <class I>
Array<MidiMessage> LMidiTestSequenceView<I>::CollectAllowPrefixes(bool whole) const
{
    Array<MidiMessage> prefixes;
    for (std::uint32_t i = 0; i < mMidiCommunicatingTestModules.GetCount(); ++i)
    {
        LMidiCommunicatingTestModuleMultiLookLabel* label = mMidiCommunicatingTestModules.GetAt(i).Get();
        const std::uint32_t steps = label->GetExpectedMidiInCount();
        for (std::uint32_t step = 0; step < steps; ++step)
        {
            Array<MidiMessage> messages;
            label->GetExpectedMidiInMessages(step, messages);
            for (std::uint32_t m = 0; m < messages.GetCount(); ++m)
            {
                const MidiMessage& message = messages.GetAt(m);
                if (whole)
                    prefixes.Append(message);
                else if (message.GetCount() > 0)
                    prefixes.Append(MidiMessage(message.GetData(), message.GetCount() - 1));
                else
                    prefixes.Append(MidiMessage());
            }
        }
    }
    return prefixes;
}

template <class I>
void LMidiTestSequenceView<I>::UpdateMidiFilter()
{
    if (Traits::kWholeMessageFilter)
    {
        // The pots page admits only the exact controllers of its table, and gives the filter to
        // its labels at once.
        mMidiFilterRCPtr->SetAllowPrefixes(CollectAllowPrefixes(true));
        const RCPtr<LIMidiFilter> filter(mMidiFilterRCPtr.Get());
        for (std::uint32_t i = 0; i < mMidiCommunicatingTestModules.GetCount(); ++i)
            mMidiCommunicatingTestModules.GetAt(i)->SetMidiFilter(filter);
        return;
    }
    // The other pages admit every value of an expected status and number (and every controller of
    // a listed channel); the filter reaches the labels when the page gains the focus.
    mMidiFilterRCPtr->SetDenyPrefixes(Array<MidiMessage>());
    mMidiFilterRCPtr->SetAllowPrefixes(CollectAllowPrefixes(false));
}

template <class I>
RCPtr<LMidiMonitorPanel> LMidiTestSequenceView<I>::FindMonitorPanel()
{
    return FindMidiMonitorPanel(RCPtr<LControl>(this), String(MidiTestSequenceViewTexts::kChildMonitor));
}

template <class I>
void LMidiTestSequenceView<I>::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    RCPtr<LControl> keep(this);
    const FocusMove move = GetFocusMove(conditions);
    const std::uint32_t count = mMidiCommunicatingTestModules.GetCount();
    if (move == FocusMove::Gained)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            LMidiCommunicatingTestModuleMultiLookLabel* label = mMidiCommunicatingTestModules.GetAt(i).Get();
            const std::int32_t result = label->GetTestResult();
            if (result == kTestResultPassed)
                label->SendMidiOutMessages(1);
            else if (result == kTestResultUntested)
                label->SendMidiOutMessages(0);
        }
        const RCPtr<LIMidiFilter> filter(mMidiFilterRCPtr.Get());
        for (std::uint32_t i = 0; i < count; ++i)
        {
            mMidiCommunicatingTestModules.GetAt(i)->SetMidiFilter(filter);
            mMidiCommunicatingTestModules.GetAt(i)->SetEnableMidiInput(true);
        }
        if (const RCPtr<LMidiMonitorPanel> monitor = FindMonitorPanel())
            monitor->SetListening(true);
    }
    else if (move == FocusMove::Lost)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            mMidiCommunicatingTestModules.GetAt(i)->SendMidiOutMessages(0);
            mMidiCommunicatingTestModules.GetAt(i)->SetEnableMidiInput(false);
        }
        if (const RCPtr<LMidiMonitorPanel> monitor = FindMonitorPanel())
            monitor->SetListening(false);
    }
    LTestModuleView::OnConditionsChanged(conditions);
}

template <class I>
bool LMidiTestSequenceView<I>::IsShownItself() const
{
    const RectT<double> r = GetRect();
    return IsVisible(false) && r.width > 0 && r.height > 0;
}

template <class I>
void LMidiTestSequenceView<I>::OnChildTestResult(const RCPtr<ITestModule>& child)
{
    for (std::uint32_t i = 0; i < mMidiCommunicatingTestModules.GetCount(); ++i)
    {
        LMidiCommunicatingTestModuleMultiLookLabel* label = mMidiCommunicatingTestModules.GetAt(i).Get();
        if (static_cast<ITestModule*>(label) != child.Get())
            continue;
        const std::int32_t result = label->GetTestResult();
        if (result == kTestResultPassed && IsShownItself())
            label->SendMidiOutMessages(1);
        else if (result == kTestResultUntested && IsShownItself())
            label->SendMidiOutMessages(0);
        return;
    }
}

template <class I>
QZRESULT LMidiTestSequenceView<I>::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (Traits::kSwitchesKeys && key)
    {
        constexpr std::int32_t kTab = 0x20090000;
        constexpr std::int32_t kCtrlTab = 0x21090000;
        constexpr std::int32_t kEnter = 0x200D0000;
        const std::int32_t code = key->mKey.mCode;
        if (code == kCtrlTab)
        {
            gDebugTracer.TraceLine(-1, "LMidiTestSequenceView<ISwitchesTest>::ProcessKey handled Ctrl+Tab");
            return 0;
        }
        if (code == kEnter)
        {
            gDebugTracer.TraceLine(-1, "LMidiTestSequenceView<ISwitchesTest>::ProcessKey handled Enter");
            return 0;
        }
        if (code == kTab)
        {
            // The page itself does not move between its labels: the parent moves on to the next
            // tab, as with Ctrl+Tab.
            key->mKey.mCode = kCtrlTab;
            key->mKey.mSideBits = 0;
            key->mKey.mFlags = 0;
            gDebugTracer.TraceLine(-1, "LMidiTestSequenceView<ISwitchesTest>::ProcessKey handled Tab");
            return LPanel::ProcessKey(key);
        }
    }
    return LPanel::ProcessKey(key);
}

template <class I>
RCPtr<IMidiCommunicatingTestModule> LMidiTestSequenceView<I>::GetMidiCommunicatingTestModule()
{
    return GetMidiCommunicatingTestModule(0u);
}

template <class I>
RCPtr<IMidiCommunicatingTestModule> LMidiTestSequenceView<I>::GetMidiCommunicatingTestModule(std::uint32_t index)
{
    if (index >= mMidiCommunicatingTestModules.GetCount())
        return RCPtr<IMidiCommunicatingTestModule>();
    return RCPtr<IMidiCommunicatingTestModule>(
        static_cast<IMidiCommunicatingTestModule*>(mMidiCommunicatingTestModules.GetAt(index).Get()));
}

template <class I>
RCPtr<IMidiMonitor> LMidiTestSequenceView<I>::GetMidiMonitor()
{
    return FindMidiMonitor(RCPtr<LControl>(this), String(MidiTestSequenceViewTexts::kChildMonitor));
}

} // namespace QZ
