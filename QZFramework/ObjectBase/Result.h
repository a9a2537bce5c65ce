#pragma once
// The framework's result codes. Operations return a signed 32-bit result: zero or a positive value
// (a count, an index, 1 for "nothing to do") is success, a negative value is a failure. Callers
// test for a negative result; traces print results with "0x%08X".

#include <cstdint>

namespace QZ {

using QZRESULT = std::int32_t;

constexpr QZRESULT kResultOk = 0;
constexpr QZRESULT kResultNotImplemented = static_cast<QZRESULT>(0x80000001u);
constexpr QZRESULT kResultNoMemory = static_cast<QZRESULT>(0x80000002u);      // no memory or no room
constexpr QZRESULT kResultInvalidArgument = static_cast<QZRESULT>(0x80000003u); // bad index, null or unknown object
constexpr QZRESULT kResultNotAvailable = static_cast<QZRESULT>(0x80000004u);   // device, port or type missing
constexpr QZRESULT kResultFailed = static_cast<QZRESULT>(0x80000008u);         // nothing found, wrong state, busy
constexpr QZRESULT kResultNotAllowed = static_cast<QZRESULT>(0x8000FFFFu);     // not allowed in the current state

// What waits return when their time-out ran out.
constexpr std::uint32_t kWaitTimeout = 258;
// The time-out callers pass when they mean no limit (waits still compute a deadline from it).
constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

constexpr bool Succeeded(QZRESULT result) { return result >= 0; }
constexpr bool Failed(QZRESULT result) { return result < 0; }

} // namespace QZ
