#pragma once
// The program's private folders in the temporary folder (the audio recordings; on a PC also the
// simulated board, its bus and its outside control) and the clearing of those an earlier run left
// behind when it was ended by a signal it could not catch (kill -9, a power cut).
//
// A run folder is made with mkdtemp (mode 0700) and gets an owner file that names the process
// that made it: its id, its start time, the boot it ran in, the namespace its id counts in and
// the machine, so that a process id used again later is not taken for the maker. A folder is
// cleared only when it is this user's, holds that owner file, and its maker is gone: a folder
// without one (another program's, or one a running copy has just made), a running copy's folder,
// another machine's (a temporary folder on shared storage) and one whose maker cannot be told
// (machine, boot or namespace unknown) are never touched.
//
// Process liveness is read from this machine's /proc, never through the board root: a simulated
// board's tree holds no processes.

#include <cstddef>
#include <string>

namespace QZ {
namespace VK20 {

// The owner file's name inside a run folder.
constexpr const char* kRunFolderOwnerFile = ".qz-owner";

// The temporary folder the environment names (TMPDIR when it is an absolute path), else "/tmp".
std::string TemporaryFolder();

// Makes a private folder parent/<prefix>XXXXXX and writes its owner file. The folder's path, or
// "" when it could not be made (errno tells why; a folder whose owner file could not be written
// is taken away again).
std::string MakeRunFolder(const std::string& parent, const std::string& prefix);

// Ends this run's use of its folder: a folder that holds nothing but its owner file goes; one
// with anything else in it (recordings) stays whole, owner file included, as an ended run's folder
// that a later start knows and may clear.
void EndRunFolder(const std::string& folder);

// What of the left run folders of ended runs is cleared: all of them, or all but the newest run's
// (by the start of the run that made it) of those that hold anything besides the owner file,
// which stays whole for whoever looks at it (a run's recordings: at most the previous run's stay).
enum class LeftRunFolder { RemoveAll, KeepNewest };

// Clears the run folders named <prefix>... in parent whose maker is gone; how many it cleared.
std::size_t ClearLeftRunFolders(const std::string& parent, const std::string& prefix, LeftRunFolder what);

// Whether the owner file's text names a process that may still run (a zombie no longer counts; a
// process of another id namespace or machine, which cannot be looked up, counts as running, as
// does one whose machine, boot or namespace is unknown). False for a text that is not an owner
// file's, and after this machine was started again.
bool RunFolderOwnerRuns(const std::string& ownerText);

// The owner file's text for this process.
std::string RunFolderOwnerText();

} // namespace VK20
} // namespace QZ
