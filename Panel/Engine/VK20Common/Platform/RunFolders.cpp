#include "Panel/Engine/VK20Common/Platform/RunFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kRunFolderDefaultTemporary = "/tmp";
constexpr const char* kRunFolderRandomPart = "XXXXXX";
// The host's own files, read without the board root (see the header).
constexpr const char* kRunFolderHostProc = "/proc/";
constexpr const char* kRunFolderBootId = "/proc/sys/kernel/random/boot_id";
constexpr const char* kRunFolderPidNamespace = "/proc/self/ns/pid";
// The machine's identity, else its host name (a temporary folder on shared storage holds the
// folders of copies running on other machines).
constexpr const char* kRunFolderMachineId = "/etc/machine-id";
// What an owner file writes for a field this machine cannot tell.
constexpr const char* kRunFolderUnknown = "-";
// The start time's place among the fields of /proc/<pid>/stat after the command's closing
// parenthesis (the state is the first of them, the start time the 20th).
constexpr int kRunFolderStartTimeField = 20;
constexpr std::size_t kRunFolderMaxOwnerText = 256;

// A small file's text, read without following a link (relative to the open folder at, when one
// is given); "" when it cannot be read.
std::string RunFolderReadSmallFile(const std::string& path, int at = AT_FDCWD)
{
    const int fd = ::openat(at, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::string();
    std::string text;
    char block[512];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0 && text.size() < 4096;)
        text.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// A text as one owner-file field: "-" when it is empty or holds a blank.
std::string RunFolderField(const std::string& text)
{
    return text.empty() || text.find_first_of(" \t\n\r\v\f") != std::string::npos ? kRunFolderUnknown : text;
}

// The first line of a small file as one owner-file field.
std::string RunFolderFieldFromFile(const char* path)
{
    const std::string text = RunFolderReadSmallFile(path);
    return RunFolderField(text.substr(0, text.find('\n')));
}

std::string RunFolderBootId()
{
    return RunFolderFieldFromFile(kRunFolderBootId);
}

// This machine's id ("-" when neither the id nor a host name can be read).
std::string RunFolderMachine()
{
    const std::string id = RunFolderFieldFromFile(kRunFolderMachineId);
    if (id != kRunFolderUnknown)
        return id;
    char host[256] = {};
    return ::gethostname(host, sizeof(host) - 1) == 0 ? RunFolderField(host) : kRunFolderUnknown;
}

// The process-id namespace this process counts ids in ("pid:[4026531836]"); "-" when unknown.
std::string RunFolderPidNamespace()
{
    char link[64] = {};
    const ssize_t n = ::readlink(kRunFolderPidNamespace, link, sizeof(link) - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : kRunFolderUnknown;
}

// A process's state letter and start time (clock ticks since boot) from its stat line; false
// when the process does not exist.
bool RunFolderProcessStat(long pid, char& state, unsigned long long& startTime)
{
    // Read as "<pid>/stat" in the open /proc, the same way for this process and for others: a
    // user-mode emulator (the board's programs run under one in tests) answers the paths
    // "/proc/self/..." and "/proc/<own pid>/..." itself, with a start time a few ticks off the
    // kernel's, which other processes would take for another process's.
    const int proc = ::open(kRunFolderHostProc, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return false;
    const std::string stat = RunFolderReadSmallFile(std::to_string(pid) + "/stat", proc);
    ::close(proc);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 1; i <= kRunFolderStartTimeField && fields >> field; ++i) {
        if (i == 1)
            state = field.empty() ? '?' : field[0];
    }
    if (!fields)
        return false;
    char* end = nullptr;
    startTime = std::strtoull(field.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

struct RunFolderOwner
{
    long pid = 0;
    unsigned long long startTime = 0;
    std::string bootId;
    std::string pidNamespace;
    std::string machine; // empty in an owner file of the older form, which did not name it
};

// An owner file's fields (the older form without the machine too); false for any other text.
bool RunFolderParseOwner(const std::string& text, RunFolderOwner& owner)
{
    if (text.empty() || text.size() > kRunFolderMaxOwnerText || text.back() != '\n')
        return false;
    std::istringstream fields(text);
    std::string rest;
    if (!(fields >> owner.pid >> owner.startTime >> owner.bootId >> owner.pidNamespace) || owner.pid <= 0)
        return false;
    if (fields >> owner.machine && fields >> rest)
        return false;
    return true;
}

// What a start looks at to judge the owners of left folders, read once for many of them.
struct RunFolderHere
{
    std::string bootId = RunFolderBootId();
    std::string pidNamespace = RunFolderPidNamespace();
    std::string machine = RunFolderMachine();
};

// Whether the parsed owner may still run. A maker on another machine (its processes and boots
// cannot be looked up from here), or one whose machine, boot or id namespace is unknown on either
// side, counts as running: its folder is never touched. An owner file of the older form names no
// machine and is judged by the rest.
bool RunFolderOwnerStillRuns(const RunFolderOwner& owner, const RunFolderHere& here)
{
    for (const std::string* field : {&owner.bootId, &owner.pidNamespace, &here.bootId, &here.pidNamespace})
        if (*field == kRunFolderUnknown)
            return true;
    if (!owner.machine.empty() &&
        (owner.machine == kRunFolderUnknown || here.machine == kRunFolderUnknown || owner.machine != here.machine))
        return true;
    if (owner.bootId != here.bootId)
        return false;
    // Ids of another namespace (a copy in a container sharing the folder) cannot be looked up
    // here: such a maker counts as running.
    if (owner.pidNamespace != here.pidNamespace)
        return true;
    char state = '?';
    unsigned long long runningSince = 0;
    if (!RunFolderProcessStat(owner.pid, state, runningSince))
        return false;
    return runningSince == owner.startTime && state != 'Z' && state != 'X';
}

// When a run started, for telling the newest of several ended runs: runs of this boot by their
// start in clock ticks since boot (the wall clock may have been set since), and after every run
// of an earlier boot, which are told apart by the time their owner file was written.
struct RunFolderStart
{
    bool thisBoot = false;
    unsigned long long ticks = 0;
    std::int64_t writtenNs = 0;

    bool operator<(const RunFolderStart& other) const
    {
        if (thisBoot != other.thisBoot)
            return other.thisBoot;
        return thisBoot ? ticks < other.ticks : writtenNs < other.writtenNs;
    }
};

RunFolderStart RunFolderStartOf(const RunFolderOwner& owner, const std::string& ownerPath, const RunFolderHere& here)
{
    RunFolderStart start;
    start.thisBoot = owner.bootId == here.bootId;
    start.ticks = owner.startTime;
    struct stat info {};
    if (::lstat(ownerPath.c_str(), &info) == 0)
        start.writtenNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return start;
}

// Whether the folder holds anything besides its owner file.
bool RunFolderHoldsMore(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool more = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != kRunFolderOwnerFile) {
            more = true;
            break;
        }
    }
    ::closedir(dir);
    return more;
}

bool RunFolderIsOwnDirectory(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

std::string TemporaryFolder()
{
    const char* named = std::getenv("TMPDIR");
    if (named != nullptr && named[0] == '/') {
        std::string folder(named);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return kRunFolderDefaultTemporary;
}

std::string RunFolderOwnerText()
{
    char state = '?';
    unsigned long long startTime = 0;
    RunFolderProcessStat(static_cast<long>(::getpid()), state, startTime);
    return std::to_string(::getpid()) + " " + std::to_string(startTime) + " " + RunFolderBootId() + " " +
           RunFolderPidNamespace() + " " + RunFolderMachine() + "\n";
}

bool RunFolderOwnerRuns(const std::string& ownerText)
{
    RunFolderOwner owner;
    return RunFolderParseOwner(ownerText, owner) && RunFolderOwnerStillRuns(owner, RunFolderHere());
}

std::string MakeRunFolder(const std::string& parent, const std::string& prefix)
{
    std::string path = parent;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += prefix + kRunFolderRandomPart;
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        return std::string();
    const std::string folder(buffer.data());
    const std::string owner = RunFolderOwnerText();
    const std::string ownerPath = folder + "/" + kRunFolderOwnerFile;
    const int fd = ::open(ownerPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool written = fd >= 0 && ::write(fd, owner.data(), owner.size()) == static_cast<ssize_t>(owner.size());
    const int savedErrno = errno;
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        ::unlink(ownerPath.c_str());
        ::rmdir(folder.c_str());
        errno = savedErrno != 0 ? savedErrno : EIO;
        return std::string();
    }
    return folder;
}

void EndRunFolder(const std::string& folder)
{
    if (folder.empty() || RunFolderHoldsMore(folder))
        return;
    ::unlink((folder + "/" + kRunFolderOwnerFile).c_str());
    // rmdir takes only an empty folder: what arrived meanwhile stays.
    ::rmdir(folder.c_str());
}

std::size_t ClearLeftRunFolders(const std::string& parent, const std::string& prefix, LeftRunFolder what)
{
    std::vector<std::string> left;
    if (DIR* dir = ::opendir(parent.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
                left.push_back(parent + "/" + name);
        }
        ::closedir(dir);
    }
    // The folders of ended runs, and of those the one kept: the newest run's that holds more
    // than its owner file.
    struct Ended
    {
        std::string folder;
        RunFolderStart start;
        bool holdsMore;
    };
    std::vector<Ended> ended;
    const std::optional<RunFolderHere> here = left.empty() ? std::nullopt : std::optional<RunFolderHere>(RunFolderHere());
    for (const std::string& folder : left) {
        if (!RunFolderIsOwnDirectory(folder))
            continue;
        // A folder without a valid owner file is not one this program made: it stays.
        const std::string ownerPath = folder + "/" + kRunFolderOwnerFile;
        RunFolderOwner owner;
        if (!RunFolderParseOwner(RunFolderReadSmallFile(ownerPath), owner) || RunFolderOwnerStillRuns(owner, *here))
            continue;
        Ended run{folder, {}, false};
        if (what == LeftRunFolder::KeepNewest)
            run = {folder, RunFolderStartOf(owner, ownerPath, *here), RunFolderHoldsMore(folder)};
        ended.push_back(run);
    }
    const Ended* kept = nullptr;
    for (const Ended& run : ended)
        if (run.holdsMore && (kept == nullptr || kept->start < run.start))
            kept = &run;
    std::size_t cleared = 0;
    for (const Ended& run : ended) {
        if (&run == kept)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(run.folder, ignored);
        ++cleared;
    }
    return cleared;
}

} // namespace VK20
} // namespace QZ
