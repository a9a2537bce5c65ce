/*
 * A test double for the ALSA calls of the audio code: it fakes PCM handles, hardware and software
 * parameter objects, poll descriptors and the control interface. Every public call takes one
 * mutex; poll holds it only while taking a scripted result. Tests register PCMs by id and
 * direction with addPcm, queue scripted results that the calls take first-in first-out before
 * simulating anything, and then inspect what happened through state, playedBytes, callLog and the
 * blocked-wait helpers. Each opened PCM is a Handle whose address serves as the snd_pcm_t pointer,
 * and parameter objects are records keyed by their own address. Blocking reads and writes wait on
 * a condition variable that wake releases.
 */
#include "Simulation/Alsa/FakeAlsaIo.h"
#include "Simulation/EventFd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace QZ::Simulation
{

namespace
{
    // Once the played-byte log holds 16 MiB, write stops recording bytes. The check runs before
    // each chunk, so one chunk can go past the limit. Frames still count in framesWritten and
    // queued.
    constexpr size_t playedBytesLimit = 16u << 20;
    // The range hwParamsSetPeriodsNear clamps to: a request for 1 period becomes 2, and a request
    // for 32 becomes 16.
    constexpr unsigned minPeriods = 2, maxPeriods = 16;
    // The smallest period hwParamsSetPeriodSizeNear grants: a request for 8 frames becomes 16.
    // There is no upper bound.
    constexpr snd_pcm_uframes_t minPeriodSize = 16;
    constexpr unsigned anyPeriods = 2;                    // what a record holds until the caller sets it
    constexpr snd_pcm_uframes_t anyPeriodSize = 1024;
    // Example: with 2 periods of 1024 frames the buffer is 2048 frames and the boundary is 2048 <<
    // 16 = 134217728.
    constexpr int boundaryShift = 16;                     // boundary = buffer size << 16
    // After this long, waitForBlocked gives up and returns false, so a test that never blocks
    // fails instead of hanging.
    constexpr auto blockedWaitLimit = std::chrono::seconds (20);

    const char* directionName (snd_pcm_stream_t stream)
    {
        // Any stream other than capture is named playback in messages and in the call log.
        return stream == SND_PCM_STREAM_CAPTURE ? "capture" : "playback";
    }

    // Pops the oldest scripted value into value. On an empty queue it returns false and leaves
    // value as it was, so the caller falls back to its simulated behaviour.
    template <typename Queue>
    bool takeScripted (Queue& queue, typename Queue::value_type& value)
    {
        if (queue.empty())
            return false;

        value = queue.front();
        queue.pop_front();
        return true;
    }
}

// Every handle's eventfd is closed here, including handles already passed to pcmClose, because
// pcmClose only marks a handle closed. Handles stay in the list so pointers handed out remain
// findable.
FakeAlsaIo::~FakeAlsaIo()
{
    for (auto& h : handles)
        if (h->pollFd >= 0)
            ::close (h->pollFd);
}

//==============================================================================
void FakeAlsaIo::addPcm (std::string id, snd_pcm_stream_t stream, PcmConfig config)
{
    // Adding an existing id and direction again replaces only the config. Queued scripts, pending
    // capture and the latest handle stay, and that handle is woken so a blocked reader or writer
    // checks again.
    const Lock l (lock);
    // operator[] creates the entry the first time this id and direction are added.
    auto& p = pcms[{ id, stream }];
    p.id = std::move (id);
    p.stream = stream;
    p.config = std::move (config);

    if (p.latest != nullptr)
        wake (*p.latest);
}

void FakeAlsaIo::addPcm (std::string id, snd_pcm_stream_t stream)
{
    addPcm (std::move (id), stream, PcmConfig());
}

// Caller holds the lock. Throws for an id and direction that addPcm never registered, so a test
// scripting the wrong PCM fails at once.
FakeAlsaIo::Pcm& FakeAlsaIo::configured (const std::string& id, snd_pcm_stream_t stream)
{
    auto it = pcms.find ({ id, stream });

    if (it == pcms.end())
        throw std::invalid_argument ("FakeAlsaIo: no " + std::string (directionName (stream)) + " PCM '" + id + "'");

    return it->second;
}

void FakeAlsaIo::queueCapture (const std::string& id, const void* bytes, size_t numBytes)
{
    const Lock l (lock);
    auto& p = configured (id, SND_PCM_STREAM_CAPTURE);
    auto* b = static_cast<const juce::uint8*> (bytes);

    // With an open latest handle, the bytes go straight into its capture buffer and a blocked
    // reader is woken. Otherwise they wait in pendingCapture until the next pcmOpen moves them
    // into the new handle.
    if (p.latest != nullptr && ! p.latest->closed)
    {
        appendCapture (*p.latest, b, numBytes);
        wake (*p.latest);
    }
    else
    {
        p.pendingCapture.insert (p.pendingCapture.end(), b, b + numBytes);
    }
}

// read takes scripted results before any data, including inside its wait loop, so the wake lets a
// reader blocked for data return this error.
void FakeAlsaIo::queueReadResult (const std::string& id, int negativeError)
{
    const Lock l (lock);
    auto& p = configured (id, SND_PCM_STREAM_CAPTURE);
    p.readResults.push_back (negativeError);

    if (p.latest != nullptr)
        wake (*p.latest);
}

// No wake here: write takes a scripted result only on entry, never while it is blocked.
void FakeAlsaIo::queueWriteResult (const std::string& id, int negativeError)
{
    const Lock l (lock);
    configured (id, SND_PCM_STREAM_PLAYBACK).writeResults.push_back (negativeError);
}

// pollDescriptorsRevents returns these values in order. A negative value is returned as that
// call's error.
void FakeAlsaIo::queueRevents (const std::string& id, snd_pcm_stream_t stream, int value)
{
    const Lock l (lock);
    configured (id, stream).revents.push_back (value);
}

void FakeAlsaIo::queueAvail (const std::string& id, snd_pcm_stream_t stream, snd_pcm_sframes_t value)
{
    const Lock l (lock);
    configured (id, stream).avails.push_back (value);
}

void FakeAlsaIo::queueRecoverResult (const std::string& id, snd_pcm_stream_t stream, int result)
{
    const Lock l (lock);
    configured (id, stream).recoverResults.push_back (result);
}

// Poll results are shared by all PCMs. Each pair is the value poll returns and the errno it leaves
// behind.
void FakeAlsaIo::queuePollResult (int result, int errnoValue)
{
    const Lock l (lock);
    pollResults.push_back ({ result, errnoValue });
}

// Frees frames in the playback ring of the latest handle, clamped so queued cannot underflow: with
// 100 queued, consuming 150 leaves 0. A blocked writer is then woken. An unknown id, or one never
// opened, does nothing.
void FakeAlsaIo::consume (const std::string& id, snd_pcm_uframes_t frames)
{
    const Lock l (lock);

    if (auto* h = latest (id, SND_PCM_STREAM_PLAYBACK))
    {
        h->queued -= std::min (frames, h->queued);
        wake (*h);
    }
}

//==============================================================================
FakeAlsaIo::HandleState FakeAlsaIo::state (const std::string& id, snd_pcm_stream_t stream) const
{
    // A copy of the latest handle's state. With no handle opened yet, exists keeps its default.
    const Lock l (lock);
    HandleState s;

    if (auto* h = latest (id, stream))
    {
        s.exists = true;
        s.closed = h->closed;
        s.mode = h->mode;
        s.hw = h->hw;
        s.sw = h->sw;
    }

    return s;
}

// Closed handles remain in the list, so only handles not yet closed are counted.
int FakeAlsaIo::openHandles() const
{
    const Lock l (lock);
    return (int) std::count_if (handles.begin(), handles.end(), [] (auto& h) { return ! h->closed; });
}

int FakeAlsaIo::openControls() const
{
    const Lock l (lock);
    return (int) std::count_if (controls.begin(), controls.end(), [] (auto& c) { return ! c->closed; });
}

// Bytes are stored frame by frame and channel by channel in frame order, whatever the access mode.
// Only the latest playback handle is reported.
std::vector<juce::uint8> FakeAlsaIo::playedBytes (const std::string& id) const
{
    const Lock l (lock);
    auto* h = latest (id, SND_PCM_STREAM_PLAYBACK);
    return h != nullptr ? h->played : std::vector<juce::uint8>();
}

juce::uint64 FakeAlsaIo::framesWritten (const std::string& id) const
{
    const Lock l (lock);
    auto* h = latest (id, SND_PCM_STREAM_PLAYBACK);
    return h != nullptr ? h->framesWritten : 0;
}

// Recoveries are kept per PCM, across every handle it has had, as (error, silent) pairs in call
// order.
std::vector<std::pair<int, int>> FakeAlsaIo::recoveries (const std::string& id, snd_pcm_stream_t stream) const
{
    const Lock l (lock);
    auto it = pcms.find ({ id, stream });
    return it != pcms.end() ? it->second.recoveries : std::vector<std::pair<int, int>>();
}

std::vector<snd_pcm_uframes_t> FakeAlsaIo::forwards (const std::string& id, snd_pcm_stream_t stream) const
{
    const Lock l (lock);
    auto it = pcms.find ({ id, stream });
    return it != pcms.end() ? it->second.forwards : std::vector<snd_pcm_uframes_t>();
}

std::vector<std::string> FakeAlsaIo::callLog() const
{
    const Lock l (lock);
    return calls;
}

int FakeAlsaIo::pollCalls() const
{
    const Lock l (lock);
    return pollCount;
}

// A snapshot only. waitForBlockedWrite waits for the state instead.
bool FakeAlsaIo::isBlockedInWrite (const std::string& id) const
{
    const Lock l (lock);
    auto* h = latest (id, SND_PCM_STREAM_PLAYBACK);
    return h != nullptr && h->writerBlocked;
}

bool FakeAlsaIo::isBlockedInRead (const std::string& id) const
{
    const Lock l (lock);
    auto* h = latest (id, SND_PCM_STREAM_CAPTURE);
    return h != nullptr && h->readerBlocked;
}

bool FakeAlsaIo::waitForBlockedWrite (const std::string& id) const   { return waitForBlocked (id, SND_PCM_STREAM_PLAYBACK); }
bool FakeAlsaIo::waitForBlockedRead (const std::string& id) const    { return waitForBlocked (id, SND_PCM_STREAM_CAPTURE); }

// The predicate looks up the latest handle on every check, so a PCM reopened during the wait is
// followed. Read and write notify before they wait, which wakes this. Returns false when the limit
// runs out.
bool FakeAlsaIo::waitForBlocked (const std::string& id, snd_pcm_stream_t stream) const
{
    Lock l (lock);

    return changed.wait_for (l, blockedWaitLimit, [&]
    {
        auto* h = latest (id, stream);
        return h != nullptr && (stream == SND_PCM_STREAM_PLAYBACK ? h->writerBlocked : h->readerBlocked);
    });
}

//==============================================================================
FakeAlsaIo::Handle* FakeAlsaIo::find (snd_pcm_t* pcm) const
{
    // A linear search over every handle ever opened, closed ones included. Callers check closed
    // themselves.
    for (auto& h : handles)
        if (reinterpret_cast<snd_pcm_t*> (h.get()) == pcm)
            return h.get();

    return nullptr;
}

// The most recently opened handle for this id and direction. It may already be closed; it is null
// before the first open.
FakeAlsaIo::Handle* FakeAlsaIo::latest (const std::string& id, snd_pcm_stream_t stream) const
{
    auto it = pcms.find ({ id, stream });
    return it != pcms.end() ? it->second.latest : nullptr;
}

// Null for pointers that hwParamsCreate never returned or that were destroyed. Callers treat that
// as -EINVAL.
FakeAlsaIo::HwRecord* FakeAlsaIo::record (const snd_pcm_hw_params_t* params) const
{
    auto it = hwRecords.find (params);
    return it != hwRecords.end() ? it->second.get() : nullptr;
}

FakeAlsaIo::SwState* FakeAlsaIo::record (const snd_pcm_sw_params_t* params) const
{
    auto it = swRecords.find (params);
    return it != swRecords.end() ? it->second.get() : nullptr;
}

// Physical sample width in bytes, e.g. a 16-bit format gives 2. A width that is not positive (an
// unknown format) gives 0, so write copies no bytes and read returns 0.
size_t FakeAlsaIo::sampleBytes (const Handle& h)
{
    const auto bits = snd_pcm_format_physical_width (h.hw.format);
    return bits > 0 ? (size_t) bits / 8 : 0;
}

// Example: 2 bytes per sample and 2 channels make 4 bytes per frame.
size_t FakeAlsaIo::frameBytes (const Handle& h)
{
    return sampleBytes (h) * h.hw.channels;
}

// Ring size in frames: 2 periods of 1024 frames hold 2048.
snd_pcm_uframes_t FakeAlsaIo::capacity (const Handle& h)
{
    return (snd_pcm_uframes_t) h.hw.periods * h.hw.periodSize;
}

// The eventfd stands for the PCM's descriptor: readable while capture data waits.
void FakeAlsaIo::appendCapture (Handle& h, const juce::uint8* bytes, size_t numBytes)
{
    // An empty chunk must not signal, or the descriptor would read as ready with nothing held.
    if (numBytes == 0)
        return;

    // Signal only on the change from empty to non-empty. takeCapture drains when the buffer
    // empties again, so the descriptor is readable exactly while bytes wait.
    if (h.capture.empty())
        SignalEventFd (h.pollFd);

    h.capture.insert (h.capture.end(), bytes, bytes + numBytes);
}

void FakeAlsaIo::takeCapture (Handle& h, size_t numBytes)
{
    // At most the bytes held are erased. A forward of more frames than are queued just empties the
    // buffer.
    h.capture.erase (h.capture.begin(), h.capture.begin() + (std::ptrdiff_t) std::min (numBytes, h.capture.size()));

    if (h.capture.empty())
        DrainEventFd (h.pollFd);
}

void FakeAlsaIo::wake (Handle& h)
{
    // Clearing both flags ends the wait of a blocked reader or writer. It loops back and checks
    // closed, data or room again; notify_all also wakes waitForBlocked.
    h.readerBlocked = h.writerBlocked = false;
    changed.notify_all();
}

void FakeAlsaIo::log (const char* what, const Handle& h)
{
    // Log entries look like "open <id> playback", in call order.
    calls.push_back (std::string (what) + " " + h.pcm->id + " " + directionName (h.pcm->stream));
}

//==============================================================================
int FakeAlsaIo::pcmOpen (snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    const Lock l (lock);

    // *pcm is reset only after the pointers have been checked, so an error for a null name never
    // writes through pcm.
    if (pcm == nullptr || name == nullptr)
        return -EINVAL;

    *pcm = nullptr;
    // The name must equal a registered id exactly, in the asked direction; anything else is
    // -ENOENT.
    auto it = pcms.find ({ name, stream });

    if (it == pcms.end())
        return -ENOENT;

    auto& p = it->second;

    // A configured open error is returned as is, and no handle or eventfd is created.
    if (p.config.openError != 0)
        return p.config.openError;

    // One eventfd per handle stands for the PCM's poll descriptor. It is non-blocking and
    // close-on-exec.
    const int fd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (fd < 0)
        return -errno;

    auto h = std::make_unique<Handle>();
    h->pcm = &p;
    h->mode = mode;
    h->pollFd = fd;
    // Capture queued while no handle was open becomes readable at once and signals the descriptor
    // if there is any.
    appendCapture (*h, p.pendingCapture.data(), p.pendingCapture.size());
    p.pendingCapture.clear();
    // An earlier handle of the same PCM stays in the list, but from now on capture routing and
    // every inspector follow this one.
    p.latest = h.get();
    log ("open", *h);

    *pcm = reinterpret_cast<snd_pcm_t*> (h.get());
    handles.push_back (std::move (h));
    return 0;
}

int FakeAlsaIo::pcmClose (snd_pcm_t* pcm)
{
    const Lock l (lock);
    auto* h = find (pcm);

    // The handle is kept after close, so closing again or any later call through the same pointer
    // gets -EBADF instead of touching freed memory.
    if (h == nullptr || h->closed)
        return -EBADF;

    h->closed = true;
    log ("close", *h);
    // A thread blocked in read or write wakes, sees closed and returns -EBADF.
    wake (*h);
    return 0;
}

const char* FakeAlsaIo::pcmName (snd_pcm_t* pcm)
{
    const Lock l (lock);
    auto* h = find (pcm);
    return h != nullptr ? h->pcm->id.c_str() : nullptr;
}

//==============================================================================
snd_pcm_hw_params_t* FakeAlsaIo::hwParamsCreate()
{
    const Lock l (lock);
    // The record is owned by hwRecords and found by its address until hwParamsDestroy erases it.
    auto r = std::make_unique<HwRecord>();
    auto* params = reinterpret_cast<snd_pcm_hw_params_t*> (r.get());
    hwRecords[params] = std::move (r);
    return params;
}

void FakeAlsaIo::hwParamsDestroy (snd_pcm_hw_params_t* params)
{
    const Lock l (lock);
    hwRecords.erase (params);
}

// Resets the record to the PCM's whole configuration space. Setting pcm ties the record to this
// PCM, and every other hw call refuses a record without one, so this call must come first.
int FakeAlsaIo::hwParamsAny (snd_pcm_t* pcm, snd_pcm_hw_params_t* params)
{
    const Lock l (lock);
    auto* h = find (pcm);
    auto* r = record (params);

    if (h == nullptr || r == nullptr)
        return -EINVAL;

    const auto& c = h->pcm->config;

    if (c.hwParamsAnyError != 0)
        return c.hwParamsAnyError;

    *r = {};
    r->pcm = h->pcm;
    r->rates = c.rates;
    // Sorting puts the lowest rate first, which becomes the default choice, and lets
    // hwParamsSetRateNear settle ties toward the lower rate.
    std::sort (r->rates.begin(), r->rates.end());
    r->minChannels = c.minChannels;
    r->maxChannels = c.maxChannels;
    r->interleaved = c.interleaved;
    r->nonInterleaved = c.nonInterleaved;
    r->formats = c.formats;

    // The defaults below stand until a setter narrows them: interleaved access when offered, the
    // first format, the lowest rate, the fewest channels, and 2 periods of 1024 frames.
    r->chosen.access = c.interleaved ? SND_PCM_ACCESS_RW_INTERLEAVED : SND_PCM_ACCESS_RW_NONINTERLEAVED;
    r->chosen.format = c.formats.empty() ? SND_PCM_FORMAT_UNKNOWN : c.formats.front();
    r->chosen.rate = r->rates.empty() ? 0 : r->rates.front();
    r->chosen.channels = c.minChannels;
    r->chosen.periods = anyPeriods;
    r->chosen.periodSize = anyPeriodSize;
    return 0;
}

int FakeAlsaIo::hwParamsTestRate (snd_pcm_t*, snd_pcm_hw_params_t* params, unsigned int rate)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr)
        return -EINVAL;

    // Only tests the rate, without narrowing. After hwParamsSetRateNear only the chosen rate
    // passes.
    return std::find (r->rates.begin(), r->rates.end(), rate) != r->rates.end() ? 0 : -EINVAL;
}

