#pragma once
// The real MIDI port provider: the toolkit's ALSA-sequencer MIDI inputs and outputs, opened by the
// identifier the toolkit lists with each name, and a check of the sequencer subscription between
// the device's port and the program's port through libasound (the toolkit has none). Without a
// sequencer (no /dev/snd/seq) it lists no device and opens nothing.

#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"

namespace QZ {

class ToolkitMidiPortProvider : public IMidiPortProvider
{
public:
    // In the toolkit's order; names that occur twice carry the toolkit's numbering.
    StringArrayT<char, unsigned short> GetInputNames() override;
    StringArrayT<char, unsigned short> GetOutputNames() override;
    std::unique_ptr<IMidiInputDevice> OpenInput(
        const StringT<char, unsigned short>& name, IMidiInputReceiver* receiver) override;
    std::unique_ptr<IMidiOutputDevice> OpenOutput(const StringT<char, unsigned short>& name) override;
};

// Whether the sequencer port named by the toolkit's identifier ("client-port") still has a
// subscription to or from a port of this process: the device's read subscribers (deviceIsSender)
// or write subscribers. False when the identifier does not parse, the port is gone or there is no
// sequencer.
bool IsSequencerPortSubscribedByThisProcess(const char* identifier, bool deviceIsSender);

} // namespace QZ
