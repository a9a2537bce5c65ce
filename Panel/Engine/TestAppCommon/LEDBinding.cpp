/*
 * Builds the LED bindings whose states are set by plain MIDI messages: a two-note LED pair with
 * four looks, and a one-controller meter with twelve. Each look pairs a look index of the control
 * with the messages that produce it. The off and on looks are kept apart from the cycle looks,
 * which start at index 2.
 */
#include "Panel/Engine/TestAppCommon/LEDBinding.h"

namespace QZ {

namespace {

constexpr int kLEDBindingNoteOff = 0x80;
constexpr int kLEDBindingNoteOn = 0x90;
constexpr int kControlChange = 0xB0;
// Note-on velocity used for every lit state of a bi-colour pair.
constexpr int kLitVelocity = 2;

// ORs the channel into the status byte and keeps the low byte. For example, base 0x90, channel 15
// and note 40 give the bytes 0x9F, 40, value.
MidiMessage Channel(int base, int channel, int number, int value)
{
    return MidiMessage(static_cast<signed char>((base | channel) & 0xFF), static_cast<signed char>(number),
        static_cast<signed char>(value));
}

Array<MidiMessage> Pair(const MidiMessage& first, const MidiMessage& second)
{
    Array<MidiMessage> messages(first);
    messages.Append(second);
    return messages;
}

} // namespace

const signed char LEDBinding::kMeterLevelValues[LEDBinding::kMeterLevels] = {
    0, 127, 14, 27, 40, 53, 66, 79, 92, 105, 118, 127};

LEDBinding::Look LEDBinding::MakeLook(std::int32_t lookIndex, const Array<MidiMessage>& messages)
{
    Look look;
    look.mLookIndex = lookIndex;
    look.mMessages = messages;
    return look;
}

LEDBinding LEDBinding::CreateBiColor(const Path& controlPath, int channel, int noteA, int noteB)
{
    const MidiMessage offA = Channel(kLEDBindingNoteOff, channel, noteA, 0);
    const MidiMessage offB = Channel(kLEDBindingNoteOff, channel, noteB, 0);
    const MidiMessage onA = Channel(kLEDBindingNoteOn, channel, noteA, kLitVelocity);
    const MidiMessage onB = Channel(kLEDBindingNoteOn, channel, noteB, kLitVelocity);
    LEDBinding binding;
    binding.mControlPath = controlPath;
    binding.mOffLook = MakeLook(0, Pair(offA, offB));
    binding.mOnLook = MakeLook(1, Pair(onA, onB));
    binding.mCycleLooks.Append(MakeLook(2, Pair(onA, offB)));
    binding.mCycleLooks.Append(MakeLook(3, Pair(offA, onB)));
    return binding;
}

LEDBinding LEDBinding::CreateMeter(const Path& controlPath, int channel, int controller)
{
    LEDBinding binding;
    binding.mControlPath = controlPath;
    Look looks[kMeterLevels];
    for (int level = 0; level < kMeterLevels; ++level)
        looks[level] = MakeLook(level, Array<MidiMessage>(Channel(kControlChange, channel, controller, kMeterLevelValues[level])));
    binding.mOffLook = looks[0];
    binding.mOnLook = looks[1];
    for (int level = 2; level < kMeterLevels; ++level)
        binding.mCycleLooks.Append(looks[level]);
    return binding;
}

} // namespace QZ
