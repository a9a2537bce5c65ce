/*
 * Takes shell text apart with a hand-written recursive scanner and judges whether it only reads.
 * Parser walks the text once, character by character. Characters collect into a WordState,
 * finished words into a Pending command, and a separator turns the Pending into a ShellCommand in
 * the shared ParsedShellText. A nested `...` or $(...) recurses into Commands with its closing
 * character as terminator, so its commands land in the same flat list as the outer ones, and the
 * outer word holds only "`". The first failure reason is kept and fails the whole parse;
 * IsReadOnlyShellText then checks every command and redirection.
 */
#include "Panel/Engine/VK20Common/Platform/ShellText.h"

#include <cctype>
#include <cstring>

namespace QZ {
namespace VK20 {
namespace {

// Tools that only read what they are given (and the shell built-ins that change nothing): a
// line made of these, writing no file, may run in the host's shell on a simulated board. Tools
// with an option that writes (sort -o, sed -i, dmesg -c, date -s) are left out on purpose.
const std::set<std::string> kReadOnlyTools = {"cat", "ls", "grep", "egrep", "fgrep", "head", "tail", "cut",
    "tr", "wc", "echo", "printf", "ps", "fw_printenv", "uname", "test", "[", "true", "false", "sleep", "cd",
    "pwd", "for", "ping", "pidof", "basename", "dirname", "readlink", "stat", "df", "lsusb", "exit", ":"};

// Reserved words that open or close a compound command; the program run follows them.
const std::set<std::string> kKeywords = {"if", "then", "else", "elif", "fi", "do", "done", "while", "until",
    "{", "}", "!"};

// Characters that form a special parameter right after $ or alone inside ${}, as in $? or ${#};
// they are never recorded as referenced variables.
constexpr const char* kSpecialParameters = "?#$!@*-";
// Together with letters and digits, the characters ShellWordFor leaves unquoted.
constexpr const char* kPlainWordCharacters = "_./:@%+=,-";
// Nesting of `...` and $(...) beyond this is not something our scripts do.
constexpr int kMaxNesting = 16;

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// An identifier starts with a letter or underscore and goes on with letters, digits or
// underscores: "A_1" passes, "1A" and "" do not.
bool IsIdentifier(const std::string& text)
{
    if (text.empty() || !IsIdentifierStart(text[0]))
        return false;
    for (char c : text) {
        if (!IsIdentifierChar(c))
            return false;
    }
    return true;
}

// Only decimal digits, and at least one; used for descriptor numbers such as the 2 of "2>".
bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

class Parser
{
public:
    // Keeps references to the text and the output, so both must outlive the parser; ParseShellText
    // hands it an already reset ParsedShellText.
    Parser(const std::string& text, ParsedShellText& out) : mText(text), mOut(out) {}

    // Parses from offset 0 with no terminator at depth 0; on failure hands out the first reason
    // recorded.
    bool Run(std::string& why)
    {
        size_t i = 0;
        if (!Commands(i, '\0', 0)) {
            why = mWhy;
            return false;
        }
        return true;
    }

private:
    // started tells an empty quoted word ('' or "") from no word at all. plain drops to false on
    // any quoted character or expansion. assignment can only be set while the word is still plain.
    struct WordState
    {
        ShellWord word;
        bool started = false;
        bool plain = true; // no quotes or expansions so far
        bool assignment = false;
    };

    // While redirectOp is non-empty, the next finished word becomes that redirection's target
    // instead of a word of the command.
    struct Pending
    {
        std::vector<WordState> words;
        std::vector<ShellRedirect> redirects;
        std::string redirectOp; // waiting for its target
    };

    // Keeps only the first reason given and always returns false, so a caller can write return
    // Fail(...).
    bool Fail(const char* why)
    {
        if (mWhy.empty())
            mWhy = why;
        return false;
    }

    // Records the offset of the word's first character, an opening quote included, once only.
    void Start(WordState& w, size_t offset)
    {
        if (!w.started) {
            w.started = true;
            w.word.offset = offset;
        }
    }

