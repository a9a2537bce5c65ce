// The crash report: the line format, and whole reports of real faults in a child process (this
// test program started again with QZ_CRASH_CHILD set, so the fault happens far from the test
// framework's own process).

#include "Panel/Main/CrashHandler.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

// A frame's name is read from the symbol table of the file that maps its address: a local function
// of this program (from its full symbol table), one of the C library (from its dynamic table), and
// no name for an address that no file maps.
__attribute__((noinline)) int NamedForTheReport(int value)
{
    return value * 3 + 1;
}

TEST(CrashHandlerTest, AFramesNameAndOffsetComeFromTheSymbolTableOfItsFile)
{
    const auto local = reinterpret_cast<std::uint64_t>(&NamedForTheReport);
    const auto library = reinterpret_cast<std::uint64_t>(&::write);
    int onTheStack = 0;
    struct Case
    {
        std::uint64_t ip;
        const char* namePart; // null: no name
        std::uint64_t offset;
    } cases[] = {
        {local, "NamedForTheReport", 0},
        {local + 3, "NamedForTheReport", 3},
        {library + 1, "write", 1},
        {reinterpret_cast<std::uint64_t>(&onTheStack), nullptr, 0},
        {16, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.namePart != nullptr ? c.namePart : "no name");
        char name[CrashHandler::kNameBufferSize];
        std::uint64_t offset = 99;
        const bool found = CrashHandler::FindFrameName(c.ip, name, sizeof(name), offset);
        ASSERT_EQ(c.namePart != nullptr, found);
        if (found) {
            EXPECT_NE(nullptr, std::strstr(name, c.namePart)) << name;
            EXPECT_EQ(c.offset, offset);
        }
    }
    // A name longer than the buffer is cut.
    char small[8];
    std::uint64_t offset = 0;
    ASSERT_TRUE(CrashHandler::FindFrameName(local, small, sizeof(small), offset));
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

// A report that cannot finish (its output is a full pipe nobody reads) does not keep the process
// alive: the timer armed before it ends the process by the signal it reports.
TEST(CrashHandlerTest, AReportThatStopsHalfWayStillEndsTheProcessByItsSignal)
{
    const Report report = RunChild("segv-stuck-report");
    EXPECT_EQ(128 + SIGSEGV, report.status) << report.output;
}

} // namespace
