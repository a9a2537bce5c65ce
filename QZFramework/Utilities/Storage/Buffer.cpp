/*
 * Resolves and checks the byte ranges of buffer fills, and stores 16-bit words one by one. A
 * negative count is turned into the count that reaches the end of the size, and any failed check
 * logs an assertion at the given line.
 */
#include "QZFramework/Utilities/Storage/Buffer.h"

namespace QZ {
namespace FillRange {

bool ResolveBytes(std::uint32_t size, std::uint32_t offset, std::int32_t& count, const char* path,
                  int lineOffset, int lineRange) noexcept
{
    if (count < 0)
    {
        if (size < offset)
        {
            LogAssertion(path, lineOffset);
            return false;
        }
        // For example, size 10, offset 4 and count -1 give a count of 6.
        count = static_cast<std::int32_t>(size - offset);
        return true;
    }
    // Adding in 64 bits stops a large offset plus count from wrapping past the test.
    if (std::uint64_t{offset} + static_cast<std::uint64_t>(count) > size)
    {
        LogAssertion(path, lineRange);
        return false;
    }
    return true;
}

bool ResolveWords(std::uint32_t size, std::uint32_t offset, std::int32_t& count, const char* path,
                  int lineOffset, int lineOddRest, int lineRange) noexcept
{
    if (count < 0)
    {
        if (size < offset)
        {
            LogAssertion(path, lineOffset);
            return false;
        }
        const std::uint32_t rest = size - offset;
        // For example, size 9 and offset 4 give a rest of 5: it asserts but still returns true
        // with count 2, so the last byte stays unfilled.
        if (rest % 2 != 0)
            LogAssertion(path, lineOddRest);
        count = static_cast<std::int32_t>(rest / 2);
        return true;
    }
    if (std::uint64_t{offset} + 2 * static_cast<std::uint64_t>(count) > size)
    {
        LogAssertion(path, lineRange);
        return false;
    }
    return true;
}

void StoreWords(unsigned char* destination, std::uint16_t value, std::int32_t count) noexcept
{
    // memcpy stores the word even when the destination address is odd.
    for (std::int32_t i = 0; i < count; ++i)
        std::memcpy(destination + 2 * static_cast<std::size_t>(i), &value, sizeof value);
}

} // namespace FillRange
} // namespace QZ
