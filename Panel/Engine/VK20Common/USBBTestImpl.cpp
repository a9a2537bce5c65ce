/*
 * Runs the USB-B port check as one pass through RunTest. It releases hub drive mounts, switches
 * the USB multiplexer to external and confirms the switch by reading the state back, queries the
 * hub's port states, logs every port, and then grades each configured requirement with
 * MeetsRequirement. A failure at any step skips every later step up to the grading. Whatever the
 * result, the multiplexer is still moved to the after-test state and the hub drives are released
 * again.
 */
#include "Panel/Engine/VK20Common/USBBTestImpl.h"

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "Panel/Engine/VK20Common/Platform/VK20BlockDevice.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBHub.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

// The requirement list's container.
template class Array<VK20::LUSBBTestImpl::PortStatusRequirement>;

namespace VK20 {
namespace {

constexpr const char* kUSBBTestImplSourcePath = "Panel/Engine/VK20Common/USBBTestImpl";
constexpr int kLineRequirementText = 58;
constexpr int kLineRequirementCheck = 77;
constexpr int kLinePortStatus = 91;

// Indexed directly by the ConnectionRequirement value, so the order must stay NotConnected to
// DontCare, 0 to 4; None (5) has no entry.
const char* const kRequirementNames[] = {"NotConnected", "USB2Connection", "USB3Connection", "USB2orUSB3Connection",
    "DontCare"};

// On the models whose hub carries drives, their mounts are let go before and after the test.
void ReleaseHubDrives()
{
    // Other models return at once and their mounts are left untouched.
    const int model = GetDeviceModel();
    if (model != kModelPEL3 && model != kModelPEL6)
        return;
    // Walks the hub port locations as consecutive values from port 1 to port 4 inclusive, so those
    // constants must stay contiguous.
    for (int location = kBlockDeviceUSBHost0HubPort1; location <= kBlockDeviceUSBHost0HubPort4; ++location)
        UnmountBlockDevice(location);
}

} // namespace

LUSBBTestImpl::LUSBBTestImpl(const Array<PortStatusRequirement>& requirements, int muxStateAfterTest)
    : mRequirements(requirements)
    , mMuxStateAfterTest(muxStateAfterTest)
{
}

String LUSBBTestImpl::ConnectionRequirementToString(std::int32_t requirement)
{
    // The range check keeps the table index within its five entries; None and any unknown value
    // assert and come back as "None".
    if (requirement < NotConnected || requirement > DontCare) {
        LogAssertion(kUSBBTestImplSourcePath, kLineRequirementText);
        return "None";
    }
    return kRequirementNames[requirement];
}

bool LUSBBTestImpl::MeetsRequirement(std::uint32_t portStatus, std::int32_t requirement)
{
    // Port status bits: 0x01 marks a USB3 link and 0x02 a USB2 link. For example, status 0x02
    // meets USB2Connection and USB2orUSB3Connection but fails USB3Connection and NotConnected,
    // which needs the whole status to be 0.
    switch (requirement) {
    case NotConnected:
        return portStatus == 0;
    case USB2Connection:
        return (portStatus & 0x02u) != 0;
    case USB3Connection:
        return (portStatus & 0x01u) != 0;
    case USB2orUSB3Connection:
        return (portStatus & 0x03u) != 0;
    case DontCare:
        return true;
    default:
        LogAssertion(kUSBBTestImplSourcePath, kLineRequirementCheck);
        return false;
    }
}

std::uint32_t LUSBBTestImpl::PortStatus(std::uint32_t port)
{
    std::uint32_t status = 0;
    // A failed lookup asserts and the status stays 0.
    if (!USBHubStatus::GetInstance().GetPortStatus(port, status))
        LogAssertion(kUSBBTestImplSourcePath, kLinePortStatus);
    return status;
}

std::int32_t LUSBBTestImpl::RunTest()
{
    IHardwareTestCalls& calls = GetHardwareTestCalls();
    bool failed = false;
    ReleaseHubDrives();

    LogMessage("Setting USB mux to external");
    if (SetUSBMuxState(kUSBMuxExternal)) {
        LogMessage(String::Format("Waiting %d ms for SATA bridge to reset", 2000));
        // Sleep takes microseconds: 2000000 is the 2000 ms logged above.
        calls.Sleep(*this, 2000000u);
    } else {
        LogMessage("Failed to switch USB mux to external state");
        failed = true;
    }
    if (!failed) {
        LogMessage("Reading USB mux state");
        int state = 0;
        if (!GetUSBMuxState(state)) {
            LogMessage("Failed to read USB mux state");
            failed = true;
        } else if (state == kUSBMuxExternal) {
            // A further 100 ms pause once the read-back confirms the external state, before the
            // hub is queried.
            calls.Sleep(*this, 100000u);
        } else {
            LogMessage("USB mux state is not external");
            failed = true;
        }
    }
    if (!failed) {
        LogMessage("Querying hub ports status");
        // The port states below are asked for only after this read has succeeded.
        if (!USBHubStatus::GetInstance().Read()) {
            LogMessage("Failed to read ports status");
            failed = true;
        }
    }
    if (!failed) {
        String role;
        String text;
        for (std::uint32_t port = 0; port < USBHubStatus::kPortCount; ++port) {
            USBHubPortRoleToString(role, port);
            USBHubPortStatusToString(text, PortStatus(port));
            LogMessage(String::Format("Port #%d (%s) status: %s", port, role.GetCString(), text.GetCString()));
        }
        // Every requirement is graded and logged even after one has failed; failed only ever goes
        // from false to true.
        for (std::uint32_t i = 0; i < mRequirements.GetCount(); ++i) {
            const PortStatusRequirement& requirement = mRequirements.GetAt(i);
            const bool passed = MeetsRequirement(PortStatus(requirement.port), requirement.requirement);
            USBHubPortRoleToString(role, requirement.port);
            LogMessage(String::Format("Connection requirement for port #%d (%s): %s (%s)", requirement.port,
                role.GetCString(), ConnectionRequirementToString(requirement.requirement).GetCString(),
                passed ? "PASSED" : "FAILED"));
            failed = failed || !passed;
        }
    }

    // The restore runs whether or not the test failed. It switches only when the state cannot be
    // read or differs from the target; the switch's outcome does not change the result, and the 1
    // s wait follows only a successful switch.
    const int target = mMuxStateAfterTest != 0 ? kUSBMuxExternal : kUSBMuxInternal;
    int current = -1;
    if (!GetUSBMuxState(current) || current != target) {
        String text;
        USBMuxStateToString(target, text);
        LogMessage(String::Format("Setting USB mux state to %s", text.GetCString()));
        if (SetUSBMuxState(target)) {
            LogMessage("Waiting 1 second for devices to enumerate");
            calls.Sleep(*this, 1000000u);
        }
    }
    ReleaseHubDrives();
    return failed ? kResultFailed : kResultSucceeded;
}

} // namespace VK20
} // namespace QZ
