#pragma once
// The process-wide tracer. Every diagnostic line of the program goes through QZ::gDebugTracer:
//   QZ::gDebugTracer.TraceLine(-1, "LDeviceView::ProcessResetPressed %d", value);
// A call whose level is above the fixed threshold 1 is dropped without locking; otherwise the
// text is formatted into a bounded buffer and written, under the one recursive gDebugTracerMutex,
// to a debug stream whose buffer hands each flushed text to the standard error stream. The tracer
// adds no time, level or prefix, and lines of different threads never interleave.
// The format is a printf format: never pass outside text as the format, pass it as "%s".

#include "QZFramework/Utilities/Threading/Mutex.h"

#include <cstdint>
#include <ios>
#include <ostream>
#include <sstream>
#include <string>

// A string buffer that keeps at most 1023 characters pending from xsputn and hands the pending
// text, terminated, to its sink at every sync (every flush), then starts again empty. The sink of
// the 8-bit buffer is the standard error stream.
template <class CharType>
class basic_debugbuf : public std::basic_stringbuf<CharType>
{
public:
    static constexpr std::streamsize kMaxPending = 1023;

    basic_debugbuf();
    ~basic_debugbuf() override;

protected:
    std::streamsize xsputn(const CharType* text, std::streamsize count) override;
    int sync() override;
    // Receives one terminated piece of pending text.
    virtual void Deliver(const CharType* text);
};

// An output stream over a basic_debugbuf that it creates and deletes.
template <class CharType>
class basic_dostream : public std::basic_ostream<CharType>
{
public:
    basic_dostream();
    ~basic_dostream() override;
};

namespace QZ {

class DebugTracer
{
public:
    // Constant-initialised, so traces made during any static initialisation find it ready.
    constexpr DebugTracer() noexcept = default;

    // Writes the formatted text (at most 510 characters) without a line end, then flushes.
    virtual void Trace(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Writes the formatted text (at most 511 characters) and a line end.
    virtual void TraceLine(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Accept a 16-bit format and write nothing; they only take and release the lock.
    virtual void TraceW(int level, const unsigned short* format, ...);
    virtual void TraceLineW(int level, const unsigned short* format, ...);

    static constexpr std::int32_t kTraceLevel = 1;

private:
    // The 8-bit debug stream, made on first use; called with the tracer's mutex held.
    std::ostream& Stream();
    // The body of the two 16-bit operations.
    void LockOnly(int level);

    std::int32_t mTraceLevel = kTraceLevel;
    std::ostream* mStream = nullptr;
    // A remote console (host and port) is never configured: output always goes to standard error,
    // and nothing reads them.
    [[maybe_unused]] const char* mRemoteHost = "";
    [[maybe_unused]] std::int32_t mRemotePort = -1;
};

// The one tracer; callers use it directly.
extern DebugTracer gDebugTracer;
// The recursive lock every trace call holds while it formats and writes.
Mutex& GetDebugTracerMutex();
extern Mutex& gDebugTracerMutex;

} // namespace QZ