int FakeAlsaIo::hwParamsGetChannelsMin (const snd_pcm_hw_params_t* params, unsigned int* value)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr || value == nullptr)
        return -EINVAL;

    *value = r->minChannels;
    return 0;
}

int FakeAlsaIo::hwParamsGetChannelsMax (const snd_pcm_hw_params_t* params, unsigned int* value)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr || value == nullptr)
        return -EINVAL;

    *value = r->maxChannels;
    return 0;
}

int FakeAlsaIo::hwParamsSetAccess (snd_pcm_t*, snd_pcm_hw_params_t* params, snd_pcm_access_t access)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr)
        return -EINVAL;

    // Only the two read/write access kinds can be accepted, and only when the configuration space
    // still offers them.
    const bool accepted = (access == SND_PCM_ACCESS_RW_INTERLEAVED && r->interleaved)
                       || (access == SND_PCM_ACCESS_RW_NONINTERLEAVED && r->nonInterleaved);

    if (! accepted)
        return -EINVAL;

    r->chosen.access = access;
    // Narrowing to the chosen access makes a later request for the other access fail.
    r->interleaved = access == SND_PCM_ACCESS_RW_INTERLEAVED;
    r->nonInterleaved = ! r->interleaved;
    return 0;
}

int FakeAlsaIo::hwParamsSetFormat (snd_pcm_t*, snd_pcm_hw_params_t* params, snd_pcm_format_t format)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr
         || std::find (r->formats.begin(), r->formats.end(), format) == r->formats.end())
        return -EINVAL;

    r->chosen.format = format;
    // The format list narrows to the chosen one, so a second call with another format gets
    // -EINVAL.
    r->formats = { format };
    return 0;
}

