// Building the RGB LED message, per message: the protocol's builder (header object, serialiser,
// framing into a QZ::MidiMessage) beside a plain reference that writes the same 15 bytes into a
// fixed array.

#include "Panel/Engine/TestAppCommon/RGBLEDProtocol.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

QZ::MidiDeviceAddress ControlSurface()
{
    QZ::MidiDeviceAddress address;
    for (signed char b : {0x00, 0x7E, 0x51})
        address.manufacturerID.Append(b);
    address.deviceID = 0x00;
    address.productID = 0x36;
    // The reference below writes 0x03 as its message id.
    address.rgbLEDMessageID = -1;
    address.rgbLEDHasChannel = 1;
    return address;
}

void BM_BuildRGBLEDMessage(benchmark::State& state)
{
    const QZ::RGBLEDProtocol protocol(ControlSurface());
    // The colour changes each iteration, so the builder cannot be given the same input every time.
    std::uint32_t colour = 0xFF000000u;
    for (auto _ : state) {
        QZ::MidiMessage message = protocol.CreateSetRGBLEDMessage(11, colour++, 2);
        benchmark::DoNotOptimize(message.GetData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildRGBLEDMessage);

void BM_RGBLEDReferenceFixedArray(benchmark::State& state)
{
    // The length bytes 0x00 0x05 count the five payload bytes: 2, 11 and three colour bytes.
    static const unsigned char kHeader[] = {0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0x03, 0x00, 0x05};
    unsigned char message[15];
    std::uint32_t colour = 0xFF000000u;
    for (auto _ : state) {
        std::memcpy(message, kHeader, sizeof kHeader);
        message[9] = 2;
        message[10] = 11;
        // The top 7 bits of each 8-bit part of 0x..RRGGBB: bits 23-17, 15-9 and 7-1. The top byte
        // 0xFF and bit 0 are dropped, so message[13] changes only every second iteration.
        message[11] = static_cast<unsigned char>((colour >> 17) & 0x7F);
        message[12] = static_cast<unsigned char>((colour >> 9) & 0x7F);
        message[13] = static_cast<unsigned char>((colour >> 1) & 0x7F);
        message[14] = 0xF7;
        ++colour;
        benchmark::DoNotOptimize(message);
        // The fixed array is never read, so the writes are forced to stay.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RGBLEDReferenceFixedArray);

} // namespace
