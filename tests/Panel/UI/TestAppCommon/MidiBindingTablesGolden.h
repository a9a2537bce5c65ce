/*
 * Holds the whole binding-table dump as one raw string, so its text, spacing and row order are
 * exactly what any comparison against it sees. Each section opens with "# name count", and the
 * count equals the rows below it: 4 platters, 68 switches, 20 pots, 4 touch, 16 pads and 7
 * encoders. A row is a control path, " : ", hex entries separated by single spaces and, only where
 * the row has any, " | ignore " followed by the prefixes. Rows differ in how many entries they
 * carry: among the switches most have two, the front-panel switches three.
 */
#pragma once
// The binding tables of the control-surface pages as MidiInputTestBindingTest dumps them: one
// line per row, "path : step messages | ignore prefixes", in row order.

namespace QZTest {

// The literal starts directly at the first header, and the closing delimiter follows the newline
// of the last row, so there is no leading blank line and exactly one trailing newline. Most paths
// are "group/control", but the last two pot rows have no group part. Ignore prefixes in the touch
// and pad rows are one byte each, two hex digits; the platter rows list longer ones.
constexpr const char* kMidiBindingTablesGolden = R"(# platters 4
platterA/pot : B237 B24D | ignore 9221 8221
platterA/touch : 92217F 822100 | ignore B237 B24D
platterB/pot : B337 B34D | ignore 9321 8321
platterB/touch : 93217F 832100 | ignore B337 B34D
# switches 68
topLeftButtonGroup/button01Mic1On : 9F247F 8F2400
topLeftButtonGroup/button02Mic2On : 9F257F 8F2500
topLeftButtonGroup/button03Talkover : 9F237F 8F2300
topLeftButtonGroup/button04FX1On : 94067F 840600
topLeftButtonGroup/encoder01FX1Select : 94077F 840700
topLeftButtonGroup/encoder02FX1Time : 94087F 840800
topRightButtonGroup/button01Cue : 9F107F 8F1000
topRightButtonGroup/button02FX2On : 95067F 850600
topRightButtonGroup/button03Eject : 9F147F 8F1400
topRightButtonGroup/encoder01FX2Select : 95077F 850700
topRightButtonGroup/encoder02FX2Time : 95087F 850800
player1ButtonGroup/encoder01AutoLoop : 92277F 822700
player1ButtonGroup/button01LoopIn : 92257F 822500
player1ButtonGroup/button02LoopOut : 92267F 822600
player1ButtonGroup/button03VinylCDMode : 92237F 822300
player1ButtonGroup/button04Sync : 92087F 820800
player1ButtonGroup/button05KeyLock : 92227F 822200
player1ButtonGroup/button06Censor : 92017F 820100
player1ButtonGroup/button07TrackBack : 92047F 820400
player1ButtonGroup/button08TrackForward : 92057F 820500
player1ButtonGroup/button09BeatSkipBack : 92067F 820600
player1ButtonGroup/button10BeatSkipForward : 92077F 820700
player1ButtonGroup/button11Cue : 92097F 820900
player1ButtonGroup/button12PlayPause : 920A7F 820A00
player1ButtonGroup/button13HotCue : 920B7F 820B00
player1ButtonGroup/button14Loop : 920C7F 820C00
player1ButtonGroup/button15Roll : 920D7F 820D00
player1ButtonGroup/button16Slicer : 920E7F 820E00
player1ButtonGroup/button17SlipMode : 92247F 822400
player1ButtonGroup/button18PitchDown : 921D7F 821D00
player1ButtonGroup/button19PitchUp : 921E7F 821E00
player1ButtonGroup/button20ParameterLeft : 92177F 821700
player1ButtonGroup/button21ParameterRight : 92187F 821800
player1ButtonGroup/button22Shift : 921C7F 821C00
player2ButtonGroup/encoder01AutoLoop : 93277F 832700
player2ButtonGroup/button01LoopIn : 93257F 832500
player2ButtonGroup/button02LoopOut : 93267F 832600
player2ButtonGroup/button03VinylCDMode : 93237F 832300
player2ButtonGroup/button04Sync : 93087F 830800
player2ButtonGroup/button05KeyLock : 93227F 832200
player2ButtonGroup/button06Censor : 93017F 830100
player2ButtonGroup/button07TrackBack : 93047F 830400
player2ButtonGroup/button08TrackForward : 93057F 830500
player2ButtonGroup/button09BeatSkipBack : 93067F 830600
player2ButtonGroup/button10BeatSkipForward : 93077F 830700
player2ButtonGroup/button11Cue : 93097F 830900
player2ButtonGroup/button12PlayPause : 930A7F 830A00
player2ButtonGroup/button13HotCue : 930B7F 830B00
player2ButtonGroup/button14Loop : 930C7F 830C00
player2ButtonGroup/button15Roll : 930D7F 830D00
player2ButtonGroup/button16Slicer : 930E7F 830E00
player2ButtonGroup/button17SlipMode : 93247F 832400
player2ButtonGroup/button18PitchDown : 931D7F 831D00
player2ButtonGroup/button19PitchUp : 931E7F 831E00
player2ButtonGroup/button20ParameterLeft : 93177F 831700
player2ButtonGroup/button21ParameterRight : 93187F 831800
player2ButtonGroup/button22Shift : 931C7F 831C00
mixerGlobalButtonGroup/encoder01Global : 9F067F 8F0600
mixerGlobalButtonGroup/button01Back : 9F037F 8F0300
mixerGlobalButtonGroup/button02Forward : 9F047F 8F0400
mixerGlobalButtonGroup/button03LoadA : 9F017F 8F0100
mixerGlobalButtonGroup/button04LoadB : 9F027F 8F0200
mixerGlobalButtonGroup/button05View : 9F077F 8F0700
mixerGlobalButtonGroup/button06CueSplit : 9F0B7F 8F0B00
mixerChannel1ButtonGroup/button01Cue : 900D7F 800D00
mixerChannel2ButtonGroup/button01Cue : 910D7F 810D00
frontPanelButtonGroup/switch01Channel1Thru : 900F00 900F01 900F02
frontPanelButtonGroup/switch02Channel2Thru : 910F00 910F01 910F02
# pots 20
topLeftPotGroup/pot06FX1WetDry : B404
topRightPotGroup/pot04FX2WetDry : B504
player1PotGroup/pot01StopTime : B225
player1PotGroup/pot02PitchFader : B21F B24B
player2PotGroup/pot01StopTime : B325
player2PotGroup/pot02PitchFader : B31F B34B
mixerChannel1PotGroup/pot01Level : B003
mixerChannel1PotGroup/pot02High : B004
mixerChannel1PotGroup/pot03Mid : B006
mixerChannel1PotGroup/pot04Low : B008
mixerChannel1PotGroup/pot05Filter : B00B
mixerChannel1PotGroup/pot06Fader : B00E
mixerChannel2PotGroup/pot01Level : B103
mixerChannel2PotGroup/pot02High : B104
mixerChannel2PotGroup/pot03Mid : B106
mixerChannel2PotGroup/pot04Low : B108
mixerChannel2PotGroup/pot05Filter : B10B
mixerChannel2PotGroup/pot06Fader : B10E
pot01LeftRightFader : BF0E
pot02XFaderContour : BF1A
# touch 4
topLeftTouchGroup/encoder01FX1Select : 94097F 840900 | ignore B4 B5
topLeftTouchGroup/encoder02FX1Time : 940A7F 840A00 | ignore B4 B5
topRightTouchGroup/encoder01FX2Select : 95097F 850900 | ignore B4 B5
topRightTouchGroup/encoder02FX2Time : 950A7F 850A00 | ignore B4 B5
# pads 16
player1PadGroup/pad01 : 920F 820F00 | ignore B2 B3
player1PadGroup/pad02 : 9210 821000 | ignore B2 B3
player1PadGroup/pad03 : 9211 821100 | ignore B2 B3
player1PadGroup/pad04 : 9212 821200 | ignore B2 B3
player1PadGroup/pad05 : 9213 821300 | ignore B2 B3
player1PadGroup/pad06 : 9214 821400 | ignore B2 B3
player1PadGroup/pad07 : 9215 821500 | ignore B2 B3
player1PadGroup/pad08 : 9216 821600 | ignore B2 B3
player2PadGroup/pad01 : 930F 830F00 | ignore B2 B3
player2PadGroup/pad02 : 9310 831000 | ignore B2 B3
player2PadGroup/pad03 : 9311 831100 | ignore B2 B3
player2PadGroup/pad04 : 9312 831200 | ignore B2 B3
player2PadGroup/pad05 : 9313 831300 | ignore B2 B3
player2PadGroup/pad06 : 9314 831400 | ignore B2 B3
player2PadGroup/pad07 : 9315 831500 | ignore B2 B3
player2PadGroup/pad08 : 9316 831600 | ignore B2 B3
# encoders 7
mixerGlobalEncoderGroup/encoder01Global : BF05
topLeftEncoderGroup/encoder01FX1Select : B421
topLeftEncoderGroup/encoder02FX1Time : B422
topRightEncoderGroup/encoder01FX2Select : B521
topRightEncoderGroup/encoder02FX2Time : B522
player1EncoderGroup/encoder01AutoLoop : B220
player2EncoderGroup/encoder01AutoLoop : B320
)";

} // namespace QZTest
