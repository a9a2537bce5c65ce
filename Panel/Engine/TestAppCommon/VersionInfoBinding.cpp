/*
 * Supplies the text shown by the version labels. A table pairs each label name with a reader that
 * writes text and returns 1 on success or 0 on failure. The factory turns each row into one
 * binding, and a binding's GetValueText calls its reader. Readers take a locked copy of the shared
 * settings (USB ids and software folder) on every call. They read board values directly, firmware
 * through USB device versions, the hardware revision through a MIDI inquiry, and the software
 * version through a command's output.
 */
#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"

#include "Panel/Engine/TestAppCommon/MidiInquirer.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/VK20Common/Platform/VK20SystemInfo.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBDevices.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <mutex>
#include <vector>

namespace QZ {

template class RCPtrArray<LIVersionInfoBinding, 1u, 0u>;

namespace {

using String = StringT<char, unsigned short>;

// Text written when a binding has no reader.
constexpr const char* kError = "ERROR";
constexpr const char* kVersionInfoBindingUnknown = "UNKNOWN";
constexpr const char* kTestAppVersion = "1.0.24";
constexpr const char* kDeviceSoftwareExecutable = "XQ36";
constexpr const char* kVersionOption = " -v";
constexpr std::int32_t kVersionInfoBindingControlSurfaceFunction = 0;
// One inquiry attempt, waiting up to 1000 ms for the reply.
constexpr std::uint32_t kRevisionAttempts = 1;
constexpr std::int32_t kRevisionWaitMs = 1000;

// Made-up ids and folder of this installation's own software and hardware.
constexpr std::uint16_t kDefaultUSBVendorID = 0x7E51;
constexpr std::uint16_t kDefaultControlSurfaceProductID = 0x3600;
constexpr std::uint16_t kDefaultLeftWheelDisplayProductID = 0x3610;
constexpr std::uint16_t kDefaultRightWheelDisplayProductID = 0x3630;
constexpr const char* kDefaultDeviceSoftwareDirectory = "/opt/xq36";

// Guards the settings object; Get and Set both lock it, so a reader always sees one whole settings
// value.
std::mutex gSettingsMutex;
VersionInfoSettings& Settings()
{
    // Built from the defaults on first use, which C++ makes happen once even with concurrent
    // callers.
    static VersionInfoSettings settings = VersionInfoSettings::Defaults();
    return settings;
}

bool IsPlainPath(const String& path)
{
    const char* text = path.GetCString();
    // An empty or null path is refused, so the command below always has a folder.
    if (text == nullptr || *text == 0)
        return false;
    for (; *text != 0; ++text) {
        const char c = *text;
        // Example: "/usr/local/bin" passes; "a b" and "a;b" fail on the space and the semicolon.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'
            || c == '.' || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

template <bool (*Reader)(String&)> int Read(String& text)
{
    // Adapts a reader that returns bool to the 1/0 convention of the table.
    return Reader(text) ? 1 : 0;
}

int UsbVersion(std::uint16_t productID, String& text)
{
    // The vendor id is read from the settings on each call, so SetVersionInfoSettings takes effect
    // on the next read.
    return VK20::GetUSBDeviceVersion(GetVersionInfoSettings().usbVendorID, productID, text) ? 1 : 0;
}

struct BindingRow
{
    const char* labelName;
    BindToFunction::Function function;
};

// The table, in the views' order.
const std::vector<BindingRow>& BindingTable()
{
    // Built once on first call; the factory creates its bindings in this order.
    static const std::vector<BindingRow> table = {
        {"socVariantLabel", Read<VK20::GetSoCVariant>},
        {"wifiBluetoothModuleLabel", Read<VK20::GetWiFiBluetoothModule>},
        {"displayPartNumberLabel", Read<VK20::GetDisplayPartNumber>},
        {"touchPanelFirmwareVersionLabel", Read<VK20::GetTouchPanelFirmwareVersion>},
        {"linuxKernelVersionLabel", Read<VK20::GetLinuxKernelVersion>},
        {"vk20BoardHardwareRevisionLabel", Read<VK20::GetBoardHardwareRevision>},
        {"controlSurfaceHardwareRevisionLabel", GetControlSurfaceHardwareRevision},
        {"controlSurfaceFirmwareVersionLabel", GetControlSurfaceFirmwareVersion},
        {"leftWheelDisplayFirmwareVersionLabel", GetLeftWheelDisplayFirmwareVersion},
        {"rightWheelDisplayFirmwareVersionLabel", GetRightWheelDisplayFirmwareVersion},
        {"deviceSoftwareVersionLabel", GetDeviceSoftwareVersion},
        {"testAppVersionLabel", GetTestAppVersion},
    };
    return table;
}

} // namespace

int LVersionInfoBinding<BindToFunction>::GetValueText(String& text) const
{
    if (!mFunction) {
        LogAssertion(VersionInfoBindingSource::kPath, VersionInfoBindingSource::kLineNoFunction);
        text = kError;
        return 0;
    }
    return mFunction(text);
}

// Runs once, through the static in GetVersionInfoBindingFactory, so each row yields exactly one
// binding.
VersionInfoBindingFactory::VersionInfoBindingFactory()
{
    for (const BindingRow& row : BindingTable())
        mBindings.Append(RCPtr<LIVersionInfoBinding>(
            new LVersionInfoBinding<BindToFunction>(String(row.labelName), BindToFunction(row.function))));
}

RCPtrArray<LIVersionInfoBinding> VersionInfoBindingFactory::CreateBindings() const
{
    return RCPtrArray<LIVersionInfoBinding>(mBindings);
}

VersionInfoBindingFactory& GetVersionInfoBindingFactory()
{
    static VersionInfoBindingFactory factory;
    return factory;
}

VersionInfoSettings VersionInfoSettings::Defaults()
{
    return {kDefaultUSBVendorID, kDefaultControlSurfaceProductID, kDefaultLeftWheelDisplayProductID,
        kDefaultRightWheelDisplayProductID, String(kDefaultDeviceSoftwareDirectory)};
}

VersionInfoSettings GetVersionInfoSettings()
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return Settings();
}

void SetVersionInfoSettings(const VersionInfoSettings& settings)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    Settings() = settings;
}

int GetMidiHardwareRevision(std::int32_t functionID, std::uint32_t attempts, std::int32_t timeoutMs, String& text)
{
    MidiPortProperties port;
    // Port index 0 of the function is used; its properties also supply the inquiry device id.
    const bool found = GetMidiPortProperties(functionID, 0, port) >= 0;
    RCPtr<LMidiInquirer> inquirer = LMidiInquirer::Create(port.inputPortName, port.outputPortName);
    bool answered = false;
    // The inquirer is created even without a port but is only asked when the port was found.
    if (found)
        answered = inquirer->Inquire(port.inquiryDeviceID, attempts, timeoutMs) >= 0;
    // The revision is the reply's additional byte (the inquirer's own text form of it).
    if (answered)
        text = inquirer->GetAdditionalDataText();
    // 1 only when the port was found and the inquiry answered; on 0, text is left as it was.
    return found && answered ? 1 : 0;
}

int GetControlSurfaceHardwareRevision(String& text)
{
    return GetMidiHardwareRevision(
        kVersionInfoBindingControlSurfaceFunction, kRevisionAttempts, kRevisionWaitMs, text);
}

int GetControlSurfaceFirmwareVersion(String& text)
{
    return UsbVersion(GetVersionInfoSettings().controlSurfaceProductID, text);
}

int GetLeftWheelDisplayFirmwareVersion(String& text)
{
    return UsbVersion(GetVersionInfoSettings().leftWheelDisplayProductID, text);
}

int GetRightWheelDisplayFirmwareVersion(String& text)
{
    return UsbVersion(GetVersionInfoSettings().rightWheelDisplayProductID, text);
}

int GetDeviceSoftwareVersion(String& text)
{
    // Taken as a copy, so a concurrent SetVersionInfoSettings cannot change the folder between the
    // check and the command.
    const String directory = GetVersionInfoSettings().deviceSoftwareDirectory;
    // The folder goes into a shell line: only plain path characters may reach it.
    if (!IsPlainPath(directory)) {
        text = kVersionInfoBindingUnknown;
        return 0;
    }
    // Example: folder "/usr/local/bin" gives the command "/usr/local/bin/XQ36 -v".
    const String command =
        String::Format("%s/%s%s", directory.GetCString(), kDeviceSoftwareExecutable, kVersionOption);
    return VK20::GetCommandOutput(command, text) ? 1 : 0;
}

int GetTestAppVersion(String& text)
{
    // Fixed text from this build; this reader always succeeds.
    text = kTestAppVersion;
    return 1;
}

} // namespace QZ
