/*
    The board's ALSA audio device type: the toolkit's ALSA device type with the board's own
    behaviour for its four special sound cards (two whose capture stream packs up to four channels
    into two 32-bit words per frame, two that run at twice the sample rate the program asks for),
    a poll-driven audio thread that close can wake through an eventfd, and a default buffer of 128
    samples. Included by the board build's juce_audio_devices unity file (through
    juce_linux_ALSA.cpp) and by tests after <juce_audio_devices/juce_audio_devices.h>.

    Every ALSA call goes through LinuxAlsaIo, so that tests can run the device type against an
    in-memory stand-in of the cards.
*/

#pragma once

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace juce
{

//==============================================================================
/** The ALSA calls of the device type. On the board (and on any PC) this is libasound itself;
    tests install a stand-in with setFactory(). Results follow the calls they stand for (0 or a
    count on success, a negative error code on failure).
*/
class LinuxAlsaIo
{
public:
    virtual ~LinuxAlsaIo() = default;

    // PCM handles
    virtual int pcmOpen (snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) = 0;
    virtual int pcmClose (snd_pcm_t*) = 0;
    virtual const char* pcmName (snd_pcm_t*) = 0;

    // Hardware parameters (allocated through the seam so that a stand-in keeps its own record)
    virtual snd_pcm_hw_params_t* hwParamsCreate() = 0;
    virtual void hwParamsDestroy (snd_pcm_hw_params_t*) = 0;
    virtual int hwParamsAny (snd_pcm_t*, snd_pcm_hw_params_t*) = 0;
    virtual int hwParamsTestRate (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int rate) = 0;
    virtual int hwParamsGetChannelsMin (const snd_pcm_hw_params_t*, unsigned int* value) = 0;
    virtual int hwParamsGetChannelsMax (const snd_pcm_hw_params_t*, unsigned int* value) = 0;
    virtual int hwParamsSetAccess (snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_access_t) = 0;
    virtual int hwParamsSetFormat (snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_format_t) = 0;
    virtual int hwParamsSetRateNear (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int* rate, int* dir) = 0;
    virtual int hwParamsSetChannels (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int channels) = 0;
    virtual int hwParamsSetPeriodsNear (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int* periods, int* dir) = 0;
    virtual int hwParamsSetPeriodSizeNear (snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_uframes_t* frames, int* dir) = 0;
    virtual int hwParamsApply (snd_pcm_t*, snd_pcm_hw_params_t*) = 0;
    virtual int hwParamsGetPeriodSize (const snd_pcm_hw_params_t*, snd_pcm_uframes_t* frames, int* dir) = 0;
    virtual int hwParamsGetPeriods (const snd_pcm_hw_params_t*, unsigned int* periods, int* dir) = 0;

    // Software parameters
    virtual snd_pcm_sw_params_t* swParamsCreate() = 0;
    virtual void swParamsDestroy (snd_pcm_sw_params_t*) = 0;
    virtual int swParamsCurrent (snd_pcm_t*, snd_pcm_sw_params_t*) = 0;
    virtual int swParamsGetBoundary (const snd_pcm_sw_params_t*, snd_pcm_uframes_t* boundary) = 0;
    virtual int swParamsSetAvailMin (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) = 0;
    virtual int swParamsSetPeriodEvent (snd_pcm_t*, snd_pcm_sw_params_t*, int enabled) = 0;
    virtual int swParamsSetSilenceThreshold (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) = 0;
    virtual int swParamsSetSilenceSize (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) = 0;
    virtual int swParamsSetStartThreshold (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) = 0;
    virtual int swParamsSetStopThreshold (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) = 0;
    virtual int swParamsApply (snd_pcm_t*, snd_pcm_sw_params_t*) = 0;

    // Waiting
    virtual int pollDescriptorsCount (snd_pcm_t*) = 0;
    virtual int pollDescriptors (snd_pcm_t*, struct pollfd* fds, unsigned int space) = 0;
    virtual int pollDescriptorsRevents (snd_pcm_t*, struct pollfd* fds, unsigned int count, unsigned short* revents) = 0;
    /** The system's poll(); errno tells why it failed. */
    virtual int poll (struct pollfd* fds, nfds_t count, int timeoutMs) = 0;

    // Transfer and state
    virtual snd_pcm_sframes_t avail (snd_pcm_t*) = 0;
    virtual int recover (snd_pcm_t*, int error, int silent) = 0;
    virtual snd_pcm_sframes_t forward (snd_pcm_t*, snd_pcm_uframes_t frames) = 0;
    virtual snd_pcm_sframes_t writei (snd_pcm_t*, const void* buffer, snd_pcm_uframes_t frames) = 0;
    virtual snd_pcm_sframes_t writen (snd_pcm_t*, void** buffers, snd_pcm_uframes_t frames) = 0;
    virtual snd_pcm_sframes_t readi (snd_pcm_t*, void* buffer, snd_pcm_uframes_t frames) = 0;
    virtual snd_pcm_sframes_t readn (snd_pcm_t*, void** buffers, snd_pcm_uframes_t frames) = 0;
    virtual int start (snd_pcm_t*) = 0;
    virtual int prepare (snd_pcm_t*) = 0;
    virtual int link (snd_pcm_t*, snd_pcm_t*) = 0;

    // Device enumeration
    struct PcmInfo { String name, subdeviceName; unsigned int subdevicesCount = 1; };
    struct NameHint { String name, description, ioid; };

    virtual int cardNext (int* card) = 0;
    virtual int ctlOpen (snd_ctl_t** ctl, const char* name, int mode) = 0;
    virtual int ctlClose (snd_ctl_t*) = 0;
    /** The card's id and name (snd_ctl_card_info). */
    virtual int ctlCardInfo (snd_ctl_t*, String& id, String& name) = 0;
    virtual int ctlPcmNextDevice (snd_ctl_t*, int* device) = 0;
    /** snd_ctl_pcm_info for one device, subdevice and direction; fills info on success. */
    virtual int ctlPcmInfo (snd_ctl_t*, int device, unsigned int subdevice, snd_pcm_stream_t, PcmInfo& info) = 0;
    /** The "pcm" name hints (snd_device_name_hint on all cards). */
    virtual int pcmNameHints (std::vector<NameHint>& hints) = 0;

    //==============================================================================
    using Factory = std::function<std::shared_ptr<LinuxAlsaIo>()>;

    /** Replaces libasound for the devices made from now on (an empty factory restores it). */
    static void setFactory (Factory);
    /** The calls the next device will use: the installed stand-in, or libasound. */
    static std::shared_ptr<LinuxAlsaIo> create();
};

//==============================================================================
/** The board's special cards, recognised by the exact id the PCM is opened with. */
struct ALSASpecialCards
{
    static bool isPackedCapture (const String& deviceId);
    static bool isDoubleRate (const String& deviceId);
    static bool isSpecial (const String& deviceId)   { return isPackedCapture (deviceId) || isDoubleRate (deviceId); }
};

//==============================================================================
/** One channel's 2x interpolation for a double-rate playback card: the block is zero-stuffed to
    twice its length and filtered by a 49-tap half-band low-pass whose history carries over from
    block to block. Only the taps that meet real samples are evaluated.
*/
class ALSAUpsampler
{
public:
    static constexpr int numTaps = 49;
    static constexpr int historyLength = numTaps - 1;
    static const double coefficients[numTaps];

    ALSAUpsampler();

    /** Writes 2 * numSamples outputs for numSamples inputs. */
    void process (const float* input, float* output, int numSamples);
    /** Back to the silent history a freshly opened device starts with. */
    void reset();

private:
    double taps[numTaps];          // tap j holds coefficients[48 - j]: oldest sample first
    std::vector<float> history;    // carried values, then the current block's stuffed values
};

//==============================================================================
/** One opened direction of an ALSA device (a PCM handle) with its format converter, and the
    board's capture unpacking and playback upsampling. Used by the opening thread while it sets
    the device up and by the audio thread afterwards.
*/
class ALSADevice
{
public:
    ALSADevice (const String& deviceId, bool forInput);
    ~ALSADevice();

    /** Closes the handle; called by close on a thread stuck in a blocking call. */
    void closeNow();
    bool isOpen() const noexcept    { return handle.load() != nullptr; }
    snd_pcm_t* getHandle() const noexcept   { return handle.load(); }

    bool setParameters (unsigned int sampleRate, int numChannels, int bufferSize);
    /** False only when a write error cannot be recovered. */
    bool writeToOutputDevice (AudioBuffer<float>& outputChannelBuffer, int numSamples);
    /** False when a read error cannot be recovered (nothing usable was read). */
    bool readFromInputDevice (AudioBuffer<float>& inputChannelBuffer, int numSamples);

    /** The PCM's poll descriptors plus a spare last entry for the thread's wake-up descriptor
        (empty when the PCM gave none). */
    std::vector<struct pollfd>& getPollDescriptors() noexcept   { return pollDescriptors; }

    /** Unpacks frames of a packed-capture card: two 32-bit words per frame (w0, w1) become up to
        four channels of left-aligned 32-bit samples (written as raw words into the channel buffers). */
    static void unpackPackedFrame (uint32 w0, uint32 w1, uint32* const* channels, int numChannels, int frame) noexcept;
    /** Splits a double-rate capture block of tagged words (logical channel in bits 0-1) into
        numChannels channels of numWords / 4 raw samples each. A channel whose tag is missing from
        the first four words gets silence. */
    static void demultiplexTaggedWords (const uint32* words, int numWords, uint32* const* channels, int numChannels) noexcept;

    LinuxAlsaIo& getIo() noexcept   { return *io; }

    String error;
    int bitDepth = 16, numChannelsRunning = 0, latency = 0;
    int underrunCount = 0, overrunCount = 0;

    const bool isPackedCapture, isDoubleRate;
    int requestedChannels = 0;
    snd_pcm_uframes_t periodSize = 0;

private:
    std::shared_ptr<LinuxAlsaIo> io;
    std::atomic<snd_pcm_t*> handle { nullptr };
    const String deviceId;
    const bool isInput;
    bool isInterleaved = true;
    MemoryBlock scratch;
    std::unique_ptr<AudioData::Converter> converter;
    std::vector<struct pollfd> pollDescriptors;
    AudioBuffer<float> upsampleBuffer;
    std::vector<std::unique_ptr<ALSAUpsampler>> upsamplers;

    bool failed (int errorNum);
    /** Unpacks a packed-capture block whose frames' two words sit at w0 and w1, stride words apart,
        and converts the channels; silence when fewer than two channels can take them. */
    void unpackPackedBlock (AudioBuffer<float>& inputChannelBuffer, const uint32* w0, const uint32* w1, int stride, int numFrames);
    /** Splits a double-rate card's block of tagged words into the channels and converts them. */
    void splitTaggedBlock (AudioBuffer<float>& inputChannelBuffer, const uint32* words, int numFrames);
    void convertChannelsInPlace (float* const* data, int numChannels, int numSamples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ALSADevice)
};

//==============================================================================
/** The audio thread ("Juce ALSA") of an ALSA device, and its opening and closing. */
class ALSAThread  : public Thread
{
public:
    ALSAThread (const String& inputDeviceId, const String& outputDeviceId);
    ~ALSAThread() override;

    /** Opens both directions and starts the audio thread; error holds the reason on failure. */
    void open (BigInteger inputChannels, BigInteger outputChannels, double newSampleRate, int newBufferSize);
    void close();
    void setCallback (AudioIODeviceCallback* newCallback) noexcept;
    void run() override;

    int getBitDepth() const noexcept;
    int getXRunCount() const noexcept;
    int getWakeUpDescriptor() const noexcept   { return wakeUpFd; }
    int getNumCallbacks() const noexcept       { return numCallbacks.load(); }
    ALSADevice* getInputDevice() const noexcept    { return inputDevice.get(); }
    ALSADevice* getOutputDevice() const noexcept   { return outputDevice.get(); }

    String error;
    double sampleRate = 0;
    int bufferSize = 0, outputLatency = 0, inputLatency = 0;
    BigInteger currentInputChans, currentOutputChans;

    Array<double> sampleRates;
    StringArray channelNamesOut, channelNamesIn;
    AudioIODeviceCallback* callback = nullptr;

private:
    const String inputId, outputId;
    std::unique_ptr<ALSADevice> outputDevice, inputDevice;
    std::atomic<int> numCallbacks { 0 };
    std::atomic<bool> audioIoInProgress { false };
    int wakeUpFd = -1;

    CriticalSection callbackLock;

    AudioBuffer<float> inputChannelBuffer, outputChannelBuffer;
    Array<const float*> inputChannelDataForCallback;
    Array<float*> outputChannelDataForCallback;

    unsigned int minChansOut = 0, maxChansOut = 0;
    unsigned int minChansIn = 0, maxChansIn = 0;

    bool failed (int errorNum);
    void initialiseRatesAndChannels();
    /** Opens one direction and sets it up; null, with error set, when either fails. */
    std::unique_ptr<ALSADevice> openDevice (const String& deviceId, bool forInput, int numChannels);
    /** Waits until the capture PCM has data; false when the loop should start over. */
    bool waitForCapture();
    void writeOutput();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ALSAThread)
};