int FakeAlsaIo::hwParamsSetRateNear (snd_pcm_t*, snd_pcm_hw_params_t* params, unsigned int* rate, int* dir)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr || rate == nullptr || r->rates.empty())
        return -EINVAL;

    // The rates are sorted, so a tie goes to the lower rate.
    const auto distance = [wanted = (long long) *rate] (unsigned candidate) { return std::llabs ((long long) candidate - wanted); };
    // min_element keeps the first of equal distances. Asking 44100 from {32000, 48000} gives
    // 48000, since 3900 is less than 12100; asking 40000 gives 32000, because both are 8000 away
    // and 32000 comes first.
    const auto nearest = *std::min_element (r->rates.begin(), r->rates.end(),
                                            [&] (unsigned a, unsigned b) { return distance (a) < distance (b); });
    *rate = nearest;

    if (dir != nullptr)
        *dir = 0;

    r->chosen.rate = nearest;
    // After this, the space holds only the chosen rate.
    r->rates = { nearest };
    return 0;
}

int FakeAlsaIo::hwParamsSetChannels (snd_pcm_t*, snd_pcm_hw_params_t* params, unsigned int channels)
{
    const Lock l (lock);
    auto* r = record (params);

    // The channel count must lie within the current range and then narrows it to one value, so a
    // second call with another count fails.
    if (r == nullptr || r->pcm == nullptr || channels < r->minChannels || channels > r->maxChannels)
        return -EINVAL;

    r->chosen.channels = channels;
    r->minChannels = r->maxChannels = channels;
    return 0;
}

