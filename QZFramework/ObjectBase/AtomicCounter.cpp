/*
 * Defines the counter's constructor, which starts it at 0 and reports a counter off a 4-byte
 * boundary without stopping.
 */
#include "QZFramework/ObjectBase/AtomicCounter.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdint>

namespace QZ {
namespace {
constexpr const char* kAtomicCounterSourcePath = "QZFramework/ObjectBase/AtomicCounter";
constexpr int kMisalignedLine = 31;
} // namespace

AtomicCounter::AtomicCounter() noexcept
    : mValue(0)
{
    QZ_ASSERT(reinterpret_cast<std::uintptr_t>(this) % 4 == 0, kAtomicCounterSourcePath, kMisalignedLine);
}

} // namespace QZ
