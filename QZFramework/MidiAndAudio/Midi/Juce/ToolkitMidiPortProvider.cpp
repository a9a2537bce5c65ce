/*
 * Implements the MIDI port provider on the audio toolkit (JUCE) over the ALSA sequencer. Device
 * names are the toolkit's device names, with duplicate names numbered. Opening a name finds the
 * device's identifier by that name's position in the same numbered list, and wraps a toolkit input
 * or output. Input messages go straight from the toolkit's callback thread to the receiver as raw
 * bytes and seconds. Connection state comes from ALSA rather than the toolkit: a port counts as
 * connected when a sequencer client of this process subscribes to the port its identifier names.
 */
#include "QZFramework/MidiAndAudio/Midi/Juce/ToolkitMidiPortProvider.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstdio>

namespace QZ {

namespace {

// Each name is copied through its UTF-8 text, in order, so index i of the result is index i of the
// toolkit's list.
StringArrayT<char, unsigned short> ToNames(const juce::StringArray& names)
{
    StringArrayT<char, unsigned short> out;
    for (const juce::String& name : names)
        out.Append(StringT<char, unsigned short>(name.toRawUTF8()));
    return out;
}

// The names in the toolkit's order, a device name that occurs twice numbered as the toolkit's own
// name lists number it.
juce::StringArray NamesOf(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const juce::MidiDeviceInfo& device : devices)
        names.add(device.name);
    // Case is ignored and the first instance is numbered too, so two devices called "Synth" are
    // listed as "Synth (1)" and "Synth (2)", and neither as plain "Synth".
    names.appendNumbersToDuplicates(true, true);
    return names;
}

// The toolkit's identifier of the device listed under the name, or empty.
template <class Device>
juce::String IdentifierOf(const StringT<char, unsigned short>& name)
{
    const juce::Array<juce::MidiDeviceInfo> devices = Device::getAvailableDevices();
    // NamesOf yields one name per device, in device order, so the index found is the device's
    // index. The match is exact, so a plain duplicated name finds nothing.
    const int index = NamesOf(devices).indexOf(juce::String::fromUTF8(name.GetCString()));
    if (index < 0 || index >= devices.size())
        return {};
    return devices[index].identifier;
}

class ToolkitInput : public IMidiInputDevice, private juce::MidiInputCallback
{
public:
    ToolkitInput(const juce::String& identifier, IMidiInputReceiver* receiver)
        : mIdentifier(identifier)
        , mReceiver(receiver)
    {
        // The device is opened but not started; no callback arrives before Start.
        mInput = juce::MidiInput::openDevice(identifier, this);
    }
    ~ToolkitInput() override
    {
        // Stopping before the reset keeps callbacks from arriving while the device is released.
        if (mInput)
            mInput->stop();
        mInput.reset();
    }
    bool IsOpen() const { return mInput != nullptr; }
    // Start and Stop assume an open device; OpenInput hands out only open ones.
    void Start() override { mInput->start(); }
    void Stop() override { mInput->stop(); }
    bool IsConnected() const override
    {
        return IsSequencerPortSubscribedByThisProcess(mIdentifier.toRawUTF8(), true);
    }

private:
    // Runs on the toolkit's input thread; the raw bytes and the time stamp in seconds pass to the
    // receiver unchanged. The receiver is not owned.
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        mReceiver->OnMidiInput(message.getRawData(), static_cast<std::uint32_t>(message.getRawDataSize()),
            message.getTimeStamp());
    }

    juce::String mIdentifier;
    IMidiInputReceiver* mReceiver;
    std::unique_ptr<juce::MidiInput> mInput;
};

class ToolkitOutput : public IMidiOutputDevice
{
public:
    explicit ToolkitOutput(const juce::String& identifier)
        : mIdentifier(identifier)
        , mOutput(juce::MidiOutput::openDevice(identifier))
    {
    }
    bool IsOpen() const { return mOutput != nullptr; }
    void SendNow(const unsigned char* bytes, std::uint32_t count) override
    {
        // Sent at once from the calling thread, with a zero time stamp.
        mOutput->sendMessageNow(juce::MidiMessage(bytes, static_cast<int>(count), 0.0));
    }
    bool IsConnected() const override
    {
        return IsSequencerPortSubscribedByThisProcess(mIdentifier.toRawUTF8(), false);
    }

private:
    juce::String mIdentifier;
    std::unique_ptr<juce::MidiOutput> mOutput;
};

