// The stand-in library carries its own copy of the Variant and container code; their assertions
// are printed on the standard error stream, marked as the stand-in's.

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdio>

namespace QZ {

void LogAssertion(const char* sourcePath, int line) noexcept
{
    std::fprintf(stderr, "DeviceControlClient stand-in: assertion failure in %s:%d\n", sourcePath, line);
}

} // namespace QZ
