#pragma once
// One fuzz input for the readers of outside data in the storage classes. The first byte picks the
// reader, the rest is its input:
//   0  a packed-array block (Variant::GetListEntryCount, GetArrayItem, ReadPacked, and the text
//      form of VariantEx, which unpacks nested arrays);
//   1  hexadecimal text for DecodeBinaryData, the second byte an offset;
//   2  base64 text for DecodeBinaryData, the second byte an offset;
//   3  UTF-8 text through the 16-bit string and back.
// Checks that would mean a wrong result abort; memory errors are the sanitizers' to find. Shared by
// the libFuzzer target and the replay test.

#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Storage/Variant.h"
#include "QZFramework/Utilities/Storage/VariantEx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace QZFuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline void FuzzPackedBlock(const std::uint8_t* data, std::size_t size)
{
    // Exactly the input's bytes on the heap, so that reading past them is caught.
    QZ::Variant block;
    block.SetTypedData(QZ::Variant::T_ARRAY, size ? data : nullptr, static_cast<unsigned>(size));
    const unsigned count = block.GetListEntryCount();
    Require(count <= size / QZ::Variant::kPackedHeaderSize + 1);
    for (unsigned i = 0; i < count && i < 64; ++i) {
        QZ::Variant item;
        block.GetArrayItem(i, item);
        const QZ::Variant copy(item);
        Require(copy == item || item.GetType() == QZ::Variant::T_FLOAT || item.GetType() == QZ::Variant::T_DOUBLE);
    }
    QZ::Variant out;
    QZ::Variant none;
    block.GetArrayItem(count, out);
    Require(out == none);

    std::vector<std::uint8_t> item(data, data + size);
    QZ::Variant read;
    if (read.ReadPacked(item.data(), static_cast<unsigned>(item.size())) == QZ::kResultOk) {
        std::vector<std::uint8_t> again(read.GetPackedSize());
        Require(read.WritePacked(again.data(), static_cast<unsigned>(again.size())) ==
                static_cast<std::int32_t>(again.size()));
    }
    QZ::VariantEx ex(block);
    (void)ex.ToString();
}

inline void FuzzDecode(int mode, const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const std::uint32_t offset = data[0] % 8;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const QZ::String string(text.c_str());
    QZ::RCPtr<QZ::LIBuffer> buffer;
    if (string.DecodeBinaryData(mode, buffer, offset) != QZ::kResultOk)
        return;
    Require(buffer && buffer->GetSize() >= offset);
    // What decoded encodes to a text that decodes to the same bytes.
    const std::uint32_t n = buffer->GetSize() - offset;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer->GetData());
    const QZ::String encoded = QZ::String::EncodeBinaryData(mode, n ? bytes + offset : nullptr, n);
    QZ::RCPtr<QZ::LIBuffer> back;
    Require(encoded.DecodeBinaryData(mode, back, 0) == QZ::kResultOk);
    Require(back->GetSize() == n && (n == 0 || std::memcmp(back->GetData(), bytes + offset, n) == 0));
}

inline void FuzzUtf8(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const QZ::String utf8(text.c_str());
    const QZ::String16 wide(utf8);
    const QZ::String back(wide);
    // The converted prefix of the text comes back unchanged.
    Require(back.GetLength() <= utf8.GetLength());
    Require(std::memcmp(back.GetCString(), utf8.GetCString(), back.GetLength()) == 0);
}

inline int FuzzOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 4) {
    case 0:
        FuzzPackedBlock(data + 1, size - 1);
        break;
    case 1:
        FuzzDecode(0, data + 1, size - 1);
        break;
    case 2:
        FuzzDecode(1, data + 1, size - 1);
        break;
    default:
        FuzzUtf8(data + 1, size - 1);
        break;
    }
    return 0;
}

} // namespace QZFuzz
