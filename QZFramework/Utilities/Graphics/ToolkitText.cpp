// Byte strings to toolkit strings, with every malformed UTF-8 byte replaced.

#include "QZFramework/Utilities/Graphics/ToolkitText.h"

#include <cstdint>
#include <cstring>

namespace QZ {

namespace {

constexpr juce::juce_wchar kReplacement = 0xFFFD;

// The length of the well-formed sequence at bytes[0] (1 to 4), or 0 when it is not one:
// a continuation or unused lead byte, a cut-off sequence, an overlong form, a surrogate or a
// code point past U+10FFFF.
std::size_t SequenceLength(const unsigned char* bytes, std::size_t left, juce::juce_wchar& code)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
    {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    juce::juce_wchar value = 0;
    juce::juce_wchar smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    }
    else
        return 0;
    if (left < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code = value;
    return length;
}

} // namespace

juce::String ToolkitText(const char* bytes)
{
    return bytes == nullptr ? juce::String() : ToolkitText(bytes, std::strlen(bytes));
}

juce::String ToolkitText(const char* bytes, std::size_t length)
{
    if (bytes == nullptr || length == 0)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    // Most texts are well-formed: check first and let the toolkit convert them in one go.
    bool wellFormed = true;
    for (std::size_t at = 0; at < length && wellFormed;)
    {
        juce::juce_wchar code = 0;
        const std::size_t step = SequenceLength(data + at, length - at, code);
        wellFormed = step != 0;
        at += step;
    }
    if (wellFormed)
        return juce::String::fromUTF8(bytes, static_cast<int>(length));

    juce::String text;
    text.preallocateBytes(length * 3);
    for (std::size_t at = 0; at < length;)
    {
        juce::juce_wchar code = 0;
        const std::size_t step = SequenceLength(data + at, length - at, code);
        if (step == 0)
        {
            text += juce::String::charToString(kReplacement);
            ++at;
            continue;
        }
        text += juce::String::charToString(code);
        at += step;
    }
    return text;
}

} // namespace QZ
