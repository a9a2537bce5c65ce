/*
 * Turns the maker id into and out of hex text for the start-up INIT message: ToHex writes two
 * upper-case digits per byte, InitMessage puts the id's digits between the fixed start and tail,
 * and ParseManufacturerID reads six settings digits back into three bytes.
 */
#include "Panel/Main/StartupMessages.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace StartupMessages {

namespace {
constexpr std::size_t kManufacturerIDBytes = 3;
constexpr unsigned kFirstStatusByte = 0x80;
} // namespace

QZ::String ToHex(const QZ::MidiByteArray& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint32_t i = 0; i < bytes.GetCount(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.GetAt(i));
        // The high nibble comes first, so 0x7F gives "7F"; an empty array gives an empty text.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return QZ::String(text.c_str());
}

QZ::String InitMessage(const QZ::MidiByteArray& manufacturerID)
{
    return QZ::String::Format("%s%s%s", kInitStart, ToHex(manufacturerID).GetCString(), kInitAfterManufacturerID);
}

bool ParseManufacturerID(const QZ::String& text, QZ::MidiByteArray& manufacturerID)
{
    const char* digits = text.GetCString();
    if (std::strlen(digits) != 2 * kManufacturerIDBytes)
        return false;
    QZ::MidiByteArray bytes;
    for (std::size_t i = 0; i < kManufacturerIDBytes; ++i) {
        const char pair[3] = {digits[2 * i], digits[2 * i + 1], 0};
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        const unsigned long value = std::strtoul(pair, nullptr, 16);
        if (value >= kFirstStatusByte)
            return false;
        bytes.Append(static_cast<signed char>(value));
    }
    // Written only after all three pairs pass, so a refused text leaves the caller's id as it was.
    manufacturerID = bytes;
    return true;
}

} // namespace StartupMessages