int FakeAlsaIo::hwParamsSetPeriodsNear (snd_pcm_t*, snd_pcm_hw_params_t* params, unsigned int* periods, int* dir)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr || periods == nullptr)
        return -EINVAL;

    *periods = std::clamp (*periods, minPeriods, maxPeriods);

    if (dir != nullptr)
        *dir = 0;

    // The clamped count is both written back and chosen; no list of supported counts is kept.
    r->chosen.periods = *periods;
    return 0;
}

int FakeAlsaIo::hwParamsSetPeriodSizeNear (snd_pcm_t*, snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames, int* dir)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr || frames == nullptr)
        return -EINVAL;

    *frames = std::max (*frames, minPeriodSize);

    if (dir != nullptr)
        *dir = 0;

    r->chosen.periodSize = *frames;
    return 0;
}

int FakeAlsaIo::hwParamsApply (snd_pcm_t* pcm, snd_pcm_hw_params_t* params)
{
    const Lock l (lock);
    auto* h = find (pcm);
    auto* r = record (params);

    // The record must come from hwParamsAny on the same PCM, not necessarily on this handle. A
    // configured apply error leaves the handle's hardware state as it was.
    if (h == nullptr || r == nullptr || r->pcm != h->pcm)
        return -EINVAL;

    if (h->pcm->config.hwApplyError != 0)
        return h->pcm->config.hwApplyError;

    h->hw = r->chosen;
    h->hw.applied = true;
    // A new hardware setup starts with an empty playback ring. The wake lets a blocked writer
    // recompute its room.
    h->queued = 0;
    wake (*h);
    return 0;
}

