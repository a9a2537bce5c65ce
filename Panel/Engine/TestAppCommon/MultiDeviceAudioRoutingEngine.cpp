// The multi-device audio routing engine: preparation of the devices, rings and buffers, the
// binding checks, start and stop, the matrix and generator hand-over, and the per-period work on
// each device's thread with the routing step on the first device's.

// GCC 12 reports a false "may be used uninitialized" inside the standard library's regex compiler
// reached through the device search; switched off for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingEngine.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/AudioManager.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace QZ {

namespace {

// Returns the string's C text, or an empty text when it has none, so the trace formats never
// receive a null pointer for %s.
const char* MultiDeviceAudioRoutingEngineTextOf(const StringT<char, unsigned short>& text)
{
    return text.GetCString() != nullptr ? text.GetCString() : "";
}

// Views a buffer's bytes as float samples; an empty reference yields nullptr, which ProcessPiece
// passes on as a null channel pointer.
float* FloatsOf(const RCPtr<LIBuffer>& buffer)
{
    return buffer ? reinterpret_cast<float*>(buffer->GetData()) : nullptr;
}

} // namespace

// The constructor is private, so Create is the only way to get an engine, and it arrives already
// held by a reference-counted pointer.
void LMultiDeviceAudioRoutingEngine::Create(RCPtr<LMultiDeviceAudioRoutingEngine>& out)
{
    out = RCPtr<LMultiDeviceAudioRoutingEngine>(new LMultiDeviceAudioRoutingEngine());
}

LMultiDeviceAudioRoutingEngine::LMultiDeviceAudioRoutingEngine()
    : mNotificationCenterRCPtr(ApplicationAccess::GetApplicationNotificationCenter())
{
}

// Unpreparing here stops every client and detaches the engine from each client that still holds it
// as receiver.
LMultiDeviceAudioRoutingEngine::~LMultiDeviceAudioRoutingEngine()
{
    UnprepareStreaming();
}

// Unprepares first, so the clients let go of the engine as their receiver, then continues with the
// base class.
QZRESULT LMultiDeviceAudioRoutingEngine::RemoveContainedReferences()
{
    UnprepareStreaming();
    return LRefCountedObject::RemoveContainedReferences();
}

// With engine true, the engine becomes the client's callback receiver and that reference is
// counted as contained. With false, both steps are undone in reverse order: the count drops before
// the client lets go. Each true call needs exactly one false call, and holdsEngine keeps that
// pairing in UnprepareStreaming.
void LMultiDeviceAudioRoutingEngine::SetClientReceiver(const RCPtr<LAudioDeviceClient>& client, bool engine)
{
    if (engine)
    {
        client->SetCallbackReceiver(RCPtr<LAudioDeviceClientCallbackReceiver>(this));
        AdjustContainedRefCount(1);
        return;
    }
    AdjustContainedRefCount(-1);
    client->SetCallbackReceiver(RCPtr<LAudioDeviceClientCallbackReceiver>());
}

// Allocates room for frames floats and zeroes it; for example, 128 frames take 512 bytes. A failed
// allocation, whether thrown as bad_alloc or returned as an empty pointer, leaves out empty and
// returns kResultNoMemory.
QZRESULT LMultiDeviceAudioRoutingEngine::CreateSilenceBuffer(RCPtr<LIBuffer>& out, unsigned frames)
{
    try
    {
        LByteBuffer::Create(out, static_cast<std::uint32_t>(frames * sizeof(float)));
    }
    catch (const std::bad_alloc&)
    {
        out = RCPtr<LIBuffer>();
    }
    if (!out)
        return kResultNoMemory;
    std::memset(out->GetData(), 0, out->GetSize());
    return kResultOk;
}

