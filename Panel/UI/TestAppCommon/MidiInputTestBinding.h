#pragma once
// The binding tables of the control-surface pages: each row ties one control of the surface to the
// label that tests it (by its name path below the page) and lists, step by step, the messages the
// control must send, plus prefixes of neighbouring controls' messages that the label ignores.
//
// A page builds its table afresh each time it binds its labels (Make...Bindings) and walks it in
// order: the row order is the order of the labels as child modules of the page, hence of their
// parameter ids. The rows come from a few builders, one per kind of control, from a MIDI channel
// (0-15, added to the status byte) and a note or controller number. No table fills the output
// lists or the encoder numbers: they stay empty and 0 (an encoder label then keeps 20 steps, mode 0).
//
//   table       rows  page module
//   platters       4  IPlattersTest      MakePlatterBindings
//   switches      68  ISwitchesTest      MakeSwitchBindings
//   pots          20  IPotsTest          MakePotBindings
//   touch          4  ITouchTest         MakeTouchBindings
//   pads          16  IPadsTest          MakePadBindings
//   encoders       7  IEncodersTest      MakeEncoderBindings
//
// Plain values; any thread (the tables are built, not shared).

#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <initializer_list>

namespace QZ {

struct MidiInputTestBinding
{
    // The label's name path: a group name and the control name, or the control name alone.
    StringArrayT<char, unsigned short> mControlNameList;
    // Element i: the messages accepted at step i (one per step in every table).
    Array<Array<MidiMessage>> mExpectedMessageSteps;
    Array<MidiMessage> mIgnorePrefixes;
    // Given to the label as its output index 1 (passed) and 0 (untested).
    Array<MidiMessage> mMidiOutMessagesWhenPassed;
    Array<MidiMessage> mMidiOutMessagesWhenUntested;
    // Encoder labels: steps each way (0: the label's default) and relative decoding mode.
    std::int32_t mEncoderRequiredSteps = 0;
    std::int32_t mEncoderEncoding = 0;
};

using MidiInputTestBindings = Array<MidiInputTestBinding>;

// Row builders; each appends one row. c: channel; n: note; k: controller.
// 9c n 7F, then 8c n 00.
void AddButtonBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n);
// 9c n 00, 9c n 01, 9c n 02 (the three positions in that order).
void AddThreePositionSwitchBinding(MidiInputTestBindings& table, const StringArray& path, int c,
                                   int n);
// The prefix Bc k (any value).
void AddPotBinding(MidiInputTestBindings& table, const StringArray& path, int c, int k);
// Bc k1 (coarse), then Bc k2 (fine).
void AddPitchFaderBinding(MidiInputTestBindings& table, const StringArray& path, int c, int k1,
                          int k2);
// Bc k1, Bc k2; ignoring each hex text of the list.
void AddPlatterRotationBinding(MidiInputTestBindings& table, const StringArray& path, int c,
                               int k1, int k2, std::initializer_list<const char*> ignoreHex);
// 9c n 7F, and 8c n 00 with the release flag; ignoring each hex text of the list.
void AddPlatterTouchBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n,
                            std::initializer_list<const char*> ignoreHex, bool release);
// 9c n 7F, 8c n 00; ignoring every controller message of channels 4 and 5 (B4, B5).
void AddTouchBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n);
// The press prefix 9c n, then 8c n 00; ignoring each hex text of the list.
void AddPadBinding(MidiInputTestBindings& table, const StringArray& path, int c, int n,
                   std::initializer_list<const char*> ignoreHex);
// The prefix Bc k.
void AddEncoderBinding(MidiInputTestBindings& table, const StringArray& path, int c, int k);

// The six tables, in row order.
MidiInputTestBindings MakePlatterBindings();
MidiInputTestBindings MakeSwitchBindings();
MidiInputTestBindings MakePotBindings();
MidiInputTestBindings MakeTouchBindings();
MidiInputTestBindings MakePadBindings();
MidiInputTestBindings MakeEncoderBindings();

extern template class Array<MidiInputTestBinding>;
// Instantiated once, by the MIDI filter that owns these arrays.
extern template class Array<Array<MidiMessage>>;

} // namespace QZ
