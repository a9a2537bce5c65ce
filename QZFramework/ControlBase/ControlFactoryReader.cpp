// The skin and string-table reader: the control factory's three XML callbacks and the attribute
// readers they use. The element vocabulary, the value forms and the defaults are those of the
// resource files; doubtful input is reported through the assertion logger and reading goes on.
#include "QZFramework/ControlBase/ControlFactory.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <cstdlib>
#include <cstring>

namespace QZ {

using namespace ControlFactoryTexts;

namespace {

// Keyword values of the files.
constexpr const char* kTrue = "True";
constexpr const char* kLinearGradient = "LinearGradient";
constexpr const char* kRadialGradient = "RadialGradient";
constexpr const char* kReferenceParent = "Parent";
constexpr const char* kReferenceScreen = "Screen";
constexpr const char* kReferenceClient = "Client";
constexpr const char* kReferenceActiveWindow = "Active Window";
constexpr const char* kReferenceSelf = "Self";
// ParseInteger reads at most this many digits after "0x", so hexadecimal values stop at 0xFFFF
// (65535) and any further digits are ignored.
constexpr int kMaxHexDigits = 4;

// One keyword text and the descriptor constant it stands for; FindKeyword searches the tables
// below in order, matching exactly and with case.
struct Keyword
{
    const char* text;
    std::int32_t value;
};
constexpr Keyword kResizeTypes[] = {
    {"Stretch", LVisualPartDescriptor::kStretch},
    {"Tile", LVisualPartDescriptor::kTile},
    {"Center", LVisualPartDescriptor::kCenter},
};
constexpr Keyword kOverflowXTypes[] = {
    {"Clip", LLayoutDescriptor::kOverflowClip},
    {"Expand", LLayoutDescriptor::kOverflowExpand},
    {"Wrap", LLayoutDescriptor::kOverflowWrap},
};
// Vertical overflow has no Wrap entry, so TextOverflowYType="Wrap" matches nothing and the layout
// keeps whatever value it already held.
constexpr Keyword kOverflowYTypes[] = {
    {"Clip", LLayoutDescriptor::kOverflowClip},
    {"Expand", LLayoutDescriptor::kOverflowExpand},
};

// Exact byte comparison through strcmp: case matters, so "true" is not "True", and both pointers
// must be non-null.
bool Is(const char* text, const char* keyword)
{
    return std::strcmp(text, keyword) == 0;
}

bool Is(const String& text, const char* keyword)
{
    return Is(text.GetCString(), keyword);
}

// The value of the keyword that the text is; false (value unchanged) for any other text.
template <std::size_t N>
bool FindKeyword(const String& text, const Keyword (&keywords)[N], std::int32_t& value)
{
    for (const Keyword& keyword : keywords)
    {
        if (Is(text, keyword.text))
        {
            value = keyword.value;
            return true;
        }
    }
    return false;
}

// The attribute names of one axis of a SubControl's placement.
struct AxisAttributes
{
    const char* anchor;
    const char* isDocked;
    const char* positionToControl;
    const char* positionRel;
    const char* positionAbs;
    const char* sizeToControl;
    const char* sizeRel;
    const char* sizeAbs;
    const char* minSizeToControl;
    const char* minSizeRel;
    const char* minSizeAbs;
    const char* maxSizeToControl;
    const char* maxSizeRel;
    const char* maxSizeAbs;
};
// Index 0 holds the X names and index 1 the Y names. ReadPlacement walks both with one loop, so
// each row must list its names in the field order of AxisAttributes.
constexpr AxisAttributes kAxes[2] = {
    {"XPlacementAnchor", "XIsDocked", "XPositionToControl", "XPositionRel", "XPositionAbs", "XSizeToControl",
     "XSizeRel", "XSizeAbs", "XMinSizeToControl", "XMinSizeRel", "XMinSizeAbs", "XMaxSizeToControl", "XMaxSizeRel",
     "XMaxSizeAbs"},
    {"YPlacementAnchor", "YIsDocked", "YPositionToControl", "YPositionRel", "YPositionAbs", "YSizeToControl",
     "YSizeRel", "YSizeAbs", "YMinSizeToControl", "YMinSizeRel", "YMinSizeAbs", "YMaxSizeToControl", "YMaxSizeRel",
     "YMaxSizeAbs"},
};

// Maps a positionToControl text to a reference kind. Parent and Screen give the same result, as do
// Client and Active Window. Any other text is taken as a control name: "OkButton" yields
// kPositionControl, and ReadPlacement then stores the name.
std::int32_t PositionReference(const String& text)
{
    if (Is(text, kReferenceParent) || Is(text, kReferenceScreen))
        return LLayoutDescriptor::kPositionParent;
    if (Is(text, kReferenceClient) || Is(text, kReferenceActiveWindow))
        return LLayoutDescriptor::kPositionClient;
    return LLayoutDescriptor::kPositionControl;
}

// The same mapping for sizes, with Self as one more keyword. Self is not recognised for positions,
// where it would be stored as a control name.
std::int32_t SizeReference(const String& text)
{
    if (Is(text, kReferenceParent) || Is(text, kReferenceScreen))
        return LLayoutDescriptor::kSizeParent;
    if (Is(text, kReferenceClient) || Is(text, kReferenceActiveWindow))
        return LLayoutDescriptor::kSizeClient;
    if (Is(text, kReferenceSelf))
        return LLayoutDescriptor::kSizeSelf;
    return LLayoutDescriptor::kSizeControl;
}

// Parsing is left entirely to Color::FromString. The return value reports only whether the
// attribute is present, not whether its text is a valid color.
bool ReadColorAttribute(const LControlFactory::AttributeMap& attributes, const char* name, Color& value)
{
    const char* text = LControlFactory::FindAttribute(attributes, name);
    if (text == nullptr)
        return false;
    value.FromString(text);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Attribute readers

const char* LControlFactory::FindAttribute(const AttributeMap& attributes, const char* name)
{
    // A missing attribute comes back as null rather than as an empty string, which is how every
    // Read...Attribute tells an absent attribute from a present but empty one.
    const auto found = attributes.find(name);
    return found != attributes.end() ? found->second : nullptr;
}

bool LControlFactory::ReadTextAttribute(const AttributeMap& attributes, const char* name, String& value)
{
    const char* text = FindAttribute(attributes, name);
    if (text == nullptr)
        return false;
    value = text;
    return true;
}

// Reads either a lowercase "0x" hexadecimal of up to four digits or a base-10 integer: "0x1F"
// gives 31, "0x12345" gives 0x1234 = 4660, "0x" alone gives 0, and "42" gives 42. The text must
// not be null.
std::int32_t LControlFactory::ParseInteger(const char* text)
{
    if (text[0] == '0' && text[1] == 'x')
    {
        std::int32_t value = 0;
        for (int i = 0; i < kMaxHexDigits; ++i)
        {
            const char c = text[2 + i];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            // The digit loop stops at the first character that is not hexadecimal, so "0x1G" gives
            // 1.
            value = value * 16 + digit;
        }
        return value;
    }
    // strtol stops at the first non-digit and gives 0 when there are no digits, so "12px" reads as
    // 12 and "abc" as 0.
    return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

// Accepts both the hexadecimal and the decimal form. ReadDecimalAttribute is used where only
// decimal is read, and there "0x10" gives 0.
bool LControlFactory::ReadIntAttribute(const AttributeMap& attributes, const char* name, std::int32_t& value)
{
    const char* text = FindAttribute(attributes, name);
    if (text == nullptr)
        return false;
    value = ParseInteger(text);
    return true;
}

bool LControlFactory::ReadDecimalAttribute(const AttributeMap& attributes, const char* name, std::int32_t& value)
{
    const char* text = FindAttribute(attributes, name);
    if (text == nullptr)
        return false;
    value = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    return true;
}

bool LControlFactory::ReadRealAttribute(const AttributeMap& attributes, const char* name, float& value)
{
    const char* text = FindAttribute(attributes, name);
    if (text == nullptr)
        return false;
    // atof gives 0 for unparsable text, so a present but malformed real still counts as read and
    // sets the value to 0.
    value = static_cast<float>(std::atof(text));
    return true;
}

bool LControlFactory::ReadBoolAttribute(const AttributeMap& attributes, const char* name, bool& value)
{
    const char* text = FindAttribute(attributes, name);
    if (text == nullptr)
        return false;
    // Only the exact text True gives true. "true", "1" or "Yes" all give false, while the
    // attribute still counts as present.
    value = std::strcmp(text, kTrue) == 0;
    return true;
}

// Takes the presence result of a read, logs the missing-attribute assertion when it is false, and
// returns it unchanged. Callers can therefore log and branch in one expression.
bool LControlFactory::Require(bool present) const
{
    if (!present)
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineMissingAttribute);
    return present;
}

// ---------------------------------------------------------------------------------------------
// Model lookups

RCPtr<LColorizer> LControlFactory::FindColorizer(const String& name) const
{
    // An unknown name yields an empty pointer instead of failing; each caller tests the pointer
    // and decides whether to log.
    const auto found = mColorizers.find(name);
    return found != mColorizers.end() ? found->second : RCPtr<LColorizer>();
}

// Unlike the other lookups, this one reports presence separately. StartPart can register a part
// with an empty pointer, so a true result may come with a null part.
bool LControlFactory::FindVisualPart(const String& name, RCPtr<LVisualPartDescriptor>& part) const
{
    const auto found = mVisualParts.find(name);
    if (found == mVisualParts.end())
        return false;
    part = found->second;
    return true;
}

RCPtr<LLookDescriptor> LControlFactory::FindLook(const String& name) const
{
    const auto found = mLooks.find(name);
    return found != mLooks.end() ? found->second : RCPtr<LLookDescriptor>();
}

RCPtr<LookList> LControlFactory::FindLookList(const String& name) const
{
    const auto found = mLookLists.find(name);
    return found != mLookLists.end() ? found->second : RCPtr<LookList>();
}

// ---------------------------------------------------------------------------------------------
// The three callbacks

void LControlFactory::OnStartElement(const char* name, const AttributeMap& attributes)
{
    // The first element seen while the flag is set is consumed without any processing; the flag is
    // cleared so this happens only once.
    if (mSkipFirstElement)
    {
        mSkipFirstElement = false;
        return;
    }
    // Application is handled in both modes, before the mode dispatch. A missing Name clears the
    // name instead of keeping an older one. The name becomes the name of every top-level skin root
    // built afterwards.
    if (Is(name, "Application"))
    {
        if (!Require(ReadTextAttribute(attributes, "Name", mApplicationName)))
            mApplicationName.Empty();
        return;
    }
    if (mStringTableMode)
        OnStringTableElement(name, attributes);
    else
        OnSkinElement(name, attributes);
}

void LControlFactory::OnEndElement(const char* name)
{
    // Any closing tag in string-table mode stops text collection. Only text that sits directly
    // inside a matching Locale, before the first end tag after it, is stored.
    if (mStringTableMode)
    {
        mCollectedValue = nullptr;
        return;
    }
    if (Is(name, "SubControl"))
    {
        if (mCurrentDescriptor)
        {
            // Children are sorted once the element closes, after all of them have been appended.
            // The parent then becomes current again, so nested SubControls climb back one level
            // per end tag.
            mCurrentDescriptor->SortSubControls();
            mCurrentDescriptor = RCPtr<LControlDescriptor>(mCurrentDescriptor->mParent);
        }
    }
    else if (Is(name, "Skin"))
    {
        // The end of a top-level skin; a Skin inside a SubControl changes nothing.
        if (mCurrentDescriptor && mCurrentDescriptor->mParent == nullptr &&
            Is(mCurrentDescriptor->mClassKey, LControlDescriptor::kSkinRootClassKey))
            mCurrentDescriptor = nullptr;
    }
    else if (Is(name, "Skins"))
    {
        mInSkins = false;
    }
    else if (Is(name, "Looks"))
    {
        // mInLooks is what makes a Look element define a look rather than fill a look list, so it
        // must be cleared here.
        mInLooks = false;
    }
    else if (Is(name, "Parts"))
    {
        mInParts = false;
    }
    else if (Is(name, "Colorizers"))
    {
        mInColorizers = false;
    }
    else if (Is(name, "CreateParamList"))
    {
        // The finished table goes to the control that is current when the list closes. With no
        // current control, the table is dropped after logging.
        if (mCurrentDescriptor)
            mCurrentDescriptor->mCreateParams = mCurrentCreateParams;
        else
            LogAssertion(ControlFactoryTexts::kSourcePath, kLineCreateParamsWithoutControl);
    }
    else if (Is(name, "CreateParam") && mInCreateParam)
    {
        // The whole text, gathered across expat's pieces (it splits at entities and line ends).
        mInCreateParam = false;
        if (!mCurrentCreateParams)
            LogAssertion(ControlFactoryTexts::kSourcePath, kLineNoCreateParamTable);
        else
            mCurrentCreateParams->SetString(mCurrentId, mCreateParamValue);
        // Cleared after every CreateParam, so the next one starts from empty text even when no
        // table received this one.
        mCreateParamValue.Empty();
    }
}

void LControlFactory::OnCharacterData(const char* text, int length)
{
    if (length <= 0)
        return;
    // Text goes to the current Locale's string in string-table mode and to the pending CreateParam
    // in skin mode. Everywhere else it is dropped, including whitespace between elements.
    String* value = mStringTableMode ? mCollectedValue : (mInCreateParam ? &mCreateParamValue : nullptr);
    if (value != nullptr)
        value->Insert(value->GetLength(), text, static_cast<std::uint32_t>(length));
}

// ---------------------------------------------------------------------------------------------
// String-table mode

void LControlFactory::OnStringTableElement(const char* name, const AttributeMap& attributes)
{
    if (Is(name, "StringTable"))
    {
        String id;
        // operator[] creates an empty table for a new ID and reuses the existing one for a
        // repeated ID, so two StringTable elements with the same ID merge. Without an ID, every
        // Locale up to the next StringTable is rejected below.
        mCurrentStringTable = Require(ReadTextAttribute(attributes, "ID", id)) ? &mStringTables[id] : nullptr;
    }
    else if (Is(name, "String"))
    {
        // Cleared first so that a String without an ID cannot inherit the previous one; an empty
        // ID makes its Locale entries fail the check below.
        mCurrentId.Empty();
        Require(ReadTextAttribute(attributes, "ID", mCurrentId));
    }
    else if (Is(name, "Locale"))
    {
        std::int32_t lcid = 0;
        // Locales of other languages are skipped without logging. LCID goes through ParseInteger,
        // so with mLoadingLocale 1033 the text "0x409" also matches, since 4 × 256 + 9 = 1033.
        if (!Require(ReadIntAttribute(attributes, "LCID", lcid)) || lcid != mLoadingLocale)
            return;
        if (mCurrentStringTable == nullptr || mCurrentId.IsEmpty())
        {
            LogAssertion(ControlFactoryTexts::kSourcePath, kLineOutsideCurrentObject);
            return;
        }
        // Counts the accepted Locale entries, whatever text they turn out to hold.
        ++mMatchCount;
        // The entry is created here if missing. Character data is then appended until the next end
        // tag, so text already held under the same ID is extended, not replaced.
        mCollectedValue = &(*mCurrentStringTable)[mCurrentId];
    }
}

// ---------------------------------------------------------------------------------------------
// Skin mode

void LControlFactory::OnSkinElement(const char* name, const AttributeMap& attributes)
{
    if (Is(name, "Skins"))
        mInSkins = true;
    else if (Is(name, "Skin"))
        mCurrentDescriptor ? StartControlSkin(attributes) : StartTopLevelSkin(attributes);
    else if (Is(name, "FontLocale"))
        mHasFontLocale = ReadIntAttribute(attributes, "LCID", mFontLocale);
    else if (Is(name, "FontXLat"))
        StartFontXLat(attributes);
    else if (Is(name, "SubControl"))
        StartSubControl(attributes);
    else if (Is(name, "CreateParamList"))
        mCurrentCreateParams = new LStringTable();
    else if (Is(name, "CreateParam"))
    {
        mCurrentId.Empty();
        Require(ReadTextAttribute(attributes, "ID", mCurrentId));
        // From here, character data collects into mCreateParamValue until the CreateParam end tag
        // stores it under mCurrentId.
        mInCreateParam = true;
        mCreateParamValue.Empty();
    }
    else if (Is(name, "LookList"))
        StartLookList(attributes);
    else if (Is(name, "LookLists"))
        mCurrentDescriptor = nullptr;
    else if (Is(name, "Look"))
        mInLooks ? StartLookDefinition(attributes) : StartLookEntry(attributes);
    else if (Is(name, "Looks"))
        mInLooks = true;
    else if (Is(name, "ClientPart"))
        StartClientPart(attributes);
    else if (Is(name, "TextProperties"))
        StartTextProperties(attributes);
    else if (Is(name, "NonClientParts"))
        mNonClientCounter = -1;
    else if (Is(name, "NonClientPart"))
        StartNonClientPart(attributes);
    else if (Is(name, "Parts"))
        mInParts = true;
    else if (Is(name, "Part"))
        StartPart(attributes);
    else if (Is(name, "Colorizers"))
        mInColorizers = true;
    else if (Is(name, "Colorizer"))
        StartColorizer(attributes);
    else
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineUnknownElement);
}

// Builds the root of a new skin: a descriptor with the skin-root class key, named after the
// application and without a parent. It is appended to mSkins and becomes current, so the
// SubControls that follow hang below it.
void LControlFactory::StartTopLevelSkin(const AttributeMap& attributes)
{
    RCPtr<LControlDescriptor> root(
        new LControlDescriptor(String(LControlDescriptor::kSkinRootClassKey), mApplicationName, nullptr));
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor());
    Require(ReadTextAttribute(attributes, "Name", skin->mName));
    // The font attributes are optional; each absent one keeps LSkinDescriptor's default.
    ReadTextAttribute(attributes, "FontName", skin->mFontName);
    ReadRealAttribute(attributes, "FontSize", skin->mFontSize);
    ReadIntAttribute(attributes, "FontStyle", skin->mFontStyle);
    root->mSkinDescriptor = skin;
    mSkins.Append(root);
    mCurrentDescriptor = root;
    // Translations belong to one skin; FontXLat elements of the new skin refill the table.
    mFontTranslations.clear();
}

// Handles a Skin inside a SubControl. The font values come from mKeptFont, which StartSubControl
// filled from the current SubControl element, so this depends on the Skin being that SubControl's
// child.
void LControlFactory::StartControlSkin(const AttributeMap& attributes)
{
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor());
    Require(ReadTextAttribute(attributes, "Name", skin->mName));
    const auto translated = mFontTranslations.find(mKeptFont.mName);
    // A font name with a registered translation is replaced: with a translation from "FontA" to
    // "FontB", a kept name "FontA" becomes "FontB", and any other name is kept as written.
    skin->mFontName = translated != mFontTranslations.end() ? translated->second : mKeptFont.mName;
    skin->mFontSize = mKeptFont.mSize;
    skin->mFontStyle = mKeptFont.mStyle;
    skin->mFontInheritsFromParent = mKeptFont.mInheritsFromParent;
    skin->mFontSizeIsRelative = mKeptFont.mSizeIsRelative;
    String lookList;
    if (ReadTextAttribute(attributes, "LookList", lookList))
        skin->mLookList = FindLookList(lookList);
    // Replaces any skin the control already had.
    mCurrentDescriptor->mSkinDescriptor = skin;
}

