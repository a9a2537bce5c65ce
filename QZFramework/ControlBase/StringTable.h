#pragma once
// QZ::LStringTable: one table of texts or properties, keyed by string, in byte order of the keys.
// The string-table files fill the factory's tables; every control, the application and the
// framework get their own copies (so a control may change its table without touching others), and
// the skin's creation parameters are tables too. Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstring>
#include <map>

namespace QZ {

// Byte-wise, case-sensitive order of the names and keys of the skin model. Transparent, so that
// maps are searched with a C text without making a string first.
struct StringByteLess
{
    using is_transparent = void;

    bool operator()(const String& a, const String& b) const { return std::strcmp(a.GetCString(), b.GetCString()) < 0; }
    bool operator()(const String& a, const char* b) const { return std::strcmp(a.GetCString(), b) < 0; }
    bool operator()(const char* a, const String& b) const { return std::strcmp(a, b.GetCString()) < 0; }
};

using StringMap = std::map<String, String, StringByteLess>;

class LStringTable : public virtual LRefCountedObject
{
public:
    LStringTable() = default;
    explicit LStringTable(const StringMap& strings);

    // A new table holding a copy of the map.
    static RCPtr<LStringTable> Create(const StringMap& strings);

    // True with the value copied when the key exists; false (value unchanged) otherwise.
    bool Lookup(const String& key, String& value) const;
    // True when the table holds the key.
    bool Contains(const String& key) const;
    // 0x80000003 for an empty key; 1 when the key existed and its value was replaced; 0 when added.
    QZRESULT SetString(const String& key, const String& value);
    // Empties keys, then appends in key order every key that begins with the prefix. Returns 0.
    QZRESULT GetKeysWithPrefix(const String& prefix, StringArray& keys) const;

    const StringMap& GetStrings() const { return mStrings; }

private:
    StringMap mStrings;
};

} // namespace QZ
