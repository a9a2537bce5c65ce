// The counted-pointer containers that the program instantiates, by element type. Every instance
// behaves exactly as its template (ConstRCPtrArray.h, RCPtrArray.h, RCPtrQueue.h, LRCPtrArray.h);
// instances differ only in the element type and in G and R. A holder class takes its container and
// parameters from this list. Each area instantiates its own element types here or in a file of its
// own beside them; the explicit instantiations below are the ones whose element types live in
// this library, so that every operation of the templates is compiled for them.
//
// G, R    storage
// 1, 0    exact fit: the capacity always equals the count (all but four instantiations)
// 16, 16  steps of 16 pointers, shrinking only when more than 16 stand spare (the thread pool's jobs)
// 256,256 steps of 256 pointers (the rings of the three queues, made with count and reserve 256)
// Holders construct their arrays empty, except the queue rings (256, 256) and the look lists
// (their "NumLooks", 0).
//
// Element type                                       G, R     kind         held by
// -- object base, strings, variants and threads --
// LEvent                                             1, 0     array        EventPool, LEventPoolEx: the pool's events (at most 64)
// LThreadPool::LWorkerParams                         16, 16   array        LThreadPool: waiting jobs in ascending priority value
// -- notification system --
// LNotification                                      1, 0     array        the recycle pool of notifications (under the id-table mutex)
// LNotification                                      256,256  queue ring   LNotificationQueue: posted notifications
// LNotificationCenter                                1, 0     array        LNotificationCenterManager: the named centers
// LNotificationDistributor                           1, 0     array        the distributors that have registered clients
// LNotificationDistributor::LNotificationClientPool  1, 0     array        LNotificationDistributor: one pool per notification id
// LNotificationDistributor::LNotificationRegisteredClientInfo
//                                                    1, 0     array        a client pool's registrations, in registration order
// -- device-control parameter model and test engine --
// LAudioQualityTestConfiguration2                    1, 0     array        LAudioQualityTest2: its child modules
// LMidiCommunicatingTestModule                       1, 0     array        LEncodersTest, LPadsTest, LPlattersTest, LPotsTest,
//                                                                          LSwitchesTest, LTouchTest: their child modules
// LWrapper<ParamValues, LRefCountedObject>           256,256  queue ring   LDeviceCommunicationInterface: values for its worker
// LIVersionInfoBinding                               1, 0     array        VersionInfoBindingFactory, LVersionsTestView
// -- audio and MIDI device access --
// LMidiCapturePort, LMidiRenderPort                  1, 0     array        LMidiComm: the open MIDI inputs and outputs
// LIBuffer                                           1, 0     array        LAudioDevice (an Array of such arrays), LAudioDeviceClientEntry,
//                                                                          AQT2::LDataRecorder, LAudioRoutingTest,
//                                                                          LMultiDeviceAudioRoutingEngine, AQT2::LSubtest
// AQT2::LSubtest                                     1, 0     array        AQT2::LTestEngine, AQT2::LXQ36TestEngine: their subtests
// -- platform hardware tests --
// LBufferT<1, 0, 4096, char*, &GetSystemAllocator>  1, 0     array        VK20::LRAMTest: its page-aligned test blocks
// -- application frame, control base and rendering --
// LRootWindow                                        1, 0     array        LFrameworkApp: the application's root windows
// LControl                                           1, 0     array        LControl (children, removed children, scratch lists),
//                                                                          LKeyParam (the controls offered the key), LRootWindow
// LLook                                              1, 0     array        LControl: its looks
// LVisualPart                                        1, 0     const only   LLook: its visual parts
// LControlDescriptor                                 1, 0     array        LControlFactory (one per skin), LControlDescriptor (sub-controls)
// LLookDescriptor                                    1, 0     LRCPtrArray  LControlFactory: one counted look list per look-list name
// LDockedPart                                        1, 0     array        LLookDescriptor: its docked parts
// LFont                                              1, 0     array        the fonts in use (a function-local static)
// LPair<CashableBitmapDescriptor<8>, bitmap entry>   1, 0     array        a bucket of the renderer's bitmap cache
// LPair<int, graphics-path entry>                    1, 0     array        a bucket of the renderer's path cache
// LPair<StringT, native-font entry>                  1, 0     array        a bucket of the renderer's native-font cache
// LKeyParam                                          256,256  queue ring   LRootWindow: key events for the message thread
// LMenuItemDescriptor                                1, 0     array        LMenuDescriptor: its items (and an item's sub-items)
// -- controls and views --
// LBitmap                                            1, 0     const only   LCheckedListBox: its check images
// LButton                                            1, 0     array        LMultiColumnListBox (headers), LOutputSelectPanel,
//                                                                          LRoutingMatrixPanel (an Array of button arrays)
// LListBox                                           1, 0     array        LMultiColumnListBox: one list box per column
// LTaggableObject                                    1, 0     array        LMultiColumnListBox: a scratch list
// LMenuDescriptor                                    1, 0     array and    LMainMenu: scratch lists
//                                                             const only
// ITestModule                                        1, 0     array        LTestModuleView: the child test modules it combines
// LMidiCommunicatingTestModuleMultiLookLabel         1, 0     array        LMidiTestSequenceView<I>: one label per tested control
// AQT2::LConfigurationView                           1, 0     array        AQT2::LTestView, AQT2::LXQ36TestView
// AQT2::LSubtestView                                 1, 0     array        AQT2::LSubtestListView: one row per subtest
// LMultiLookLabel                                    1, 0     array        LMatchFingerTestView: its labels

#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/Allocator.h"
#include "QZFramework/Utilities/Storage/ConstRCPtrArray.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Threading/Event.h"

namespace QZ {

template class ConstRCPtrArray<LEvent, 1u, 0u>;
template class RCPtrArray<LEvent, 1u, 0u>;

template class ConstRCPtrArray<LIBuffer, 1u, 0u>;
template class RCPtrArray<LIBuffer, 1u, 0u>;

template class ConstRCPtrArray<LBufferT<1u, 0u, 4096u, char*, &GetSystemAllocator>, 1u, 0u>;
template class RCPtrArray<LBufferT<1u, 0u, 4096u, char*, &GetSystemAllocator>, 1u, 0u>;

template class ConstRCPtrArray<LTaggableObject, 1u, 0u>;
template class RCPtrArray<LTaggableObject, 1u, 0u>;

} // namespace QZ