void LControlFactory::StartFontXLat(const AttributeMap& attributes)
{
    // A FontXLat before any FontLocale matches no locale.
    if (!mHasFontLocale || mFontLocale != mLocaleId)
        return;
    String name;
    String translation;
    if (!Require(ReadTextAttribute(attributes, "Name", name)) ||
        !Require(ReadTextAttribute(attributes, "XLat", translation)))
        return;
    // emplace keeps the first translation registered for a name.
    mFontTranslations.emplace(name, translation);
    // A translation that arrives after a skin's font was set is applied to that skin too, such as
    // the top-level skin created just before.
    if (mCurrentDescriptor && mCurrentDescriptor->mSkinDescriptor &&
        mCurrentDescriptor->mSkinDescriptor->mFontName == name)
        mCurrentDescriptor->mSkinDescriptor->mFontName = translation;
}

void LControlFactory::StartSubControl(const AttributeMap& attributes)
{
    String classKey;
    String name;
    // A SubControl without Class or Name is the one case here that aborts reading with an
    // exception instead of logging.
    if (!ReadTextAttribute(attributes, "Class", classKey) || !ReadTextAttribute(attributes, "Name", name))
        ThrowRuntimeError(kBadSubcontrol);
    if (!mCurrentDescriptor)
    {
        LogAssertion(
            ControlFactoryTexts::kSourcePath, kLineOutsideCurrentObject); // a SubControl before any Skin
        return;
    }
    // The new control keeps a raw pointer back to its parent, while the parent holds the new
    // control in mSubControls.
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(classKey, name, mCurrentDescriptor.Get()));
    mCurrentDescriptor->mSubControls.Append(descriptor);
    // Taken before the switch below because it describes the parent. Direct children of the skin
    // root skip TabStop and IsVisible.
    const bool underSkinRoot = Is(mCurrentDescriptor->mClassKey, LControlDescriptor::kSkinRootClassKey);
    mCurrentDescriptor = descriptor;
    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    descriptor->mLayoutDescriptor = layout;
    ReadPlacement(attributes, *layout, underSkinRoot);

    // The font settings are reset for each SubControl, so a control without font attributes does
    // not inherit the previous control's; StartControlSkin reads them later.
    mKeptFont = KeptFont();
    ReadBoolAttribute(attributes, "FontInheritsFromParent", mKeptFont.mInheritsFromParent);
    ReadTextAttribute(attributes, "FontName", mKeptFont.mName);
    if (ReadRealAttribute(attributes, "FontSize", mKeptFont.mSize))
        ReadBoolAttribute(attributes, "FontSizeIsRelative", mKeptFont.mSizeIsRelative);
    ReadIntAttribute(attributes, "FontStyle", mKeptFont.mStyle);
}

