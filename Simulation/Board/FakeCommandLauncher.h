#pragma once
// A command launcher for unit tests that runs nothing: it answers each command by its exact text
// (output pieces, raw wait status, optional pauses between pieces) and records what was asked.
// Installs itself for its lifetime. A command nobody expected gets the shell's "not found"; a
// script nobody expected throws std::logic_error, so that a test that forgot an expectation fails
// instead of passing on a made-up success.

#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QZSim {

class FakeCommandLauncher : public QZ::VK20::ICommandLauncher
{
public:
    struct Answer
    {
        std::vector<std::string> pieces; // handed out one per read, as they are
        int waitStatus = 0;              // raw: exit code << 8
        int emptyReadsBetweenPieces = 0; // "no data yet" reads before each piece
        OpenStatus openStatus = OpenStatus::Ok;
        int openError = 0;
        int readErrorAfterPieces = -1; // >= 0: a read error (EIO) after that many pieces
        // While set, the command gives "no data yet" after its first piece: a run that a test
        // holds open until it clears the flag.
        std::shared_ptr<std::atomic<bool>> holdAfterFirstPiece{};
    };

    FakeCommandLauncher();
    ~FakeCommandLauncher() override;

    // The answer to a command known by this exact text (shell line, or JoinArgv of a vector).
    void Expect(const std::string& commandText, Answer answer);
    // Convenience: output text in one piece per line (fgets rules) and an exit code.
    void ExpectOutput(const std::string& commandText, const std::string& output, int exitCode = 0);

    // Answers every script that has no expectation of its own with this wait status, for tests
    // that check the scripts' texts afterwards (Scripts()).
    void AnswerEveryScript(int waitStatus = 0);

    // Commands asked for, in order: shell lines and System() lines as given, argument vectors
    // joined by spaces.
    std::vector<std::string> Calls() const;
    // Argument vectors asked for through OpenArgv, unjoined.
    std::vector<std::vector<std::string>> ArgvCalls() const;
    // Texts of the scripts run as "sh -v <file>" through System(), read while the file existed.
    // Expect(scriptText, ...) answers such a run by the script's text.
    std::vector<std::string> Scripts() const;

    std::unique_ptr<QZ::VK20::ICommandStream> OpenShell(const std::string& commandLine, OpenStatus& status, int& error) override;
    std::unique_ptr<QZ::VK20::ICommandStream> OpenArgv(const std::vector<std::string>& argv, OpenStatus& status, int& error) override;
    int System(const std::string& commandLine) override;

    // Wait status of a command nobody expected: the shell's "not found" (exit code 127).
    static constexpr int kUnknownCommandStatus = 127 << 8;

private:
    std::unique_ptr<QZ::VK20::ICommandStream> Open(const std::string& text, OpenStatus& status, int& error);
    Answer Find(const std::string& text);

    mutable std::mutex mLock;
    std::map<std::string, Answer> mAnswers;
    std::vector<std::string> mCalls;
    std::vector<std::vector<std::string>> mArgvCalls;
    std::vector<std::string> mScripts;
    bool mAnswerEveryScript = false;
    int mEveryScriptStatus = 0;
};

} // namespace QZSim
