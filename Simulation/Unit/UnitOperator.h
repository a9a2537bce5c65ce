#pragma once
// The operator at the simulated unit's control surface: moves its controls as a person on the
// production line does, and the control surface sends what each movement produces from the unit's
// own delivery thread (UnitMidi::SendFromDevice), one message at a time in order.
//
// The surface's controls, as the unit knows them, are in UnitControls(): every button, switch,
// touch sensor, pot, fader, platter, encoder and pad with its group, name, channel (0-15) and
// note or controllers. The unit's input side is written from its own wiring, not taken from the
// program, so the program's binding tables are checked against it.
//
// Movements (each returns the bytes it sends; Play sends them):
//   Press/Release          9c n 7F / 8c n 00 (a release may come as note on with velocity 0)
//   SwitchPositions        9c n 00, 9c n 01, 9c n 02
//   Sweep7                 Bc k v for v from one end to the other (7 bits)
//   Sweep14                coarse Bc k1 c, fine Bc k2 f for positions from one end to the other,
//                          position = coarse * 128 + fine (14 bits, as a fader counts)
//   Turn                   a platter turned by `travel` positions (negative: backwards) from
//                          `start`, across the wrap at 16383/0, in steps of `step`
//   EncoderSteps           Bc k v per step, v the two's complement of the step (01 up, 7F down)
//   PadHit                 9c n velocity, then 8c n 00

#include "Simulation/Unit/UnitMidi.h"

#include <string>
#include <vector>

namespace QZSim {

enum class UnitControlKind
{
    Button,
    ThreePositionSwitch,
    Touch,
    Pot,
    Fader14,  // coarse and fine controllers
    Platter,  // coarse and fine controllers; its touch sensor is a separate Touch control
    Encoder,
    Pad
};

struct UnitControl
{
    UnitControlKind kind;
    std::string group; // empty for a control without a group
    std::string name;
    int channel;
    int number;      // note or (coarse) controller
    int number2 = -1; // fine controller
};

// Every control of the control surface.
const std::vector<UnitControl>& UnitControls();
// The control of that group and name; null when there is none.
const UnitControl* FindUnitControl(const std::string& group, const std::string& name, UnitControlKind kind);

class UnitOperator
{
public:
    // Plays the unit's control surface (by default the unit's own).
    explicit UnitOperator(UnitMidi& midi, std::string device = kControlSurfaceName);

    static MidiBytes Press(const UnitControl& control, int velocity = 0x7F);
    static MidiBytes Release(const UnitControl& control, bool asNoteOnZero = false);
    static MidiBytes SwitchPositions(const UnitControl& control);
    static MidiBytes Sweep7(int channel, int controller, int from, int to);
    static MidiBytes Sweep14(int channel, int coarse, int fine, int from, int to, int step);
    static MidiBytes Turn(int channel, int coarse, int fine, int start, int travel, int step);
    static MidiBytes EncoderSteps(int channel, int controller, int steps, int stepSize = 1);
    static MidiBytes PadHit(int channel, int note, int velocity);

    // Sends the bytes from the control surface after delayMs; false for an unknown device.
    bool Play(const MidiBytes& bytes, int delayMs = 0);
    // Waits until the unit delivered everything it was given.
    bool WaitDelivered(int timeoutMs = 10000) const;

private:
    UnitMidi& mMidi;
    std::string mDevice;
};

} // namespace QZSim
