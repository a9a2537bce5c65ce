#pragma once
// Command support of the board's hardware tests.
//
// ExternalCommandExecuter<T> is mixed into a threaded test T (T derives from QZ::LThreadedTest and
// from ExternalCommandExecuter<T>): it runs a command on the test's worker thread and writes
// "Executing command: ...", every output line as it arrives, and "Exit status: ..." (or "Failed to
// execute") into the test's log.
//
// LGenericExternalCommand is a counted command that cuts its own output into lines for its
// subclasses to parse, and can pass its run's events on to an owner sink (normally the executer
// of the test that runs it), so its lines reach the test log as well. A test holds it in an RCPtr
// while it runs so that the test's abort can wake it.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/Engine/VK20Common/ExternalCommand.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

template <class T>
class ExternalCommandExecuter : public IExternalCommandOutputSink, public IExternalCommandOutputTokenizerSink
{
public:
    ExternalCommandExecuter()
        : mTokenizer("\n")
    {
        mTokenizer.SetSink(this);
    }
    virtual ~ExternalCommandExecuter() = default;

    // Runs the command line (output echoed to the trace). True when it ran; the raw wait status
    // is then stored in status, which is otherwise left as the caller set it.
    bool ExecuteCommand(const String& commandLine, std::int32_t& status)
    {
        ExternalCommand command(commandLine, true);
        return ExecuteCommand(command, status);
    }

    // Runs the caller's command; it keeps its echo flag and is left with the executer as its sink.
    bool ExecuteCommand(ExternalCommand& command, std::int32_t& status)
    {
        Test().LogMessage(String::Format("Executing command: %s", command.GetCommand().GetCString()));
        command.SetOutputSink(this);
        const bool ran = command.Execute();
        if (ran) {
            status = command.GetExitStatus();
            Test().LogMessage(String::Format("Exit status: %d", status));
        } else {
            Test().LogMessage("Failed to execute");
        }
        return ran;
    }

    void OnCommandStarted() override { mTokenizer.OnCommandStarted(); }
    void OnCommandCompleted() override { mTokenizer.OnCommandCompleted(); }
    void OnCommandOutputLine(const String& piece) override { mTokenizer.OnCommandOutputLine(piece); }

    void OnTokenizingStarted() override {}
    void OnTokenizingCompleted() override {}
    void OnOutputToken(const String& token) override { Test().LogMessage(token); }

private:
    T& Test() { return static_cast<T&>(*this); }

    ExternalCommandOutputTokenizer mTokenizer;
};

class LGenericExternalCommand : public virtual LRefCountedObject,
                                public ExternalCommand,
                                public IExternalCommandOutputSink,
                                public IExternalCommandOutputTokenizerSink
{
public:
    LGenericExternalCommand(const String& commandLine, const String& separator);
    ~LGenericExternalCommand() override;

    static RCPtr<LGenericExternalCommand> Create(const String& commandLine, const String& separator);

    // The sink that also receives the run's events (null removes it; not owned).
    void SetOwnerSink(IExternalCommandOutputSink* sink) { mOwnerSink = sink; }

    // True when the last run exited with status 0.
    virtual bool Succeeded() const;

    // The run's events: the owner sink first at the start and for each piece, last at the end.
    // The collected output is kept over runs.
    void OnCommandStarted() override;
    void OnCommandCompleted() override;
    void OnCommandOutputLine(const String& piece) override;

    // The lines of the output; subclasses parse them.
    void OnTokenizingStarted() override {}
    void OnTokenizingCompleted() override {}
    void OnOutputToken(const String&) override {}

private:
    IExternalCommandOutputSink* mOwnerSink = nullptr;
    ExternalCommandOutputTokenizer mTokenizer;
};

} // namespace VK20
} // namespace QZ
