#pragma once
// QZ::LControlFactory: the one object that turns the skin into controls. It holds the registry
// from control class key to creator, reads the string-table files ("StringTables.xml",
// "FrameworkStrings.xml") and the skin file ("Skins.xml") with expat into the skin model (control
// descriptors, looks, visual parts, colorizers, look lists and string tables), keeps the skins
// with the index of the current one, and creates controls from control descriptors.
//
// The reader never stops on doubtful input: a missing attribute, a name that refers to nothing or
// an unknown element is reported through the assertion logger and reading goes on; only a
// "SubControl" without "Class" or "Name" ends the parse. Named references are resolved when the
// referring element is read, so definitions come before their use.
//
// Everything here runs on the message thread (start-up, control creation, skin changes).
//
// Sources: ControlFactory.cpp (registry, creation, loading), ControlFactoryReader.cpp (the XML
// callbacks), ControlFactoryStrings.cpp (string tables and their locale fallback).

#include "QZFramework/ControlBase/Colorizer.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/ControlInterface.h"
#include "QZFramework/ControlBase/LookDescriptor.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/ControlBase/VisualPartDescriptor.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <cstring>
#include <map>

namespace QZ {

namespace ControlFactoryTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/ControlFactory";
constexpr const char* kBadSkinPath = "Runtime Error : Bad Resource Path :  : QZFramework/ControlBase/ControlFactory : Line 286";
constexpr const char* kBadAppStringsPath =
    "Runtime Error : Bad Resource Path :  : QZFramework/ControlBase/ControlFactory : Line 407";
constexpr const char* kBadFrameworkStringsPath =
    "Runtime Error : Bad Resource Path :  : QZFramework/ControlBase/ControlFactory : Line 478";
constexpr const char* kBadSubcontrol =
    "Runtime Error : Bad Subcontrol Element :  : QZFramework/ControlBase/ControlFactory : Line 1089";
constexpr const char* kNotRegisteredFormat = "%s not registered.\n";
// Assertion lines.
constexpr int kLineNoCreator = 197;              // CreateControl: no creator for the descriptor
constexpr int kLineRootNotFound = 224;           // CreateRootControl: no top-level descriptor of the name
constexpr int kLineUnregisteredInTree = 241;     // CreateRootControl: some class key had no creator
constexpr int kLineResourceUnreadable = 396;     // a string-table file cannot be opened or read
constexpr int kLineStringParseFailed = 431;      // a string-table file is not well-formed
constexpr int kLineNoLocaleMatched = 446;        // the application strings: no locale matched, 9 forced
constexpr int kLineNoFrameworkLocale = 492;      // the framework strings: no locale matched, 9 forced
constexpr int kLineMissingAttribute = 731;       // a required attribute is missing
constexpr int kLineUnknownElement = 760;         // a skin element outside the vocabulary
constexpr int kLineLookNotFound = 1264;          // a look list entry names no look
constexpr int kLinePartNotFound = 1377;          // a non-client part names no part
constexpr int kLineBadResizeType = 1461;         // ResizeType is none of the three keywords
constexpr int kLineNoCreateParamTable = 1690;    // a CreateParam outside a CreateParamList
constexpr int kLineCreateParamsWithoutControl = 1712; // a CreateParamList end tag with no current control
constexpr int kLineOutsideCurrentObject = 1730;  // an element whose current object does not exist
} // namespace ControlFactoryTexts

class LControlFactory : public virtual LRefCountedObject
{
public:
    // Byte-wise order of C texts.
    struct TextLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    // The attributes of one element, by name: the reader's own texts, valid during the callback.
    using AttributeMap = std::map<const char*, const char*, TextLess>;

    explicit LControlFactory(const String& applicationName);
    ~LControlFactory() override;

    // --- creator registry and control creation ---

