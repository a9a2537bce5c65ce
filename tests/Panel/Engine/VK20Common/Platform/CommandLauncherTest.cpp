/*
 * Exercises the launcher that GetCommandLauncher returns: the real one with harmless shell and
 * argument-vector commands, and the fake one that answers while a FakeCommandLauncher is alive.
 * Streams are read piece by piece with ReadAll, which mirrors the runner's loop, and Close returns
 * the raw wait status. The real-launcher tests cover pipe inheritance, output, wait status,
 * argument passing and piece size. The fake tests cover exact-text answers, recorded calls and
 * scripts, and a script with no answer throwing.
 */
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"

#include "FixtureDir.h"
#include "Simulation/Board/FakeCommandLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using QZ::VK20::GetCommandLauncher;
using QZ::VK20::ICommandLauncher;
using QZ::VK20::ICommandStream;

namespace {

// Reads a stream to its end the way the command runner does, sleeping briefly on "no data yet".
std::vector<std::string> ReadAll(ICommandStream& stream, size_t maxBytes = 127)
{
    // Loops until the stream reports neither a piece nor "would block", that is, its end or an
    // error. The default maxBytes of 127 bounds each piece, which the long-line test checks.
    std::vector<std::string> pieces;
    for (;;) {
        std::string piece;
        int error = 0;
        auto status = stream.ReadPiece(piece, maxBytes, error);
        if (status == ICommandStream::ReadStatus::Piece)
            pieces.push_back(piece);
        else if (status == ICommandStream::ReadStatus::WouldBlock)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        else
            break;
    }
    return pieces;
}

std::string Join(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const auto& p : pieces)
        text += p;
    return text;
}

// The pipes this process holds open, as the kernel names them ("pipe:[1234]").
std::set<std::string> OpenPipes()
{
    // Keeps each descriptor whose link target starts with "pipe:". Entries such as "." and ".."
    // are not links, so readlink fails for them and they are skipped.
    std::set<std::string> pipes;
    DIR* dir = opendir("/proc/self/fd");
    while (dir != nullptr) {
        struct dirent* entry = readdir(dir);
        if (entry == nullptr)
            break;
        char target[256] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // Passing the buffer size less one keeps room for the terminating zero, since readlink
        // does not write one.
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("pipe:", 0) == 0)
            pipes.insert(target);
    }
    if (dir != nullptr)
        closedir(dir);
    return pipes;
}

} // namespace

// A command started while another one's output is open does not inherit that pipe (a child that
// held it would keep the first command's output open past its end).
TEST(CommandLauncher, PipesAreNotInheritedByOtherCommands)
{
    ICommandLauncher::OpenStatus status;
    int error = 0;
    // Taking a snapshot before opening leaves only the two commands' pipes in ours, and the size
    // check then shows one new pipe per open stream.
    const std::set<std::string> before = OpenPipes();
    auto first = GetCommandLauncher().OpenShell("true", status, error);
    ASSERT_TRUE(first);
    auto second = GetCommandLauncher().OpenArgv({"true"}, status, error);
    ASSERT_TRUE(second);
    std::set<std::string> ours;
    for (const std::string& pipe : OpenPipes()) {
        if (before.count(pipe) == 0)
            ours.insert(pipe);
    }
    ASSERT_EQ(ours.size(), 2u);
    // Both ways of starting: the C library's popen alone already hides its own pipes from later
    // popen children, not from spawned ones.
    for (bool shell : {false, true}) {
        // ls -l prints each descriptor's link target, so an inherited pipe would appear under its
        // kernel name.
        const char* line = shell ? "ls -l /proc/self/fd/" : "spawned ls";
        auto lister = shell ? GetCommandLauncher().OpenShell(line, status, error)
                            : GetCommandLauncher().OpenArgv({"ls", "-l", "/proc/self/fd/"}, status, error);
        ASSERT_TRUE(lister);
        const std::string listing = Join(ReadAll(*lister));
        lister->Close();
        // The lister's own output pipe must appear, proving the listing shows pipe names at all.
        // It was opened after ours was collected, so it is not among them.
        ASSERT_NE(listing.find("pipe:"), std::string::npos) << "its own output is a pipe";
        for (const std::string& pipe : ours)
            EXPECT_EQ(listing.find(pipe), std::string::npos) << line << " inherited " << pipe;
    }
    // Closing only after both listings keeps the two pipes open while each lister starts.
    first->Close();
    second->Close();
}

// The real launcher, with harmless commands only.
TEST(CommandLauncher, RealShellCommandGivesOutputAndRawWaitStatus)
{
    ICommandLauncher::OpenStatus status;
    int error = 0;
    auto stream = GetCommandLauncher().OpenShell("printf 'a\\n\\nb\\n'; exit 3", status, error);
    ASSERT_EQ(status, ICommandLauncher::OpenStatus::Ok);
    ASSERT_TRUE(stream);
    EXPECT_EQ(Join(ReadAll(*stream)), "a\n\nb\n");
    // exit 3 comes back as 3 << 8, the raw status as wait reports it, not the bare exit code.
    EXPECT_EQ(stream->Close(), 3 << 8);
}

