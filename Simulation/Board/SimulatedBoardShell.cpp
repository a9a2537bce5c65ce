/*
 * Confines shell text to the simulated board's tree. Translate first looks up a canned answer by
 * exact text, then has MapToBoard parse the text with ParseShellText and refuse anything it cannot
 * keep inside the tree. MapToBoard rewrites the rest by inserting the root before every absolute
 * path the parser reports for words the shell resolves, and by turning "sleep" into "true". The
 * result runs from the root with the tools folder first on PATH, either inline through sh -c or as
 * a numbered script file under the root's /tmp. The exact-answer map and the script counter are
 * shared between callers and guarded by mLock.
 */
#include "SimulatedBoardShell.h"

#include "Panel/Engine/VK20Common/Platform/ShellText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using QZ::VK20::ParsedShellText;
using QZ::VK20::ShellCommand;
using QZ::VK20::ShellRedirect;
using QZ::VK20::ShellWord;

namespace QZSim {
namespace {

// Programs and built-ins that act only on the paths they are given (moved below the root) or on
// none at all.
const std::set<std::string> kTreeTools = {"cd", "mkdir", "rmdir", "rm", "ln", "touch", "echo", "printf", "cat",
    "ls", "grep", "head", "tail", "cut", "tr", "wc", "test", "[", "true", "false", "sleep", "for", "ps",
    "basename", "dirname", "readlink", "pwd", "exit", ":"};
// Of those, the ones that change or choose the folder their paths name: such a path must be
// literal text, not a value the run makes up.
const std::set<std::string> kPathWriters = {"cd", "mkdir", "rmdir", "rm", "ln", "touch"};
// Built-ins that can run other text or reach outside; never confined.
const std::set<std::string> kUnsafeBuiltins = {"eval", "exec", ".", "source", "set", "export", "trap", "alias",
    "command", "builtin", "read", "kill", "ulimit", "umask", "unset", "shift", "getopts", "wait", "hash", "type",
    "local", "return", "readonly", "times", "break", "continue", "sh", "bash", "env", "sudo", "xargs"};
// Host paths a board text may use as they are.
const char* const kHostDevices[] = {"/dev/null", "/dev/zero", "/dev/stdin", "/dev/stdout", "/dev/stderr"};
// Characters a folder name may hold to be put into a shell line unquoted.
constexpr const char* kPlainPathCharacters = "_./-";

// The root and the tools folder are spliced into shell text unquoted, so they must be absolute and
// hold only letters, digits and the characters _./-.
bool IsPlainPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    return std::all_of(path.begin(), path.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr(kPlainPathCharacters, c) != nullptr;
    });
}

bool IsPathCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr(kPlainPathCharacters, c) != nullptr;
}

// Matches only a whole device path: "/dev/null" followed by the end of the text or by a space
// matches, while "/dev/nullx" or "/dev/null/x" does not, because letters and '/' are path
// characters.
bool IsHostDeviceAt(const std::string& text, size_t offset)
{
    for (const char* device : kHostDevices) {
        const size_t length = std::strlen(device);
        if (text.compare(offset, length, device) == 0
            && (offset + length == text.size() || !IsPathCharacter(text[offset + length])))
            return true;
    }
    return false;
}

// Splits on '/' and is true only when a component is exactly "..": "a/../b" and ".." climb up,
// while "a..b" and "..x" do not. An empty word ends the loop after one empty component.
bool ClimbsUp(const std::string& word)
{
    size_t start = 0;
    while (start <= word.size()) {
        size_t end = word.find('/', start);
        if (end == std::string::npos)
            end = word.size();
        if (word.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// Empty PATH entries are skipped; a name counts as found only where it is executable.
bool FoundOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The allowed characters exclude '/', so a path such as "./x" or "/bin/ls" is never a tool name.
bool IsToolName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    }) && name != "." && name != "..";
}

// Checks a word that the shell itself resolves as a path (argument of a tree tool, assignment,
// redirection target) and collects where the root goes in front of it.
bool CheckWord(const ShellWord& word, bool pathToWrite, std::vector<size_t>& inserts, const std::string& text,
    std::string& why)
{
    if (ClimbsUp(word.text)) {
        why = "the path " + word.text + " climbs out with \"..\"";
        return false;
    }
    // A leading '~' expands to a home folder outside the tree, where no root can be inserted.
    if (!word.text.empty() && word.text[0] == '~') {
        why = "the path " + word.text + " starts at a home folder";
        return false;
    }
    // A path that starts with an expansion has no literal slash in front to put the root before,
    // so it is accepted only when it is not written to.
    if (pathToWrite && word.leadingExpansion) {
        why = "the path " + word.text + " to change comes from an expansion";
        return false;
    }
    // Offsets index the whole text. Host devices such as /dev/null keep their host path.
    for (size_t offset : word.pathStarts) {
        if (!IsHostDeviceAt(text, offset))
            inserts.push_back(offset);
    }
    return true;
}

} // namespace

SimulatedBoardShell::SimulatedBoardShell(std::string root, std::string toolsDir)
    : mRoot(std::move(root)), mToolsDir(std::move(toolsDir))
{
}

