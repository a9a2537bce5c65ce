#pragma once
// The toolkit adapter: the framework's device type and device over the toolkit's audio classes.
// JuceAudioIODeviceType (type name "JuceAudio") holds the toolkit's device types, finds the one
// of a back-end by its name, lists its devices by capability and creates them; JuceAudioIODevice
// forwards every device call to the toolkit device and the toolkit's callbacks to the framework
// callback. The framework audio device (AudioDevice.h) makes one type per listing or creation.
//
// The registration point: device types registered here are placed ahead of the toolkit's own in
// every JuceAudioIODeviceType made afterwards, so a type with the toolkit name "ALSA" is found for
// the ALSA back-end before the toolkit's. Product code never registers anything; the simulated unit
// registers its simulated sound cards there, so that on a PC the program and its tests stream
// through them with the same calls as on the board.

#include "QZFramework/MidiAndAudio/Audio/AudioIODevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// Makes one toolkit device type; called for every JuceAudioIODeviceType that is made.
using ToolkitDeviceTypeFactory = std::function<std::unique_ptr<juce::AudioIODeviceType>()>;

// Registers a factory whose types go ahead of the toolkit's (and of those registered before it).
// Returns a handle for UnregisterToolkitDeviceType. Any thread; types made before are not changed.
int RegisterToolkitDeviceType(ToolkitDeviceTypeFactory factory);
void UnregisterToolkitDeviceType(int handle);

class JuceAudioIODeviceType : public QZ::AudioIODeviceType
{
public:
    JuceAudioIODeviceType();
    ~JuceAudioIODeviceType() override;

    void ScanForDevices() override;
    QZ::StringArrayT<char, unsigned short> GetDeviceNames(bool wantInputNames) const override;
    int GetDefaultDeviceIndex(bool forInput) const override;
    int GetIndexOfDevice(QZ::AudioIODevice* device, bool asInput) const override;
    bool HasSeparateInputsAndOutputs() const override;
    // Always null: devices are created by id.
    QZ::AudioIODevice* CreateDevice(const String& outputDeviceName, const String& inputDeviceName) override;
    // Throws a "Logic Error" for a capability outside 0 to 3 once the back-end's type was found.
    void GetDeviceIds(QZ::AudioType type, QZ::IArray<QZ::AudioDeviceID>& ids, QZ::IOCapability capability) override;
    QZ::AudioIODevice* CreateDevice(const QZ::AudioDeviceID& id) override;

    static constexpr const char* kSourcePath = "QZFramework/MidiAndAudio/Audio/JuceAudioDevice";
    static constexpr int kUnhandledCapabilityLine = 299;

private:
    // The first toolkit type of the back-end's name, or null.
    juce::AudioIODeviceType* FindToolkitType(QZ::AudioType type) const;

    struct Record;
    std::unique_ptr<Record> mRecord;
};

class JuceAudioIODevice : public QZ::AudioIODevice, private juce::AudioIODeviceCallback
{
public:
    // Takes over the toolkit device.
    JuceAudioIODevice(const String& deviceName, const String& typeName, juce::AudioIODevice* device);
    ~JuceAudioIODevice() override;

    QZ::StringArrayT<char, unsigned short> GetOutputChannelNames() override;
    QZ::StringArrayT<char, unsigned short> GetInputChannelNames() override;
    QZ::Array<double> GetAvailableSampleRates() override;
    QZ::Array<int> GetAvailableBufferSizes() override;
    int GetDefaultBufferSize() override;
    String Open(const std::uint64_t& inputChannels, const std::uint64_t& outputChannels, double sampleRate,
        int bufferSizeSamples) override;
    void Close() override;
    bool IsOpen() override;
    void Start(QZ::AudioIODeviceCallback* callback) override;
    void Stop() override;
    bool IsPlaying() override;
    String GetLastError() override;
    int GetCurrentBufferSizeSamples() override;
    double GetCurrentSampleRate() override;
    int GetCurrentBitDepth() override;
    std::uint64_t GetActiveOutputChannels() override;
    std::uint64_t GetActiveInputChannels() override;
    int GetOutputLatencyInSamples() override;
    int GetInputLatencyInSamples() override;
    // These three stay false and never reach the toolkit.
    bool HasControlPanel() override;
    bool ShowControlPanel() override;
    bool SetAudioPreprocessingEnabled(bool enabled) override;

private:
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
        float* const* outputChannelData, int numOutputChannels, int numSamples,
        const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError(const juce::String& errorMessage) override;

    std::unique_ptr<juce::AudioIODevice> mDevice;
    // Written by Start before the toolkit device runs (its start takes the lock the audio thread
    // calls under), so the audio thread always sees the callback of the current run.
    std::atomic<QZ::AudioIODeviceCallback*> mCallback{nullptr};
};
