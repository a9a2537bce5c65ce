#pragma once
// Test implementers of the module interfaces, written the way the views implement them: a view
// keeps its child controls (by name, or as a list of labels that may be shorter than the interface
// expects) and hands each out cast to the child's interface; everything else comes from the
// interface code. Leaves record the broadcasts they receive, so that a test sees their order.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestViews {

using QZ::RCPtr;
using Control = RCPtr<LParameterizedModule>;

// First ids of the leaves that received each broadcast, in order.
struct BroadcastLog
{
    std::vector<std::int32_t> deviceConnected;
    std::vector<std::int32_t> treeEvent;
};

// A control handed out as the child's interface; empty when there is none. The cast pointer takes
// its own reference, so an exclusive control is copied (or refused) here.
template <class Interface>
RCPtr<Interface> Hand(const Control& control)
{
    return RCPtr<Interface>(dynamic_cast<Interface*>(control.Get()));
}

// A view of a test without children (a status label, a monitor panel, a test sequence view).
template <class Interface>
class LeafView : public Interface
{
public:
    explicit LeafView(BroadcastLog* log = nullptr)
        : mLog(log)
    {
    }
    void OnDeviceConnected() override
    {
        if (mLog != nullptr)
            mLog->deviceConnected.push_back(this->GetFirstParamID());
    }
    void OnModuleTreeEvent() override
    {
        if (mLog != nullptr)
            mLog->treeEvent.push_back(this->GetFirstParamID());
    }

private:
    BroadcastLog* mLog;
};

// A view of a test whose verdict an operator gives: its one child is the verdict panel.
template <class Interface>
class SingleTestView : public Interface
{
public:
    explicit SingleTestView(BroadcastLog* log, bool withPanel = true)
        : mPanel(withPanel ? Control(new LeafView<IManualVerificationTest>(log)) : Control())
    {
    }
    RCPtr<IManualVerificationTest> GetManualVerificationTest() override { return Hand<IManualVerificationTest>(mPanel); }

    Control mPanel;
};

// The MIDI test view of a control-surface test: its status labels (as many as its look has, which
// may be fewer than the interface's controls) and its monitor panel.
template <class Interface>
class MidiTestView : public Interface
{
public:
    MidiTestView(BroadcastLog* log, std::uint32_t labels, bool withMonitor = true)
        : mMonitor(withMonitor ? Control(new LeafView<IMidiMonitor>(log)) : Control())
    {
        for (std::uint32_t i = 0; i < labels; ++i)
            mLabels.push_back(Control(new LeafView<IMidiCommunicatingTestModule>(log)));
    }
    RCPtr<IMidiCommunicatingTestModule> GetMidiCommunicatingTestModule(std::uint32_t index) override
    {
        return index < mLabels.size() ? Hand<IMidiCommunicatingTestModule>(mLabels[index])
                                       : RCPtr<IMidiCommunicatingTestModule>();
    }
    RCPtr<IMidiMonitor> GetMidiMonitor() override { return Hand<IMidiMonitor>(mMonitor); }

    std::vector<Control> mLabels;
    Control mMonitor;
};

// The audio quality test view with its configuration views.
class AudioQualityTestView : public IAudioQualityTest2
{
public:
    explicit AudioQualityTestView(BroadcastLog* log)
    {
        for (int i = 0; i < 10; ++i)
            mConfigurations.push_back(Control(new LeafView<IAudioQualityTestConfiguration2>(log)));
    }
    RCPtr<IAudioQualityTestConfiguration2> GetAudioQualityTestConfiguration2(std::uint32_t index) override
    {
        return index < mConfigurations.size() ? Hand<IAudioQualityTestConfiguration2>(mConfigurations[index])
                                               : RCPtr<IAudioQualityTestConfiguration2>();
    }

    std::vector<Control> mConfigurations;
};