// On any failure the array is emptied, so no half-made set of channel buffers survives, and the
// failing result is passed on.
QZRESULT LMultiDeviceAudioRoutingEngine::CreateChannelBuffers(AudioBufferArray& buffers, unsigned channels,
    unsigned frames)
{
    buffers.SetCount(channels);
    for (unsigned c = 0; c < channels; ++c)
    {
        const QZRESULT result = CreateSilenceBuffer(buffers.GetAt(c), frames);
        if (result < 0)
        {
            buffers.SetCount(0);
            return result;
        }
    }
    return kResultOk;
}

// Grows pointers to at least the buffer count and never shrinks it; only the first GetCount
// entries are rewritten. During a period the vector is already sized at preparation, so nothing is
// allocated.
void LMultiDeviceAudioRoutingEngine::CollectChannelPointers(const AudioBufferArray& buffers,
    std::vector<float*>& pointers)
{
    if (pointers.size() < buffers.GetCount())
        pointers.resize(buffers.GetCount(), nullptr);
    for (std::uint32_t c = 0; c < buffers.GetCount(); ++c)
        pointers[c] = FloatsOf(buffers.GetAt(c));
}

// A linear search by raw pointer identity. A null client never matches, even though generator
// entries hold no client.
LMultiDeviceAudioRoutingEngine::AudioDeviceClientEntry* LMultiDeviceAudioRoutingEngine::FindClientEntry(
    const LAudioDeviceClient* client)
{
    for (AudioDeviceClientEntry& entry : mEntries)
        if (entry.client.Get() == client && client != nullptr)
            return &entry;
    return nullptr;
}

QZRESULT LMultiDeviceAudioRoutingEngine::CheckBindings()
{
    // Every binding must name an entry and a channel it has; an output must name an audio device
    // (a generator has nothing to play into). Without this check a binding indexes past the
    // entries' arrays on the audio threads.
    auto check = [this](const std::vector<ChannelBinding>& bindings, bool inputs) {
        for (std::size_t b = 0; b < bindings.size(); ++b)
        {
            const ChannelBinding& binding = bindings[b];
            // channelIndex is signed, so a negative index is rejected here, before the unsigned
            // cast below could turn it into a huge channel number.
            bool valid = binding.deviceIndex < mEntries.size() && binding.channelIndex >= 0;
            if (valid)
            {
                const AudioDeviceClientEntry& entry = mEntries[binding.deviceIndex];
                const std::uint32_t channel = static_cast<std::uint32_t>(binding.channelIndex);
                // A generator has one source channel and no render side, so it passes only as an
                // input on channel 0; any output binding to it fails.
                if (entry.type == AudioDeviceClientEntry::kGenerator)
                    valid = inputs && channel == 0;
                else
                    valid = channel < static_cast<std::uint32_t>(inputs ? entry.client->GetCaptureChannelCount()
                                                                         : entry.client->GetRenderChannelCount());
            }
            if (!valid)
            {
                gDebugTracer.TraceLine(-1, "  Invalid %s binding %d: device %u, channel %d", inputs ? "input" : "output",
                    static_cast<int>(b), binding.deviceIndex, binding.channelIndex);
                return false;
            }
        }
        return true;
    };
    // Inputs are checked before outputs, and the first bad binding stops the check, so only that
    // one binding is traced.
    return check(mInputBindings, true) && check(mOutputBindings, false) ? kResultOk : kResultInvalidArgument;
}

