#include "Panel/Main/CrashHandler.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace CrashHandler {

const int kSignals[6] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE, SIGPIPE};

namespace {

constexpr std::size_t kLineBufferSize = kNameBufferSize + 96;
// One line of /proc/self/maps (a longer one is cut, and its file then not opened).
constexpr std::size_t kMapsLineSize = 512;
constexpr std::size_t kReadBlockSize = 2048;
constexpr const char* kOwnMaps = "/proc/self/maps";
// The ELF class of this machine's files (the board's are 32-bit).
constexpr unsigned char kNativeElfClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

// The board's processor marks code of its compact instruction set by the lowest bit of a code
// address (a symbol's value, a function pointer, a return address); the code itself starts at the
// even address.
#if defined(__arm__)
constexpr std::uint64_t kCodeAddressModeBits = 1;
#else
constexpr std::uint64_t kCodeAddressModeBits = 0;
#endif

// Per handled signal, a timer made at installation that sends that signal when it runs out: armed
// when a report starts, it ends the process by the signal should the report stop. The signal goes
// straight to its default action, with no handler of anyone's in between.
timer_t gReportTimers[6] = {};
bool gReportTimersMade[6] = {};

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

// ---- names without allocating: the file of the mapping and its symbol table, read with read(2)
// and pread(2) into fixed buffers ----

bool ReadAllAt(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    char* at = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, at, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Reads a hexadecimal number at text; moves text past it.
std::uint64_t ParseHex(const char*& text)
{
    std::uint64_t value = 0;
    for (;; ++text) {
        const char c = *text;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
        else
            return value;
    }
}

void SkipField(const char*& text)
{
    while (*text != 0 && *text != ' ')
        ++text;
    while (*text == ' ')
        ++text;
}

// A mapping of the process: "start-end perms offset dev inode path".
struct Mapping
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t fileOffset = 0;
    char path[kMapsLineSize] = {};
};

bool ParseMapsLine(const char* line, Mapping& mapping)
{
    mapping.start = ParseHex(line);
    if (*line++ != '-')
        return false;
    mapping.end = ParseHex(line);
    SkipField(line); // to the permissions
    SkipField(line); // to the offset
    mapping.fileOffset = ParseHex(line);
    SkipField(line); // to the device
    SkipField(line); // to the inode
    SkipField(line); // to the path
    if (*line != '/')
        return false;
    std::size_t length = 0;
    while (line[length] != 0 && length + 1 < sizeof(mapping.path)) {
        mapping.path[length] = line[length];
        ++length;
    }
    mapping.path[length] = 0;
    return true;
}

// The file mapping that holds the address; false when none does (or the maps cannot be read).
bool FindMapping(std::uint64_t address, Mapping& found)
{
    const int fd = ::open(kOwnMaps, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char block[kReadBlockSize];
    char line[kMapsLineSize];
    std::size_t lineLength = 0;
    bool cut = false;
    bool hit = false;
    for (ssize_t n; !hit && ((n = ::read(fd, block, sizeof(block))) > 0 || (n < 0 && errno == EINTR));) {
        for (ssize_t i = 0; i < n && !hit; ++i) {
            if (block[i] != '\n') {
                if (lineLength + 1 < sizeof(line))
                    line[lineLength++] = block[i];
                else
                    cut = true;
                continue;
            }
            line[lineLength] = 0;
            Mapping mapping;
            if (!cut && ParseMapsLine(line, mapping) && address >= mapping.start && address < mapping.end) {
                found = mapping;
                hit = true;
            }
            lineLength = 0;
            cut = false;
        }
    }
    ::close(fd);
    return hit;
}

// The symbol of the file's symbol table (else its dynamic one) that covers the address (an
// address as the file's program headers count it): its name into name and the address's offset
// from its start. False when no symbol covers it.
bool FindSymbol(int fd, const ElfW(Ehdr)& header, std::uint64_t address, char* name, std::size_t size,
                std::uint64_t& offset)
{
    static constexpr unsigned kTableTypes[] = {SHT_SYMTAB, SHT_DYNSYM};
    for (const unsigned wanted : kTableTypes) {
        for (unsigned i = 0; i < header.e_shnum; ++i) {
            ElfW(Shdr) table;
            if (!ReadAllAt(fd, &table, sizeof(table), header.e_shoff + static_cast<std::uint64_t>(i) * header.e_shentsize) ||
                table.sh_type != wanted || table.sh_entsize != sizeof(ElfW(Sym)))
                continue;
            ElfW(Shdr) strings;
            if (table.sh_link >= header.e_shnum ||
                !ReadAllAt(fd, &strings, sizeof(strings), header.e_shoff + static_cast<std::uint64_t>(table.sh_link) * header.e_shentsize))
                continue;
            ElfW(Sym) symbols[kReadBlockSize / sizeof(ElfW(Sym))];
            const std::uint64_t count = table.sh_size / sizeof(ElfW(Sym));
            for (std::uint64_t first = 0; first < count; first += sizeof(symbols) / sizeof(symbols[0])) {
                const std::uint64_t inBlock = count - first < sizeof(symbols) / sizeof(symbols[0]) ? count - first : sizeof(symbols) / sizeof(symbols[0]);
                if (!ReadAllAt(fd, symbols, inBlock * sizeof(ElfW(Sym)), table.sh_offset + first * sizeof(ElfW(Sym))))
                    break;
                for (std::uint64_t k = 0; k < inBlock; ++k) {
                    const ElfW(Sym)& symbol = symbols[k];
                    const std::uint64_t start = symbol.st_value & ~kCodeAddressModeBits;
                    if (ELF32_ST_TYPE(symbol.st_info) != STT_FUNC || start == 0 || address < start ||
                        address - start >= symbol.st_size || symbol.st_name >= strings.sh_size)
                        continue;
                    // The name, cut to the buffer; the zero that ends it is found in what was read.
                    const std::uint64_t room = strings.sh_size - symbol.st_name;
                    const std::size_t length = room < size - 1 ? static_cast<std::size_t>(room) : size - 1;
                    if (!ReadAllAt(fd, name, length, strings.sh_offset + symbol.st_name))
                        return false;
                    name[length] = 0;
                    offset = address - start;
                    return true;
                }
            }
        }
    }
    return false;
}

// The address as the file's program headers count it: the loaded segment that holds the file
// offset says where that offset is meant to be.
bool FileAddress(int fd, const ElfW(Ehdr)& header, std::uint64_t fileOffset, std::uint64_t& address)
{
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        if (!ReadAllAt(fd, &segment, sizeof(segment), header.e_phoff + static_cast<std::uint64_t>(i) * header.e_phentsize))
            return false;
        if (segment.p_type == PT_LOAD && fileOffset >= segment.p_offset && fileOffset - segment.p_offset < segment.p_filesz) {
            address = fileOffset - segment.p_offset + segment.p_vaddr;
            return true;
        }
    }
    return false;
}

// Whether the cursor's frame is a signal frame: the code that returns from a signal handler, which
// the kernel made the handler's caller. libunwind answers unw_is_signal_frame for the cursor's own
// frame on the board's processor (as its manual says), but on the PC's (x86-64) for the frame the
// cursor's last step left: it learns the kind of a frame from that frame's unwind information
// while it steps from it. There a copy of the cursor is stepped once and asked.
bool IsSignalFrame(const unw_cursor_t& cursor)
{
    unw_cursor_t asked = cursor;
#if defined(__x86_64__)
    if (unw_step(&asked) <= 0)
        return false;
#endif
    return unw_is_signal_frame(&asked) > 0;
}

// Arms the timer of the signal (when it was made) to send it after kReportSeconds.
void ArmReportTimer(int signalNumber)
{
    for (std::size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        if (kSignals[i] == signalNumber && gReportTimersMade[i]) {
            itimerspec expiry{};
            expiry.it_value.tv_sec = kReportSeconds;
            ::timer_settime(gReportTimers[i], 0, &expiry, nullptr);
        }
    }
}

} // namespace

