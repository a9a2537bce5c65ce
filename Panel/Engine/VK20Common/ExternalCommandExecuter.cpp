/*
 * Makes LGenericExternalCommand its own output sink and its tokenizer's sink. Each run event
 * therefore goes through its overrides to the owner sink and to the tokenizer, and the tokenizer's
 * lines come back to OnOutputToken for subclasses to parse.
 */
#include "Panel/Engine/VK20Common/ExternalCommandExecuter.h"

namespace QZ {
namespace VK20 {

LGenericExternalCommand::LGenericExternalCommand(const String& commandLine, const String& separator)
    : ExternalCommand(commandLine, true)
    , mTokenizer(separator)
{
    SetOutputSink(this);
    mTokenizer.SetSink(this);
}

LGenericExternalCommand::~LGenericExternalCommand() { Wakeup(); }

RCPtr<LGenericExternalCommand> LGenericExternalCommand::Create(const String& commandLine, const String& separator)
{
    return RCPtr<LGenericExternalCommand>(new LGenericExternalCommand(commandLine, separator));
}

// The raw wait status is 0 only for a normal exit with code 0; the -1 kept before any completed
// run reads as failure.
bool LGenericExternalCommand::Succeeded() const { return GetExitStatus() == 0; }

void LGenericExternalCommand::OnCommandStarted()
{
    if (mOwnerSink != nullptr)
        mOwnerSink->OnCommandStarted();
    mTokenizer.OnCommandStarted();
}

void LGenericExternalCommand::OnCommandCompleted()
{
    mTokenizer.OnCommandCompleted();
    if (mOwnerSink != nullptr)
        mOwnerSink->OnCommandCompleted();
}

void LGenericExternalCommand::OnCommandOutputLine(const String& piece)
{
    if (mOwnerSink != nullptr)
        mOwnerSink->OnCommandOutputLine(piece);
    mTokenizer.OnCommandOutputLine(piece);
}

} // namespace VK20
} // namespace QZ
