// The unit's device view: its pages as the device module, the MIDI watch, the pages it sets up,
// the reset gestures and the start-up key presses.
#include "Panel/UI/DeviceView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/UI/DeviceViewBindings.h"
#include "Panel/UI/TestAppCommon/MultiDeviceAudioRoutingTestView.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/System/KeyUtils.h"

namespace QZ {

using namespace DeviceViewTexts;

// Explicit instantiation of the control creator for LDeviceView, declared extern in the header so
// it is built only here.
template void CreateControlT<LDeviceView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// The key injection happens once per program, whatever the number of device views.
struct KeyInjection
{
    // Idle calls seen by any device view since the program started or RestartKeyInjection last
    // ran.
    std::uint32_t idleCalls = 0;
    // Set with the second Return; no key is injected after it.
    bool done = false;
};

KeyInjection& ProgramKeyInjection()
{
    // A function-local static: one state for every device view, built on first use.
    static KeyInjection injection;
    return injection;
}

} // namespace

LDeviceView::LDeviceView(LControl* parent, const String& name)
    : LVK20TestAppDeviceView(parent, name)
{
}

LDeviceView::~LDeviceView()
{
    // Releases this view's reference to the checker in the destructor's body, before the bases are
    // destroyed.
    mMidiDeviceStatusCheckerRCPtr = RCPtr<LMidiDeviceStatusChecker>();
}

void LDeviceView::RestartKeyInjection()
{
    // A fresh state makes the next idle call of any device view inject the first Return again.
    ProgramKeyInjection() = KeyInjection();
}

MultiDeviceAudioRoutingTestConfiguration LDeviceView::BuildAudioRoutingConfiguration()
{
    return MakeXQ36MultiDeviceAudioRoutingTestConfiguration();
}

QZRESULT LDeviceView::Initialize()
{
    // A negative result skips the whole setup and is passed on.
    const QZRESULT result = LVK20TestAppDeviceView::Initialize();
    if (result < 0)
        return result;
    StringArrayT<char, unsigned short> names;
    // One name per watched port, control surface first.
    for (const auto& port : kWatchedPorts)
        names.Add(GetMidiInputPortName(port[0], port[1]));
    // Without a MIDI manager no checker is made; the idle status checks then skip it and the rest
    // of the setup still runs.
    if (const RCPtr<LMidiManager> manager = ApplicationAccess::GetMidiManager())
    {
        RCPtr<LMidiCommInterface> comm;
        manager->GetMidiCommInterface(comm);
        mMidiDeviceStatusCheckerRCPtr = LMidiDeviceStatusChecker::Create(comm);
        if (mMidiDeviceStatusCheckerRCPtr)
        {
            // The outputs are watched under the input ports' names, as the ports carry one name.
            mMidiDeviceStatusCheckerRCPtr->AddInputDevices(names);
            mMidiDeviceStatusCheckerRCPtr->AddOutputDevices(names);
        }
    }
    // Starts the interval at setup, so the first check comes about a second later.
    mLastStatusCheck = Now();
    RequestIdle();
    BindMidiMonitors();
    SetPlatterMovementThresholds();
    ConfigureAudioRoutingTest();
    return result;
}

// ---------------------------------------------------------------- pages set up at the start

void LDeviceView::BindMidiMonitor(LParameterizedModule* group, const StringT<char, unsigned short>& portName)
{
    RCPtr<IMidiMonitor> monitor;
    // The group's interface decides where its monitor comes from; the first match wins, and a
    // group matching none, or null, leaves the monitor empty.
    if (auto* switches = dynamic_cast<ISwitchesTest*>(group))
        monitor = switches->GetMidiMonitor();
    else if (auto* encoders = dynamic_cast<IEncodersTest*>(group))
        monitor = encoders->GetMidiMonitor();
    else if (auto* pots = dynamic_cast<IPotsTest*>(group))
        monitor = pots->GetMidiMonitor();
    else if (auto* pads = dynamic_cast<IPadsTest*>(group))
        monitor = pads->GetMidiMonitor();
    else if (auto* platters = dynamic_cast<IPlattersTest*>(group))
        monitor = platters->GetMidiMonitor();
    else if (auto* touch = dynamic_cast<ITouchTest*>(group))
        monitor = touch->GetMidiMonitor();
    // An empty monitor, or one that is not an IMidiInputMonitor, ends the binding with nothing
    // set.
    auto* panel = dynamic_cast<IMidiInputMonitor*>(monitor.Get());
    if (panel == nullptr)
        return;
    // An empty port name is logged but still set.
    if (portName.IsEmpty())
        LogAssertion(DeviceViewTexts::kSourcePath, kLineEmptyPortName);
    panel->SetMidiInputDeviceName(portName);
    panel->SetAutoSetListeningOnVisibilityChange(true);
    panel->SetMaxNumOfMessages(kMonitorRows);
}