    // Adds the pair; a key already registered keeps its first creator. Returns 0.
    QZRESULT RegisterCreator(const String& classKey, ControlCreator creator);
    // 0 with the registered creator. For an unregistered key: traces the key and " not
    // registered.", counts it in mUnregisteredCount, hands out the panel creator and returns 1.
    QZRESULT FindCreator(const String& classKey, ControlCreator& creator);
    // The creator handed out for unregistered class keys (the controls library installs the
    // panel's). Without one, such descriptors create nothing and are reported.
    void SetPanelCreator(ControlCreator creator) { mPanelCreator = creator; }
    // Runs the descriptor's creator (looked up and stored in the descriptor on first use) with the
    // parent. A descriptor that still has no creator is reported and gives an empty control.
    void CreateControl(RCPtr<IControl>& control, const RCPtr<LControlDescriptor>& descriptor, IControl* parent);
    // The last top-level descriptor of the current skin with the name, or an empty pointer.
    RCPtr<LControlDescriptor> FindControlDescriptor(const String& name) const;
    // Creates the named top-level control (made visible in the shared descriptor) and gives it the
    // root window. Reports a missing descriptor (empty result) and unregistered classes in its tree.
    void CreateRootControl(RCPtr<IControl>& control, const String& name, LRootWindow* rootWindow);
    // The control's ApplyDescriptor with the current skin's top-level descriptor of its name;
    // 0x80000008 without control or descriptor.
    QZRESULT ApplyDescriptorTo(const RCPtr<IControl>& control);
    // From the current skin root's skin descriptor: a non-empty name, a size of 1 or more and a
    // style other than -1 are copied. 0 when one was copied, 1 when none was.
    QZRESULT GetCurrentSkinFont(String& fontName, float& fontSize, std::int32_t& fontStyle) const;

    // --- loading ---

    // "::" names built-in resources (refused by the loads); otherwise loads folder/"StringTables.xml"
    // and folder/"FrameworkStrings.xml", then, when that did not fail, folder/"Skins.xml".
    QZRESULT LoadResources(const String& resourceFolder, std::int32_t localeId);
    // The skin file: 0, or 0x80000008 when it cannot be read or parsed (what was read stays).
    QZRESULT LoadSkins(const String& path);
    // Both string-table files with the locale fallback. 0; 0x80000008 when a file cannot be read.
    QZRESULT LoadStringTables(const String& applicationPath, const String& frameworkPath, std::int32_t localeId);
    // One parse of the buffer in the current mode; length 0 means a zero-terminated text.
    // 0, or 0x80000008 (expat's error text and line kept) on a syntax error or a reader exception.
    QZRESULT ParseXml(const char* buffer, std::uint32_t length);
    // One string-table pass over the buffer for the locale (what LoadStringTables runs per file
    // and locale): the count of matched Locale elements.
    std::int32_t ParseStrings(const String& buffer, std::int32_t localeId);

    // --- string tables ---

    // New copies of the tables "Framework", "|" + application name, and owner + "|" + name (owner:
    // the parent's descriptor's class key, or the application name without parent); empty when
    // there is no such table.
    RCPtr<LStringTable> GetFrameworkStringTable() const;
    RCPtr<LStringTable> GetApplicationStringTable() const;
    RCPtr<LStringTable> GetControlStringTable(const IControl* parent, const String& controlName) const;

    // --- the XML callbacks (installed as expat's handlers) ---

    void OnStartElement(const char* name, const AttributeMap& attributes);
    void OnEndElement(const char* name);
    void OnCharacterData(const char* text, int length);

    // The value text of the attribute, or null when the element does not have it.
    static const char* FindAttribute(const AttributeMap& attributes, const char* name);
    static bool ReadTextAttribute(const AttributeMap& attributes, const char* name, String& value);
    static bool ReadIntAttribute(const AttributeMap& attributes, const char* name, std::int32_t& value);
    static bool ReadRealAttribute(const AttributeMap& attributes, const char* name, float& value);
    static bool ReadBoolAttribute(const AttributeMap& attributes, const char* name, bool& value);
    // The decimal form (Z_Order, TabStop, Index, the ...Abs placements).
    static bool ReadDecimalAttribute(const AttributeMap& attributes, const char* name, std::int32_t& value);
    // The integer form of a text: "0x" and at most four hexadecimal digits, else atoi.
    static std::int32_t ParseInteger(const char* text);

    // --- the model ---

    const String& GetApplicationName() const { return mApplicationName; }
    std::int32_t GetLocaleId() const { return mLocaleId; }
    bool IsRequestedLocale() const { return mRequestedLocale; }
    const String& GetResourceFolder() const { return mResourceFolder; }
    const RCPtrArray<LControlDescriptor, 1u, 0u>& GetSkins() const { return mSkins; }
    std::int32_t GetCurrentSkinIndex() const { return mCurrentSkinIndex; }
    void SetCurrentSkinIndex(std::int32_t index) { mCurrentSkinIndex = index; }
    // The root of the current skin; empty when the index names no skin.
    RCPtr<LControlDescriptor> GetCurrentSkinRoot() const;
    const std::map<String, StringMap, StringByteLess>& GetStringTables() const { return mStringTables; }
    RCPtr<LColorizer> FindColorizer(const String& name) const;
    // Found: true, with an empty descriptor for a part that has neither image nor colorizer.
    bool FindVisualPart(const String& name, RCPtr<LVisualPartDescriptor>& part) const;
    RCPtr<LLookDescriptor> FindLook(const String& name) const;
    RCPtr<LookList> FindLookList(const String& name) const;
    const StringMap& GetFontTranslations() const { return mFontTranslations; }
    // The last XML error (empty text and line 0 until a parse fails).
    const String& GetLastXmlError() const { return mLastXmlError; }
    std::int32_t GetLastXmlErrorLine() const { return mLastXmlErrorLine; }