void LControlFactory::ReadPlacement(const AttributeMap& attributes, LLayoutDescriptor& layout, bool underSkinRoot)
{
    // Most placement attributes are expected. Each missing one is logged, reading goes on, and the
    // layout keeps its default for it.
    Require(ReadBoolAttribute(attributes, "ClipToParent", layout.mClipToParent));
    Require(ReadDecimalAttribute(attributes, "Z_Order", layout.mZOrder));
    if (!underSkinRoot)
        Require(ReadDecimalAttribute(attributes, "TabStop", layout.mTabStop));
    Require(ReadIntAttribute(attributes, "LayoutOrder", layout.mLayoutOrder));
    if (!underSkinRoot)
        Require(ReadBoolAttribute(attributes, "IsVisible", layout.mIsVisible));
    String text;
    // Shared temporaries. A value is copied into a spec only when its read succeeded, so a missing
    // attribute never picks up a value left over from an earlier one.
    std::int32_t decimal = 0;
    for (int axis = 0; axis < 2; ++axis)
    {
        const AxisAttributes& names = kAxes[axis];
        LLayoutDescriptor::PositionSpec& position = layout.mPosition[axis];
        Require(ReadRealAttribute(attributes, names.anchor, position.mAnchor));
        Require(ReadBoolAttribute(attributes, names.isDocked, position.mIsDocked));
        if (Require(ReadTextAttribute(attributes, names.positionToControl, text)))
        {
            position.mReference = PositionReference(text);
            // Only a control reference keeps a name; a keyword leaves mReferenceName as it was.
            if (position.mReference == LLayoutDescriptor::kPositionControl)
                position.mReferenceName = text;
        }
        Require(ReadRealAttribute(attributes, names.positionRel, position.mRel));
        if (Require(ReadDecimalAttribute(attributes, names.positionAbs, decimal)))
            position.mAbs = decimal;

        LLayoutDescriptor::SizeSpec& size = layout.mSize[axis];
        if (Require(ReadTextAttribute(attributes, names.sizeToControl, text)))
        {
            size.mReference = SizeReference(text);
            if (size.mReference == LLayoutDescriptor::kSizeControl)
                size.mReferenceName = text;
        }
        Require(ReadRealAttribute(attributes, names.sizeRel, size.mRel));
        if (Require(ReadDecimalAttribute(attributes, names.sizeAbs, decimal)))
            size.mAbs = decimal;

        // Row 0 is the minimum and row 1 the maximum; the columns are reference, Rel and Abs,
        // matching limits[] below.
        const char* const limitNames[2][3] = {{names.minSizeToControl, names.minSizeRel, names.minSizeAbs},
                                              {names.maxSizeToControl, names.maxSizeRel, names.maxSizeAbs}};
        LLayoutDescriptor::LimitSpec* const limits[2] = {&layout.mMinSize[axis], &layout.mMaxSize[axis]};
        for (int which = 0; which < 2; ++which)
        {
            LLayoutDescriptor::LimitSpec& limit = *limits[which];
            if (Require(ReadTextAttribute(attributes, limitNames[which][0], text)))
            {
                // Limits know only Self or a named control, so "Parent" or "Client" here is stored
                // as a control name.
                const bool self = Is(text, kReferenceSelf);
                limit.mReference = self ? LLayoutDescriptor::kLimitSelf : LLayoutDescriptor::kLimitNamed;
                limit.mReferenceName = self ? String() : text;
            }
            Require(ReadRealAttribute(attributes, limitNames[which][1], limit.mRel));
            if (Require(ReadDecimalAttribute(attributes, limitNames[which][2], decimal)))
                limit.mAbs = decimal;
        }
    }
    Require(ReadTextAttribute(attributes, "TextDecoration", layout.mTextDecoration));
    // The overflow types are optional; an unknown keyword leaves the layout's value unchanged.
    if (ReadTextAttribute(attributes, "TextOverflowXType", text))
        FindKeyword(text, kOverflowXTypes, layout.mTextOverflowXType);
    if (ReadTextAttribute(attributes, "TextOverflowYType", text))
        FindKeyword(text, kOverflowYTypes, layout.mTextOverflowYType);
}

