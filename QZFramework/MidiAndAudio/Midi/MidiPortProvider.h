#pragma once
// The seam between the framework's MIDI layer and the MIDI devices of the machine. Everything
// above it (the MIDI communication service, the MIDI manager's device lists) reaches MIDI devices
// only through the provider installed here; nothing above it touches the toolkit's MIDI classes or
// ALSA. The default provider is the toolkit's ALSA-sequencer MIDI (on the board and on a PC with a
// unit attached); the simulated unit installs its own provider on PCs and in tests.
//
// A provider lists device names in its own stable order, opens an input with a receiver (the
// receiver hears nothing until Start), opens an output that sends at once, and tells whether an
// open device is still connected: a device that was unplugged loses its connection, and only a
// new opening connects it again.

#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <memory>

namespace QZ {

// Receives the messages of an open input, on the provider's own input thread (never inside a
// caller's send). bytes hold one complete message; the time stamp is in seconds of the provider's
// clock.
class IMidiInputReceiver
{
public:
    virtual void OnMidiInput(const unsigned char* bytes, std::uint32_t count, double timeStampSeconds) = 0;

protected:
    ~IMidiInputReceiver() = default;
};

class IMidiInputDevice
{
public:
    // Stops delivery; no receiver call is running or starts after the destructor returns.
    virtual ~IMidiInputDevice() = default;
    virtual void Start() = 0;
    // No receiver call is running or starts after Stop returns.
    virtual void Stop() = 0;
    // Whether the connection between the device and the program still exists.
    virtual bool IsConnected() const = 0;
};

class IMidiOutputDevice
{
public:
    virtual ~IMidiOutputDevice() = default;
    // Sends the bytes at once (several messages or one long system-exclusive message go whole).
    virtual void SendNow(const unsigned char* bytes, std::uint32_t count) = 0;
    virtual bool IsConnected() const = 0;
};

class IMidiPortProvider
{
public:
    virtual ~IMidiPortProvider() = default;
    virtual StringArrayT<char, unsigned short> GetInputNames() = 0;
    virtual StringArrayT<char, unsigned short> GetOutputNames() = 0;
    // The first device of exactly that name; null when there is none or it cannot be opened.
    virtual std::unique_ptr<IMidiInputDevice> OpenInput(
        const StringT<char, unsigned short>& name, IMidiInputReceiver* receiver) = 0;
    virtual std::unique_ptr<IMidiOutputDevice> OpenOutput(const StringT<char, unsigned short>& name) = 0;
};

// The installed provider (the toolkit's until another is installed). Any thread; devices opened
// from a provider keep it alive.
std::shared_ptr<IMidiPortProvider> GetMidiPortProvider();
// Installs a provider for the whole process; null reinstalls the toolkit's. Devices already open
// stay with the provider that opened them.
void SetMidiPortProvider(std::shared_ptr<IMidiPortProvider> provider);

} // namespace QZ
