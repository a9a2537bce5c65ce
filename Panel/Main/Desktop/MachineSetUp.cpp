// The desktop build's machine step: the program on a PC runs against the simulated unit and board.
#include "Panel/Main/MachineSetUp.h"

#include "Simulation/PC/SimulatedPC.h"

std::shared_ptr<void> SetUpMachine()
{
    // Null where it must not run (it says why); the board services then refuse what would change
    // this machine.
    return std::shared_ptr<QZSim::SimulatedPC>(QZSim::SimulatedPC::SetUp());
}
