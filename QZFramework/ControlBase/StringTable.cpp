/*
 * A string-keyed table copied from a map at creation. It offers lookup, insertion that overwrites
 * an existing value, and prefix listing that relies on the map's byte order of keys.
 */
#include "QZFramework/ControlBase/StringTable.h"

namespace QZ {

LStringTable::LStringTable(const StringMap& strings)
    : mStrings(strings)
{
}

RCPtr<LStringTable> LStringTable::Create(const StringMap& strings)
{
    return RCPtr<LStringTable>(new LStringTable(strings));
}

bool LStringTable::Lookup(const String& key, String& value) const
{
    const auto found = mStrings.find(key);
    if (found == mStrings.end())
        return false;
    value = found->second;
    return true;
}

bool LStringTable::Contains(const String& key) const
{
    return mStrings.find(key) != mStrings.end();
}

// emplace inserts only a new key; for an existing key the returned iterator is used to overwrite
// the value, which is how results 0 and 1 are told apart.
QZRESULT LStringTable::SetString(const String& key, const String& value)
{
    if (key.IsEmpty())
        return kResultInvalidArgument;
    const auto inserted = mStrings.emplace(key, value);
    if (inserted.second)
        return 0;
    inserted.first->second = value;
    return 1;
}

QZRESULT LStringTable::GetKeysWithPrefix(const String& prefix, StringArray& keys) const
{
    keys.SetCount(0);
    const std::size_t length = prefix.GetLength();
    // The keys with the prefix are one run in byte order, starting at the prefix itself.
    for (auto it = mStrings.lower_bound(prefix); it != mStrings.end(); ++it)
    {
        // Example: with keys a, ab, abc and b and prefix ab, the walk starts at ab, takes abc and
        // stops at b. An empty prefix compares zero bytes and so lists every key.
        if (std::strncmp(it->first.GetCString(), prefix.GetCString(), length) != 0)
            break;
        keys.Append(it->first);
    }
    return kResultOk;
}

} // namespace QZ
