#pragma once
// The USB-B port test: moves the USB multiplexer to the USB-B port, waits for the SATA bridge to
// reset, reads every hub port's connection state over I2C, checks the chosen ports against the
// connection they must show, and puts the multiplexer where it was told to leave it.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

class LUSBBTestImpl : public LThreadedTest
{
public:
    enum ConnectionRequirement : std::int32_t
    {
        NotConnected = 0,
        USB2Connection = 1,
        USB3Connection = 2,
        USB2orUSB3Connection = 3,
        DontCare = 4,
        None = 5
    };

    struct PortStatusRequirement
    {
        std::uint32_t port = 0;
        ConnectionRequirement requirement = None;
    };

    // muxStateAfterTest: 0 leaves the multiplexer internal, anything else external.
    LUSBBTestImpl(const Array<PortStatusRequirement>& requirements, int muxStateAfterTest);

    std::int32_t RunTest() override;

    // Whether a port state meets the requirement (a value outside the table asserts and fails).
    static bool MeetsRequirement(std::uint32_t portStatus, std::int32_t requirement);
    // "NotConnected" ... "DontCare"; "None" (after an assertion) for anything else.
    static String ConnectionRequirementToString(std::int32_t requirement);

private:
    std::uint32_t PortStatus(std::uint32_t port);

    Array<PortStatusRequirement> mRequirements;
    int mMuxStateAfterTest;
};

} // namespace VK20
} // namespace QZ
