#pragma once
// QZ::LMainControl: the root control of the main window and the root of the views' module tree.
// Parameter values travel through it both ways between the views and the parameter model that the
// root-module engine owns:
//
//   - model to views: the engine posts "NID_PARAM_MODULE_STATE_CHANGE" on the "application" center
//     (one pair of descriptor and value, or one list of [value, id, sub-key] entries); the main
//     control finds the module that owns each id through its module tree (its "viewDevice" child
//     taken as the device module, then the views bound below it) and hands it the value;
//   - views to model: a view calls OnValueChangedInternal, which passes the value to the engine
//     unless it is the echo of the value the main control is applying at that moment on the same
//     thread (a view reporting back what it was just given).
//
// Views find it as their top-level control (QZ::LControl::GetTopLevelControl). The device view's
// own duties (connection flag, device texts, the hardware-configuration check) come with it.
//
// Threads: values are applied on the message thread. OnValueChangedInternal may be called from any
// thread (labels of MIDI tests write from the MIDI thread); the descriptor being applied belongs to
// the applying thread, so another thread's write is never taken for its echo.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <cstdint>
#include <mutex>
#include <thread>

namespace QZ {

namespace MainControlTexts {
constexpr const char* kSourcePath = "Panel/UI/DriverCommon/MainControl";
constexpr int kLineNoDeviceView = 39;     // "viewDevice" missing or no device module
constexpr int kLineRegister = 44;         // the registration for the model's values refused
constexpr int kLineInitializeError = 57;  // a run-time error during Initialize, traced and asserted
constexpr int kLineModuleRefused = 152;   // a module refused a received value
constexpr int kLineUnknownPayload = 174;  // "NID_PARAM_MODULE_STATE_CHANGE" with another payload
constexpr const char* kNoDeviceView = "Null Pointer : LMainControl couldn't find viewDevice";
constexpr const char* kTraceWrite = "LMainControl::OnValueChangedInternal  paramID: %d  value: %s";
constexpr const char* kTraceEmptyValue = "MainControl Received value T_NONE for ParamID = %d";
constexpr const char* kTraceNoModule = "MainControl No Module for Received ParamID = %d, value = %s";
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
    // engine's first id, and the engine's local device mode.
    QZRESULT Initialize() override;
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
    const RCPtr<LControl>& GetDeviceView() const { return mDeviceViewRCPtr; }

    // Hands one reported value to the module that owns its id (see the header comment).
    std::int32_t ApplyReceivedParamValue(const ParamDescriptor& descriptor, const Variant& value);
    // The handler of "NID_PARAM_MODULE_STATE_CHANGE": a pair or a list of values. 1.
    NotificationHandlerResultCode OnParamModuleStateChange(const RCPtr<LNotificationDistributor>& from,
                                                           const ConstRCPtr<LNotification>& notification);

private:
    // Whether the descriptor is the one this thread is applying now.
    bool IsBeingApplied(const ParamDescriptor& descriptor);

    RCPtr<LNotificationHandler<LMainControl>> mNotificationHandlerRCPtr;
    std::mutex mInProgressLock;
    ParamDescriptor mParamDescriptorInProgress;
    std::thread::id mApplyingThread;
    RCPtr<LControl> mDeviceViewRCPtr;
    RCPtr<LControl> mStatusPanelRCPtr;
    RCPtr<LControl> mDeviceSelectorPanelRCPtr;
};

extern template void CreateControlT<LMainControl>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
