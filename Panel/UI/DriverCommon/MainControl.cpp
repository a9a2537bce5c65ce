// The main control: the two roads of parameter values between the views and the model.
#include "Panel/UI/DriverCommon/MainControl.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Storage/VariantEx.h"

#include <exception>

namespace QZ {

using namespace MainControlTexts;

// Explicit instantiation of the control creator for LMainControl.
template void CreateControlT<LMainControl>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// The text of a value for the traces: the text itself for a text, its printed form otherwise.
String ValueText(const Variant& value)
{
    // A text variant holding a null string falls through to VariantEx's printed form.
    if (value.GetType() == Variant::T_STRING && value.GetString() != nullptr)
        return String(value.GetString());
    return VariantEx(value).ToString();
}

} // namespace

LMainControl::LMainControl(LControl* parent, const String& name)
    : LControl(parent, name)
    , mParamDescriptorInProgress(-1)
{
}

LMainControl::~LMainControl() = default;

QZRESULT LMainControl::Initialize()
{
    QZRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    // Made before the try: if it is null, Initialize returns kResultFailed before any lookup.
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LMainControl>>(new LNotificationHandler<LMainControl>(this));
    if (!mNotificationHandlerRCPtr)
        return kResultFailed;
    try
    {
        // The module tree hangs off any device module named "viewDevice"; the device view's own
        // work (connection state, device texts, window size) needs the device view itself.
        mDeviceControlRCPtr = FindChildByName(String("viewDevice"));
        mDevice = dynamic_cast<IDevice*>(mDeviceControlRCPtr.Get());
        mDeviceViewRCPtr = RCPtr<LDeviceView>(dynamic_cast<LDeviceView*>(mDeviceControlRCPtr.Get()));
        // Without an IDevice this throws past the panel lookups and the handler registration into
        // the catch, which logs it; Initialize then goes on.
        if (mDevice == nullptr)
            ThrowRuntimeError(ExceptionText(
                kRuntimeErrorKind, kNoDeviceView, MainControlTexts::kSourcePath, kLineNoDeviceView)
                                  .c_str());
        // Each panel stays null when absent or not an LPanel.
        mStatusPanelRCPtr = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildByName(String("viewStatus")).Get()));
        mDeviceSelectorPanelRCPtr =
            RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildByName(String("panelDeviceSelector")).Get()));
        const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
        // ThrowIfFailed turns a failed registration into an exception for the catch below.
        ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LMainControl::OnParamModuleStateChange,
                                                            RCPtr<LNotificationDistributor>(center.Get()),
                                                            NID_PARAM_MODULE_STATE_CHANGE, 0),
                      MainControlTexts::kSourcePath, kLineRegister);
    }
    catch (const std::runtime_error& error)
    {
        gDebugTracer.TraceLine(kTraceLevelReceive, "%s", error.what());
        LogAssertion(MainControlTexts::kSourcePath, MainControlTexts::kLineInitializeError);
    }
    catch (const FailedResultException& error)
    {
        gDebugTracer.TraceLine(kTraceLevelReceive, "%s", error.what());
        LogAssertion(MainControlTexts::kSourcePath, MainControlTexts::kLineInitializeError);
    }
    // Runs whether or not the lookups failed; from here OnValueChangedInternal starts forwarding
    // view writes to the engine.
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    mBindingStarted = true;
    // Without an engine the first parameter id given is 0.
    Init(nullptr, engine ? engine->GetFirstParamID() : 0, 0);
    // Device discovery is switched on only after Init has bound the tree.
    if (engine)
        engine->EnableDeviceDiscovery(true);
    // Returns the base's result even when a lookup failed.
    return result;
}

QZRESULT LMainControl::ShouldResizeWindow(const RectT<double>& rect)
{
    // Each resize request also switches discovery on; without a device view the answer is 0.
    if (const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine())
        engine->EnableDeviceDiscovery(true);
    return mDeviceViewRCPtr ? mDeviceViewRCPtr->ShouldResizeMainWindow(rect) : 0;
}

// ---------------------------------------------------------------- views to model

bool LMainControl::IsBeingApplied(const ParamDescriptor& descriptor)
{
    std::lock_guard<std::mutex> guard(mInProgressLock);
    // Both the thread and the descriptor must match: the same descriptor written from another
    // thread during an apply is still forwarded.
    return mApplyingThread == std::this_thread::get_id() && descriptor == mParamDescriptorInProgress;
}

void LMainControl::OnValueChangedInternal(const ParamDescriptor& descriptor, const Variant& value, std::int32_t)
{
    gDebugTracer.TraceLine(kTraceLevelWrite, kTraceWrite, descriptor.mID,
                           value.GetType() == Variant::T_STRING && value.GetString() != nullptr ? value.GetString() : "");
    // A view writing before the tree is bound has no id of its own yet; the owner reporting back
    // the very value it is being given.
    if (!mBindingStarted || IsBeingApplied(descriptor))
        return;
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    if (engine)
        engine->SetParamValue(descriptor, value);
}

// ---------------------------------------------------------------- model to views