bool FindFrameName(std::uint64_t ip, FrameAddress kind, char* name, std::size_t size, std::uint64_t& offset)
{
    // The mode bit goes first: a compact-mode return address is the next instruction's address
    // with that bit set, and one byte back from the instruction is inside the call.
    const std::uint64_t code = ip & ~kCodeAddressModeBits;
    const std::uint64_t back = kind == FrameAddress::ReturnAddress ? 1 : 0;
    if (size < 2 || code < back)
        return false;
    const std::uint64_t address = code - back;
    Mapping mapping;
    if (!FindMapping(address, mapping))
        return false;
    const int fd = ::open(mapping.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ElfW(Ehdr) header;
    std::uint64_t fileAddress = 0;
    const bool found = ReadAllAt(fd, &header, sizeof(header), 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                       header.e_ident[EI_CLASS] == kNativeElfClass && header.e_shentsize == sizeof(ElfW(Shdr)) &&
                       header.e_phentsize == sizeof(ElfW(Phdr)) &&
                       FileAddress(fd, header, address - mapping.start + mapping.fileOffset, fileAddress) &&
                       FindSymbol(fd, header, fileAddress, name, size, offset);
    ::close(fd);
    if (found)
        offset += back;
    return found;
}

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
    bool afterSignalFrame = false;
    while (unw_step(&cursor) > 0) {
        unw_word_t ip = 0;
        unw_word_t sp = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &ip);
        unw_get_reg(&cursor, UNW_REG_SP, &sp);
        // The signal frame and the frame it interrupted (the one after it) hold the address of an
        // instruction; every other frame, this handler's own first, a return address.
        const bool signalFrame = IsSignalFrame(cursor);
        const FrameAddress kind = signalFrame || afterSignalFrame ? FrameAddress::Instruction : FrameAddress::ReturnAddress;
        afterSignalFrame = signalFrame;
        char name[kNameBufferSize] = {};
        std::uint64_t offset = 0;
        if (!FindFrameName(ip, kind, name, sizeof(name), offset)) {
            std::memcpy(name, kUnknownName, std::strlen(kUnknownName) + 1);
            offset = 0;
        }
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
    // Should the report itself stop (a lock it cannot take, an output nobody reads), the timer
    // sends the signal again; unblocked here, its default action then ends the process.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
    ArmReportTimer(signalNumber);
    PrintBacktrace();
    ::kill(::getpid(), signalNumber);
    errno = savedErrno;
}

void InstallCrashHandler()
{
    // The timers are made here: making one is not safe in a signal handler, arming one is.
    for (std::size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        if (!gReportTimersMade[i]) {
            sigevent event{};
            event.sigev_notify = SIGEV_SIGNAL;
            event.sigev_signo = kSignals[i];
            gReportTimersMade[i] = ::timer_create(CLOCK_MONOTONIC, &event, &gReportTimers[i]) == 0;
        }
    }
    for (int signalNumber : kSignals)
        ::signal(signalNumber, &OnCrashSignal);
}

void RestoreDefaultSignalHandlers()
{
    for (int signalNumber : kSignals)
        ::signal(signalNumber, SIG_DFL);
}

} // namespace CrashHandler
