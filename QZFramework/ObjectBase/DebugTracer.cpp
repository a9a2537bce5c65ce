/*
 * Sends trace text from the global tracer to standard error. Trace and TraceLine drop calls above
 * the level threshold, then format into a bounded buffer under the process-wide mutex and write to
 * a basic_dostream made on first use. That stream's basic_debugbuf collects the text; on each
 * flush it appends a terminator, hands the pending text to Deliver and empties itself. The 16-bit
 * calls only take and release the lock.
 */
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

template <class CharType>
basic_debugbuf<CharType>::basic_debugbuf()
    : std::basic_stringbuf<CharType>(std::ios_base::in | std::ios_base::out)
{
}

template <class CharType>
basic_debugbuf<CharType>::~basic_debugbuf()
{
    // Delivers text still pending at destruction; a buffer whose put area was never set up has
    // nothing to send and is skipped.
    if (this->pbase() != nullptr)
        basic_debugbuf::sync();
}

template <class CharType>
std::streamsize basic_debugbuf<CharType>::xsputn(const CharType* text, std::streamsize count)
{
    std::streamsize total = 0;
    while (total < count)
    {
        std::streamsize pending = this->pptr() - this->pbase();
        // Flushes once 1023 characters are pending, so each delivered piece holds at most 1023
        // characters plus the terminator sync adds. Example: with 1000 pending and 100 to write,
        // 23 are put, 1023 are delivered, then the other 77 are put.
        if (pending > kMaxPending - 1)
        {
            sync();
            pending = this->pptr() - this->pbase();
        }
        const std::streamsize piece = std::min(count - total, kMaxPending - pending);
        const std::streamsize put = std::basic_stringbuf<CharType>::xsputn(text + total, piece);
        if (put <= 0)
            break;
        total += put;
    }
    return total;
}

template <class CharType>
int basic_debugbuf<CharType>::sync()
{
    // The appended NUL lets Deliver read pbase as a C string.
    this->sputc(CharType());
    Deliver(this->pbase());
    this->str(std::basic_string<CharType>());
    return 0;
}

template <>
void basic_debugbuf<char>::Deliver(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

template <class CharType>
basic_dostream<CharType>::basic_dostream()
    : std::basic_ostream<CharType>(new basic_debugbuf<CharType>())
{
}

template <class CharType>
basic_dostream<CharType>::~basic_dostream()
{
    // The constructor handed a new buffer to the stream base; this frees it.
    delete this->rdbuf();
}

template class basic_debugbuf<char>;
template class basic_dostream<char>;

namespace QZ {
namespace {
// Trace formats with one character less room than TraceLine: 510 characters against 511.
constexpr std::size_t kTraceBufferSize = 512;
constexpr std::size_t kTraceFormatSize = kTraceBufferSize - 1;
constexpr std::size_t kTraceLineFormatSize = kTraceBufferSize;
} // namespace

// Constant initialisation: ready before any static initialiser of any source file runs (GCC's
// keyword; clang spells the same requirement as an attribute).
#if defined(__clang__)
[[clang::require_constant_initialization]] DebugTracer gDebugTracer;
#else
__constinit DebugTracer gDebugTracer;
#endif

Mutex& GetDebugTracerMutex()
{
    static Mutex* mutex = new Mutex(); // never destroyed: threads may trace while the process exits
    return *mutex;
}

Mutex& gDebugTracerMutex = GetDebugTracerMutex();

std::ostream& DebugTracer::Stream()
{
    // Made lazily, so callers must hold the tracer mutex; the test and the store are not atomic.
    if (mStream == nullptr)
        mStream = new basic_dostream<char>(); // never destroyed; every text is flushed as written
    return *mStream;
}

void DebugTracer::Trace(int level, const char* format, ...)
{
    if (level > mTraceLevel)
        return;
    ScopedMutexLock lock(&GetDebugTracerMutex());
    std::unique_ptr<char[]> text(new char[kTraceBufferSize]);
    va_list args;
    va_start(args, format);
    // A size of 511 leaves room for 510 characters and the NUL; longer output is cut off silently.
    std::vsnprintf(text.get(), kTraceFormatSize, format, args);
    va_end(args);
    std::ostream& stream = Stream();
    stream << text.get();
    stream.flush();
}

void DebugTracer::TraceLine(int level, const char* format, ...)
{
    if (level > mTraceLevel)
        return;
    ScopedMutexLock lock(&GetDebugTracerMutex());
    char text[kTraceBufferSize];
    va_list args;
    va_start(args, format);
    // Size 512 allows 511 characters; std::endl then adds the line end and flushes.
    std::vsnprintf(text, kTraceLineFormatSize, format, args);
    va_end(args);
    Stream() << text << std::endl;
}

void DebugTracer::TraceW(int level, const unsigned short*, ...)
{
    LockOnly(level);
}

void DebugTracer::TraceLineW(int level, const unsigned short*, ...)
{
    LockOnly(level);
}

void DebugTracer::LockOnly(int level)
{
    if (level > mTraceLevel)
        return;
    // The lock is taken and released at once, so the call only waits until no other thread is
    // tracing.
    ScopedMutexLock lock(&GetDebugTracerMutex());
}

} // namespace QZ
