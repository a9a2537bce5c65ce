/*
 * Drives the SD-card multiplexer through its sysfs state file, reads a raw ADC channel from the
 * IIO interface, and stores or reads the unit's serial number in the boot-loader variable
 * "serial#". Mux states travel as the texts "internal" and "external", indexed by the state
 * values, so both conversion directions share one table. Setting the mux writes the text and then
 * waits before returning. The serial number must pass a character check before fw_setenv runs, and
 * is read back from fw_printenv's output.
 */
#include "Panel/Engine/VK20Common/Platform/VK20SDMux.h"

#include "Panel/Engine/VK20Common/ExternalCommand.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kSDMuxStatePath = "/sys/bus/platform/devices/sd-mux/state";
constexpr const char* kADCValuePath = "/sys/bus/iio/devices/iio:device0/in_voltage0_raw";
const char* const kSDMuxTexts[] = {"internal", "external"};
// SetSDMuxState sleeps this long after every write attempt, failed or not, so each call blocks for
// at least 200 ms.
constexpr auto kSDMuxSettleTime = std::chrono::milliseconds(200);

constexpr const char* kSerialKey = "serial#=";
// Counted with strlen, so this is a limit in bytes.
constexpr size_t kMaxSerialLength = 64;
constexpr const char* kSerialExtraCharacters = "._/-";

// Used only as the value GetSuperCapADCFullScale returns.
constexpr std::int32_t kSuperCapFullScale = 670;

} // namespace

bool SDMuxStateToString(int state, String& text)
{
    // The check keeps other values from indexing past the two-entry table.
    if (state != kSDMuxInternal && state != kSDMuxExternal)
        return false;
    text = kSDMuxTexts[state];
    return true;
}

bool SDMuxStateFromString(const String& text, int& state)
{
    for (int candidate = kSDMuxInternal; candidate <= kSDMuxExternal; ++candidate) {
        if (text == kSDMuxTexts[candidate]) {
            state = candidate;
            return true;
        }
    }
    return false;
}

bool IsSDMuxAvailable() { return IsFileReadWritable(kSDMuxStatePath); }

bool GetSDMuxState(int& state)
{
    String text;
    // Both the read and an exact text match must succeed; otherwise state is untouched.
    return ReadFileToString(kSDMuxStatePath, text) && SDMuxStateFromString(text, state);
}

bool SetSDMuxState(int state)
{
    String text;
    if (!SDMuxStateToString(state, text))
        return false;
    bool written = WriteStringToFile(kSDMuxStatePath, text);
    std::this_thread::sleep_for(kSDMuxSettleTime);
    return written;
}

bool IsValidSerialNumber(const String& serialNumber)
{
    const char* text = serialNumber.GetCString();
    const size_t length = std::strlen(text);
    // "AB-12.3" passes; "AB 12" fails on the space; empty text and texts over 64 characters fail.
    if (length == 0 || length > kMaxSerialLength)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alphanumeric && std::strchr(kSerialExtraCharacters, c) == nullptr)
            return false;
    }
    return true;
}

bool SetSerialNumber(const String& serialNumber)
{
    if (!IsValidSerialNumber(serialNumber)) {
        gDebugTracer.TraceLine(1, "SetSerialNumber: refused a serial number outside the allowed characters");
        return false;
    }
    if (!MayRunBoardCommand("fw_setenv serial#"))
        return false;
    ExternalCommand command(std::vector<std::string>{"fw_setenv", "serial#", serialNumber.GetCString()}, true);
    // A tool that exits with anything but 0 has not stored the number, whatever the environment
    // held before (an older copy of the same number would otherwise read back as a success).
    return command.Execute() && command.GetExitStatus() == 0;
}

bool GetSerialNumber(String& serialNumber)
{
    // Emptied first, so every failed path hands back empty text.
    serialNumber.Empty();
    ExternalCommand command(String("fw_printenv serial#"), true);
    if (!command.Execute() || command.GetExitStatus() != 0)
        return false;
    String output = command.GetOutput();
    if (output.Find(kSerialKey) < 0)
        return false;
    // TrimLeft hands back a text of blanks unchanged; TrimRight then empties it.
    serialNumber = TrimLeft(output.Mid(static_cast<int>(std::strlen(kSerialKey))), " \t\r\n").TrimRight(" \t\r\n");
    // Returns true even for an empty value, as with output "serial#=" followed by a newline.
    return true;
}

bool ReadADCRawValue(std::int32_t& value)
{
    // Set to 0 first, so a failed read yields 0. Non-numeric text also yields 0, but returns true.
    value = 0;
    String text;
    if (!ReadFileToString(kADCValuePath, text))
        return false;
    value = static_cast<std::int32_t>(std::strtol(text.GetCString(), nullptr, 10));
    return true;
}

bool IsADCAvailable() { return IsFileReadWritable(kADCValuePath); }

std::int32_t GetSuperCapADCFullScale() { return kSuperCapFullScale; }

} // namespace VK20
} // namespace QZ
