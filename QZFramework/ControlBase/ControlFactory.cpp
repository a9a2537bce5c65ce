// The control factory's creator registry, control creation and the loading of the resource files.
#include "QZFramework/ControlBase/ControlFactory.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Storage/QZFile.h"

#include <expat.h>

#include <cstring>
#include <exception>

namespace QZ {

using namespace ControlFactoryTexts;

namespace {

constexpr const char* kBuiltInPrefix = "::";
constexpr const char* kAppStringsFile = "StringTables.xml";
constexpr const char* kFrameworkStringsFile = "FrameworkStrings.xml";
constexpr const char* kSkinsFile = "Skins.xml";
constexpr const char* kAppStringsResource = "APP_STRINGS";
constexpr const char* kFrameworkStringsResource = "FRAMEWORK_STRINGS";
constexpr const char* kSkinsResource = "APP_SKINS";

// Frees the parser when ParseXml returns by any path after creating it, including the early
// returns for a reader exception or a syntax error.
struct ParserFreer
{
    XML_Parser parser;
    ~ParserFreer() { XML_ParserFree(parser); }
};

// The parse callbacks, with the factory as the parser's user data. Exceptions must not unwind
// through expat's C frames: the first one is kept, the parser stopped, and ParseXml rethrows it.
struct ParseContext
{
    LControlFactory* factory;
    XML_Parser parser;
    std::exception_ptr failure;
};

// Once a failure is stored, every later callback body is skipped, so only the first exception is
// kept and nothing more reaches the factory.
template <class Body>
void Guarded(ParseContext& context, Body body)
{
    if (context.failure)
        return;
    try
    {
        body();
    }
    catch (...)
    {
        context.failure = std::current_exception();
        // XML_FALSE makes the stop final; XML_Parse then returns an error status, which ParseXml
        // tells apart from a syntax error by checking the stored failure first.
        XML_StopParser(context.parser, XML_FALSE);
    }
}

void XMLCALL StartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    auto& context = *static_cast<ParseContext*>(userData);
    Guarded(context, [&] {
        LControlFactory::AttributeMap map;
        // Expat passes the attributes as one flat array of name and value pointers ending in a
        // null name, so the loop steps by two; the map keys point into expat's texts and are valid
        // only during this callback.
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2)
            map.emplace(a[0], a[1]);
        context.factory->OnStartElement(name, map);
    });
}

void XMLCALL EndElement(void* userData, const XML_Char* name)
{
    auto& context = *static_cast<ParseContext*>(userData);
    Guarded(context, [&] { context.factory->OnEndElement(name); });
}

void XMLCALL CharacterData(void* userData, const XML_Char* text, int length)
{
    auto& context = *static_cast<ParseContext*>(userData);
    Guarded(context, [&] { context.factory->OnCharacterData(text, length); });
}

} // namespace

bool LControlFactory::IsBuiltInPath(const String& path)
{
    // Compares only the first two characters; a shorter path stops at its terminator, so ":" or ""
    // is not built in.
    return std::strncmp(path.GetCString(), kBuiltInPrefix, 2) == 0;
}

LControlFactory::LControlFactory(const String& applicationName)
    : mApplicationName(applicationName)
{
}

LControlFactory::~LControlFactory() = default;

QZRESULT LControlFactory::RegisterCreator(const String& classKey, ControlCreator creator)
{
    mCreators.emplace(classKey, creator);
    return kResultOk;
}

QZRESULT LControlFactory::FindCreator(const String& classKey, ControlCreator& creator)
{
    const auto found = mCreators.find(classKey);
    if (found != mCreators.end())
    {
        creator = found->second;
        return kResultOk;
    }
    // Returns 1, not a failure code; the caller sees a usable creator only when a panel creator is
    // installed, otherwise the creator comes back null.
    gDebugTracer.Trace(1, kNotRegisteredFormat, classKey.GetCString());
    ++mUnregisteredCount;
    creator = mPanelCreator;
    return 1;
}

