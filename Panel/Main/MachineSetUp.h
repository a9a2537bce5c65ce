#pragma once
// What the program runs against on this machine, brought up before the run function and released
// after it. On the unit's board: nothing, the program runs against the real unit and board. On a
// PC: the simulated unit and board (the desktop build's version of this step, Desktop/).

#include <memory>

// What was brought up (held until the program ends), or null when nothing was.
std::shared_ptr<void> SetUpMachine();