void LDeviceView::BindMidiMonitors()
{
    const RCPtr<IUITests> ui = GetUITests();
    if (!ui)
        return;
    // Every group listens to the control surface's input, the first watched port (0, 0).
    const StringT<char, unsigned short> portName = GetMidiInputPortName(kWatchedPorts[0][0], kWatchedPorts[0][1]);
    BindMidiMonitor(ui->GetSwitchesTest().Get(), portName);
    BindMidiMonitor(ui->GetEncodersTest().Get(), portName);
    BindMidiMonitor(ui->GetPotsTest().Get(), portName);
    BindMidiMonitor(ui->GetPadsTest().Get(), portName);
    BindMidiMonitor(ui->GetPlattersTest().Get(), portName);
    BindMidiMonitor(ui->GetTouchTest().Get(), portName);
}

void LDeviceView::SetPlatterMovementThresholds()
{
    const RCPtr<IUITests> ui = GetUITests();
    const RCPtr<IPlattersTest> platters = ui ? ui->GetPlattersTest() : RCPtr<IPlattersTest>();
    if (!platters)
        return;
    // The labels the platters page tests, wherever its skin places them (a deck's panel holds its
    // rotation and touch labels); the touch labels take no travel.
    for (std::uint32_t i = 0; i < kPlatterLabelCount; ++i)
        if (auto* label = dynamic_cast<IMovementThresholdLabel*>(platters->GetMidiCommunicatingTestModule(i).Get()))
            label->SetMovementThreshold(kPlatterMovementThreshold);
}

void LDeviceView::ConfigureAudioRoutingTest()
{
    const RCPtr<LTabControl> tabs = GetTabControl();
    auto* diagnostic =
        dynamic_cast<LTabControlTestModuleView*>(tabs ? tabs->GetPageByName(String(kDiagnosticPage)).Get() : nullptr);
    if (diagnostic == nullptr)
        return;
    // The inner tab control must exist before the routing page can be found on it.
    diagnostic->EnsureTabControl();
    const RCPtr<LTabControl> inner = diagnostic->GetTabControl();
    auto* routing =
        dynamic_cast<LMultiDeviceAudioRoutingTestView*>(inner ? inner->GetPageByName(String(kRoutingPage)).Get() : nullptr);
    if (routing != nullptr)
        routing->SetConfiguration(BuildAudioRoutingConfiguration());
}

// ---------------------------------------------------------------- the device module

RCPtr<IUITests> LDeviceView::GetUITests()
{
    // Looked up by name on every call; nothing is cached.
    return GetTabPage<IUITests>(String(kUIPage));
}

RCPtr<IDeviceTests> LDeviceView::GetDeviceTests()
{
    return GetTabPage<IDeviceTests>(String(kDevicePage));
}

RCPtr<ISystemTests> LDeviceView::GetSystemTests()
{
    return GetTabPage<ISystemTests>(String(kSystemPage));
}

void LDeviceView::GetChildTestModules(RCPtrArray<ITestModule>& list)
{
    // Emptied first; a missing page is left out, so the list can hold fewer than three modules.
    list.SetCount(0);
    for (const char* page : {kUIPage, kDevicePage, kSystemPage})
        if (const RCPtr<ITestModule> module = GetTabPage<ITestModule>(String(page)))
            list.Append(module);
}

void LDeviceView::OnChildTestResult(const RCPtr<ITestModule>& child)
{
    // The base handles the child first; readiness then follows GetTestResult on every child
    // result, so it turns off again whenever the result is not passed.
    LVK20TestAppDeviceView::OnChildTestResult(child);
    const RCPtr<ISystemTests> system = GetSystemTests();
    const RCPtr<ISerialTest> serial = system ? system->GetSerialTest() : RCPtr<ISerialTest>();
    if (auto* readiness = dynamic_cast<ISerialScanReadiness*>(serial.Get()))
        readiness->SetReadyForSerialScan(GetTestResult() == kTestResultPassed);
}

// ---------------------------------------------------------------- idle work

