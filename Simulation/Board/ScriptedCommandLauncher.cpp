/*
 * Adds two kinds of answer on top of the fake launcher's expected answers: a per-command-text
 * sequence of answers, and a handler for generated scripts. Each OpenShell, OpenArgv or System
 * call first takes the next answer of the matching sequence and registers it through Expect, then
 * hands the call to the base class, which answers it. System takes lines starting with "sh -v "
 * away from that path when a handler is set: it reads the file, records its text and returns the
 * handler's result. One mutex guards the sequences, run counters, handler and recorded scripts.
 */
#include "Simulation/Board/ScriptedCommandLauncher.h"

#include <fstream>
#include <sstream>

namespace QZSim {

void ScriptedCommandLauncher::ExpectSequence(const std::string& commandText, std::vector<Answer> answers)
{
    std::lock_guard<std::mutex> hold(mSequenceLock);
    mSequences[commandText] = std::move(answers);
    // Resetting the counter makes a re-registered sequence start again at its first answer.
    mRuns[commandText] = 0;
}

void ScriptedCommandLauncher::SetScriptHandler(std::function<int(const std::string&)> handler)
{
    std::lock_guard<std::mutex> hold(mSequenceLock);
    mScriptHandler = std::move(handler);
}

std::vector<std::string> ScriptedCommandLauncher::HandledScripts() const
{
    std::lock_guard<std::mutex> hold(mSequenceLock);
    return mHandledScripts;
}

void ScriptedCommandLauncher::NextOfSequence(const std::string& commandText)
{
    Answer answer;
    {
        std::lock_guard<std::mutex> hold(mSequenceLock);
        const auto sequence = mSequences.find(commandText);
        if (sequence == mSequences.end() || sequence->second.empty())
            return;
        std::size_t& run = mRuns[commandText];
        // The index is clamped: with three answers, runs 0, 1 and 2 take answers 0 to 2, and run 3
        // onward takes answers[2] again. The empty check above keeps size() - 1 from wrapping.
        answer = sequence->second[std::min(run, sequence->second.size() - 1)];
        ++run;
    }
    // Runs after the lock is released, so the sequence lock is never held across the base class.
    Expect(commandText, answer);
}

std::unique_ptr<QZ::VK20::ICommandStream> ScriptedCommandLauncher::OpenShell(const std::string& commandLine,
    OpenStatus& status, int& error)
{
    NextOfSequence(commandLine);
    return FakeCommandLauncher::OpenShell(commandLine, status, error);
}

std::unique_ptr<QZ::VK20::ICommandStream> ScriptedCommandLauncher::OpenArgv(const std::vector<std::string>& argv,
    OpenStatus& status, int& error)
{
    // The argv form is keyed by its joined text, so a sequence for it must be registered under
    // that same joined text.
    NextOfSequence(QZ::VK20::JoinArgv(argv));
    return FakeCommandLauncher::OpenArgv(argv, status, error);
}

int ScriptedCommandLauncher::System(const std::string& commandLine)
{
    static const std::string kScriptRun = "sh -v ";
    std::function<int(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> hold(mSequenceLock);
        // The handler is copied under the lock and called without it, so a handler may call
        // HandledScripts without deadlocking.
        handler = mScriptHandler;
    }
    if (handler && commandLine.compare(0, kScriptRun.size(), kScriptRun) == 0) {
        // The file path is everything after the prefix, taken literally; a file that cannot be
        // opened yields an empty text.
        std::ifstream file(commandLine.substr(kScriptRun.size()));
        std::stringstream text;
        text << file.rdbuf();
        {
            std::lock_guard<std::mutex> hold(mSequenceLock);
            mHandledScripts.push_back(text.str());
        }
        return handler(text.str());
    }
    NextOfSequence(commandLine);
    return FakeCommandLauncher::System(commandLine);
}

} // namespace QZSim
