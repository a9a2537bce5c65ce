/*
 * Keeps each open settings file as a parsed XNode tree in a list; a handle is the file's
 * IniFileInfo pointer, checked against that list before any use. A key is found by joining the
 * file's section prefix to it and looking the path up in the tree, either to find it or to create
 * it. Setters change only the tree and mark the file changed. Write saves a changed file, first
 * moving an unreadable original aside. LIniFileManager forwards every call to the one proxy it
 * owns.
 */
#include "QZFramework/System/IniFileManager.h"

#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/System/XNode/XNode.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace QZ {

namespace {

using IniFileInfo = CIniFileManagerProxy::MemberData::IniFileInfo;

// The document a new settings file starts from; the application name goes in verbatim.
constexpr const char* kInitialDocument = "<dict><key>Application</key><string></string></dict>";
// The child of the fresh document that receives the application name.
constexpr const char* kApplicationKey = "Application";
// Where an unreadable settings file is kept before a save replaces it.
constexpr const char* kKeptAsideSuffix = ".unreadable";
// Names tried in turn: the suffix alone, then the suffix followed by ".1" up to ".99".
constexpr int kMaxKeptAside = 100;

bool PathExists(const char* path)
{
    struct stat info;
    // lstat does not follow a symbolic link, so a link counts as existing even when its target is
    // missing.
    return ::lstat(path, &info) == 0;
}

// Moves the file at path to a free name beside it; false when it could not be moved.
bool KeepAside(const String& path)
{
    // A file that is not there needs no keeping, which counts as success.
    if (!PathExists(path.GetCString()))
        return true;
    for (int i = 0; i < kMaxKeptAside; ++i) {
        std::string target = std::string(path.GetCString()) + kKeptAsideSuffix;
        if (i > 0)
            target += "." + std::to_string(i);
        if (PathExists(target.c_str()))
            continue;
        // A failed rename stops the search instead of trying the next name.
        if (std::rename(path.GetCString(), target.c_str()) != 0)
            return false;
        std::fprintf(stderr, "%s: unreadable settings file kept as %s\n", path.GetCString(), target.c_str());
        return true;
    }
    // When every name is taken the result is false, and Write then refuses to save.
    return false;
}

void DestroyTree(XNode* tree)
{
    // Accepts null, so the failure paths of OpenIniFile can call it without checking.
    if (tree == nullptr)
        return;
    tree->Destroy();
    delete tree;
}

// Makes the node an array, dropping any other content.
void MakeArray(XNode* node)
{
    node->SetType(XNode::kTypeArray);
}

// A settings text the file can hold as it is (see XNode::IsXmlText). Any other text (control
// characters, bytes that are not UTF-8) is refused with a trace line naming the key: written,
// it would change or make the whole file unreadable at the next start.
bool IsStorableText(const String& key, const String& text)
{
    if (XNode::IsXmlText(text.GetCString(), text.GetLength()))
        return true;
    gDebugTracer.TraceLine(1, "CIniFileManagerProxy: refused a text with characters a settings file cannot hold "
                              "for the key %s",
                           XNode::IsXmlText(key.GetCString(), key.GetLength()) ? key.GetCString() : "(unprintable)");
    return false;
}

} // namespace

// --- proxy -------------------------------------------------------------------------------------

CIniFileManagerProxy::CIniFileManagerProxy()
    : mData(new MemberData())
{
    // Gives the member data a pointer back to its owning proxy.
    mData->proxy = this;
}

CIniFileManagerProxy::~CIniFileManagerProxy()
{
    // Frees every tree and record without writing them, so changes not saved before this point are
    // lost.
    for (std::uint32_t i = 0; i < mData->files.GetCount(); ++i) {
        DestroyTree(mData->files.GetAt(i)->tree);
        delete mData->files.GetAt(i);
    }
    delete mData;
}

IniFileInfo* CIniFileManagerProxy::Find(IniFileHandle handle) const
{
    if (handle == nullptr)
        return nullptr;
    // Searches newest first and compares pointers only. A handle that was closed is no longer in
    // the list and gives null instead of a freed record.
    for (std::uint32_t i = mData->files.GetCount(); i-- > 0;)
        if (mData->files.GetAt(i) == handle)
            return mData->files.GetAt(i);
    return nullptr;
}

XNode* CIniFileManagerProxy::Resolve(IniFileInfo* info, const String& key, int mode) const
{
    // With section "Main.View" and key "Width", the path is "Main_View.Width". mode chooses
    // between finding and creating.
    const std::string path = std::string(info->sectionPrefix.GetCString()) + key.GetCString();
    return info->tree->FindPath(path.c_str(), mode);
}

