#pragma once
// QZ::LMainControl: the root control of the main window and the root of the views' module tree.
// Parameter values travel through it both ways between the views and the parameter model that the
// root-module engine owns:
//
//   - model to views: the engine posts "NID_PARAM_MODULE_STATE_CHANGE" on the "application" center
//     (one pair of descriptor and value, or one list of [value, id, sub-key] entries); the main
//     control finds the module that owns each id through its module tree (its "viewDevice" child,
//     the device view, as the device module, then the views bound below it) and hands it the
//     value. Two ids are the device's own: -2, the connection flag (an empty one with no device
//     list means the hardware is not set up: an error box from the skin's texts, then the
//     program's exit request), and -8, a device text; both go to the device view's hooks;
//   - views to model: a view calls OnValueChangedInternal, which passes the value to the engine
//     unless it is the echo of the value the main control is applying at that moment on the same
//     thread (a view reporting back what it was just given). Nothing is written before the main
//     control starts binding the module tree: a view that writes from its own Initialize has no
//     parameter id yet, and its write would land on another module's parameter.
//
// Views find it as their top-level control (QZ::LControl::GetTopLevelControl); the power key
// reaches the device view through it.
//
// Threads: values are applied on the message thread. OnValueChangedInternal may be called from any
// thread (labels of MIDI tests write from the MIDI thread); the descriptor being applied belongs to
// the applying thread, so another thread's write is never taken for its echo.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/DeviceView.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace QZ {

namespace MainControlTexts {
constexpr const char* kSourcePath = "Panel/UI/DriverCommon/MainControl";
constexpr int kLineNoDeviceView = 39;     // "viewDevice" missing or no device module
constexpr int kLineRegister = 44;         // the registration for the model's values refused
constexpr int kLineInitializeError = 57;  // a run-time error during Initialize, traced and asserted
constexpr int kLineDeviceTextNotText = 127; // id -8 with a value that is no text
constexpr int kLineModuleRefused = 152;   // a module refused a received value
constexpr int kLineUnknownPayload = 174;  // "NID_PARAM_MODULE_STATE_CHANGE" with another payload
constexpr const char* kNoDeviceView = "Null Pointer : LMainControl couldn't find viewDevice";
constexpr const char* kTraceWrite = "LMainControl::OnValueChangedInternal  paramID: %d  value: %s";
constexpr const char* kTraceEmptyValue = "MainControl Received value T_NONE for ParamID = %d";
constexpr const char* kTraceNoModule = "MainControl No Module for Received ParamID = %d, value = %s";
constexpr const char* kHardwareErrorTitleParam = "HARDWARE_CONFIG_ERROR_TITLE";
constexpr const char* kHardwareErrorMessageParam = "HARDWARE_CONFIG_ERROR_MESSAGE";
constexpr std::uint32_t kHardwareErrorBoxFlags = 16; // a modal alert with one button
constexpr std::int32_t kConnectionFlagID = -2;
constexpr std::int32_t kDeviceTextID = -8;
constexpr int kTraceLevelWrite = 2;
constexpr int kTraceLevelReceive = 1;
} // namespace MainControlTexts

class LMainControl : public LControl, public IRootModule
{
public:
    LMainControl(LControl* parent, const String& name);
    ~LMainControl() override;

    // The control's Initialize, then the handler table, the children, the registration for the
    // model's values (errors traced and asserted, not thrown), the module tree bound at the
    // engine's first id, and the engine's device discovery switched on.
    QZRESULT Initialize() override;
    // Switches discovery on again and answers the device view: the window keeps its size.
    QZRESULT ShouldResizeWindow(const RectT<double>& rect) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMainControl, QZ::LControl, mCreated)

    // A view publishes a parameter value (the third argument is not used; views pass 2, and 0 for
    // logs). Ignored when it is the descriptor being applied on this thread; otherwise written
    // through the engine, whose failures are its own to report.
    virtual void OnValueChangedInternal(const ParamDescriptor& descriptor, const Variant& value, std::int32_t = 2);

    // --- the root module ---
    RCPtr<LDeviceCommunicationInterface> GetDeviceCommunicationInterface() override;
    using IRootModule::GetDevice;
    // The "viewDevice" child as the device module; empty without one.
    RCPtr<IDevice> GetDevice() override;
    // Values reach the views through the engine's notification, never through this call.
    void OnParamValueChanged(const ParamDescriptor&, const Variant&) override {}

    // The "viewDevice" child (empty when it is missing).
    const RCPtr<LDeviceView>& GetDeviceView() const { return mDeviceViewRCPtr; }

    // Hands one reported value to the module that owns its id (see the header comment).
    std::int32_t ApplyReceivedParamValue(const ParamDescriptor& descriptor, const Variant& value);
    // The handler of "NID_PARAM_MODULE_STATE_CHANGE": a pair or a list of values. 1.
    NotificationHandlerResultCode OnParamModuleStateChange(const RCPtr<LNotificationDistributor>& from,
                                                           const ConstRCPtr<LNotification>& notification);

private:
    // Id -2: the device view's hook; with an empty value, the hardware check.
    void ApplyConnectionFlag(const Variant& value);
    // The error box from the skin's texts, then the program's exit request.
    void ReportHardwareConfigurationError();
    // Whether the descriptor is the one this thread is applying now.
    bool IsBeingApplied(const ParamDescriptor& descriptor);

    RCPtr<LNotificationHandler<LMainControl>> mNotificationHandlerRCPtr;
    std::mutex mInProgressLock;
    ParamDescriptor mParamDescriptorInProgress;
    std::thread::id mApplyingThread;
    RCPtr<LControl> mDeviceControlRCPtr;   // "viewDevice"
    IDevice* mDevice = nullptr;           // the same control as the device module
    RCPtr<LDeviceView> mDeviceViewRCPtr;  // the same control when it is the device view
    RCPtr<LPanel> mStatusPanelRCPtr;
    RCPtr<LPanel> mDeviceSelectorPanelRCPtr;
    // Set when the module tree starts to be bound: writes before it are not forwarded.
    std::atomic<bool> mBindingStarted{false};
};

extern template void CreateControlT<LMainControl>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
