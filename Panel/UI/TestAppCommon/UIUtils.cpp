/*
 * Builds control names from up to five parts, as a list or as a "/"-joined path, and walks either
 * form from a start control, one direct child per name. The list builder drops empty names. The
 * path walker splits the text in place and stops at the first empty segment.
 */
#include "Panel/UI/TestAppCommon/UIUtils.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstring>
#include <string>

namespace QZ {

using namespace UIUtilsTexts;

StringArray MakeControlNameList(const String& name1, const String& name2, const String& name3, const String& name4,
                                const String& name5)
{
    StringArray names;
    if (name1.IsEmpty())
        LogAssertion(UIUtilsTexts::kSourcePath, kLineEmptyFirstName);
    // The empty first name is asserted above and still skipped here, so ("", "b") gives just
    // ["b"].
    for (const String* name : {&name1, &name2, &name3, &name4, &name5})
        if (!name->IsEmpty())
            names.Append(*name);
    return names;
}

StringArray MakeControlNameList(const char* name1, const char* name2, const char* name3, const char* name4,
                                const char* name5)
{
    return MakeControlNameList(String(name1), String(name2), String(name3), String(name4), String(name5));
}

RCPtr<LControl> FindControlByNameList(LControl* start, const StringArray& names)
{
    if (names.GetCount() == 0 || start == nullptr)
        return RCPtr<LControl>();
    RCPtr<LControl> current(start);
    // The loop stops as soon as a step finds nothing, and that empty pointer is the result.
    for (std::uint32_t i = 0; i < names.GetCount() && current; ++i)
        current = current->FindChildByName(names.GetAt(i));
    return current;
}

RCPtr<LControl> FindControlByPath(LControl* start, const String& path)
{
    const char* text = path.GetCString();
    if (text == nullptr || *text == '\0' || start == nullptr)
        return RCPtr<LControl>();
    RCPtr<LControl> current(start);
    const std::size_t length = std::strlen(text);
    std::size_t consumed = 0;
    for (;;)
    {
        const char* end = std::strchr(text + consumed, UIUtilsTexts::kSeparator);
        // Example "a/b" (length 3): the first segment has length 1 ("a") and consumed becomes 2.
        // The second strchr finds nothing, so the segment length is 3 - 2 = 1 ("b") and consumed
        // becomes 4.
        const std::size_t segmentLength = end != nullptr ? static_cast<std::size_t>(end - (text + consumed))
                                                         : length - consumed;
        // A zero-length segment ends the walk at the current control, so "a/" stops at a and "/a"
        // at the start.
        if (!current || segmentLength == 0)
            return current;
        current = current->FindChildByName(String(std::string(text + consumed, segmentLength).c_str()));
        consumed += segmentLength + 1;
        // Consumed passes length only after the last segment, because the +1 steps over a
        // separator that is not there.
        if (consumed > length)
            return current;
    }
}

String MakeControlPath(const char* name1, const char* name2, const char* name3, const char* name4, const char* name5)
{
    std::string path;
    if (name1 == nullptr)
        LogAssertion(UIUtilsTexts::kSourcePath, kLineNullFirstName);
    else
        path = name1;
    // A null later name adds no separator, so ("a", null, "c") gives "a/c".
    for (const char* name : {name2, name3, name4, name5})
        if (name != nullptr)
        {
            path += UIUtilsTexts::kSeparator;
            path += name;
        }
    return String(path.c_str());
}

} // namespace QZ
