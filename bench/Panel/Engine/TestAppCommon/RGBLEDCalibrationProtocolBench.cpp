// The calibration data of the unit's 24 RGB LEDs, per message: building the data message (the
// protocol's entry copy, serialiser and framing) and parsing the unit's reply (every check, the
// entries written into a reused vector), each beside a plain reference that writes or reads the
// same 130 bytes in a fixed array.

#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr std::size_t kEntries = 24;
constexpr std::size_t kEntrySize = 5;
constexpr std::size_t kHeaderSize = 9; // F0, three id bytes, device, product, id, length (2)
// 9 + 24 * 5 + 1 = 130 bytes, the last being F7.
constexpr std::size_t kMessageSize = kHeaderSize + kEntries * kEntrySize + 1;
// The last two bytes, 0x00 0x78, are 120 = 24 * 5 split into two 7-bit bytes.
const unsigned char kHeader[kHeaderSize] = {0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0x7B, 0x00, 0x78};

QZ::MidiDeviceAddress ControlSurface()
{
    QZ::MidiDeviceAddress address;
    for (signed char b : {0x00, 0x7E, 0x51})
        address.manufacturerID.Append(b);
    address.productID = 0x36;
    address.rgbLEDHasChannel = 1;
    return address;
}

QZ::RGBLEDCalibrationEntries Entries()
{
    QZ::RGBLEDCalibrationEntries entries(kEntries);
    for (std::size_t i = 0; i < kEntries; ++i) {
        // Channel 2 for the first 12 entries and 3 for the rest, with LEDs 11 to 22 in each group.
        entries[i].mChannel = static_cast<signed char>(2 + i / 12);
        entries[i].mLEDNumber = static_cast<signed char>(11 + i % 12);
        // Every colour byte stays below 0x80 (0..23, 100..77 and 64), so the reference parser's
        // clamp never changes a value.
        entries[i].SetColor(static_cast<signed char>(i), static_cast<signed char>(100 - i), 64);
    }
    return entries;
}

void BM_BuildCalibrationDataMessage(benchmark::State& state)
{
    QZ::RGBLEDCalibrationProtocol protocol(ControlSurface());
    const QZ::RGBLEDCalibrationEntries entries = Entries();
    for (auto _ : state) {
        QZ::MidiMessage message = protocol.CreateSetCalibrationDataMessage(entries);
        benchmark::DoNotOptimize(message.GetData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildCalibrationDataMessage);

void BM_CalibrationDataReferenceFixedArray(benchmark::State& state)
{
    const QZ::RGBLEDCalibrationEntries entries = Entries();
    unsigned char message[kMessageSize];
    for (auto _ : state) {
        // Only the header is copied each pass; the entry bytes and the final F7 are written over
        // it in place.
        std::memcpy(message, kHeader, kHeaderSize);
        unsigned char* at = message + kHeaderSize;
        for (const QZ::RGBLEDCalibrationEntry& entry : entries) {
            *at++ = static_cast<unsigned char>(entry.mChannel);
            *at++ = static_cast<unsigned char>(entry.mLEDNumber);
            // Three colour bytes follow the channel and LED, which makes the five bytes of each
            // entry.
            std::memcpy(at, entry.mColor, 3);
            at += 3;
        }
        *at = 0xF7;
        benchmark::DoNotOptimize(message);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalibrationDataReferenceFixedArray);

QZ::MidiMessage Reply()
{
    QZ::RGBLEDCalibrationProtocol protocol(ControlSurface());
    // The parsing benchmarks are fed the builder's own data message, so a correct parser accepts
    // every pass.
    return protocol.CreateSetCalibrationDataMessage(Entries());
}

void BM_ParseCalibrationReply(benchmark::State& state)
{
    const QZ::RGBLEDCalibrationProtocol protocol(ControlSurface());
    const QZ::MidiMessage reply = Reply();
    // The same vector is reused on every pass, so after the first parse its storage is already
    // there.
    QZ::RGBLEDCalibrationEntries out;
    std::int64_t accepted = 0;
    for (auto _ : state) {
        accepted += protocol.ParseCalibrationDataMessage(reply, out) == QZ::kResultOk ? 1 : 0;
        benchmark::DoNotOptimize(out.data());
    }
    // A refused parse would make the speed meaningless, so the run is marked as failed.
    if (accepted != state.iterations())
        state.SkipWithError("a reply was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseCalibrationReply);

void BM_CalibrationReplyReferenceFixedArray(benchmark::State& state)
{
    const QZ::MidiMessage reply = Reply();
    struct Entry
    {
        unsigned char channel, led, color[3];
    } entries[kEntries];
    std::int64_t accepted = 0;
    for (auto _ : state) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(reply.GetData());
        // The reference accepts only an exact 130-byte message with the same nine header bytes.
        if (reply.GetCount() == kMessageSize && std::memcmp(bytes, kHeader, kHeaderSize) == 0) {
            const unsigned char* at = bytes + kHeaderSize;
            for (Entry& entry : entries) {
                entry.channel = at[0];
                entry.led = at[1];
                for (int c = 0; c < 3; ++c)
                    entry.color[c] = at[2 + c] < 0x80 ? at[2 + c] : 0;
                at += kEntrySize;
            }
            ++accepted;
        }
        benchmark::DoNotOptimize(entries);
        benchmark::ClobberMemory();
    }
    if (accepted != state.iterations())
        state.SkipWithError("a reply was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalibrationReplyReferenceFixedArray);

} // namespace