    void Append(WordState& w, char c, size_t offset, bool quoted)
    {
        Start(w, offset);
        const std::string& t = w.word.text;
        // A '/' starts an absolute path when it opens the word or follows '=' or ':'. In
        // PATH=/bin:/usr/bin both slashes are recorded; in a/b none is.
        if (c == '/' && (t.empty() || t.back() == '=' || t.back() == ':'))
            w.word.pathStarts.push_back(offset);
        // An unquoted '=' after a plain identifier makes an assignment: X=1 is one, while 'X'=1
        // (no longer plain) and 1X=2 are not.
        if (!w.assignment && c == '=' && !quoted && w.plain && IsIdentifier(t))
            w.assignment = true;
        if (quoted)
            w.plain = false;
        w.word.text += c;
    }

    void Expansion(WordState& w, size_t offset, const std::string& stands)
    {
        Start(w, offset);
        if (w.word.text.empty())
            w.word.leadingExpansion = true; // even behind an opening quote
        w.plain = false;
        w.word.text += stands;
    }

    bool EndWord(Pending& cmd, WordState& w)
    {
        // A word never started adds nothing, so several blanks in a row make no empty words.
        if (!w.started)
            return true;
        if (!cmd.redirectOp.empty()) {
            cmd.redirects.push_back({cmd.redirectOp, w.word});
            cmd.redirectOp.clear();
        } else {
            cmd.words.push_back(w);
        }
        w = WordState();
        return true;
    }

    // Keywords before the name are skipped, assignments before it are recorded, the first other
    // word is the name and the rest are arguments. A command with no name, assignment or
    // redirection (a lone "done", an empty line) is dropped.
    bool EndCommand(Pending& cmd, WordState& w)
    {
        EndWord(cmd, w);
        if (!cmd.redirectOp.empty())
            return Fail("a redirection without a target");
        ShellCommand command;
        command.redirects = std::move(cmd.redirects);
        bool forList = false;
        for (size_t k = 0; k < cmd.words.size(); ++k) {
            const WordState& word = cmd.words[k];
            if (command.name.empty() && !forList) {
                if (word.plain && kKeywords.count(word.word.text) != 0)
                    continue;
                if (word.assignment) {
                    mOut.assignedVariables.insert(word.word.text.substr(0, word.word.text.find('=')));
                    command.assignments.push_back(word.word);
                    continue;
                }
                // A name that starts with an expansion is stored as "$", so "$CMD -x" names "$"
                // whatever CMD holds.
                command.name = word.word.leadingExpansion ? "$" : word.word.text;
                command.nameOffset = word.word.offset;
                command.nameIsPlain = word.plain;
                // The word after "for" is the loop variable and counts as assigned. In "for f in a
                // b", the name is "for", f is assigned, "in" is skipped and a and b are arguments.
                if (command.name == "for" && word.plain) {
                    forList = true;
                    if (k + 1 < cmd.words.size()) {
                        mOut.assignedVariables.insert(cmd.words[k + 1].word.text);
                        ++k;
                    }
                }
                continue;
            }
            if (forList && command.arguments.empty() && word.word.text == "in" && word.plain)
                continue;
            command.arguments.push_back(word.word);
        }
        if (!command.name.empty() || !command.assignments.empty() || !command.redirects.empty())
            mOut.commands.push_back(std::move(command));
        // Reset so the next command starts empty.
        cmd = Pending();
        return true;
    }

