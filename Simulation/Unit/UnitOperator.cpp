// The operator at the control surface and the surface's controls as the unit wires them.
#include "Simulation/Unit/UnitOperator.h"

#include <cstdlib>

namespace QZSim {

namespace {

// The 14-bit position range: 128 coarse steps times 128 fine steps gives positions 0 to 16383, and
// Turn wraps modulo this count.
constexpr int kPositions14 = 16384;

// Writes one three-byte channel message. The status byte is cut to 8 bits and both data bytes to 7
// bits, so a data value of 130 goes out as 2 rather than setting the high bit.
void Append(MidiBytes& bytes, int a, int b, int c)
{
    bytes.push_back(static_cast<unsigned char>(a & 0xFF));
    bytes.push_back(static_cast<unsigned char>(b & 0x7F));
    bytes.push_back(static_cast<unsigned char>(c & 0x7F));
}

// Splits a 14-bit position into coarse = position / 128 and fine = position % 128, sending coarse
// first. For example, 8192 gives 64 and 0, and 16383 gives 127 and 127.
void AppendPosition14(MidiBytes& bytes, int channel, int coarse, int fine, int position)
{
    Append(bytes, 0xB0 + channel, coarse, position / 128);
    Append(bytes, 0xB0 + channel, fine, position % 128);
}

// Builds the table once, in a fixed order. One name can appear under several kinds
// (encoder01FX1Select is a Button, a Touch and an Encoder), so a lookup needs the kind as well as
// the group and name.
std::vector<UnitControl> MakeControls()
{
    using K = UnitControlKind;
    std::vector<UnitControl> all;
    // number2 stays -1 for every control that uses a single note or controller. Only Fader14 and
    // Platter pass a fine controller.
    auto add = [&all](K kind, const std::string& group, const std::string& name, int channel, int number,
                      int number2 = -1) { all.push_back({kind, group, name, channel, number, number2}); };

    // Buttons (note on when pressed, note off when let go), by panel section.
    add(K::Button, "topLeftButtonGroup", "button01Mic1On", 15, 36);
    add(K::Button, "topLeftButtonGroup", "button02Mic2On", 15, 37);
    add(K::Button, "topLeftButtonGroup", "button03Talkover", 15, 35);
    add(K::Button, "topLeftButtonGroup", "button04FX1On", 4, 6);
    add(K::Button, "topLeftButtonGroup", "encoder01FX1Select", 4, 7);
    add(K::Button, "topLeftButtonGroup", "encoder02FX1Time", 4, 8);
    add(K::Button, "topRightButtonGroup", "button01Cue", 15, 16);
    add(K::Button, "topRightButtonGroup", "button02FX2On", 5, 6);
    add(K::Button, "topRightButtonGroup", "button03Eject", 15, 20);
    add(K::Button, "topRightButtonGroup", "encoder01FX2Select", 5, 7);
    add(K::Button, "topRightButtonGroup", "encoder02FX2Time", 5, 8);
    const struct
    {
        const char* name;
        int note;
    } deck[] = {{"encoder01AutoLoop", 39},      {"button01LoopIn", 37},       {"button02LoopOut", 38},
                {"button03VinylCDMode", 35},    {"button04Sync", 8},          {"button05KeyLock", 34},
                {"button06Censor", 1},          {"button07TrackBack", 4},     {"button08TrackForward", 5},
                {"button09BeatSkipBack", 6},    {"button10BeatSkipForward", 7}, {"button11Cue", 9},
                {"button12PlayPause", 10},      {"button13HotCue", 11},       {"button14Loop", 12},
                {"button15Roll", 13},           {"button16Slicer", 14},       {"button17SlipMode", 36},
                {"button18PitchDown", 29},      {"button19PitchUp", 30},      {"button20ParameterLeft", 23},
                {"button21ParameterRight", 24}, {"button22Shift", 28}};
    // The same 23 deck entries are added twice, once per player: player 0 goes on channel 2 and
    // player 1 on channel 3, which makes 46 buttons.
    for (int player = 0; player < 2; ++player)
        for (const auto& button : deck)
            add(K::Button, player == 0 ? "player1ButtonGroup" : "player2ButtonGroup", button.name, 2 + player,
                button.note);
    add(K::Button, "mixerGlobalButtonGroup", "encoder01Global", 15, 6);
    add(K::Button, "mixerGlobalButtonGroup", "button01Back", 15, 3);
    add(K::Button, "mixerGlobalButtonGroup", "button02Forward", 15, 4);
    add(K::Button, "mixerGlobalButtonGroup", "button03LoadA", 15, 1);
    add(K::Button, "mixerGlobalButtonGroup", "button04LoadB", 15, 2);
    add(K::Button, "mixerGlobalButtonGroup", "button05View", 15, 7);
    add(K::Button, "mixerGlobalButtonGroup", "button06CueSplit", 15, 11);
    add(K::Button, "mixerChannel1ButtonGroup", "button01Cue", 0, 13);
    add(K::Button, "mixerChannel2ButtonGroup", "button01Cue", 1, 13);
    // Both thru switches use note 15, and only their channel (0 or 1) tells them apart.
    add(K::ThreePositionSwitch, "frontPanelButtonGroup", "switch01Channel1Thru", 0, 15);
    add(K::ThreePositionSwitch, "frontPanelButtonGroup", "switch02Channel2Thru", 1, 15);

    // Touch sensors of the effect encoders and of the platters.
    add(K::Touch, "topLeftTouchGroup", "encoder01FX1Select", 4, 9);
    add(K::Touch, "topLeftTouchGroup", "encoder02FX1Time", 4, 10);
    add(K::Touch, "topRightTouchGroup", "encoder01FX2Select", 5, 9);
    add(K::Touch, "topRightTouchGroup", "encoder02FX2Time", 5, 10);
    // Platter touch uses note 33 and is a Touch control, separate from the Platter angle
    // controllers 55/77 on the same channel.
    add(K::Touch, "platterA", "touch", 2, 33);
    add(K::Touch, "platterB", "touch", 3, 33);

    // Pots and faders (7 bits; the pitch faders 14 bits on two controllers).
    add(K::Pot, "topLeftPotGroup", "pot06FX1WetDry", 4, 4);
    add(K::Pot, "topRightPotGroup", "pot04FX2WetDry", 5, 4);
    add(K::Pot, "player1PotGroup", "pot01StopTime", 2, 37);
    // Coarse controller 31 and fine controller 75, combined as coarse * 128 + fine.
    add(K::Fader14, "player1PotGroup", "pot02PitchFader", 2, 31, 75);
    add(K::Pot, "player2PotGroup", "pot01StopTime", 3, 37);
    add(K::Fader14, "player2PotGroup", "pot02PitchFader", 3, 31, 75);
    // The mixer index doubles as the MIDI channel, so mixer channel 1 is on channel 0 and mixer
    // channel 2 on channel 1.
    for (int mixer = 0; mixer < 2; ++mixer)
    {
        const std::string group = mixer == 0 ? "mixerChannel1PotGroup" : "mixerChannel2PotGroup";
        add(K::Pot, group, "pot01Level", mixer, 3);
        add(K::Pot, group, "pot02High", mixer, 4);
        add(K::Pot, group, "pot03Mid", mixer, 6);
        add(K::Pot, group, "pot04Low", mixer, 8);
        add(K::Pot, group, "pot05Filter", mixer, 11);
        add(K::Pot, group, "pot06Fader", mixer, 14);
    }
    // These two have an empty group, so FindUnitControl matches them only with an empty group
    // string.
    add(K::Pot, "", "pot01LeftRightFader", 15, 14);
    add(K::Pot, "", "pot02XFaderContour", 15, 26);

    // Platters (14-bit angle on two controllers).
    add(K::Platter, "platterA", "pot", 2, 55, 77);
    add(K::Platter, "platterB", "pot", 3, 55, 77);

    // Relative encoders.
    add(K::Encoder, "mixerGlobalEncoderGroup", "encoder01Global", 15, 5);
    add(K::Encoder, "topLeftEncoderGroup", "encoder01FX1Select", 4, 33);
    add(K::Encoder, "topLeftEncoderGroup", "encoder02FX1Time", 4, 34);
    add(K::Encoder, "topRightEncoderGroup", "encoder01FX2Select", 5, 33);
    add(K::Encoder, "topRightEncoderGroup", "encoder02FX2Time", 5, 34);
    add(K::Encoder, "player1EncoderGroup", "encoder01AutoLoop", 2, 32);
    add(K::Encoder, "player2EncoderGroup", "encoder01AutoLoop", 3, 32);

    // Velocity pads.
    for (int player = 0; player < 2; ++player)
        for (int pad = 0; pad < 8; ++pad)
            add(K::Pad, player == 0 ? "player1PadGroup" : "player2PadGroup", "pad0" + std::to_string(pad + 1),
                2 + player, 15 + pad);
    // The pad loop names pads pad01 to pad08 with notes 15 to 22.
    return all;
}

} // namespace

const std::vector<UnitControl>& UnitControls()
{
    // The function-local static is built on the first call only; the language makes that first
    // initialization happen once even with concurrent callers. References and pointers into it
    // stay valid for the rest of the program.
    static const std::vector<UnitControl> controls = MakeControls();
    return controls;
}

// Linear search that returns the first control whose group, name and kind all match. The pointer
// refers into the static table.
const UnitControl* FindUnitControl(const std::string& group, const std::string& name, UnitControlKind kind)
{
    for (const UnitControl& control : UnitControls())
        if (control.group == group && control.name == name && control.kind == kind)
            return &control;
    return nullptr;
}

UnitOperator::UnitOperator(UnitMidi& midi, std::string device)
    : mMidi(midi)
    , mDevice(std::move(device))
{
}

// Note on at 0x90 plus the channel, with the given velocity (0x7F by default).
MidiBytes UnitOperator::Press(const UnitControl& control, int velocity)
{
    MidiBytes bytes;
    Append(bytes, 0x90 + control.channel, control.number, velocity);
    return bytes;
}

// A release is sent either as note off (0x80) or as note on with velocity 0. The velocity byte is
// 0 in both cases.
MidiBytes UnitOperator::Release(const UnitControl& control, bool asNoteOnZero)
{
    MidiBytes bytes;
    Append(bytes, (asNoteOnZero ? 0x90 : 0x80) + control.channel, control.number, 0);
    return bytes;
}

// Three note-ons on the same note, with velocities 0, 1 and 2 in turn, making 9 bytes.
MidiBytes UnitOperator::SwitchPositions(const UnitControl& control)
{
    MidiBytes bytes;
    for (int position = 0; position < 3; ++position)
        Append(bytes, 0x90 + control.channel, control.number, position);
    return bytes;
}

// Both ends are inclusive and the direction follows from and to. 0 to 127 sends 128 messages, 127
// to 0 sends the same values in reverse, and from == to sends one.
MidiBytes UnitOperator::Sweep7(int channel, int controller, int from, int to)
{
    MidiBytes bytes;
    const int direction = to >= from ? 1 : -1;
    for (int value = from;; value += direction)
    {
        Append(bytes, 0xB0 + channel, controller, value);
        if (value == to)
            break;
    }
    return bytes;
}

MidiBytes UnitOperator::Sweep14(int channel, int coarse, int fine, int from, int to, int step)
{
    MidiBytes bytes;
    const int direction = to >= from ? 1 : -1;
    // A step of zero becomes 1, and the sign of step is ignored because the direction comes from
    // from and to. Overshoot is clamped to to, so 0 to 100 in steps of 30 sends 0, 30, 60, 90,
    // 100.
    const int stride = std::abs(step) > 0 ? std::abs(step) : 1;
    for (int position = from;; position += direction * stride)
    {
        if ((direction > 0 && position > to) || (direction < 0 && position < to))
            position = to;
        AppendPosition14(bytes, channel, coarse, fine, position);
        if (position == to)
            break;
    }
    return bytes;
}

// moved grows by stride and is clamped to |travel|, so the last position always lands exactly. A
// travel of 0 sends only start.
MidiBytes UnitOperator::Turn(int channel, int coarse, int fine, int start, int travel, int step)
{
    MidiBytes bytes;
    const int direction = travel >= 0 ? 1 : -1;
    const int stride = std::abs(step) > 0 ? std::abs(step) : 1;
    for (int moved = 0;; moved += stride)
    {
        if (moved > std::abs(travel))
            moved = std::abs(travel);
        // The double modulo keeps the result in 0..16383 for negative sums too. Start 16380,
        // travel 10, step 4 sends 16380, 0, 4, 6. Start 2, travel -5, step 5 sends 2 and then
        // 16381, since -3 % 16384 is -3 and (-3 + 16384) % 16384 is 16381.
        const int position = ((start + direction * moved) % kPositions14 + kPositions14) % kPositions14;
        AppendPosition14(bytes, channel, coarse, fine, position);
        if (moved == std::abs(travel))
            break;
    }
    return bytes;
}

MidiBytes UnitOperator::EncoderSteps(int channel, int controller, int steps, int stepSize)
{
    MidiBytes bytes;
    // The 7-bit two's complement of the step: stepSize 1 sends 1 up or 127 down, and stepSize 3
    // sends 3 or 125. A steps value of 0 sends nothing.
    const int value = steps >= 0 ? stepSize : 128 - stepSize;
    for (int i = 0; i < std::abs(steps); ++i)
        Append(bytes, 0xB0 + channel, controller, value);
    return bytes;
}

// A note on with the velocity, immediately followed by a note off with velocity 0, making 6 bytes.
MidiBytes UnitOperator::PadHit(int channel, int note, int velocity)
{
    MidiBytes bytes;
    Append(bytes, 0x90 + channel, note, velocity);
    Append(bytes, 0x80 + channel, note, 0);
    return bytes;
}

// Sends from the device name given at construction and returns whatever UnitMidi reports.
bool UnitOperator::Play(const MidiBytes& bytes, int delayMs)
{
    return mMidi.SendFromDevice(mDevice, bytes, delayMs);
}

bool UnitOperator::WaitDelivered(int timeoutMs) const
{
    return mMidi.WaitUntilDelivered(timeoutMs);
}

} // namespace QZSim
