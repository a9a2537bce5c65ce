#pragma once
// Standard error to /dev/null for the length of a scope, so the traces of the code under measure
// cost their formatting and their write, not a terminal.

#include <fcntl.h>
#include <unistd.h>

namespace QZBench {

class QuietStderr
{
public:
    QuietStderr()
        : mSaved(dup(2))
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr()
    {
        dup2(mSaved, 2);
        close(mSaved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int mSaved;
};

} // namespace QZBench