TEST(CommandLauncher, RealArgvPassesArgumentsWithoutAShell)
{
    ICommandLauncher::OpenStatus status;
    int error = 0;
    // A shell would expand $HOME and run the second command; an argument vector must not.
    auto stream = GetCommandLauncher().OpenArgv({"printf", "%s|", "$HOME", "x'; echo injected '"}, status, error);
    ASSERT_EQ(status, ICommandLauncher::OpenStatus::Ok);
    // printf reuses its format for each argument, so each argument arrives literally followed by
    // "|".
    EXPECT_EQ(Join(ReadAll(*stream)), "$HOME|x'; echo injected '|");
    EXPECT_EQ(stream->Close(), 0);

    // A program that cannot be started yields StartFailed and a null stream rather than a stream
    // with a failing status.
    auto missing = GetCommandLauncher().OpenArgv({"/nonexistent/tool"}, status, error);
    EXPECT_EQ(status, ICommandLauncher::OpenStatus::StartFailed);
    EXPECT_FALSE(missing);
}

TEST(CommandLauncher, RealLongLinesArriveInPiecesOfAtMostMaxBytes)
{
    ICommandLauncher::OpenStatus status;
    int error = 0;
    // 300 x characters plus a newline exceed twice the 127-byte limit, so at least three pieces
    // must arrive.
    auto stream = GetCommandLauncher().OpenShell("head -c 300 /dev/zero | tr '\\0' x; echo", status, error);
    ASSERT_TRUE(stream);
    auto pieces = ReadAll(*stream);
    EXPECT_EQ(Join(pieces), std::string(300, 'x') + "\n");
    for (const auto& p : pieces)
        EXPECT_LE(p.size(), 127u);
    stream->Close();
}

TEST(FakeCommandLauncher, AnswersByExactTextAndRecordsCalls)
{
    QZSim::FakeCommandLauncher fake;
    QZSim::FakeCommandLauncher::Answer answer;
    answer.pieces = {"abc", "de\nf\n"};
    // Two "would block" reads come between pieces, and ReadAll sleeps through them.
    answer.emptyReadsBetweenPieces = 2;
    answer.waitStatus = 1 << 8;
    fake.Expect("fw_printenv serial#", answer);

    ICommandLauncher::OpenStatus status;
    int error = 0;
    auto stream = GetCommandLauncher().OpenShell("fw_printenv serial#", status, error);
    ASSERT_TRUE(stream);
    // The second scripted piece is split after its newline, so pieces end at line ends as well as
    // where they were scripted.
    EXPECT_EQ(ReadAll(*stream), (std::vector<std::string>{"abc", "de\n", "f\n"}));
    EXPECT_EQ(stream->Close(), 256);

    // The two spaces make this a different command, since matching is by exact text. It gets an
    // empty stream and kUnknownCommandStatus, yet is still recorded.
    auto unknown = GetCommandLauncher().OpenShell("fw_printenv  serial#", status, error);
    EXPECT_TRUE(ReadAll(*unknown).empty());
    EXPECT_EQ(unknown->Close(), QZSim::FakeCommandLauncher::kUnknownCommandStatus);

    // An answer can make the open itself fail, handing its status and errno to the caller.
    QZSim::FakeCommandLauncher::Answer refused;
    refused.openStatus = ICommandLauncher::OpenStatus::StartFailed;
    refused.openError = EMFILE;
    fake.Expect("ip route", refused);
    EXPECT_FALSE(GetCommandLauncher().OpenShell("ip route", status, error));
    EXPECT_EQ(status, ICommandLauncher::OpenStatus::StartFailed);
    EXPECT_EQ(error, EMFILE);

    EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"fw_printenv serial#", "fw_printenv  serial#", "ip route"}));
}

TEST(FakeCommandLauncher, RecordsScriptTextsRunThroughTheShell)
{
    QZSim::FakeCommandLauncher fake;
    QZTest::FixtureDir dir;
    std::string script = dir.WriteFile("script", "echo 1 > /sys/x\n");
    QZSim::FakeCommandLauncher::Answer fails;
    fails.waitStatus = 1 << 8;
    fake.Expect("echo 1 > /sys/x\n", fails);
    // For "sh -v" with a script path, the fake matches the script file's text rather than the
    // command line and returns that answer's status.
    EXPECT_EQ(GetCommandLauncher().System("sh -v " + script), 256);
    EXPECT_EQ(fake.Scripts(), std::vector<std::string>{"echo 1 > /sys/x\n"});
}

// A script that no test expected is a forgotten expectation: it fails the test instead of
// passing as a success; a test that only reads the scripts afterwards says so.
TEST(FakeCommandLauncher, UnexpectedScriptFailsLoudly)
{
    QZTest::FixtureDir dir;
    std::string script = dir.WriteFile("script", "echo 1 > /sys/unexpected\n");
    {
        QZSim::FakeCommandLauncher fake;
        try {
            // An unanswered script throws std::logic_error naming its text, and the script is
            // still recorded in Scripts.
            GetCommandLauncher().System("sh -v " + script);
            ADD_FAILURE() << "an unexpected script was answered";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("no answer expected for the script:\necho 1 > /sys/unexpected"),
                std::string::npos);
        }
        EXPECT_EQ(fake.Scripts(), std::vector<std::string>{"echo 1 > /sys/unexpected\n"});
    }
    // The first fake is destroyed at the end of its block. This new one uses AnswerEveryScript to
    // give any script the same status instead of throwing.
    QZSim::FakeCommandLauncher fake;
    fake.AnswerEveryScript(2 << 8);
    EXPECT_EQ(GetCommandLauncher().System("sh -v " + script), 2 << 8);
}
