#pragma once
// QZ::LMidiTestSequenceView<I>: the tab page that tests one family of the control surface's
// controls (platters, switches, pots, touch sensors, pads, encoders). The skin gives it one
// MIDI-communicating label per control, in named groups, and a MIDI monitor "midiMonitor"; the page
//   - binds every label named in its binding table (MidiInputTestBinding.h) and loads it with the
//     messages its control must send, those it must ignore and those to send for its state;
//   - gives all its labels one shared filter that admits only what some label expects;
//   - switches the labels' input and the monitor on while it holds or contains the focus, and off
//     when it loses it, sending each label its output for its state (index 0 untested, 1 passed);
//   - is the module of the generated interface I: label i at FirstParamID + i, the monitor next.
//
// The operator moves every control once; each label turns passed when its control has sent its
// messages in order, and the page's result is the combination of its labels' (LTestModuleView).
//
// Instances (MidiTestSequenceViews.h) differ by traits: the table, the number of labels, the
// filter's allow prefixes (whole expected messages on the pots page, so only the exact
// controllers pass; the expected messages less their last byte elsewhere) and, on the switches
// page, the keys Tab, Ctrl+Tab and Enter.
//
// Message thread, except OnChildTestResult, which runs inside a label's result delivery on the
// thread that applies the model's values. The view takes no lock.

#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>

namespace QZ {

namespace MidiTestSequenceViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/MidiTestSequenceView";
constexpr int kLineRowNotBound = 132;   // a table row whose control is missing or no MIDI label
constexpr int kLineLabelCount = 173;    // the page bound another number of labels than its table's
constexpr const char* kChildMonitor = "midiMonitor";
} // namespace MidiTestSequenceViewTexts

// What differs between the six pages; specialised in MidiTestSequenceViews.h.
template <class I>
struct MidiTestSequenceViewTraits;

QZ_TEST_MODULE_CONTROLS_BEGIN
template <class I>
class LMidiTestSequenceView : public LTestModuleView, public I
{
public:
    using Traits = MidiTestSequenceViewTraits<I>;

    LMidiTestSequenceView(LControl* parent, const String& name);
    ~LMidiTestSequenceView() override;

    // The test view's Initialize (which binds the labels), then every label deaf.
    QZRESULT Initialize() override;
    // Focus gained: outputs by result, filter and input on, monitor listening. Focus lost: output
    // 0 to every label, input off, monitor stopped. Then the inherited handling.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void ProcessRootWindowAquired() override { LTestModuleView::ProcessRootWindowAquired(); }
    // The switches page turns Tab into Ctrl+Tab for its parent and keeps Ctrl+Tab and Enter;
    // the other pages keep the panel's handling.
    QZRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    void ResetTest() override { LTestModuleView::ResetTest(); }
    // The labels of the binding table, in table order, loaded with the table's messages.
    void GetChildTestModules(RCPtrArray<ITestModule>& list) override;
    // A label's new result sends its output for that result while the page is shown.
    void OnChildTestResult(const RCPtr<ITestModule>& child) override;

    // --- own operations, in slot order ---
    // The first label; empty without labels.
    virtual RCPtr<IMidiCommunicatingTestModule> GetMidiCommunicatingTestModule();
    // The label at the index; empty past the end.
    RCPtr<IMidiCommunicatingTestModule> GetMidiCommunicatingTestModule(std::uint32_t index) override;
    // The child "midiMonitor"; empty (asserted by the look-up) without one.
    RCPtr<IMidiMonitor> GetMidiMonitor() override;

    // The shared filter's allow list from the labels' expected messages (see the traits).
    void UpdateMidiFilter();

    const RCPtrArray<LMidiCommunicatingTestModuleMultiLookLabel>& GetLabels() const
    {
        return mMidiCommunicatingTestModules;
    }
    const RCPtr<LMidiFilterByDenyAllowPrefixLists>& GetMidiFilter() const { return mMidiFilterRCPtr; }

private:
    // Every label's expected messages, in label and step order; less their last byte unless the
    // page keeps them whole.
    Array<MidiMessage> CollectAllowPrefixes(bool whole) const;
    // The page's own visible flag with a size above 0 (the ancestors do not count).
    bool IsShownItself() const;
    RCPtr<LMidiMonitorPanel> FindMonitorPanel();

    RCPtrArray<LMidiCommunicatingTestModuleMultiLookLabel> mMidiCommunicatingTestModules;
    RCPtr<LMidiFilterByDenyAllowPrefixLists> mMidiFilterRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

} // namespace QZ
