#pragma once
// The framework's small file class over the POSIX file calls and standard I/O streams, with
// static path helpers (existence tests, folder creation, file-name sanitising, deletion, a search
// in a list of folders, a CRC-32). The control factory reads resource files through it and the
// application frame creates its data folders with it. Copies share one open stream; the last
// copy closes it. One object is used by one thread at a time.

#include "QZFramework/ObjectBase/Holder.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <cstdio>

namespace QZ {

class File
{
public:
    // Bits of the open flags.
    static constexpr std::int32_t kRead = 0x10000;
    static constexpr std::int32_t kWrite = 0x20000;
    static constexpr std::int32_t kExclusive = 0x40000;
    static constexpr std::int32_t kCreate = 0x80000;
    static constexpr std::int32_t kDeleteOnClose = 0x100000;

    File();
    File(const String& path, const String& fileName, std::int32_t flags);
    File(const File& other);
    File& operator=(const File&) = delete;
    virtual ~File();

    // 0 when opened, 1 when a stream is already open, 0x80000008 when the file cannot be opened;
    // raises "invalid pathname" for an empty path without a file name.
    virtual QZRESULT Open(const String& folderOrPath, const String& fileName, std::int32_t flags);
    virtual QZRESULT Close();
    // Count of bytes read or written; an offset other than -1 positions the stream first.
    virtual std::uint32_t Read(void* buffer, std::uint32_t length, std::int64_t offset);
    virtual std::uint32_t Write(const void* data, std::uint32_t length, std::int64_t offset);
    virtual std::int64_t Seek(std::int64_t offset, int origin);

    std::uint32_t GetEOF() const;
    QZRESULT SetEOF(std::uint32_t size);
    bool IsOpen() const { return mStream && *mStream->mValue != nullptr; }
    const String& GetPath() const { return mPath; }
    const String& GetName() const { return mFileName; }
    std::int32_t GetFlags() const { return mFlags; }

    static bool Exists(const String& path);
    static bool PathExists(const String& path);
    static bool IsDirectory(const String& path);
    // 1 when the folder already existed, 0 when it exists afterwards, else 0x80000008.
    static QZRESULT CreateDirectory(const String& path);
    static String MakeValidFileName(const String& name);
    static String GetFileName(const String& path);
    static QZRESULT DeleteFile(const String& path);
    static QZRESULT Delete(const String& path);
    // The name itself when it is a file, else the first folder of the list holding it; else empty.
    static String FindFile(const String& name, const StringArrayT<char, unsigned short>& folders);
    static QZRESULT ComputeCRC32(const String& path, std::uint32_t& crc);
    // Not implemented on this system: both raise a "Domain Error".
    static void ListDirectory(const String& path, StringArrayT<char, unsigned short>& entries);
    static void DeleteDirectory(const String& path);

private:
    void Position(std::int64_t offset, int line);
    std::FILE* Stream() const { return mStream ? *mStream->mValue : nullptr; }

    RCPtr<LHolder<std::FILE*>> mStream;
    String mFileName;
    String mPath;
    std::int32_t mFlags = kRead;
};

} // namespace QZ
