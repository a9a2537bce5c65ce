#pragma once
// Captures what the process writes to the standard error stream (file descriptor 2) while it
// lives: trace lines and the toolkit's assertion lines. Text() may be called while capturing.

#include <string>

namespace QZTest {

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
