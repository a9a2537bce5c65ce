// The test-sequence views, compiled once per group.
#include "Panel/UI/TestAppCommon/TestSequenceViews.h"

namespace QZ {

// These match the extern declarations in TestSequenceViews.h, so each group's view and creator are
// compiled here once rather than in every file that includes the header.
template class LTestSequenceView<IIOTests>;
template class LTestSequenceView<IMediaTests>;
template class LTestSequenceView<IFanTest>;
template void CreateControlT<LIOTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LMediaTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LFanTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
