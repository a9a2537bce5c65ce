/*
 * Builds MidiMessage byte sequences from status and data bytes, raw memory, any iterable or hex
 * text, and turns byte arrays back into hex text. Both hex directions go through the string
 * class's binary encoding in the same mode, so text written by BytesToHexString reads back with
 * FromHexString. The remaining functions compare messages: IsEquivalentNoteOff treats a velocity-0
 * note on as a note off, and MidiMessageStartsWith checks a byte prefix.
 */
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"

#include "QZFramework/Utilities/Storage/LBuffer.h"

#include <cstring>

namespace QZ {

namespace {

constexpr int kHexMode = 0;
constexpr int kStatusNoteOff = 0x8;
constexpr int kStatusNoteOn = 0x9;

// The cast to unsigned char comes before the shift so a negative status keeps its byte value: -112
// becomes 0x90, giving 9 rather than sign-extended bits.
int HighNibble(signed char status) { return (static_cast<unsigned char>(status) >> 4) & 0x0F; }
int LowNibble(signed char status) { return static_cast<unsigned char>(status) & 0x0F; }

// offMessage a note off, onMessage a note on of velocity 0, same channel and note.
bool IsNoteOffPair(const MidiMessage& offMessage, const MidiMessage& onMessage)
{
    // Example: 80 3C 40 pairs with 90 3C 00; the note off's own velocity is not compared.
    return HighNibble(offMessage[0]) == kStatusNoteOff && HighNibble(onMessage[0]) == kStatusNoteOn
        && onMessage[2] == 0 && LowNibble(offMessage[0]) == LowNibble(onMessage[0])
        && offMessage[1] == onMessage[1];
}

} // namespace

MidiMessage::MidiMessage(signed char status)
{
    Append(status);
}

MidiMessage::MidiMessage(signed char status, signed char data1)
{
    SetCount(2);
    (*this)[0] = status;
    (*this)[1] = data1;
}

MidiMessage::MidiMessage(signed char status, signed char data1, signed char data2)
{
    SetCount(3);
    (*this)[0] = status;
    (*this)[1] = data1;
    (*this)[2] = data2;
}

MidiMessage::MidiMessage(const IIterable<signed char>& bytes)
{
    AppendAll(bytes);
}

MidiMessage::MidiMessage(const void* bytes, std::uint32_t count)
{
    SetBytes(bytes, count);
}

bool MidiMessage::SetBytes(const void* bytes, std::uint32_t count)
{
    // A result other than count leaves the storage cleared, so the message never holds a partial
    // copy.
    if (ResizeStorage(count) != static_cast<QZRESULT>(count)) {
        ResizeStorage(0);
        return false;
    }
    // With count 0 no copy is made, so bytes is not read at all.
    if (count > 0)
        std::memcpy(GetData(), bytes, count);
    return true;
}

MidiMessage MidiMessage::FromHexString(const StringT<char, unsigned short>& text)
{
    RCPtr<LIBuffer> buffer;
    // A failed decode or a missing buffer both give the empty message.
    if (text.DecodeBinaryData(kHexMode, buffer, 0) < 0 || buffer.Get() == nullptr)
        return MidiMessage();
    return MidiMessage(buffer->GetData(), buffer->GetSize());
}

StringT<char, unsigned short> BytesToHexString(const IArray<signed char>& bytes, int maxCount)
{
    std::uint32_t count = bytes.GetCount();
    // Example: maxCount 2 on three bytes encodes two bytes, four hex digits; a negative maxCount
    // keeps all three.
    if (maxCount >= 0 && static_cast<std::uint32_t>(maxCount) < count)
        count = static_cast<std::uint32_t>(maxCount);
    return StringT<char, unsigned short>::EncodeBinaryData(kHexMode, bytes.GetData(), count);
}

bool IsEquivalentNoteOff(const MidiMessage& first, const MidiMessage& second)
{
    // Checking both lengths first keeps the indices 0 to 2 used by IsNoteOffPair in range.
    if (first.GetCount() != 3 || second.GetCount() != 3)
        return false;
    return IsNoteOffPair(first, second) || IsNoteOffPair(second, first);
}

bool MidiMessageStartsWith(const MidiMessage& message, const MidiMessage& prefix)
{
    const std::uint32_t prefixCount = prefix.GetCount();
    if (prefixCount > message.GetCount())
        return false;
    return prefixCount == 0 || std::memcmp(message.GetData(), prefix.GetData(), prefixCount) == 0;
}

} // namespace QZ
