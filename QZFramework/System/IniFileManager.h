#pragma once
// The settings-file manager: keeps the program's settings in property-list files. A caller opens a
// file by path and gets a handle; every value is addressed by a key path below the file's section
// and read or written as an integer, a string or an array of strings. Changed files are written
// back on request, on close, or by SaveAll at shutdown. Results are plain integers: 0 success,
// 1 already open, -1 missing key, wrong type, bad index or failure, -3 invalid handle.
// No lock: one caller at a time (the message thread).

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

class XNode;

namespace QZ {

// The address of an open file's record; opaque to callers.
using IniFileHandle = void*;

class IIniFileManager
{
public:
    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kAlreadyOpen = 1;
    static constexpr std::int32_t kFailed = -1;
    static constexpr std::int32_t kInvalidHandle = -3;

    virtual std::int32_t Initialize(const String& text) = 0;
    // Writes every changed file and closes all; -1 when a changed file could not be written.
    virtual std::int32_t SaveAll() = 0;
    virtual std::int32_t OpenIniFile(const String& path, const String& section, const String& applicationName,
                                     IniFileHandle& handle) = 0;
    virtual std::int32_t SaveIniFile(IniFileHandle handle) = 0;
    virtual std::int32_t KeyExists(IniFileHandle handle, const String& key) = 0;
    virtual std::int32_t CloseIniFile(IniFileHandle handle, bool save) = 0;
    virtual std::int32_t GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                                std::int32_t& value) = 0;
    virtual std::int32_t SetInt(IniFileHandle handle, const String& key, std::int32_t value) = 0;
    virtual std::int32_t GetString(IniFileHandle handle, const String& key, const String& defaultText,
                                   String& text) = 0;
    virtual std::int32_t SetString(IniFileHandle handle, const String& key, const String& text) = 0;
    virtual std::int32_t GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count) = 0;
    virtual std::int32_t GetChildKey(IniFileHandle handle, const String& key, std::int32_t index, String& text) = 0;
    virtual std::int32_t GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count) = 0;
    virtual std::int32_t SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count) = 0;
    virtual std::int32_t GetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                        String& text) = 0;
    virtual std::int32_t SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                        const String& text) = 0;
    virtual std::int32_t RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index) = 0;
    virtual ~IIniFileManager() = default;
};

// The implementation behind LIniFileManager.
class CIniFileManagerProxy : public IIniFileManager
{
public:
    CIniFileManagerProxy();
    ~CIniFileManagerProxy() override;
    CIniFileManagerProxy(const CIniFileManagerProxy&) = delete;
    CIniFileManagerProxy& operator=(const CIniFileManagerProxy&) = delete;

    std::int32_t Initialize(const String& text) override;
    std::int32_t SaveAll() override;
    std::int32_t OpenIniFile(const String& path, const String& section, const String& applicationName,
                             IniFileHandle& handle) override;
    std::int32_t SaveIniFile(IniFileHandle handle) override;
    std::int32_t KeyExists(IniFileHandle handle, const String& key) override;
    std::int32_t CloseIniFile(IniFileHandle handle, bool save) override;
    std::int32_t GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                        std::int32_t& value) override;
    std::int32_t SetInt(IniFileHandle handle, const String& key, std::int32_t value) override;
    std::int32_t GetString(IniFileHandle handle, const String& key, const String& defaultText, String& text) override;
    std::int32_t SetString(IniFileHandle handle, const String& key, const String& text) override;
    std::int32_t GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    std::int32_t GetChildKey(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    std::int32_t GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    std::int32_t SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count) override;
    std::int32_t GetArrayString(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    std::int32_t SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                const String& text) override;
    std::int32_t RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index) override;

    struct MemberData
    {
        struct IniFileInfo
        {
            String path;
            String sectionPrefix;
            XNode* tree = nullptr;
            bool changed = false;
            // The file on disk could not be read: it is moved aside before the first save replaces it.
            bool keepAside = false;
        };
        CIniFileManagerProxy* proxy = nullptr;
        Array<IniFileInfo*> files;
    };

private:
    MemberData::IniFileInfo* Find(IniFileHandle handle) const;
    XNode* Resolve(MemberData::IniFileInfo* info, const String& key, int mode) const;
    std::int32_t Write(MemberData::IniFileInfo* info);
    void Remove(MemberData::IniFileInfo* info);

    MemberData* mData;
};

// The shared, counted settings-file manager that the application object hands out; every
// operation goes to its CIniFileManagerProxy. Its destructor saves nothing: the owner calls SaveAll.
class LIniFileManager : public IIniFileManager, public virtual LRefCountedObject
{
public:
    LIniFileManager();
    ~LIniFileManager() override;

    std::int32_t Initialize(const String& text) override;
    std::int32_t SaveAll() override;
    std::int32_t OpenIniFile(const String& path, const String& section, const String& applicationName,
                             IniFileHandle& handle) override;
    std::int32_t SaveIniFile(IniFileHandle handle) override;
    std::int32_t KeyExists(IniFileHandle handle, const String& key) override;
    std::int32_t CloseIniFile(IniFileHandle handle, bool save) override;
    std::int32_t GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                        std::int32_t& value) override;
    std::int32_t SetInt(IniFileHandle handle, const String& key, std::int32_t value) override;
    std::int32_t GetString(IniFileHandle handle, const String& key, const String& defaultText, String& text) override;
    std::int32_t SetString(IniFileHandle handle, const String& key, const String& text) override;
    std::int32_t GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    std::int32_t GetChildKey(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    std::int32_t GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    std::int32_t SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count) override;
    std::int32_t GetArrayString(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    std::int32_t SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                const String& text) override;
    std::int32_t RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index) override;

private:
    CIniFileManagerProxy* mProxy;
};

} // namespace QZ