int FakeAlsaIo::hwParamsGetPeriodSize (const snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames, int* dir)
{
    const Lock l (lock);
    auto* r = record (params);

    // failPeriodQueries makes both period getters fail, even for a valid record.
    if (r == nullptr || r->pcm == nullptr || frames == nullptr || r->pcm->config.failPeriodQueries)
        return -EINVAL;

    *frames = r->chosen.periodSize;

    if (dir != nullptr)
        *dir = 0;

    return 0;
}

int FakeAlsaIo::hwParamsGetPeriods (const snd_pcm_hw_params_t* params, unsigned int* periods, int* dir)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || r->pcm == nullptr || periods == nullptr || r->pcm->config.failPeriodQueries)
        return -EINVAL;

    *periods = r->chosen.periods;

    if (dir != nullptr)
        *dir = 0;

    return 0;
}

//==============================================================================
snd_pcm_sw_params_t* FakeAlsaIo::swParamsCreate()
{
    const Lock l (lock);
    // Like the hw records: owned by swRecords and keyed by their own address until destroyed.
    auto r = std::make_unique<SwState>();
    auto* params = reinterpret_cast<snd_pcm_sw_params_t*> (r.get());
    swRecords[params] = std::move (r);
    return params;
}

void FakeAlsaIo::swParamsDestroy (snd_pcm_sw_params_t* params)
{
    const Lock l (lock);
    swRecords.erase (params);
}

int FakeAlsaIo::swParamsCurrent (snd_pcm_t* pcm, snd_pcm_sw_params_t* params)
{
    const Lock l (lock);
    auto* h = find (pcm);
    auto* r = record (params);

    if (h == nullptr || r == nullptr)
        return -EINVAL;

    // Software parameters need the hardware setup applied first; otherwise -EBADFD.
    if (! h->hw.applied)
        return -EBADFD;

    const auto buffer = capacity (*h);

    // Once applied, the handle's own software state is reported. Before that, the defaults below
    // are used: with 2 periods of 1024 frames, availMin is 1024, the start threshold 1 and the
    // stop threshold 2048.
    if (h->sw.applied)
    {
        *r = h->sw;
    }
    else
    {
        // What the driver sets up with the hardware parameters.
        *r = {};
        r->availMin = h->hw.periodSize;
        r->startThreshold = 1;
        r->stopThreshold = buffer;
    }

    // The record counts as unapplied until swParamsApply copies it into the handle.
    r->applied = false;
    // The boundary is always recomputed from the current buffer, e.g. 2048 frames give 2048 << 16.
    r->boundary = buffer << boundaryShift;
    return 0;
}

int FakeAlsaIo::swParamsGetBoundary (const snd_pcm_sw_params_t* params, snd_pcm_uframes_t* boundary)
{
    const Lock l (lock);
    auto* r = record (params);

    if (r == nullptr || boundary == nullptr)
        return -EINVAL;

    *boundary = r->boundary;
    return 0;
}

template <typename Field, typename Value>
int FakeAlsaIo::setSw (snd_pcm_sw_params_t* params, Field SwState::* field, Value value)
{
    const Lock l (lock);
    auto* r = record (params);
    // Writes through a member pointer with a cast to the field's type, and checks no range. Only a
    // record that swParamsCreate returned is accepted.
    return r != nullptr ? (r->*field = (Field) value, 0) : -EINVAL;
}

int FakeAlsaIo::swParamsSetAvailMin (snd_pcm_t*, snd_pcm_sw_params_t* params, snd_pcm_uframes_t value)
{
    return setSw (params, &SwState::availMin, value);
}

int FakeAlsaIo::swParamsSetPeriodEvent (snd_pcm_t*, snd_pcm_sw_params_t* params, int enabled)
{
    return setSw (params, &SwState::periodEvent, enabled);
}

int FakeAlsaIo::swParamsSetSilenceThreshold (snd_pcm_t*, snd_pcm_sw_params_t* params, snd_pcm_uframes_t value)
{
    return setSw (params, &SwState::silenceThreshold, value);
}

int FakeAlsaIo::swParamsSetSilenceSize (snd_pcm_t*, snd_pcm_sw_params_t* params, snd_pcm_uframes_t value)
{
    return setSw (params, &SwState::silenceSize, value);
}

int FakeAlsaIo::swParamsSetStartThreshold (snd_pcm_t*, snd_pcm_sw_params_t* params, snd_pcm_uframes_t value)
{
    return setSw (params, &SwState::startThreshold, value);
}

int FakeAlsaIo::swParamsSetStopThreshold (snd_pcm_t*, snd_pcm_sw_params_t* params, snd_pcm_uframes_t value)
{
    return setSw (params, &SwState::stopThreshold, value);
}

