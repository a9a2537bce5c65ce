/*
 * Collects incoming text in mPending. Each AddText appends one piece and cuts off every token that
 * a delimiter has already ended. The unfinished tail stays pending until more text or Flush
 * arrives. Tokens go to OnToken; its base form stores them in mTokens until TakeTokens hands them
 * out and empties the list.
 */
#include "QZFramework/Utilities/Storage/StreamTokenizer.h"

namespace QZ {

StreamTokenizer::StreamTokenizer(const String& delimiters)
    : mDelimiters(delimiters)
{
}

StreamTokenizer::~StreamTokenizer() = default;

void StreamTokenizer::Reset() { mPending.Empty(); }

void StreamTokenizer::Flush() { SplitPending(true); }

void StreamTokenizer::AddText(const String& text)
{
    mPending.Append(text);
    SplitPending(false);
}

StringArray StreamTokenizer::TakeTokens()
{
    StringArray tokens(mTokens);
    mTokens.Clear();
    return tokens;
}

void StreamTokenizer::OnToken(const String& token) { mTokens.Add(token); }

void StreamTokenizer::SplitPending(bool final)
{
    // Walks the pending text by index and drops the split part once, at the end.
    std::uint32_t start = 0;
    for (std::int32_t pos = mPending.FindOneOf(mDelimiters); pos >= 0;
         pos = mPending.FindOneOf(mDelimiters, start)) {
        const std::uint32_t end = static_cast<std::uint32_t>(pos);
        // Two delimiters in a row give end == start, so the empty token between them is skipped:
        // "a\n\nb" yields "a" and "b".
        if (end > start)
            OnToken(String(mPending, static_cast<int>(start), end - start));
        start = end + 1;
    }
    // start is one past the last delimiter found, so only the text after it stays pending, and
    // that text may be empty.
    if (start > 0)
        mPending = mPending.Mid(static_cast<int>(start));
    if (final) {
        if (!mPending.IsEmpty())
            OnToken(String(mPending));
        mPending.Empty();
    }
}

} // namespace QZ
