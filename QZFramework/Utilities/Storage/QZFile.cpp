/*
 * Wraps a POSIX descriptor from open, attached to a stdio stream by fdopen. The stream sits in a
 * counted holder, so copies of a File share one stream, and only the holder that closes it last
 * really closes it; when kDeleteOnClose was set, that close also unlinks the file. Read and Write
 * seek to an explicit 64-bit offset first, or carry on from the current position when given -1.
 * Static helpers test paths with stat, build nested folders, search folders for a file and compute
 * a CRC-32 in 4096-byte blocks. Failures raise exceptions tagged with this source's path and a
 * line constant.
 */
#include "QZFramework/Utilities/Storage/QZFile.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace QZ {

namespace {

constexpr const char* kQZFileSourcePath = "QZFramework/Utilities/Storage/QZFile";
constexpr int kLineGetEOF = 144;
constexpr int kLineSetEOFReadOnly = 156;
constexpr int kLineFtruncate = 292;
constexpr int kLineInvalidPathname = 318;
constexpr int kLineReadSeek = 483;
constexpr int kLineWriteReadOnly = 579;
constexpr int kLineWriteSeek = 605;
constexpr int kLineListDirectory = 1078;
constexpr int kLineDeleteFolder = 1154;
constexpr int kLineDeleteDirectory = 1243;
constexpr int kLineCrcOpen = 1309;
constexpr mode_t kNewFileMode = 0664;
// New folders are readable by all and writable by the owner only (never world-writable).
constexpr mode_t kNewFolderMode = 0755;
constexpr std::uint32_t kCrcBlock = 4096;
// The characters MakeValidFileName replaces by an underscore.
constexpr const char* kInvalidNameChars = "\\/:*?\"<>|&;,^()";

// kind is compared by pointer, so only the kDomainErrorKind constant itself gives a domain error;
// every other kind throws a runtime error.
[[noreturn]] void Raise(const char* kind, const char* detail, int line)
{
    const std::string text = ExceptionText(kind, detail, kQZFileSourcePath, line);
    if (kind == kDomainErrorKind)
        ThrowDomainError(text.c_str());
    ThrowRuntimeError(text.c_str());
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The function-local static builds the 256-entry table on the first call only; ComputeCRC32 then
// uses it byte by byte.
const std::uint32_t* CrcTable()
{
    static const struct Table
    {
        std::uint32_t entries[256];
        Table()
        {
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                entries[i] = c;
            }
        }
    } table;
    return table.entries;
}

} // namespace

File::File() = default;

// Open's result is dropped, so callers test IsOpen to learn whether the file opened.
File::File(const String& path, const String& fileName, std::int32_t flags)
{
    Open(path, fileName, flags);
}

// Copies the counted stream holder, so both Files use one FILE and neither Close closes it while
// the other still holds it.
File::File(const File& other)
    : mStream(other.mStream)
    , mFileName(other.mFileName)
    , mPath(other.mPath)
    , mFlags(other.mFlags)
{
}

File::~File()
{
    Close();
    mStream = nullptr;
}

// Returns 1 and changes nothing when already open. With an empty fileName, folderOrPath is the
// whole path, and mFileName is left as it was.
QZRESULT File::Open(const String& folderOrPath, const String& fileName, std::int32_t flags)
{
    if (IsOpen())
        return 1;
    if (fileName.IsEmpty()) {
        if (folderOrPath.IsEmpty())
            Raise(kRuntimeErrorKind, "invalid pathname", kLineInvalidPathname);
        mPath = folderOrPath;
    } else {
        mFileName = fileName;
        mPath = folderOrPath + String("/") + fileName;
    }
    mFlags = flags;
    // kWrite opens read-write, so reads also work. kExclusive counts only together with kCreate.
    int posixFlags = (flags & kWrite) ? O_RDWR : O_RDONLY;
    if (flags & kCreate) {
        posixFlags |= O_CREAT;
        if (flags & kExclusive)
            posixFlags |= O_EXCL;
    }
    // O_CLOEXEC keeps the descriptor out of child processes. The mode bits apply only when the
    // file is created, less the umask.
    const int fd = ::open(mPath.GetCString(), posixFlags | O_CLOEXEC, kNewFileMode);
    if (fd < 0)
        return kResultFailed;
    std::string mode = (flags & kWrite) ? "w" : "r";
    if (flags & kCreate)
        mode += "+";
    // Attached to the descriptor, so that opening for writing never truncates the file.
    std::FILE* stream = ::fdopen(fd, mode.c_str());
    if (stream == nullptr) {
        ::close(fd);
        return kResultFailed;
    }
    mStream = new LHolder<std::FILE*>();
    *mStream->mValue = stream;
    return kResultOk;
}

