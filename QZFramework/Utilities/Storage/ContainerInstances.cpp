// The value-container instances the program uses, instantiated here once so that every one of
// them is compiled whole (a template member that does not compile for an element type shows up
// here, not in the first subsystem that happens to call it).
//
// Instances whose element types belong to later parts of the program are added beside those
// types, in the file that defines them, when they are written:
// - QZ::Array over: QZ::VariantEx, QZ::LNotificationDistributor*, QZ::KeyCode,
//   QZ::RectT<int>, QZ::RectT<float>, QZ::PointT<float>, QZ::PointT<double> (as QZ::PolylineT),
//   QZ::CIniFileManagerProxy::MemberData::IniFileInfo*, QZ::MidiMessage, QZ::Array<QZ::MidiMessage>,
//   QZ::MidiPortProperties, QZ::LMidiCommInterface::MidiFilterEntry,
//   QZ::LMidiDeviceStatusChecker::DeviceInfo, QZ::LAudioDevice::AudioDeviceID,
//   QZ::LAudioDevice::AudioType, QZ::RCPtrArray<QZ::LIBuffer, 1u, 0u>, QZ::LEDBinding,
//   QZ::LEDBinding::Look, QZ::MidiInputTestBinding, QZ::LMidiLoopbackTest::MidiLoop,
//   QZ::BiquadFilterT<double>, QZ::BiquadFilterCoefficientsT<double>, QZ::MultiChannelBiquadFilter,
//   QZ::AQT2::AudioQualityTestData, std::vector<QZ::AQT2::Configuration>,
//   QZ::ITestModule::TestResult, QZ::LTestSequenceExecuter::TestEntry and arrays of them,
//   QZ::TestEntry (as QZ::TestEntryArrayT), QZ::ParamDescriptor, QZ::ParamValue, GUID,
//   QZ::LFollowFingerTestView::MouseSourceTrackEntry, QZ::RCPtr<QZ::LLabel>,
//   QZ::RCPtrArray<QZ::LButton, 1u, 0u>, QZ::VK20::LUSBBTestImpl::PortStatusRequirement.
// - QZ::ArrayBuffer over QZ::LMidiClient* (1, 0) and over the block pointers of the eight pools
//   (QZ::ReuseAllocator<X, N>::Buf*, made with each pool).
// - QZ::ReuseAllocator over QZ::LPointWithModifiersParam and QZ::LMouseButtonParam (32, no lock),
//   QZ::LMouseWheelParam, QZ::LConditionsParam, QZ::LValueParam and QZ::LMenuActivationParam
//   (4, no lock), QZ::LMidiCaptureNotificationData (4, locked) and
//   QZ::LThreadPool::LWorkerParams (1, locked), each through QZ::GetReusePool in its class's
//   operator new and operator delete.
// - QZ::HashedList and QZ::LPair over the renderer's cache keys (bitmap descriptors, path handles,
//   font keys) and QZ::LPair of QZ::ParamDescriptor and QZ::Variant.

#include "QZFramework/Utilities/Storage/ArrayBuffer.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/Pair.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <cstdint>

namespace QZ {

// Arrays of full objects over plain values.
template class Array<int>;
template class Array<unsigned int>;
template class Array<unsigned short>;
template class Array<unsigned char>;
template class Array<signed char>;
template class Array<double>;
template class Array<float*>;
template class Array<unsigned long long>;

// Arrays of strings (the base of QZ::StringArrayT), string pairs, variants and variant pointers.
template class Array<String>;
template class Array<Pair<String, String>>;
template class Array<Variant>;
template class Array<const Variant*>;

// Plain-element arrays: the controls' index lists and alphas, the list boxes' sort flags, the
// MIDI message bytes, and the pools' free lists with their growth steps.
template class ArrayBuffer<unsigned int, 1, 0>;
template class ArrayBuffer<float, 1, 0>;
template class ArrayBuffer<bool, 1, 0>;
template class ArrayBuffer<signed char, 1, 0>;
template class ArrayBuffer<unsigned int, 4, 1600>;
template class ArrayBuffer<unsigned int, 32, 1600>;
template class ArrayBuffer<unsigned int, 1, 1600>;

// Inline room for a MIDI message (3 bytes) and for a captured MIDI event's data (4 bytes).
template class ArrayBufferM<signed char, 3, 1, 0>;
template class ArrayBufferM<signed char, 4, 1, 0>;

// Counted byte buffers: string storage, byte blocks, audio sample blocks, page-aligned blocks.
template class LBufferT<1, 128, 8, char*, &GetSystemAllocator>;
template class LBufferT<1, 0, 8, char*, &GetSystemAllocator>;
template class LBufferT<1, 0, 16, float*, &GetSystemAllocator>;
template class LBufferT<1, 0, 4096, char*, &GetSystemAllocator>;

} // namespace QZ
