#pragma once
// QZ::StreamTokenizer cuts text that arrives in pieces (a command's output while it is read) into
// tokens at delimiter characters: a line split over several pieces becomes one token, empty tokens
// are skipped. Per piece: AddText, then TakeTokens; at the end of the input: Flush, then
// TakeTokens. A subclass sees every token through OnToken. No lock: one thread at a time.

#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {

class StreamTokenizer
{
public:
    // Every user passes "\n"; a carriage return before it stays at the end of the token.
    explicit StreamTokenizer(const String& delimiters);

    // Drops the unfinished token (collected tokens stay).
    virtual void Reset();
    // Ends the stream: splits, then hands over the unfinished rest as a last token.
    virtual void Flush();
    // Appends a piece of text and splits off what is complete.
    virtual void AddText(const String& text);
    // The collected tokens in order; the list is emptied.
    virtual StringArray TakeTokens();
    // Called once per complete, non-empty token; the base appends it to the collected tokens.
    virtual void OnToken(const String& token);
    virtual ~StreamTokenizer();

    // The splitting step: every complete token of the pending text goes to OnToken; with final,
    // the rest too.
    void SplitPending(bool final);

private:
    const String mDelimiters;
    String mPending;
    StringArray mTokens;
};

} // namespace QZ