    // A $ at i: a variable, a special parameter, or $(...). Leaves i after it.
    bool Dollar(size_t& i, WordState& w, int depth)
    {
        const size_t at = i;
        const char next = i + 1 < mText.size() ? mText[i + 1] : '\0';
        // The text up to the first '}' must be one special character, one digit or an identifier;
        // anything else, such as ${X:-d} or ${10}, fails the parse.
        if (next == '{') {
            size_t close = mText.find('}', i + 2);
            if (close == std::string::npos)
                return Fail("an open ${");
            std::string name = mText.substr(i + 2, close - i - 2);
            if (name.size() == 1 && (std::strchr(kSpecialParameters, name[0]) != nullptr || IsDigits(name))) {
                // a special parameter
            } else if (!IsIdentifier(name)) {
                return Fail("a parameter operator in ${...}");
            } else {
                mOut.referencedVariables.insert(name);
            }
            Expansion(w, at, "$" + name);
            i = close + 1;
            return true;
        }
        // $(( is refused as arithmetic; $( is parsed as nested commands up to the matching ')'.
        if (next == '(') {
            if (i + 2 < mText.size() && mText[i + 2] == '(')
                return Fail("arithmetic expansion");
            i += 2;
            Expansion(w, at, "`");
            return Commands(i, ')', depth + 1);
        }
        // Takes the longest run of identifier characters: $HOME/x reads HOME.
        if (IsIdentifierStart(next)) {
            size_t end = i + 1;
            while (end < mText.size() && IsIdentifierChar(mText[end]))
                ++end;
            std::string name = mText.substr(i + 1, end - i - 1);
            mOut.referencedVariables.insert(name);
            Expansion(w, at, "$" + name);
            i = end;
            return true;
        }
        // Exactly two characters, so in $10 the 0 is a literal character after $1.
        if (next != '\0' && (std::isdigit(static_cast<unsigned char>(next)) || std::strchr(kSpecialParameters, next) != nullptr)) {
            Expansion(w, at, std::string("$") + next);
            i += 2;
            return true;
        }
        // A $ before anything else (a blank, a '/', the end) is an ordinary character.
        Append(w, '$', i, false);
        ++i;
        return true;
    }

    // A double-quoted part starting at the quote at i. Leaves i after the closing quote.
    bool DoubleQuoted(size_t& i, WordState& w, int depth)
    {
        // The word starts at the quote and is no longer plain, even when the quotes are empty.
        Start(w, i);
        w.plain = false;
        ++i;
        while (i < mText.size()) {
            const char c = mText[i];
            if (c == '"') {
                ++i;
                return true;
            }
            if (c == '\\' && i + 1 < mText.size() && std::strchr("$`\"\\\n", mText[i + 1]) != nullptr) {
                if (mText[i + 1] != '\n')
                    Append(w, mText[i + 1], i + 1, true);
                i += 2;
            } else if (c == '$') {
                if (!Dollar(i, w, depth))
                    return false;
            } else if (c == '`') {
                Expansion(w, i, "`");
                ++i;
                if (!Commands(i, '`', depth + 1))
                    return false;
            } else {
                Append(w, c, i, true);
                ++i;
            }
        }
        return Fail("an open double quote");
    }

    // Commands up to the terminator ('`' or ')' of a nested command, '\0' for the whole text).
    bool Commands(size_t& i, char terminator, int depth)
    {
        // Depth counts nested `...` and $(...) levels from 0 at the top, so sixteen nested levels
        // pass and the seventeenth fails.
        if (depth > kMaxNesting)
            return Fail("commands nested too deeply");
        Pending cmd;
        WordState w;
        while (i < mText.size()) {
            const char c = mText[i];
            // The terminator is checked before the separators, so inside $(...) a ')' closes the
            // nested level instead of ending a command.
            if (terminator != '\0' && c == terminator) {
                ++i;
                return EndCommand(cmd, w);
            }
            switch (c) {
            case ' ':
            case '\t':
                EndWord(cmd, w);
                ++i;
                break;
            // Each of these ends the current command. "&&" and "||" end it twice, and the second
            // call finds nothing to add; a subshell's parentheses only separate its commands.
            case '\n':
            case ';':
            case '&':
            case '|':
            case '(':
            case ')':
                if (!EndCommand(cmd, w))
                    return false;
                ++i;
                break;
            case '<':
            case '>': {
                // A plain all-digits word right before < or > is a descriptor number and is
                // dropped: "2>&1" gives the op ">&" with target 1. In "2 >x" the blank already
                // ended the word, so 2 stays an argument.
                if (w.started && w.plain && IsDigits(w.word.text) && cmd.redirectOp.empty())
                    w = WordState(); // the descriptor number of "2>"
                else
                    EndWord(cmd, w);
                // Two operators with no word between them, as in "> >", fail.
                if (!cmd.redirectOp.empty())
                    return Fail("a redirection without a target");
                std::string op(1, c);
                const char next = i + 1 < mText.size() ? mText[i + 1] : '\0';
                if (c == '<' && next == '<')
                    return Fail("a here-document");
                // Two-character operators are >&, <&, >>, >| and <>; the op's length decides how
                // far i moves.
                if (next == '&' || (c == '>' && (next == '>' || next == '|')) || (c == '<' && next == '>'))
                    op += next;
                cmd.redirectOp = op;
                i += op.size();
                break;
            }
            // A # inside a word is literal. At a word start it skips to the end of the line and
            // leaves the newline to end the command.
            case '#':
                if (w.started) {
                    Append(w, c, i, false);
                    ++i;
                } else {
                    while (i < mText.size() && mText[i] != '\n')
                        ++i;
                }
                break;
            // Outside quotes, a backslash-newline joins lines and a backslash makes the next
            // character a quoted literal, so \ls is not plain. A backslash at the very end is
            // dropped.
            case '\\':
                if (i + 1 < mText.size() && mText[i + 1] == '\n') {
                    i += 2;
                } else if (i + 1 < mText.size()) {
                    Append(w, mText[i + 1], i + 1, true);
                    i += 2;
                } else {
                    ++i;
                }
                break;
            // Everything up to the next single quote is literal, with no escapes; '' still starts
            // an empty word.
            case '\'': {
                size_t close = mText.find('\'', i + 1);
                if (close == std::string::npos)
                    return Fail("an open single quote");
                Start(w, i);
                w.plain = false;
                for (size_t k = i + 1; k < close; ++k)
                    Append(w, mText[k], k, true);
                i = close + 1;
                break;
            }
            case '"':
                if (!DoubleQuoted(i, w, depth))
                    return false;
                break;
            case '$':
                if (!Dollar(i, w, depth))
                    return false;
                break;
            case '`':
                Expansion(w, i, "`");
                ++i;
                if (!Commands(i, '`', depth + 1))
                    return false;
                break;
            default:
                Append(w, c, i, false);
                ++i;
                break;
            }
        }
        // Reaching the end inside a nested level fails; the top level ends its last command.
        if (terminator != '\0')
            return Fail(terminator == '`' ? "an open `" : "an open $(");
        return EndCommand(cmd, w);
    }

