#pragma once
// One LED of the control surface as the LED test sees it: the on-screen control that pictures it
// (group control, then the control inside it) and, for each of its states, the look index of that
// control and the MIDI messages that put the LED into that state. The LED test view copies the
// list of bindings and steps through their looks.

#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace QZ {

struct LEDBinding
{
    using Path = StringArrayT<char, unsigned short>;

    // One state of the LED: the control's look index (0 off, 1 on, 2 and up the cycle states) and
    // the messages that set it, sent in order.
    struct Look
    {
        std::int32_t mLookIndex = 0;
        Array<MidiMessage> mMessages;
    };

    Path mControlPath;
    Look mOffLook;
    Look mOnLook;
    Array<Look> mCycleLooks;

    // The 12 levels of a meter, by look index: off, full, then ten steps up to full.
    static constexpr int kMeterLevels = 12;
    static const signed char kMeterLevelValues[kMeterLevels];

    // Two LEDs of one control (notes a and b): off both, on both, then a alone and b alone, always
    // a's message first.
    static LEDBinding CreateBiColor(const Path& controlPath, int channel, int noteA, int noteB);
    // A 12-level meter driven by one controller.
    static LEDBinding CreateMeter(const Path& controlPath, int channel, int controller);

    static Look MakeLook(std::int32_t lookIndex, const Array<MidiMessage>& messages);
};

} // namespace QZ
