/*
 * Maps the multiplexer's two positions to and from their texts, reads the position from the sysfs
 * state file and sets it by running a generated shell script. Setting goes through
 * USBMuxStateToString first, so only 0 or 1 ever reaches the script.
 */
#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"

#include "Panel/Engine/VK20Common/Platform/ShellText.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kStateFile = "/sys/devices/platform/usb-mux/state";
constexpr const char* kSwitchScript = "\n\t\t#!/bin/sh\n\t\tvk20-usbmux-switch %s\n\t\t";
// Indexed by the state value, so the order must stay that of kUSBMuxInternal (0) and then
// kUSBMuxExternal (1).
const char* const kStateTexts[] = {"internal", "external"};

} // namespace

bool USBMuxStateToString(int state, String& text)
{
    if (state != kUSBMuxInternal && state != kUSBMuxExternal) {
        text = "unknown";
        return false;
    }
    text = kStateTexts[state];
    return true;
}

bool USBMuxStateFromString(const String& text, int& state)
{
    // Compares the text with each entry in turn; the first equal one gives its index as the state.
    for (int candidate = kUSBMuxInternal; candidate <= kUSBMuxExternal; ++candidate) {
        if (text == kStateTexts[candidate]) {
            state = candidate;
            return true;
        }
    }
    state = -1;
    return false;
}

bool ReadUSBMuxStateFile(String& text) { return ReadFileToString(kStateFile, text); }

bool GetUSBMuxState(int& state)
{
    String text;
    if (!ReadUSBMuxStateFile(text)) {
        state = -1;
        return false;
    }
    return USBMuxStateFromString(text, state);
}

bool RunUSBMuxSwitchScript(const String& stateText)
{
    // The state text reaches the script only through ShellWordFor; a script result of 0 counts as
    // success.
    String script = String::Format(kSwitchScript, ShellWordFor(stateText.GetCString()).c_str());
    gDebugTracer.TraceLine(-1, "Setting USB mux state: %s", stateText.GetCString());
    return detail::ExecuteScript(script) == 0;
}

bool SetUSBMuxState(int state)
{
    String text;
    if (!USBMuxStateToString(state, text))
        return false;
    gDebugTracer.TraceLine(-1, "Setting USB mux state to %s", text.GetCString());
    return RunUSBMuxSwitchScript(text);
}

} // namespace VK20
} // namespace QZ