// Devices are opened in list order, so a binding's deviceIndex is its device's position in
// devices. Any failure breaks out of the loop; the UnprepareStreaming call at the end then undoes
// the clients already prepared.
QZRESULT LMultiDeviceAudioRoutingEngine::PrepareStreaming(const std::vector<AudioDeviceID>& devices,
    const std::vector<ChannelBinding>& inputs, const std::vector<ChannelBinding>& outputs, double sampleRate)
{
    QZRESULT result = kResultOk;
    // The previous preparation is undone before its entries are cleared, so old clients are
    // stopped and detached while they can still be reached.
    UnprepareStreaming();
    mEntries.clear();
    mMaxBufferSize = 0;
    const StringT<char, unsigned short>& generatorName = GetGeneratorDeviceId().name;

    for (const AudioDeviceID& id : devices)
    {
        gDebugTracer.TraceLine(
            -1, "Preparing AudioDeviceClient: %s", MultiDeviceAudioRoutingEngineTextOf(id.name));
        AudioDeviceClientEntry entry;
        // A name equal to the generator's id makes a generator entry at that position instead of
        // opening a device.
        if (id.name == generatorName)
        {
            entry.type = AudioDeviceClientEntry::kGenerator;
            entry.generator = SineWaveGenerator(sampleRate);
            mEntries.push_back(std::move(entry));
            continue;
        }
        StringT<char, unsigned short> name;
        // FindDevice resolves id.name to an actual device name; an empty result means nothing
        // matched, and preparation ends with a failure.
        LAudioManager::FindDevice(name, id.name);
        if (name.IsEmpty())
        {
            gDebugTracer.TraceLine(-1, "  Failed to find audio device matching to \"%s\"",
                MultiDeviceAudioRoutingEngineTextOf(id.name));
            result = kResultFailed;
            break;
        }
        RCPtr<LAudioDeviceClient> client;
        LAudioDeviceClient::Create(client, AudioDeviceID(name, id.type));
        gDebugTracer.TraceLine(-1, "  Preparing straming: sampleRate=%f, bufferSize=%d", sampleRate,
            kPreferredBufferSize);
        const QZRESULT prepared = client->PrepareStreaming(sampleRate, kPreferredBufferSize);
        if (prepared < 0)
        {
            gDebugTracer.TraceLine(-1, "  Failed to prepare audio streaming");
            result = prepared;
            break;
        }
        // Binding the receiver and setting holdsEngine together lets unpreparation detach exactly
        // the clients that were bound.
        SetClientReceiver(client, true);
        entry.client = client;
        entry.holdsEngine = true;
        // The rings and buffers are made for the longest period any device delivers: a device
        // that lacks 128-frame buffers runs at its default size.
        mMaxBufferSize = std::max({mMaxBufferSize, static_cast<unsigned>(kPreferredBufferSize),
            static_cast<unsigned>(std::max(client->GetBufferSizeFrames(), 0))});
        mEntries.push_back(std::move(entry));
    }

    // The bindings are stored even after a device failure, but they are checked only when every
    // device was prepared.
    mInputBindings = inputs;
    mOutputBindings = outputs;
    if (result >= 0)
        result = CheckBindings();

    if (result >= 0)
    {
        gDebugTracer.TraceLine(-1, "MaxBufferSize=%d, NumPeriods=%d", static_cast<int>(mMaxBufferSize),
            static_cast<int>(kNumPeriods));
        // Example: if one device runs 256-frame periods, mMaxBufferSize becomes 256 and each ring
        // holds 8 × 256 = 2048 frames per channel.
        const unsigned ringFrames = kNumPeriods * mMaxBufferSize;
        for (AudioDeviceClientEntry& entry : mEntries)
        {
            if (result < 0)
                break;
            entry.captureRing = RCPtr<LAudioRingBuffer>(new LAudioRingBuffer());
            // A generator gets only a one-channel capture ring and one source buffer, which
            // RouteAudio renders into. It has no render ring, render buffers or silence buffer.
            if (entry.type == AudioDeviceClientEntry::kGenerator)
            {
                gDebugTracer.TraceLine(
                    -1, "Preparing buffers: %s", MultiDeviceAudioRoutingEngineTextOf(generatorName));
                result = entry.captureRing->Resize(1, ringFrames);
                if (result >= 0)
                    result = CreateChannelBuffers(entry.sourceBuffers, 1, mMaxBufferSize);
                continue;
            }
            const StringT<char, unsigned short>& deviceName = entry.client->GetAudioDeviceID().name;
            gDebugTracer.TraceLine(
                -1, "Preparing buffers: %s", MultiDeviceAudioRoutingEngineTextOf(deviceName));
            const unsigned captures = static_cast<unsigned>(std::max(entry.client->GetCaptureChannelCount(), 0));
            const unsigned renders = static_cast<unsigned>(std::max(entry.client->GetRenderChannelCount(), 0));
            gDebugTracer.TraceLine(-1, "Device: %s, capture=%d, render=%d",
                MultiDeviceAudioRoutingEngineTextOf(deviceName), static_cast<int>(captures),
                static_cast<int>(renders));
            entry.renderRing = RCPtr<LAudioRingBuffer>(new LAudioRingBuffer());
            result = entry.captureRing->Resize(captures, ringFrames);
            if (result >= 0)
                result = entry.renderRing->Resize(renders, ringFrames);
            if (result >= 0)
                result = CreateChannelBuffers(entry.renderBuffers, renders, mMaxBufferSize);
            if (result >= 0)
                result = CreateChannelBuffers(entry.sourceBuffers, captures, mMaxBufferSize);
            if (result >= 0)
                result = CreateSilenceBuffer(entry.silenceBuffer, mMaxBufferSize);
            if (result < 0)
                break;
            // The pointer vectors are sized here to the channel counts, once per preparation, so
            // the audio threads only overwrite their entries.
            entry.captureWritePointers.assign(captures, nullptr);
            entry.captureReadPointers.assign(captures, nullptr);
            entry.renderWritePointers.assign(renders, nullptr);
            entry.renderReadPointers.assign(renders, nullptr);
            // The read pointers stay fixed: the capture ring reads into the source buffers, and
            // the render ring reads into the render buffers handed to the client.
            CollectChannelPointers(entry.sourceBuffers, entry.captureReadPointers);
            CollectChannelPointers(entry.renderBuffers, entry.renderReadPointers);
            // Every output starts mapped to the entry's shared silence buffer; RouteAudio resets
            // and rewrites this list on each routing step.
            entry.destinationList.SetCount(renders);
            for (std::uint32_t r = 0; r < renders; ++r)
                entry.destinationList.GetAt(r) = entry.silenceBuffer;
        }
    }

    // The first audio device entry in device order runs RouteAudio from its own periods. A
    // generator never drives routing.
    for (AudioDeviceClientEntry& entry : mEntries)
    {
        if (entry.type == AudioDeviceClientEntry::kAudioDevice)
        {
            entry.drivesRouting = true;
            break;
        }
    }
    // Rows follow the input bindings and columns the output bindings. The published cells start at
    // zero, and both hand-overs are reset to them and to the current generator settings before
    // streaming starts.
    mRoutingMatrix.Initialize(static_cast<unsigned>(inputs.size()), static_cast<unsigned>(outputs.size()));
    mPublishedCells.assign(inputs.size() * outputs.size(), 0);
    mMatrixHandOver.Reset(mPublishedCells);
    mGeneratorHandOver.Reset(mGeneratorSettings);

    // On failure everything opened so far is unprepared, and mPrepared stays false.
    if (result < 0)
        UnprepareStreaming();
    else
        mPrepared = true;
    return result;
}

