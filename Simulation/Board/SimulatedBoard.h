#pragma once
// The simulated board: a private folder laid out like the unit's board (devicetree, sysfs
// attributes, /dev/disk/by-path links, /proc files) that the board services are pointed at, and
// the stand-in board tools put first on PATH. The application uses it on a PC; process-level
// tests use it to run the real command launcher against stand-ins. While it lives, nothing the
// board services do reaches the host's own kernel files or tools: shell lines and scripts that
// may change something are answered by its shell (SimulatedBoardShell) against its own tree.

#include <memory>
#include <string>

namespace QZSim {

class SimulatedBoardShell;

class SimulatedBoard
{
public:
    // Lays out an XQ36 board with PCB revision "C" in a new private folder and switches the
    // board services to it (board root, PATH, QZ_BOARD_ROOT).
    SimulatedBoard();
    // Switches back to "/" and the previous PATH, and removes the folder.
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    const std::string& Root() const { return mRoot; }
    // The host path of a board path ("/sys/..." below the root).
    std::string Path(const std::string& boardPath) const;
    // Writes a board file (creating its folders).
    void WriteFile(const std::string& boardPath, const std::string& content) const;
    // Reads a board file whole ("" when missing).
    std::string ReadFile(const std::string& boardPath) const;
    // Makes a symbolic link at a board path pointing at another board path.
    void Link(const std::string& boardPath, const std::string& targetBoardPath) const;

    // Answers a shell line or a script's whole text, by its exact text, with this output and exit
    // code (for texts that cannot run against the board's tree).
    void AnswerShellText(const std::string& text, const std::string& output, int exitCode) const;

    // The calls the stand-in tools received, one line each ("fw_setenv serial# X").
    std::string ToolLog() const;

    // Folder of the stand-in tools.
    static std::string ToolsDir();

private:
    void LayOut() const;

    std::string mRoot;
    std::unique_ptr<SimulatedBoardShell> mShell;
    std::string mSavedPath;
    bool mHadPath = false;
};

} // namespace QZSim
