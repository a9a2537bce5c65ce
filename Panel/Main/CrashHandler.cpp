#include "Panel/Main/CrashHandler.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace CrashHandler {

const int kSignals[6] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE, SIGPIPE};

namespace {

constexpr std::size_t kLineBufferSize = kNameBufferSize + 96;

// Appends text to the buffer while room is left (one byte kept for the zero).
struct LineWriter
{
    char* buffer;
    std::size_t size;
    std::size_t length = 0;

    void Put(char c)
    {
        if (length + 1 < size)
            buffer[length++] = c;
    }
    void Put(const char* text)
    {
        while (*text != 0)
            Put(*text++);
    }
    void PutHex(std::uint64_t value, int minimumDigits)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        char digits[16];
        int count = 0;
        do {
            digits[count++] = kDigits[value & 0x0F];
            value >>= 4;
        } while (value != 0 && count < 16);
        while (count < minimumDigits && count < 16)
            digits[count++] = '0';
        while (count > 0)
            Put(digits[--count]);
    }
    void PutDecimal(int value)
    {
        char digits[12];
        int count = 0;
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            digits[count++] = '-';
        const int width = count;
        while (count > 0)
            Put(digits[--count]);
        // "%-2d": left-aligned in two columns.
        for (int pad = width; pad < 2; ++pad)
            Put(' ');
    }
};

void WriteAll(const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, text, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

} // namespace

std::size_t FormatFrameLine(char* buffer, std::size_t size, int number, std::uint64_t ip, std::uint64_t sp,
                            const char* name, std::uint64_t offset)
{
    if (size < 2) {
        if (size == 1)
            buffer[0] = 0;
        return 0;
    }
    // Room for the newline is kept back while the line is built.
    LineWriter line{buffer, size - 1};
    line.Put('#');
    line.PutDecimal(number);
    line.Put(" ip=0x");
    line.PutHex(ip, 16);
    line.Put(" sp=0x");
    line.PutHex(sp, 16);
    line.Put(' ');
    line.Put(name);
    line.Put(" + 0x");
    line.PutHex(offset, 1);
    buffer[line.length++] = '\n';
    buffer[line.length] = 0;
    return line.length;
}

// Not inlined: the report's first line is the frame that called it (the handler).
__attribute__((noinline)) void PrintBacktrace()
{
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0)
        return;
    int number = 0;
    while (unw_step(&cursor) > 0) {
        unw_word_t ip = 0;
        unw_word_t sp = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &ip);
        unw_get_reg(&cursor, UNW_REG_SP, &sp);
        char name[kNameBufferSize] = {};
        std::memcpy(name, kUnknownName, std::strlen(kUnknownName));
        unw_word_t offset = 0;
        if (unw_get_proc_name(&cursor, name, sizeof(name), &offset) != 0) {
            // A failed lookup may leave part of a name that did not fit; no name leaves the
            // buffer as preset. Its offset means nothing.
            if (name[0] == 0)
                std::memcpy(name, kUnknownName, std::strlen(kUnknownName) + 1);
            offset = 0;
        }
        name[sizeof(name) - 1] = 0;
        char line[kLineBufferSize];
        const std::size_t length = FormatFrameLine(line, sizeof(line), ++number, ip, sp, name, offset);
        WriteAll(line, length);
    }
    // Every line went out with write(2): nothing is left to flush.
}

__attribute__((noinline)) void OnCrashSignal(int signalNumber)
{
    const int savedErrno = errno;
    ::signal(signalNumber, SIG_DFL);
    PrintBacktrace();
    ::kill(::getpid(), signalNumber);
    errno = savedErrno;
}

void InstallCrashHandler()
{
    for (int signalNumber : kSignals)
        ::signal(signalNumber, &OnCrashSignal);
}

void RestoreDefaultSignalHandlers()
{
    for (int signalNumber : kSignals)
        ::signal(signalNumber, SIG_DFL);
}

} // namespace CrashHandler