// Clients start in entry order, and generators, having no client, are skipped. The first failure
// returns at once, and the clients already started are not stopped here.
QZRESULT LMultiDeviceAudioRoutingEngine::StartStreaming()
{
    if (!mPrepared)
        return kResultFailed;
    for (AudioDeviceClientEntry& entry : mEntries)
    {
        if (!entry.client)
            continue;
        const QZRESULT result = entry.client->StartStreaming();
        if (result < 0)
        {
            gDebugTracer.TraceLine(-1, "Failed to start streaming: %s",
                MultiDeviceAudioRoutingEngineTextOf(entry.client->GetAudioDeviceID().name));
            return result;
        }
    }
    return kResultOk;
}

void LMultiDeviceAudioRoutingEngine::StopStreaming()
{
    for (AudioDeviceClientEntry& entry : mEntries)
        if (entry.client)
            entry.client->StopStreaming();
}

// holdsEngine ensures the receiver is detached, and the contained count lowered, only once per
// client, even when the destructor runs this again after an earlier call. The entries stay until
// the next PrepareStreaming.
void LMultiDeviceAudioRoutingEngine::UnprepareStreaming()
{
    for (AudioDeviceClientEntry& entry : mEntries)
    {
        if (!entry.client)
            continue;
        entry.client->StopStreaming();
        if (entry.holdsEngine)
        {
            entry.holdsEngine = false;
            SetClientReceiver(entry.client, false);
        }
        entry.client->UnprepareStreaming();
    }
    mPrepared = false;
}