int FakeAlsaIo::swParamsApply (snd_pcm_t* pcm, snd_pcm_sw_params_t* params)
{
    const Lock l (lock);
    auto* h = find (pcm);
    auto* r = record (params);

    if (h == nullptr || r == nullptr)
        return -EINVAL;

    // The record is copied as it stands, with no check that swParamsCurrent filled it first.
    h->sw = *r;
    h->sw.applied = true;
    return 0;
}

//==============================================================================
int FakeAlsaIo::pollDescriptorsCount (snd_pcm_t* pcm)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr)
        return -EBADF;

    // A non-negative override replaces the single descriptor, so a test can report 0 or several
    // while pollDescriptors still fills at most one.
    const auto override = h->pcm->config.pollCountOverride;
    return override >= 0 ? override : 1;
}

int FakeAlsaIo::pollDescriptors (snd_pcm_t* pcm, struct pollfd* fds, unsigned int space)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr)
        return -EBADF;

    if (h->pcm->config.failPollDescriptors)
        return -EIO;

    // Too little space or a null array gives 0 descriptors rather than an error.
    if (space < 1 || fds == nullptr)
        return 0;

    fds[0].fd = h->pollFd;
    // Capture waits for POLLIN and playback for POLLOUT, matching what pollDescriptorsRevents
    // reports.
    fds[0].events = h->pcm->stream == SND_PCM_STREAM_CAPTURE ? POLLIN : POLLOUT;
    fds[0].revents = 0;
    return 1;
}

int FakeAlsaIo::pollDescriptorsRevents (snd_pcm_t* pcm, struct pollfd*, unsigned int, unsigned short* revents)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr || revents == nullptr)
        return -EINVAL;

    // The pollfd array is ignored. Scripted values come first, and after them the result is
    // computed from the handle's state.
    if (int scripted = 0; takeScripted (h->pcm->revents, scripted))
    {
        if (scripted < 0)
            return scripted;

        *revents = (unsigned short) scripted;
        return 0;
    }

    if (h->pcm->stream == SND_PCM_STREAM_CAPTURE)
    {
        *revents = h->capture.empty() ? 0 : POLLIN;
    }
    else
    {
        const auto cap = capacity (*h);
        // Playback is ready when it auto-consumes or has at least one free period. Example: 2
        // periods of 1024 with 1500 queued leave 548 free, so no POLLOUT. Before a hardware setup
        // the capacity is 0, so there is no room.
        const bool room = cap > 0 && (h->pcm->config.autoConsume || cap - h->queued >= h->hw.periodSize);
        *revents = room ? POLLOUT : 0;
    }

    return 0;
}

int FakeAlsaIo::poll (struct pollfd* fds, nfds_t count, int timeoutMs)
{
    std::pair<int, int> scripted;
    bool isScripted = false;

    {
        const Lock l (lock);
        ++pollCount;
        // Every call is counted, scripted or not. The lock is released before the real poll so
        // other threads can queue capture or consume frames meanwhile.
        isScripted = takeScripted (pollResults, scripted);
    }

    if (! isScripted)
        return ::poll (fds, count, timeoutMs);

    // A scripted result bypasses the real poll: revents are cleared and errno is set to the
    // scripted value.
    for (nfds_t i = 0; i < count; ++i)
        fds[i].revents = 0;

    errno = scripted.second;
    return scripted.first;
}

//==============================================================================
snd_pcm_sframes_t FakeAlsaIo::avail (snd_pcm_t* pcm)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr || h->closed)
        return -EBADF;

    // A scripted value is returned before any computed one.
    if (snd_pcm_sframes_t scripted = 0; takeScripted (h->pcm->avails, scripted))
        return scripted;

    if (h->pcm->stream == SND_PCM_STREAM_CAPTURE)
    {
        const auto bytesPerFrame = frameBytes (*h);
        // Capture counts whole frames held: 10 bytes at 4 bytes per frame gives 2.
        return bytesPerFrame > 0 ? (snd_pcm_sframes_t) (h->capture.size() / bytesPerFrame) : 0;
    }

    const auto cap = capacity (*h);
    // With autoConsume the ring never fills, so the whole capacity is always free.
    return (snd_pcm_sframes_t) (h->pcm->config.autoConsume ? cap : cap - h->queued);
}

int FakeAlsaIo::recover (snd_pcm_t* pcm, int error, int silent)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr)
        return -EBADF;

    // Every call is recorded, including calls answered by a script.
    h->pcm->recoveries.push_back ({ error, silent });

    // A scripted result is returned without emptying the ring or waking anyone.
    if (int scripted = 0; takeScripted (h->pcm->recoverResults, scripted))
        return scripted;

    // Recovering prepares the stream again, which empties the playback ring.
    if (h->pcm->stream == SND_PCM_STREAM_PLAYBACK)
        h->queued = 0;

    wake (*h);
    return 0;
}

snd_pcm_sframes_t FakeAlsaIo::forward (snd_pcm_t* pcm, snd_pcm_uframes_t frames)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr || h->closed)
        return -EBADF;

    // Frames are recorded as asked and returned in full, even when the playback clamp below moves
    // fewer.
    h->pcm->forwards.push_back (frames);

    // Playback forward counts as queued frames, clamped to the ring. Capture forward drops frames
    // times the frame size in bytes.
    if (h->pcm->stream == SND_PCM_STREAM_PLAYBACK)
        h->queued = std::min (h->queued + frames, capacity (*h));
    else
        takeCapture (*h, frames * frameBytes (*h));

    return (snd_pcm_sframes_t) frames;
}

snd_pcm_sframes_t FakeAlsaIo::writei (snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t frames)
{
    // Interleaved access passes the address of the single buffer pointer, so write and read always
    // index buffers.
    return write (pcm, SND_PCM_ACCESS_RW_INTERLEAVED, &buffer, frames);
}

