/*
    The board's ALSA audio device type (see juce_linux_ALSA.h). Compiled inside the toolkit's
    juce_audio_devices unity file, after <alsa/asoundlib.h>.
*/

#include "juce_linux_ALSA.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace juce
{

namespace ALSAConstants
{
    // Matched by exact string comparison in isPackedCapture. Capture from these devices arrives as
    // two 32-bit words per frame, which readFromInputDevice unpacks into up to four channels. An
    // id that names the same card another way does not match.
    static const char* const packedCaptureIds[] = { "hw:CARD=KU80,DEV=0", "hw:CARD=WT63,DEV=0" };
    // Matched by exact string comparison in isDoubleRate. These devices run at twice the program's
    // rate: probed rates are listed halved, setParameters doubles the rate and period it asks for,
    // playback goes through ALSAUpsampler, and capture is split from tagged words.
    static const char* const doubleRateIds[]    = { "hw:CARD=WT62,DEV=0", "hw:CARD=WY70,DEV=0" };

    // The name the audio thread runs under, passed to the Thread base in the ALSAThread
    // constructor.
    static const char* const threadName = "Juce ALSA";
    // The priority open passes to startThread.
    constexpr auto threadPriority = Thread::Priority::high;

    // The rates a device is probed for, in this order.
    static const unsigned int ratesToTry[] = { 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };

    // getDeviceNumChannels caps the reported maximum at this value and pulls the minimum down to
    // it. This keeps channel name lists and channel masks small.
    constexpr unsigned int maxProbedChannels = 32;    // virtual devices report thousands
    // getALSADeviceProperties replaces the probed input maximum of a special card with this count,
    // whatever the hardware reported. It matches the four channels that unpackPackedFrame and
    // demultiplexTaggedWords can fill.
    constexpr unsigned int maxSpecialInputs  = 4;
    // Special capture opens at most this many hardware channels, and unpacking produces the rest.
    // For example, asking for 4 capture channels opens 2 on the hardware, while requestedChannels
    // stays 4.
    constexpr unsigned int maxSpecialHardwareInputs = 2;
    // Only the starting request for hwParamsSetPeriodsNear. The hardware may settle on another
    // count, and setParameters reads the real count back for the latency and the wake-up
    // threshold.
    constexpr unsigned int periodsToAsk = 4;
    // Used by getDefaultBufferSize, and by open when it is given a size of zero or less.
    constexpr int defaultBufferSize = 128;
    // With a period of 128 frames, writeToOutputDevice skips ahead once more than 448 frames (128
    // × 3.5) are free.
    constexpr double skipAheadPeriods = 3.5;          // free playback space that triggers a skip
    // How long close waits for the audio thread before it decides the thread is stuck in a read or
    // write and closes the handles under it.
    constexpr int closeWaitMs = 400;
    // The timeout close passes to stopThread after the wake-up and any forced handle close.
    constexpr int stopThreadTimeoutMs = 3000;
    // Keeps the upper 24 bits of a 32-bit word and clears the low byte. That byte carries the
    // channel tag in tagged capture, and unpackPackedFrame uses the same mask.
    constexpr uint32 lowByteMask = 0xffffff00u;
}

//==============================================================================
namespace
{
    /** libasound itself. */
    class LibasoundIo final : public LinuxAlsaIo
    {
    public:
        // Each member forwards to the libasound call of the same purpose and returns its result
        // unchanged, so negative results are the errno-style codes libasound gives.
        // LinuxAlsaIo::setFactory lets another implementation stand in for this one.
        int pcmOpen (snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) override   { return snd_pcm_open (pcm, name, stream, mode); }
        int pcmClose (snd_pcm_t* pcm) override                  { return snd_pcm_close (pcm); }
        const char* pcmName (snd_pcm_t* pcm) override           { return snd_pcm_name (pcm); }

        // Returns null when the allocation fails, instead of an error code. ScopedHwParams holders
        // check for null before using the result.
        snd_pcm_hw_params_t* hwParamsCreate() override
        {
            snd_pcm_hw_params_t* p = nullptr;
            return snd_pcm_hw_params_malloc (&p) == 0 ? p : nullptr;
        }

        // Accepts null, so a ScopedHwParams whose creation failed can still be destroyed without a
        // check.
        void hwParamsDestroy (snd_pcm_hw_params_t* p) override  { if (p != nullptr) snd_pcm_hw_params_free (p); }
        int hwParamsAny (snd_pcm_t* pcm, snd_pcm_hw_params_t* p) override                         { return snd_pcm_hw_params_any (pcm, p); }
        // Tests an exact rate (direction 0) and changes nothing in the parameters.
        // getDeviceSampleRates counts only a result of 0 as supported.
        int hwParamsTestRate (snd_pcm_t* pcm, snd_pcm_hw_params_t* p, unsigned int rate) override  { return snd_pcm_hw_params_test_rate (pcm, p, rate, 0); }
        int hwParamsGetChannelsMin (const snd_pcm_hw_params_t* p, unsigned int* v) override       { return snd_pcm_hw_params_get_channels_min (p, v); }
        int hwParamsGetChannelsMax (const snd_pcm_hw_params_t* p, unsigned int* v) override       { return snd_pcm_hw_params_get_channels_max (p, v); }
        int hwParamsSetAccess (snd_pcm_t* pcm, snd_pcm_hw_params_t* p, snd_pcm_access_t a) override   { return snd_pcm_hw_params_set_access (pcm, p, a); }
        int hwParamsSetFormat (snd_pcm_t* pcm, snd_pcm_hw_params_t* p, snd_pcm_format_t f) override   { return snd_pcm_hw_params_set_format (pcm, p, f); }
        // Writes back the rate actually chosen. The direction pointer may be null, and
        // setParameters passes null.
        int hwParamsSetRateNear (snd_pcm_t* pcm, snd_pcm_hw_params_t* p, unsigned int* r, int* d) override  { return snd_pcm_hw_params_set_rate_near (pcm, p, r, d); }
        int hwParamsSetChannels (snd_pcm_t* pcm, snd_pcm_hw_params_t* p, unsigned int c) override  { return snd_pcm_hw_params_set_channels (pcm, p, c); }
        int hwParamsSetPeriodsNear (snd_pcm_t* pcm, snd_pcm_hw_params_t* p, unsigned int* n, int* d) override  { return snd_pcm_hw_params_set_periods_near (pcm, p, n, d); }
        int hwParamsSetPeriodSizeNear (snd_pcm_t* pcm, snd_pcm_hw_params_t* p, snd_pcm_uframes_t* f, int* d) override  { return snd_pcm_hw_params_set_period_size_near (pcm, p, f, d); }
        // Installs the narrowed hardware configuration on the PCM. Before this call, every set
        // call only restricts the configuration space.
        int hwParamsApply (snd_pcm_t* pcm, snd_pcm_hw_params_t* p) override                       { return snd_pcm_hw_params (pcm, p); }
        int hwParamsGetPeriodSize (const snd_pcm_hw_params_t* p, snd_pcm_uframes_t* f, int* d) override  { return snd_pcm_hw_params_get_period_size (p, f, d); }
        int hwParamsGetPeriods (const snd_pcm_hw_params_t* p, unsigned int* n, int* d) override   { return snd_pcm_hw_params_get_periods (p, n, d); }

        // Same contract as hwParamsCreate: null on allocation failure.
        snd_pcm_sw_params_t* swParamsCreate() override
        {
            snd_pcm_sw_params_t* p = nullptr;
            return snd_pcm_sw_params_malloc (&p) == 0 ? p : nullptr;
        }

        void swParamsDestroy (snd_pcm_sw_params_t* p) override  { if (p != nullptr) snd_pcm_sw_params_free (p); }
        int swParamsCurrent (snd_pcm_t* pcm, snd_pcm_sw_params_t* p) override                     { return snd_pcm_sw_params_current (pcm, p); }
        // The boundary is the largest frame position libasound wraps at. setParameters uses it as
        // the silence size and the stop threshold.
        int swParamsGetBoundary (const snd_pcm_sw_params_t* p, snd_pcm_uframes_t* b) override     { return snd_pcm_sw_params_get_boundary (p, b); }
        int swParamsSetAvailMin (snd_pcm_t* pcm, snd_pcm_sw_params_t* p, snd_pcm_uframes_t v) override         { return snd_pcm_sw_params_set_avail_min (pcm, p, v); }
        int swParamsSetPeriodEvent (snd_pcm_t* pcm, snd_pcm_sw_params_t* p, int v) override                    { return snd_pcm_sw_params_set_period_event (pcm, p, v); }
        int swParamsSetSilenceThreshold (snd_pcm_t* pcm, snd_pcm_sw_params_t* p, snd_pcm_uframes_t v) override { return snd_pcm_sw_params_set_silence_threshold (pcm, p, v); }
        int swParamsSetSilenceSize (snd_pcm_t* pcm, snd_pcm_sw_params_t* p, snd_pcm_uframes_t v) override      { return snd_pcm_sw_params_set_silence_size (pcm, p, v); }
        int swParamsSetStartThreshold (snd_pcm_t* pcm, snd_pcm_sw_params_t* p, snd_pcm_uframes_t v) override   { return snd_pcm_sw_params_set_start_threshold (pcm, p, v); }
        int swParamsSetStopThreshold (snd_pcm_t* pcm, snd_pcm_sw_params_t* p, snd_pcm_uframes_t v) override    { return snd_pcm_sw_params_set_stop_threshold (pcm, p, v); }
        int swParamsApply (snd_pcm_t* pcm, snd_pcm_sw_params_t* p) override                       { return snd_pcm_sw_params (pcm, p); }

        int pollDescriptorsCount (snd_pcm_t* pcm) override      { return snd_pcm_poll_descriptors_count (pcm); }
        int pollDescriptors (snd_pcm_t* pcm, struct pollfd* fds, unsigned int space) override   { return snd_pcm_poll_descriptors (pcm, fds, space); }
        int pollDescriptorsRevents (snd_pcm_t* pcm, struct pollfd* fds, unsigned int n, unsigned short* r) override  { return snd_pcm_poll_descriptors_revents (pcm, fds, n, r); }
        // Polling goes through the interface too, so a substitute implementation can pace
        // waitForCapture without real descriptors.
        int poll (struct pollfd* fds, nfds_t count, int timeoutMs) override   { return ::poll (fds, count, timeoutMs); }

        // Negative on an xrun or other error. Callers pass that code to recover.
        snd_pcm_sframes_t avail (snd_pcm_t* pcm) override       { return snd_pcm_avail (pcm); }
        int recover (snd_pcm_t* pcm, int err, int silent) override   { return snd_pcm_recover (pcm, err, silent); }
        // Moves the application pointer ahead without writing samples. writeToOutputDevice uses it
        // to drop backlog after a stall.
        snd_pcm_sframes_t forward (snd_pcm_t* pcm, snd_pcm_uframes_t frames) override   { return snd_pcm_forward (pcm, frames); }
        snd_pcm_sframes_t writei (snd_pcm_t* pcm, const void* b, snd_pcm_uframes_t n) override   { return snd_pcm_writei (pcm, b, n); }
        snd_pcm_sframes_t writen (snd_pcm_t* pcm, void** b, snd_pcm_uframes_t n) override        { return snd_pcm_writen (pcm, b, n); }
        snd_pcm_sframes_t readi (snd_pcm_t* pcm, void* b, snd_pcm_uframes_t n) override          { return snd_pcm_readi (pcm, b, n); }
        snd_pcm_sframes_t readn (snd_pcm_t* pcm, void** b, snd_pcm_uframes_t n) override         { return snd_pcm_readn (pcm, b, n); }
        int start (snd_pcm_t* pcm) override                     { return snd_pcm_start (pcm); }
        int prepare (snd_pcm_t* pcm) override                   { return snd_pcm_prepare (pcm); }
        // Links two streams so that starting or preparing one acts on both.
        int link (snd_pcm_t* a, snd_pcm_t* b) override          { return snd_pcm_link (a, b); }

        // Moves to the next card index and sets it to -1 after the last card.
        // enumerateAlsaSoundcards stops on that -1.
        int cardNext (int* card) override                       { return snd_card_next (card); }
        int ctlOpen (snd_ctl_t** ctl, const char* name, int mode) override   { return snd_ctl_open (ctl, name, mode); }
        int ctlClose (snd_ctl_t* ctl) override                  { return snd_ctl_close (ctl); }

        // The info block is allocated on the stack and freed when this returns. id and name are
        // written only when the query succeeds and are left untouched otherwise.
        int ctlCardInfo (snd_ctl_t* ctl, String& id, String& name) override
        {
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_alloca (&info);
            const int result = snd_ctl_card_info (ctl, info);

            if (result >= 0)
            {
                id = String::fromUTF8 (snd_ctl_card_info_get_id (info));
                name = String::fromUTF8 (snd_ctl_card_info_get_name (info));
            }

            return result;
        }

        int ctlPcmNextDevice (snd_ctl_t* ctl, int* device) override   { return snd_ctl_pcm_next_device (ctl, device); }

        // out is filled only on success. enumerateAlsaSoundcards reuses one PcmInfo for the
        // capture query and the playback query, so when both succeed the playback values are the
        // ones left.
        int ctlPcmInfo (snd_ctl_t* ctl, int device, unsigned int subdevice, snd_pcm_stream_t stream, PcmInfo& out) override
        {
            snd_pcm_info_t* info = nullptr;
            snd_pcm_info_alloca (&info);
            snd_pcm_info_set_device (info, (unsigned int) device);
            snd_pcm_info_set_subdevice (info, subdevice);
            snd_pcm_info_set_stream (info, stream);
            const int result = snd_ctl_pcm_info (ctl, info);

            if (result >= 0)
            {
                out.name = String::fromUTF8 (snd_pcm_info_get_name (info));
                out.subdeviceName = String::fromUTF8 (snd_pcm_info_get_subdevice_name (info));
                out.subdevicesCount = snd_pcm_info_get_subdevices_count (info);
            }

            return result;
        }

        // Asks for the hints of every card (-1) in the pcm interface. The result is a
        // null-terminated array whose strings are copied into hints before the array is freed.
        int pcmNameHints (std::vector<NameHint>& hints) override
        {
            void** raw = nullptr;
            const int result = snd_device_name_hint (-1, "pcm", &raw);

            if (result != 0)
                return result;

            for (auto** h = raw; *h != nullptr; ++h)
                hints.push_back ({ hintToString (*h, "NAME"), hintToString (*h, "DESC"), hintToString (*h, "IOID") });

            snd_device_name_free_hint (raw);
            return 0;
        }

    private:
        // snd_device_name_get_hint returns a string allocated with malloc. It is copied into a
        // String before being released with free.
        static String hintToString (const void* hint, const char* type)
        {
            char* text = snd_device_name_get_hint (hint, type);
            auto s = String::fromUTF8 (text);
            ::free (text);
            return s;
        }
    };

    // Keeps the factory behind its own mutex, so setFactory and create can be called from
    // different threads.
    struct AlsaIoFactoryHolder
    {
        std::mutex lock;
        LinuxAlsaIo::Factory factory;
    };

    // A function-local static built on first use, so the holder exists before any static
    // initialiser elsewhere can reach create.
    AlsaIoFactoryHolder& alsaIoFactory()
    {
        static AlsaIoFactoryHolder holder;
        return holder;
    }

    /** Hardware parameters for the lifetime of one setup through the seam. */
    struct ScopedHwParams
    {
        // params may be null if creation failed, and callers must check it. The destructor passes
        // it on regardless.
        explicit ScopedHwParams (LinuxAlsaIo& i) : io (i), params (i.hwParamsCreate()) {}
        ~ScopedHwParams()   { io.hwParamsDestroy (params); }
        LinuxAlsaIo& io;
        snd_pcm_hw_params_t* params;
        JUCE_DECLARE_NON_COPYABLE (ScopedHwParams)
    };

    // The software-parameter counterpart of ScopedHwParams, with the same null rule.
    struct ScopedSwParams
    {
        explicit ScopedSwParams (LinuxAlsaIo& i) : io (i), params (i.swParamsCreate()) {}
        ~ScopedSwParams()   { io.swParamsDestroy (params); }
        LinuxAlsaIo& io;
        snd_pcm_sw_params_t* params;
        JUCE_DECLARE_NON_COPYABLE (ScopedSwParams)
    };

    // Each candidate rate is tested against a freshly reset configuration space, so an earlier
    // test cannot narrow a later one. addIfNotAlreadyThere keeps the ascending order of
    // ratesToTry. For a double-rate device each rate is halved by integer division: 192000 is
    // listed as 96000, and 44100 as 22050.
    void getDeviceSampleRates (LinuxAlsaIo& io, snd_pcm_t* handle, Array<double>& rates)
    {
        ScopedHwParams hw (io);

        if (hw.params == nullptr)
            return;

        // The double-rate check looks at the name libasound reports for the open handle, not at
        // the id the caller passed.
        const bool halve = ALSASpecialCards::isDoubleRate (String::fromUTF8 (io.pcmName (handle)));

        for (const auto rate : ALSAConstants::ratesToTry)
            if (io.hwParamsAny (handle, hw.params) >= 0 && io.hwParamsTestRate (handle, hw.params, rate) == 0)
                rates.addIfNotAlreadyThere ((double) (halve ? rate / 2 : rate));
    }

    // When the parameters cannot be made or queried, minChans and maxChans are left as they were,
    // which is why callers zero them first. Example: a device reporting 1..10000 gives 1..32, and
    // one reporting 64..10000 gives 32..32.
    void getDeviceNumChannels (LinuxAlsaIo& io, snd_pcm_t* handle, unsigned int* minChans, unsigned int* maxChans)
    {
        ScopedHwParams hw (io);

        if (hw.params != nullptr && io.hwParamsAny (handle, hw.params) >= 0)
        {
            io.hwParamsGetChannelsMin (hw.params, minChans);
            io.hwParamsGetChannelsMax (hw.params, maxChans);

            *maxChans = jmin (*maxChans, ALSAConstants::maxProbedChannels);
            *minChans = jmin (*minChans, *maxChans);
        }
    }

    // Sets bits from 0 upward until enough are set. Bits already set just count. Example: {3} with
    // a minimum of 2 becomes {0, 3}, and {0} becomes {0, 1}.
    void ensureMinimumNumBitsSet (BigInteger& chans, int minNumChans)
    {
        int i = 0;

        while (chans.countNumberOfSetBits() < minNumChans)
            chans.setBit (i++);
    }

    /** Special cards take their channels in pairs: an even highest channel brings its partner. */
    void completeChannelPair (BigInteger& chans, const String& deviceId)
    {
        // Examples: {0} becomes {0, 1}, {0, 1, 2} becomes {0, 1, 2, 3}, and {0, 1} stays as it is.
        // An empty set (highest -1) is never touched.
        const int highest = chans.getHighestBit();

        if (ALSASpecialCards::isSpecial (deviceId) && highest >= 0 && highest % 2 == 0)
            chans.setBit (highest + 1);
    }

    // Installed by the device type's constructor, so libasound prints nothing of its own. Errors
    // still reach callers through return values, and failed() turns them into text.
    void silentErrorHandler (const char*, int, const char*, int, const char*, ...) {}

    template <class SampleType>
    struct ConverterHelper
    {
        // Picks the interleaved or non-interleaved device layout at run time and hands the choice
        // to the templated create.
        static AudioData::Converter* createConverter (bool forInput, bool isLittleEndian, int numInterleavedChannels, bool interleaved)
        {
            if (interleaved)
                return create<AudioData::Interleaved> (forInput, isLittleEndian, numInterleavedChannels);

            return create<AudioData::NonInterleaved> (forInput, isLittleEndian, numInterleavedChannels);
        }

    private:
        // Input converters turn device samples into native-endian float in one plain channel, so
        // the source stride is the interleaved channel count and the destination stride is 1.
        // Output converters do the reverse. Ownership of the returned object passes to the caller;
        // setParameters keeps it in a smart pointer.
        template <class InterleavedType>
        static AudioData::Converter* create (bool forInput, bool isLittleEndian, int numInterleavedChannels)
        {
            if (forInput)
            {
                using DestType = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::NonConst>;

                if (isLittleEndian)
                    return new AudioData::ConverterInstance<AudioData::Pointer<SampleType, AudioData::LittleEndian, InterleavedType, AudioData::Const>, DestType> (numInterleavedChannels, 1);

                return new AudioData::ConverterInstance<AudioData::Pointer<SampleType, AudioData::BigEndian, InterleavedType, AudioData::Const>, DestType> (numInterleavedChannels, 1);
            }

            using SourceType = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::Const>;

            if (isLittleEndian)
                return new AudioData::ConverterInstance<SourceType, AudioData::Pointer<SampleType, AudioData::LittleEndian, InterleavedType, AudioData::NonConst>> (1, numInterleavedChannels);

            return new AudioData::ConverterInstance<SourceType, AudioData::Pointer<SampleType, AudioData::BigEndian, InterleavedType, AudioData::NonConst>> (1, numInterleavedChannels);
        }
    };

    // Float formats win first, then 16 and 24 bits. Anything else is taken as 32 bits, read whole
    // or as 24 valid bits in 32.
    AudioData::Converter* createConverter (bool forInput, int bitDepth, bool isFloat, bool isLittleEndian, bool useOnlyLower24Bits,
                                           int numInterleavedChannels, bool interleaved)
    {
        if (isFloat)         return ConverterHelper<AudioData::Float32>::createConverter (forInput, isLittleEndian, numInterleavedChannels, interleaved);
        if (bitDepth == 16)  return ConverterHelper<AudioData::Int16>  ::createConverter (forInput, isLittleEndian, numInterleavedChannels, interleaved);
        if (bitDepth == 24)  return ConverterHelper<AudioData::Int24>  ::createConverter (forInput, isLittleEndian, numInterleavedChannels, interleaved);

        // Only checked in debug builds. In a release build any other depth falls through to a
        // 32-bit converter.
        jassert (bitDepth == 32);

        if (useOnlyLower24Bits)
            return ConverterHelper<AudioData::Int24in32>::createConverter (forInput, isLittleEndian, numInterleavedChannels, interleaved);

        return ConverterHelper<AudioData::Int32>::createConverter (forInput, isLittleEndian, numInterleavedChannels, interleaved);
    }
}

//==============================================================================
void LinuxAlsaIo::setFactory (Factory f)
{
    // Replaces the factory under the lock. Devices already open keep the interface they were
    // created with.
    auto& holder = alsaIoFactory();
    const std::lock_guard<std::mutex> sl (holder.lock);
    holder.factory = std::move (f);
}

// The factory is consulted while the lock is held. A missing factory, or one that returns null,
// falls back to a single LibasoundIo instance made on first use and shared by every caller after
// that.
std::shared_ptr<LinuxAlsaIo> LinuxAlsaIo::create()
{
    auto& holder = alsaIoFactory();
    const std::lock_guard<std::mutex> sl (holder.lock);

    if (holder.factory)
        if (auto io = holder.factory())
            return io;

    static auto libasound = std::make_shared<LibasoundIo>();
    return libasound;
}

//==============================================================================
bool ALSASpecialCards::isPackedCapture (const String& deviceId)
{
    // Linear scan of the fixed list, comparing whole ids.
    for (auto* id : ALSAConstants::packedCaptureIds)
        if (deviceId == id)
            return true;

    return false;
}

// Linear scan of the fixed list, comparing whole ids.
bool ALSASpecialCards::isDoubleRate (const String& deviceId)
{
    for (auto* id : ALSAConstants::doubleRateIds)
        if (deviceId == id)
            return true;

    return false;
}

//==============================================================================
void getALSADeviceProperties (const String& deviceId,
                              unsigned int& minChansOut, unsigned int& maxChansOut,
                              unsigned int& minChansIn, unsigned int& maxChansIn,
                              Array<double>& rates, bool testOutput, bool testInput)
{
    // Zeroed first, so a device that cannot be opened reports no channels. testDevice reads a zero
    // maximum as "this direction is absent".
    minChansOut = maxChansOut = minChansIn = maxChansIn = 0;

    if (deviceId.isEmpty())
        return;

    // One interface serves both probes below.
    auto io = LinuxAlsaIo::create();

    if (testOutput)
    {
        snd_pcm_t* pcmHandle = nullptr;

        // Opened non-blocking, so a busy device fails at once instead of stalling the scan.
        if (io->pcmOpen (&pcmHandle, deviceId.toRawUTF8(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0)
        {
            getDeviceNumChannels (*io, pcmHandle, &minChansOut, &maxChansOut);
            getDeviceSampleRates (*io, pcmHandle, rates);
            io->pcmClose (pcmHandle);
        }
    }

    if (testInput)
    {
        snd_pcm_t* pcmHandle = nullptr;

        if (io->pcmOpen (&pcmHandle, deviceId.toRawUTF8(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) >= 0)
        {
            getDeviceNumChannels (*io, pcmHandle, &minChansIn, &maxChansIn);

            // For a special card, the input maximum becomes the four channels unpacking provides,
            // not what the hardware reported for its fewer physical channels.
            if (ALSASpecialCards::isSpecial (deviceId))
                maxChansIn = ALSAConstants::maxSpecialInputs;

            // Rates already found by the output probe, or passed in by the caller, stand. The
            // capture probe fills the list only when it is still empty.
            if (rates.size() == 0)
                getDeviceSampleRates (*io, pcmHandle, rates);

            io->pcmClose (pcmHandle);
        }
    }
}

//==============================================================================
const double ALSAUpsampler::coefficients[ALSAUpsampler::numTaps] =
{
     2.3980543718e-05,    0.000284703111126,  -1.6088834216e-05,   -0.0001523765929,
    -1.085429435e-06,    -0.00033115925066,    4.7602123946e-05,    0.001694776630286,
    -0.000144129598124,  -0.0046949403357,     0.00030562070889,    0.010334511284699,
    -0.000535615227968,  -0.019945637923094,   0.000822797042688,   0.03548844434398,
    -0.001140938268242,  -0.06053211119535,    0.001452532686628,   0.10381796169832,
    -0.001715471590338,  -0.197335837736431,   0.001891299162792,   0.631529258244644,
     0.998046875,
     0.631529258244643,   0.001891299162791,  -0.197335837736431,  -0.001715471590338,
     0.103817961698319,   0.001452532686628,  -0.06053211119535,   -0.001140938268242,
     0.03548844434398,    0.000822797042688,  -0.019945637923094,  -0.000535615227968,
     0.010334511284699,   0.00030562070889,   -0.0046949403357,    -0.000144129598124,
     0.001694776630286,   4.7602123946e-05,   -0.00033115925066,   -1.085429435e-06,
    -0.0001523765929,    -1.6088834216e-05,    0.000284703111126,   2.3980543718e-05
};

// The coefficients are stored reversed, so taps[j] multiplies x[n + j] in a history kept oldest
// first. The history starts at 1024 floats and is zeroed, so the first block is filtered against
// silence.
ALSAUpsampler::ALSAUpsampler()
{
    for (int j = 0; j < numTaps; ++j)
        taps[j] = coefficients[numTaps - 1 - j];

    // Room for a 128-sample block (4096 bytes); larger blocks grow it.
    history.assign (4096 / sizeof (float), 0.0f);
}

// Clears the whole vector, including the part beyond the kept history that the last block used.
void ALSAUpsampler::reset()
{
    std::fill (history.begin(), history.end(), 0.0f);
}

// Doubles the rate of one channel. Each input sample is followed by a zero, the stuffed stream is
// filtered, and the last historyLength stuffed samples are carried to the next call. Example: 128
// input samples give 256 stuffed values and 256 output samples.
void ALSAUpsampler::process (const float* input, float* output, int numSamples)
{
    const auto stuffed = (size_t) numSamples * 2;

    // Grows the vector only when needed, and never shrinks it, so steady block sizes stop
    // allocating after the first call.
    if (history.size() < historyLength + stuffed)
        history.resize (historyLength + stuffed, 0.0f);

    float* x = history.data();

    for (int i = 0; i < numSamples; ++i)
    {
        // New samples land after the kept history, real ones at even offsets and zeros at odd
        // ones.
        x[historyLength + 2 * (size_t) i] = input[i];
        x[historyLength + 2 * (size_t) i + 1] = 0.0f;
    }

    // Output n sees x[n] .. x[n + 48], oldest first. The stuffed stream has its real samples at
    // even positions (the history length is even), so output n needs only the taps j with n + j
    // even: every other tap, starting at 0 or 1.
    for (size_t n = 0; n < stuffed; ++n)
    {
        float acc = 0.0f;

        // Example: output 0 adds taps 0, 2, 4 and so on, and output 1 adds taps 1, 3, 5 and so on,
        // because the other products would multiply a stuffed zero. Each step is computed in
        // double through fma and rounded back to float when stored in acc.
        for (size_t j = n & 1; j < (size_t) numTaps; j += 2)
            acc = (float) std::fma (taps[j], (double) x[n + j], (double) acc);

        output[n] = acc;
    }

    // memmove, because the source and destination overlap whenever a block is shorter than the
    // history.
    std::memmove (x, x + stuffed, historyLength * sizeof (float));
}

//==============================================================================
ALSADevice::ALSADevice (const String& devId, bool forInput)
    : isPackedCapture (ALSASpecialCards::isPackedCapture (devId)),
      isDoubleRate (ALSASpecialCards::isDoubleRate (devId)),
      io (LinuxAlsaIo::create()),
      deviceId (devId),
      isInput (forInput)
{
    // This open blocks (mode 0), unlike the non-blocking probe, so reads and writes on this handle
    // wait for the hardware.
    snd_pcm_t* opened = nullptr;
    const int err = io->pcmOpen (&opened, deviceId.toRawUTF8(),
                                 forInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0);

    if (err < 0)
    {
        // Busy and missing devices get their own messages. Other failures report libasound's text
        // together with the raw code.
        if (-err == EBUSY)
            error << "The device \"" << deviceId << "\" is busy (another application is using it).";
        else if (-err == ENOENT)
            error << "The device \"" << deviceId << "\" is not available.";
        else
            error << "Could not open " << (forInput ? "input" : "output") << " device \"" << deviceId
                  << "\": " << snd_strerror (err) << " (" << err << ")";

        // handle stays null, so isOpen is false and setParameters, the read and the write all
        // return false at once.
        return;
    }

    // Stored only after the open succeeded. The handle is atomic because close() may clear it from
    // another thread through closeNow.
    handle = opened;
}

ALSADevice::~ALSADevice()
{
    // Closes the handle if closeNow has not already done so.
    closeNow();
}

// exchange makes the close happen once: only the caller that takes the non-null handle closes it,
// and later callers find null.
void ALSADevice::closeNow()
{
    if (auto* h = handle.exchange (nullptr))
        io->pcmClose (h);
}

// Records libasound's text for a negative result. ALSAThread::openDevice copies that text into the
// thread's error.
bool ALSADevice::failed (int errorNum)
{
    if (errorNum >= 0)
        return false;

    error = snd_strerror (errorNum);
    return true;
}

// Example: double-rate capture at 48000 Hz with 4 channels and a 128-sample buffer opens 2
// hardware channels at 96000 Hz with 256-frame periods, and uses a one-channel, non-interleaved
// converter.
bool ALSADevice::setParameters (unsigned int sampleRate, int numChannels, int bufferSize)
{
    auto* h = handle.load();

    if (h == nullptr)
        return false;

    // Special capture covers both packed and double-rate devices opened for input. Playback on a
    // double-rate card is not special here.
    const bool specialCapture = isInput && (isPackedCapture || isDoubleRate);
    // Kept so unpacking knows how many channel buffers to fill, which can be more than the
    // hardware channels opened.
    requestedChannels = numChannels;
    const int hardwareChannels = specialCapture ? jmin (numChannels, (int) ALSAConstants::maxSpecialHardwareInputs)
                                                : numChannels;

    ScopedHwParams hw (*io);

    // Resets the configuration space before any restriction. A failure here means the PCM offers
    // no usable configuration at all.
    if (hw.params == nullptr || io->hwParamsAny (h, hw.params) < 0)
    {
        // aplay's wording for this case: clearer than "Invalid parameter"
        error = "Broken configuration for this PCM: no configurations available";
        return false;
    }

    // Interleaved access is preferred. Non-interleaved is the fallback, and the tagged double-rate
    // capture path only works with interleaved access.
    if (io->hwParamsSetAccess (h, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0)
        isInterleaved = true;
    else if (io->hwParamsSetAccess (h, hw.params, SND_PCM_ACCESS_RW_NONINTERLEAVED) >= 0)
        isInterleaved = false;
    else
    {
        jassertfalse;
        return false;
    }

    // Flags sit above bit 16 so the bit depth fits in the low byte, and type & 255 gets it back.
    enum { isFloatBit = 1 << 16, isLittleEndianBit = 1 << 17, onlyUseLower24Bits = 1 << 18 };

    // Format and flags come in pairs, tried in order. The first format the hardware accepts wins,
    // so float beats integer and wider beats narrower. Each setFormat call narrows hw.params,
    // which is why the loop stops at the first success.
    const int formatsToTry[] = { SND_PCM_FORMAT_FLOAT_LE,   32 | isFloatBit | isLittleEndianBit,
                                 SND_PCM_FORMAT_FLOAT_BE,   32 | isFloatBit,
                                 SND_PCM_FORMAT_S32_LE,     32 | isLittleEndianBit,
                                 SND_PCM_FORMAT_S32_BE,     32,
                                 SND_PCM_FORMAT_S24_3LE,    24 | isLittleEndianBit,
                                 SND_PCM_FORMAT_S24_3BE,    24,
                                 SND_PCM_FORMAT_S24_LE,     32 | isLittleEndianBit | onlyUseLower24Bits,
                                 SND_PCM_FORMAT_S16_LE,     16 | isLittleEndianBit,
                                 SND_PCM_FORMAT_S16_BE,     16 };
    // Stays 0 if no format matched, which the check after the loop turns into an error.
    bitDepth = 0;

    for (int i = 0; i < numElementsInArray (formatsToTry); i += 2)
    {
        if (io->hwParamsSetFormat (h, hw.params, (snd_pcm_format_t) formatsToTry[i]) >= 0)
        {
            const int type = formatsToTry[i + 1];
            bitDepth = type & 255;

            // A special card's capture is unpacked into channel buffers first and then each
            // buffer is converted in place, so its converter handles one plain channel.
            converter.reset (createConverter (isInput, bitDepth, (type & isFloatBit) != 0, (type & isLittleEndianBit) != 0,
                                              (type & onlyUseLower24Bits) != 0,
                                              specialCapture ? 1 : hardwareChannels,
                                              specialCapture ? false : isInterleaved));
            break;
        }
    }

    if (bitDepth == 0)
    {
        error = "device doesn't support a compatible PCM format";
        return false;
    }

    // One direction variable is shared by the period-count and period-size requests, and both may
    // overwrite it.
    int dir = 0;
    unsigned int periods = ALSAConstants::periodsToAsk;
    // Example: a double-rate device asked for 48000 Hz and 128 frames requests 96000 Hz and 256
    // frames.
    unsigned int rate = isDoubleRate ? sampleRate * 2 : sampleRate;
    snd_pcm_uframes_t samplesPerPeriod = (snd_pcm_uframes_t) (isDoubleRate ? bufferSize * 2 : bufferSize);

    // Any failure stops at the first failing call, and failed() has already set error.
    if (failed (io->hwParamsSetRateNear (h, hw.params, &rate, nullptr))
        || failed (io->hwParamsSetChannels (h, hw.params, (unsigned int) hardwareChannels))
        || failed (io->hwParamsSetPeriodsNear (h, hw.params, &periods, &dir))
        || failed (io->hwParamsSetPeriodSizeNear (h, hw.params, &samplesPerPeriod, &dir))
        || failed (io->hwParamsApply (h, hw.params)))
    {
        return false;
    }

    snd_pcm_uframes_t frames = 0;
    // periodSize holds frames at the hardware rate, so it is doubled for double-rate devices.
    periodSize = samplesPerPeriod;     // what the hardware took, unless it tells otherwise
    latency = 0;

    if (io->hwParamsGetPeriodSize (hw.params, &frames, &dir) >= 0
         && io->hwParamsGetPeriods (hw.params, &periods, &dir) >= 0)
    {
        // Example: 256-frame periods, 4 periods and double rate give 128 × 3 = 384 frames of
        // latency.
        periodSize = frames;
        // the way JACK estimates the latency, in frames at the rate the program runs
        latency = (int) (isDoubleRate ? frames / 2 : frames) * ((int) periods - 1);
    }

    // With a silence threshold of 0 and a silence size equal to the boundary, libasound fills
    // frames that have been played with silence. The start threshold of one period makes the first
    // written period start playback. A stop threshold equal to the boundary keeps an xrun from
    // stopping the stream.
    ScopedSwParams sw (*io);
    snd_pcm_uframes_t boundary = 0;

    if (sw.params == nullptr
        || failed (io->swParamsCurrent (h, sw.params))
        || failed (io->swParamsGetBoundary (sw.params, &boundary))
        || failed (io->swParamsSetAvailMin (h, sw.params, periods * periodSize))
        || failed (io->swParamsSetPeriodEvent (h, sw.params, 1))
        || failed (io->swParamsSetSilenceThreshold (h, sw.params, 0))
        || failed (io->swParamsSetSilenceSize (h, sw.params, boundary))
        || failed (io->swParamsSetStartThreshold (h, sw.params, periodSize))
        || failed (io->swParamsSetStopThreshold (h, sw.params, boundary))
        || failed (io->swParamsApply (h, sw.params)))
    {
        return false;
    }

    // One extra slot is kept at the end for the thread's wake-up eventfd, which waitForCapture
    // fills in. If fetching the descriptors fails, the list is emptied and capture relies on
    // blocking reads alone.
    pollDescriptors.clear();
    const int numDescriptors = io->pollDescriptorsCount (h);

    if (numDescriptors > 0)
    {
        pollDescriptors.resize ((size_t) numDescriptors + 1, pollfd {});

        if (io->pollDescriptors (h, pollDescriptors.data(), (unsigned int) numDescriptors) < 0)
            pollDescriptors.clear();
    }

    // The hardware count, not the requested one: 2 for a four-channel special capture. Reads,
    // writes and converter loops use this count.
    numChannelsRunning = hardwareChannels;

    // Each setParameters call makes fresh upsamplers, one per hardware channel, so no history
    // survives a reopen.
    upsamplers.clear();

    if (isDoubleRate)
    {
        // periodSize is already doubled for these devices, so this fits one written period.
        // writeToOutputDevice grows the buffer if a block needs more.
        upsampleBuffer.setSize (numChannelsRunning, (int) periodSize);
        upsampleBuffer.clear();

        for (int i = 0; i < numChannelsRunning; ++i)
            upsamplers.push_back (std::make_unique<ALSAUpsampler>());
    }

    return true;
}

//==============================================================================
bool ALSADevice::writeToOutputDevice (AudioBuffer<float>& outputChannelBuffer, const int numSamples)
{
    // Loaded once. close() may clear the member meanwhile, which the error path checks again.
    auto* h = handle.load();

    if (h == nullptr)
        return false;

    jassert (numChannelsRunning <= outputChannelBuffer.getNumChannels());
    float* const* const data = outputChannelBuffer.getArrayOfWritePointers();

    // After a stall the hardware has played out more than it was given: skip ahead so that only
    // one period is free and the output keeps its latency.
    const auto freeFrames = io->avail (h);

    // A negative count is an xrun code and is recovered with messages on. Example: with 128-frame
    // periods and 600 frames free, 472 frames are skipped, leaving 128 free.
    if (freeFrames < 0)
        io->recover (h, (int) freeFrames, 0);
    else if (freeFrames > (snd_pcm_sframes_t) ((double) periodSize * ALSAConstants::skipAheadPeriods))
        io->forward (h, (snd_pcm_uframes_t) freeFrames - periodSize);

    snd_pcm_sframes_t numDone = 0;

    // Each channel is upsampled to twice its length, converted into its slot of the interleaved
    // scratch block, and the block is written as numSamples × 2 frames.
    if (isInterleaved && isDoubleRate)
    {
        const int numOut = numSamples * 2;

        // Grows without keeping contents and clears the new space. Its contents are rewritten in
        // full below.
        if (upsampleBuffer.getNumSamples() < numOut)
            upsampleBuffer.setSize (numChannelsRunning, numOut, false, true);

        // Four bytes per sample covers every format in the table, the widest being 32 bits.
        scratch.ensureSize ((size_t) ((int) sizeof (float) * numOut * numChannelsRunning), false);

        for (int i = 0; i < numChannelsRunning; ++i)
        {
            float* upsampled = upsampleBuffer.getWritePointer (i);

            // A channel the caller does not have, or whose pointer is null, is written as silence
            // so its interleaved slot is never stale. Its upsampler is not run, so that channel's
            // history is not advanced.
            if (i < outputChannelBuffer.getNumChannels() && data[i] != nullptr)
                upsamplers[(size_t) i]->process (data[i], upsampled, numSamples);
            else
                FloatVectorOperations::clear (upsampled, numOut);

            converter->convertSamples (scratch.getData(), i, upsampled, 0, numOut);
        }

        numDone = io->writei (h, scratch.getData(), (snd_pcm_uframes_t) numOut);
    }
    else if (isInterleaved)
    {
        // Four bytes per sample covers every format the converter may produce.
        scratch.ensureSize ((size_t) ((int) sizeof (float) * numSamples * numChannelsRunning), false);

        for (int i = 0; i < numChannelsRunning; ++i)
            converter->convertSamples (scratch.getData(), i, data[i], 0, numSamples);

        numDone = io->writei (h, scratch.getData(), (snd_pcm_uframes_t) numSamples);
    }
    else
    {
        // Converts in place in the caller's buffer, which holds device-format samples until the
        // next callback overwrites it.
        for (int i = 0; i < numChannelsRunning; ++i)
            converter->convertSamples (data[i], data[i], numSamples);

        numDone = io->writen (h, (void**) data, (snd_pcm_uframes_t) numSamples);
    }

    // A partial positive write is accepted as it is. Only negative results go to recovery.
    if (numDone < 0)
    {
        // -EPIPE is the xrun code, counted for getXRunCount. Recovery is silent here because this
        // runs on the audio thread.
        if (numDone == -EPIPE)
            ++underrunCount;

        // The handle may have been closed under a write that was stuck.
        if (handle.load() == nullptr || failed (io->recover (h, (int) numDone, 1 /* silent */)))
            return false;
    }

    return true;
}

//==============================================================================
void ALSADevice::unpackPackedFrame (uint32 w0, uint32 w1, uint32* const* channels, int numChannels, int frame) noexcept
{
    // Example: w0 = 0x123456AB and w1 = 0xCDEF0123 give channel 0 = 0xABCDE000, channel 1 =
    // 0xF0123000 (the shift drops the top bits), and channels 2 and 3 = 0x12345600.
    const uint32 upper = w0 & ALSAConstants::lowByteMask;

    channels[0][frame] = (w0 << 24) | ((w1 >> 8) & 0x00fff000u);
    channels[1][frame] = w1 << 12;

    // Channels 2 and 3 get the same word when present. Fewer channels simply drop it.
    if (numChannels > 2)  channels[2][frame] = upper;
    if (numChannels > 3)  channels[3][frame] = upper;
}

// The low two bits of each word name its channel. The first four words fix where each channel's
// samples start, and each channel then takes every fourth word from there. Example: tags 2, 3, 0,
// 1 give start words 2, 3, 0 and 1, so channel 0 reads words 2, 6, 10 and so on.
void ALSADevice::demultiplexTaggedWords (const uint32* words, int numWords, uint32* const* channels, int numChannels) noexcept
{
    jassert (numWords >= 4 && numWords % 4 == 0);

    const int samplesPerChannel = numWords / 4;
    int firstWord[4] = { -1, -1, -1, -1 };

    // Walks backwards, so when a tag repeats in the first four words its earliest word wins.
    // Example: tags 0, 0, 1, 1 start channel 0 at word 0 and channel 1 at word 2, and leave
    // channels 2 and 3 without a start.
    for (int i = jmin (4, numWords) - 1; i >= 0; --i)
        firstWord[words[i] & 3u] = i;

    for (int t = 0; t < jmin (numChannels, 4); ++t)
    {
        uint32* out = channels[t];

        if (firstWord[t] < 0)
        {
            // The stream lost its framing: this channel has no sample in the block.
            std::fill (out, out + samplesPerChannel, 0u);
            continue;
        }

        for (int s = 0; s < samplesPerChannel; ++s)
        {
            const int index = firstWord[t] + 4 * s;
            // The mask strips the tag bits, leaving the 24 sample bits in the upper part of the
            // word.
            out[s] = index < numWords ? (words[index] & ALSAConstants::lowByteMask) : 0u;
        }
    }
}

// Each channel's buffer already holds device words, and converter was built for one plain channel
// for special capture, so each buffer is turned into floats in place.
void ALSADevice::convertChannelsInPlace (float* const* data, int numChannels, int numSamples)
{
    for (int i = 0; i < numChannels; ++i)
        converter->convertSamples (data[i], data[i], numSamples);
}

// stride 2 reads the two words of an interleaved frame from one block (w0 points at word 0, w1 at
// word 1). stride 1 reads them from two separate channel buffers.
void ALSADevice::unpackPackedBlock (AudioBuffer<float>& inputChannelBuffer, const uint32* w0, const uint32* w1,
                                    int stride, int numFrames)
{
    // Unpacking fills as many channels as were requested, up to the four a frame carries, even
    // though only two hardware channels are open.
    const int numChannels = jmin (requestedChannels, inputChannelBuffer.getNumChannels());

    // Two words per frame; fewer than two channels cannot hold what they carry.
    if (numChannels < 2)
    {
        inputChannelBuffer.clear();
        return;
    }

    float* const* const data = inputChannelBuffer.getArrayOfWritePointers();
    // The float channel buffers are used as 32-bit word storage until convertChannelsInPlace turns
    // them into floats.
    auto* const* channels = reinterpret_cast<uint32* const*> (data);

    // Each frame's two words are read before its channels are written, so this also works in
    // place on channel buffers 0 and 1.
    for (int f = 0; f < numFrames; ++f)
        unpackPackedFrame (w0[f * stride], w1[f * stride], channels, numChannels, f);

    // Converts the buffer's whole length, not just numFrames.
    convertChannelsInPlace (data, numChannels, inputChannelBuffer.getNumSamples());
}

// Example: 256 frames at double rate with 2 hardware channels and a 128-sample buffer give
// min(512, 512) = 512 words, which is 128 samples for each of the four tagged channels.
void ALSADevice::splitTaggedBlock (AudioBuffer<float>& inputChannelBuffer, const uint32* words, int numFrames)
{
    jassert (numFrames >= 4 && numFrames % 2 == 0);

    const int numChannels = jmin (requestedChannels, inputChannelBuffer.getNumChannels());
    const int numSamples = inputChannelBuffer.getNumSamples();
    // & ~3 rounds down to whole groups of four words, as demultiplexTaggedWords requires.
    const int numWords = jmin (numFrames * numChannelsRunning, numSamples * 4) & ~3;

    if (numWords < 4)
    {
        inputChannelBuffer.clear();
        return;
    }

    float* const* const data = inputChannelBuffer.getArrayOfWritePointers();
    demultiplexTaggedWords (words, numWords, reinterpret_cast<uint32* const*> (data), numChannels);
    convertChannelsInPlace (data, numChannels, numSamples);
}

// The counterpart of writeToOutputDevice. Packed and tagged capture go through their unpackers,
// and other devices are converted straight into the caller's float buffers.
bool ALSADevice::readFromInputDevice (AudioBuffer<float>& inputChannelBuffer, const int numSamples)
{
    auto* h = handle.load();

    if (h == nullptr)
        return false;

    jassert (numChannelsRunning <= inputChannelBuffer.getNumChannels());
    float* const* const data = inputChannelBuffer.getArrayOfWritePointers();

    // A negative count is counted as an overrun when it is -EPIPE and then recovered silently. The
    // read fails when close() has taken the handle meanwhile or recovery fails. A short positive
    // read passes.
    auto recoverRead = [&] (snd_pcm_sframes_t num)
    {
        if (num >= 0)
            return true;

        if (num == -EPIPE)
            ++overrunCount;

        return handle.load() != nullptr && ! failed (io->recover (h, (int) num, 1 /* silent */));
    };

    if (isInterleaved)
    {
        // Double-rate devices deliver two frames per sample the program uses.
        const int numFrames = isDoubleRate ? numSamples * 2 : numSamples;
        // Zero-filled before each read, so frames a short read did not deliver come out as silence
        // rather than the last block.
        scratch.ensureSize ((size_t) numChannelsRunning * (size_t) numFrames * 4, false);
        scratch.fillWith (0);

        if (! recoverRead (io->readi (h, scratch.getData(), (snd_pcm_uframes_t) numFrames)))
            return false;

        auto* words = static_cast<const uint32*> (scratch.getData());

        // Limited to numSamples frames because each packed frame becomes one sample per channel in
        // buffers of that length.
        if (isPackedCapture)
            unpackPackedBlock (inputChannelBuffer, words, words + 1, 2, jmin (numFrames, numSamples));
        else if (isDoubleRate)
            splitTaggedBlock (inputChannelBuffer, words, numFrames);
        else
            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (data[i], 0, scratch.getData(), i, numSamples);
    }
    else
    {
        // Non-interleaved reads land straight in the caller's channel buffers, one buffer per
        // hardware channel.
        if (! recoverRead (io->readn (h, (void**) data, (snd_pcm_uframes_t) numSamples)))
            return false;

        if (isPackedCapture)
        {
            // The frame's two words arrived in channels 0 and 1 (the block turns to silence without a channel 1).
            auto* const* channels = reinterpret_cast<const uint32* const*> (data);
            // With a single channel the second word array is null. unpackPackedBlock clears the
            // buffer when fewer than two channels are available, before it could read from it.
            const uint32* second = inputChannelBuffer.getNumChannels() > 1 ? channels[1] : nullptr;
            unpackPackedBlock (inputChannelBuffer, channels[0], second, 1, numSamples);
        }
        else if (isDoubleRate)
        {
            jassertfalse;   // tagged double-rate capture needs interleaved access
        }
        else
        {
            // Samples read straight into float buffers are converted in place, one channel at a
            // time.
            convertChannelsInPlace (data, numChannelsRunning, numSamples);
        }
    }

    return true;
}

//==============================================================================
ALSAThread::ALSAThread (const String& inputDeviceId, const String& outputDeviceId)
    : Thread (ALSAConstants::threadName),
      inputId (inputDeviceId),
      outputId (outputDeviceId)
{
    // An eventfd counter starting at 0 that close() writes to, to end a waitForCapture poll. If it
    // cannot be made, it stays negative and close relies on its timeouts. Both devices are probed
    // here, before any open.
    wakeUpFd = ::eventfd (0, 0);
    initialiseRatesAndChannels();
}

ALSAThread::~ALSAThread()
{
    // Stops the thread and releases both devices before the eventfd they might be polling on is
    // closed.
    close();

    if (wakeUpFd >= 0)
        ::close (wakeUpFd);
}

bool ALSAThread::failed (int errorNum)
{
    if (errorNum >= 0)
        return false;

    error = snd_strerror (errorNum);
    return true;
}

// The input is probed first and the output second, both into the shared sampleRates. The capture
// rates therefore come first, followed by any playback rates not already listed. dummy receives
// the direction each call does not probe.
void ALSAThread::initialiseRatesAndChannels()
{
    sampleRates.clear();
    channelNamesOut.clear();
    channelNamesIn.clear();
    minChansOut = maxChansOut = minChansIn = maxChansIn = 0;
    unsigned int dummy = 0;

    getALSADeviceProperties (inputId, dummy, dummy, minChansIn, maxChansIn, sampleRates, false, true);
    getALSADeviceProperties (outputId, minChansOut, maxChansOut, dummy, dummy, sampleRates, true, false);

    // Names are numbered from 1, one per reported maximum channel.
    for (unsigned int i = 0; i < maxChansOut; ++i)
        channelNamesOut.add ("channel " + String ((int) i + 1));

    for (unsigned int i = 0; i < maxChansIn; ++i)
        channelNamesIn.add ("channel " + String ((int) i + 1));
}

// A constructor error and a setParameters failure both return null with the device's error copied.
// The device is then destroyed, which closes its handle.
std::unique_ptr<ALSADevice> ALSAThread::openDevice (const String& deviceId, bool forInput, int numChannels)
{
    auto device = std::make_unique<ALSADevice> (deviceId, forInput);

    if (device->error.isEmpty() && device->setParameters ((unsigned int) sampleRate, numChannels, bufferSize))
        return device;

    error = device->error;
    return {};
}

// Order: close any earlier session, work out the channel sets, open playback then capture, link
// and prepare them, then start the thread. Any failure returns early with error set.
void ALSAThread::open (BigInteger inputChannels, BigInteger outputChannels, double newSampleRate, int newBufferSize)
{
    close();

    error.clear();
    sampleRate = newSampleRate;
    bufferSize = newBufferSize;

    // Pairing can add a channel above the request. The clamp below decides whether the callback
    // gets it.
    completeChannelPair (inputChannels, inputId);

    int maxInputsRequested = inputChannels.getHighestBit() + 1;
    // Example: channels {0, 1, 2, 3} with a range of 1..2 give 2. Requested channels at or above
    // that count are not passed to the callback.
    maxInputsRequested = jmax ((int) minChansIn, jmin ((int) maxChansIn, maxInputsRequested));

    inputChannelBuffer.setSize (maxInputsRequested, bufferSize);
    inputChannelBuffer.clear();
    inputChannelDataForCallback.clear();
    currentInputChans.clear();

    if (inputChannels.getHighestBit() >= 0)
    {
        for (int i = 0; i < maxInputsRequested; ++i)
        {
            if (inputChannels[i])
            {
                inputChannelDataForCallback.add (inputChannelBuffer.getReadPointer (i));
                currentInputChans.setBit (i);
            }
        }
    }

    // Outputs get their minimum channels and pairing before the callback pointers are chosen.
    // Inputs get their minimum later, at the device open, so extra input channels opened for the
    // hardware never reach the callback.
    ensureMinimumNumBitsSet (outputChannels, (int) minChansOut);
    completeChannelPair (outputChannels, outputId);

    int maxOutputsRequested = outputChannels.getHighestBit() + 1;
    maxOutputsRequested = jmax ((int) minChansOut, jmin ((int) maxChansOut, maxOutputsRequested));

    outputChannelBuffer.setSize (maxOutputsRequested, bufferSize);
    outputChannelBuffer.clear();
    outputChannelDataForCallback.clear();
    currentOutputChans.clear();

    if (outputChannels.getHighestBit() >= 0)
    {
        for (int i = 0; i < maxOutputsRequested; ++i)
        {
            if (outputChannels[i])
            {
                outputChannelDataForCallback.add (outputChannelBuffer.getWritePointer (i));
                currentOutputChans.setBit (i);
            }
        }
    }

    if (outputChannelDataForCallback.size() > 0 && outputId.isNotEmpty())
    {
        // The hardware is opened with enough channels to reach the highest one in use, within the
        // probed range.
        outputDevice = openDevice (outputId, false, jlimit ((int) minChansOut, (int) maxChansOut, currentOutputChans.getHighestBit() + 1));

        if (outputDevice == nullptr)
            return;

        // Reported through getOutputLatencyInSamples. It stays at its last value when this
        // direction is not opened.
        outputLatency = outputDevice->latency;
    }

    // Playback opens before capture (the toolkit's own code opens capture first); a failure to
    // open either ends the open with that device's error.
    if (inputChannelDataForCallback.size() > 0 && inputId.isNotEmpty())
    {
        ensureMinimumNumBitsSet (currentInputChans, (int) minChansIn);
        inputDevice = openDevice (inputId, true, jlimit ((int) minChansIn, (int) maxChansIn, currentInputChans.getHighestBit() + 1));

        if (inputDevice == nullptr)
            return;

        inputLatency = inputDevice->latency;
    }

    // Reached when neither direction had channels to open, or neither had an id.
    if (outputDevice == nullptr && inputDevice == nullptr)
    {
        error = "no channels";
        return;
    }

    // Either device's interface is used for both handles. Without a factory, LinuxAlsaIo::create
    // gives both devices the same shared instance.
    auto& io = (inputDevice != nullptr ? inputDevice : outputDevice)->getIo();

    // Linked so that starting capture in run also starts playback. The result is not checked.
    if (outputDevice != nullptr && inputDevice != nullptr)
        io.link (outputDevice->getHandle(), inputDevice->getHandle());

    // Capture is prepared before playback. A failure leaves error set, and the thread is not
    // started.
    if (inputDevice != nullptr && failed (io.prepare (inputDevice->getHandle())))
        return;

    if (outputDevice != nullptr && failed (io.prepare (outputDevice->getHandle())))
        return;

    // The audio thread reports its own trouble through the recovery calls; opening does not wait
    // for its first period.
    startThread (ALSAConstants::threadPriority);
}

// Asks the thread to exit and wakes any poll through the eventfd. If the thread has not finished
// after 400 ms while still inside a read or write, and no callback has run since, the handles are
// closed under it to release the stuck call.
void ALSAThread::close()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();

        bool woken = false;

        if (wakeUpFd >= 0)
        {
            const uint64 one = 1;
            woken = ::write (wakeUpFd, &one, sizeof (one)) == (ssize_t) sizeof (one);
        }

        // A snapshot of the callback count: if it has grown by the time the wait ends, the thread
        // is moving and only slow, so its handles are left alone.
        const int callbacksToStop = numCallbacks;

        // A write or read can stay blocked for ever (a stalled card): closing the handles under
        // it is the only way to get the thread back.
        if ((! waitForThreadToExit (ALSAConstants::closeWaitMs)) && audioIoInProgress && numCallbacks == callbacksToStop)
        {
            if (outputDevice != nullptr) outputDevice->closeNow();
            if (inputDevice != nullptr) inputDevice->closeNow();
        }

        // An eventfd read returns and resets the whole counter, so the next waitForCapture does
        // not wake at once.
        if (woken)
        {
            uint64 count = 0;
            [[maybe_unused]] const auto got = ::read (wakeUpFd, &count, sizeof (count));
        }
    }

    // Called whether or not the thread was running. It waits up to 3000 ms.
    stopThread (ALSAConstants::stopThreadTimeoutMs);

    // The device destructors close any handle that closeNow has not already taken.
    inputDevice.reset();
    outputDevice.reset();

    inputChannelBuffer.setSize (1, 1);
    outputChannelBuffer.setSize (1, 1);

    // Reset so the next close compares against counts from the new session only.
    numCallbacks = 0;
}

// The lock is the one run holds around each callback, so once this returns the old callback is not
// entered again.
void ALSAThread::setCallback (AudioIODeviceCallback* const newCallback) noexcept
{
    const ScopedLock sl (callbackLock);
    callback = newCallback;
}

// Returns true when the capture PCM is ready to read or when there are no descriptors to wait on.
// Returns false when close() signals through the eventfd, the handle is closed, polling fails or
// the PCM reports an error. run then skips that round.
bool ALSAThread::waitForCapture()
{
    auto* h = inputDevice->getHandle();
    auto& io = inputDevice->getIo();
    auto& fds = inputDevice->getPollDescriptors();

    if (h == nullptr)
        return false;

    // An xrun found here is recovered before waiting, with messages on, so the poll waits on a
    // running stream.
    const auto avail = io.avail (h);

    if (avail < 0)
        io.recover (h, (int) avail, 0);

    // Without descriptors the blocking read paces the loop on its own.
    if (fds.empty())
        return true;

    // Fills the slot setParameters reserved at the end of the descriptor list.
    auto& wakeUp = fds.back();
    wakeUp = { wakeUpFd, POLLIN, 0 };
    const auto numPcmFds = (unsigned int) fds.size() - 1;

    for (;;)
    {
        // Waits with no timeout: only PCM readiness or the eventfd wake-up ends the wait.
        const int result = io.poll (fds.data(), (nfds_t) fds.size(), -1);

        // A signal interrupting poll is not an error, so the wait starts again.
        if (result < 0 && errno == EINTR)
            continue;

        if (result <= 0 || (wakeUp.revents & POLLIN) != 0 || ! inputDevice->isOpen())
            return false;

        unsigned short revents = 0;

        // Only the PCM descriptors are handed to libasound to decode, since the wake-up slot is
        // not its own.
        if (io.pollDescriptorsRevents (h, fds.data(), numPcmFds, &revents) < 0
             || (revents & (POLLERR | POLLNVAL)) != 0)
            return false;

        // Either direction counts as ready. Other events loop back into poll.
        if ((revents & (POLLIN | POLLOUT)) != 0)
            return true;
    }
}

// The flag lets close tell a write that is stuck from a thread that is merely slow.
void ALSAThread::writeOutput()
{
    audioIoInProgress = true;
    outputDevice->writeToOutputDevice (outputChannelBuffer, bufferSize);
    audioIoInProgress = false;
}

// Capture is started explicitly. Playback starts by itself once the silent period written first
// reaches the one-period start threshold. Each round then waits for and reads capture, runs the
// callback under its lock, and writes the output.
void ALSAThread::run()
{
    if (inputDevice != nullptr && inputDevice->isOpen())
        inputDevice->getIo().start (inputDevice->getHandle());

    if (outputDevice != nullptr && outputDevice->isOpen())
    {
        outputChannelBuffer.clear();
        writeOutput();
    }

    while (! threadShouldExit())
    {
        if (inputDevice != nullptr && inputDevice->isOpen())
        {
            audioIoInProgress = true;
            // The read happens only once the poll has reported the stream ready, and the flag
            // covers both the poll and the read.
            const bool ready = waitForCapture() && inputDevice->readFromInputDevice (inputChannelBuffer, bufferSize);
            audioIoInProgress = false;

            // Skips both the callback and the write for this round, then checks the exit request
            // again.
            if (! ready)
                continue;
        }

        {
            const ScopedLock sl (callbackLock);
            // Counts rounds that reached the callback point. close() compares it against its
            // snapshot.
            ++numCallbacks;

            if (callback != nullptr)
            {
                callback->audioDeviceIOCallbackWithContext (inputChannelDataForCallback.getRawDataPointer(),
                                                            inputChannelDataForCallback.size(),
                                                            outputChannelDataForCallback.getRawDataPointer(),
                                                            outputChannelDataForCallback.size(),
                                                            bufferSize,
                                                            {});
            }
            else
            {
                // Without a callback the outputs are zeroed, so silence is written instead of the
                // previous block.
                for (int i = 0; i < outputChannelDataForCallback.size(); ++i)
                    zeromem (outputChannelDataForCallback[i], (size_t) bufferSize * sizeof (float));
            }
        }

        // Checked again so a close requested during the callback does not start a write that could
        // block.
        if (threadShouldExit())
            break;

        if (outputDevice != nullptr && outputDevice->isOpen())
            writeOutput();
    }

    audioIoInProgress = false;
}

// Prefers the output device's depth, and reports 16 when nothing is open.
int ALSAThread::getBitDepth() const noexcept
{
    if (outputDevice != nullptr)
        return outputDevice->bitDepth;

    if (inputDevice != nullptr)
        return inputDevice->bitDepth;

    return 16;
}

// Sums playback underruns and capture overruns. Both counts restart with each newly opened device.
int ALSAThread::getXRunCount() const noexcept
{
    int result = 0;

    if (outputDevice != nullptr)
        result += outputDevice->underrunCount;

    if (inputDevice != nullptr)
        result += inputDevice->overrunCount;

    return result;
}

//==============================================================================
ALSAAudioIODevice::ALSAAudioIODevice (const String& deviceName, const String& deviceTypeName,
                                      const String& inputDeviceId, const String& outputDeviceId)
    : AudioIODevice (deviceName, deviceTypeName),
      inputId (inputDeviceId),
      outputId (outputDeviceId),
      internal (inputDeviceId, outputDeviceId)
{
}

ALSAAudioIODevice::~ALSAAudioIODevice()
{
    close();
}

StringArray ALSAAudioIODevice::getOutputChannelNames()      { return internal.channelNamesOut; }
StringArray ALSAAudioIODevice::getInputChannelNames()       { return internal.channelNamesIn; }
Array<double> ALSAAudioIODevice::getAvailableSampleRates()  { return internal.sampleRates; }
int ALSAAudioIODevice::getDefaultBufferSize()               { return ALSAConstants::defaultBufferSize; }

// The step grows with the size: 16 below 64, 32 below 512, 64 below 1024, 128 below 2048 and 256
// after that. The 50 sizes therefore run from 16 to 6144.
Array<int> ALSAAudioIODevice::getAvailableBufferSizes()
{
    Array<int> r;
    int n = 16;

    for (int i = 0; i < 50; ++i)
    {
        r.add (n);
        n += n < 64 ? 16
                    : (n < 512 ? 32
                               : (n < 1024 ? 64
                                           : (n < 2048 ? 128 : 256)));
    }

    return r;
}

// A size of zero or less becomes 128. A rate of zero or less becomes the first listed rate at or
// above 44100 Hz. If no such rate is listed, the rate is passed on unchanged.
String ALSAAudioIODevice::open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                                double sampleRate, int bufferSizeSamples)
{
    close();

    if (bufferSizeSamples <= 0)
        bufferSizeSamples = getDefaultBufferSize();

    if (sampleRate <= 0)
    {
        for (auto rate : internal.sampleRates)
        {
            if (rate >= 44100)
            {
                sampleRate = rate;
                break;
            }
        }
    }

    internal.open (inputChannels, outputChannels, sampleRate, bufferSizeSamples);

    // Success is judged only by whether the thread left an error.
    isOpen_ = internal.error.isEmpty();
    return internal.error;
}

// stop runs first, so the callback receives audioDeviceStopped before the thread and devices go
// away.
void ALSAAudioIODevice::close()
{
    stop();
    internal.close();
    isOpen_ = false;
}

bool ALSAAudioIODevice::isOpen()                              { return isOpen_; }
// Turns false as soon as the thread records an error, even while a callback is still set.
bool ALSAAudioIODevice::isPlaying()                           { return isStarted && internal.error.isEmpty(); }
String ALSAAudioIODevice::getLastError()                      { return internal.error; }
int ALSAAudioIODevice::getCurrentBufferSizeSamples()          { return internal.bufferSize; }
double ALSAAudioIODevice::getCurrentSampleRate()              { return internal.sampleRate; }
int ALSAAudioIODevice::getCurrentBitDepth()                   { return internal.getBitDepth(); }
BigInteger ALSAAudioIODevice::getActiveOutputChannels() const { return internal.currentOutputChans; }
BigInteger ALSAAudioIODevice::getActiveInputChannels() const  { return internal.currentInputChans; }
int ALSAAudioIODevice::getOutputLatencyInSamples()            { return internal.outputLatency; }
int ALSAAudioIODevice::getInputLatencyInSamples()             { return internal.inputLatency; }
int ALSAAudioIODevice::getXRunCount() const noexcept          { return internal.getXRunCount(); }

// A device that is not open gets a null callback, so nothing starts. audioDeviceAboutToStart runs
// before the callback is installed, so the callback is prepared before run can call it.
void ALSAAudioIODevice::start (AudioIODeviceCallback* callback)
{
    if (! isOpen_)
        callback = nullptr;

    if (callback != nullptr)
        callback->audioDeviceAboutToStart (this);

    internal.setCallback (callback);

    isStarted = (callback != nullptr);
}

// The old callback is told it stopped only after start(nullptr) has swapped it out under the lock,
// so it is no longer running.
void ALSAAudioIODevice::stop()
{
    auto oldCallback = internal.callback;

    start (nullptr);

    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

//==============================================================================
ALSAAudioIODeviceType::ALSAAudioIODeviceType (bool onlySoundcards, const String& deviceTypeName)
    : AudioIODeviceType (deviceTypeName),
      listOnlySoundcards (onlySoundcards)
{
    // The handler is process-wide, so it affects every libasound user in the program for as long
    // as this type exists.
    snd_lib_error_set_handler (&silentErrorHandler);
}

ALSAAudioIODeviceType::~ALSAAudioIODeviceType()
{
    snd_lib_error_set_handler (nullptr);
    // Restores libasound's default handler and frees its global configuration cache.
    snd_config_update_free_global();   // leaves leak checkers nothing to report
}

// Runs once per object. Later calls return at once, so a device plugged in later is not listed
// until a new type object scans.
void ALSAAudioIODeviceType::scanForDevices()
{
    if (hasScanned)
        return;

    hasScanned = true;
    inputNames.clear();
    inputIds.clear();
    outputNames.clear();
    outputIds.clear();

    if (listOnlySoundcards)
        enumerateAlsaSoundcards();
    else
        enumerateAlsaPCMDevices();

    // Only the names are renumbered. The ids keep the same positions, so an index still pairs a
    // name with its id.
    inputNames.appendNumbersToDuplicates (false, true);
    outputNames.appendNumbersToDuplicates (false, true);
}

StringArray ALSAAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    jassert (hasScanned);   // scanForDevices() first
    return wantInputNames ? inputNames : outputNames;
}

int ALSAAudioIODeviceType::getDefaultDeviceIndex (bool forInput) const
{
    jassert (hasScanned);   // scanForDevices() first
    // Falls back to the first device when no "default" id was listed.
    auto idx = (forInput ? inputIds : outputIds).indexOf ("default");
    return idx >= 0 ? idx : 0;
}

bool ALSAAudioIODeviceType::hasSeparateInputsAndOutputs() const   { return true; }

// Devices of other types give -1. So does an ALSA device whose id is no longer in the lists.
int ALSAAudioIODeviceType::getIndexOfDevice (AudioIODevice* device, bool asInput) const
{
    jassert (hasScanned);   // scanForDevices() first

    if (auto* d = dynamic_cast<ALSAAudioIODevice*> (device))
        return asInput ? inputIds.indexOf (d->inputId)
                       : outputIds.indexOf (d->outputId);

    return -1;
}

// When only one direction is found, the other index is -1, and StringArray returns an empty string
// for it. The device then has no id for that direction, and ALSAThread neither probes nor opens
// it.
AudioIODevice* ALSAAudioIODeviceType::createDevice (const String& outputDeviceName, const String& inputDeviceName)
{
    jassert (hasScanned);   // scanForDevices() first

    auto inputIndex = inputNames.indexOf (inputDeviceName);
    auto outputIndex = outputNames.indexOf (outputDeviceName);

    String deviceName (outputIndex >= 0 ? outputDeviceName : inputDeviceName);

    if (inputIndex >= 0 || outputIndex >= 0)
        return new ALSAAudioIODevice (deviceName, getTypeName(), inputIds[inputIndex], outputIds[outputIndex]);

    return nullptr;
}

// One id can enter both lists. Each list keeps its name and its id at the same index.
void ALSAAudioIODeviceType::addToLists (const String& id, const String& inputName, const String& outputName,
                                        bool isInput, bool isOutput)
{
    if (isInput)
    {
        inputNames.add (inputName);
        inputIds.add (id);
    }

    if (isOutput)
    {
        outputNames.add (outputName);
        outputIds.add (id);
    }
}

// A direction counts only when probing found at least one channel for it, and the device is listed
// only when some rate was found too.
bool ALSAAudioIODeviceType::testDevice (const String& id, const String& outputName, const String& inputName)
{
    unsigned int minChansOut = 0, maxChansOut = 0;
    unsigned int minChansIn = 0, maxChansIn = 0;
    Array<double> rates;

    bool isInput = inputName.isNotEmpty(), isOutput = outputName.isNotEmpty();
    getALSADeviceProperties (id, minChansOut, maxChansOut, minChansIn, maxChansIn, rates, isOutput, isInput);

    isInput  = maxChansIn > 0;
    isOutput = maxChansOut > 0;

    if ((isInput || isOutput) && rates.size() > 0)
    {
        addToLists (id, inputName, outputName, isInput, isOutput);

        return true;
    }

    return false;
}

void ALSAAudioIODeviceType::enumerateAlsaSoundcards()
{
    auto io = LinuxAlsaIo::create();
    int cardNum = -1;

    // Stops once more than 64 entries are listed. Since one card can add several entries, the
    // total can go somewhat past 64.
    while (outputIds.size() + inputIds.size() <= 64)
    {
        io->cardNext (&cardNum);

        if (cardNum < 0)
            break;

        snd_ctl_t* handle = nullptr;

        // A card whose control device will not open is skipped and nothing is listed for it. The
        // loop still moves on to the next card.
        if (io->ctlOpen (&handle, ("hw:" + String (cardNum)).toRawUTF8(), SND_CTL_NONBLOCK) < 0)
            continue;

        String cardId, cardName;

        if (io->ctlCardInfo (handle, cardId, cardName) >= 0)
        {
            // An id made only of digits, such as "123", is replaced by the card number.
            if (cardId.removeCharacters ("0123456789").isEmpty())
                cardId = String (cardNum);

            if (cardName.isEmpty())
                cardName = cardId;

            int device = -1;

            for (;;)
            {
                if (io->ctlPcmNextDevice (handle, &device) < 0 || device < 0)
                    break;

                // nbSubDevice starts at 1 and takes the subdevice count from the first query that
                // succeeds, so the loop then covers every subdevice of the device.
                for (unsigned int subDevice = 0, nbSubDevice = 1; subDevice < nbSubDevice; ++subDevice)
                {
                    LinuxAlsaIo::PcmInfo info;
                    const bool isInput  = io->ctlPcmInfo (handle, device, subDevice, SND_PCM_STREAM_CAPTURE, info) >= 0;
                    const bool isOutput = io->ctlPcmInfo (handle, device, subDevice, SND_PCM_STREAM_PLAYBACK, info) >= 0;

                    if (! (isInput || isOutput))
                        continue;

                    if (nbSubDevice == 1)
                        nbSubDevice = info.subdevicesCount;

                    String id, name;

                    // A single-subdevice device gets an id like "hw:Card,0". Otherwise the
                    // subdevice number is added, as in "hw:Card,0,1", and its name is added in
                    // braces.
                    if (nbSubDevice == 1)
                    {
                        id << "hw:" << cardId << "," << device;
                        name << cardName << ", " << info.name;
                    }
                    else
                    {
                        id << "hw:" << cardId << "," << device << "," << (int) subDevice;
                        name << cardName << ", " << info.name << " {" << info.subdeviceName << "}";
                    }

                    addToLists (id, name, name, isInput, isOutput);
                }
            }
        }

        // Reached only after a successful open, so every handle opened here is closed once.
        io->ctlClose (handle);
    }
}

// Lists the PCM names as "aplay -L" does, without opening them, so that busy devices are listed too.
void ALSAAudioIODeviceType::enumerateAlsaPCMDevices()
{
    auto io = LinuxAlsaIo::create();
    std::vector<LinuxAlsaIo::NameHint> hints;

    // When the hints cannot be read, the list stays empty apart from what the probes below add.
    if (io->pcmNameHints (hints) == 0)
    {
        for (auto& hint : hints)
        {
            const String& id = hint.name;

            // Skips entries without a name, the "default:", "sysdefault:" and "plughw:" variants,
            // and the null device.
            if (id.isEmpty()
                 || id.startsWith ("default:") || id.startsWith ("sysdefault:")
                 || id.startsWith ("plughw:") || id == "null")
                continue;

            // Multi-line descriptions become one line, and an entry without a description shows
            // its id.
            String name (hint.description.replace ("\n", "; "));

            if (name.isEmpty())
                name = id;

            // dmix is listed for both directions but only plays, dsnoop only records
            const bool isOutput = hint.ioid != "Input" && ! id.startsWith ("dsnoop");
            // An ioid of "Output" hides the entry from inputs, and "Input" hides it from outputs.
            // An absent ioid leaves both directions open.
            const bool isInput  = hint.ioid != "Output" && ! id.startsWith ("dmix");

            addToLists (id, name, name, isInput, isOutput);
        }
    }

    // "default" is sometimes missing from the hints, but belongs at the top of the list
    if (! outputIds.contains ("default"))
        testDevice ("default", "Default ALSA Output", "Default ALSA Input");

    // the same for the pulseaudio plug-in
    if (! outputIds.contains ("pulse"))
        testDevice ("pulse", "Pulseaudio output", "Pulseaudio input");

    // "default" first, then "pulse" (where present)
    auto moveToFront = [] (StringArray& ids, StringArray& names, const char* id)
    {
        // Moves the id and its name together, so the two lists stay paired.
        const auto idx = ids.indexOf (id);
        ids.move (idx, 0);
        names.move (idx, 0);
    };

    // "pulse" is moved first and "default" second, so "default" ends at index 0 and "pulse" right
    // after it.
    moveToFront (outputIds, outputNames, "pulse");
    moveToFront (inputIds, inputNames, "pulse");
    moveToFront (outputIds, outputNames, "default");
    moveToFront (inputIds, inputNames, "default");
}

//==============================================================================
AudioIODeviceType* createAudioIODeviceType_ALSA_Soundcards()
{
    // Lists hardware cards and their subdevices by probing each card.
    return new ALSAAudioIODeviceType (true, "ALSA HW");
}

AudioIODeviceType* createAudioIODeviceType_ALSA_PCMDevices()
{
    // Lists PCM names from libasound's hints, with "default" and "pulse" at the top.
    return new ALSAAudioIODeviceType (false, "ALSA");
}

} // namespace juce