RCPtr<LDeviceCommunicationInterface> LMainControl::GetDeviceCommunicationInterface()
{
    // Always an empty pointer.
    return RCPtr<LDeviceCommunicationInterface>();
}

RCPtr<IDevice> LMainControl::GetDevice()
{
    // Wraps the IDevice found at start-up; empty when none was found.
    return RCPtr<IDevice>(mDevice);
}

void LMainControl::ReportHardwareConfigurationError()
{
    const String title = GetCreateParam(String(kHardwareErrorTitleParam));
    const String message = GetCreateParam(String(kHardwareErrorMessageParam));
    // The box needs a framework app; the exit request is posted either way.
    if (LFrameworkApp::sFrameworkApp != nullptr)
        LFrameworkApp::sFrameworkApp->MessageBox(message, title, kHardwareErrorBoxFlags);
    LNotificationClient::PostNotification(NID_APP_EXIT_REQ, RCPtr<LRefCountedObject>(),
                                          ApplicationAccess::GetApplicationNotificationCenter());
}

void LMainControl::ApplyConnectionFlag(const Variant& value)
{
    // The device view gets GetBool's reading of any value; only an empty value then goes on to the
    // remote-device check.
    if (mDeviceViewRCPtr)
        mDeviceViewRCPtr->ProcessConnectionState(value.GetBool());
    if (value.GetType() != Variant::T_NONE)
        return;
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    Array<Variant> devices;
    // No engine, or a failing device query, shows the hardware error and asks the application to
    // exit.
    if (!engine || engine->GetRemoteDevices(devices) < 0)
        ReportHardwareConfigurationError();
}

std::int32_t LMainControl::ApplyReceivedParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    {
        // Recorded before applying, so a view writing that parameter back during the apply is
        // caught by IsBeingApplied and not sent to the engine.
        std::lock_guard<std::mutex> guard(mInProgressLock);
        mParamDescriptorInProgress = descriptor;
        mApplyingThread = std::this_thread::get_id();
    }
    // The connection flag and device text are matched by id before the empty-value check, so an
    // empty connection flag still reaches ApplyConnectionFlag.
    if (descriptor.mID == kConnectionFlagID)
    {
        ApplyConnectionFlag(value);
    }
    else if (descriptor.mID == kDeviceTextID)
    {
        if (value.GetType() != Variant::T_STRING)
            LogAssertion(MainControlTexts::kSourcePath, kLineDeviceTextNotText);
        else if (mDeviceViewRCPtr)
            mDeviceViewRCPtr->ProcessDeviceText(ValueText(value));
    }
    else if (value.GetType() == Variant::T_NONE)
    {
        gDebugTracer.TraceLine(kTraceLevelReceive, kTraceEmptyValue, descriptor.mID);
    }
    else if (const RCPtr<LParameterizedModule> module = FindModule(descriptor.mID))
    {
        // The module is handed the value with its last argument true; a negative result is logged.
        if (module->SetParamValue(mParamDescriptorInProgress, value, true) < 0)
            LogAssertion(MainControlTexts::kSourcePath, kLineModuleRefused);
    }
    else
    {
        gDebugTracer.TraceLine(kTraceLevelReceive, kTraceNoModule, descriptor.mID, ValueText(value).GetCString());
    }
    // Cleared under the lock on every path; the result is always 0.
    std::lock_guard<std::mutex> guard(mInProgressLock);
    mParamDescriptorInProgress = ParamDescriptor(-1);
    mApplyingThread = std::thread::id();
    return 0;
}

NotificationHandlerResultCode LMainControl::OnParamModuleStateChange(const RCPtr<LNotificationDistributor>&,
                                                                     const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LControl> keep(this);
    const LRefCountedObject* payload = notification ? notification->GetPayload().Get() : nullptr;
    // A single pair is applied at once; otherwise the payload must be a packed list, and anything
    // else is logged and dropped.
    if (const auto* pair = dynamic_cast<const LRootModuleEngine::ParamPair*>(payload))
    {
        ApplyReceivedParamValue(pair->mKey, pair->mValue);
        return 1;
    }
    const auto* list = dynamic_cast<const LRootModuleEngine::ParamList*>(payload);
    if (list == nullptr)
    {
        LogAssertion(MainControlTexts::kSourcePath, kLineUnknownPayload);
        return 1;
    }
    // One walk over the packed list: looking entries up by index would walk it from its start for
    // each of them.
    const ParamValues& values = *list;
    // offset carries the read position from one item to the next.
    std::uint64_t offset = 0;
    Variant entry;
    while (values.ReadArrayItemAt(offset, entry))
    {
        ParamDescriptor descriptor(-1);
        Variant value;
        // Entries are [value, id, subkey]; any other entry is still passed on, with descriptor -1
        // and a default Variant.
        if (entry.GetType() == Variant::T_ARRAY && entry.GetListEntryCount() == 3)
        {
            Variant id;
            entry.GetArrayItem(0, value);
            entry.GetArrayItem(1, id);
            entry.GetArrayItem(2, descriptor.mSubKey);
            descriptor.mID = id.GetInt32();
        }
        ApplyReceivedParamValue(descriptor, value);
    }
    // Returns 1 on every path.
    return 1;
}

} // namespace QZ
