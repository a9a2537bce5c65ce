#pragma once
// The framework's one assertion call. Ordinary failures are not thrown: the code reports the
// source path (relative to the source tree, without extension) and line of the failed check to
// the toolkit's assertion logger, which prints "JUCE Assertion failure in <name>:<line>" on the
// standard error stream, and carries on. Paths and lines are constants kept next to the check
// (never __FILE__/__LINE__), so the printed text is the same on every build.

namespace QZ {

// Reports a failed assertion. Never throws, never stops the program; callable from any thread.
void LogAssertion(const char* sourcePath, int line) noexcept;

// Observer of every assertion, for tests that check which assertion fired. The hook runs on the
// asserting thread before the line is printed; nullptr removes it.
using AssertionHook = void (*)(void* context, const char* sourcePath, int line);
void SetAssertionHook(AssertionHook hook, void* context) noexcept;

} // namespace QZ

// Checks a condition and reports sourcePath/line when it does not hold.
#define QZ_ASSERT(condition, sourcePath, line)        \
    do {                                              \
        if (!(condition))                             \
            ::QZ::LogAssertion((sourcePath), (line)); \
    } while (false)
