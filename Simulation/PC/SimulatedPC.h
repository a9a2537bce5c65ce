#pragma once
// The program on a PC: one step that brings up a healthy simulated unit and board for the running
// program and takes them down again when it ends. The desktop build's entry makes it before the
// run function and releases it after; the board build does not link it.

#include <memory>

namespace QZSim {

class SimulatedBoard;
class SimulatedUnit;

// What the simulated unit and board play. The defaults give a healthy unit and board on which every
// test of the program passes.
struct SimulatedPCSettings
{
};

class SimulatedPC
{
public:
    // Brings up the simulated board (first, so that the unit's parts and the program find its
    // root), the system bus with the stand-in BlueZ, and the unit with its real-time audio clock.
    // Returns null, and says why on standard error, where it must not run (on the unit's board)
    // or when a part fails to start; whatever was brought up is released again then.
    static std::unique_ptr<SimulatedPC> SetUp(const SimulatedPCSettings& settings = SimulatedPCSettings());
    // Releases everything in the reverse order; the private folders are removed.
    ~SimulatedPC();
    SimulatedPC(const SimulatedPC&) = delete;
    SimulatedPC& operator=(const SimulatedPC&) = delete;

private:
    SimulatedPC();

    std::unique_ptr<SimulatedBoard> mBoard;
    std::unique_ptr<SimulatedUnit> mUnit;
};

} // namespace QZSim