//==============================================================================
class ALSAAudioIODevice  : public AudioIODevice
{
public:
    ALSAAudioIODevice (const String& deviceName, const String& deviceTypeName,
                       const String& inputDeviceId, const String& outputDeviceId);
    ~ALSAAudioIODevice() override;

    StringArray getOutputChannelNames() override;
    StringArray getInputChannelNames() override;
    Array<double> getAvailableSampleRates() override;
    Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    bool isPlaying() override;
    String getLastError() override;

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    BigInteger getActiveOutputChannels() const override;
    BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override;

    void start (AudioIODeviceCallback* callback) override;
    void stop() override;

    ALSAThread& getThread() noexcept   { return internal; }

    const String inputId, outputId;

private:
    bool isOpen_ = false, isStarted = false;
    ALSAThread internal;
};

//==============================================================================
class ALSAAudioIODeviceType  : public AudioIODeviceType
{
public:
    ALSAAudioIODeviceType (bool onlySoundcards, const String& deviceTypeName);
    ~ALSAAudioIODeviceType() override;

    void scanForDevices() override;
    StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    int getIndexOfDevice (AudioIODevice* device, bool asInput) const override;
    AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override;

    /** The ids behind getDeviceNames(), in the same order. */
    StringArray getDeviceIds (bool wantInputIds) const   { return wantInputIds ? inputIds : outputIds; }

private:
    StringArray inputNames, outputNames, inputIds, outputIds;
    bool hasScanned = false;
    const bool listOnlySoundcards;

    bool testDevice (const String& id, const String& outputName, const String& inputName);
    void addToLists (const String& id, const String& inputName, const String& outputName, bool isInput, bool isOutput);
    void enumerateAlsaSoundcards();
    void enumerateAlsaPCMDevices();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ALSAAudioIODeviceType)
};

/** Probes a device id: channel ranges of the directions asked for, and its sample rates (added to
    rates when not already there; the capture direction adds its rates only to an empty list).
    A double-rate card lists half of each hardware rate, and a special card at most 4 inputs. */
void getALSADeviceProperties (const String& deviceId,
                              unsigned int& minChansOut, unsigned int& maxChansOut,
                              unsigned int& minChansIn, unsigned int& maxChansIn,
                              Array<double>& rates, bool testOutput, bool testInput);

AudioIODeviceType* createAudioIODeviceType_ALSA_Soundcards();
AudioIODeviceType* createAudioIODeviceType_ALSA_PCMDevices();

} // namespace juce