void LControlFactory::StartLookList(const AttributeMap& attributes)
{
    String name;
    std::int32_t count = 0;
    // Both reads happen before any check, so every missing attribute is logged.
    const bool hasName = Require(ReadTextAttribute(attributes, "Name", name));
    const bool hasCount = Require(ReadIntAttribute(attributes, "NumLooks", count));
    // Reset first so that the entries following a rejected or duplicate list have no list to fill.
    mCurrentLookList = nullptr;
    if (!hasName || !hasCount)
        return;
    LSkinDescriptor* skin = nullptr;
    // Outside LookLists, the list goes to the current control's skin. Inside LookLists,
    // mCurrentDescriptor is null and the list is only registered.
    if (mCurrentDescriptor)
    {
        skin = mCurrentDescriptor->mSkinDescriptor.Get();
        if (skin == nullptr)
            LogAssertion(ControlFactoryTexts::kSourcePath,
                kLineOutsideCurrentObject); // a LookList in a control without Skin
    }
    RCPtr<LookList> existing = FindLookList(name);
    if (existing)
    {
        if (skin != nullptr)
            skin->mLookList = existing;
        return; // the entries that follow belong to the first list of the name: ignored
    }
    // A zero or negative NumLooks gives an empty list, and every entry of it then fails the index
    // check.
    RCPtr<LookList> list(new LookList(count > 0 ? static_cast<std::uint32_t>(count) : 0u));
    list->mName = name;
    mLookLists.emplace(name, list);
    mCurrentLookList = list;
    if (skin != nullptr)
        skin->mLookList = list;
}

