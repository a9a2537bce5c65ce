#pragma once
// The command fake with two more kinds of answer, for tests that run a command several times or
// run board scripts: a sequence of answers to one command text (one per run, the last repeating),
// and a handler that answers every generated script ("sh -v <file>") by its text, so a test can
// act like the board's tools (switch a multiplexer state file, say) whatever the script's exact
// wording. Installs itself for its lifetime, over any launcher installed before.

#include "Simulation/Board/FakeCommandLauncher.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QZSim {

class ScriptedCommandLauncher : public FakeCommandLauncher
{
public:
    // Answers the runs of the command text in order; the last answer repeats.
    void ExpectSequence(const std::string& commandText, std::vector<Answer> answers);
    // Answers scripts: gets the script's text, returns the raw wait status.
    void SetScriptHandler(std::function<int(const std::string& script)> handler);
    // The texts of the scripts the handler answered, in order.
    std::vector<std::string> HandledScripts() const;

    std::unique_ptr<QZ::VK20::ICommandStream> OpenShell(const std::string& commandLine, OpenStatus& status, int& error) override;
    std::unique_ptr<QZ::VK20::ICommandStream> OpenArgv(const std::vector<std::string>& argv, OpenStatus& status, int& error) override;
    int System(const std::string& commandLine) override;

private:
    void NextOfSequence(const std::string& commandText);

    mutable std::mutex mSequenceLock;
    std::map<std::string, std::vector<Answer>> mSequences;
    std::map<std::string, std::size_t> mRuns;
    std::function<int(const std::string&)> mScriptHandler;
    std::vector<std::string> mHandledScripts;
};

} // namespace QZSim