class SequencerHandle
{
public:
    // A sequencer client of its own, opened non-blocking for both directions; a failed open leaves
    // null, which the query below answers with false.
    SequencerHandle()
    {
        if (snd_seq_open(&mHandle, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            mHandle = nullptr;
    }
    ~SequencerHandle()
    {
        if (mHandle != nullptr)
            snd_seq_close(mHandle);
    }
    SequencerHandle(const SequencerHandle&) = delete;
    SequencerHandle& operator=(const SequencerHandle&) = delete;
    snd_seq_t* Get() const { return mHandle; }

private:
    snd_seq_t* mHandle = nullptr;
};

bool ClientBelongsToThisProcess(snd_seq_t* sequencer, int client)
{
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_alloca(&info);
    // A client whose information cannot be read counts as belonging to another process.
    if (snd_seq_get_any_client_info(sequencer, client, info) < 0)
        return false;
    return snd_seq_client_info_get_pid(info) == static_cast<int>(getpid());
}

} // namespace

StringArrayT<char, unsigned short> ToolkitMidiPortProvider::GetInputNames()
{
    return ToNames(NamesOf(juce::MidiInput::getAvailableDevices()));
}

StringArrayT<char, unsigned short> ToolkitMidiPortProvider::GetOutputNames()
{
    return ToNames(NamesOf(juce::MidiOutput::getAvailableDevices()));
}

std::unique_ptr<IMidiInputDevice> ToolkitMidiPortProvider::OpenInput(
    const StringT<char, unsigned short>& name, IMidiInputReceiver* receiver)
{
    const juce::String identifier = IdentifierOf<juce::MidiInput>(name);
    if (identifier.isEmpty() || receiver == nullptr)
        return nullptr;
    auto input = std::make_unique<ToolkitInput>(identifier, receiver);
    if (!input->IsOpen())
        return nullptr;
    return input;
}

std::unique_ptr<IMidiOutputDevice> ToolkitMidiPortProvider::OpenOutput(const StringT<char, unsigned short>& name)
{
    const juce::String identifier = IdentifierOf<juce::MidiOutput>(name);
    if (identifier.isEmpty())
        return nullptr;
    auto output = std::make_unique<ToolkitOutput>(identifier);
    if (!output->IsOpen())
        return nullptr;
    return output;
}

bool IsSequencerPortSubscribedByThisProcess(const char* identifier, bool deviceIsSender)
{
    int client = -1;
    int port = -1;
    char rest = 0;
    // The identifier must be exactly "client-port": "24-0" gives client 24 and port 0, while
    // "24-0x" fills rest, so sscanf returns 3 and the answer is false.
    if (identifier == nullptr || std::sscanf(identifier, "%d-%d%c", &client, &port, &rest) != 2 || client < 0
        || port < 0)
        return false;
    // A new sequencer connection for each query, closed on every return.
    SequencerHandle sequencer;
    if (sequencer.Get() == nullptr)
        return false;

    snd_seq_addr_t root;
    root.client = static_cast<unsigned char>(client);
    root.port = static_cast<unsigned char>(port);
    snd_seq_query_subscribe_t* query = nullptr;
    snd_seq_query_subscribe_alloca(&query);
    snd_seq_query_subscribe_set_root(query, &root);
    // An input device sends, so the clients reading from it are asked for; an output device
    // receives, so the clients writing to it are.
    snd_seq_query_subscribe_set_type(query, deviceIsSender ? SND_SEQ_QUERY_SUBS_READ : SND_SEQ_QUERY_SUBS_WRITE);
    snd_seq_query_subscribe_set_index(query, 0);
    // Subscribers are walked by index from 0 until the query fails past the last one. The first
    // subscriber whose client runs in this process ends the walk with true.
    while (snd_seq_query_port_subscribers(sequencer.Get(), query) >= 0) {
        const snd_seq_addr_t* peer = snd_seq_query_subscribe_get_addr(query);
        if (peer != nullptr && ClientBelongsToThisProcess(sequencer.Get(), peer->client))
            return true;
        snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
    }
    return false;
}

} // namespace QZ
