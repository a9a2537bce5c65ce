/*
 * Runs ExternalCommand against a fake launcher that plays back scripted output pieces, exit
 * statuses and failures, and once through the real shell on a simulated board. During a run, each
 * raw piece reaches the OnOutputLine hook and the command's output sink. A tokenizer used as that
 * sink splits the pieces on "\n" and hands the tokens to its own sink, between started and
 * completed events. The tests check the pieces, the tokens, the accumulated output, the raw exit
 * status (exit code in bits 8 to 15) and the stderr trace, and that a second Execute during a run
 * is refused.
 */
#include "Panel/Engine/VK20Common/ExternalCommand.h"

#include "Simulation/Board/FakeCommandLauncher.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using QZ::ExternalCommand;
using QZ::String;
using QZSim::FakeCommandLauncher;

namespace {

// Records what reaches the sinks, in order.
struct Recorder : QZ::IExternalCommandOutputTokenizerSink
{
    // One entry per callback, in call order; tokens get a "token:" prefix so a token can never be
    // mistaken for the started or completed markers.
    std::vector<std::string> events;
    void OnTokenizingStarted() override { events.push_back("started"); }
    void OnTokenizingCompleted() override { events.push_back("completed"); }
    void OnOutputToken(const String& token) override { events.push_back(std::string("token:") + token.GetCString()); }
};

// A command whose hooks record the pieces it is given.
class PieceCommand : public ExternalCommand
{
public:
    using ExternalCommand::ExternalCommand;
    std::vector<std::string> pieces;

protected:
    // Records the raw piece and then calls the base hook, so the base's own handling of the piece
    // still happens.
    void OnOutputLine(const String& piece) override
    {
        pieces.emplace_back(piece.GetCString());
        ExternalCommand::OnOutputLine(piece);
    }
};

// One scripted run. pieces is what OnOutputLine must receive, sinkEvents is what the tokenizer's
// sink must see, output is the full text GetOutput returns, and exitStatus is the raw wait status.
struct RunCase
{
    std::string name;
    FakeCommandLauncher::Answer answer;
    std::vector<std::string> pieces;
    std::vector<std::string> sinkEvents;
    std::string output;
    int exitStatus;
};

} // namespace

TEST(ExternalCommand, PiecesTokensOutputAndStatus)
{
    // Builds a fake answer with the exit code shifted into bits 8 to 15 as a wait status, so exit
    // code 3 becomes 3 << 8 = 768; emptyReads adds empty reads between pieces, and these must
    // produce no pieces.
    auto answer = [](std::vector<std::string> pieces, int exitCode, int emptyReads = 0) {
        FakeCommandLauncher::Answer a;
        a.pieces = std::move(pieces);
        a.waitStatus = exitCode << 8;
        a.emptyReadsBetweenPieces = emptyReads;
        return a;
    };
    // 300 characters arrive in pieces of 127 + 127 + 46 (the last one with the newline), yet the
    // tokenizer joins them into one token.
    const std::string longLine(300, 'x');
    const RunCase runs[] = {
        {"a blank line vanishes from the tokens", answer({"a\n\nb\n"}, 0),
            {"a\n", "\n", "b\n"}, {"started", "token:a", "token:b", "completed"}, "a\n\nb\n", 0},
        {"an unterminated line is the last token, at completion", answer({"abc"}, 0, 2),
            {"abc"}, {"started", "token:abc", "completed"}, "abc", 0},
        {"a long line arrives in pieces of 127 and is one token", answer({longLine + "\n"}, 0),
            {longLine.substr(0, 127), longLine.substr(127, 127), longLine.substr(254) + "\n"},
            {"started", "token:" + longLine, "completed"}, longLine + "\n", 0},
        {"exit code 3 reads 768", answer({"r\r\n"}, 3),
            {"r\r\n"}, {"started", "token:r\r", "completed"}, "r\r\n", 768},
    };
    // Only "\n" is the separator, so in the last case the "\r" stays in the token "r\r".
    for (const RunCase& run : runs) {
        SCOPED_TRACE(run.name);
        FakeCommandLauncher fake;
        fake.Expect("tool --list", run.answer);
        QZ::ExternalCommandOutputTokenizer tokenizer("\n");
        Recorder recorder;
        tokenizer.SetSink(&recorder);
        PieceCommand command(String("tool --list"), false);
        command.SetOutputSink(&tokenizer);
        // Before any run the exit status reads -1.
        EXPECT_EQ(command.GetExitStatus(), -1);
        EXPECT_TRUE(command.Execute());
        EXPECT_EQ(command.pieces, run.pieces);
        EXPECT_EQ(recorder.events, run.sinkEvents);
        EXPECT_STREQ(command.GetOutput().GetCString(), run.output.c_str());
        EXPECT_EQ(command.GetExitStatus(), run.exitStatus);
    }
}

