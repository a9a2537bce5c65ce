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
    for (std::int32_t pos = mPending.FindOneOf(mDelimiters); pos >= 0; pos = mPending.FindOneOf(mDelimiters)) {
        if (pos > 0)
            OnToken(String(mPending, 0, static_cast<std::uint32_t>(pos)));
        mPending = mPending.Mid(pos + 1);
    }
    if (final) {
        if (!mPending.IsEmpty())
            OnToken(String(mPending));
        mPending.Empty();
    }
}

} // namespace QZ