// The message thread keeps its own copy for GetGeneratorSettings; the routing thread picks up the
// published copy at its next routing step.
QZRESULT LMultiDeviceAudioRoutingEngine::SetGeneratorSettings(const GeneratorSettings& settings)
{
    if (!mPrepared)
        return kResultFailed;
    mGeneratorSettings = settings;
    mGeneratorHandOver.Publish(settings);
    return kResultOk;
}

// The matrix must match the binding counts fixed at preparation. On a mismatch, the rows assertion
// is logged if the rows differ; otherwise the columns assertion is logged.
QZRESULT LMultiDeviceAudioRoutingEngine::SetRoutingMatrix(const RoutingMatrix& matrix)
{
    if (!mPrepared)
        return kResultFailed;
    const unsigned rows = mRoutingMatrix.GetRows();
    const unsigned columns = mRoutingMatrix.GetColumns();
    if (matrix.GetRows() != rows || matrix.GetColumns() != columns)
    {
        LogAssertion(kSourcePath, matrix.GetRows() != rows ? kMatrixRowsLine : kMatrixColumnsLine);
        gDebugTracer.TraceLine(-1, "Arrived routing matrix: %dx%d", static_cast<int>(matrix.GetRows()),
            static_cast<int>(matrix.GetColumns()));
        gDebugTracer.TraceLine(-1, "Exptected routing matrix: %dx%d", static_cast<int>(rows), static_cast<int>(columns));
        return kResultInvalidArgument;
    }
    gDebugTracer.TraceLine(-1, "Routing matrix:");
    for (unsigned i = 0; i < rows; ++i)
    {
        std::string row;
        for (unsigned j = 0; j < columns; ++j)
        {
            // Any nonzero cell becomes 1, so the routing thread only tests cells against zero. A
            // row with cells 0 and 1 traces as " 0 1".
            const unsigned char on = matrix.GetCell(i, j) ? 1 : 0;
            char cell[8];
            std::snprintf(cell, sizeof cell, "% 2d", static_cast<int>(on));
            row += cell;
            mRoutingMatrix.SetCell(i, j, on);
            mPublishedCells[static_cast<std::size_t>(i) * columns + j] = on;
        }
        gDebugTracer.TraceLine(-1, "%s", row.c_str());
    }
    // The cells are handed over only after every one has been written, so the routing thread takes
    // in the whole new matrix at once.
    mMatrixHandOver.Publish(mPublishedCells);
    return kResultOk;
}

void LMultiDeviceAudioRoutingEngine::OnClientStreamingStarting(const RCPtr<LAudioDeviceClient>& client)
{
    AudioDeviceClientEntry* entry = FindClientEntry(client.Get());
    if (entry == nullptr)
    {
        LogAssertion(kSourcePath, kStartingUnknownClientLine);
        return;
    }
    // Every device starts with two periods of silence queued.
    AudioBufferArray silence;
    // The list holds one reference to the shared silence buffer per render channel. Each write
    // queues mMaxBufferSize frames, so a 128-frame device starts with 256 silent frames.
    const int renders = client->GetRenderChannelCount();
    for (int r = 0; r < renders; ++r)
        silence.Append(entry->silenceBuffer);
    for (int period = 0; period < 2; ++period)
        client->WriteRenderSamples(0, static_cast<int>(mMaxBufferSize), silence);
}

