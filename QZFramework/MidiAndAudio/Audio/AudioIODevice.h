#pragma once
// The framework's view of audio hardware, kept apart from the toolkit's classes: a device type
// lists and creates devices, a device opens, starts and stops, and a device callback receives one
// period at a time. The one implementation is the toolkit adapter (JuceAudioDevice.h); the
// framework audio device (AudioDevice.h) is the only user.
//
// Also the names under which devices are chosen: a device is its toolkit name plus the back-end
// type that lists it. Channel selections are 64-bit masks, bit n for device channel n; bits 0 to
// 62 are usable (masks read back from the toolkit never have bit 63 set). Samples are 32-bit float,
// one buffer per channel.

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

// The back-end of a device, one per toolkit device type (found by the type's name). Values other
// than these name no type. The framework device accepts ALSA and JACK only.
enum AudioType : std::int32_t
{
    kAudioTypeASIO = 1,
    kAudioTypeWindowsAudio = 2,
    kAudioTypeDirectSound = 3,
    kAudioTypeCoreAudio = 4,
    kAudioTypeIOSAudio = 5,
    kAudioTypeALSA = 6,
    kAudioTypeJACK = 7,
    kAudioTypeAndroidAudio = 8,
};

// The toolkit type name of a back-end; the empty text for a value without one.
const char* ToolkitTypeNameOf(AudioType type) noexcept;

// A device as listings return it and creation takes it: its toolkit name and its back-end.
struct AudioDeviceID
{
    StringT<char, unsigned short> name;
    AudioType type = kAudioTypeALSA;

    AudioDeviceID() = default;
    AudioDeviceID(const StringT<char, unsigned short>& deviceName, AudioType deviceType)
        : name(deviceName)
        , type(deviceType)
    {
    }
    bool operator==(const AudioDeviceID& other) const { return type == other.type && name == other.name; }
    bool operator!=(const AudioDeviceID& other) const { return !(*this == other); }
};

// Which devices a listing returns.
enum IOCapability : std::int32_t
{
    kIOCapabilityRender = 0,  // devices with outputs
    kIOCapabilityCapture = 1, // devices with inputs
    kIOCapabilityDuplex = 2,  // input devices whose name is also an output device's
    kIOCapabilityAny = 3,     // input devices, then the output devices not listed yet
};

// What a running device calls. Not counted: the device keeps a raw pointer.
class AudioIODeviceCallback
{
public:
    virtual ~AudioIODeviceCallback() = default;
    // One period, on the toolkit's audio thread: read the inputs, fill every output channel with
    // numSamples samples.
    virtual void ProcessAudioIO(const float* const* inputChannelData, int numInputChannels,
        float* const* outputChannelData, int numOutputChannels, int numSamples) = 0;
    // The device is about to deliver its first period (on the thread that starts it).
    virtual void OnAudioDeviceStarting() = 0;
    // The device has stopped calling (on the thread that stops it).
    virtual void OnAudioDeviceStopped() = 0;
    // The device reports an error, possibly from its audio thread.
    virtual void OnAudioDeviceError(const StringT<char, unsigned short>& message) = 0;
};

// One device. Not counted: whoever gets it from a device type owns it and deletes it.
class AudioIODevice
{
public:
    using String = StringT<char, unsigned short>;

    AudioIODevice(const String& deviceName, const String& typeName)
        : mName(deviceName)
        , mTypeName(typeName)
    {
    }
    virtual ~AudioIODevice() = default;
    AudioIODevice(const AudioIODevice&) = delete;
    AudioIODevice& operator=(const AudioIODevice&) = delete;

    virtual StringArrayT<char, unsigned short> GetOutputChannelNames() = 0;
    virtual StringArrayT<char, unsigned short> GetInputChannelNames() = 0;
    virtual Array<double> GetAvailableSampleRates() = 0;
    virtual Array<int> GetAvailableBufferSizes() = 0;
    virtual int GetDefaultBufferSize() = 0;
    // The error text, empty when the device opened. bufferSizeSamples 0: the device's default.
    virtual String Open(const std::uint64_t& inputChannels, const std::uint64_t& outputChannels, double sampleRate,
        int bufferSizeSamples) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    // Stores the callback, then starts the device; the callback stays stored after Stop.
    virtual void Start(AudioIODeviceCallback* callback) = 0;
    // Once it returns, no period is being delivered or will be.
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual String GetLastError() = 0;
    virtual int GetCurrentBufferSizeSamples() = 0;
    virtual double GetCurrentSampleRate() = 0;
    virtual int GetCurrentBitDepth() = 0;
    virtual std::uint64_t GetActiveOutputChannels() = 0;
    virtual std::uint64_t GetActiveInputChannels() = 0;
    virtual int GetOutputLatencyInSamples() = 0;
    virtual int GetInputLatencyInSamples() = 0;
    virtual bool HasControlPanel() = 0;
    virtual bool ShowControlPanel() = 0;
    virtual bool SetAudioPreprocessingEnabled(bool enabled) = 0;

    const String& GetName() const { return mName; }
    const String& GetTypeName() const { return mTypeName; }

private:
    String mName;
    String mTypeName;
};

// Lists and creates devices. Not counted; deleted through its virtual destructor.
class AudioIODeviceType
{
public:
    using String = StringT<char, unsigned short>;

    explicit AudioIODeviceType(const String& typeName)
        : mTypeName(typeName)
    {
    }
    AudioIODeviceType(const AudioIODeviceType&) = delete;
    AudioIODeviceType& operator=(const AudioIODeviceType&) = delete;

    virtual void ScanForDevices() = 0;
    virtual StringArrayT<char, unsigned short> GetDeviceNames(bool wantInputNames) const = 0;
    virtual int GetDefaultDeviceIndex(bool forInput) const = 0;
    virtual int GetIndexOfDevice(AudioIODevice* device, bool asInput) const = 0;
    virtual bool HasSeparateInputsAndOutputs() const = 0;
    // A new device owned by the caller, or null.
    virtual AudioIODevice* CreateDevice(const String& outputDeviceName, const String& inputDeviceName) = 0;
    // Clears ids, then lists the devices of the back-end that have the capability.
    virtual void GetDeviceIds(AudioType type, IArray<AudioDeviceID>& ids, IOCapability capability) = 0;
    // ScanForDevices, then CreateDevice with the id's name for both directions.
    virtual AudioIODevice* CreateDevice(const AudioDeviceID& id)
    {
        ScanForDevices();
        return CreateDevice(id.name, id.name);
    }
    virtual ~AudioIODeviceType() = default;

    const String& GetTypeName() const { return mTypeName; }

private:
    String mTypeName;
};

} // namespace QZ
