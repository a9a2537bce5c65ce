#pragma once
// Captures what the process writes to the standard error stream (file descriptor 2) while it
// lives: trace lines and the toolkit's assertion lines. Text() may be called while capturing.

#include <cstddef>
#include <string>

namespace QZTest {

// How often part occurs in a captured text (occurrences counted one after the other).
inline std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written since construction.
    std::string Text() const;
    // Stops capturing (restores the stream) and returns everything written.
    std::string Stop();

private:
    int mSavedFd = -1;
    int mCaptureFd = -1;
    std::string mFinal;
    bool mStopped = false;
};

} // namespace QZTest
