// The crash report: the line format, and whole reports of real faults in a child process (this
// test program started again with QZ_CRASH_CHILD set, so the fault happens far from the test
// framework's own process).

#include "Panel/Main/CrashHandler.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CrashHandlerTest, AFrameLineHasTheNumberLeftAlignedSixteenDigitWordsTheNameAndTheOffset)
{
    struct Case
    {
        int number;
        std::uint64_t ip;
        std::uint64_t sp;
        const char* name;
        std::uint64_t offset;
        const char* line;
    } cases[] = {
        {1, 0x4005d0, 0x7ffc1234abc0, "main", 0x1a, "#1  ip=0x00000000004005d0 sp=0x00007ffc1234abc0 main + 0x1a\n"},
        {12, 0xffffffffffffffffu, 0, "_ZN1A1fEv", 0, "#12 ip=0xffffffffffffffff sp=0x0000000000000000 _ZN1A1fEv + 0x0\n"},
        // A 32-bit board's words print as 16 digits too.
        {3, 0xb6f01234u, 0xbe80f000u, "<unknown>", 0, "#3  ip=0x00000000b6f01234 sp=0x00000000be80f000 <unknown> + 0x0\n"},
        {100, 1, 2, "f", 0x10, "#100 ip=0x0000000000000001 sp=0x0000000000000002 f + 0x10\n"},
    };
    for (const Case& c : cases) {
        char buffer[512];
        const std::size_t length = CrashHandler::FormatFrameLine(buffer, sizeof(buffer), c.number, c.ip, c.sp, c.name, c.offset);
        EXPECT_EQ(std::string(c.line), std::string(buffer, length));
        EXPECT_EQ(std::strlen(buffer), length);
    }
}

TEST(CrashHandlerTest, ALineThatDoesNotFitIsCutButKeepsItsNewline)
{
    const std::string longName(1000, 'x');
    char buffer[64];
    const std::size_t length = CrashHandler::FormatFrameLine(buffer, sizeof(buffer), 1, 1, 2, longName.c_str(), 3);
    EXPECT_EQ(sizeof(buffer) - 1, length);
    EXPECT_EQ('\n', buffer[length - 1]);
    EXPECT_EQ(0, buffer[length]);
    EXPECT_EQ(0, std::strncmp(buffer, "#1  ip=0x0000000000000001", 25));
}

using CrashHandler::FrameAddress;

// On the board's processor a function pointer carries the mode of the function's instruction set
// in its lowest bit; the function's code starts at the even address.
#if defined(__arm__)
constexpr std::uint64_t kModeBit = 1;
#else
constexpr std::uint64_t kModeBit = 0;
#endif

template <typename Function>
std::uint64_t CodeStart(Function* function)
{
    return reinterpret_cast<std::uintptr_t>(function) & ~kModeBit;
}

// The size of the function whose code starts at the address, as the symbol table the report reads
// has it: the first offset from it that no longer names that function (0 when none starts there).
std::uint64_t CodeSize(std::uint64_t code)
{
    char first[CrashHandler::kNameBufferSize];
    std::uint64_t offset = 0;
    if (!CrashHandler::FindFrameName(code, FrameAddress::Instruction, first, sizeof(first), offset) || offset != 0)
        return 0;
    char name[CrashHandler::kNameBufferSize];
    std::uint64_t size = 1;
    while (size < 0x10000 && CrashHandler::FindFrameName(code + size, FrameAddress::Instruction, name, sizeof(name), offset) &&
           std::strcmp(name, first) == 0)
        ++size;
    return size;
}

// A frame's name is read from the symbol table of the file that maps its address: a local function
// of this program (from its full symbol table), one of the C library (from its dynamic table), and
// no name for an address that no file maps. Offsets are counted from the function's code: an
// address with the board's mode bit names the same instruction as without it. A return address is
// named by the call before it: one past a function's end (its call was its last instruction) it
// names that function with the function's size as offset, and inside a function it gives the
// instruction's offset.
__attribute__((noinline)) int NamedForTheReport(int value)
{
    return value * 3 + 1;
}

