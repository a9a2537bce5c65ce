// The six control-surface pages, instantiated once here.
#include "Panel/UI/TestAppCommon/MidiTestSequenceViews.h"

#include "Panel/UI/TestAppCommon/MidiTestSequenceView.inl"

namespace QZ {

// Each of the six page interfaces gets the whole template instantiated here, the one place that
// includes the .inl definitions; the header's extern declarations point every other includer to
// these.
template class LMidiTestSequenceView<IPlattersTest>;
template class LMidiTestSequenceView<ISwitchesTest>;
template class LMidiTestSequenceView<IPotsTest>;
template class LMidiTestSequenceView<ITouchTest>;
template class LMidiTestSequenceView<IPadsTest>;
template class LMidiTestSequenceView<IEncodersTest>;
// The creators named by the looks are instantiated beside the classes, matching the extern
// declarations in the header.
template void CreateControlT<LPlattersTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LSwitchesTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LPotsTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LTouchTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LPadsTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LEncodersTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
