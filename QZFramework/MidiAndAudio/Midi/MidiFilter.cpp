/*
 * Implements the deny/allow prefix filter: IsAccepted checks the deny list first, then the allow
 * list, and accepts everything when the allow list is empty; CreateCopy gives the holder a
 * separate filter with copies of both lists.
 */
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"

#include <cstring>

namespace QZ {

namespace {

bool AnyPrefixMatches(const Array<MidiMessage>& prefixes, const signed char* bytes, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < prefixes.GetCount(); ++i) {
        const MidiMessage& prefix = prefixes.GetAt(i);
        const std::uint32_t prefixCount = prefix.GetCount();
        // An empty prefix matches every message; a prefix longer than the message never matches,
        // so memcmp never reads past count bytes. Example: prefix B0 07 matches B0 07 7F but not
        // B0.
        if (prefixCount <= count && (prefixCount == 0 || std::memcmp(bytes, prefix.GetData(), prefixCount) == 0))
            return true;
    }
    return false;
}

} // namespace

RCPtr<LMidiFilterByDenyAllowPrefixLists> LMidiFilterByDenyAllowPrefixLists::Create()
{
    return RCPtr<LMidiFilterByDenyAllowPrefixLists>(new LMidiFilterByDenyAllowPrefixLists());
}

bool LMidiFilterByDenyAllowPrefixLists::IsAccepted(const signed char* bytes, std::uint32_t count)
{
    if (AnyPrefixMatches(mDenyPrefixes, bytes, count))
        return false;
    if (AnyPrefixMatches(mAllowPrefixes, bytes, count))
        return true;
    // Deny wins over allow. Example: allow list {90}, message 80 3C 00 matches nothing, so it is
    // rejected because the allow list is not empty.
    return mAllowPrefixes.GetCount() == 0;
}

RCPtr<LRefCountedObject> LMidiFilterByDenyAllowPrefixLists::CreateCopy() const
{
    RCPtr<LMidiFilterByDenyAllowPrefixLists> copy = Create();
    copy->mDenyPrefixes = mDenyPrefixes;
    copy->mAllowPrefixes = mAllowPrefixes;
    return RCPtr<LRefCountedObject>(copy);
}

// The filter's lists and the service's table hold these arrays.
template class Array<MidiMessage>;
template class Array<Array<MidiMessage>>;

} // namespace QZ
