// The board build's machine step: the program runs against the real unit and board.
#include "Panel/Main/MachineSetUp.h"

std::shared_ptr<void> SetUpMachine()
{
    return nullptr;
}