void LControlFactory::StartLookEntry(const AttributeMap& attributes)
{
    String name;
    std::int32_t index = 0;
    const bool hasName = Require(ReadTextAttribute(attributes, "Name", name));
    const bool hasIndex = Require(ReadDecimalAttribute(attributes, "Index", index));
    if (!mCurrentLookList || !hasName || !hasIndex)
        return;
    const RCPtr<LLookDescriptor> look = FindLook(name);
    // An unknown look is logged, but its slot is still assigned below, with an empty pointer.
    if (!look)
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineLookNotFound);
    // Valid indices run from 0 to NumLooks - 1: with NumLooks 3, Index 3 is rejected.
    if (index < 0 || static_cast<std::uint32_t>(index) >= mCurrentLookList->GetCount())
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineOutsideCurrentObject);
        return;
    }
    (*mCurrentLookList)[static_cast<std::uint32_t>(index)] = look;
}

void LControlFactory::StartLookDefinition(const AttributeMap& attributes)
{
    String name;
    const bool hasName = Require(ReadTextAttribute(attributes, "Name", name));
    // The current look is replaced even without a Name. The ClientPart, TextProperties and
    // NonClientPart elements that follow then fill this unregistered look instead of the previous
    // one.
    mCurrentLook = new LLookDescriptor(name);
    // A duplicate name still becomes the current look and receives its parts, but FindLook never
    // returns it.
    if (hasName)
        mLooks.emplace(name, mCurrentLook); // a taken name keeps its first look
}