void CIniFileManagerProxy::Remove(IniFileInfo* info)
{
    for (std::uint32_t i = 0; i < mData->files.GetCount(); ++i) {
        if (mData->files.GetAt(i) == info) {
            IniFileInfo* removed = nullptr;
            // Takes the record out of the list first, so Find rejects the handle once the record
            // has been freed.
            mData->files.RemoveAt(i, removed);
            break;
        }
    }
    DestroyTree(info->tree);
    delete info;
}

std::int32_t CIniFileManagerProxy::Write(IniFileInfo* info)
{
    // An unchanged file returns kOk without touching the disk.
    if (!info->changed)
        return kOk;
    // Never replace a file that could not be read without keeping it.
    if (info->keepAside) {
        if (!KeepAside(info->path))
            return kFailed;
        // The flag is cleared only after the file was moved. A failed move leaves the flag and the
        // changed mark set, so the next save tries again.
        info->keepAside = false;
    }
    const int error = info->tree->WriteToFile(info->path.GetCString(), 0);
    if (error != 0) {
        // WriteToFile's result is read as an errno value, which strerror turns into text.
        std::fprintf(stderr, "%s: settings not saved: %s\n", info->path.GetCString(), std::strerror(error));
        return kFailed;
    }
    // Cleared only on success, so a failed write is retried by the next save.
    info->changed = false;
    return kOk;
}

std::int32_t CIniFileManagerProxy::Initialize(const String&)
{
    // The text is ignored; there is nothing to prepare.
    return kOk;
}

std::int32_t CIniFileManagerProxy::SaveAll()
{
    std::int32_t result = kOk;
    while (mData->files.GetCount() > 0) {
        // Takes the last file each time, so the list empties from the end. Every file is removed
        // even when its write fails, and the result is kFailed if any write failed.
        IniFileInfo* info = mData->files.GetAt(mData->files.GetCount() - 1);
        if (Write(info) != kOk)
            result = kFailed;
        Remove(info);
    }
    return result;
}

std::int32_t CIniFileManagerProxy::OpenIniFile(const String& path, const String& section,
                                                const String& applicationName, IniFileHandle& handle)
{
    handle = nullptr;
    for (std::uint32_t i = mData->files.GetCount(); i-- > 0;) {
        // Paths are compared as exact strings. Opening the same path again gives the first handle
        // and kAlreadyOpen, keeping the section from that first open.
        if (std::strcmp(mData->files.GetAt(i)->path.GetCString(), path.GetCString()) == 0) {
            handle = mData->files.GetAt(i);
            return kAlreadyOpen;
        }
    }
    IniFileInfo* info = new IniFileInfo();
    info->path = path;
    std::string prefix = section.GetCString();
    // Dots in the section become underscores, and the single dot added after it separates prefix
    // from key.
    for (char& c : prefix)
        if (c == '.')
            c = '_';
    prefix += ".";
    info->sectionPrefix = String(prefix.c_str());
    info->tree = XNode::LoadFile(path.GetCString(), nullptr);
    if (info->tree == nullptr) {
        // Only a file that exists but could not be loaded is marked to be moved aside. A missing
        // file is simply created at the first save.
        info->keepAside = PathExists(path.GetCString());
        // The fixed document is parsed and the name set as the string's value, so that a name
        // with markup characters stays text and cannot change the file's structure.
        const std::string document(kInitialDocument);
        info->tree = XNode::Parse(document.c_str(), document.size(), nullptr, nullptr);
        XNode* nameNode = info->tree != nullptr ? info->tree->FindChild(kApplicationKey) : nullptr;
        // A failed parse or a missing name entry frees everything and leaves the handle null.
        if (nameNode == nullptr) {
            DestroyTree(info->tree);
            delete info;
            return kFailed;
        }
        nameNode->SetString(applicationName.GetCString());
    }
    mData->files.Add(info);
    handle = info;
    return kOk;
}

std::int32_t CIniFileManagerProxy::SaveIniFile(IniFileHandle handle)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    return Write(info);
}

std::int32_t CIniFileManagerProxy::KeyExists(IniFileHandle handle, const String& key)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return 0;
    // Gives 1 or 0 and never creates the key. An unknown handle also gives 0.
    return Resolve(info, key, XNode::kPathFind) != nullptr ? 1 : 0;
}

std::int32_t CIniFileManagerProxy::CloseIniFile(IniFileHandle handle, bool save)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    // With save false the changes are dropped. The file is closed even when the write fails, and
    // then kFailed is returned.
    const std::int32_t result = save ? Write(info) : kOk;
    Remove(info);
    return result;
}

