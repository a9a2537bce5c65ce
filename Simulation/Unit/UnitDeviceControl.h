#pragma once
// The unit's device-control side for the program on a PC: steers the stand-in device-control
// library that lies in the program's folder (the one the bridge loads) so that it plays a
// connected unit: the device available, one remote device, a value for each parameter of the
// model (its initial value) and every write echoed back. A part of the simulated unit; the
// library stays loaded while the part lives, so the state set here is the one the program sees.

#include "Simulation/Unit/SimulatedUnit.h"

#include <memory>
#include <string>

namespace QZSim {

class DeviceControlStandIn;

struct UnitDeviceControlSettings
{
    // The remote device's name as the library lists it.
    std::string remoteDevice = "unit-1";
    bool available = true;
    bool echoWrites = true;
};

class UnitDeviceControl : public SimulatedUnitPart
{
public:
    // Loads the stand-in from the folder (the program's folder by default) and sets it up; throws
    // std::runtime_error when no stand-in lies there.
    explicit UnitDeviceControl(const UnitDeviceControlSettings& settings = UnitDeviceControlSettings(),
        const std::string& folder = std::string());
    ~UnitDeviceControl() override;

    DeviceControlStandIn& StandIn() { return *mStandIn; }
    // The number of parameter values the stand-in holds.
    unsigned ValueCount() const { return mValueCount; }

private:
    std::unique_ptr<DeviceControlStandIn> mStandIn;
    unsigned mValueCount = 0;
};

} // namespace QZSim