void LControlFactory::StartClientPart(const AttributeMap& attributes)
{
    String name;
    std::int32_t offsets[4] = {0, 0, 0, 0};
    // Each Require runs before its && test, so all five missing attributes are logged, not just
    // the first.
    bool complete = Require(ReadTextAttribute(attributes, "Name", name));
    complete = Require(ReadIntAttribute(attributes, "OffsetLeft", offsets[0])) && complete;
    complete = Require(ReadIntAttribute(attributes, "OffsetTop", offsets[1])) && complete;
    complete = Require(ReadIntAttribute(attributes, "OffsetRight", offsets[2])) && complete;
    complete = Require(ReadIntAttribute(attributes, "OffsetBottom", offsets[3])) && complete;
    if (!mCurrentLook)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineOutsideCurrentObject);
        return;
    }
    RCPtr<LVisualPartDescriptor> part;
    if (!complete || !FindVisualPart(name, part))
    {
        // Missing attributes were already logged above; only a complete element whose part name is
        // unknown is reported here.
        if (complete)
            LogAssertion(ControlFactoryTexts::kSourcePath, kLinePartNotFound);
        return;
    }
    // Docked on all four edges with the four offsets, and with neither a fixed width nor a fixed
    // height.
    mCurrentLook->mClientPart = new LDockedPart(part, LDockedPart::kDockLeft | LDockedPart::kDockTop |
                                                          LDockedPart::kDockRight | LDockedPart::kDockBottom,
                                                offsets[0], offsets[1], offsets[2], offsets[3], false, 0, false, 0);
}

