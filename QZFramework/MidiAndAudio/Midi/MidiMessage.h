#pragma once
// QZ::MidiMessage: one MIDI message everywhere in the program, a channel message of one to three
// bytes (kept inside the object, no allocation) or a whole system-exclusive message from 0xF0 to
// 0xF7 (on the heap). Bytes are signed: values above 0x7F are held as their negative forms.
//
// Tables, skins and creation parameters write messages as hex text ("BF057F"); FromHexString and
// BytesToHexString convert both ways. The MIDI test code compares received messages byte for byte,
// as note-off equivalents (IsEquivalentNoteOff) or by prefix (MidiMessageStartsWith).

#include "QZFramework/Utilities/Storage/Allocator.h"
#include "QZFramework/Utilities/Storage/ArrayBuffer.h"
#include "QZFramework/Utilities/Storage/Iterable.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

// Byte lists of the device protocols (manufacturer ids, firmware versions, manufacturing data).
using MidiByteArray = ArrayBuffer<signed char, 1u, 0u, true, 8u, &GetSystemAllocator>;

class MidiMessage : public ArrayBufferM<signed char, 3u, 1u, 0u, true, 8u, &GetSystemAllocator>
{
public:
    MidiMessage() = default;
    explicit MidiMessage(signed char status);
    MidiMessage(signed char status, signed char data1);
    MidiMessage(signed char status, signed char data1, signed char data2);
    // The bytes of any byte sequence, in order.
    explicit MidiMessage(const IIterable<signed char>& bytes);
    // count bytes from memory (the capture path copies received bytes with it).
    MidiMessage(const void* bytes, std::uint32_t count);
    MidiMessage(const MidiMessage& other) = default;
    MidiMessage& operator=(const MidiMessage& other) = default;
    ~MidiMessage() override = default;

    // Replaces the bytes by count bytes from memory; false when the storage could not grow (the
    // message is then empty).
    bool SetBytes(const void* bytes, std::uint32_t count);

    // Hex text (two digits per byte, either case, no separators) to bytes. Text that is not
    // entirely hex digit pairs (a bad character, an odd count) gives an empty message, which no
    // send path accepts and no received message equals; the decoder traces the bad text.
    static MidiMessage FromHexString(const StringT<char, unsigned short>& text);
};

// Upper-case hex text of the first maxCount bytes (all of them for a negative maxCount).
StringT<char, unsigned short> BytesToHexString(const IArray<signed char>& bytes, int maxCount);

// True when one message is a note off (status 0x8n) and the other a note on (0x9n) of velocity 0
// on the same channel and note, both exactly three bytes; either argument order.
bool IsEquivalentNoteOff(const MidiMessage& first, const MidiMessage& second);

// True when the message begins with every byte of the prefix (an empty prefix matches all).
bool MidiMessageStartsWith(const MidiMessage& message, const MidiMessage& prefix);

} // namespace QZ
