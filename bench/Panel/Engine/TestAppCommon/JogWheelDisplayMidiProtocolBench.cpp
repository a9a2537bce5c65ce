// The upload messages of the largest test picture (20589 bytes: begin, two data messages, commit):
// the protocol's builders (chunk buffers, header objects, 7-bit packing, framing into
// QZ::MidiMessage) beside a plain reference that packs the same bytes bit by bit into one
// preallocated vector per message, with the same headers. Both report the picture's bytes per
// second; the ratio of the two is the cost of the builders.

#include "Panel/Engine/TestAppCommon/JogWheelDisplayMidiProtocol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kPictureSize = 20589;
// The picture is split at 14329 bytes, giving two data messages of 14329 and 6260 bytes. Packed,
// 14329 bytes become 16376, so the length field 3 + 16376 = 16379 still fits its two 7-bit bytes
// (at most 16383).
constexpr std::uint32_t kChunk = 14329;

std::vector<unsigned char> Picture()
{
    // A fixed, non-constant byte pattern, so both benchmarks pack and sum the same data.
    std::vector<unsigned char> png(kPictureSize);
    for (std::uint32_t i = 0; i < kPictureSize; ++i)
        png[i] = static_cast<unsigned char>(i * 131 + (i >> 8));
    return png;
}

QZ::MidiPortProperties Display()
{
    QZ::MidiPortProperties properties;
    // These are the same id, device and product bytes that AppendHeader writes by hand, so both
    // benchmarks build the same headers.
    for (signed char b : {0x00, 0x7E, 0x51})
        properties.manufacturerID.Append(b);
    properties.deviceID = 0x10;
    properties.productID = 0x36;
    return properties;
}

void BM_JogWheelUploadMessages(benchmark::State& state)
{
    QZ::JogWheelDisplayMidiProtocol protocol;
    protocol.SetPortProperties(Display());
    const std::vector<unsigned char> png = Picture();
    for (auto _ : state) {
        QZ::MidiMessage begin = protocol.CreateBeginAlbumArtworkPNGUploadMessage(kPictureSize);
        std::uint32_t checksum = 0;
        // The data builder fills checksum, and the commit message below uses it, so the data must
        // be built before the commit.
        QZ::Array<QZ::MidiMessage> data = protocol.CreateUploadAlbumArtworkPNGDataMessages(png.data(), kPictureSize, checksum);
        // The 2 matches the byte the reference writes after its commit header.
        QZ::MidiMessage commit = protocol.CreateCommitAlbumArtworkPNGUploadMessage(2, checksum);
        benchmark::DoNotOptimize(begin.GetData());
        benchmark::DoNotOptimize(data.GetData());
        benchmark::DoNotOptimize(commit.GetData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPictureSize);
}
BENCHMARK(BM_JogWheelUploadMessages);

// The packing rule's byte-at-a-time form, straight into the message vector.
void ReferencePack(const unsigned char* data, std::uint32_t count, std::vector<unsigned char>& out)
{
    const std::size_t start = out.size();
    // Output is ceil(8 * count / 7) bytes, zero-filled, because the loop ORs bits into it. For
    // example, 7 bytes become 8 and 8 bytes become 10. The 8ull keeps 8 * count from overflowing
    // 32 bits.
    out.resize(start + (8ull * count + 6) / 7, 0);
    unsigned char* o = out.data() + start;
    std::size_t j = 0;
    unsigned q = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned d = data[i];
        // Each input byte is split across two 7-bit outputs: its top 7 - q bits go to o[j] and its
        // low q + 1 bits go to the top of o[j + 1]. With q = 0, o[0] gets d >> 1 and bit 0 goes to
        // bit 6 of o[1].
        o[j] |= static_cast<unsigned char>((d >> (q + 1)) & 0x7F);
        o[j + 1] |= static_cast<unsigned char>((d << (6 - q)) & 0x7F);
        // After seven input bytes, o[j + 1] is full (q = 6 puts the low 7 bits there), so the loop
        // skips past it. Every 7 inputs fill exactly 8 outputs.
        if (q == 6) {
            j += 2;
            q = 0;
        } else {
            ++j;
            ++q;
        }
    }
}

void AppendHeader(std::vector<unsigned char>& out, unsigned char id, std::uint32_t length)
{
    // The length goes high 7 bits first; any bits above 14 are dropped.
    const unsigned char header[] = {0xF0, 0x00, 0x7E, 0x51, 0x10, 0x36, id, static_cast<unsigned char>((length >> 7) & 0x7F),
        static_cast<unsigned char>(length & 0x7F)};
    out.insert(out.end(), header, header + sizeof header);
}

void BM_JogWheelUploadReferenceLoop(benchmark::State& state)
{
    const std::vector<unsigned char> png = Picture();
    // Four messages: begin, two data messages and commit. Reserving 16400 bytes covers the larger
    // data message (9 + 3 + 16376 + 1 = 16389), and clear() keeps that capacity, so the timed loop
    // does not reallocate.
    std::vector<std::vector<unsigned char>> messages(4);
    for (auto& message : messages)
        message.reserve(16400);
    for (auto _ : state) {
        for (auto& message : messages)
            message.clear();
        AppendHeader(messages[0], 0x0C, 3);
        // The picture size is sent as 5 + 7 + 7 bits, which is enough for 20589.
        messages[0].insert(messages[0].end(), {static_cast<unsigned char>((kPictureSize >> 14) & 0x1F),
                                                  static_cast<unsigned char>((kPictureSize >> 7) & 0x7F),
                                                  static_cast<unsigned char>(kPictureSize & 0x7F), 0xF7});
        std::uint32_t checksum = 0;
        // The data messages go into messages[1] and messages[2], at offsets 0 and 14329; m never
        // reaches 3, because the picture is shorter than three chunks.
        for (std::uint32_t offset = 0, m = 1; offset < kPictureSize; offset += kChunk, ++m) {
            const std::uint32_t chunk = std::min(kChunk, kPictureSize - offset);
            AppendHeader(messages[m], 0x0D, 3 + (8 * chunk + 6) / 7);
            messages[m].insert(messages[m].end(), {static_cast<unsigned char>((offset >> 14) & 0x1F),
                                                      static_cast<unsigned char>((offset >> 7) & 0x7F),
                                                      static_cast<unsigned char>(offset & 0x7F)});
            ReferencePack(png.data() + offset, chunk, messages[m]);
            messages[m].push_back(0xF7);
        }
        // A plain byte sum over the whole picture, wrapping in 32 bits.
        for (unsigned char byte : png)
            checksum += byte;
        AppendHeader(messages[3], 0x0E, 9);
        messages[3].push_back(2);
        // Eight 4-bit nibbles, most significant first; together with the byte 2 they make the
        // length 9.
        for (int i = 0; i < 8; ++i)
            messages[3].push_back(static_cast<unsigned char>((checksum >> (28 - 4 * i)) & 0x0F));
        messages[3].push_back(0xF7);
        benchmark::DoNotOptimize(messages.data());
        // Keeps the message writes from being dropped, because nothing reads them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPictureSize);
}
BENCHMARK(BM_JogWheelUploadReferenceLoop);

} // namespace