QZRESULT File::Close()
{
    if (!IsOpen())
        return kResultOk;
    // Shared stream: reports success but leaves the file open. The holder's count must fall to one
    // first.
    if (mStream->RefCount.Get() != 1)
        return kResultOk; // a copy still uses the stream; the last holder closes it
    std::fclose(Stream());
    *mStream->mValue = nullptr;
    // The unlink happens only at the real close, after the last sharer has let go.
    if (mFlags & kDeleteOnClose)
        ::unlink(mPath.GetCString());
    mStream = nullptr;
    return kResultOk;
}

// -1 means keep the current position. The ftello check catches a seek that reported success but
// landed elsewhere, and the caller's line constant tags the error.
void File::Position(std::int64_t offset, int line)
{
    if (offset == -1)
        return;
    // fseeko and ftello: file positions are 64-bit on every machine, long is not.
    if (::fseeko(Stream(), static_cast<off_t>(offset), SEEK_SET) != 0 || ::ftello(Stream()) != offset)
        Raise(kRuntimeErrorKind, "lseek", line);
}

std::uint32_t File::Read(void* buffer, std::uint32_t length, std::int64_t offset)
{
    if (!IsOpen())
        return 0;
    Position(offset, kLineReadSeek);
    // fread gives a short count at end of file or on error; the two are not told apart here.
    return static_cast<std::uint32_t>(std::fread(buffer, 1, length, Stream()));
}

std::uint32_t File::Write(const void* data, std::uint32_t length, std::int64_t offset)
{
    // The write flag is tested before IsOpen, so a read-only File raises even when it is closed.
    if ((mFlags & kWrite) == 0)
        Raise(kRuntimeErrorKind, "file is read only", kLineWriteReadOnly);
    if (!IsOpen())
        return 0;
    Position(offset, kLineWriteSeek);
    return static_cast<std::uint32_t>(std::fwrite(data, 1, length, Stream()));
}

std::int64_t File::Seek(std::int64_t offset, int origin)
{
    if (!IsOpen())
        return -1;
    ::fseeko(Stream(), static_cast<off_t>(offset), origin);
    return ::ftello(Stream());
}

std::uint32_t File::GetEOF() const
{
    if (!IsOpen())
        return 0;
    // fstat sees only bytes that have reached the descriptor, so pending stdio output is flushed
    // first.
    std::fflush(Stream()); // buffered writes count
    struct stat info;
    if (::fstat(fileno(Stream()), &info) != 0)
        Raise(kRuntimeErrorKind, "GetEOF", kLineGetEOF);
    return static_cast<std::uint32_t>(info.st_size);
}

QZRESULT File::SetEOF(std::uint32_t size)
{
    if ((mFlags & kWrite) == 0)
        Raise(kRuntimeErrorKind, "file is read only", kLineSetEOFReadOnly);
    // The flush lands buffered writes before the truncate, so they cannot reappear past the new
    // end.
    if (!IsOpen() || std::fflush(Stream()) != 0 || ::ftruncate(fileno(Stream()), static_cast<off_t>(size)) != 0)
        Raise(kRuntimeErrorKind, "ftruncate", kLineFtruncate);
    return kResultOk;
}