void LControlFactory::StartTextProperties(const AttributeMap& attributes)
{
    LLookDescriptor::TextProperties text;
    String foreground;
    bool complete = true;
    complete = Require(ReadRealAttribute(attributes, "TextLeftRel", text.mTextLeftRel)) && complete;
    complete = Require(ReadIntAttribute(attributes, "TextLeftAbs", text.mTextLeftAbs)) && complete;
    complete = Require(ReadRealAttribute(attributes, "TextRightRel", text.mTextRightRel)) && complete;
    complete = Require(ReadIntAttribute(attributes, "TextRightAbs", text.mTextRightAbs)) && complete;
    complete = Require(ReadRealAttribute(attributes, "TextHAlign", text.mTextHAlign)) && complete;
    complete = Require(ReadRealAttribute(attributes, "TextTopRel", text.mTextTopRel)) && complete;
    complete = Require(ReadIntAttribute(attributes, "TextTopAbs", text.mTextTopAbs)) && complete;
    complete = Require(ReadRealAttribute(attributes, "TextBottomRel", text.mTextBottomRel)) && complete;
    complete = Require(ReadIntAttribute(attributes, "TextBottomAbs", text.mTextBottomAbs)) && complete;
    complete = Require(ReadRealAttribute(attributes, "TextVAlign", text.mTextVAlign)) && complete;
    complete = Require(ReadTextAttribute(attributes, "TextForegroundPart", foreground)) && complete;
    if (!mCurrentLook)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineOutsideCurrentObject);
        return;
    }
    RCPtr<LVisualPartDescriptor> part;
    // With any property missing, the look keeps its previous text settings and mHasText is not
    // touched.
    if (!complete)
        return;
    if (!FindVisualPart(foreground, part))
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLinePartNotFound);
        return;
    }
    mCurrentLook->mHasText = true;
    mCurrentLook->mText = text;
    mCurrentLook->mTextForegroundPart = part;
}

void LControlFactory::StartNonClientPart(const AttributeMap& attributes)
{
    String name;
    if (!Require(ReadTextAttribute(attributes, "Name", name)))
        return;
    // The counter advances for every named NonClientPart, including ones rejected below, so it
    // counts elements rather than stored parts.
    ++mNonClientCounter;
    if (!mCurrentLook)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineOutsideCurrentObject);
        return;
    }
    RCPtr<LVisualPartDescriptor> part;
    if (!FindVisualPart(name, part))
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLinePartNotFound);
        return;
    }
    std::int32_t offsets[4] = {0, 0, 0, 0};
    const char* const offsetNames[4] = {"OffsetLeft", "OffsetTop", "OffsetRight", "OffsetBottom"};
    std::uint32_t flags = 0;
    // Each present offset sets one bit: Left bit 0, Top bit 1, Right bit 2, Bottom bit 3.
    // OffsetLeft plus OffsetBottom gives 1 | 8 = 9, and absent offsets stay 0.
    for (int edge = 0; edge < 4; ++edge)
        if (ReadIntAttribute(attributes, offsetNames[edge], offsets[edge]))
            flags |= 1u << edge;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Width and Height are optional, and only a value above 0 turns a fixed size on, so Width="0"
    // means no fixed width.
    ReadIntAttribute(attributes, "Width", width);
    ReadIntAttribute(attributes, "Height", height);
    mCurrentLook->mNonClientParts.Append(RCPtr<LDockedPart>(new LDockedPart(
        part, flags, offsets[0], offsets[1], offsets[2], offsets[3], width > 0, width, height > 0, height)));
}

