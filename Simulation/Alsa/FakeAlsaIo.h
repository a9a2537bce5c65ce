// Stand-in for the sound cards behind the ALSA device type's call seam (juce::LinuxAlsaIo): PCMs
// configured by id and direction, parameter negotiation against what each PCM accepts, capture
// data queued by the test, playback rings that fill until the test consumes them, scripted
// errors, and the card and name-hint enumeration. Called from the test's thread and from the
// device's audio thread at once, so every call takes one lock; blocking reads and writes wait on a
// condition variable that close wakes. Each handle's poll descriptor is a real eventfd, readable
// while capture data is queued, so the audio thread's poll() really waits.
//
// Writes behave like blocking ALSA writes: they fill the ring (periods x period size frames) and
// wait for the rest until the test consumes frames or closes the handle. Reads return what is
// queued, up to the frames asked for, and wait only while nothing is.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include "modules/juce_audio_devices/native/juce_linux_ALSA.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QZ::Simulation
{

class FakeAlsaIo : public juce::LinuxAlsaIo
{
public:
    /** What one PCM (an id in one direction) accepts, and the failures it scripts. */
    struct PcmConfig
    {
        std::vector<unsigned> rates { 44100, 48000, 96000 };
        unsigned minChannels = 1, maxChannels = 2;
        bool interleaved = true, nonInterleaved = true;              // access modes accepted
        std::vector<snd_pcm_format_t> formats { SND_PCM_FORMAT_S32_LE };

        int openError = 0;              // negative errno returned by pcmOpen
        int hwParamsAnyError = 0;
        int hwApplyError = 0;
        bool failPeriodQueries = false; // the period size and count getters fail
        int pollCountOverride = -1;     // pollDescriptorsCount's result when not negative
        bool failPollDescriptors = false;
        int prepareError = 0, startError = 0;
        bool autoConsume = false;       // playback writes never fill the ring
    };

    struct Card
    {
        struct Device
        {
            int device = 0;
            std::string name, subdeviceName;
            unsigned subdevices = 1;
            bool capture = false, playback = false;
        };

        int number = 0;
        std::string id, name;
        std::vector<Device> devices;
    };

    /** The negotiated state of a handle (zeros until the parameters are applied). */
    struct HwState
    {
        bool applied = false;
        snd_pcm_access_t access = SND_PCM_ACCESS_RW_INTERLEAVED;
        snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
        unsigned rate = 0, channels = 0, periods = 0;
        snd_pcm_uframes_t periodSize = 0;
    };

    struct SwState
    {
        bool applied = false;
        snd_pcm_uframes_t availMin = 0;
        int periodEvent = 0;
        snd_pcm_uframes_t silenceThreshold = 0, silenceSize = 0, startThreshold = 0, stopThreshold = 0, boundary = 0;
    };

    struct HandleState
    {
        bool exists = false, closed = false;
        int mode = 0;                   // the mode pcmOpen was given
        HwState hw;
        SwState sw;
    };

    FakeAlsaIo() = default;
    ~FakeAlsaIo() override;

    // --- configuration (before devices are made: the members are not guarded against the
    //     audio thread) ---
    /** Adds a PCM, or replaces the configuration of one already added. */
    void addPcm (std::string id, snd_pcm_stream_t stream, PcmConfig config);
    /** Adds a PCM with the default configuration. */
    void addPcm (std::string id, snd_pcm_stream_t stream);

    std::vector<Card> cards;
    std::vector<NameHint> hints;
    int hintsError = 0;                 // returned by pcmNameHints when not 0
    int linkError = 0;

    // --- data and scripted results (any thread, any time) ---
    // Scripted results belong to a PCM (id and direction) and are taken, first in first out, by
    // whichever of its handles makes the call next, so they may be queued before the device opens.
    // Naming an id never added throws std::invalid_argument.

    /** Appends raw interleaved frames to the open capture handle of the id (or to the next one
        opened when none is open) and makes its poll descriptor readable. */
    void queueCapture (const std::string& id, const void* bytes, size_t numBytes);
    /** The next read returns this negative error, before any queued data. */
    void queueReadResult (const std::string& id, int negativeError);
    /** The next write returns this negative error, writing nothing. */
    void queueWriteResult (const std::string& id, int negativeError);
    /** The next pollDescriptorsRevents reports these events (or returns it when negative). */
    void queueRevents (const std::string& id, snd_pcm_stream_t stream, int value);
    void queueAvail (const std::string& id, snd_pcm_stream_t stream, snd_pcm_sframes_t value);
    void queueRecoverResult (const std::string& id, snd_pcm_stream_t stream, int result);
    /** The next poll() returns result with errno set to errnoValue, without polling. */
    void queuePollResult (int result, int errnoValue);
    /** Drains frames from the playback ring of the id's latest handle, waking a blocked writer. */
    void consume (const std::string& id, snd_pcm_uframes_t frames);

    // --- observation (any thread) ---
    /** The latest handle opened for the id and direction. */
    HandleState state (const std::string& id, snd_pcm_stream_t stream) const;
    int openMode (const std::string& id, snd_pcm_stream_t stream) const   { return state (id, stream).mode; }
    /** Handles opened and not yet closed. */
    int openHandles() const;
    int openControls() const;

    /** What the id's latest playback handle was given (interleaved, at most 16 MiB of it). */
    std::vector<juce::uint8> playedBytes (const std::string& id) const;
    template <typename Sample>
    std::vector<Sample> playedAs (const std::string& id) const
    {
        const auto bytes = playedBytes (id);
        std::vector<Sample> samples (bytes.size() / sizeof (Sample));
        std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (Sample));
        return samples;
    }
    /** Frames written to the id's latest playback handle, counted beyond the recording limit too. */
    juce::uint64 framesWritten (const std::string& id) const;

    /** (error, silent) of every recover call on the PCM, over all its handles. */
    std::vector<std::pair<int, int>> recoveries (const std::string& id, snd_pcm_stream_t stream) const;
    std::vector<snd_pcm_uframes_t> forwards (const std::string& id, snd_pcm_stream_t stream) const;
    /** "open|prepare|start|close <id> capture|playback" and "link <id> <dir> <id> <dir>", in order. */
    std::vector<std::string> callLog() const;
    int pollCalls() const;

    /** Whether a thread waits in a write on the id's latest playback handle (or a read on its
        capture handle) now. */
    bool isBlockedInWrite (const std::string& id) const;
    bool isBlockedInRead (const std::string& id) const;
    /** Waits until that is so; false after a safety limit of many seconds. */
    bool waitForBlockedWrite (const std::string& id) const;
    bool waitForBlockedRead (const std::string& id) const;

    // --- juce::LinuxAlsaIo ---
    int pcmOpen (snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) override;
    int pcmClose (snd_pcm_t*) override;
    const char* pcmName (snd_pcm_t*) override;

    snd_pcm_hw_params_t* hwParamsCreate() override;
    void hwParamsDestroy (snd_pcm_hw_params_t*) override;
    int hwParamsAny (snd_pcm_t*, snd_pcm_hw_params_t*) override;
    int hwParamsTestRate (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int rate) override;
    int hwParamsGetChannelsMin (const snd_pcm_hw_params_t*, unsigned int* value) override;
    int hwParamsGetChannelsMax (const snd_pcm_hw_params_t*, unsigned int* value) override;
    int hwParamsSetAccess (snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_access_t) override;
    int hwParamsSetFormat (snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_format_t) override;
    int hwParamsSetRateNear (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int* rate, int* dir) override;
    int hwParamsSetChannels (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int channels) override;
    int hwParamsSetPeriodsNear (snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int* periods, int* dir) override;
    int hwParamsSetPeriodSizeNear (snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_uframes_t* frames, int* dir) override;
    int hwParamsApply (snd_pcm_t*, snd_pcm_hw_params_t*) override;
    int hwParamsGetPeriodSize (const snd_pcm_hw_params_t*, snd_pcm_uframes_t* frames, int* dir) override;
    int hwParamsGetPeriods (const snd_pcm_hw_params_t*, unsigned int* periods, int* dir) override;

    snd_pcm_sw_params_t* swParamsCreate() override;
    void swParamsDestroy (snd_pcm_sw_params_t*) override;
    int swParamsCurrent (snd_pcm_t*, snd_pcm_sw_params_t*) override;
    int swParamsGetBoundary (const snd_pcm_sw_params_t*, snd_pcm_uframes_t* boundary) override;
    int swParamsSetAvailMin (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) override;
    int swParamsSetPeriodEvent (snd_pcm_t*, snd_pcm_sw_params_t*, int enabled) override;
    int swParamsSetSilenceThreshold (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) override;
    int swParamsSetSilenceSize (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) override;
    int swParamsSetStartThreshold (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) override;
    int swParamsSetStopThreshold (snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) override;
    int swParamsApply (snd_pcm_t*, snd_pcm_sw_params_t*) override;

    int pollDescriptorsCount (snd_pcm_t*) override;
    int pollDescriptors (snd_pcm_t*, struct pollfd* fds, unsigned int space) override;
    int pollDescriptorsRevents (snd_pcm_t*, struct pollfd* fds, unsigned int count, unsigned short* revents) override;
    int poll (struct pollfd* fds, nfds_t count, int timeoutMs) override;

    snd_pcm_sframes_t avail (snd_pcm_t*) override;
    int recover (snd_pcm_t*, int error, int silent) override;
    snd_pcm_sframes_t forward (snd_pcm_t*, snd_pcm_uframes_t frames) override;
    snd_pcm_sframes_t writei (snd_pcm_t*, const void* buffer, snd_pcm_uframes_t frames) override;
    snd_pcm_sframes_t writen (snd_pcm_t*, void** buffers, snd_pcm_uframes_t frames) override;
    snd_pcm_sframes_t readi (snd_pcm_t*, void* buffer, snd_pcm_uframes_t frames) override;
    snd_pcm_sframes_t readn (snd_pcm_t*, void** buffers, snd_pcm_uframes_t frames) override;
    int start (snd_pcm_t*) override;
    int prepare (snd_pcm_t*) override;
    int link (snd_pcm_t*, snd_pcm_t*) override;

    int cardNext (int* card) override;
    int ctlOpen (snd_ctl_t** ctl, const char* name, int mode) override;
    int ctlClose (snd_ctl_t*) override;
    int ctlCardInfo (snd_ctl_t*, juce::String& id, juce::String& name) override;
    int ctlPcmNextDevice (snd_ctl_t*, int* device) override;
    int ctlPcmInfo (snd_ctl_t*, int device, unsigned int subdevice, snd_pcm_stream_t, PcmInfo& info) override;
    int pcmNameHints (std::vector<NameHint>& result) override;

private:
    struct Handle;

    // One configured PCM: its configuration, the results scripted for it and its logs.
    struct Pcm
    {
        std::string id;
        snd_pcm_stream_t stream = SND_PCM_STREAM_PLAYBACK;
        PcmConfig config;
        std::deque<int> revents, readResults, writeResults, recoverResults;
        std::deque<snd_pcm_sframes_t> avails;
        std::vector<juce::uint8> pendingCapture;     // queued while no capture handle is open
        std::vector<std::pair<int, int>> recoveries;
        std::vector<snd_pcm_uframes_t> forwards;
        Handle* latest = nullptr;
    };

    // One pcmOpen: kept until the fake is destroyed, since a blocked call may still hold it.
    struct Handle
    {
        Pcm* pcm = nullptr;
        int mode = 0, pollFd = -1;
        bool closed = false;
        HwState hw;
        SwState sw;
        std::vector<juce::uint8> capture;            // queued capture bytes, interleaved
        snd_pcm_uframes_t queued = 0;                // playback frames in the ring
        std::vector<juce::uint8> played;
        juce::uint64 framesWritten = 0;
        // Set by a thread that starts waiting in a read or write, cleared by whatever may let it
        // go on (data, consume, close...), so a test sees it blocked only while it really waits.
        bool readerBlocked = false, writerBlocked = false;
    };

    // Parameter records handed out by hwParamsCreate and swParamsCreate.
    struct HwRecord
    {
        Pcm* pcm = nullptr;                          // set by hwParamsAny
        std::vector<unsigned> rates;
        unsigned minChannels = 0, maxChannels = 0;
        bool interleaved = false, nonInterleaved = false;
        std::vector<snd_pcm_format_t> formats;
        HwState chosen;
    };

    struct Control { int card = -1; bool closed = false; };

    using Lock = std::unique_lock<std::mutex>;

    Pcm& configured (const std::string& id, snd_pcm_stream_t stream);   // throws for an id never added
    Handle* find (snd_pcm_t*) const;
    Handle* latest (const std::string& id, snd_pcm_stream_t stream) const;
    HwRecord* record (const snd_pcm_hw_params_t*) const;
    SwState* record (const snd_pcm_sw_params_t*) const;
    const Card* card (snd_ctl_t*) const;
    static size_t sampleBytes (const Handle&);
    static size_t frameBytes (const Handle&);
    static snd_pcm_uframes_t capacity (const Handle&);
    void appendCapture (Handle&, const juce::uint8* bytes, size_t numBytes);
    void takeCapture (Handle&, size_t numBytes);
    void log (const char* what, const Handle&);
    void wake (Handle&);
    snd_pcm_sframes_t read (snd_pcm_t*, snd_pcm_access_t, void* const* buffers, snd_pcm_uframes_t frames);
    snd_pcm_sframes_t write (snd_pcm_t*, snd_pcm_access_t, const void* const* buffers, snd_pcm_uframes_t frames);
    bool waitForBlocked (const std::string& id, snd_pcm_stream_t stream) const;
    /** Sets one field of a software-parameter record under the lock; -EINVAL for a foreign record. */
    template <typename Field, typename Value>
    int setSw (snd_pcm_sw_params_t*, Field SwState::* field, Value value);

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::map<std::pair<std::string, snd_pcm_stream_t>, Pcm> pcms;
    std::vector<std::unique_ptr<Handle>> handles;
    std::map<const void*, std::unique_ptr<HwRecord>> hwRecords;
    std::map<const void*, std::unique_ptr<SwState>> swRecords;
    std::vector<std::unique_ptr<Control>> controls;
    std::deque<std::pair<int, int>> pollResults;
    std::vector<std::string> calls;
    int pollCount = 0;
};

} // namespace QZ::Simulation