// The child controls of a group view by name; a name without a control is a missing child.
class ChildControls
{
public:
    template <class Interface>
    RCPtr<Interface> Child(const std::string& name) const
    {
        const auto found = mChildren.find(name);
        return found == mChildren.end() ? RCPtr<Interface>() : Hand<Interface>(found->second);
    }

    std::map<std::string, Control> mChildren;
};

class CTPTestView : public ICTPTest, public ChildControls
{
public:
    RCPtr<IFollowFingerTest> GetFollowFingerTest() override { return Child<IFollowFingerTest>("FollowFingerTest"); }
    RCPtr<IMatchFingerTest> GetMatchFingerTest() override { return Child<IMatchFingerTest>("MatchFingerTest"); }
};

class UITestsView : public IUITests, public ChildControls
{
public:
    RCPtr<ISwitchesTest> GetSwitchesTest() override { return Child<ISwitchesTest>("SwitchesTest"); }
    RCPtr<IEncodersTest> GetEncodersTest() override { return Child<IEncodersTest>("EncodersTest"); }
    RCPtr<IPotsTest> GetPotsTest() override { return Child<IPotsTest>("PotsTest"); }
    RCPtr<IPadsTest> GetPadsTest() override { return Child<IPadsTest>("PadsTest"); }
    RCPtr<ILEDTest> GetLEDTest() override { return Child<ILEDTest>("LEDTest"); }
    RCPtr<IDisplayTest> GetDisplayTest() override { return Child<IDisplayTest>("DisplayTest"); }
    RCPtr<ICTPTest> GetCTPTest() override { return Child<ICTPTest>("CTPTest"); }
    RCPtr<IWheelDisplayTest> GetWheelDisplayTest() override { return Child<IWheelDisplayTest>("WheelDisplayTest"); }
    RCPtr<IPlattersTest> GetPlattersTest() override { return Child<IPlattersTest>("PlattersTest"); }
    RCPtr<ITouchTest> GetTouchTest() override { return Child<ITouchTest>("TouchTest"); }
};

class SystemTestsView : public ISystemTests, public ChildControls
{
public:
    RCPtr<IMemoryTest> GetMemoryTest() override { return Child<IMemoryTest>("MemoryTest"); }
    RCPtr<IRTCTest> GetRTCTest() override { return Child<IRTCTest>("RTCTest"); }
    RCPtr<ISuperCapTest> GetSuperCapTest() override { return Child<ISuperCapTest>("SuperCapTest"); }
    RCPtr<IVersionTest> GetVersionTest() override { return Child<IVersionTest>("VersionTest"); }
    RCPtr<IMACTest> GetMACTest() override { return Child<IMACTest>("MACTest"); }
    RCPtr<ISerialTest> GetSerialTest() override { return Child<ISerialTest>("SerialTest"); }
    RCPtr<IFanTest> GetFanTest() override { return Child<IFanTest>("FanTest"); }
};

class DeviceTestsView : public IDeviceTests, public ChildControls
{
public:
    RCPtr<IIOTests> GetIOTests() override { return Child<IIOTests>("IOTests"); }
    RCPtr<IMediaTests> GetMediaTests() override { return Child<IMediaTests>("MediaTests"); }
    RCPtr<IAudioQualityTest2> GetAudioQualityTest2() override { return Child<IAudioQualityTest2>("AudioQualityTest2"); }
    RCPtr<IUSBBTest> GetUSBBTest() override { return Child<IUSBBTest>("USBBTest"); }
};

class DeviceView : public IDevice, public ChildControls
{
public:
    RCPtr<IUITests> GetUITests() override { return Child<IUITests>("UITests"); }
    RCPtr<IDeviceTests> GetDeviceTests() override { return Child<IDeviceTests>("DeviceTests"); }
    RCPtr<ISystemTests> GetSystemTests() override { return Child<ISystemTests>("SystemTests"); }
};

// The main control, the top of the view tree.
class MainView : public IRootModule, public ChildControls
{
public:
    RCPtr<IDevice> GetDevice() override { return Child<IDevice>("Device"); }
};

} // namespace TestViews
