// The row builders and the six binding tables of the control-surface pages.
#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"

#include "Panel/UI/TestAppCommon/UIUtils.h"

namespace QZ {

// Explicit instantiation of the row array; the header declares it extern, so every other file that
// uses binding tables links against this one copy.
template class Array<MidiInputTestBinding>;

namespace {

// Status bytes for channel 0: the builders add the channel, so a note-on on channel 2 is 0x90 + 2
// = 0x92.
constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kControlChange = 0xB0;

// Only the low 8 bits are kept before narrowing, so 0x9F (159) becomes the byte 9F, and a sum
// above 0xFF wraps (0x100 would become 00).
signed char Byte(int value)
{
    return static_cast<signed char>(value & 0xFF);
}

// Two-byte form with no value byte, used for the steps that give only status and number: pots,
// encoders, pitch-fader and platter controllers, and the pad press.
MidiMessage Status(int status, int channel, int number)
{
    return MidiMessage(Byte(status + channel), Byte(number));
}

// Three-byte form for steps whose value is fixed, such as 7F for a press or 00 for a release.
MidiMessage Status(int status, int channel, int number, int value)
{
    return MidiMessage(Byte(status + channel), Byte(number), Byte(value));
}

// A new row at the end of the table, named by the path, with one message per step.
MidiInputTestBinding& AddRow(MidiInputTestBindings& table, const StringArray& path,
                             std::initializer_list<MidiMessage> steps)
{
    MidiInputTestBinding row;
    row.mControlNameList = path;
    for (const MidiMessage& step : steps)
        row.mExpectedMessageSteps.Append(Array<MidiMessage>(step));
    // Append returns the new row's index, which is cast to look the row up again.
    const QZRESULT index = table.Append(row);
    return table.GetAt(static_cast<std::uint32_t>(index));
}

// Each hex text is parsed into a message prefix. For example, "B237" gives B2 37, controller 55 on
// channel 2.
void AddIgnoreTexts(MidiInputTestBinding& row, std::initializer_list<const char*> ignoreHex)
{
    for (const char* text : ignoreHex)
        row.mIgnorePrefixes.Append(MidiMessage::FromHexString(String(text)));
}

} // namespace

void AddButtonBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n)
{
    // For example, c = 15 and n = 36 expect 9F 24 7F, then 8F 24 00.
    AddRow(table, path, {Status(kNoteOn, c, n, 0x7F), Status(kNoteOff, c, n, 0)});
}

void AddThreePositionSwitchBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n)
{
    // All three steps are note-ons of the same note, differing only in value. For channel 0 and
    // note 15 they are 90 0F 00, 90 0F 01, 90 0F 02.
    AddRow(table, path, {Status(kNoteOn, c, n, 0), Status(kNoteOn, c, n, 1), Status(kNoteOn, c, n, 2)});
}

void AddPotBinding(MidiInputTestBindings& table, const StringArray& path, int c, int k)
{
    // One step that fixes channel and controller but not the value.
    AddRow(table, path, {Status(kControlChange, c, k)});
}

void AddPitchFaderBinding(MidiInputTestBindings& table, const StringArray& path, int c, int k1, int k2)
{
    // For channel 2 with 31 and 75, the steps are B2 1F, then B2 4B.
    AddRow(table, path, {Status(kControlChange, c, k1), Status(kControlChange, c, k2)});
}

void AddPlatterRotationBinding(MidiInputTestBindings& table, const StringArray& path, int c, int k1, int k2,
                               std::initializer_list<const char*> ignoreHex)
{
    // The ignore prefixes go on the row just built.
    AddIgnoreTexts(AddRow(table, path, {Status(kControlChange, c, k1), Status(kControlChange, c, k2)}), ignoreHex);
}

void AddPlatterTouchBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n,
                            std::initializer_list<const char*> ignoreHex, bool release)
{
    // release chooses between the two-step press-and-release row and a press-only row. Both calls
    // in this file pass true.
    MidiInputTestBinding& row = release ? AddRow(table, path, {Status(kNoteOn, c, n, 0x7F), Status(kNoteOff, c, n, 0)})
                                        : AddRow(table, path, {Status(kNoteOn, c, n, 0x7F)});
    AddIgnoreTexts(row, ignoreHex);
}

void AddTouchBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n)
{
    MidiInputTestBinding& row = AddRow(table, path, {Status(kNoteOn, c, n, 0x7F), Status(kNoteOff, c, n, 0)});
    // These one-byte prefixes use fixed channels 4 and 5, whatever c is. They match every
    // controller message there, including the encoder turns that the encoder table binds on those
    // channels.
    row.mIgnorePrefixes.Append(MidiMessage(Byte(kControlChange + 4)));
    row.mIgnorePrefixes.Append(MidiMessage(Byte(kControlChange + 5)));
}

void AddPadBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n,
                   std::initializer_list<const char*> ignoreHex)
{
    // The press step leaves the velocity open, while the release must be exactly 8c n 00.
    AddIgnoreTexts(AddRow(table, path, {Status(kNoteOn, c, n), Status(kNoteOff, c, n, 0)}), ignoreHex);
}

void AddEncoderBinding(MidiInputTestBindings& table, const StringArray& path, int c, int k)
{
    AddRow(table, path, {Status(kControlChange, c, k)});
}

// Platter A is on channel 2 and B on channel 3, each with a rotation row followed by a touch row.
MidiInputTestBindings MakePlatterBindings()
{
    MidiInputTestBindings table;
    // Hex 0x21 is 33, this platter's touch note, so its note-on and note-off are ignored while the
    // rotation row is tested.
    AddPlatterRotationBinding(table, MakeControlNameList("platterA", "pot"), 2, 55, 77, {"9221", "8221"});
    // Hex 0x37 and 0x4D are 55 and 77, this platter's two rotation controllers.
    AddPlatterTouchBinding(table, MakeControlNameList("platterA", "touch"), 2, 33, {"B237", "B24D"}, true);
    AddPlatterRotationBinding(table, MakeControlNameList("platterB", "pot"), 3, 55, 77, {"9321", "8321"});
    AddPlatterTouchBinding(table, MakeControlNameList("platterB", "touch"), 3, 33, {"B337", "B34D"}, true);
    return table;
}

MidiInputTestBindings MakeSwitchBindings()
{
    struct Button
    {
        const char* name;
        int note;
    };
    MidiInputTestBindings table;
    // Appends one button row per entry, in list order, all on the given channel. Row order
    // therefore follows the lists and not the note numbers.
    auto group = [&](const char* groupName, int channel, std::initializer_list<Button> buttons) {
        for (const Button& button : buttons)
            AddButtonBinding(table, MakeControlNameList(groupName, button.name), channel, button.note);
    };
    const char* topLeft = "topLeftButtonGroup";
    // The top-left group is split across channels 15 and 4, giving six rows under one group name.
    group(topLeft, 15, {{"button01Mic1On", 36}, {"button02Mic2On", 37}, {"button03Talkover", 35}});
    group(topLeft, 4, {{"button04FX1On", 6}, {"encoder01FX1Select", 7}, {"encoder02FX1Time", 8}});
    const char* topRight = "topRightButtonGroup";
    group(topRight, 15, {{"button01Cue", 16}});
    group(topRight, 5, {{"button02FX2On", 6}});
    group(topRight, 15, {{"button03Eject", 20}});
    group(topRight, 5, {{"encoder01FX2Select", 7}, {"encoder02FX2Time", 8}});
    // The same 23 entries serve both players, so the two player groups differ only in channel: 2
    // and 3.
    const std::initializer_list<Button> player = {
        {"encoder01AutoLoop", 39},     {"button01LoopIn", 37},         {"button02LoopOut", 38},
        {"button03VinylCDMode", 35},   {"button04Sync", 8},            {"button05KeyLock", 34},
        {"button06Censor", 1},         {"button07TrackBack", 4},       {"button08TrackForward", 5},
        {"button09BeatSkipBack", 6},   {"button10BeatSkipForward", 7}, {"button11Cue", 9},
        {"button12PlayPause", 10},     {"button13HotCue", 11},         {"button14Loop", 12},
        {"button15Roll", 13},          {"button16Slicer", 14},         {"button17SlipMode", 36},
        {"button18PitchDown", 29},     {"button19PitchUp", 30},        {"button20ParameterLeft", 23},
        {"button21ParameterRight", 24}, {"button22Shift", 28}};
    group("player1ButtonGroup", 2, player);
    group("player2ButtonGroup", 3, player);
    // Seven global rows on channel 15. With 6 top-left, 5 top-right, 46 player and 2 mixer-channel
    // rows, plus the two switches below, the table holds 68 rows.
    group("mixerGlobalButtonGroup", 15,
          {{"encoder01Global", 6},
           {"button01Back", 3},
           {"button02Forward", 4},
           {"button03LoadA", 1},
           {"button04LoadB", 2},
           {"button05View", 7},
           {"button06CueSplit", 11}});
    group("mixerChannel1ButtonGroup", 0, {{"button01Cue", 13}});
    group("mixerChannel2ButtonGroup", 1, {{"button01Cue", 13}});
    AddThreePositionSwitchBinding(table, MakeControlNameList("frontPanelButtonGroup", "switch01Channel1Thru"), 0, 15);
    AddThreePositionSwitchBinding(table, MakeControlNameList("frontPanelButtonGroup", "switch02Channel2Thru"), 1, 15);
    return table;
}