std::int32_t CIniFileManagerProxy::GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                                          std::int32_t& value)
{
    // The default is set first, so an unknown handle or a missing key leaves it in value.
    value = defaultValue;
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    const XNode* node = Resolve(info, key, XNode::kPathFind);
    if (node == nullptr)
        return kOk;
    switch (node->GetType()) {
    case XNode::kTypeInteger: value = node->GetInteger(); break;
    case XNode::kTypeReal: {
        // Truncated toward zero; values outside the integer range saturate.
        const float real = node->GetReal();
        // real != real is true only for NaN, which gives 0. Otherwise 3.9 gives 3, -3.9 gives -3,
        // and 3e9 saturates to INT32_MAX.
        value = real != real ? 0
                : real >= 2147483647.0f ? INT32_MAX
                : real <= -2147483648.0f ? INT32_MIN
                                         : static_cast<std::int32_t>(real);
        break;
    }
    case XNode::kTypeBool: value = node->GetBool() ? 1 : 0; break;
    // Any other node type gives 0 instead of the default.
    default: value = 0; break;
    }
    return kOk;
}

std::int32_t CIniFileManagerProxy::SetInt(IniFileHandle handle, const String& key, std::int32_t value)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    XNode* node = Resolve(info, key, XNode::kPathCreate);
    if (node == nullptr)
        return kFailed;
    // Whatever type the node had, it becomes an integer.
    node->SetType(XNode::kTypeInteger);
    node->SetInteger(value);
    info->changed = true;
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetString(IniFileHandle handle, const String& key, const String& defaultText,
                                             String& text)
{
    text = defaultText;
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    const XNode* node = Resolve(info, key, XNode::kPathFind);
    if (node != nullptr)
        text = String(std::string(node->GetText(), node->GetTextLength()).c_str());
    return kOk;
}

std::int32_t CIniFileManagerProxy::SetString(IniFileHandle handle, const String& key, const String& text)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    // Checked before the key is created, so a refused text leaves the tree unchanged.
    if (!IsStorableText(key, text))
        return kFailed;
    XNode* node = Resolve(info, key, XNode::kPathCreate);
    if (node == nullptr)
        return kFailed;
    node->SetString(text.GetCString());
    info->changed = true;
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    count = 0;
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    const XNode* node = Resolve(info, key, XNode::kPathFind);
    // A missing key is a failure here, while GetString reports success for one.
    if (node == nullptr)
        return kFailed;
    count = static_cast<std::int32_t>(node->GetChildCount());
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetChildKey(IniFileHandle handle, const String& key, std::int32_t index,
                                               String& text)
{
    text.Empty();
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    const XNode* node = Resolve(info, key, XNode::kPathFind);
    // A negative index is refused before the cast to unsigned, where it would become a huge index.
    if (node == nullptr || index < 0)
        return kFailed;
    const XNode* child = node->GetChild(static_cast<std::uint32_t>(index));
    if (child == nullptr)
        return kFailed;
    text = String(std::string(child->GetKey(), child->GetKeyLength()).c_str());
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    count = 0;
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    const XNode* node = Resolve(info, key, XNode::kPathFind);
    // Only an array node has a count here. Any other type fails.
    if (node == nullptr || node->GetType() != XNode::kTypeArray)
        return kFailed;
    count = static_cast<std::int32_t>(node->GetChildCount());
    return kOk;
}

std::int32_t CIniFileManagerProxy::SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    XNode* node = Resolve(info, key, XNode::kPathCreate);
    if (node == nullptr || count < 0)
        return kFailed;
    MakeArray(node);
    const std::uint32_t wanted = static_cast<std::uint32_t>(count);
    // Shrinks by truncating and grows by appending empty strings. Two items with a count of 4 gain
    // two empty strings; with a count of 1, one item remains.
    if (node->GetChildCount() > wanted)
        node->SetArraySize(wanted);
    while (node->GetChildCount() < wanted)
        node->AddChild(XNode::NewString(""));
    // Slots left empty by a file edited by hand are filled too.
    for (std::uint32_t i = 0; i < wanted; ++i)
        if (node->GetChild(i) == nullptr)
            node->SetChildAt(i, XNode::NewString(""));
    info->changed = true;
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                                  String& text)
{
    text.Empty();
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    const XNode* node = Resolve(info, key, XNode::kPathFind);
    if (node == nullptr || node->GetType() != XNode::kTypeArray || index < 0)
        return kFailed;
    const XNode* item = node->GetChild(static_cast<std::uint32_t>(index));
    if (item == nullptr)
        return kFailed;
    // An item that is not a string gives kOk with an empty text.
    if (item->GetType() == XNode::kTypeString)
        text = String(std::string(item->GetText(), item->GetTextLength()).c_str());
    return kOk;
}