void SimulatedBoardShell::AnswerExactly(const std::string& text, const std::string& output, int exitCode)
{
    std::lock_guard<std::mutex> guard(mLock);
    // The canned answer prints the output with no newline added and exits with the given code; a
    // later call for the same text replaces it.
    mExact[text] = "printf %s " + QZ::VK20::QuoteShellWord(output) + "; exit " + std::to_string(exitCode);
}

bool SimulatedBoardShell::IsStandInTool(const std::string& name) const
{
    return IsToolName(name) && name[0] != '_' && access((mToolsDir + "/" + name).c_str(), X_OK) == 0;
}

std::string SimulatedBoardShell::MapToBoard(const std::string& text, std::string& why) const
{
    // Both folders would be inserted into the text unquoted, so this is checked before any
    // parsing.
    if (!IsPlainPath(mRoot) || !IsPlainPath(mToolsDir)) {
        why = "the board's folder holds characters the shell would change";
        return "";
    }
    ParsedShellText parsed;
    if (!QZ::VK20::ParseShellText(text, parsed, why))
        return "";
    // A variable the text reads but never assigns would take its value from the environment.
    for (const std::string& name : parsed.referencedVariables) {
        if (parsed.assignedVariables.count(name) == 0) {
            why = "it reads the variable " + name + " from outside";
            return "";
        }
    }
    std::vector<size_t> inserts;
    std::vector<size_t> sleeps;
    for (const ShellCommand& command : parsed.commands) {
        const bool standIn = command.nameIsPlain && IsStandInTool(command.name);
        const bool treeTool = command.nameIsPlain && kTreeTools.count(command.name) != 0;
        // A program that is nowhere on PATH cannot run: the shell answers "not found".
        const bool missing = command.nameIsPlain && IsToolName(command.name) && kUnsafeBuiltins.count(command.name) == 0
            && !FoundOnPath(command.name);
        // A command with an empty name (assignments only) skips this check.
        if (!command.name.empty() && !standIn && !treeTool && !missing) {
            why = "it runs " + command.name + ", which the simulated board does not know";
            return "";
        }
        const bool writer = kPathWriters.count(command.name) != 0;
        // A bare "cd" or "cd -" moves to a folder taken from the environment rather than from the
        // text.
        if (command.name == "cd" && (command.arguments.size() != 1 || command.arguments[0].text == "-")) {
            why = "cd leaves the folder it names to the environment";
            return "";
        }
        for (const ShellWord& word : command.assignments) {
            if (!CheckWord(word, false, inserts, text, why))
                return "";
        }
        // A stand-in tool maps its own arguments below the root.
        if (!standIn) {
            // Paths of the path-changing tools are checked as paths to write.
            for (const ShellWord& word : command.arguments) {
                if (!CheckWord(word, writer, inserts, text, why))
                    return "";
            }
        }
        for (const ShellRedirect& redirect : command.redirects) {
            // WritesFile decides whether a redirect target counts as a path to write.
            if (!CheckWord(redirect.target, QZ::VK20::WritesFile(redirect), inserts, text, why))
                return "";
        }
        if (command.name == "sleep" && command.nameIsPlain)
            sleeps.push_back(command.nameOffset);
    }
    // Edits from the end, so that earlier offsets stay valid.
    std::vector<std::pair<size_t, bool>> edits;
    for (size_t offset : inserts)
        edits.emplace_back(offset, false);
    for (size_t offset : sleeps)
        edits.emplace_back(offset, true);
    // Sorted by descending offset: in "rm /a; sleep 1", "sleep" at 7 becomes "true" before the
    // root goes in at 3, so the change of length never shifts an offset still to be used.
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string mapped = text;
    for (const auto& edit : edits) {
        if (edit.second)
            mapped.replace(edit.first, std::strlen("sleep"), "true"); // the board does not wait for a kernel
        else
            mapped.insert(edit.first, mRoot);
    }
    return mapped;
}

bool SimulatedBoardShell::Translate(const std::string& text, bool script, std::string& hostLine, std::string& why)
{
    {
        // Checked before MapToBoard, so a canned answer takes precedence even for text that would
        // be refused.
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mExact.find(text);
        if (it != mExact.end()) {
            hostLine = it->second;
            return true;
        }
    }
    std::string mapped = MapToBoard(text, why);
    // An empty result means a refusal, with the reason already in why.
    if (mapped.empty())
        return false;
    // "$PATH" is left for the host shell to expand, so the tools folder comes before the host's
    // own PATH.
    const std::string prefix = "cd " + mRoot + " && PATH=" + mToolsDir + ":\"$PATH\" ";
    if (!script) {
        // The mapped text is quoted as a single word for sh -c.
        hostLine = prefix + "sh -c " + QZ::VK20::QuoteShellWord(mapped);
        return true;
    }
    std::string file;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // The counter is incremented under the lock, so concurrent scripts get distinct files,
        // numbered from 1.
        file = mRoot + "/tmp/board-shell-script-" + std::to_string(++mScripts);
    }
    std::error_code error;
    fs::create_directories(mRoot + "/tmp", error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << mapped;
    out.close();
    // Checked after close, so both a failed open and a failed write are caught.
    if (!out) {
        why = "the mapped script could not be written";
        return false;
    }
    // The run line for the file comes from ScriptRunLine, behind the same cd and PATH prefix as a
    // line.
    hostLine = prefix + QZ::VK20::ScriptRunLine(file);
    return true;
}

} // namespace QZSim
