#pragma once
// A packed item written out as the client library's blocks hold it: {size, format 1, type} then
// the payload, in little-endian words.

#include <cstdint>
#include <string>

namespace QZTest {

inline std::string Word(std::uint32_t w) { return std::string(reinterpret_cast<const char*>(&w), 4); }

inline std::string Item(std::uint32_t type, const std::string& payload)
{
    return Word(static_cast<std::uint32_t>(12 + payload.size())) + Word(1) + Word(type) + payload;
}

} // namespace QZTest
