// The program's entry: the crash report first, then what the program runs against on this machine
// (MachineSetUp.h), then the frame's run function around LApplication. Its exit code: 0 after a
// normal end, non-zero after a failed start-up; a fatal signal ends the process by that signal.
#include "Panel/Main/Application.h"
#include "Panel/Main/CrashHandler.h"
#include "Panel/Main/MachineSetUp.h"

int main(int argc, char** argv)
{
    CrashHandler::InstallCrashHandler();
    std::shared_ptr<void> machine = SetUpMachine();
    const int result = QZ::RunJuceFrameworkApp<LApplication>(argc, argv);
    machine.reset();
    return result;
}