snd_pcm_sframes_t FakeAlsaIo::writen (snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames)
{
    return write (pcm, SND_PCM_ACCESS_RW_NONINTERLEAVED, buffers, frames);
}

snd_pcm_sframes_t FakeAlsaIo::readi (snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames)
{
    return read (pcm, SND_PCM_ACCESS_RW_INTERLEAVED, &buffer, frames);
}

snd_pcm_sframes_t FakeAlsaIo::readn (snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t frames)
{
    return read (pcm, SND_PCM_ACCESS_RW_NONINTERLEAVED, buffers, frames);
}

// Writes like a blocking ALSA write: as much as the ring takes, then waits for the rest until the
// test consumes frames or the handle is closed.
snd_pcm_sframes_t FakeAlsaIo::write (snd_pcm_t* pcm, snd_pcm_access_t access, const void* const* buffers,
                                     snd_pcm_uframes_t frames)
{
    Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr || h->closed)
        return -EBADF;

    // Checks run in this order: closed, then a scripted result, then direction, applied hardware
    // setup and access. A script therefore answers even a call that would otherwise be refused.
    if (int scripted = 0; takeScripted (h->pcm->writeResults, scripted))
        return scripted;

    if (h->pcm->stream != SND_PCM_STREAM_PLAYBACK || buffers == nullptr)
        return -EINVAL;

    if (! h->hw.applied)
        return -EBADFD;

    if (h->hw.access != access)
        return -EINVAL;

    const auto bytesPerSample = sampleBytes (*h), channels = (size_t) h->hw.channels;
    snd_pcm_uframes_t done = 0;

    while (done < frames)
    {
        // Rechecked on each pass, because a close during a blocked wait must end the write with
        // -EBADF.
        if (h->closed)
            return -EBADF;

        const bool autoConsume = h->pcm->config.autoConsume;
        // With autoConsume everything left fits; otherwise the room is what the ring has free.
        const auto room = autoConsume ? frames - done : capacity (*h) - h->queued;

        if (room == 0)
        {
            // A non-blocking write returns the frames written so far, or -EAGAIN when none were.
            if ((h->mode & SND_PCM_NONBLOCK) != 0)
                return done > 0 ? (snd_pcm_sframes_t) done : -EAGAIN;

            // The flag tells waitForBlocked the writer is stuck. The wait releases the lock and
            // lasts until wake clears the flag through consume, close, prepare, recover,
            // hwParamsApply or addPcm.
            h->writerBlocked = true;
            changed.notify_all();
            changed.wait (l, [h] { return ! h->writerBlocked; });
            continue;
        }

        const auto n = std::min (room, frames - done);

        // The limit is checked per chunk. Bytes are only recorded, never needed for the queue
        // counts that follow.
        if (h->played.size() < playedBytesLimit)
        {
            for (snd_pcm_uframes_t f = done; f < done + n; ++f)
            {
                for (size_t c = 0; c < channels; ++c)
                {
                    // Interleaved: one buffer of frames; otherwise one buffer per channel.
                    const auto* source = access == SND_PCM_ACCESS_RW_INTERLEAVED
                                           ? static_cast<const juce::uint8*> (buffers[0]) + (f * channels + c) * bytesPerSample
                                           : static_cast<const juce::uint8*> (buffers[c]) + f * bytesPerSample;
                    h->played.insert (h->played.end(), source, source + bytesPerSample);
                }
            }
        }

        if (! autoConsume)
            h->queued += n;

        h->framesWritten += n;
        done += n;
    }

    // The loop leaves only when every frame is done, so a blocking write returns the full count or
    // an error.
    return (snd_pcm_sframes_t) frames;
}

// Reads what is queued (up to the frames asked for); waits while nothing is, until data, a
// scripted error or close.
snd_pcm_sframes_t FakeAlsaIo::read (snd_pcm_t* pcm, snd_pcm_access_t access, void* const* buffers,
                                    snd_pcm_uframes_t frames)
{
    Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr || h->closed)
        return -EBADF;

    if (int scripted = 0; takeScripted (h->pcm->readResults, scripted))
        return scripted;

    if (h->pcm->stream != SND_PCM_STREAM_CAPTURE || buffers == nullptr)
        return -EINVAL;

    if (! h->hw.applied)
        return -EBADFD;

    if (h->hw.access != access)
        return -EINVAL;

    const auto bytesPerSample = sampleBytes (*h), channels = (size_t) h->hw.channels;
    const auto bytesPerFrame = bytesPerSample * channels;

    // Zero frames, or a format whose frame size is 0, returns 0 at once without waiting.
    if (frames == 0 || bytesPerFrame == 0)
        return 0;

    // Waits for at least one whole frame. Each pass checks close and the scripted results again,
    // so queueReadResult or pcmClose can end the wait.
    while (h->capture.size() < bytesPerFrame)
    {
        if (h->closed)
            return -EBADF;

        if (int scripted = 0; takeScripted (h->pcm->readResults, scripted))
            return scripted;

        if ((h->mode & SND_PCM_NONBLOCK) != 0)
            return -EAGAIN;

        h->readerBlocked = true;
        changed.notify_all();
        changed.wait (l, [h] { return ! h->readerBlocked; });
    }

    // Only whole frames are read: 10 bytes at 4 bytes per frame give 2 frames, and 2 bytes stay
    // for later.
    const auto n = std::min ((size_t) frames, h->capture.size() / bytesPerFrame);

    if (access == SND_PCM_ACCESS_RW_INTERLEAVED)
    {
        std::memcpy (buffers[0], h->capture.data(), n * bytesPerFrame);
    }
    else
    {
        // Null channel buffers are skipped, but their bytes are still taken off the queue.
        for (size_t f = 0; f < n; ++f)
            for (size_t c = 0; c < channels; ++c)
                if (buffers[c] != nullptr)
                    std::memcpy (static_cast<juce::uint8*> (buffers[c]) + f * bytesPerSample,
                                 h->capture.data() + f * bytesPerFrame + c * bytesPerSample, bytesPerSample);
    }

    takeCapture (*h, n * bytesPerFrame);
    return (snd_pcm_sframes_t) n;
}