TEST(ExternalCommand, FailuresToStartAndToReadAreReportedWithTheirTraces)
{
    FakeCommandLauncher fake;
    FakeCommandLauncher::Answer noStart;
    noStart.openStatus = QZ::VK20::ICommandLauncher::OpenStatus::StartFailed;
    noStart.openError = 24;
    fake.Expect("a", noStart);
    FakeCommandLauncher::Answer noSwitch;
    noSwitch.openStatus = QZ::VK20::ICommandLauncher::OpenStatus::NonBlockingFailed;
    noSwitch.openError = 9;
    fake.Expect("b", noSwitch);
    FakeCommandLauncher::Answer readError;
    readError.pieces = {"one\n", "two\n"};
    // The fake delivers one piece ("one\n") and then fails the read; the errno it reports appears
    // in the trace.
    readError.readErrorAfterPieces = 1;
    readError.waitStatus = 0;
    fake.Expect("c", readError);

    QZTest::StderrCapture err;
    ExternalCommand a(String("a"), false);
    EXPECT_FALSE(a.Execute());
    // When the command cannot start, no status is reaped and the status stays -1.
    EXPECT_EQ(a.GetExitStatus(), -1);
    ExternalCommand b(String("b"), false);
    EXPECT_FALSE(b.Execute());
    EXPECT_EQ(b.GetExitStatus(), -1);
    ExternalCommand c(String("c"), false);
    // After a read error, Execute reports failure but keeps the output read so far, and the
    // process is still waited for, which gives status 0.
    EXPECT_FALSE(c.Execute());
    EXPECT_STREQ(c.GetOutput().GetCString(), "one\n");
    EXPECT_EQ(c.GetExitStatus(), 0);
    EXPECT_EQ(err.Stop(),
        "Starting command: a\npopen() failed, errno=24\n"
        "Starting command: b\nfcntl() failed, errno=9\n"
        "Starting command: c\nfgets() failed, errno=5\nExit status: 0\n");
}

TEST(ExternalCommand, EchoWritesEachPieceToTheTracerAndASecondRunStartsEmpty)
{
    FakeCommandLauncher fake;
    fake.ExpectOutput("echo", "x\ny\n");
    // With echo on, each piece is also written to the trace, between "Starting command" and "Exit
    // status".
    ExternalCommand command(String("echo"), true);
    QZTest::StderrCapture err;
    EXPECT_TRUE(command.Execute());
    EXPECT_TRUE(command.Execute());
    // The second run starts from empty output: "x\ny\n" appears once, not twice.
    EXPECT_STREQ(command.GetOutput().GetCString(), "x\ny\n");
    EXPECT_EQ(err.Stop(), "Starting command: echo\nx\ny\nExit status: 0\nStarting command: echo\nx\ny\nExit status: 0\n");
}