// This callback only checks that the client belongs to this engine.
void LMultiDeviceAudioRoutingEngine::OnClientStreamingStopped(const RCPtr<LAudioDeviceClient>& client)
{
    if (FindClientEntry(client.Get()) == nullptr)
        LogAssertion(kSourcePath, kStoppedUnknownClientLine);
}

// Only checks that the client belongs to this engine; missingFrames is ignored.
void LMultiDeviceAudioRoutingEngine::OnClientRenderLate(const RCPtr<LAudioDeviceClient>& client, int missingFrames)
{
    (void)missingFrames;
    if (FindClientEntry(client.Get()) == nullptr)
        LogAssertion(kSourcePath, kLateUnknownClientLine);
}

// Only checks that the client belongs to this engine; the message is ignored.
void LMultiDeviceAudioRoutingEngine::OnClientStreamingError(const RCPtr<LAudioDeviceClient>& client,
    const String& message)
{
    (void)message;
    if (FindClientEntry(client.Get()) == nullptr)
        LogAssertion(kSourcePath, kErrorUnknownClientLine);
}

// Splits each device period into pieces no longer than the buffers. Example: with mMaxBufferSize
// 128, a 300-frame period becomes pieces of 128, 128 and 44 frames at offsets 0, 128 and 256. The
// period count rises once per period, not once per piece.
void LMultiDeviceAudioRoutingEngine::RenderSamples(const RCPtr<LAudioDeviceClient>& client, int startFrame,
    int numFrames, const AudioBufferArray* captureBuffers)
{
    (void)startFrame;
    AudioDeviceClientEntry* entry = FindClientEntry(client.Get());
    if (entry == nullptr)
    {
        LogAssertion(kSourcePath, kRenderUnknownClientLine);
        return;
    }
    // mMaxBufferSize is 0 before a preparation, so a period arriving then does nothing.
    if (numFrames <= 0 || mMaxBufferSize == 0)
        return;
    const unsigned frames = static_cast<unsigned>(numFrames);
    if (frames > mMaxBufferSize)
        gDebugTracer.TraceLine(-1, "CaptureFramesCount=%d, MaxBufferSize=%d", numFrames, static_cast<int>(mMaxBufferSize));
    // A period longer than the buffers is handled in pieces that fit them.
    for (unsigned offset = 0; offset < frames; offset += mMaxBufferSize)
        ProcessPiece(client, *entry, offset, std::min(mMaxBufferSize, frames - offset), captureBuffers);
    mProcessedPeriods.fetch_add(1);
}

// Each piece runs in a fixed order: write the capture into the device's ring, run routing if this
// device drives it, then read the render ring and hand the result to the client.
void LMultiDeviceAudioRoutingEngine::ProcessPiece(const RCPtr<LAudioDeviceClient>& client,
    AudioDeviceClientEntry& entry, unsigned offset, unsigned frames, const AudioBufferArray* captureBuffers)
{
    // Capture channels the client did not deliver, or delivered without data, get null pointers.
    // The number of pointers is the capture channel count found at preparation.
    const std::uint32_t captured = captureBuffers != nullptr ? captureBuffers->GetCount() : 0u;
    for (std::size_t c = 0; c < entry.captureWritePointers.size(); ++c)
    {
        float* data = c < captured ? FloatsOf(captureBuffers->GetAt(static_cast<std::uint32_t>(c))) : nullptr;
        entry.captureWritePointers[c] = data != nullptr ? data + offset : nullptr;
    }
    // A write that does not fit is dropped whole (the ring refuses it).
    entry.captureRing->Write(entry.captureWritePointers.data(), frames);

    if (entry.drivesRouting)
        RouteAudio(frames);

    // The render ring is read into the start of renderBuffers, which is why every piece is written
    // to the client from frame 0. A short write is logged as an assertion.
    ReadReadyRing(*entry.renderRing, entry.renderRingReady, entry.renderReadPointers, frames);
    if (client->WriteRenderSamples(0, static_cast<int>(frames), entry.renderBuffers) < static_cast<int>(frames))
        LogAssertion(kSourcePath, kRenderShortLine);
}

