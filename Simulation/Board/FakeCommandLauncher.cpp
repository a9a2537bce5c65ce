/*
 * Stands in for the command launcher that QZ::VK20 calls: the constructor installs it and the
 * destructor removes it. Tests script an Answer for each command text, and every Open, OpenShell,
 * OpenArgv or System call logs its text and looks up that answer. Opens return a stream that
 * replays the answer's output pieces, with scripted would-block reads and read errors, and a close
 * status. Script-run lines are matched by the whole text of the named script file. One mutex
 * guards the answers and logs.
 */
#include "FakeCommandLauncher.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace QZSim {
namespace {

class FakeStream : public QZ::VK20::ICommandStream
{
public:
    explicit FakeStream(FakeCommandLauncher::Answer answer) : mAnswer(std::move(answer)) {}

    ReadStatus ReadPiece(std::string& piece, size_t maxBytes, int& error) override
    {
        // The error comes first once readErrorAfterPieces pieces have been fully read; with 0, the
        // very first read fails.
        if (mAnswer.readErrorAfterPieces >= 0 && mNext >= static_cast<size_t>(mAnswer.readErrorAfterPieces)) {
            error = EIO;
            return ReadStatus::Error;
        }
        // Once the first piece is fully read, every read reports would-block while the shared flag
        // is set, so a test can hold output mid-stream and release it from another thread.
        if (mNext >= 1 && mAnswer.holdAfterFirstPiece && mAnswer.holdAfterFirstPiece->load()) {
            error = EAGAIN;
            return ReadStatus::WouldBlock;
        }
        if (mNext >= mAnswer.pieces.size())
            return ReadStatus::End;
        // Each returned piece, including the rest of a split piece, is preceded by
        // emptyReadsBetweenPieces would-block results; the counter restarts after each piece.
        if (mEmptyReads < mAnswer.emptyReadsBetweenPieces) {
            ++mEmptyReads;
            error = EAGAIN;
            return ReadStatus::WouldBlock;
        }
        mEmptyReads = 0;
        std::string& rest = mAnswer.pieces[mNext];
        // fgets rules: at most maxBytes, up to and including the first newline.
        size_t n = std::min(maxBytes, rest.size());
        size_t newline = rest.find('\n');
        // With rest "ab\ncd" and maxBytes 10, n starts at 5 and the newline cuts it to 3, giving
        // "ab\n"; the next read gives "cd" and advances mNext.
        if (newline != std::string::npos && newline + 1 < n)
            n = newline + 1;
        piece = rest.substr(0, n);
        rest.erase(0, n);
        if (rest.empty())
            ++mNext;
        return ReadStatus::Piece;
    }

    int Close() override { return mAnswer.waitStatus; }

private:
    FakeCommandLauncher::Answer mAnswer;
    size_t mNext = 0;
    int mEmptyReads = 0;
};

} // namespace

FakeCommandLauncher::FakeCommandLauncher() { QZ::VK20::SetCommandLauncher(this); }

FakeCommandLauncher::~FakeCommandLauncher() { QZ::VK20::SetCommandLauncher(nullptr); }

void FakeCommandLauncher::Expect(const std::string& commandText, Answer answer)
{
    std::lock_guard<std::mutex> guard(mLock);
    mAnswers[commandText] = std::move(answer);
}

void FakeCommandLauncher::ExpectOutput(const std::string& commandText, const std::string& output, int exitCode)
{
    Answer answer;
    size_t start = 0;
    // Splits after each newline: "a\nb" gives the pieces "a\n" and "b", and empty output gives no
    // pieces.
    while (start < output.size()) {
        size_t newline = output.find('\n', start);
        size_t end = newline == std::string::npos ? output.size() : newline + 1;
        answer.pieces.push_back(output.substr(start, end - start));
        start = end;
    }
    // Puts the exit code where a wait status holds a normal exit, so 1 becomes 256.
    answer.waitStatus = exitCode << 8;
    Expect(commandText, std::move(answer));
}

std::vector<std::string> FakeCommandLauncher::Calls() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCalls;
}

std::vector<std::vector<std::string>> FakeCommandLauncher::ArgvCalls() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mArgvCalls;
}

FakeCommandLauncher::Answer FakeCommandLauncher::Find(const std::string& text)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Every lookup is logged, unanswered ones too, so Calls shows what the code asked for.
    mCalls.push_back(text);
    auto it = mAnswers.find(text);
    if (it != mAnswers.end())
        return it->second;
    Answer unknown;
    unknown.waitStatus = kUnknownCommandStatus;
    return unknown;
}

std::unique_ptr<QZ::VK20::ICommandStream> FakeCommandLauncher::Open(const std::string& text, OpenStatus& status, int& error)
{
    Answer answer = Find(text);
    status = answer.openStatus;
    if (status != OpenStatus::Ok) {
        error = answer.openError;
        return nullptr;
    }
    // The stream owns its own copy of the answer, so each open replays the output from the start.
    return std::make_unique<FakeStream>(std::move(answer));
}

std::unique_ptr<QZ::VK20::ICommandStream> FakeCommandLauncher::OpenShell(const std::string& commandLine, OpenStatus& status, int& error)
{
    return Open(commandLine, status, error);
}

std::unique_ptr<QZ::VK20::ICommandStream> FakeCommandLauncher::OpenArgv(const std::vector<std::string>& argv, OpenStatus& status, int& error)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mArgvCalls.push_back(argv);
    }
    // Answers for argv calls must be keyed by the JoinArgv text.
    return Open(QZ::VK20::JoinArgv(argv), status, error);
}

std::vector<std::string> FakeCommandLauncher::Scripts() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mScripts;
}

void FakeCommandLauncher::AnswerEveryScript(int waitStatus)
{
    std::lock_guard<std::mutex> guard(mLock);
    mAnswerEveryScript = true;
    mEveryScriptStatus = waitStatus;
}

int FakeCommandLauncher::System(const std::string& commandLine)
{
    std::string file;
    if (!QZ::VK20::IsScriptRunLine(commandLine, file))
        return Find(commandLine).waitStatus;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.push_back(commandLine);
    mScripts.push_back(script);
    auto it = mAnswers.find(script);
    if (it != mAnswers.end())
        return it->second.waitStatus;
    if (mAnswerEveryScript)
        return mEveryScriptStatus;
    // Throws when the script has no answer and no catch-all is set, with the script text in the
    // message.
    throw std::logic_error("FakeCommandLauncher: no answer expected for the script:\n" + script);
}

} // namespace QZSim