void LDeviceView::InjectReturnKey()
{
    // A Return key press; it is traced even when no root window takes it.
    const RCPtr<LKeyParam> key(
        new LKeyParam(KeyCode(static_cast<VirtualKey>(DeviceViewTexts::kReturnVirtualKey), 0), 1));
    gDebugTracer.TraceLine(-1, kTraceSendingKey, KeyCodeToText(key->mKey).GetCString());
    if (LRootWindow* root = GetRootWindow())
        root->DeliverKey(key);
}

void LDeviceView::ProcessIdle()
{
    // Keeps a reference to this view for the length of the call.
    RCPtr<LControl> keep(this);
    const std::uint32_t now = Now();
    // Unsigned subtraction stays right across a counter wrap: 5 - 4294967291 gives 10, so a wrap
    // does not stop the checks.
    if (now - mLastStatusCheck >= kStatusCheckIntervalMs)
    {
        if (mMidiDeviceStatusCheckerRCPtr)
            mMidiDeviceStatusCheckerRCPtr->ProcessIdle();
        // Updated even without a checker, so the checks keep their spacing.
        mLastStatusCheck = now;
    }
    KeyInjection& injection = ProgramKeyInjection();
    if (!injection.done)
    {
        // Count 0 is the first idle call of any device view: it focuses this view before the first
        // Return; count 10, the eleventh call, sends the second and ends the injection.
        if (injection.idleCalls == 0)
        {
            SetFocus();
            InjectReturnKey();
        }
        else if (injection.idleCalls == kSecondKeyIdleCall)
        {
            InjectReturnKey();
            injection.done = true;
        }
        ++injection.idleCalls;
    }
    // The base's idle work runs on every call, after both.
    LVK20TestAppDeviceView::ProcessIdle();
}

// ---------------------------------------------------------------- reset gestures

bool LDeviceView::IsControlSurfaceTest(ITestModule* module)
{
    // A null module gives false, as every dynamic_cast of null does.
    return dynamic_cast<ISwitchesTest*>(module) != nullptr || dynamic_cast<IEncodersTest*>(module) != nullptr ||
           dynamic_cast<IPotsTest*>(module) != nullptr || dynamic_cast<IPadsTest*>(module) != nullptr ||
           dynamic_cast<ITouchTest*>(module) != nullptr || dynamic_cast<IPlattersTest*>(module) != nullptr;
}

void LDeviceView::ProcessResetPressed()
{
    gDebugTracer.TraceLine(-1, "%s", kTraceResetPressed);
    RCPtr<LControl> page;
    // A false result ends the press with nothing reset.
    if (!SelectedInnerPage(DeviceViewTexts::kSourcePath, DeviceViewTexts::kLineResetNoSelectedPage,
            DeviceViewTexts::kLineResetNoInnerTabControl, page))
        return;
    auto* module = dynamic_cast<ITestModule*>(page.Get());
    if (module == nullptr)
    {
        LogAssertion(DeviceViewTexts::kSourcePath, kLineResetNoInnerModule);
        return;
    }
    auto* view = dynamic_cast<LTestModuleView*>(page.Get());
    // A control-surface page that is a test module view resets only its failed subtests; any other
    // test module resets the whole test.
    if (view != nullptr && IsControlSurfaceTest(module))
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceResetFailedSubtests);
        view->ResetFailedSubtests();
        return;
    }
    gDebugTracer.TraceLine(-1, "%s", kTraceResetTest);
    module->ResetTest();
}

void LDeviceView::ProcessResetHoldShort()
{
    gDebugTracer.TraceLine(-1, "%s", kTraceHoldShort);
    RCPtr<LControl> page;
    if (!SelectedInnerPage(
            DeviceViewTexts::kSourcePath, kLineHoldNoSelectedPage, kLineHoldNoInnerTabControl, page))
        return;
    // A null page is logged under its own code before any cast.
    if (!page)
    {
        LogAssertion(DeviceViewTexts::kSourcePath, kLineHoldNoInnerPage);
        return;
    }
    auto* view = dynamic_cast<LTestModuleView*>(page.Get());
    // Only a control-surface page is reset as a whole; on any other page a short hold does
    // nothing.
    if (view != nullptr && IsControlSurfaceTest(view))
        view->ResetTest();
}

void LDeviceView::ProcessResetHoldLong()
{
    gDebugTracer.TraceLine(-1, "%s", kTraceHoldLong);
    // Traced here; the reset itself is the base's.
    LVK20TestAppDeviceView::ProcessResetHoldLong();
}

} // namespace QZ