int FakeAlsaIo::start (snd_pcm_t* pcm)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr || h->closed)
        return -EBADF;

    // The call is logged even when the configured start error is returned.
    log ("start", *h);
    return h->pcm->config.startError;
}

int FakeAlsaIo::prepare (snd_pcm_t* pcm)
{
    const Lock l (lock);
    auto* h = find (pcm);

    if (h == nullptr || h->closed)
        return -EBADF;

    // Logged before the configured error is checked. Only a successful prepare empties the
    // playback ring and wakes blocked threads.
    log ("prepare", *h);

    if (h->pcm->config.prepareError != 0)
        return h->pcm->config.prepareError;

    if (h->pcm->stream == SND_PCM_STREAM_PLAYBACK)
        h->queued = 0;

    wake (*h);
    return 0;
}

int FakeAlsaIo::link (snd_pcm_t* first, snd_pcm_t* second)
{
    const Lock l (lock);
    auto* a = find (first);
    auto* b = find (second);

    if (a == nullptr || b == nullptr || a->closed || b->closed)
        return -EBADF;

    // Both handles are logged in argument order. Any two open handles get linkError back.
    calls.push_back ("link " + a->pcm->id + " " + directionName (a->pcm->stream)
                     + " " + b->pcm->id + " " + directionName (b->pcm->stream));
    return linkError;
}

//==============================================================================
const FakeAlsaIo::Card* FakeAlsaIo::card (snd_ctl_t* ctl) const
{
    for (auto& c : controls)
    {
        // Only an open control maps to a card, and only while a card with its number exists.
        if (reinterpret_cast<snd_ctl_t*> (c.get()) != ctl || c->closed)
            continue;

        for (auto& k : cards)
            if (k.number == c->card)
                return &k;
    }

    return nullptr;
}

int FakeAlsaIo::cardNext (int* cardNumber)
{
    const Lock l (lock);

    if (cardNumber == nullptr)
        return -EINVAL;

    // Returns the smallest card number above the given one, or -1 when there is none. With cards
    // {0, 2}: -1 gives 0, 0 gives 2, and 2 gives -1.
    int next = -1;

    for (auto& c : cards)
        if (c.number > *cardNumber && (next < 0 || c.number < next))
            next = c.number;

    *cardNumber = next;
    return 0;
}

int FakeAlsaIo::ctlOpen (snd_ctl_t** ctl, const char* name, int)
{
    const Lock l (lock);

    if (ctl == nullptr || name == nullptr)
        return -EINVAL;

    *ctl = nullptr;
    const std::string text (name), prefix ("hw:");

    for (auto& c : cards)
    {
        // Only the exact form "hw:" followed by the card number opens a control, e.g. "hw:2".
        // Other names get -ENOENT.
        if (text != prefix + std::to_string (c.number))
            continue;

        auto control = std::make_unique<Control>();
        control->card = c.number;
        *ctl = reinterpret_cast<snd_ctl_t*> (control.get());
        controls.push_back (std::move (control));
        return 0;
    }

    return -ENOENT;
}

int FakeAlsaIo::ctlClose (snd_ctl_t* ctl)
{
    const Lock l (lock);

    for (auto& c : controls)
    {
        // Closing marks the control only. It stays in the list, so a second close gets -EBADF.
        if (reinterpret_cast<snd_ctl_t*> (c.get()) == ctl && ! c->closed)
        {
            c->closed = true;
            return 0;
        }
    }

    return -EBADF;
}

int FakeAlsaIo::ctlCardInfo (snd_ctl_t* ctl, juce::String& id, juce::String& name)
{
    const Lock l (lock);
    auto* c = card (ctl);

    if (c == nullptr)
        return -EBADF;

    id = juce::String (c->id);
    name = juce::String (c->name);
    return 0;
}

int FakeAlsaIo::ctlPcmNextDevice (snd_ctl_t* ctl, int* device)
{
    const Lock l (lock);
    auto* c = card (ctl);

    // An unknown control and a null device pointer both give -EBADF.
    if (c == nullptr || device == nullptr)
        return -EBADF;

    // The same ascending walk as cardNext, over the card's device numbers, ending in -1.
    int next = -1;

    for (auto& d : c->devices)
        if (d.device > *device && (next < 0 || d.device < next))
            next = d.device;

    *device = next;
    return 0;
}

int FakeAlsaIo::ctlPcmInfo (snd_ctl_t* ctl, int device, unsigned int subdevice, snd_pcm_stream_t stream, PcmInfo& info)
{
    const Lock l (lock);
    auto* c = card (ctl);

    if (c == nullptr)
        return -EBADF;

    for (auto& d : c->devices)
    {
        if (d.device != device)
            continue;

        const bool hasDirection = stream == SND_PCM_STREAM_CAPTURE ? d.capture : d.playback;

        // A missing direction, or a subdevice index at or past the count, gives -ENOENT.
        if (! hasDirection || subdevice >= d.subdevices)
            return -ENOENT;

        info.name = juce::String (d.name);
        info.subdeviceName = juce::String (d.subdeviceName);
        info.subdevicesCount = d.subdevices;
        return 0;
    }

    return -ENOENT;
}

int FakeAlsaIo::pcmNameHints (std::vector<NameHint>& result)
{
    const Lock l (lock);

    // A configured error is returned instead of the hints, and result is left untouched.
    if (hintsError != 0)
        return hintsError;

    result = hints;
    return 0;
}

} // namespace QZ::Simulation
