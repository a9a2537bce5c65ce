#pragma once
// The outside control of the simulated unit and board: one text command a line, answered by one
// line, through which a test drives the program on a PC as the operator and the production line's
// faults would. Owned by the simulation alone (the program never reads it); the start-up step
// opens it on a local socket (ControlSocket) and runs the commands of QZ_SIM_CONTROL_COMMANDS
// before the program starts.
//
// Commands (words apart by blanks; "-" stands for an empty control group):
//   hello                                    ok (the control is up)
//   control KIND GROUP NAME ACTION [N...]    the operator moves one control of the surface:
//       button|touch  press | release         switch  cycle (its three positions)
//       pot           sweep [FROM TO]         fader   sweep [FROM TO STEP]
//       platter       turn TRAVEL [START STEP] encoder turn STEPS
//       pad           hit [VELOCITY]
//   operate-all KIND                         every control of that kind, there and back, one after
//                                            the other as a test of its kind asks ("ok N")
//   midi DEVICE HEX...                       the device sends the bytes to the program
//   encoder DEVICE INDEX STEPS | step-encoder DEVICE STEPS | pad DEVICE INDEX
//   pointer down|move|up SOURCE X Y          a finger (source 0 to 9) on root window 0, message thread
//   power-key                                the unit's power key on the main window
//   close-window                             the main window's close box: the program ends as
//                                            it does when its window is closed on a PC
//   external-power on|off                    the super-capacitor's converter sees power come and go
//   usb-b plug|unplug                        the USB-B cable (the hub's upstream port)
//   recabling on|off | recable CONFIGURATION the operator at the audio bench
//   fault NAME [ARGS...] | heal NAME [ARGS...]   one entry of the fault table (FaultNames())
//   tool-log                                 the board tools' calls, "\n" and "\\" escaped
// Replies: "ok" or "ok TEXT" when done, "error TEXT" when refused (nothing changed then).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QZSim {

class SimulatedPC;

// What must run on the program's message thread: pointer events into root window 0 and the
// power key on the main window. The default (MessageThreadActions) posts them to the toolkit's
// message thread and waits for them; tests put their own in its place.
class IMessageThreadActions
{
public:
    enum class Pointer
    {
        Down,
        Move,
        Up
    };
    virtual ~IMessageThreadActions() = default;
    // False, with why in error, when there is no root window 0 or the message thread did not run it.
    virtual bool SendPointer(Pointer kind, unsigned source, int x, int y, std::string& error) = 0;
    virtual bool PressPowerKey(std::string& error) = 0;
    // The main window's close box (on a PC the program's exit request).
    virtual bool CloseMainWindow(std::string& error) = 0;
};

std::unique_ptr<IMessageThreadActions> MakeMessageThreadActions();

class SimulationControl
{
public:
    struct Reply
    {
        bool ok = false;
        std::string text;
        // The reply line: "ok", "ok TEXT" or "error TEXT".
        std::string Line() const;
    };

    // Acts on the parts of the simulated PC (which outlives the control).
    SimulationControl(SimulatedPC& pc, std::unique_ptr<IMessageThreadActions> messageThread);
    ~SimulationControl();
    SimulationControl(const SimulationControl&) = delete;
    SimulationControl& operator=(const SimulationControl&) = delete;

    // Runs one command line. Any thread; commands run one at a time.
    Reply Run(const std::string& line);

    // The fault table's names, in table order.
    static std::vector<std::string> FaultNames();
    // Escapes "\" and line ends so that a text fits one reply line; Unescape undoes it (the
    // control's clients use it without linking the simulation).
    static std::string Escape(const std::string& text);
    static std::string Unescape(const std::string& text)
    {
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                plain += text[i];
                continue;
            }
            const char next = text[++i];
            plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
        return plain;
    }

    struct State;

private:
    std::unique_ptr<State> mState;
};

} // namespace QZSim