TEST(CrashHandlerTest, AFramesNameAndOffsetComeFromTheSymbolTableOfItsFile)
{
    const std::uint64_t local = CodeStart(&NamedForTheReport);
    const std::uint64_t localSize = CodeSize(local);
    ASSERT_GT(localSize, 4u);
    const std::uint64_t library = CodeStart(&::write);
    int onTheStack = 0;
    struct Case
    {
        std::uint64_t ip;
        FrameAddress kind;
        const char* namePart; // null: no name
        std::uint64_t offset;
    } cases[] = {
        {local, FrameAddress::Instruction, "NamedForTheReport", 0},
        {local + 2, FrameAddress::Instruction, "NamedForTheReport", 2},
        {(local + 2) | kModeBit, FrameAddress::Instruction, "NamedForTheReport", 2},
        {library + 2, FrameAddress::Instruction, "write", 2},
        {local + localSize, FrameAddress::ReturnAddress, "NamedForTheReport", localSize},
        {(local + localSize) | kModeBit, FrameAddress::ReturnAddress, "NamedForTheReport", localSize},
        {local + 2, FrameAddress::ReturnAddress, "NamedForTheReport", 2},
        {(library + 2) | kModeBit, FrameAddress::ReturnAddress, "write", 2},
        {reinterpret_cast<std::uintptr_t>(&onTheStack), FrameAddress::Instruction, nullptr, 0},
        {16, FrameAddress::Instruction, nullptr, 0},
        {16, FrameAddress::ReturnAddress, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.namePart != nullptr ? c.namePart : "no name") << " at 0x" << std::hex << c.ip
                                          << (c.kind == FrameAddress::ReturnAddress ? " as a return address" : ""));
        char name[CrashHandler::kNameBufferSize];
        std::uint64_t offset = 99;
        const bool found = CrashHandler::FindFrameName(c.ip, c.kind, name, sizeof(name), offset);
        ASSERT_EQ(c.namePart != nullptr, found);
        if (found) {
            EXPECT_NE(nullptr, std::strstr(name, c.namePart)) << name;
            EXPECT_EQ(c.offset, offset);
        }
    }
    // The function's start as a return address is the end of what lies before it.
    char before[CrashHandler::kNameBufferSize] = {};
    std::uint64_t offset = 0;
    if (CrashHandler::FindFrameName(local, FrameAddress::ReturnAddress, before, sizeof(before), offset)) {
        EXPECT_EQ(nullptr, std::strstr(before, "NamedForTheReport")) << before;
    }
    // A name longer than the buffer is cut.
    char small[8];
    ASSERT_TRUE(CrashHandler::FindFrameName(local, FrameAddress::Instruction, small, sizeof(small), offset));
    EXPECT_EQ(7u, std::strlen(small));
}

// --- the child's side ---

// Makes standard output a pipe that nobody reads and that has room for a few report lines only:
// the report stops in its next write after them.
void StopTheReportHalfWay()
{
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    char block[4096] = {};
    while (::write(fds[1], block, sizeof(block)) > 0) {
    }
    while (::write(fds[1], block, 1) > 0) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
    // Room for about three lines.
    [[maybe_unused]] const ssize_t taken = ::read(fds[0], block, 256);
    ::dup2(fds[1], STDOUT_FILENO);
}

// A real fault: a write to an address that no mapping covers (not seen by the memory checker).
__attribute__((noinline, no_sanitize("address"))) void CrashOnThisThread()
{
    *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(16)) = 1;
}

// A function whose last instruction is a call to a function that does not return: its frame's
// return address lies one past its end.
[[noreturn]] __attribute__((noinline)) void AbortsAsItsLastInstruction()
{
    std::abort();
}

// A fault at a function's first instruction: the interrupted frame's address is that function's
// start.
__attribute__((naked, noinline)) void TrapsAtItsFirstInstruction()
{
#if defined(__arm__)
    __asm__ volatile("udf #0");
#else
    __asm__ volatile("ud2");
#endif
}

[[noreturn]] __attribute__((noinline)) void CallsTheTrapAsItsLastInstruction()
{
    TrapsAtItsFirstInstruction();
    __builtin_unreachable();
}

TEST(CrashHandlerChild, Crash)
{
    const char* mode = std::getenv("QZ_CRASH_CHILD");
    if (mode == nullptr)
        GTEST_SKIP() << "runs only as the crash tests' child";
    CrashHandler::InstallCrashHandler();
    if (std::strcmp(mode, "segv-thread") == 0) {
        std::thread worker(&CrashOnThisThread);
        worker.join();
    } else if (std::strcmp(mode, "segv-stuck-report") == 0) {
        StopTheReportHalfWay();
        CrashOnThisThread();
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(mode, "abort-last-call") == 0) {
        AbortsAsItsLastInstruction();
    } else if (std::strcmp(mode, "trap-at-entry") == 0) {
        CallsTheTrapAsItsLastInstruction();
    } else if (std::strcmp(mode, "pipe") == 0) {
        int fds[2];
        ASSERT_EQ(0, ::pipe(fds));
        ::close(fds[0]);
        [[maybe_unused]] const ssize_t written = ::write(fds[1], "x", 1);
    }
    FAIL() << "the process survived";
}

// --- the parent's side ---

struct Report
{
    int status = -1;
    std::vector<std::string> lines;
    std::string output;
};

Report RunChild(const std::string& mode)
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::vector<std::string> command;
#ifdef QZ_TEST_EMULATOR
    // Under an emulator the test program is another machine's: the child runs through it too.
    std::istringstream emulator(QZ_TEST_EMULATOR);
    for (std::string word; emulator >> word;)
        command.push_back(word);
