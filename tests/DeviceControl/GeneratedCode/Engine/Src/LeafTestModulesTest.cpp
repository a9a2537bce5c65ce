// The leaf modules of the fan, IO, MAC and manual verification tests: their own parameters and the
// places in the tree each accepts.

#include "DeviceControl/GeneratedCode/Engine/Src/FanTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/IOTests.h"
#include "DeviceControl/GeneratedCode/Engine/Src/MACTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/ManualVerificationTest.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"

using namespace ModuleTest;
using QZ::RCPtr;

TEST(LeafTestModulesTest, OwnParametersClimbToTheRootAndOtherIdsAreRefusedAtEachModulesLines)
{
    const OwnParameters rows[] = {
        // name, factory, root offset, parameters, lines: set outside, set not special, device write, get, initial
        {"FanTest", Make<LFanTest>, 183, 5, 128, 166, 154, 111, 269, false},
        {"IOTests", Make<LIOTests>, 131, 7, 138, 176, 164, 121, 299, false},
        {"MACTest", Make<LMACTest>, 179, 1, 108, 146, 134, 91, 209, false},
        {"ManualVerificationTest", Make<LManualVerificationTest>, 170, 1, 120, 158, 146, 103, 221, false},
    };
    for (const OwnParameters& row : rows)
        CheckOwnParameters(row);
}

TEST(LeafTestModulesTest, EachModuleAcceptsOnlyItsPlacesInTheTree)
{
    std::vector<PlaceCase> cases = {
        {"FanTest", Make<LFanTest>, 183, ""},
        {"FanTest", Make<LFanTest>, 184, InvalidFirstParamID("FanTest", 72)},
        {"IOTests", Make<LIOTests>, 131, ""},
        {"IOTests", Make<LIOTests>, 130, InvalidFirstParamID("IOTests", 72)},
        {"MACTest", Make<LMACTest>, 179, ""},
        {"MACTest", Make<LMACTest>, 178, InvalidFirstParamID("MACTest", 72)},
        {"ManualVerificationTest", Make<LManualVerificationTest>, 119, InvalidFirstParamID("ManualVerificationTest", 84)},
        {"ManualVerificationTest", Make<LManualVerificationTest>, 0, InvalidFirstParamID("ManualVerificationTest", 84)},
    };
    // The verdicts of the LED, display, follow-finger, jog-wheel display, USB-B, clock and version tests.
    for (std::int32_t offset : {116, 117, 118, 120, 170, 176, 178})
        cases.push_back({"ManualVerificationTest", Make<LManualVerificationTest>, offset, ""});
    CheckPlaces(cases, -40); // a root below 0: the check is on the distance
}
