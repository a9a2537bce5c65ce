#pragma once
// MIDI filters decide, per captured message, whether one MIDI client receives it. The MIDI
// communication service keeps a private copy of each client's filter and asks it on its delivery
// thread, under its filter lock; a client without a filter receives everything.
//
// The program's one filter decides by byte prefixes: a message that begins with any deny prefix is
// rejected; otherwise one that begins with any allow prefix, or any message when the allow list is
// empty, is accepted. Filters are values: set the lists, then install the filter; later changes
// to the object do not reach the installed copy.

#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

class IMidiFilter
{
public:
    // true: deliver the message (bytes and their count) to the filter's client.
    virtual bool IsAccepted(const signed char* bytes, std::uint32_t count) = 0;

protected:
    ~IMidiFilter() = default;
};

class LIMidiFilter : public virtual LRefCountedObject, public IMidiFilter
{
};

class LMidiFilterByDenyAllowPrefixLists : public LIMidiFilter
{
public:
    // A filter with both lists empty (it accepts everything).
    static RCPtr<LMidiFilterByDenyAllowPrefixLists> Create();

    bool IsAccepted(const signed char* bytes, std::uint32_t count) override;
    ~LMidiFilterByDenyAllowPrefixLists() override = default;
    // A new filter holding copies of both lists.
    RCPtr<LRefCountedObject> CreateCopy() const override;

    // Each replaces its whole list with a copy of the given one.
    void SetDenyPrefixes(const Array<MidiMessage>& prefixes) { mDenyPrefixes = prefixes; }
    void SetAllowPrefixes(const Array<MidiMessage>& prefixes) { mAllowPrefixes = prefixes; }
    const Array<MidiMessage>& GetDenyPrefixes() const { return mDenyPrefixes; }
    const Array<MidiMessage>& GetAllowPrefixes() const { return mAllowPrefixes; }

private:
    Array<MidiMessage> mDenyPrefixes;
    Array<MidiMessage> mAllowPrefixes;
};

} // namespace QZ
