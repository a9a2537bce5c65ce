#pragma once
// QZ::ExternalCommand runs one shell command (or one program with an argument vector), blocks the
// calling thread until the command has closed its output, hands every piece of output to
// overridable hooks and an optional sink, collects the whole output and keeps the raw wait status
// of the last run. Board services, start-up and the hardware tests run their tools through it.
// Commands start through the board's command launcher, so unit tests answer them with a fake and
// the simulated board with stand-in tools.
//
// Beside it: the sink interfaces, the tokenizer sink that cuts the output into lines, and two
// adapters that forward sink calls to callables.

#include "QZFramework/Utilities/Storage/StreamTokenizer.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QZ {

// Receiver of a run's events.
class IExternalCommandOutputSink
{
public:
    virtual void OnCommandStarted() = 0;
    virtual void OnCommandCompleted() = 0;
    // One piece of output as read (a line with its newline, part of a long line, or what had
    // arrived when the pipe ran dry).
    virtual void OnCommandOutputLine(const String& piece) = 0;

protected:
    ~IExternalCommandOutputSink() = default;
};

// Receiver of the output cut into newline-separated tokens.
class IExternalCommandOutputTokenizerSink
{
public:
    virtual void OnTokenizingStarted() = 0;
    virtual void OnTokenizingCompleted() = 0;
    virtual void OnOutputToken(const String& token) = 0;

protected:
    ~IExternalCommandOutputTokenizerSink() = default;
};

class ExternalCommand
{
public:
    // A shell command line, handed to the shell unchanged.
    ExternalCommand(const String& command, bool echoOutput);
    // A program and its arguments, run without a shell: nothing in the arguments is interpreted.
    // The command text (for traces) is the arguments joined by spaces.
    ExternalCommand(const std::vector<std::string>& argv, bool echoOutput);
    // Wakes a waiting run; does not wait for it (destroying a running command is a caller error).
    ~ExternalCommand();
    ExternalCommand(const ExternalCommand&) = delete;
    ExternalCommand& operator=(const ExternalCommand&) = delete;

    // Runs the command to its end on the calling thread. True when it was started and its output
    // read to the end (whatever its exit status); false when a run is already under way, the
    // command could not be started, or reading failed.
    virtual bool Execute();
    // Makes the current (or next) 20 ms wait for output return at once. Any thread.
    virtual void Wakeup();
    virtual String GetOutput() const;
    // The raw wait status of the last run (exit code in bits 8 to 15); -1 before a run completes.
    virtual std::int32_t GetExitStatus() const;

    String GetCommand() const { return mCommand; }
    void SetOutputSink(IExternalCommandOutputSink* sink) { mOutputSink = sink; }
    void SetEchoOutput(bool echo) { mEchoOutput = echo; }

protected:
    virtual void OnCommandStarted();
    virtual void OnCommandCompleted();
    virtual void OnOutputLine(const String& piece);

private:
    String mCommand;
    std::vector<std::string> mArgv; // empty for a shell command line
    String mOutput;
    IExternalCommandOutputSink* mOutputSink = nullptr;
    Event mWakeEvent;
    Event mCompletionEvent;
    std::atomic<bool> mRunning{false};
    std::atomic<std::int32_t> mExitStatus{-1};
    bool mEchoOutput;
};

// Cuts a run's output into tokens at the separator ("\n") and passes each complete, non-empty
// token on; the unterminated rest becomes the last token when the run completes.
class ExternalCommandOutputTokenizer : public IExternalCommandOutputSink
{
public:
    explicit ExternalCommandOutputTokenizer(const String& separator);
    virtual ~ExternalCommandOutputTokenizer() = default;

    void SetSink(IExternalCommandOutputTokenizerSink* sink) { mSink = sink; }

    void OnCommandStarted() override;
    void OnCommandCompleted() override;
    void OnCommandOutputLine(const String& piece) override;

protected:
    // Takes every complete token out of the tokenizer (also with no sink) and hands them on.
    void DeliverTokens();

private:
    StreamTokenizer mTokenizer;
    IExternalCommandOutputTokenizerSink* mSink = nullptr;
};

// Forwards the three sink calls to three callables; an empty callable does nothing.
class ExternalCommandOutputSinkToFunctionSet : public IExternalCommandOutputSink
{
public:
    ExternalCommandOutputSinkToFunctionSet(std::function<void()> started, std::function<void()> completed,
        std::function<void(const String&)> line);
    virtual ~ExternalCommandOutputSinkToFunctionSet() = default;

    void OnCommandStarted() override;
    void OnCommandCompleted() override;
    void OnCommandOutputLine(const String& piece) override;

private:
    std::function<void()> mStarted;
    std::function<void()> mCompleted;
    std::function<void(const String&)> mLine;
};

class ExternalCommandOutputTokenizerSinkToFunctionSet : public IExternalCommandOutputTokenizerSink
{
public:
    ExternalCommandOutputTokenizerSinkToFunctionSet(std::function<void()> started, std::function<void()> completed,
        std::function<void(const String&)> token);
    virtual ~ExternalCommandOutputTokenizerSinkToFunctionSet() = default;

    void OnTokenizingStarted() override;
    void OnTokenizingCompleted() override;
    void OnOutputToken(const String& token) override;

private:
    std::function<void()> mStarted;
    std::function<void()> mCompleted;
    std::function<void(const String&)> mToken;
};

} // namespace QZ
