#pragma once
// The crash report: one handler for the six fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGILL,
// SIGFPE, SIGPIPE) that writes the stack of the thread that received the signal to standard
// output, one numbered line per frame, and then lets the signal end the process with its default
// action (so the exit status, and a core image where the signal makes one, show it).
//
// The report may be written while the process is broken anywhere, inside the allocator or the
// standard I/O library included: it makes only calls that are safe in a signal handler. It
// allocates nothing, takes no lock of the program and writes each line with write(2) from a fixed
// buffer. A frame's name is read from the symbol table of the file its address is mapped from
// (found in /proc/self/maps), with read(2) and pread(2) into fixed buffers; it is printed as the
// file has it (not demangled: demangling allocates). Should the report stop all the same (an
// output nobody reads, a lock of the unwinder), a timer armed before it sends the reported signal
// again after kReportSeconds, which its default action then ends the process by.

#include <cstddef>
#include <cstdint>

namespace CrashHandler {

// The handled signals in the order their handler is installed.
extern const int kSignals[6];
constexpr std::size_t kNameBufferSize = 256;
constexpr const char* kUnknownName = "<unknown>";
// How long the report may take before the process is ended by its signal without it.
constexpr unsigned kReportSeconds = 10;

// Makes OnCrashSignal the handler of the six signals.
void InstallCrashHandler();
// Gives the six signals their default action again.
void RestoreDefaultSignalHandlers();
// The handler: default action for the signal, the report, then the signal again.
void OnCrashSignal(int signalNumber);
// Writes the report of the calling thread's stack to standard output (descriptor 1).
void PrintBacktrace();

// What a frame's address points at. The frame a signal interrupted holds the instruction it
// stopped at, and the signal frame the start of the code that returns from the handler, which no
// call precedes; every other frame holds a return address, the instruction after its call, which
// lies one past the function's end when the call is the function's last instruction (a call to a
// function that does not return).
enum class FrameAddress
{
    Instruction,
    ReturnAddress
};

// The name of the function that holds the address (as the symbol table of its file has it) into
// name, and the address's offset from the function's start. A return address is looked up one
// byte back, inside its call, and its offset still counted to the address itself. A code address
// of the board's compact instruction set carries that mode in its lowest bit: the offset is
// counted from the address without it. False, leaving name unspecified, when no mapped file's
// symbol covers the address. Safe in a signal handler.
bool FindFrameName(std::uint64_t ip, FrameAddress kind, char* name, std::size_t size, std::uint64_t& offset);

// One report line, "#<n> ip=0x<16 hex> sp=0x<16 hex> <name> + 0x<offset>\n" with the number
// left-aligned in two columns, into buffer (cut to fit, always ended by a newline and a zero);
// its length. Safe in a signal handler.
std::size_t FormatFrameLine(char* buffer, std::size_t size, int number, std::uint64_t ip, std::uint64_t sp,
                            const char* name, std::uint64_t offset);

} // namespace CrashHandler