std::int32_t CIniFileManagerProxy::SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                                  const String& text)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    if (!IsStorableText(key, text))
        return kFailed;
    XNode* node = Resolve(info, key, XNode::kPathCreate);
    // INT32_MAX is refused because index + 1 would overflow when growing the array.
    if (node == nullptr || index < 0 || index == INT32_MAX)
        return kFailed;
    MakeArray(node);
    // Growing goes through SetArrayCount, which resolves the same key again and pads with empty
    // strings. Index 5 in a three-item array gives six items, with items 3 to 5 empty.
    if (static_cast<std::uint32_t>(index) >= node->GetChildCount()
        && SetArrayCount(handle, key, index + 1) != kOk)
        return kFailed;
    XNode* item = node->GetChild(static_cast<std::uint32_t>(index));
    if (item == nullptr)
        return kFailed;
    item->SetString(text.GetCString());
    info->changed = true;
    return kOk;
}

std::int32_t CIniFileManagerProxy::RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index)
{
    IniFileInfo* info = Find(handle);
    if (info == nullptr)
        return kInvalidHandle;
    XNode* node = Resolve(info, key, XNode::kPathFind);
    // The index must lie within the current count, so removal never grows the array.
    if (node == nullptr || node->GetType() != XNode::kTypeArray || index < 0
        || static_cast<std::uint32_t>(index) >= node->GetChildCount())
        return kFailed;
    XNode* item = node->GetChild(static_cast<std::uint32_t>(index));
    if (item != nullptr) {
        node->RemoveChild(item);
    } else {
        // An empty slot: shift the later items down by rebuilding the array's tail.
        const std::uint32_t count = node->GetChildCount();
        for (std::uint32_t i = static_cast<std::uint32_t>(index); i + 1 < count; ++i) {
            XNode* next = node->GetChild(i + 1);
            if (next != nullptr)
                node->SetChildAt(i, next);
        }
        node->SetArraySize(count - 1);
    }
    info->changed = true;
    return kOk;
}

// --- counted manager ---------------------------------------------------------------------------

LIniFileManager::LIniFileManager()
    : mProxy(new CIniFileManagerProxy())
{
}

LIniFileManager::~LIniFileManager()
{
    // Deleting the proxy frees every open file without saving, so SaveAll must come first to keep
    // changes.
    delete mProxy;
}

// Each call below forwards unchanged to the owned proxy. Some pass a fresh copy of the text
// argument.
std::int32_t LIniFileManager::Initialize(const String& text) { return mProxy->Initialize(String(text)); }
std::int32_t LIniFileManager::SaveAll() { return mProxy->SaveAll(); }
std::int32_t LIniFileManager::OpenIniFile(const String& path, const String& section, const String& applicationName,
                                          IniFileHandle& handle)
{
    return mProxy->OpenIniFile(path, section, applicationName, handle);
}
std::int32_t LIniFileManager::SaveIniFile(IniFileHandle handle) { return mProxy->SaveIniFile(handle); }
std::int32_t LIniFileManager::KeyExists(IniFileHandle handle, const String& key)
{
    return mProxy->KeyExists(handle, key);
}
std::int32_t LIniFileManager::CloseIniFile(IniFileHandle handle, bool save)
{
    return mProxy->CloseIniFile(handle, save);
}
std::int32_t LIniFileManager::GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                                     std::int32_t& value)
{
    return mProxy->GetInt(handle, key, defaultValue, value);
}
std::int32_t LIniFileManager::SetInt(IniFileHandle handle, const String& key, std::int32_t value)
{
    return mProxy->SetInt(handle, key, value);
}
std::int32_t LIniFileManager::GetString(IniFileHandle handle, const String& key, const String& defaultText,
                                        String& text)
{
    return mProxy->GetString(handle, key, String(defaultText), text);
}
std::int32_t LIniFileManager::SetString(IniFileHandle handle, const String& key, const String& text)
{
    return mProxy->SetString(handle, key, String(text));
}
std::int32_t LIniFileManager::GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    return mProxy->GetChildCount(handle, key, count);
}
std::int32_t LIniFileManager::GetChildKey(IniFileHandle handle, const String& key, std::int32_t index, String& text)
{
    return mProxy->GetChildKey(handle, key, index, text);
}
std::int32_t LIniFileManager::GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    return mProxy->GetArrayCount(handle, key, count);
}
std::int32_t LIniFileManager::SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count)
{
    return mProxy->SetArrayCount(handle, key, count);
}
std::int32_t LIniFileManager::GetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                             String& text)
{
    return mProxy->GetArrayString(handle, key, index, text);
}
std::int32_t LIniFileManager::SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                             const String& text)
{
    return mProxy->SetArrayString(handle, key, index, String(text));
}
std::int32_t LIniFileManager::RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index)
{
    return mProxy->RemoveArrayItem(handle, key, index);
}

} // namespace QZ
