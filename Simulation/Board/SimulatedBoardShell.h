#pragma once
// The simulated board's answer to shell lines and scripts. The real command launcher hands it
// every line or script (what only reads must read the board's files too); it answers a text it was
// told by exact text, and otherwise runs the text against the board's own tree: every absolute
// path the shell itself would touch is moved below the board root, the text runs in the board's
// folder with the stand-in tools first on PATH (their own arguments stay board paths: the
// stand-ins map them), and waits for the kernel ("sleep") are dropped. What it cannot confine
// (an unknown program, a variable from outside, a path climbing out with "..", a path to write
// that comes from an expansion, a construct the parser does not read) it refuses, with the
// reason, and the launcher does not run it (a line of read-only tools then runs as it stands).

#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"

#include <map>
#include <mutex>
#include <string>

namespace QZSim {

class SimulatedBoardShell : public QZ::VK20::IBoardShell
{
public:
    // root: the board's folder; toolsDir: the folder of the stand-in tools.
    SimulatedBoardShell(std::string root, std::string toolsDir);

    // Answers this exact text (a line, or a script's whole text) with its output and exit code.
    void AnswerExactly(const std::string& text, const std::string& output, int exitCode);

    bool Translate(const std::string& text, bool script, std::string& hostLine, std::string& why) override;

    // The text as it runs on the board's tree, or "" (and why) when it cannot be confined.
    std::string MapToBoard(const std::string& text, std::string& why) const;

private:
    bool IsStandInTool(const std::string& name) const;

    const std::string mRoot;
    const std::string mToolsDir;
    mutable std::mutex mLock;
    std::map<std::string, std::string> mExact;
    unsigned mScripts = 0;
};

} // namespace QZSim