// ready persists per ring across calls. Example: with a 1024-frame ring, reading starts once 512
// frames are readable. A refused read clears ready and this piece becomes zeros until 512 frames
// are readable again.
void LMultiDeviceAudioRoutingEngine::ReadReadyRing(LAudioRingBuffer& ring, bool& ready, std::vector<float*>& targets,
    unsigned frames)
{
    if (!ready && ring.GetNumReadableFrames() >= ring.GetCapacity() / 2)
        ready = true;
    if (ready && ring.Read(targets.data(), frames) != kResultOk)
        ready = false;
    if (!ready)
        for (float* target : targets)
            std::memset(target, 0, frames * sizeof(float));
}

// Runs on the driving device's thread. First it fills every source (generators render, devices
// read their capture rings), then resets every destination to silence, assigns sources to outputs
// by reference as the matrix says, and writes each device's destination list into its render ring.
void LMultiDeviceAudioRoutingEngine::RouteAudio(unsigned frames)
{
    // Both hand-overs are taken once, at the start, so the whole step works from a single matrix
    // and a single set of generator settings.
    mMatrixHandOver.Acquire();
    const bool newGeneratorSettings = mGeneratorHandOver.Acquire();

    bool firstGenerator = true;
    for (AudioDeviceClientEntry& entry : mEntries)
    {
        if (entry.type == AudioDeviceClientEntry::kGenerator)
        {
            // New settings reach the first generator only; later ones keep theirs.
            if (newGeneratorSettings && firstGenerator)
            {
                const GeneratorSettings& settings = mGeneratorHandOver.Current();
                entry.generator.SetFrequency(settings.frequency);
                entry.generator.SetLevel(settings.level);
            }
            firstGenerator = false;
            float* source = FloatsOf(entry.sourceBuffers.GetAt(0));
            // A generator never given a frequency stays silent rather than asserting each period.
            if (entry.generator.GetPhaseIncrement() != 0.0)
                entry.generator.Render(&source, 1, 0, frames);
            else
                std::memset(source, 0, frames * sizeof(float));
            continue;
        }
        ReadReadyRing(*entry.captureRing, entry.captureRingReady, entry.captureReadPointers, frames);
    }

    for (AudioDeviceClientEntry& entry : mEntries)
        for (std::uint32_t r = 0; r < entry.destinationList.GetCount(); ++r)
            entry.destinationList.GetAt(r) = entry.silenceBuffer;

    // By reference, not mixed: of several inputs routed to one output the last one is heard.
    const std::vector<unsigned char>& cells = mMatrixHandOver.Current();
    // The cells are row-major with one row per input binding; for example, with 2 outputs, cell
    // (1, 0) is at index 2.
    const std::size_t columns = mOutputBindings.size();
    for (std::size_t i = 0; i < mInputBindings.size(); ++i)
    {
        const ChannelBinding& input = mInputBindings[i];
        // CheckBindings has already held every binding index within the entries and their
        // channels.
        const RCPtr<LIBuffer>& source =
            mEntries[input.deviceIndex].sourceBuffers.GetAt(static_cast<std::uint32_t>(input.channelIndex));
        for (std::size_t j = 0; j < columns; ++j)
        {
            if (cells[i * columns + j] == 0)
                continue;
            const ChannelBinding& output = mOutputBindings[j];
            mEntries[output.deviceIndex].destinationList.GetAt(static_cast<std::uint32_t>(output.channelIndex)) = source;
        }
    }

    for (AudioDeviceClientEntry& entry : mEntries)
    {
        if (entry.type != AudioDeviceClientEntry::kAudioDevice)
            continue;
        // Refreshes the pointer vector sized at preparation, so no allocation happens during the
        // period.
        CollectChannelPointers(entry.destinationList, entry.renderWritePointers);
        // A write that does not fit is dropped whole.
        entry.renderRing->Write(entry.renderWritePointers.data(), frames);
    }
}

} // namespace QZ
