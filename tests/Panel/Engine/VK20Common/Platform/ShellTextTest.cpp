/*
 * Checks the shell-text parser the board services use: which command lines count as read-only, how
 * a text splits into commands with their assignments, arguments, redirections and absolute-path
 * offsets, and how a text is quoted as one shell word. The last test also runs each quoted word
 * through the host's shell with popen, so it needs a POSIX shell.
 */
#include "Panel/Engine/VK20Common/Platform/ShellText.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace QZ::VK20;

// Lines that may run in the host's shell on a simulated board, and lines that must not: the
// write hides in a redirection, a nested command (also inside double quotes), a tool with a
// writing option, or text the parser does not read.
TEST(ShellText, ReadOnlyLinesAndLinesThatMayChange)
{
    // Each line is paired with the verdict IsReadOnlyShellText must give; a construct the parser
    // does not read in full, such as a here-document, arithmetic or parameter expansion, an
    // unclosed quote or a quoted or variable command name, counts as possibly writing.
    const struct
    {
        const char* text;
        bool readOnly;
    } cases[] = {
        {"fw_printenv serial#", true},
        {"fw_printenv ethaddr >/dev/null 2>&1", true},
        {"cat /proc/cpuinfo | grep Hardware | cut -d: -f2", true},
        {"X=`cat /sys/a`; echo \"$X\" 1>&2", true},
        {"# a comment > /sys/x\nls /sys/class", true},
        {"echo 1 > /sys/class/gpio/export", false},
        {"echo 1 >> /sys/x", false},
        {"cat /sys/a >&/sys/b", false},
        {"echo \"`touch /media/x`\"", false},
        {"echo $(mkdir /media/x)", false},
        {"ls; modprobe configfs", false},
        {"sort -o /sys/x /sys/y", false},
        {"$TOOL /sys/x", false},
        {"'rm' /sys/x", false},
        {"echo 'open", false},
        {"cat <<EOF\nx\nEOF", false},
        {"echo $((1+2))", false},
        {"echo ${X:-/sys}", false},
        {"if true; then rmdir /sys/kernel/config/x; fi", false},
        {"for d in a b; do mkdir $d; done", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReadOnlyShellText(c.text), c.readOnly) << c.text;
}

TEST(ShellText, CommandsWordsPathsAndVariables)
{
    const std::string text = "A=/sys/x B=\"$A\"/y\n"
                             "pids=\"$pids `ps -C irq/42 -o pid=`\"\n"
                             "for pid in $pids\ndo\n\tchrt -f -p 99 $pid\ndone\n"
                             "cd '/sys/kernel' && echo \"$B\" 2> err > \"/dev/null\"";
    ParsedShellText parsed;
    std::string why;
    ASSERT_TRUE(ParseShellText(text, parsed, why)) << why;
    std::vector<std::string> names;
    for (const ShellCommand& c : parsed.commands)
        names.push_back(c.name);
    // A nested command comes before the command holding it: the backtick ps is listed ahead of the
    // pids assignment, a line of assignments alone has an empty name, do and done add none, and &&
    // splits cd from echo.
    EXPECT_EQ(names, (std::vector<std::string>{"", "ps", "", "for", "chrt", "cd", "echo"}));
    // The for loop's variable counts as assigned, so pid is in both sets.
    EXPECT_EQ(parsed.assignedVariables, (std::set<std::string>{"A", "B", "pids", "pid"}));
    EXPECT_EQ(parsed.referencedVariables, (std::set<std::string>{"A", "B", "pids", "pid"}));

    const ShellCommand& first = parsed.commands[0];
    ASSERT_EQ(first.assignments.size(), 2u);
    // Path offsets index the whole text, not the word: this word begins the text, so its '/' sits
    // at 2, and the cd check below uses text.find for the same reason.
    EXPECT_EQ(first.assignments[0].pathStarts, std::vector<size_t>{2}) << "after the '='";
    EXPECT_TRUE(first.assignments[1].pathStarts.empty()) << "a path after an expansion is not absolute";

    const ShellCommand& cd = parsed.commands[5];
    ASSERT_EQ(cd.arguments.size(), 1u);
    EXPECT_EQ(cd.arguments[0].text, "/sys/kernel");
    EXPECT_EQ(cd.arguments[0].pathStarts, std::vector<size_t>{text.find("/sys/kernel")});

    const ShellCommand& echo = parsed.commands[6];
    // The descriptor number of 2> is not part of op, target text has its quotes removed, and
    // WritesFile does not count /dev/null as a file written.
    ASSERT_EQ(echo.redirects.size(), 2u);
    EXPECT_EQ(echo.redirects[0].op, ">");
    EXPECT_EQ(echo.redirects[0].target.text, "err");
    EXPECT_TRUE(WritesFile(echo.redirects[0]));
    EXPECT_EQ(echo.redirects[1].target.text, "/dev/null");
    EXPECT_FALSE(WritesFile(echo.redirects[1]));
    EXPECT_TRUE(echo.arguments[0].leadingExpansion);
}

// A shell reading the word gets the text back, and plain words stay as they are.
TEST(ShellText, WordsForTheShell)
{
    const struct
    {
        const char* text;
        const char* word;
    } cases[] = {
        {"/dev/mmcblk0p1", "/dev/mmcblk0p1"},
        {"ext4", "ext4"},
        {"external", "external"},
        {"", "''"},
        {"/media/my stick", "'/media/my stick'"},
        {"a;reboot", "'a;reboot'"},
        {"it's", "'it'\\''s'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellWordFor(c.text), c.word) << c.text;
        // printf %s prints its argument unchanged, so the pipe returns what the shell made of the
        // word; for it's the word closes the quote, adds an escaped quote and reopens.
        FILE* pipe = popen(("printf %s " + ShellWordFor(c.text)).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[128] = {};
        size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        EXPECT_EQ(std::string(buffer, n), c.text);
    }
}
