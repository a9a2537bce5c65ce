/*
 * Fills a skin text by copying it character by character, replacing each "%s" with the next
 * supplied text and "%%" with one "%"; the initializer-list overload copies its texts into a
 * vector and calls the vector overload.
 */
#include "Panel/UI/TestAppCommon/SkinText.h"

#include <string>

namespace QZ {

String FillSkinText(const String& skinText, const std::vector<String>& texts)
{
    const char* text = skinText.GetCString();
    if (text == nullptr)
        return String();
    std::string filled;
    std::size_t next = 0;
    for (const char* at = text; *at != '\0'; ++at)
    {
        if (*at != '%')
        {
            filled += *at;
            continue;
        }
        if (at[1] == 's')
        {
            // A null text, like a missing one, adds nothing but still uses up its place.
            if (next < texts.size() && texts[next].GetCString() != nullptr)
                filled += texts[next].GetCString();
            ++next;
            ++at;
        }
        else if (at[1] == '%')
        {
            filled += '%';
            ++at;
        }
        else
        {
            // Any other "%" is plain text; what follows it is read on as text too.
            filled += '%';
        }
    }
    return String(filled.c_str());
}

String FillSkinText(const String& skinText, std::initializer_list<String> texts)
{
    return FillSkinText(skinText, std::vector<String>(texts));
}

} // namespace QZ
