// The control factory's string tables: loading both string-table files with the locale fallback,
// and the copies of the tables handed to the framework, the application and each control.
#include "QZFramework/ControlBase/ControlFactory.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <cstring>

namespace QZ {

using namespace ControlFactoryTexts;

namespace {

constexpr const char* kFrameworkTableId = "Framework";
constexpr const char* kTableSeparator = "|";
constexpr std::int32_t kEnglish = 9;
constexpr std::int32_t kChineseTraditional = 31748;
// The locales whose strings are those of the traditional Chinese table.
constexpr std::int32_t kTraditionalChineseLocales[] = {1028, 3076, 5124};
constexpr std::int32_t kPrimaryLanguageMask = 0xFF;

// Returns an empty pointer when no table is stored under id. Otherwise it returns a new
// LStringTable created from the stored map, so the caller holds an object of its own rather than
// the factory's map.
RCPtr<LStringTable> CopyOf(const std::map<String, StringMap, StringByteLess>& tables, const String& id)
{
    const auto found = tables.find(id);
    if (found == tables.end())
        return RCPtr<LStringTable>();
    return LStringTable::Create(found->second);
}

// The locale a file is read again with when nothing matched the locale asked for.
std::int32_t FallbackLocale(std::int32_t localeId)
{
    // A listed traditional Chinese locale maps to kChineseTraditional. Any other locale keeps only
    // its low eight bits; for example, 0x0C0A & 0xFF gives 0x0A.
    for (std::int32_t traditional : kTraditionalChineseLocales)
        if (localeId == traditional)
            return kChineseTraditional;
    return localeId & kPrimaryLanguageMask;
}

} // namespace

// Runs the XML parser in string-table mode and returns how many entries matched localeId. A parse
// failure is only logged, so the count gathered before it still comes back. The table and value
// cursors are cleared before and after the parse, so nothing from one parse carries into the next.
std::int32_t LControlFactory::ParseStrings(const String& buffer, std::int32_t localeId)
{
    mStringTableMode = true;
    mCurrentStringTable = nullptr;
    mCollectedValue = nullptr;
    mMatchCount = 0;
    mLoadingLocale = localeId;
    if (Failed(ParseXml(buffer.GetCString(), buffer.GetLength())))
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineStringParseFailed);
    mCollectedValue = nullptr;
    mCurrentStringTable = nullptr;
    mStringTableMode = false;
    return mMatchCount;
}

// Tries the application file with the requested locale, then with its FallbackLocale, then with
// kEnglish. The framework file is then parsed with the locale the application settled on, and
// falls back only to kEnglish. A built-in path throws; an unreadable file returns kResultFailed
// before any locale is stored.
QZRESULT LControlFactory::LoadStringTables(const String& applicationPath, const String& frameworkPath,
                                           std::int32_t localeId)
{
    if (IsBuiltInPath(applicationPath))
        ThrowRuntimeError(kBadAppStringsPath);
    String application;
    if (!ReadWholeFile(applicationPath, application))
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineResourceUnreadable);
        return kResultFailed;
    }
    std::int32_t locale = localeId;
    // expected follows the first fallback, so a locale found by FallbackLocale still counts as
    // requested. Example: request r has fallback f, and both files match f; then mLocaleId = f and
    // mRequestedLocale is true. If the framework then needs kEnglish, mRequestedLocale is false.
    std::int32_t expected = localeId;
    if (ParseStrings(application, locale) == 0)
    {
        locale = FallbackLocale(locale);
        expected = locale;
        if (ParseStrings(application, locale) == 0)
        {
            LogAssertion(ControlFactoryTexts::kSourcePath, kLineNoLocaleMatched);
            locale = kEnglish;
            // The count from the English parse is not checked; the locale stays kEnglish whatever
            // it found.
            ParseStrings(application, locale);
        }
    }

    if (IsBuiltInPath(frameworkPath))
        ThrowRuntimeError(kBadFrameworkStringsPath);
    String framework;
    if (!ReadWholeFile(frameworkPath, framework))
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineResourceUnreadable);
        return kResultFailed;
    }
    if (ParseStrings(framework, locale) == 0)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineNoFrameworkLocale);
        locale = kEnglish;
        ParseStrings(framework, locale);
    }
    mLocaleId = locale;
    mRequestedLocale = locale == expected;
    return kResultOk;
}

RCPtr<LStringTable> LControlFactory::GetFrameworkStringTable() const
{
    return CopyOf(mStringTables, String(kFrameworkTableId));
}

RCPtr<LStringTable> LControlFactory::GetApplicationStringTable() const
{
    // The application's own table is keyed by the separator followed by the application name, e.g.
    // "|" + name.
    return CopyOf(mStringTables, String(kTableSeparator) + mApplicationName);
}

RCPtr<LStringTable> LControlFactory::GetControlStringTable(const IControl* parent, const String& controlName) const
{
    // A control's table is keyed owner + "|" + controlName. The owner is the application name for
    // a top-level control. For a child it is the parent's descriptor class key, or empty when the
    // parent has no descriptor.
    String owner = mApplicationName;
    if (parent != nullptr)
    {
        const RCPtr<LControlDescriptor> descriptor = parent->GetDescriptor();
        owner = descriptor ? descriptor->mClassKey : String();
    }
    return CopyOf(mStringTables, owner + kTableSeparator + controlName);
}

} // namespace QZ