#endif
    command.push_back(std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0u));
    command.push_back("--gtest_filter=CrashHandlerChild.Crash");
    // Under the thread checker, a call that is not safe in a signal handler ends the child at
    // once with the checker's exit status instead of the signal's.
    const char* threadChecker = std::getenv("TSAN_OPTIONS");
    QZTest::ChildProcess child(command,
                               {"QZ_CRASH_CHILD=" + mode,
                                // The memory checker hands SIGSEGV to the program's own handler.
                                "ASAN_OPTIONS=allow_user_segv_handler=1:detect_leaks=0",
                                "TSAN_OPTIONS=" + std::string(threadChecker != nullptr ? threadChecker : "") + " halt_on_error=1"},
                               true);
    Report report;
    child.WaitForLine("\n#3 ", std::chrono::seconds(30));
    // A report that stops is cut after the report's seconds.
    report.status = child.WaitForExit(std::chrono::seconds(30 + CrashHandler::kReportSeconds));
    child.WaitForLine("never printed", std::chrono::milliseconds(200));
    report.output = child.Output();
    std::istringstream stream(report.output);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("#", 0) == 0 && line.size() > 3 && line[1] >= '1' && line[1] <= '9')
            report.lines.push_back(line);
    return report;
}

TEST(CrashHandlerTest, AFaultOnAnotherThreadIsReportedAndEndsTheProcessBySIGSEGV)
{
    const Report report = RunChild("segv-thread");
    EXPECT_EQ(128 + SIGSEGV, report.status) << report.output;
    ASSERT_GE(report.lines.size(), 3u) << report.output;
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        const std::string prefix = "#" + std::to_string(i + 1) + (i + 1 < 10 ? "  ip=0x" : " ip=0x");
        EXPECT_EQ(0u, report.lines[i].find(prefix)) << report.lines[i];
    }
    // The handler's frame first; the faulting function further down, found through the signal
    // frame.
    EXPECT_NE(std::string::npos, report.lines[0].find("OnCrashSignal")) << report.output;
    bool faultingFrame = false;
    for (const std::string& line : report.lines)
        faultingFrame = faultingFrame || line.find("CrashOnThisThread") != std::string::npos;
    EXPECT_TRUE(faultingFrame) << report.output;
}

TEST(CrashHandlerTest, AnAbortAndABrokenPipeAreReportedAndEndTheProcessByTheirSignal)
{
    for (const auto& mode : {std::make_pair("abort", SIGABRT), std::make_pair("pipe", SIGPIPE)}) {
        SCOPED_TRACE(mode.first);
        const Report report = RunChild(mode.first);
        EXPECT_EQ(128 + mode.second, report.status) << report.output;
        ASSERT_FALSE(report.lines.empty()) << report.output;
        EXPECT_NE(std::string::npos, report.lines[0].find("OnCrashSignal")) << report.output;
    }
}

// Every frame above the signal frame holds a return address, the instruction after its call: a
// function whose call to a function that does not return is its last instruction is named, with its
// size as the offset (its return address lies one past its end). The frame the signal interrupted
// holds the instruction that faulted: a fault at a function's first instruction names that function
// at offset 0.
TEST(CrashHandlerTest, AFrameIsNamedByItsCallAndTheInterruptedFrameByItsInstruction)
{
    struct Named
    {
        const char* function;
        std::uint64_t offset;
    };
    const struct Case
    {
        const char* mode;
        int signal;
        std::vector<Named> frames;
    } cases[] = {
        {"abort-last-call", SIGABRT, {{"AbortsAsItsLastInstruction", CodeSize(CodeStart(&AbortsAsItsLastInstruction))}}},
        {"trap-at-entry",
         SIGILL,
         {{"TrapsAtItsFirstInstruction", 0},
          {"CallsTheTrapAsItsLastInstruction", CodeSize(CodeStart(&CallsTheTrapAsItsLastInstruction))}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Report report = RunChild(c.mode);
        EXPECT_EQ(128 + c.signal, report.status) << report.output;
        for (const Named& frame : c.frames) {
            std::ostringstream ending;
            ending << " + 0x" << std::hex << frame.offset;
            const auto line = std::find_if(report.lines.begin(), report.lines.end(), [&](const std::string& l) {
                return l.find(frame.function) != std::string::npos;
            });
            if (line == report.lines.end()) {
                ADD_FAILURE() << frame.function << " is not named:\n" << report.output;
                continue;
            }
            EXPECT_EQ(ending.str(), line->substr(line->size() - std::min(line->size(), ending.str().size()))) << *line;
        }
    }
}

// A report that cannot finish (its output is a full pipe nobody reads) does not keep the process
// alive: the timer armed before it ends the process by the signal it reports.
TEST(CrashHandlerTest, AReportThatStopsHalfWayStillEndsTheProcessByItsSignal)
{
    const Report report = RunChild("segv-stuck-report");
    EXPECT_EQ(128 + SIGSEGV, report.status) << report.output;
}

} // namespace
