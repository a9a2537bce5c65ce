/*
 * Simulates in memory the DRM, console and rotation-engine calls of a display backend. open hands
 * out eventfds for the card, console and rotation-engine paths so poll works on them; card ioctls
 * create dumb buffers held as byte vectors, map them by a handle-derived offset and export them as
 * numbers above a fixed base. addFramebuffer ties framebuffer ids to handles, and setCrtc and
 * pageFlip choose what each CRTC scans out, flips waiting for handleEvent. On submit the engine
 * rotates imported buffers in software and queues completion records, read back from its
 * descriptor.
 */
#include "Simulation/Display/FakeDrmIo.h"
#include "Simulation/EventFd.h"

#include <cerrno>
#include <cstring>
#include <linux/kd.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace QZ::Simulation
{

namespace
{
    // An exported buffer's number is this base plus its handle, and the import ioctl subtracts it
    // again: handle 3 is exported as 100003 and imports back as handle 3.
    constexpr int dmaBufFdBase = 100000;   // exported buffers: never real descriptors
    // The map offset is the handle shifted left, and mmap shifts it back: handle 2 maps at offset
    // 8192.
    constexpr int mapOffsetShift = 12;
}

// The eventfds are non-blocking, so poll reports one readable only after something signals it and
// reads never block; without the rotation engine its descriptor is never created, and open of its
// path fails.
FakeDrmIo::FakeDrmIo (bool withRotationEngine) : hasRga (withRotationEngine)
{
    drmEventFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    ttyFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    if (hasRga)
        rgaEventFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FakeDrmIo::~FakeDrmIo()
{
    // Only descriptors that were created (zero or above) are closed.
    for (int fd : { drmEventFd, ttyFd, rgaEventFd })
        if (fd >= 0)
            ::close (fd);
}

void FakeDrmIo::addPanel (juce::uint32 connectorId, int width, int height, juce::uint32 type)
{
    // Each panel gets its own CRTC (40 plus its index) and a new encoder (30 plus the count) whose
    // possible-CRTC mask has only that CRTC's bit: a second panel gets encoder 31, CRTC 41 and
    // mask 2.
    const auto encoderId = 30 + (juce::uint32) encoders.size();
    const auto crtcIndex = (juce::uint32) crtcs.size();
    crtcs.push_back (40 + crtcIndex);
    encoders.push_back ({ encoderId, 1u << crtcIndex });

    Connector c;
    c.id = connectorId;
    c.type = type;
    c.modes = { { width, height, true } };
    c.encoders = { encoderId };
    connectors.push_back (c);
}

void FakeDrmIo::setRotationProperty (const char* name, juce::uint32 degrees)
{
    // Stored as a big-endian 32-bit cell: 90 degrees becomes the bytes 00 00 00 5A.
    const juce::uint8 cell[4] = { (juce::uint8) (degrees >> 24), (juce::uint8) (degrees >> 16),
                                  (juce::uint8) (degrees >> 8), (juce::uint8) degrees };
    files[std::string ("/sys/firmware/devicetree/base/velmora,") + name] = juce::MemoryBlock (cell, 4);
}

void FakeDrmIo::setCompatible (const std::string& text)
{
    // The text is stored without any terminator added; a NUL-separated list must carry its own
    // separators.
    files["/sys/firmware/devicetree/base/compatible"] = juce::MemoryBlock (text.data(), text.size());
}

//==============================================================================
int FakeDrmIo::open (const char* path, int)
{
    // The fixed paths map to the eventfds created in the constructor, so repeated opens return the
    // same descriptor; any other path fails with ENOENT.
    const std::string p (path);

    if (p == "/dev/dri/card0")  return drmEventFd;
    if (p == "/dev/tty0")       return ttyFd;
    if (p == "/dev/rga2" && hasRga)  return rgaEventFd;

    errno = ENOENT;
    return -1;
}

// Does nothing, so descriptors stay valid until the destructor closes them.
void FakeDrmIo::close (int) {}

ssize_t FakeDrmIo::read (int fd, void* buffer, size_t size)
{
    // Only the rotation-engine descriptor is readable; the card and console descriptors give
    // EBADF.
    if (fd != rgaEventFd || rgaEventFd < 0)
    {
        errno = EBADF;
        return -1;
    }

    // The counter is drained before the copy and signaled again when bytes remain, so poll keeps
    // reporting the descriptor readable until the queue is empty: with two 24-byte records queued,
    // a 24-byte read leaves one and re-signals.
    DrainEventFd (rgaEventFd);

    if (rgaBytes.empty())
    {
        errno = EAGAIN;
        return -1;
    }

    // A short buffer takes only the first size bytes; the rest stay queued for the next read.
    const auto n = std::min (size, rgaBytes.size());
    std::memcpy (buffer, rgaBytes.data(), n);
    rgaBytes.erase (rgaBytes.begin(), rgaBytes.begin() + (std::ptrdiff_t) n);

    if (! rgaBytes.empty())
        SignalEventFd (rgaEventFd);

    return (ssize_t) n;
}

void FakeDrmIo::queueRgaBytes (const void* data, size_t size)
{
    auto* bytes = static_cast<const juce::uint8*> (data);
    rgaBytes.insert (rgaBytes.end(), bytes, bytes + size);
    // Signaling makes the rotation-engine descriptor readable for poll and isReadable.
    SignalEventFd (rgaEventFd);
}

bool FakeDrmIo::isReadable (int fd)
{
    // A zero timeout makes this a non-blocking check of the current state.
    pollfd p { fd, POLLIN, 0 };
    return ::poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool FakeDrmIo::readFile (const char* path, juce::MemoryBlock& contents)
{
    // Only paths set through setRotationProperty or setCompatible exist; any other path reads as
    // missing.
    auto it = files.find (path);

    if (it == files.end())
        return false;

    contents = it->second;
    return true;
}

bool FakeDrmIo::dropCaches()
{
    // Counts every call and returns the configured result.
    ++dropCachesCalls;
    return dropCachesResult;
}

int FakeDrmIo::getCap (int, uint64_t capability, uint64_t* value)
{
    *value = capability == DRM_CAP_DUMB_BUFFER ? 1 : 0;
    return 0;
}

//==============================================================================
int FakeDrmIo::ioctl (int fd, unsigned long request, void* argument)
{
    if (fd == ttyFd)
    {
        // KDGETMODE writes through the pointer, while KDSETMODE takes the mode as the pointer
        // value itself.
        if (request == KDGETMODE)  { *static_cast<int*> (argument) = kdMode; return 0; }
        if (request == KDSETMODE)  { kdMode = (int) reinterpret_cast<intptr_t> (argument); return 0; }
        return -1;
    }

    if (fd == rgaEventFd && rgaEventFd >= 0)
    {
        namespace R = juce::RgaProtocol;

        if (request == R::importBuffer)
        {
            auto& r = *static_cast<R::ImportRequest*> (argument);
            // The exported number is turned back into a handle; numbers not from the export ioctl
            // give no known handle and fail.
            const auto handle = (juce::uint32) (r.dmaBufFd - dmaBufFdBase);

            if (buffers.count (handle) == 0 || r.format != R::formatXRGB8888)
                return -1;

            // Each import gets a new id, even for a buffer already imported.
            r.bufferId = nextRgaId++;
            rgaBuffers[r.bufferId] = { handle };
            return 0;
        }

        if (request == R::releaseBuffer)
        {
            rgaBuffers.erase (static_cast<R::ReleaseRequest*> (argument)->bufferId);
            return 0;
        }

        if (request == R::submitJob)
        {
            const auto& job = *static_cast<R::JobRequest*> (argument);
            auto source = rgaBuffers.find (job.sourceId);
            auto destination = rgaBuffers.find (job.destinationId);

            // A nonzero rgaSubmitResult is returned as-is, before the buffer check; otherwise an
            // unknown source or destination gives -1.
            if (source == rgaBuffers.end() || destination == rgaBuffers.end() || rgaSubmitResult != 0)
                return rgaSubmitResult != 0 ? rgaSubmitResult : -1;

            // A nonzero rgaJobStatus skips the pixel copy but still counts the job and queues a
            // record carrying that status.
            if (rgaJobStatus == 0)
                rotateInSoftware (buffers[source->second.handle], buffers[destination->second.handle], (int) job.rotation);

            ++rgaJobs;

            // Record layout: type at byte 0, length 24 at 4, the job's 8-byte user data at 8,
            // status at 16, and four zero bytes after it.
            juce::uint8 record[24] = {};
            const juce::uint32 type = R::jobFinished, length = sizeof (record), status = rgaJobStatus;
            std::memcpy (record, &type, 4);
            std::memcpy (record + 4, &length, 4);
            std::memcpy (record + 8, &job.userData, 8);
            std::memcpy (record + 16, &status, 4);
            queueRgaBytes (record, sizeof (record));
            return 0;
        }

        return -1;
    }

    if (fd != drmEventFd)
        return -1;

    if (request == DRM_IOCTL_MODE_CREATE_DUMB)
    {
        // Failed calls count too; each pending forced failure is used up by one call, failing it
        // with ENOMEM.
        ++createDumbCalls;

        if (createDumbFailures > 0)
        {
            --createDumbFailures;
            errno = ENOMEM;
            return -1;
        }

        auto& r = *static_cast<drm_mode_create_dumb*> (argument);
        Buffer b;
        b.width = (int) r.width;
        b.height = (int) r.height;
        // The pitch is four bytes per pixel rounded up to 64: width 100 gives 400, rounded to 448,
        // and size is pitch times height.
        b.pitch = ((r.width * 4) + 63u) & ~63u;
        b.pixels.assign ((size_t) b.pitch * r.height, 0xAA);   // garbage until mapped and cleared
        r.handle = nextHandle++;
        r.pitch = b.pitch;
        r.size = b.pixels.size();
        buffers[r.handle] = std::move (b);
        return 0;
    }

    if (request == DRM_IOCTL_MODE_MAP_DUMB)
    {
        auto& r = *static_cast<drm_mode_map_dumb*> (argument);

        if (buffers.count (r.handle) == 0)
            return -1;

        // Only the offset is computed; mmap later finds the buffer from it.
        r.offset = (uint64_t) r.handle << mapOffsetShift;
        return 0;
    }

    if (request == DRM_IOCTL_MODE_DESTROY_DUMB)
    {
        // An unknown handle is ignored and the call still succeeds.
        buffers.erase (static_cast<drm_mode_destroy_dumb*> (argument)->handle);
        return 0;
    }

    if (request == DRM_IOCTL_PRIME_HANDLE_TO_FD)
    {
        auto& r = *static_cast<drm_prime_handle*> (argument);

        if (buffers.count (r.handle) == 0)
            return -1;

        r.fd = dmaBufFdBase + (int) r.handle;
        return 0;
    }

    return -1;
}

void* FakeDrmIo::mmap (int, size_t size, juce::uint64 offset)
{
    auto it = buffers.find ((juce::uint32) (offset >> mapOffsetShift));

    // A request larger than the buffer fails; the returned pointer is the buffer vector's own
    // storage, so writes land directly in the pixels that scannedOut and rotation read.
    if (it == buffers.end() || size > it->second.pixels.size())
        return MAP_FAILED;

    return it->second.pixels.data();
}

//==============================================================================
drmModeRes* FakeDrmIo::getResources (int)
{
    // Each array gets one extra element, so a list with no items is still a non-null allocation;
    // freeResources releases what this allocates.
    ++getResourcesCalls;
    auto* r = new drmModeRes {};
    r->count_crtcs = (int) crtcs.size();
    r->crtcs = new juce::uint32[crtcs.size() + 1];
    std::copy (crtcs.begin(), crtcs.end(), r->crtcs);
    r->count_connectors = (int) connectors.size();
    r->connectors = new juce::uint32[connectors.size() + 1];

    for (size_t i = 0; i < connectors.size(); ++i)
        r->connectors[i] = connectors[i].id;

    return r;
}

void FakeDrmIo::freeResources (drmModeRes* r)
{
    delete[] r->crtcs;
    delete[] r->connectors;
    delete r;
}

// Reports no planes.
drmModePlaneRes* FakeDrmIo::getPlaneResources (int)    { return new drmModePlaneRes {}; }
void FakeDrmIo::freePlaneResources (drmModePlaneRes* r) { delete r; }

drmModeConnector* FakeDrmIo::getConnector (int, juce::uint32 connectorId)
{
    // An unknown connector id gives nullptr, which freeConnector accepts.
    for (auto& c : connectors)
    {
        if (c.id != connectorId)
            continue;

        auto* out = new drmModeConnector {};
        out->connector_id = c.id;
        out->connector_type = c.type;
        out->connection = c.connected ? DRM_MODE_CONNECTED : DRM_MODE_DISCONNECTED;
        out->count_modes = (int) c.modes.size();
        // Modes are zero-initialized; only size and the preferred flag are filled in.
        out->modes = new drmModeModeInfo[c.modes.size() + 1] {};

        for (size_t i = 0; i < c.modes.size(); ++i)
        {
            out->modes[i].hdisplay = (juce::uint16) c.modes[i].width;
            out->modes[i].vdisplay = (juce::uint16) c.modes[i].height;
            out->modes[i].type = c.modes[i].preferred ? DRM_MODE_TYPE_PREFERRED : 0;
        }

        out->count_encoders = (int) c.encoders.size();
        out->encoders = new juce::uint32[c.encoders.size() + 1];
        std::copy (c.encoders.begin(), c.encoders.end(), out->encoders);
        return out;
    }

    return nullptr;
}

void FakeDrmIo::freeConnector (drmModeConnector* c)
{
    if (c == nullptr)
        return;

    delete[] c->modes;
    delete[] c->encoders;
    delete c;
}

drmModeEncoder* FakeDrmIo::getEncoder (int, juce::uint32 encoderId)
{
    // Only the id and the possible-CRTC mask are filled in; an unknown id gives nullptr.
    for (auto& e : encoders)
    {
        if (e.id == encoderId)
        {
            auto* out = new drmModeEncoder {};
            out->encoder_id = e.id;
            out->possible_crtcs = e.possibleCrtcs;
            return out;
        }
    }

    return nullptr;
}

void FakeDrmIo::freeEncoder (drmModeEncoder* e)  { delete e; }

int FakeDrmIo::addFramebuffer (int, juce::uint32, juce::uint32, juce::uint8, juce::uint8, juce::uint32,
                               juce::uint32 handle, juce::uint32* fbId)
{
    // Format, size and pitch arguments are ignored; only the handle is checked, and failure is a
    // negative errno rather than -1.
    if (buffers.count (handle) == 0)
        return -EINVAL;

    *fbId = nextFb++;
    framebuffers[*fbId] = handle;
    return 0;
}

int FakeDrmIo::removeFramebuffer (int, juce::uint32 fbId)
{
    // Any CRTC still showing this framebuffer is cleared, so scannedOut then returns an empty
    // image instead of looking up a removed framebuffer.
    framebuffers.erase (fbId);

    for (auto it = scanout.begin(); it != scanout.end();)
        it = it->second == fbId ? scanout.erase (it) : std::next (it);

    return 0;
}

int FakeDrmIo::setCrtc (int, juce::uint32 crtcId, juce::uint32 fbId, juce::uint32, juce::uint32,
                        juce::uint32*, int, drmModeModeInfo*)
{
    // Counted even when the framebuffer is unknown; a valid call changes the scanout at once,
    // unlike pageFlip.
    ++setCrtcCalls;

    if (framebuffers.count (fbId) == 0)
        return -EINVAL;

    scanout[crtcId] = fbId;
    return 0;
}

int FakeDrmIo::pageFlip (int, juce::uint32 crtcId, juce::uint32 fbId, juce::uint32, void* userData)
{
    // A nonzero pageFlipResult fails every flip; a queued flip shows nothing until handleEvent.
    ++pageFlipCalls;

    if (pageFlipResult != 0)
        return pageFlipResult;

    pendingFlips.push_back ({ crtcId, fbId, userData });
    SignalEventFd (drmEventFd);
    return 0;
}

int FakeDrmIo::handleEvent (int, drmEventContext* context)
{
    DrainEventFd (drmEventFd);
    // The queue is taken out first, so flips that a handler requests wait for the next event; the
    // moved-from vector is cleared because its state is unspecified.
    auto flips = std::move (pendingFlips);
    pendingFlips.clear();

    for (auto& f : flips)
    {
        // A flip whose framebuffer was removed meanwhile leaves the scanout alone, but its handler
        // still runs.
        if (framebuffers.count (f.fb) != 0)
            scanout[f.crtc] = f.fb;

        if (context->page_flip_handler != nullptr)
            context->page_flip_handler (drmEventFd, 0, 0, 0, f.userData);
    }

    return 0;
}

int FakeDrmIo::setCursor (int, juce::uint32 crtcId, juce::uint32 handle, juce::uint32 width, juce::uint32 height,
                          juce::int32 hotspotX, juce::int32 hotspotY)
{
    // Handle 0 is accepted without a buffer and is stored like any other.
    if (handle != 0 && buffers.count (handle) == 0)
        return -EINVAL;

    auto& c = cursors[crtcId];
    c.handle = handle;
    c.width = width;
    c.height = height;
    c.hotspotX = hotspotX;
    c.hotspotY = hotspotY;
    return 0;
}

int FakeDrmIo::moveCursor (int, juce::uint32 crtcId, int x, int y)
{
    // Creates a cursor entry for the CRTC if none exists, keeping its image fields default.
    auto& c = cursors[crtcId];
    c.x = x;
    c.y = y;
    return 0;
}

//==============================================================================
void FakeDrmIo::rotateInSoftware (const Buffer& source, Buffer& destination, int degrees) const
{
    // Each source pixel is written to its rotated place in the destination, whose width and height
    // are used as given. At 90 degrees with a 4x2 source into a 2x4 destination, pixel (3,0) lands
    // at (1,3); any angle other than 90, 180 or 270 copies unrotated.
    const int W = destination.width, H = destination.height;

    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            int dx = x, dy = y;

            switch (degrees)
            {
                case 90:   dx = W - 1 - y; dy = x; break;
                case 180:  dx = W - 1 - x; dy = H - 1 - y; break;
                case 270:  dx = y; dy = H - 1 - x; break;
                default:   break;
            }

            // Pixels that fall outside the destination are skipped, so mismatched sizes clip
            // rather than overrun.
            if (dx < 0 || dy < 0 || dx >= W || dy >= H)
                continue;

            std::memcpy (destination.pixels.data() + (size_t) dy * destination.pitch + (size_t) dx * 4,
                         source.pixels.data() + (size_t) y * source.pitch + (size_t) x * 4, 4);
        }
    }
}

juce::Image FakeDrmIo::scannedOut (juce::uint32 crtcId) const
{
    auto s = scanout.find (crtcId);

    // A CRTC with no scanout gives a null image.
    if (s == scanout.end())
        return {};

    // Both at calls throw std::out_of_range if the buffer behind a scanned-out framebuffer was
    // destroyed.
    const auto& b = buffers.at (framebuffers.at (s->second));
    juce::Image image (juce::Image::ARGB, b.width, b.height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    // Rows are copied without the pitch padding.
    for (int y = 0; y < b.height; ++y)
        std::memcpy (data.getLinePointer (y), b.pixels.data() + (size_t) y * b.pitch, (size_t) b.width * 4);

    return image;
}

juce::Rectangle<int> FakeDrmIo::framebufferSize (juce::uint32 fbId) const
{
    auto f = framebuffers.find (fbId);

    // An unknown framebuffer gives an empty rectangle; a known one gives its buffer's size at
    // origin 0,0.
    if (f == framebuffers.end())
        return {};

    const auto& b = buffers.at (f->second);
    return { b.width, b.height };
}

juce::uint32 FakeDrmIo::rgaBufferIdForFramebuffer (juce::uint32 fbId) const
{
    auto f = framebuffers.find (fbId);

    if (f == framebuffers.end())
        return 0;

    // Returns the first import of the framebuffer's buffer in map order, or 0 when none was
    // imported.
    for (auto& [id, r] : rgaBuffers)
        if (r.handle == f->second)
            return id;

    return 0;
}

} // namespace QZ::Simulation
