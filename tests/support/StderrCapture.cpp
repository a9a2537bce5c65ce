/*
 * Sends descriptor 2 into an unlinked temporary file until Stop, which keeps the final text and
 * restores the saved descriptor; the destructor calls Stop, and a second Stop returns the kept
 * text.
 */
#include "StderrCapture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace QZTest {

StderrCapture::StderrCapture()
{
    // Flushes first so output buffered earlier goes to the old stream, not the capture.
    std::fflush(stderr);
    char path[] = "/tmp/qz-stderr-XXXXXX";
    mCaptureFd = mkstemp(path);
    if (mCaptureFd < 0)
        throw std::runtime_error("StderrCapture: mkstemp failed");
    unlink(path);
    mSavedFd = dup(STDERR_FILENO);
    dup2(mCaptureFd, STDERR_FILENO);
}

StderrCapture::~StderrCapture() { Stop(); }

std::string StderrCapture::Text() const
{
    if (mStopped)
        return mFinal;
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // pread leaves the file offset shared with descriptor 2 unmoved, so later writes still
        // append.
        ssize_t n = pread(mCaptureFd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

std::string StderrCapture::Stop()
{
    if (mStopped)
        return mFinal;
    // Runs before mStopped is set; otherwise Text would return the still empty mFinal.
    mFinal = Text();
    dup2(mSavedFd, STDERR_FILENO);
    close(mSavedFd);
    close(mCaptureFd);
    mStopped = true;
    return mFinal;
}

} // namespace QZTest
