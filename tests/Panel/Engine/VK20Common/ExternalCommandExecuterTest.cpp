#include "Panel/Engine/VK20Common/ExternalCommandExecuter.h"

#include "HardwareTestSupport.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::VK20::ExternalCommandExecuter;
using QZ::VK20::LGenericExternalCommand;

// A threaded test that runs one command line through its executer and keeps the status it saw.
class CommandTest : public QZ::LThreadedTest, public ExternalCommandExecuter<CommandTest>
{
public:
    explicit CommandTest(std::string line)
        : mLine(std::move(line))
    {
    }
    ~CommandTest() override { Abort(); }
    std::int32_t RunTest() override
    {
        ran = ExecuteCommand(String(mLine.c_str()), status);
        return 0;
    }
    std::string mLine;
    std::int32_t status = 12345;
    bool ran = false;
};

// Runs the line through an engine; the body lines and the test for its status.
std::vector<std::string> RunLine(QZTest::HardwareBench& bench, const std::string& line, RCPtr<CommandTest>& test)
{
    bench.Register("TID_COMMAND_" + std::to_string(line.size()), [&test, line] {
        test = RCPtr<CommandTest>(new CommandTest(line));
        return RCPtr<QZ::LThreadedTest>(test.Get());
    });
    return bench.Run("TID_COMMAND_" + std::to_string(line.size())).body;
}

// With the real shell: the command line, the output lines in order (blank ones left out, the last
// unterminated one at the end), then the raw status; an exit code lands in bits 8 to 15.
TEST(ExternalCommandExecuterTest, LogsCommandOutputAndStatusInOrderWithTheRealShell)
{
    QZTest::StderrCapture capture; // the echo goes to the trace
    struct Case
    {
        std::string line;
        std::vector<std::string> output;
        std::int32_t status;
    };
    const Case cases[] = {
        {"printf 'first\\n\\nsecond\\n'", {"first", "second"}, 0},
        {"printf 'one\\ntail'; exit 2", {"one", "tail"}, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QZTest::TestRegistries registries;
        QZTest::RecorderScope recorder;
        RCPtr<CommandTest> test;
        registries.Register("TID_COMMAND", [&] {
            test = RCPtr<CommandTest>(new CommandTest(c.line));
            return RCPtr<QZ::LThreadedTest>(test.Get());
        });
        RCPtr<QZ::LTestEngine> engine = registries.Engine("TID_COMMAND");
        ASSERT_EQ(QZ::kResultOk, engine->Start());
        ASSERT_TRUE(recorder->DrainCompletions(1));
        std::vector<std::string> expected = {"Started TID_COMMAND", "Executing command: " + c.line};
        expected.insert(expected.end(), c.output.begin(), c.output.end());
        expected.push_back("Exit status: " + std::to_string(c.status));
        expected.push_back("Completed TID_COMMAND: succeeded");
        EXPECT_EQ(expected, QZTest::Lines(engine->GetLog()));
        EXPECT_TRUE(test->ran);
        EXPECT_EQ(c.status, test->status);
    }
    EXPECT_NE(std::string::npos, capture.Text().find("second"));
}

// A command that cannot be started: "Failed to execute", and the caller's status stays.
TEST(ExternalCommandExecuterTest, CommandThatCannotStartLogsFailedToExecuteAndKeepsTheStatus)
{
    QZTest::HardwareBench bench;
    QZSim::FakeCommandLauncher::Answer answer;
    answer.openStatus = QZ::VK20::ICommandLauncher::OpenStatus::StartFailed;
    answer.openError = EMFILE;
    bench.board.commands.Expect("tool --go", answer);
    RCPtr<CommandTest> test;
    EXPECT_EQ((std::vector<std::string>{"Executing command: tool --go", "Failed to execute"}),
        RunLine(bench, "tool --go", test));
    EXPECT_FALSE(test->ran);
    EXPECT_EQ(12345, test->status);
}

// A generic command parses its own lines (also without an owner), passes every piece to its owner
// first, and keeps the output of all its runs.
TEST(ExternalCommandExecuterTest, GenericCommandDeliversLinesToItsOwnerAndItselfAndKeepsOutputOverRuns)
{
    QZTest::BoardFixture board;
    QZSim::FakeCommandLauncher::Answer answer;
    answer.pieces = {"alpha\nbe", "ta\n", "gamma"};
    board.commands.Expect("lister", answer);

    struct Recording : LGenericExternalCommand
    {
        Recording()
            : LGenericExternalCommand("lister", "\n")
        {
        }
        void OnTokenizingStarted() override { events.push_back("started"); }
        void OnTokenizingCompleted() override { events.push_back("completed"); }
        void OnOutputToken(const String& token) override { events.push_back(std::string("token ") + token.GetCString()); }
        std::vector<std::string> events;
    };
    std::vector<std::string> ownerEvents;
    QZ::ExternalCommandOutputSinkToFunctionSet owner([&] { ownerEvents.push_back("owner started"); },
        [&] { ownerEvents.push_back("owner completed"); },
        [&](const String& piece) { ownerEvents.push_back(std::string("owner piece ") + piece.GetCString()); });

    QZTest::StderrCapture capture;
    RCPtr<Recording> command(new Recording());
    ASSERT_TRUE(command->Execute());
    EXPECT_EQ((std::vector<std::string>{"started", "token alpha", "token beta", "token gamma", "completed"}),
        command->events);
    EXPECT_TRUE(command->Succeeded());

    command->events.clear();
    command->SetOwnerSink(&owner);
    ASSERT_TRUE(command->Execute());
    EXPECT_EQ((std::vector<std::string>{"owner started", "owner piece alpha\n", "owner piece be", "owner piece ta\n", "owner piece gamma",
                  "owner completed"}),
        ownerEvents);
    EXPECT_EQ((std::vector<std::string>{"started", "token alpha", "token beta", "token gamma", "completed"}),
        command->events);
    EXPECT_EQ("alpha\nbeta\ngammaalpha\nbeta\ngamma", std::string(command->GetOutput().GetCString()));

    QZSim::FakeCommandLauncher::Answer failing;
    failing.waitStatus = 1 << 8;
    board.commands.Expect("lister", failing);
    ASSERT_TRUE(command->Execute());
    EXPECT_FALSE(command->Succeeded());
}

} // namespace
