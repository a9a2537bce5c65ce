/*
 * Runs a command either through the shell or as an argument vector, reads its output in pieces
 * without blocking, and passes each piece to an optional output sink.
 * ExternalCommandOutputTokenizer is such a sink: it splits the pieces into tokens at a separator
 * and forwards them. The two FunctionSet classes forward sink calls to optional callables. Execute
 * accepts one run at a time per object, guarded by the atomic mRunning. Each run calls
 * OnCommandStarted, then OnOutputLine per piece, then OnCommandCompleted, and finally sets the
 * completion event.
 */
#include "Panel/Engine/VK20Common/ExternalCommand.h"

#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <memory>

namespace QZ {
namespace {

// Pieces are read through a 128-byte buffer: at most 127 bytes each.
constexpr size_t kMaxPiece = 127;
// How long the reader sleeps when the pipe is empty (Wakeup ends it early).
constexpr std::uint32_t kPollMs = 20;

} // namespace

ExternalCommand::ExternalCommand(const String& command, bool echoOutput)
    : mCommand(command), mWakeEvent(LEventData::kWaitAuto), mCompletionEvent(LEventData::kWaitAuto),
      mEchoOutput(echoOutput)
{
}

// mCommand keeps the joined words for the trace messages; a non-empty mArgv makes Execute start
// the program without a shell.
ExternalCommand::ExternalCommand(const std::vector<std::string>& argv, bool echoOutput)
    : mCommand(VK20::JoinArgv(argv).c_str()), mArgv(argv), mWakeEvent(LEventData::kWaitAuto),
      mCompletionEvent(LEventData::kWaitAuto), mEchoOutput(echoOutput)
{
}

ExternalCommand::~ExternalCommand() { Wakeup(); }

// Only shortens the reader's current wait on an empty pipe, since the loop keeps reading until the
// stream ends; it does not stop the command. Outside a run it does nothing.
void ExternalCommand::Wakeup()
{
    if (mRunning)
        mWakeEvent.Set();
}

String ExternalCommand::GetOutput() const { return mOutput; }

std::int32_t ExternalCommand::GetExitStatus() const { return mExitStatus; }

// Cleared at each start, so GetOutput holds only the latest run's output.
void ExternalCommand::OnCommandStarted()
{
    mOutput.Empty();
    if (mOutputSink != nullptr)
        mOutputSink->OnCommandStarted();
}

void ExternalCommand::OnCommandCompleted()
{
    if (mOutputSink != nullptr)
        mOutputSink->OnCommandCompleted();
}

void ExternalCommand::OnOutputLine(const String& piece)
{
    mOutput.Append(piece);
    if (mOutputSink != nullptr)
        mOutputSink->OnCommandOutputLine(piece);
}

bool ExternalCommand::Execute()
{
    bool expected = false;
    // A second Execute while one runs fails at once and leaves the running one's output, events
    // and exit status untouched.
    if (!mRunning.compare_exchange_strong(expected, true)) {
        gDebugTracer.TraceLine(-1, "Command execution is still in progress: %s", mCommand.GetCString());
        return false;
    }
    // Both auto-reset events are cleared so a Wakeup left from an earlier run cannot cut this one
    // short; -1 remains the exit status when the command never starts.
    mCompletionEvent.Reset();
    mWakeEvent.Reset();
    mExitStatus = -1;

    OnCommandStarted();
    gDebugTracer.TraceLine(-1, "Starting command: %s", mCommand.GetCString());

    bool result = false;
    VK20::ICommandLauncher::OpenStatus status = VK20::ICommandLauncher::OpenStatus::Ok;
    int error = 0;
    std::unique_ptr<VK20::ICommandStream> stream = mArgv.empty()
        ? VK20::GetCommandLauncher().OpenShell(mCommand.GetCString(), status, error)
        : VK20::GetCommandLauncher().OpenArgv(mArgv, status, error);

    // An Ok status with no stream counts as a start failure. In both failure branches nothing is
    // read and Execute returns false.
    if (status == VK20::ICommandLauncher::OpenStatus::StartFailed || (status == VK20::ICommandLauncher::OpenStatus::Ok && !stream)) {
        gDebugTracer.TraceLine(1, "popen() failed, errno=%d", error);
    } else if (status == VK20::ICommandLauncher::OpenStatus::NonBlockingFailed) {
        gDebugTracer.TraceLine(1, "fcntl() failed, errno=%d", error);
    } else {
        result = true;
        for (;;) {
            std::string piece;
            auto read = stream->ReadPiece(piece, kMaxPiece, error);
            if (read == VK20::ICommandStream::ReadStatus::Piece) {
                String text(piece.c_str());
                if (mEchoOutput)
                    gDebugTracer.Trace(-1, "%s", text.GetCString());
                OnOutputLine(text);
            } else if (read == VK20::ICommandStream::ReadStatus::End) {
                break;
            } else if (read == VK20::ICommandStream::ReadStatus::WouldBlock) {
                mWakeEvent.Wait(kPollMs);
            } else {
                gDebugTracer.TraceLine(1, "fgets() failed, errno=%d", error);
                result = false;
                break;
            }
        }
        // Runs after both the end of output and a read error, so the exit status is recorded
        // either way.
        mExitStatus = stream->Close();
        gDebugTracer.TraceLine(-1, "Exit status: %d", static_cast<int>(mExitStatus));
    }

    // Cleared before the sink hears of completion, so from here Wakeup does nothing and Execute
    // would accept a new run. The completion event is set last, after every sink call.
    mRunning = false;
    OnCommandCompleted();
    mCompletionEvent.Set();
    return result;
}

ExternalCommandOutputTokenizer::ExternalCommandOutputTokenizer(const String& separator) : mTokenizer(separator) {}

void ExternalCommandOutputTokenizer::OnCommandStarted()
{
    // Reset at each start so text left from an earlier run does not join this run's first token.
    mTokenizer.Reset();
    if (mSink != nullptr)
        mSink->OnTokenizingStarted();
}

void ExternalCommandOutputTokenizer::OnCommandCompleted()
{
    // Flushed before the last delivery, so whatever the tokenizer still holds reaches the sink
    // before OnTokenizingCompleted.
    mTokenizer.Flush();
    DeliverTokens();
    if (mSink != nullptr)
        mSink->OnTokenizingCompleted();
}

void ExternalCommandOutputTokenizer::OnCommandOutputLine(const String& piece)
{
    mTokenizer.AddText(piece);
    DeliverTokens();
}

void ExternalCommandOutputTokenizer::DeliverTokens()
{
    // Tokens are taken even without a sink, so they never pile up in the tokenizer.
    StringArray tokens = mTokenizer.TakeTokens();
    if (mSink == nullptr)
        return;
    for (std::uint32_t i = 0; i < tokens.GetCount(); ++i)
        mSink->OnOutputToken(tokens.GetAt(i));
}

// Any callable may be empty; its call is then skipped.
ExternalCommandOutputSinkToFunctionSet::ExternalCommandOutputSinkToFunctionSet(std::function<void()> started,
    std::function<void()> completed, std::function<void(const String&)> line)
    : mStarted(std::move(started)), mCompleted(std::move(completed)), mLine(std::move(line))
{
}

void ExternalCommandOutputSinkToFunctionSet::OnCommandStarted()
{
    if (mStarted)
        mStarted();
}

void ExternalCommandOutputSinkToFunctionSet::OnCommandCompleted()
{
    if (mCompleted)
        mCompleted();
}

void ExternalCommandOutputSinkToFunctionSet::OnCommandOutputLine(const String& piece)
{
    if (mLine)
        mLine(piece);
}

ExternalCommandOutputTokenizerSinkToFunctionSet::ExternalCommandOutputTokenizerSinkToFunctionSet(
    std::function<void()> started, std::function<void()> completed, std::function<void(const String&)> token)
    : mStarted(std::move(started)), mCompleted(std::move(completed)), mToken(std::move(token))
{
}

void ExternalCommandOutputTokenizerSinkToFunctionSet::OnTokenizingStarted()
{
    if (mStarted)
        mStarted();
}

void ExternalCommandOutputTokenizerSinkToFunctionSet::OnTokenizingCompleted()
{
    if (mCompleted)
        mCompleted();
}

void ExternalCommandOutputTokenizerSinkToFunctionSet::OnOutputToken(const String& token)
{
    if (mToken)
        mToken(token);
}

} // namespace QZ
