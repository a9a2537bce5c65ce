// The desktop build's machine step: the program on a PC runs against the simulated unit and board.
#include "Panel/Main/MachineSetUp.h"

#include "Simulation/PC/SimulatedPC.h"

#include <cstdlib>

std::shared_ptr<void> SetUpMachine()
{
    // The toolkit's windowing tells dark mode from the desktop's theme name, and where the display
    // does not publish one it runs gsettings. With the desktop's settings store, gsettings asks
    // for a session bus and, where none is set, now and then autolaunches one (dbus-launch and a
    // session dbus-daemon) that outlives the program. The program draws its own skin and needs
    // no desktop setting: what it starts reads settings from memory and asks for no bus.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // Null where it must not run (it says why); the board services then refuse what would change
    // this machine.
    return std::shared_ptr<QZSim::SimulatedPC>(QZSim::SimulatedPC::SetUp());
}
