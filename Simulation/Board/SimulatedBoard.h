#pragma once
// The simulated board: a private folder laid out like the unit's board (devicetree, sysfs
// attributes, /dev/disk/by-path links, /proc files) that the board services are pointed at, and
// the stand-in board tools put first on PATH. The application uses it on a PC; process-level
// tests use it to run the real command launcher against stand-ins. While it lives, nothing the
// board services do reaches the host's own kernel files or tools: shell lines and scripts that
// may change something are answered by its shell (SimulatedBoardShell) against its own tree.

#include <memory>
#include <string>
#include <vector>

namespace QZSim {

class SimulatedBoardShell;

class SimulatedBoard
{
public:
    // The name of its folder in the temporary folder, before six random characters.
    static constexpr const char* kBoardFolderPrefix = "qz-board-";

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
    // Removes a board file (nothing when it is missing).
    void RemoveFile(const std::string& boardPath) const;
    // Reads a board file whole ("" when missing).
    std::string ReadFile(const std::string& boardPath) const;
    // Makes a symbolic link at a board path pointing at another board path.
    void Link(const std::string& boardPath, const std::string& targetBoardPath) const;

    // Answers a shell line or a script's whole text, by its exact text, with this output and exit
    // code (for texts that cannot run against the board's tree).
    void AnswerShellText(const std::string& text, const std::string& output, int exitCode) const;

    // The calls the stand-in tools received, one line each ("fw_setenv serial# X").
    std::string ToolLog() const;
    // The calls one stand-in tool received, each as its arguments (blanks inside kept), in order.
    std::vector<std::vector<std::string>> ToolCalls(const std::string& tool) const;

    // What a stand-in tool without answers of its own (ip, systemctl, ifconfig, ...) prints and
    // exits with; connmanctl, dmesg and mount take only the exit status from here.
    void SetToolAnswer(const std::string& tool, const std::string& output, int exitStatus) const;
    // The lists "connmanctl services" prints, one per call in turn (the last one repeating).
    void SetConnmanServices(const std::vector<std::string>& lists) const;
    // The kernel log lines dmesg prints.
    void SetKernelLog(const std::string& lines) const;

    // One run of the stand-in ping: the given percentage of the requests lost (the summary and,
    // with replies, the round-trip line), the output cut before the summary, or a tool that fails
    // before sending.
    struct PingRun
    {
        static PingRun Loss(int percent) { return {"loss " + std::to_string(percent)}; }
        static PingRun NoSummary() { return {"nosummary"}; }
        static PingRun NoStart() { return {"nostart"}; }
        std::string answer;
    };
    // The runs of ping in turn (the last one repeating); every request answered when none are set.
    void SetPingRuns(const std::vector<PingRun>& runs) const;

    // A storage medium as the stand-in mount and umount play it.
    struct Medium
    {
        std::string fileSystem = "vfat"; // mounts with this type only
        bool failsToMount = false;       // every mount fails
        bool busy = false;               // every unmount is refused
        bool corruptsWrites = false;     // after an unmount, each file's first byte comes back inverted
    };
    // Puts a medium behind a device node ("/dev/sda1"), empty, replacing any there.
    void InsertMedium(const std::string& deviceNode, const Medium& medium) const;
    // The host folder that holds a medium's files while it is not mounted.
    std::string MediumContent(const std::string& deviceNode) const;
    // The board's mount table: "device mountpoint type rw 0 0" lines.
    std::string Mounts() const { return ReadFile("/proc/mounts"); }

    // A USB disk "sd<letter>" on a port of the board's USB hub: its /sys/block link through the
    // hub port, its node and partition nodes, and its /dev/disk/by-path link.
    void AttachUSBDisk(int hubPort, char letter, int partitions) const;

    // Folder of the stand-in tools.
    static std::string ToolsDir();

private:
    void LayOut() const;
    // Answers of a tool taken one per call in turn: files NAME.1, NAME.2, ... (older ones removed).
    void SetAnswerSequence(const std::string& tool, const std::string& name, const std::vector<std::string>& answers) const;

    std::string mRoot;
    std::unique_ptr<SimulatedBoardShell> mShell;
    std::string mSavedPath;
    bool mHadPath = false;
};

} // namespace QZSim