void LControlFactory::CreateControl(RCPtr<IControl>& control, const RCPtr<LControlDescriptor>& descriptor,
                                    IControl* parent)
{
    control = nullptr;
    if (!descriptor)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineNoCreator);
        return;
    }
    // The creator found is stored in the descriptor, so the lookup, its trace and the
    // mUnregisteredCount increment happen only on the first creation from that descriptor; later
    // creations reuse the stored creator, even when it was the panel creator.
    if (descriptor->mCreator == nullptr)
        FindCreator(descriptor->mClassKey, descriptor->mCreator);
    if (descriptor->mCreator == nullptr)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineNoCreator);
        return;
    }
    descriptor->mCreator(control, parent, descriptor);
}

RCPtr<LControlDescriptor> LControlFactory::GetCurrentSkinRoot() const
{
    // A negative index or one past the last skin yields an empty root rather than an out-of-range
    // access.
    if (mCurrentSkinIndex < 0 || static_cast<std::uint32_t>(mCurrentSkinIndex) >= mSkins.GetCount())
        return RCPtr<LControlDescriptor>();
    return mSkins[static_cast<std::uint32_t>(mCurrentSkinIndex)];
}

RCPtr<LControlDescriptor> LControlFactory::FindControlDescriptor(const String& name) const
{
    const RCPtr<LControlDescriptor> root = GetCurrentSkinRoot();
    if (!root)
        return RCPtr<LControlDescriptor>();
    // Walks backwards so that, of two top-level descriptors with the same name at positions 0 and
    // 3, the one at 3 is returned.
    for (std::uint32_t i = root->mSubControls.GetCount(); i > 0; --i)
    {
        const RCPtr<LControlDescriptor>& candidate = root->mSubControls[i - 1];
        if (candidate && candidate->mName == name)
            return candidate;
    }
    return RCPtr<LControlDescriptor>();
}

void LControlFactory::CreateRootControl(RCPtr<IControl>& control, const String& name, LRootWindow* rootWindow)
{
    control = nullptr;
    const RCPtr<LControlDescriptor> descriptor = FindControlDescriptor(name);
    if (!descriptor)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineRootNotFound);
        return;
    }
    // The flag is set on the shared descriptor, so it stays set for every later control created
    // from it.
    if (descriptor->mLayoutDescriptor)
        descriptor->mLayoutDescriptor->mIsVisible = true;
    // Cleared before creation so the check below counts only the unregistered lookups made while
    // this tree is created.
    mUnregisteredCount = 0;
    CreateControl(control, descriptor, nullptr);
    if (control)
        control->AttachToRootWindow(rootWindow);
    if (mUnregisteredCount != 0)
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineUnregisteredInTree);
}

QZRESULT LControlFactory::ApplyDescriptorTo(const RCPtr<IControl>& control)
{
    if (!control)
        return kResultFailed;
    const RCPtr<LControlDescriptor> descriptor = FindControlDescriptor(control->GetName());
    if (!descriptor)
        return kResultFailed;
    return control->ApplyDescriptor(descriptor);
}

QZRESULT LControlFactory::GetCurrentSkinFont(String& fontName, float& fontSize, std::int32_t& fontStyle) const
{
    const RCPtr<LControlDescriptor> root = GetCurrentSkinRoot();
    if (!root || !root->mSkinDescriptor)
        return 1;
    const LSkinDescriptor& skin = *root->mSkinDescriptor;
    // Outputs not covered by the skin keep the caller's values; for example name "Arial", size 0.5
    // and style -1 set only fontName and return 0.
    bool copied = false;
    if (!skin.mFontName.IsEmpty())
    {
        fontName = skin.mFontName;
        copied = true;
    }
    if (skin.mFontSize >= 1.0f)
    {
        fontSize = skin.mFontSize;
        copied = true;
    }
    if (skin.mFontStyle != -1)
    {
        fontStyle = skin.mFontStyle;
        copied = true;
    }
    return copied ? kResultOk : 1;
}