// A run that is under way refuses a second one and keeps its own output and status.
TEST(ExternalCommand, SecondExecuteWhileRunningIsRefused)
{
    FakeCommandLauncher fake;
    FakeCommandLauncher::Answer slow;
    slow.pieces = {"1\n", "2\n"};
    // The fake stops after the first piece until this flag is cleared, which keeps the run in
    // progress.
    slow.holdAfterFirstPiece = std::make_shared<std::atomic<bool>>(true);
    fake.Expect("slow", slow);

    struct Gate : QZ::IExternalCommandOutputSink
    {
        // Atomic because the runner thread sets it while the main thread polls it.
        std::atomic<bool> firstPiece{false};
        void OnCommandStarted() override {}
        void OnCommandCompleted() override {}
        void OnCommandOutputLine(const String&) override { firstPiece = true; }
    } gate;
    ExternalCommand command(String("slow"), false);
    command.SetOutputSink(&gate);
    std::thread runner([&] { EXPECT_TRUE(command.Execute()); });
    // Waits until the run is known to be under way before trying a second Execute.
    while (!gate.firstPiece)
        std::this_thread::yield();
    QZTest::StderrCapture err;
    // The second Execute comes from another thread while the first is held; it is refused and
    // leaves the first run's output and status alone.
    EXPECT_FALSE(command.Execute());
    EXPECT_NE(err.Stop().find("Command execution is still in progress: slow"), std::string::npos);
    // Releases the held run; the join must follow, or the run's output and status would be read
    // too early.
    slow.holdAfterFirstPiece->store(false);
    runner.join();
    EXPECT_STREQ(command.GetOutput().GetCString(), "1\n2\n");
    EXPECT_EQ(command.GetExitStatus(), 0);
}

// The first run's tokens ("a" and the unterminated "b") are dropped because no sink is set; after
// a sink is attached, only the second run's "c" shows up.
TEST(ExternalCommand, TokenizerWithoutSinkDropsItsTokensBetweenRuns)
{
    FakeCommandLauncher fake;
    fake.ExpectOutput("x", "a\nb");
    QZ::ExternalCommandOutputTokenizer tokenizer("\n");
    ExternalCommand command(String("x"), false);
    command.SetOutputSink(&tokenizer);
    EXPECT_TRUE(command.Execute());
    Recorder recorder;
    tokenizer.SetSink(&recorder);
    fake.ExpectOutput("x", "c\n");
    EXPECT_TRUE(command.Execute());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "token:c", "completed"}));
}

TEST(ExternalCommand, FunctionSetAdaptersForwardAndToleratesEmptyCallables)
{
    std::vector<std::string> seen;
    // A null callable is skipped rather than called: of the six calls below, only "s", "p" and "c"
    // are recorded.
    QZ::ExternalCommandOutputSinkToFunctionSet sink([&] { seen.push_back("s"); }, nullptr,
        [&](const String& p) { seen.push_back(p.GetCString()); });
    sink.OnCommandStarted();
    sink.OnCommandCompleted();
    sink.OnCommandOutputLine(String("p"));
    QZ::ExternalCommandOutputTokenizerSinkToFunctionSet tokens(nullptr, [&] { seen.push_back("c"); }, nullptr);
    tokens.OnTokenizingStarted();
    tokens.OnOutputToken(String("t"));
    tokens.OnTokenizingCompleted();
    EXPECT_EQ(seen, (std::vector<std::string>{"s", "p", "c"}));
}

// Process level: the real launcher runs the stand-in tools of the simulated board through PATH.
TEST(ExternalCommand, RealShellFindsStandInToolsOnTheSimulatedBoard)
{
    QZSim::SimulatedBoard board;
    board.WriteFile("/var/fw_env", "serial#=QZ0000001\n");
    ExternalCommand command(String("fw_printenv serial#"), false);
    EXPECT_TRUE(command.Execute());
    EXPECT_STREQ(command.GetOutput().GetCString(), "serial#=QZ0000001\n");
    EXPECT_EQ(command.GetExitStatus(), 0);

    ExternalCommand missing(String("no-such-board-tool"), false);
    // Execute still succeeds because the shell itself starts; the shell's "not found" exit code
    // 127 shows as 127 << 8.
    EXPECT_TRUE(missing.Execute());
    EXPECT_EQ(missing.GetExitStatus(), 127 << 8);
}