void LControlFactory::StartPart(const AttributeMap& attributes)
{
    String name;
    PointT<int> size;
    String resize;
    bool complete = Require(ReadTextAttribute(attributes, "Name", name));
    complete = Require(ReadIntAttribute(attributes, "Width", size.x)) && complete;
    complete = Require(ReadIntAttribute(attributes, "Height", size.y)) && complete;
    complete = Require(ReadTextAttribute(attributes, "ResizeType", resize)) && complete;
    // An incomplete Part is not registered at all, so FindVisualPart later reports its name as not
    // found.
    if (!complete)
        return;
    // An unknown ResizeType is logged and falls back to Stretch.
    std::int32_t resizeType = LVisualPartDescriptor::kStretch;
    if (!FindKeyword(resize, kResizeTypes, resizeType))
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineBadResizeType);

    String imageFile;
    String imagePath;
    // The image rectangle has the part's size; only its origin comes from ImageLocX and ImageLocY.
    RectT<int> imageRect(0, 0, size.x, size.y);
    // An empty ImageFile counts as no image.
    if (ReadTextAttribute(attributes, "ImageFile", imageFile) && !imageFile.IsEmpty())
    {
        bool located = Require(ReadIntAttribute(attributes, "ImageLocX", imageRect.x));
        located = Require(ReadIntAttribute(attributes, "ImageLocY", imageRect.y)) && located;
        if (located)
            imagePath = mResourceFolder + imageFile.ToLower();
    }
    String colorizerName;
    RCPtr<LColorizer> colorizer;
    if (ReadTextAttribute(attributes, "ColorizerName", colorizerName))
    {
        colorizer = FindColorizer(colorizerName);
        // An empty ColorizerName means no colorizer, and it is not logged.
        if (!colorizer && !colorizerName.IsEmpty())
            LogAssertion(ControlFactoryTexts::kSourcePath, kLinePartNotFound);
    }
    float alphaModifier = 1.0f;
    String maskPath;
    RectT<int> maskRect(0, 0, size.x, size.y);
    // A part can be drawn when it has a located image or a known colorizer. An image with an
    // incomplete location leaves imagePath empty, so it does not count.
    const bool drawable = !imagePath.IsEmpty() || colorizer;
    if (drawable)
    {
        // The alpha modifier and the mask are read only for a part that can be drawn; otherwise
        // they keep 1.0 and an empty path.
        ReadRealAttribute(attributes, "ColorizerAlphaMod", alphaModifier);
        String maskFile;
        if (ReadTextAttribute(attributes, "ColorizerMaskFile", maskFile))
        {
            bool located = Require(ReadIntAttribute(attributes, "MaskLocX", maskRect.x));
            located = Require(ReadIntAttribute(attributes, "MaskLocY", maskRect.y)) && located;
            if (located)
                maskPath = mResourceFolder + maskFile; // the mask keeps its case as written
        }
    }
    RCPtr<LVisualPartDescriptor> part;
    if (drawable)
        part = new LVisualPartDescriptor(name, imagePath, imageRect, size, resizeType, colorizer, alphaModifier,
                                         maskPath, maskRect);
    // A part with neither image nor colorizer is registered empty: found, but drawing nothing.
    mVisualParts.emplace(name, part);
}

void LControlFactory::StartColorizer(const AttributeMap& attributes)
{
    String name;
    String typeText;
    Color start;
    bool complete = Require(ReadTextAttribute(attributes, "Name", name));
    complete = Require(ReadTextAttribute(attributes, "ColorType", typeText)) && complete;
    complete = Require(ReadColorAttribute(attributes, "Color", start)) && complete;
    if (!complete)
        return;
    // Any ColorType other than the two gradient keywords, including misspellings, gives a solid
    // colorizer.
    std::int32_t type = IColorizer::kSolid;
    if (Is(typeText, kLinearGradient))
        type = IColorizer::kLinearGradient;
    else if (Is(typeText, kRadialGradient))
        type = IColorizer::kRadialGradient;
    Color end;
    PointT<float> from;
    PointT<float> to;
    // The gradient attributes are read for every type. Each read runs before its && test, so all
    // five are tried even after one is missing.
    bool gradientComplete = ReadColorAttribute(attributes, "GradientEndColor", end);
    gradientComplete = ReadRealAttribute(attributes, "GradientStartX", from.x) && gradientComplete;
    gradientComplete = ReadRealAttribute(attributes, "GradientStartY", from.y) && gradientComplete;
    gradientComplete = ReadRealAttribute(attributes, "GradientEndX", to.x) && gradientComplete;
    gradientComplete = ReadRealAttribute(attributes, "GradientEndY", to.y) && gradientComplete;
    // A gradient missing any of its five attributes is logged once and becomes solid. A solid
    // colorizer is built with whatever of them were read, while the rest stay default-constructed.
    if (type != IColorizer::kSolid && !gradientComplete)
    {
        LogAssertion(ControlFactoryTexts::kSourcePath, kLineMissingAttribute);
        type = IColorizer::kSolid;
    }
    // emplace keeps the first colorizer registered under a name; later ones with the same name are
    // discarded.
    mColorizers.emplace(name, RCPtr<LColorizer>(new LColorizer(name, type, start, end, from, to)));
}

} // namespace QZ
