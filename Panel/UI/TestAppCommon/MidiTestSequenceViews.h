/*
 * Specialises the page traits for the six control-surface interfaces and names the resulting view
 * types, so the pages differ only in binding table, label count, filter variant and key handling.
 * MidiTestPageTraits turns its template arguments into the constants and the table factory that
 * LMidiTestSequenceView reads through its Traits alias. The extern template declarations at the
 * end leave the instantiation of each view class and its creator to MidiTestSequenceViews.cpp,
 * which includes the template bodies.
 */
#pragma once
// The six control-surface pages: their binding tables, label counts, filter variants and key
// handling. Looks: "TestApp.UI.PlatterTestView", "TestApp.UI.SwitchTestView",
// "TestApp.UI.PotTestView", "TestApp.UI.TouchTestView", "TestApp.UI.PadTestView",
// "TestApp.UI.EncoderView" (creators CreateControlT<LSwitchesTestView> and so on).

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"
#include "Panel/UI/TestAppCommon/MidiTestSequenceView.h"

#include <cstdint>

namespace QZ {

// kWholeMessageFilter: the allow prefixes are the expected messages themselves (else less their
// last byte). kSwitchesKeys: Tab, Ctrl+Tab and Enter are the page's own.
template <std::uint32_t Labels, MidiInputTestBindings (*Table)(), bool Whole = false, bool Keys = false>
struct MidiTestPageTraits
{
    // Fixed per page at compile time by the specialisations below: 4 platters, 68 switches, 20
    // pots, 4 touch sensors, 16 pads and 7 encoders.
    static constexpr std::uint32_t kLabelCount = Labels;
    static constexpr bool kWholeMessageFilter = Whole;
    static constexpr bool kSwitchesKeys = Keys;
    // The table function is a template argument, so each page type builds its table from a
    // function fixed at compile time, anew on every call.
    static MidiInputTestBindings MakeBindings() { return Table(); }
};

// The platters page keeps both defaults: its allow prefixes are the expected messages less their
// last byte, and it has no keys of its own.
template <>
struct MidiTestSequenceViewTraits<IPlattersTest> : MidiTestPageTraits<4, &MakePlatterBindings>
{
};
// The only page with its own Tab, Ctrl+Tab and Enter handling; its filter still uses the shortened
// prefixes.
template <>
struct MidiTestSequenceViewTraits<ISwitchesTest> : MidiTestPageTraits<68, &MakeSwitchBindings, false, true>
{
};
// The only page that filters by whole messages, so only the exact controllers it expects pass;
// every other page admits any message that matches an expected one up to its last byte.
template <>
struct MidiTestSequenceViewTraits<IPotsTest> : MidiTestPageTraits<20, &MakePotBindings, true>
{
};
template <>
struct MidiTestSequenceViewTraits<ITouchTest> : MidiTestPageTraits<4, &MakeTouchBindings>
{
};
template <>
struct MidiTestSequenceViewTraits<IPadsTest> : MidiTestPageTraits<16, &MakePadBindings>
{
};
template <>
struct MidiTestSequenceViewTraits<IEncodersTest> : MidiTestPageTraits<7, &MakeEncoderBindings>
{
};

using LPlattersTestView = LMidiTestSequenceView<IPlattersTest>;
using LSwitchesTestView = LMidiTestSequenceView<ISwitchesTest>;
using LPotsTestView = LMidiTestSequenceView<IPotsTest>;
using LTouchTestView = LMidiTestSequenceView<ITouchTest>;
using LPadsTestView = LMidiTestSequenceView<IPadsTest>;
using LEncodersTestView = LMidiTestSequenceView<IEncodersTest>;

// Declared here and instantiated once in MidiTestSequenceViews.cpp, so other includers neither
// compile nor emit the template bodies again.
extern template class LMidiTestSequenceView<IPlattersTest>;
extern template class LMidiTestSequenceView<ISwitchesTest>;
extern template class LMidiTestSequenceView<IPotsTest>;
extern template class LMidiTestSequenceView<ITouchTest>;
extern template class LMidiTestSequenceView<IPadsTest>;
extern template class LMidiTestSequenceView<IEncodersTest>;
extern template void CreateControlT<LPlattersTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LSwitchesTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LPotsTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LTouchTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LPadsTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LEncodersTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