QZRESULT LControlFactory::LoadResources(const String& resourceFolder, std::int32_t localeId)
{
    String applicationPath;
    String frameworkPath;
    String skinPath;
    // Only the exact text "::" selects built-in names, and mResourceFolder is left unchanged then;
    // the loads throw on such paths.
    if (resourceFolder == kBuiltInPrefix)
    {
        applicationPath = String(kBuiltInPrefix) + kAppStringsResource;
        frameworkPath = String(kBuiltInPrefix) + kFrameworkStringsResource;
        skinPath = String(kBuiltInPrefix) + kSkinsResource;
    }
    else
    {
        // The folder is kept with a trailing slash, so "Res" gives "Res/StringTables.xml".
        mResourceFolder = resourceFolder + "/";
        applicationPath = mResourceFolder + kAppStringsFile;
        frameworkPath = mResourceFolder + kFrameworkStringsFile;
        skinPath = mResourceFolder + kSkinsFile;
    }
    const QZRESULT result = LoadStringTables(applicationPath, frameworkPath, localeId);
    if (Failed(result))
        return result;
    return LoadSkins(skinPath);
}

bool LControlFactory::ReadWholeFile(const String& path, String& buffer)
{
    File file;
    if (file.Open(path, String(), File::kRead) != kResultOk)
        return false;
    // One byte more than the file length is reserved for the terminator, and bytes[read] ends the
    // text even after a short read; a read of 60 bytes out of 100 still returns false.
    const std::uint32_t length = file.GetEOF();
    char* bytes = buffer.GetBuffer(length + 1);
    const std::uint32_t read = bytes != nullptr ? file.Read(bytes, length, 0) : 0;
    if (bytes != nullptr)
        bytes[read] = '\0';
    buffer.ReleaseBuffer();
    file.Close();
    return bytes != nullptr && read == length;
}

QZRESULT LControlFactory::LoadSkins(const String& path)
{
    // Thrown before the try block, so it reaches the caller instead of becoming kResultFailed.
    if (IsBuiltInPath(path))
        ThrowRuntimeError(kBadSkinPath);
    try
    {
        String buffer;
        if (!ReadWholeFile(path, buffer))
            return kResultFailed;
        // The parse state is reset only after the file was read, so a failed read leaves the state
        // as it was.
        ResetSkinMode();
        // an empty file has no element: expat's "no element found" makes it a failure
        const QZRESULT result = ParseXml(buffer.GetCString(), buffer.GetLength());
        // Set whatever the parse result, so after a failed parse index 0 names the first skin
        // read, if there is one.
        mCurrentSkinIndex = 0;
        return result;
    }
    catch (const std::exception&)
    {
        return kResultFailed;
    }
}

void LControlFactory::ResetSkinMode()
{
    mStringTableMode = false;
    mInCreateParam = false;
    mInColorizers = false;
    mInParts = false;
    mInLooks = false;
    mInSkins = false;
    mCurrentDescriptor = nullptr;
}

QZRESULT LControlFactory::ParseXml(const char* buffer, std::uint32_t length)
{
    if (length == 0)
        length = static_cast<std::uint32_t>(std::strlen(buffer));
    // Set again before every parse, so the value left by an earlier parse never carries over.
    mSkipFirstElement = true;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr)
        return kResultFailed;
    ParserFreer freer{parser};
    ParseContext context{this, parser, nullptr};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser, CharacterData);
    // The whole buffer goes in one call, marked final, so an incomplete document is reported as an
    // error at once.
    const XML_Status status = XML_Parse(parser, buffer, static_cast<int>(length), XML_TRUE);
    // Checked before the status, so a reader exception leaves mLastXmlError and its line
    // unchanged.
    if (context.failure)
        return kResultFailed; // a reader exception (a SubControl without Class or Name) ends the parse
    if (status != XML_STATUS_OK)
    {
        // Kept for GetLastXmlError and GetLastXmlErrorLine; both are overwritten only by a later
        // syntax error.
        mLastXmlError = XML_ErrorString(XML_GetErrorCode(parser));
        mLastXmlErrorLine = static_cast<std::int32_t>(XML_GetCurrentLineNumber(parser));
        return kResultFailed;
    }
    return kResultOk;
}

} // namespace QZ
