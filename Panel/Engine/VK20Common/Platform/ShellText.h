#pragma once
// Shell lines and scripts taken apart as far as the board's guard needs them.
//
// On a simulated board the real command launcher must know, before a line reaches the host's
// shell, whether it only reads or may change something (a kernel file, a mount, a folder). The
// parser here finds every simple command of a line or script (nested `...` and $(...) ones
// included), the program each one names, its arguments, its redirections and the variables it
// reads, and where in the text each absolute path starts. It knows the shell's quoting, not its
// whole grammar: a construct it does not understand (here-documents, arithmetic, parameter
// operators, open quotes) makes the parse fail, and a failed parse counts as "may change".
// Also home of the quoting used when text goes into a shell line.

#include <set>
#include <string>
#include <vector>

namespace QZ {
namespace VK20 {

// One word of a command as the shell would see it before expansion.
struct ShellWord
{
    std::string text;              // quotes removed; an expansion stands as "$NAME" or "`"
    size_t offset = 0;             // where the word starts in the parsed text
    bool leadingExpansion = false; // the word starts with a variable or a command's output
    std::vector<size_t> pathStarts; // offsets of the '/' that start an absolute path in the word
};

struct ShellRedirect
{
    std::string op; // ">", ">>", ">|", "<", "<>", ">&", "<&"
    ShellWord target;
};

struct ShellCommand
{
    std::string name; // the program or built-in run; "" for a command of assignments only
    size_t nameOffset = 0;
    bool nameIsPlain = true; // the name is literal text (no quotes or expansions)
    std::vector<ShellWord> assignments;
    std::vector<ShellWord> arguments;
    std::vector<ShellRedirect> redirects;
};

struct ParsedShellText
{
    std::vector<ShellCommand> commands;
    std::set<std::string> assignedVariables;   // NAME=... and "for NAME in"
    std::set<std::string> referencedVariables; // $NAME and ${NAME}, specials ($?, $1 ...) left out
};

// Parses a shell line or a script. False (and why) for text it does not understand.
bool ParseShellText(const std::string& text, ParsedShellText& parsed, std::string& why);

// True when every command of the text only reads: each names a tool known to change nothing
// and no redirection writes a file other than /dev/null. False for text that cannot be parsed.
bool IsReadOnlyShellText(const std::string& text);

// The redirection writes a file (not a descriptor duplication, not /dev/null).
bool WritesFile(const ShellRedirect& redirect);

// Text as one shell word in single quotes, whatever it holds.
std::string QuoteShellWord(const std::string& text);
// Text as one shell word: as it is when it holds only characters the shell leaves alone
// (letters, digits, "_./:@%+=,-"), else quoted.
std::string ShellWordFor(const std::string& text);

} // namespace VK20
} // namespace QZ