MidiInputTestBindings MakePotBindings()
{
    MidiInputTestBindings table;
    AddPotBinding(table, MakeControlNameList("topLeftPotGroup", "pot06FX1WetDry"), 4, 4);
    AddPotBinding(table, MakeControlNameList("topRightPotGroup", "pot04FX2WetDry"), 5, 4);
    AddPotBinding(table, MakeControlNameList("player1PotGroup", "pot01StopTime"), 2, 37);
    AddPitchFaderBinding(table, MakeControlNameList("player1PotGroup", "pot02PitchFader"), 2, 31, 75);
    AddPotBinding(table, MakeControlNameList("player2PotGroup", "pot01StopTime"), 3, 37);
    AddPitchFaderBinding(table, MakeControlNameList("player2PotGroup", "pot02PitchFader"), 3, 31, 75);
    // The loop index doubles as the MIDI channel, so mixer channel 1 uses channel 0 and channel 2
    // uses channel 1, each with controllers 3, 4, 6, 8, 11 and 14.
    const char* mixer[] = {"mixerChannel1PotGroup", "mixerChannel2PotGroup"};
    for (int channel = 0; channel < 2; ++channel)
    {
        AddPotBinding(table, MakeControlNameList(mixer[channel], "pot01Level"), channel, 3);
        AddPotBinding(table, MakeControlNameList(mixer[channel], "pot02High"), channel, 4);
        AddPotBinding(table, MakeControlNameList(mixer[channel], "pot03Mid"), channel, 6);
        AddPotBinding(table, MakeControlNameList(mixer[channel], "pot04Low"), channel, 8);
        AddPotBinding(table, MakeControlNameList(mixer[channel], "pot05Filter"), channel, 11);
        AddPotBinding(table, MakeControlNameList(mixer[channel], "pot06Fader"), channel, 14);
    }
    // Both crossfader rows have a one-element name path with no group.
    AddPotBinding(table, MakeControlNameList("pot01LeftRightFader"), 15, 14);
    AddPotBinding(table, MakeControlNameList("pot02XFaderContour"), 15, 26);
    return table;
}

MidiInputTestBindings MakeTouchBindings()
{
    MidiInputTestBindings table;
    AddTouchBinding(table, MakeControlNameList("topLeftTouchGroup", "encoder01FX1Select"), 4, 9);
    AddTouchBinding(table, MakeControlNameList("topLeftTouchGroup", "encoder02FX1Time"), 4, 10);
    AddTouchBinding(table, MakeControlNameList("topRightTouchGroup", "encoder01FX2Select"), 5, 9);
    AddTouchBinding(table, MakeControlNameList("topRightTouchGroup", "encoder02FX2Time"), 5, 10);
    return table;
}

MidiInputTestBindings MakePadBindings()
{
    MidiInputTestBindings table;
    const char* groups[] = {"player1PadGroup", "player2PadGroup"};
    const char* pads[] = {"pad01", "pad02", "pad03", "pad04", "pad05", "pad06", "pad07", "pad08"};
    // Channel is 2 + player and note is 15 + pad. The last pad of player 2, for example, expects
    // the prefix 93 16. Both players ignore controller messages on channels 2 and 3.
    for (int player = 0; player < 2; ++player)
        for (int pad = 0; pad < 8; ++pad)
            AddPadBinding(table, MakeControlNameList(groups[player], pads[pad]), 2 + player, 15 + pad, {"B2", "B3"});
    return table;
}

MidiInputTestBindings MakeEncoderBindings()
{
    MidiInputTestBindings table;
    // Seven single-step rows; touch rows of the same encoders live in the touch table under other
    // group names.
    AddEncoderBinding(table, MakeControlNameList("mixerGlobalEncoderGroup", "encoder01Global"), 15, 5);
    AddEncoderBinding(table, MakeControlNameList("topLeftEncoderGroup", "encoder01FX1Select"), 4, 33);
    AddEncoderBinding(table, MakeControlNameList("topLeftEncoderGroup", "encoder02FX1Time"), 4, 34);
    AddEncoderBinding(table, MakeControlNameList("topRightEncoderGroup", "encoder01FX2Select"), 5, 33);
    AddEncoderBinding(table, MakeControlNameList("topRightEncoderGroup", "encoder02FX2Time"), 5, 34);
    AddEncoderBinding(table, MakeControlNameList("player1EncoderGroup", "encoder01AutoLoop"), 2, 32);
    AddEncoderBinding(table, MakeControlNameList("player2EncoderGroup", "encoder01AutoLoop"), 3, 32);
    return table;
}

} // namespace QZ
