#include "Panel/Engine/VK20Common/Platform/RunFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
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
// The start time's place among the fields of /proc/<pid>/stat after the command's closing
// parenthesis (the state is the first of them, the start time the 20th).
constexpr int kRunFolderStartTimeField = 20;
constexpr std::size_t kRunFolderMaxOwnerText = 256;

// A small file's text, read without following a link; "" when it cannot be read.
std::string RunFolderReadSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::string();
    std::string text;
    char block[512];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0 && text.size() < 4096;)
        text.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

std::string RunFolderBootId()
{
    std::string id = RunFolderReadSmallFile(kRunFolderBootId);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id.empty() ? "-" : id;
}

// The process-id namespace this process counts ids in ("pid:[4026531836]"); "-" when unknown.
std::string RunFolderPidNamespace()
{
    char link[64] = {};
    const ssize_t n = ::readlink(kRunFolderPidNamespace, link, sizeof(link) - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : "-";
}

// A process's state letter and start time (clock ticks since boot) from its stat line; false
// when the process does not exist.
bool RunFolderProcessStat(long pid, char& state, unsigned long long& startTime)
{
    const std::string stat = RunFolderReadSmallFile(kRunFolderHostProc + std::to_string(pid) + "/stat");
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
};

// An owner file's three fields; false for any other text.
bool RunFolderParseOwner(const std::string& text, RunFolderOwner& owner)
{
    if (text.empty() || text.size() > kRunFolderMaxOwnerText || text.back() != '\n')
        return false;
    std::istringstream fields(text);
    std::string rest;
    return fields >> owner.pid >> owner.startTime >> owner.bootId >> owner.pidNamespace && owner.pid > 0 &&
           !(fields >> rest);
}

// Whether the parsed owner still runs, against this machine's boot id and pid namespace (read
// once by a caller that asks for many owners).
bool RunFolderOwnerStillRuns(const RunFolderOwner& owner, const std::string& bootId, const std::string& pidNamespace)
{
    if (owner.bootId != bootId)
        return false;
    // Ids of another namespace (a copy in a container sharing the folder) cannot be looked up
    // here: such a maker counts as running.
    if (owner.pidNamespace != pidNamespace)
        return true;
    char state = '?';
    unsigned long long runningSince = 0;
    if (!RunFolderProcessStat(owner.pid, state, runningSince))
        return false;
    return runningSince == owner.startTime && state != 'Z' && state != 'X';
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
           RunFolderPidNamespace() + "\n";
}

bool RunFolderOwnerRuns(const std::string& ownerText)
{
    RunFolderOwner owner;
    return RunFolderParseOwner(ownerText, owner) &&
           RunFolderOwnerStillRuns(owner, RunFolderBootId(), RunFolderPidNamespace());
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

void ReleaseRunFolder(const std::string& folder)
{
    if (!folder.empty())
        ::unlink((folder + "/" + kRunFolderOwnerFile).c_str());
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
    std::size_t cleared = 0;
    const std::string bootId = left.empty() ? std::string() : RunFolderBootId();
    const std::string pidNamespace = left.empty() ? std::string() : RunFolderPidNamespace();
    for (const std::string& folder : left) {
        if (!RunFolderIsOwnDirectory(folder))
            continue;
        // A folder without a valid owner file is not one this program made: it stays.
        RunFolderOwner owner;
        if (!RunFolderParseOwner(RunFolderReadSmallFile(folder + "/" + kRunFolderOwnerFile), owner) ||
            RunFolderOwnerStillRuns(owner, bootId, pidNamespace))
            continue;
        std::error_code ignored;
        if (what == LeftRunFolder::RemoveAll) {
            std::filesystem::remove_all(folder, ignored);
        } else {
            ReleaseRunFolder(folder);
            // rmdir takes only an empty folder: recordings stay.
            ::rmdir(folder.c_str());
        }
        ++cleared;
    }
    return cleared;
}

} // namespace VK20
} // namespace QZ