bool File::Exists(const String& path)
{
    struct stat info;
    return ::stat(path.GetCString(), &info) == 0 && S_ISREG(info.st_mode);
}

bool File::PathExists(const String& path)
{
    struct stat info;
    return ::stat(path.GetCString(), &info) == 0;
}

bool File::IsDirectory(const String& path)
{
    struct stat info;
    return ::stat(path.GetCString(), &info) == 0 && S_ISDIR(info.st_mode);
}

QZRESULT File::CreateDirectory(const String& path)
{
    // Returns 1 when the folder already exists. Otherwise mkdir errors are ignored and only the
    // end result counts: for "a/b/c" it tries "a/b/c", then "a", "a/b" and "a/b/c" again. Starting
    // at index 1 skips an empty prefix before a leading slash.
    if (IsDirectory(path))
        return 1;
    const std::string text = path.GetCString();
    ::mkdir(text.c_str(), kNewFolderMode);
    for (std::size_t i = 1; i < text.size(); ++i)
        if (IsSeparator(text[i]))
            ::mkdir(text.substr(0, i).c_str(), kNewFolderMode);
    ::mkdir(text.c_str(), kNewFolderMode);
    return PathExists(path) ? kResultOk : kResultFailed;
}

String File::MakeValidFileName(const String& name)
{
    String copy(name);
    copy.ReplaceChars(kInvalidNameChars, '_');
    return copy;
}

String File::GetFileName(const String& path)
{
    const std::string text = path.GetCString();
    // "x/y.txt" gives "y.txt". A path with no separator, or one ending in a separator such as
    // "x/", comes back unchanged.
    const std::size_t last = text.find_last_of("/\\");
    if (last == std::string::npos || last + 1 == text.size())
        return path;
    return String(text.substr(last + 1).c_str());
}

QZRESULT File::DeleteFile(const String& path)
{
    // Only regular files are removed; folders and missing paths fail.
    if (!Exists(path) || ::unlink(path.GetCString()) != 0)
        return kResultFailed;
    return kResultOk;
}

QZRESULT File::Delete(const String& path)
{
    if (IsDirectory(path))
        Raise(kDomainErrorKind, "Not Implemented", kLineDeleteFolder);
    return DeleteFile(path);
}

String File::FindFile(const String& name, const StringArrayT<char, unsigned short>& folders)
{
    // The name as given wins. After that only its bare file name is tried in each folder, in
    // order. An empty String means none was found.
    if (Exists(name))
        return name;
    const String fileName = GetFileName(name);
    for (std::uint32_t i = 0; i < folders.GetCount(); ++i) {
        const String candidate = folders.GetAt(i) + String("/") + fileName;
        if (Exists(candidate))
            return candidate;
    }
    return String();
}

QZRESULT File::ComputeCRC32(const String& path, std::uint32_t& crc)
{
    File file;
    if (!Exists(path) || file.Open(path, String(), kRead) != kResultOk) {
        LogAssertion(kQZFileSourcePath, kLineCrcOpen);
        return kResultFailed;
    }
    const std::uint32_t* table = CrcTable();
    std::uint32_t reg = 0xFFFFFFFFu;
    unsigned char block[kCrcBlock];
    std::uint32_t count;
    do {
        // Reads on from the current position. A block shorter than 4096 bytes ends the loop, so
        // the final read can be empty.
        count = file.Read(block, kCrcBlock, -1);
        for (std::uint32_t i = 0; i < count; ++i)
            reg = table[(reg ^ block[i]) & 0xFF] ^ (reg >> 8);
    } while (count == kCrcBlock);
    // The register starts at all ones and is inverted at the end, following the standard CRC-32.
    crc = ~reg;
    file.Close();
    return kResultOk;
}

void File::ListDirectory(const String&, StringArrayT<char, unsigned short>&)
{
    Raise(kDomainErrorKind, "Not Implemented", kLineListDirectory);
}

void File::DeleteDirectory(const String&)
{
    Raise(kDomainErrorKind, "Not Implemented", kLineDeleteDirectory);
}

} // namespace QZ