    // Class-key lookups that found no creator since CreateRootControl last reset it.
    std::int32_t mUnregisteredCount = 0;

private:
    // The SubControl font attributes kept for the Skin element inside it.
    struct KeptFont
    {
        bool mInheritsFromParent = false;
        bool mSizeIsRelative = false;
        String mName;
        float mSize = 0.0f;
        std::int32_t mStyle = -1;
    };

    // Whether the path names a built-in resource ("::..."), which this build does not have.
    static bool IsBuiltInPath(const String& path);
    // Reads the file whole into buffer: false when it cannot be opened or read.
    static bool ReadWholeFile(const String& path, String& buffer);
    void ResetSkinMode();

    void OnStringTableElement(const char* name, const AttributeMap& attributes);
    void OnSkinElement(const char* name, const AttributeMap& attributes);
    void StartTopLevelSkin(const AttributeMap& attributes);
    void StartControlSkin(const AttributeMap& attributes);
    void StartFontXLat(const AttributeMap& attributes);
    void StartSubControl(const AttributeMap& attributes);
    void ReadPlacement(const AttributeMap& attributes, LLayoutDescriptor& layout, bool underSkinRoot);
    void StartLookList(const AttributeMap& attributes);
    void StartLookEntry(const AttributeMap& attributes);
    void StartLookDefinition(const AttributeMap& attributes);
    void StartClientPart(const AttributeMap& attributes);
    void StartTextProperties(const AttributeMap& attributes);
    void StartNonClientPart(const AttributeMap& attributes);
    void StartPart(const AttributeMap& attributes);
    void StartColorizer(const AttributeMap& attributes);
    // Reports a missing required attribute and answers whether it was present.
    bool Require(bool present) const;

    String mApplicationName;
    std::int32_t mLocaleId = 0;
    bool mRequestedLocale = false;
    String mResourceFolder;
    RCPtrArray<LControlDescriptor, 1u, 0u> mSkins;
    std::int32_t mCurrentSkinIndex = 0;
    std::map<String, ControlCreator, StringByteLess> mCreators;
    ControlCreator mPanelCreator = nullptr;
    std::map<String, StringMap, StringByteLess> mStringTables;

    // Parse state.
    bool mSkipFirstElement = false;
    bool mStringTableMode = false;
    bool mInCreateParam = false;
    StringMap* mCurrentStringTable = nullptr;
    String* mCollectedValue = nullptr; // the value collecting character data; null when not collecting
    String mCurrentId;
    std::int32_t mMatchCount = 0;
    std::int32_t mLoadingLocale = 0;
    RCPtr<LControlDescriptor> mCurrentDescriptor;
    RCPtr<LLookDescriptor> mCurrentLook;
    RCPtr<LookList> mCurrentLookList;
    RCPtr<LStringTable> mCurrentCreateParams;
    String mCreateParamValue; // the current CreateParam's text, gathered until its end tag
    std::int32_t mNonClientCounter = -1;
    bool mInColorizers = false;
    bool mInParts = false;
    bool mInLooks = false;
    bool mInSkins = false;
    KeptFont mKeptFont;
    StringMap mFontTranslations;
    std::int32_t mFontLocale = -1;
    bool mHasFontLocale = false;

    // The model's registries: the first record of a name stays.
    std::map<String, RCPtr<LColorizer>, StringByteLess> mColorizers;
    std::map<String, RCPtr<LVisualPartDescriptor>, StringByteLess> mVisualParts;
    std::map<String, RCPtr<LLookDescriptor>, StringByteLess> mLooks;
    std::map<String, RCPtr<LookList>, StringByteLess> mLookLists;

    String mLastXmlError;
    std::int32_t mLastXmlErrorLine = 0;
};

} // namespace QZ