    const std::string& mText;
    ParsedShellText& mOut;
    std::string mWhy;
};

} // namespace

bool ParseShellText(const std::string& text, ParsedShellText& parsed, std::string& why)
{
    // The output is reset first. When this returns false it may still hold what was gathered
    // before the failure, so only the return value says whether it can be used.
    parsed = ParsedShellText();
    return Parser(text, parsed).Run(why);
}

// Input redirections never write. ">&" writes only when its target is neither a descriptor number
// nor "-", so 2>&1 passes and >&log does not. Every other output op, "<>" and ">>" included,
// writes unless its target is the literal text /dev/null.
bool WritesFile(const ShellRedirect& redirect)
{
    const std::string& op = redirect.op;
    if (op == "<" || op == "<&")
        return false;
    if (op == ">&")
        return !(IsDigits(redirect.target.text) || redirect.target.text == "-");
    return redirect.target.text != "/dev/null" || redirect.target.leadingExpansion;
}

// Any parse failure counts as writing. A command with no name (assignments only) passes; a named
// one must be plain and listed, so a quoted 'ls' fails. Nested commands are in the same list, so
// cat $(rm x) fails on rm. Empty text has no commands and passes.
bool IsReadOnlyShellText(const std::string& text)
{
    ParsedShellText parsed;
    std::string why;
    if (!ParseShellText(text, parsed, why))
        return false;
    for (const ShellCommand& command : parsed.commands) {
        if (!command.name.empty() && (!command.nameIsPlain || kReadOnlyTools.count(command.name) == 0))
            return false;
        for (const ShellRedirect& redirect : command.redirects) {
            if (WritesFile(redirect))
                return false;
        }
    }
    return true;
}

// Each single quote becomes '\'' (close, escaped quote, reopen): it's becomes 'it'\''s', and empty
// text becomes ''.
std::string QuoteShellWord(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string ShellWordFor(const std::string& text)
{
    // Empty text is quoted so it still stays one word. "/dev/sda1" stays as it is; "a b" becomes
    // 'a b'.
    if (text.empty())
        return QuoteShellWord(text);
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr(kPlainWordCharacters, c) == nullptr)
            return QuoteShellWord(text);
    }
    return text;
}

} // namespace VK20
} // namespace QZ
