/*
 * Keeps a tree of typed values (dict, array, string, data, bool, integer, real) in
 * reference-counted nodes, reads it from property-list XML through expat, and writes it back as
 * that XML to a buffer or a file. Each container owns a heap table of child pointers. Each child
 * records its parents and counts one reference per parent entry, so one node can sit in several
 * containers and is deleted when its last reference goes. Changes mark a node dirty, and the mark
 * spreads upward through its parents but stops at volatile nodes, which the writer also skips
 * unless asked. Reading and writing are iterative and share kMaxDepth as their nesting limit. File
 * writes go through a replaceable set of steps that write a temporary file and rename it into
 * place.
 */
#include "QZFramework/System/XNode/XNode.h"

#include "QZFramework/Utilities/Storage/StringT.h"

#include <expat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The framing pieces: with kWriteFraming, Write puts the declaration, document type and plist
// start before the tree and kPlistEnd after it.
constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The standard property-list document type, so that other property-list tools read the files.
constexpr const char* kDocType =
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
constexpr const char* kPlistStart = "<plist version=\"1.0\">\n";
constexpr const char* kPlistEnd = "</plist>\n";
// Printed in place of a source name when Parse gets none.
constexpr const char* kNoSourceName = "XML Load Error";
constexpr const char* kTooDeepText = "nesting too deep";
constexpr const char* kSecondRootText = "more than one root value";
// Growable output buffers are enlarged in steps of this many bytes.
constexpr std::size_t kGrowStep = 1024;
constexpr int kNoErrorNumber = 5; // EIO, reported when a failing call left errno at 0

// Returns errno, or kNoErrorNumber when a call failed without setting it, so a failing step never
// reports 0 (success); callers that rely on it clear errno before the call.
int ErrorNumber()
{
    return errno != 0 ? errno : kNoErrorNumber;
}

// Compares exactly length bytes with bit 0x20 set on both sides, so ASCII letters match whatever
// their case, as do any two bytes differing only in that bit; HashKey folds the same way, so keys
// equal here hash alike.
bool KeysEqual(const char* a, const char* b, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(a[i]) | 0x20) != (static_cast<unsigned char>(b[i]) | 0x20))
            return false;
    return true;
}

// Same folding for terminated strings; true only when both strings end at the same place, so
// "true" does not match "trueish".
bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
        if ((static_cast<unsigned char>(*a) | 0x20) != (static_cast<unsigned char>(*b) | 0x20))
            return false;
    return *a == *b;
}

// --- base64 for data nodes ---------------------------------------------------------------------

constexpr int kBase64Mode = 1; // QZ::String's binary-data mode for base64

// Converts through QZ::String and copies the result into a std::string.
std::string EncodeBase64(const char* bytes, std::uint32_t length)
{
    return QZ::String::EncodeBinaryData(kBase64Mode, bytes, length).GetCString();
}

// Decodes base64 text (white space ignored, as other tools break data into lines); false when
// the text is not well-formed base64.
bool DecodeBase64(const char* text, std::size_t length, std::string& out)
{
    std::string compact;
    // Drops white space. A NUL byte would match the terminator of the strchr set, so it is kept
    // explicitly and then fails the alphabet check instead of vanishing.
    for (std::size_t i = 0; i < length; ++i)
        if (std::strchr(" \t\r\n", text[i]) == nullptr || text[i] == 0)
            compact += text[i];
    // data counts the characters before the trailing '=' padding; for empty or all-'=' text, npos
    // + 1 wraps to 0. Example: "QQ==" gives data 2, padding 2, size 4 and passes; "Q===" has
    // padding 3 and fails.
    const std::size_t data = compact.find_last_not_of('=') + 1;
    if (compact.size() % 4 != 0 || compact.size() - data > 2
        || compact.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") < data)
        return false;
    out.clear();
    // Empty text decodes to no bytes without calling the decoder.
    if (compact.empty())
        return true;
    QZ::RCPtr<QZ::LIBuffer> buffer;
    // A decoder failure or a missing buffer both count as malformed text.
    if (QZ::String(compact.c_str()).DecodeBinaryData(kBase64Mode, buffer, 0) != QZ::kResultOk || !buffer)
        return false;
    out.assign(static_cast<const char*>(buffer->GetData()), buffer->GetSize());
    return true;
}

// --- default file steps ------------------------------------------------------------------------

int DefaultCreateTemp(const char* path, std::string& tempPath, std::FILE** file)
{
    // mkstemp replaces the six X's with a unique suffix; the temporary file sits beside the
    // target, so the later rename stays in one folder.
    std::string pattern = std::string(path) + ".XXXXXX";
    // mkstemp edits the name in place, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return ErrorNumber();
    tempPath = name.data();
    // Keep the permissions of the file being replaced; new files get 0664.
    struct stat info;
    const mode_t mode = stat(path, &info) == 0 ? (info.st_mode & 07777) : 0664;
    // On any failure after mkstemp, the descriptor is closed and the temporary file removed, so
    // the caller gets only an error number and nothing to clean up.
    if (fchmod(fd, mode) != 0) {
        const int error = ErrorNumber();
        close(fd);
        unlink(tempPath.c_str());
        return error;
    }
    *file = fdopen(fd, "w");
    if (*file == nullptr) {
        const int error = ErrorNumber();
        close(fd);
        unlink(tempPath.c_str());
        return error;
    }
    return 0;
}

// A write error that fflush itself did not report still fails through ferror.
int DefaultFlush(std::FILE* file)
{
    return std::fflush(file) == 0 && !std::ferror(file) ? 0 : ErrorNumber();
}

// Pushes the written bytes to storage before the rename makes them the target.
int DefaultSync(std::FILE* file)
{
    return fsync(fileno(file)) == 0 ? 0 : ErrorNumber();
}

int DefaultClose(std::FILE* file)
{
    return std::fclose(file) == 0 ? 0 : ErrorNumber();
}

int DefaultRename(const char* from, const char* to)
{
    return std::rename(from, to) == 0 ? 0 : ErrorNumber();
}

// The steps WriteToFile runs, in this order: createTemp, flush, sync, close, rename.
const XNodeFileSteps kDefaultSteps = {DefaultCreateTemp, DefaultFlush, DefaultSync, DefaultClose, DefaultRename};
// The steps in use; XNodeSetFileSteps swaps the pointer, so the table it points to must stay alive
// while writes use it.
const XNodeFileSteps* gFileSteps = &kDefaultSteps;

// --- writer helpers ----------------------------------------------------------------------------

void Put(XNode::Output& out, const char* text)
{
    // Does nothing once an error is recorded, so after the first failed write the rest of a Write
    // call only skips.
    if (out.mError == 0)
        out.Write(text, std::strlen(text));
}

void Put(XNode::Output& out, const std::string& text)
{
    if (out.mError == 0)
        out.Write(text.data(), text.size());
}

// The replacement character U+FFFD in UTF-8: written for bytes XML cannot carry.
constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at text[i] when it is one character that XML 1.0 allows
// (tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF,
// shortest form), else 0.
std::size_t XmlCharacterLength(const char* text, std::size_t length, std::size_t i)
{
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80)
        return (b0 >= 0x20 || b0 == '\t' || b0 == '\n' || b0 == '\r') ? 1 : 0;
    std::size_t n;
    std::uint32_t code;
    // Lead bytes 0xC2-0xDF, 0xE0-0xEF and 0xF0-0xF4 start two-, three- and four-byte sequences;
    // 0x80-0xC1 and 0xF5-0xFF start none, which also rules out overlong two-byte forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        code = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        code = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        code = b0 & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected.
    if (length - i < n)
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b & 0x3Fu);
    }
    // Example: C3 A9 gives code 0xE9 and length 2; E0 80 80 decodes to 0, below 0x800, so it is
    // overlong and yields 0; ED A0 80 decodes to 0xD800, a surrogate, and also yields 0.
    const bool shortest = (n == 3 && code >= 0x800) || (n == 4 && code >= 0x10000) || n == 2;
    const bool allowed = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    return shortest && allowed ? n : 0;
}

// Keys and string text, whatever their length, with the five XML entities. A carriage return is
// written as a character reference (a reader would turn it into a line feed); bytes that are not
// UTF-8 or that XML does not allow (other control characters) become U+FFFD, so the file always
// reads back.
void PutEscaped(XNode::Output& out, const char* text, std::size_t length)
{
    // start marks the first byte not yet written, so plain runs go out in one Write each. Example:
    // "a<b" writes "a", then "&lt;", then the tail "b".
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < length && out.mError == 0) {
        const char* entity = nullptr;
        std::size_t skip = 1;
        switch (text[i]) {
        case '"': entity = "&quot;"; break;
        case '&': entity = "&amp;"; break;
        case '\'': entity = "&apos;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\r': entity = "&#13;"; break;
        default: {
            // Valid characters pass whole, skipping all their bytes; a rejected byte is replaced
            // alone, so each bad byte becomes one U+FFFD and scanning resumes at the next byte.
            const std::size_t n = XmlCharacterLength(text, length, i);
            if (n == 0)
                entity = kReplacementCharacter;
            else
                skip = n;
            break;
        }
        }
        if (entity == nullptr) {
            i += skip;
            continue;
        }
        if (i > start)
            out.Write(text + start, i - start);
        Put(out, entity);
        // Exactly one input byte is consumed after an entity, since each entity stands for one
        // byte.
        ++i;
        start = i;
    }
    // Writes the plain run left after the last entity.
    if (out.mError == 0 && length > start)
        out.Write(text + start, length - start);
}

void PutTabs(XNode::Output& out, int depth)
{
    for (int i = 0; i < depth; ++i)
        Put(out, "\t");
}

// visible and locked are always written; volatile and dirty only with kWriteStateAttributes. The
// reader reads back only visible and locked.
std::string AttributeText(std::uint8_t flags, int writeFlags)
{
    std::string text;
    if (flags & XNode::kFlagVisible)
        text += " visible=\"true\"";
    if (flags & XNode::kFlagLocked)
        text += " locked=\"true\"";
    if (writeFlags & XNode::kWriteStateAttributes) {
        if (flags & XNode::kFlagVolatile)
            text += " volatile=\"true\"";
        if (flags & XNode::kFlagDirty)
            text += " dirty=\"true\"";
    }
    return text;
}

// Null nodes are never written; volatile ones only with kWriteVolatile.
bool Written(const XNode* node, int flags)
{
    return node != nullptr && ((flags & XNode::kWriteVolatile) != 0 || !node->IsVolatile());
}

} // namespace

// --- heap blocks -------------------------------------------------------------------------------

struct XNode::Block
{
    // Number of bytes held, not counting the terminating zero NewBlock adds.
    std::uint32_t length;
    // Declared with one element but allocated with room for length plus one bytes; sizes come from
    // offsetof(Block, bytes).
    char bytes[1];
};

struct XNode::Table
{
    std::uint32_t count;
    // count slots follow the header, and any of them may be null (an empty array slot).
    XNode* children[1];
};

XNode::Block* XNode::NewBlock(const char* bytes, std::uint32_t length)
{
    // Allocates the header, the bytes and a terminating zero, so keys and strings read as C
    // strings; failure throws bad_alloc instead of returning null.
    Block* block = static_cast<Block*>(std::malloc(offsetof(Block, bytes) + length + 1));
    if (block == nullptr)
        throw std::bad_alloc();
    block->length = length;
    // The copy is skipped for zero length, so bytes may then be null.
    if (length > 0)
        std::memcpy(block->bytes, bytes, length);
    block->bytes[length] = 0;
    return block;
}

// --- outputs -----------------------------------------------------------------------------------

XNode::OutputBuffer::OutputBuffer(char* buffer, std::size_t size, bool growable)
    : mBuffer(buffer)
    , mSize(size)
    , mGrowable(growable)
{
    // The buffer holds a terminated text even before any write.
    if (mBuffer != nullptr && mSize > 0)
        mBuffer[0] = 0;
}

void XNode::OutputBuffer::Write(const char* bytes, std::size_t length)
{
    // A growable buffer grows in kGrowStep steps until the write plus its terminator fits: from a
    // null buffer of size 0, a 10-byte write reallocates to 1024. A failed realloc keeps the old
    // buffer and records ENOMEM.
    if (mGrowable && mUsed + length + 1 > mSize) {
        std::size_t size = mSize;
        while (mUsed + length + 1 > size)
            size += kGrowStep;
        char* grown = static_cast<char*>(std::realloc(mBuffer, size));
        if (grown == nullptr) {
            mError = ENOMEM;
            return;
        }
        mBuffer = grown;
        mSize = size;
    }
    // A fixed buffer of size 0 has no room even for the terminator.
    if (mSize == 0)
        return;
    // One byte is kept for the terminator, and whatever does not fit is dropped silently: writing
    // 10 bytes into an 8-byte buffer that holds 3 copies 4.
    const std::size_t room = mSize - 1 - mUsed;
    const std::size_t count = length < room ? length : room;
    std::memcpy(mBuffer + mUsed, bytes, count);
    mUsed += count;
    mBuffer[mUsed] = 0;
}

XNode::OutputFile::OutputFile(std::FILE* file)
    : mFile(file)
{
}

void XNode::OutputFile::Write(const char* bytes, std::size_t length)
{
    // errno is cleared so ErrorNumber reports this write's cause, or EIO if fwrite set none.
    errno = 0;
    if (std::fwrite(bytes, 1, length, mFile) != length)
        mError = ErrorNumber();
}

// --- iterator ----------------------------------------------------------------------------------

XNode::Iterator::Iterator(XNode* root)
    : mRoot(root)
{
}

// Restarts the walk at the root on the next call to Next.
void XNode::Iterator::Reset()
{
    mStarted = false;
    mStack.clear();
}

// Pre-order walk: the first call returns the root, later calls go depth first. Each stack entry
// pairs a container with the index of its next child, and null slots are skipped. A node held by
// several parents in the tree is visited once per path to it.
XNode* XNode::Iterator::Next()
{
    if (!mStarted) {
        mStarted = true;
        if (mRoot != nullptr)
            mStack.emplace_back(mRoot, 0);
        return mRoot;
    }
    while (!mStack.empty()) {
        auto& top = mStack.back();
        XNode* parent = top.first;
        if (top.second >= parent->GetChildCount()) {
            mStack.pop_back();
            continue;
        }
        XNode* child = parent->GetChild(top.second++);
        if (child == nullptr)
            continue;
        mStack.emplace_back(child, 0);
        return child;
    }
    return nullptr;
}

// --- nodes -------------------------------------------------------------------------------------

XNode::XNode() = default;

// Releases the key, the value (and with it the children) and the parent list; the tables of the
// parents are not touched.
XNode::~XNode()
{
    Destroy();
}

// Returns the node to an empty, unkeyed, unreferenced state of the given type, keeping only the
// high four flag bits, then appends it to parent when one is given, which takes the first
// reference.
void XNode::Init(XNode* parent, std::uint32_t type)
{
    Destroy();
    mKey = nullptr;
    mKeyHash = 0;
    mRefCount = 0;
    mFlags &= 0xF0;
    mType = kTypeNone;
    mValue.children = nullptr;
    SetType(type);
    if (parent != nullptr)
        parent->AddChild(this);
}

// A type change discards the old value, children included. Returns 1 on a change and 0 when the
// type was already set; the setters use this to decide whether to mark the node changed.
int XNode::SetType(std::uint32_t type)
{
    if (mType == type)
        return 0;
    ClearValue();
    mType = type;
    return 1;
}

void XNode::ClearValue()
{
    if (mType == kTypeString || mType == kTypeData) {
        std::free(mValue.text);
    } else if (mType == kTypeDict || mType == kTypeArray) {
        // Children are removed from the front one by one, so each is released through its parent
        // entry; RemoveChild marks this node dirty for each non-volatile child.
        while (mValue.children != nullptr && mValue.children->count > 0) {
            XNode* child = mValue.children->children[0];
            if (child != nullptr) {
                RemoveChild(child);
            } else {
                // An empty slot: close the gap.
                Table* table = mValue.children;
                std::memmove(&table->children[0], &table->children[1], (table->count - 1) * sizeof(XNode*));
                --table->count;
            }
        }
        std::free(mValue.children);
    }
    // The union is zeroed so no stale pointer survives a type change.
    std::memset(&mValue, 0, sizeof(mValue));
    mType = kTypeNone;
}

// A length of 0 means measure the text; a null or empty key removes the key. The hash is stored
// with the key so FindChild can compare hashes before bytes.
void XNode::SetKey(const char* text, std::uint32_t length)
{
    if (text != nullptr && length == 0)
        length = static_cast<std::uint32_t>(std::strlen(text));
    std::free(mKey);
    mKey = nullptr;
    mKeyHash = 0;
    if (text == nullptr || length == 0)
        return;
    mKey = NewBlock(text, length);
    mKeyHash = HashKey(text, length);
}

const char* XNode::GetKey() const
{
    return mKey != nullptr ? mKey->bytes : "";
}

std::uint32_t XNode::GetKeyLength() const
{
    return mKey != nullptr ? mKey->length : 0;
}

// Each step adds c plus the previous folded byte times c. Example: "ab" gives 98 after 'a', then
// 98 + 97*99 + 99 = 9800, and "AB" gives the same.
std::uint32_t XNode::HashKey(const char* text, std::uint32_t length)
{
    std::uint32_t h = 0;
    std::uint32_t p = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t f = static_cast<unsigned char>(text[i]) | 0x20u;
        const std::uint32_t c = f + 1;
        h = h + p * c + c;
        p = f;
    }
    return h;
}

// Null unless this is a dict or array that has a table.
XNode** XNode::Children() const
{
    return (mType == kTypeDict || mType == kTypeArray) && mValue.children != nullptr ? mValue.children->children
                                                                                       : nullptr;
}

// Linear scan comparing hash, then length, then bytes; with duplicate keys the first in table
// order wins. Unkeyed children and empty slots never match.
XNode* XNode::FindChild(const char* text, std::uint32_t length) const
{
    if (text == nullptr)
        return nullptr;
    if (length == 0)
        length = static_cast<std::uint32_t>(std::strlen(text));
    const std::uint32_t hash = HashKey(text, length);
    const std::uint32_t count = GetChildCount();
    XNode** children = Children();
    for (std::uint32_t i = 0; i < count; ++i) {
        const XNode* child = children[i];
        if (child != nullptr && child->mKey != nullptr && child->mKeyHash == hash && child->mKey->length == length
            && KeysEqual(child->mKey->bytes, text, length))
            return children[i];
    }
    return nullptr;
}

std::uint32_t XNode::GetChildCount() const
{
    return (mType == kTypeDict || mType == kTypeArray) && mValue.children != nullptr ? mValue.children->count : 0;
}

XNode* XNode::GetChild(std::uint32_t index) const
{
    return index < GetChildCount() ? mValue.children->children[index] : nullptr;
}

// Out-of-range indexes give null.
XNode* XNode::GetParent(std::int32_t index) const
{
    return index >= 0 && index < mParentCount ? mParents[index] : nullptr;
}

// Only grows: smaller counts are ignored. New slots start null, and count jumps to the requested
// size at once, so callers fill the last slot right after.
void XNode::GrowChildren(std::uint32_t count)
{
    const std::uint32_t old = GetChildCount();
    if (count <= old)
        return;
    // From a null table, realloc allocates a fresh one.
    Table* table = static_cast<Table*>(std::realloc(mValue.children, offsetof(Table, children) + count * sizeof(XNode*)));
    if (table == nullptr)
        throw std::bad_alloc();
    for (std::uint32_t i = old; i < count; ++i)
        table->children[i] = nullptr;
    table->count = count;
    mValue.children = table;
}

// Each parent entry counts one reference, so a node added twice to the same container has two
// entries and two references.
void XNode::AddParent(XNode* parent)
{
    XNode** parents = static_cast<XNode**>(std::realloc(mParents, (mParentCount + 1) * sizeof(XNode*)));
    if (parents == nullptr)
        throw std::bad_alloc();
    mParents = parents;
    mParents[mParentCount++] = parent;
    ++mRefCount;
}

// Removes only the first matching entry, pairing with one AddParent; the reference count is left
// to Release.
void XNode::RemoveParent(XNode* parent)
{
    for (std::int32_t i = 0; i < mParentCount; ++i) {
        if (mParents[i] == parent) {
            std::memmove(&mParents[i], &mParents[i + 1], (mParentCount - i - 1) * sizeof(XNode*));
            --mParentCount;
            return;
        }
    }
}

// Drops one parent entry and one reference; the child is deleted only when no references remain,
// holders' included.
void XNode::ReleaseChild(XNode* child)
{
    child->RemoveParent(this);
    if (child->Release()) {
        child->Destroy();
        delete child;
    }
}

// Appends at the end; non-containers and null children are ignored. A volatile child leaves the
// dirty flags alone.
void XNode::AddChild(XNode* child)
{
    if ((mType != kTypeDict && mType != kTypeArray) || child == nullptr)
        return;
    const std::uint32_t count = GetChildCount();
    GrowChildren(count + 1);
    mValue.children->children[count] = child;
    child->AddParent(this);
    if (!child->IsVolatile())
        SetDirty(true);
}

// Removes only the first occurrence of child.
void XNode::RemoveChild(XNode* child)
{
    const std::uint32_t count = GetChildCount();
    XNode** children = Children();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (children[i] != child)
            continue;
        std::memmove(&children[i], &children[i + 1], (count - i - 1) * sizeof(XNode*));
        --mValue.children->count;
        // Read before the release, which may delete the child.
        const bool wasVolatile = child->IsVolatile();
        ReleaseChild(child);
        if (!wasVolatile)
            SetDirty(true);
        return;
    }
}

// Growing adds null slots without marking dirty; shrinking releases children from the end, and
// null slots there are just dropped.
void XNode::SetArraySize(std::uint32_t count)
{
    if (mType != kTypeArray)
        return;
    if (count > GetChildCount()) {
        GrowChildren(count);
        return;
    }
    while (GetChildCount() > count) {
        Table* table = mValue.children;
        XNode* last = table->children[--table->count];
        if (last == nullptr)
            continue;
        const bool wasVolatile = last->IsVolatile();
        ReleaseChild(last);
        if (!wasVolatile)
            SetDirty(true);
    }
}

// The new parent entry is added before the old occupant is released, so putting a child into its
// own slot keeps its reference count above zero. An index past the end grows the array with null
// slots.
void XNode::SetChildAt(std::uint32_t index, XNode* child)
{
    if (mType != kTypeArray || child == nullptr)
        return;
    child->AddParent(this);
    if (index >= GetChildCount())
        GrowChildren(index + 1);
    XNode* previous = mValue.children->children[index];
    mValue.children->children[index] = child;
    if (previous != nullptr)
        ReleaseChild(previous);
    if (!child->IsVolatile())
        SetDirty(true);
}

// At or past the end, the child lands at index with null slots in between; otherwise the later
// children shift up one.
void XNode::InsertChildAt(std::uint32_t index, XNode* child)
{
    if (mType != kTypeArray || child == nullptr)
        return;
    const std::uint32_t count = GetChildCount();
    if (index >= count) {
        GrowChildren(index + 1);
    } else {
        GrowChildren(count + 1);
        XNode** children = mValue.children->children;
        std::memmove(&children[index + 1], &children[index], (count - index) * sizeof(XNode*));
    }
    mValue.children->children[index] = child;
    child->AddParent(this);
    if (!child->IsVolatile())
        SetDirty(true);
}

void XNode::MarkChanged()
{
    SetDirty(true);
}

// Marks changed only on a type change or a different value.
void XNode::SetBool(bool value)
{
    const bool changed = SetType(kTypeBool) != 0 || (mValue.boolean != 0) != value;
    mValue.boolean = value ? 1 : 0;
    if (changed)
        MarkChanged();
}

// True when every character passes XmlCharacterLength, that is, when PutEscaped would write the
// text without any U+FFFD.
bool XNode::IsXmlText(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = XmlCharacterLength(text, length, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Replacing an unsigned value counts as a change even when the bits are equal.
void XNode::SetInteger(std::int64_t value)
{
    const bool changed = SetType(kTypeInteger) != 0 || mIntegerUnsigned || mValue.integer != value;
    mValue.integer = value;
    mIntegerUnsigned = false;
    if (changed)
        MarkChanged();
}

void XNode::ReadIntegerText(const char* text)
{
    errno = 0;
    // Base 0, so hex ("0x1F") and octal (leading 0) text are read too.
    const long long value = std::strtoll(text, nullptr, 0);
    mIntegerUnsigned = false;
    mValue.integer = static_cast<std::int64_t>(value);
    // Only a positive overflow is retried; strtoll has then returned LLONG_MAX.
    if (errno != ERANGE || value < 0)
        return;
    const char* digits = text;
    while (*digits == ' ' || *digits == '\t' || *digits == '\n' || *digits == '\r')
        ++digits;
    if (*digits == '+')
        ++digits;
    // strtoull would accept and negate a minus sign, so only text with a digit after an optional
    // plus is re-read. Example: "18446744073709551615" overflows strtoll, reads as ULLONG_MAX, and
    // is kept as the bits of -1 with the unsigned mark.
    if (*digits < '0' || *digits > '9')
        return;
    errno = 0;
    const unsigned long long wide = std::strtoull(digits, nullptr, 0);
    if (errno == ERANGE)
        return;
    mValue.integer = static_cast<std::int64_t>(wide);
    mIntegerUnsigned = true;
}

// Stored as float, so the value is rounded to single precision. Changes are found by comparing
// bytes: a NaN with the same bits counts as unchanged, 0.0 after -0.0 as changed.
void XNode::SetReal(double value)
{
    const float stored = static_cast<float>(value);
    const bool changed = SetType(kTypeReal) != 0 || std::memcmp(&mValue.real, &stored, sizeof(float)) != 0;
    mValue.real = stored;
    if (changed)
        MarkChanged();
}

// Always allocates a text block, even for null or empty text, and always marks changed.
void XNode::SetString(const char* text)
{
    ClearValue();
    mType = kTypeString;
    AppendText(text != nullptr ? text : "", 0);
}

// Copies length bytes, zeros included; the terminator NewBlock adds does not count in the length.
void XNode::SetData(const void* bytes, std::uint32_t length)
{
    ClearValue();
    mType = kTypeData;
    mValue.text = NewBlock(static_cast<const char*>(bytes), length);
    MarkChanged();
}

// Appends for strings; for bool, integer and real the text is parsed as the new value, and for
// data it replaces the bytes. length 0 means measure the text, so an empty piece cannot be passed
// as such.
void XNode::AppendText(const char* text, std::uint32_t length)
{
    if (text == nullptr)
        text = "";
    if (length == 0)
        length = static_cast<std::uint32_t>(std::strlen(text));
    const std::string copy(text, length); // the scanners need a terminated text
    switch (mType) {
    case kTypeString: {
        const std::uint32_t old = GetTextLength();
        Block* block = static_cast<Block*>(std::realloc(mValue.text, offsetof(Block, bytes) + old + length + 1));
        if (block == nullptr)
            throw std::bad_alloc();
        if (old == 0 && mValue.text == nullptr)
            block->length = 0;
        std::memcpy(block->bytes + old, text, length);
        block->length = old + length;
        block->bytes[block->length] = 0;
        mValue.text = block;
        break;
    }
    case kTypeBool:
        // Only the first four characters decide, ignoring case: "TRUE" and "trueish" give true,
        // "yes" and "tru" give false.
        mValue.boolean = length >= 4 && EqualsNoCase(copy.substr(0, 4).c_str(), "true") ? 1 : 0;
        break;
    case kTypeInteger:
        // 64 bits, so that values other tools wrote beyond 32 bits survive a save: the signed
        // range, and above it the unsigned range other tools also write. Texts beyond both
        // saturate.
        ReadIntegerText(copy.c_str());
        break;
    case kTypeReal:
        mValue.real = std::strtof(copy.c_str(), nullptr);
        break;
    case kTypeData:
        std::free(mValue.text);
        mValue.text = NewBlock(text, length);
        break;
    default:
        break;
    }
    // Marks changed even for types that take no text (none, dict, array).
    MarkChanged();
}

// Any other type reads as empty text.
const char* XNode::GetText() const
{
    if ((mType == kTypeString || mType == kTypeData) && mValue.text != nullptr)
        return mValue.text->bytes;
    return "";
}

std::uint32_t XNode::GetTextLength() const
{
    if ((mType == kTypeString || mType == kTypeData) && mValue.text != nullptr)
        return mValue.text->length;
    return 0;
}

// Sets or clears bits only; it does not spread dirtiness as SetDirty does.
void XNode::SetFlag(std::uint8_t flag, bool on)
{
    mFlags = on ? static_cast<std::uint8_t>(mFlags | flag) : static_cast<std::uint8_t>(mFlags & ~flag);
}

void XNode::SetDirty(bool dirty)
{
    if (dirty) {
        // Iterative, so that a long chain of ancestors costs no stack.
        std::vector<XNode*> pending{this};
        while (!pending.empty()) {
            XNode* node = pending.back();
            pending.pop_back();
            // Stops at a node already dirty, whose ancestors were marked then, and at a volatile
            // node, so changes below a volatile node never dirty what holds it; a volatile node is
            // itself never marked.
            if ((node->mFlags & (kFlagDirty | kFlagVolatile)) != 0)
                continue;
            node->mFlags |= kFlagDirty;
            for (std::int32_t i = 0; i < node->mParentCount; ++i)
                pending.push_back(node->mParents[i]);
        }
        return;
    }
    // Clearing goes downward instead, through every descendant reachable from this node.
    Iterator walk(this);
    for (XNode* node = walk.Next(); node != nullptr; node = walk.Next())
        node->mFlags &= static_cast<std::uint8_t>(~kFlagDirty);
}

// Never goes below zero; a node with no references reports true, so releasing an unreferenced node
// asks for its deletion.
bool XNode::Release()
{
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount == 0;
}

// Leaves the node reusable as an empty node; Init and the destructor both rely on this.
void XNode::Destroy()
{
    std::free(mKey);
    mKey = nullptr;
    mKeyHash = 0;
    ClearValue();
    std::free(mParents);
    mParents = nullptr;
    mParentCount = 0;
}

// --- paths -------------------------------------------------------------------------------------

XNode* XNode::FindPath(const char* path, int mode)
{
    // An empty path names this node itself in every mode, detach included.
    if (path == nullptr || *path == 0)
        return this;
    // Path syntax: keys separated by '.', each optionally followed by indexes in brackets, as in
    // "list[1].name".
    const bool create = mode == kPathCreate || mode == kPathCreateVolatile;
    XNode* container = nullptr;
    XNode* current = this;
    const char* p = path;
    while (*p != 0) {
        const char* keyEnd = p;
        while (*keyEnd != 0 && *keyEnd != '.' && *keyEnd != '[')
            ++keyEnd;
        if (keyEnd > p) {
            const std::uint32_t length = static_cast<std::uint32_t>(keyEnd - p);
            XNode* found = current->FindChild(p, length);
            if (found == nullptr) {
                if (!create)
                    return nullptr;
                // Creating a key turns current into a dict, discarding any other value it held.
                current->SetType(kTypeDict);
                found = new XNode();
                found->SetKey(p, length);
                // In volatile mode only the final key is marked; intermediate keys stay ordinary.
                if (mode == kPathCreateVolatile && *keyEnd == 0)
                    found->mFlags |= kFlagVolatile;
                current->AddChild(found);
            }
            container = current;
            current = found;
        }
        p = keyEnd;
        while (*p == '[') {
            ++p;
            std::uint32_t index = 0;
            // Missing digits read as index 0, and a closing ']' is not required.
            while (*p >= '0' && *p <= '9')
                index = index * 10 + static_cast<std::uint32_t>(*p++ - '0');
            if (*p == ']')
                ++p;
            XNode* child = current->GetChild(index);
            if (child == nullptr) {
                if (!create)
                    return nullptr;
                // An empty node becomes an array; a node with children keeps its type.
                if (current->GetChildCount() == 0)
                    current->SetType(kTypeArray);
                // An index inside the table can only be a null slot here.
                if (index < current->GetChildCount() && current->GetType() == kTypeArray) {
                    // An empty slot: fill it with a new dict.
                    XNode* filler = new XNode();
                    filler->SetType(kTypeDict);
                    if (mode == kPathCreateVolatile)
                        filler->mFlags |= kFlagVolatile;
                    current->SetChildAt(index, filler);
                }
                // Appends dict fillers until the index exists. Example: "list[1]" in create mode
                // on a dict without "list" adds "list", makes it an array, appends two empty dicts
                // and returns the second.
                while (current->GetChildCount() <= index) {
                    XNode* filler = new XNode();
                    filler->SetType(kTypeDict);
                    if (mode == kPathCreateVolatile)
                        filler->mFlags |= kFlagVolatile;
                    const std::uint32_t before = current->GetChildCount();
                    current->AddChild(filler);
                    if (current->GetChildCount() == before) { // not a container: nothing can be added
                        delete filler;
                        return nullptr;
                    }
                }
                child = current->GetChild(index);
            }
            container = current;
            current = child;
        }
        if (*p == '.')
            ++p;
    }
    // Detach removes the found node from the container that held it on the path and releases it;
    // the result is null either way.
    if (mode == kPathDetach) {
        if (container != nullptr)
            container->RemoveChild(current);
        return nullptr;
    }
    return current;
}

// Marks the end node volatile even when it already existed, whereas FindPath marks only the nodes
// it creates.
XNode* XNode::CreateVolatilePath(const char* path)
{
    XNode* node = FindPath(path, kPathCreateVolatile);
    if (node != nullptr)
        node->mFlags |= kFlagVolatile;
    return node;
}

// --- whole trees -------------------------------------------------------------------------------

XNode* XNode::Clone(bool includeVolatile) const
{
    // Copies one node without its children: containers keep their type, scalar values and texts
    // are duplicated, and only the low four flag bits are kept.
    auto copyOne = [](const XNode* from) {
        XNode* to = new XNode();
        to->mType = (from->mType == kTypeDict || from->mType == kTypeArray) ? from->mType : kTypeNone;
        to->mFlags = static_cast<std::uint8_t>(from->mFlags & 0x0F);
        if (from->mKey != nullptr)
            to->SetKey(from->mKey->bytes, from->mKey->length);
        switch (from->mType) {
        case kTypeString:
        case kTypeData:
            to->mType = from->mType;
            if (from->mValue.text != nullptr)
                to->mValue.text = NewBlock(from->mValue.text->bytes, from->mValue.text->length);
            break;
        case kTypeBool:
        case kTypeInteger:
        case kTypeReal:
            to->mType = from->mType;
            to->mValue = from->mValue;
            to->mIntegerUnsigned = from->mIntegerUnsigned;
            break;
        default:
            break;
        }
        return to;
    };
    // The root is copied even when volatile; includeVolatile governs only the descendants.
    XNode* root = copyOne(this);
    std::vector<std::pair<XNode*, std::uint8_t>> copiedFlags{{root, root->mFlags}};
    // Walks with an explicit stack of (original, copy) pairs. A node reachable through several
    // parents is copied once per parent, so sharing is not kept.
    std::vector<std::pair<const XNode*, XNode*>> pending{{this, root}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        const std::uint32_t count = from->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            const XNode* child = from->GetChild(i);
            if (child == nullptr || (!includeVolatile && child->IsVolatile()))
                continue;
            XNode* copy = copyOne(child);
            copiedFlags.emplace_back(copy, copy->mFlags);
            to->AddChild(copy);
            pending.emplace_back(child, copy);
        }
    }
    // Adding the children marked the copies dirty: give every copy its original's flags back.
    for (const auto& [copy, flags] : copiedFlags)
        copy->mFlags = flags;
    return root;
}

void XNode::ReplaceWith(XNode* other)
{
    // A null other only clears this node's value, keeping its key and its place.
    if (other == nullptr) {
        ClearValue();
        return;
    }
    if (other == this)
        return;
    const bool wasVolatile = IsVolatile();
    // An unattached replacement takes over the volatile mark.
    if (wasVolatile && other->mParentCount == 0)
        other->mFlags |= kFlagVolatile;
    // other takes this node's key, so lookups by key find it in the same place.
    if (mKey != nullptr)
        other->SetKey(mKey->bytes, mKey->length);
    else
        other->SetKey(nullptr);
    // Each pass swaps the first occurrence of this node in the first parent's table. The parent
    // keeps an entry while any occurrence remains, so a node held twice by one parent is replaced
    // over two passes.
    while (mParentCount > 0) {
        XNode* parent = mParents[0];
        XNode** children = parent->Children();
        const std::uint32_t count = parent->GetChildCount();
        bool replaced = false;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (children[i] != this)
                continue;
            children[i] = other;
            other->AddParent(parent);
            replaced = true;
            break;
        }
        if (!replaced) {
            RemoveParent(parent); // an inconsistent parent entry: drop it
            continue;
        }
        // Read before the release, which may delete this node; after that, no member may be
        // touched.
        const bool lastReference = mRefCount <= 1;
        parent->ReleaseChild(this); // destroys this node with its last reference
        if (!other->IsVolatile())
            parent->SetDirty(true);
        if (lastReference)
            return;
    }
}

// Merges a dict into this dict by key: nested dicts on both sides merge recursively, anything else
// replaces the existing entry, and missing keys are created first. The replacing value is the
// other tree's own node, which then belongs to both trees.
void XNode::Merge(XNode* other)
{
    if (other == nullptr || mType != kTypeDict || other->mType != kTypeDict)
        return;
    const std::uint32_t count = other->GetChildCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        XNode* child = other->GetChild(i);
        if (child == nullptr || child->mKey == nullptr)
            continue;
        const std::string key(child->mKey->bytes, child->mKey->length);
        // The key goes through FindPath, so a '.' or '[' in it is read as path syntax.
        XNode* mine = FindPath(key.c_str(), kPathFind);
        if (mine == nullptr)
            mine = CreatePath(key.c_str());
        if (mine == nullptr)
            continue;
        if (mine->mType == kTypeDict && child->mType == kTypeDict)
            mine->Merge(child);
        else if (mine->mParentCount > 0)
            mine->ReplaceWith(child);
    }
}

// An estimate, not the exact allocation: 32 per unkeyed node, key length plus 37 per keyed one,
// and text length plus 4 for strings and data. Example: a node keyed "ab" holding "xyz" counts 39
// + 7 = 46. nodeCounter is incremented per node, never reset.
std::uint32_t XNode::GetMemorySize(std::uint32_t* nodeCounter) const
{
    std::uint32_t size = 0;
    std::vector<const XNode*> pending{this};
    while (!pending.empty()) {
        const XNode* node = pending.back();
        pending.pop_back();
        size += node->mKey != nullptr ? node->mKey->length + 37 : 32;
        if ((node->mType == kTypeString || node->mType == kTypeData) && node->mValue.text != nullptr)
            size += node->mValue.text->length + 4;
        if (nodeCounter != nullptr)
            ++*nodeCounter;
        const std::uint32_t count = node->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            const XNode* child = node->GetChild(i);
            // Children are followed only from their first parent, so a shared node is counted
            // once.
            if (child != nullptr && child->mParentCount > 0 && child->mParents[0] == node)
                pending.push_back(child);
        }
    }
    return size;
}

std::uint32_t XNode::GetWrittenChildCount(int flags) const
{
    std::uint32_t written = 0;
    const std::uint32_t count = GetChildCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const XNode* child = GetChild(i);
        // Counting ends at the first empty slot, as Write ends an array there.
        if (child == nullptr)
            break;
        if (Written(child, flags))
            ++written;
    }
    return written;
}

// --- factories and holder ----------------------------------------------------------------------

XNode* XNode::NewInteger(std::int64_t value)
{
    // The factories return unreferenced nodes; attaching one to a parent or a holder takes the
    // first reference.
    XNode* node = new XNode();
    node->SetInteger(value);
    return node;
}

XNode* XNode::NewReal(double value)
{
    XNode* node = new XNode();
    node->SetReal(value);
    return node;
}

XNode* XNode::NewBool(bool value)
{
    XNode* node = new XNode();
    node->SetBool(value);
    return node;
}

XNode* XNode::NewString(const char* text)
{
    XNode* node = new XNode();
    node->SetString(text);
    return node;
}

void XNodeHolder::Assign(XNode* node)
{
    // The new node is referenced before the old one is released, so assigning the node already
    // held does not delete it.
    if (node != nullptr)
        node->AddRef();
    XNode* previous = mNode;
    mNode = node;
    if (previous != nullptr && previous->Release()) {
        previous->Destroy();
        delete previous;
    }
}

void XNodeHolder::Create(std::uint32_t type)
{
    XNode* node = new XNode();
    node->SetType(type);
    Assign(node);
}

XNode* XNodeHolder::CreatePath(const char* path)
{
    // A holder without a node gets a dict when there is a path to create, else a typeless node.
    if (mNode == nullptr)
        Create(path != nullptr && *path != 0 ? XNode::kTypeDict : XNode::kTypeNone);
    return mNode->CreatePath(path);
}

// --- writer ------------------------------------------------------------------------------------

namespace {

// Writes the opening visit of a node; true when it opened a container whose children follow.
bool WriteOpening(XNode::Output& out, const XNode* node, int depth, const XNode* parent, int flags)
{
    // Keys are written only for keyed, typed nodes that are not inside an array.
    const bool keyed = node->GetKeyLength() > 0;
    if (node->GetType() == XNode::kTypeNone || !keyed) {
        PutTabs(out, depth);
    } else if (depth == 0) {
        // At the top level, a key is written only without framing, so a keyed node written alone
        // reads as a dict entry; inside the plist frame it is dropped.
        if ((flags & XNode::kWriteFraming) == 0) {
            Put(out, "<key>");
            PutEscaped(out, node->GetKey(), node->GetKeyLength());
            Put(out, "</key>");
        }
    } else if (parent != nullptr && parent->GetType() == XNode::kTypeArray) {
        PutTabs(out, depth);
    } else {
        PutTabs(out, depth);
        Put(out, "<key>");
        PutEscaped(out, node->GetKey(), node->GetKeyLength());
        Put(out, "</key>");
    }
    const std::string attributes = AttributeText(node->GetFlags(), flags);
    char number[64];
    switch (node->GetType()) {
    case XNode::kTypeString:
        Put(out, "<string" + attributes + ">");
        PutEscaped(out, node->GetText(), node->GetTextLength());
        Put(out, "</string>\n");
        return false;
    case XNode::kTypeBool:
        Put(out, std::string("<") + (node->GetBool() ? "true" : "false") + attributes + "/>\n");
        return false;
    case XNode::kTypeInteger:
        if (node->IsUnsignedInteger())
            std::snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(node->GetUnsignedInteger64()));
        else
            std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(node->GetInteger64()));
        Put(out, "<integer" + attributes + ">" + number + "</integer>\n");
        return false;
    case XNode::kTypeReal:
        // Printed with six decimals: 0.5 becomes 0.500000.
        std::snprintf(number, sizeof(number), "%f", static_cast<double>(node->GetReal()));
        Put(out, "<real" + attributes + ">" + number + "</real>\n");
        return false;
    case XNode::kTypeData:
        // Base64, as property lists carry data: raw bytes could break the whole document.
        Put(out, "<data" + attributes + ">"
                + EncodeBase64(node->GetText(), node->GetTextLength())
                + "</data>\n");
        return false;
    case XNode::kTypeDict:
    case XNode::kTypeArray: {
        const char* name = node->GetType() == XNode::kTypeDict ? "dict" : "array";
        // A container with no written children closes at once, and the caller pushes no level for
        // it.
        if (node->GetWrittenChildCount(flags) == 0) {
            Put(out, std::string("<") + name + attributes + "/>\n");
            return false;
        }
        Put(out, std::string("<") + name + attributes + ">\n");
        return true;
    }
    // A typeless node ends here, having written only its indentation.
    default:
        return false;
    }
}

} // namespace

int XNode::Write(Output& output, int flags) const
{
    // Reset per call; each Put then writes only while it stays 0, so the result is the first
    // failure.
    output.mError = 0;
    if (flags & kWriteFraming) {
        Put(output, kXmlDeclaration);
        Put(output, kDocType);
        Put(output, kPlistStart);
    }
    // A root that is not written (volatile without kWriteVolatile) leaves only the framing.
    if (Written(this, flags) && WriteOpening(output, this, 0, nullptr, flags)) {
        // Each entry pairs an open container with the index of its next child; the stack size is
        // the depth of that container's children.
        std::vector<std::pair<const XNode*, std::uint32_t>> stack{{this, 0}};
        while (!stack.empty() && output.mError == 0) {
            auto& top = stack.back();
            const XNode* parent = top.first;
            const XNode* next = nullptr;
            while (top.second < parent->GetChildCount()) {
                const XNode* child = parent->GetChild(top.second++);
                if (child == nullptr) {
                    top.second = parent->GetChildCount(); // an empty slot ends the array
                    break;
                }
                if (Written(child, flags)) {
                    next = child;
                    break;
                }
            }
            const int depth = static_cast<int>(stack.size());
            // No child left: close the container, indented like its opening tag.
            if (next == nullptr) {
                PutTabs(output, depth - 1);
                Put(output, parent->GetType() == kTypeDict ? "</dict>\n" : "</array>\n");
                stack.pop_back();
                continue;
            }
            // The same kMaxDepth limits the reader.
            if (depth >= kMaxDepth) {
                output.mError = kErrorTooDeep;
                break;
            }
            if (WriteOpening(output, next, depth, parent, flags))
                stack.emplace_back(next, 0);
        }
    }
    if (flags & kWriteFraming)
        Put(output, kPlistEnd);
    return output.mError;
}

// Always includes volatile nodes. Output beyond size is cut off silently, and the text stays
// terminated when size is above 0.
char* XNode::WriteToBuffer(char* buffer, std::size_t size, int flags) const
{
    OutputBuffer output(buffer, size, false);
    Write(output, flags | kWriteVolatile);
    return buffer;
}

// Returns a malloc'd buffer that the caller must free, with the text length in outLength; on error
// or empty output, returns null and length 0.
char* XNode::WriteToNewBuffer(std::size_t* outLength, int flags) const
{
    OutputBuffer output(nullptr, 0, true);
    const int error = Write(output, flags | kWriteVolatile);
    if (outLength != nullptr)
        *outLength = output.mUsed;
    if (output.mUsed == 0 || error != 0) {
        std::free(output.mBuffer);
        if (outLength != nullptr)
            *outLength = 0;
        return nullptr;
    }
    return output.mBuffer;
}

int XNode::WriteToFile(const char* path, int flags) const
{
    // Read once, so one write uses one table throughout.
    const XNodeFileSteps& steps = *gFileSteps;
    std::string tempPath;
    std::FILE* file = nullptr;
    // errno is cleared so a step failing without errno yields EIO instead of a stale value.
    errno = 0;
    int error = steps.createTemp(path, tempPath, &file);
    if (error != 0)
        return error;
    OutputFile output(file);
    // Always framed; volatile nodes are left out unless flags ask for them.
    error = Write(output, flags | kWriteFraming);
    if (error == 0)
        error = steps.flush(file);
    if (error == 0)
        error = steps.sync(file);
    // Close runs even after an earlier failure so the FILE is released; the earliest error wins.
    const int closeError = steps.close(file);
    if (error == 0)
        error = closeError;
    if (error == 0)
        error = steps.rename(tempPath.c_str(), path);
    // On any failure the temporary file is removed and the error returned.
    if (error != 0) {
        unlink(tempPath.c_str());
        return error;
    }
    // Make the rename itself durable; the new file is complete whether or not this succeeds.
    std::string folder(path);
    const std::size_t slash = folder.rfind('/');
    // Example: "a/b.plist" syncs "a", "/b.plist" syncs "/", and "b.plist" syncs ".".
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return 0;
}

const XNodeFileSteps& XNodeDefaultFileSteps()
{
    return kDefaultSteps;
}

void XNodeSetFileSteps(const XNodeFileSteps* steps)
{
    // Null restores the default steps.
    gFileSteps = steps != nullptr ? steps : &kDefaultSteps;
}

// --- reader ------------------------------------------------------------------------------------

// The parser state: the root, the current depth and per level the node being filled.
class XNodeReader
{
public:
    // kKeyText and kValueText gather character data; kIgnore drops it, such as white space between
    // elements.
    enum TextMode
    {
        kIgnore,
        kKeyText,
        kValueText,
    };
    // One per nesting level; node is the entry being built there, kept from its <key> until its
    // value element ends.
    struct Level
    {
        XNode* node = nullptr;
        TextMode mode = kIgnore;
        std::string text; // gathered in pieces, applied whole at the end of the element
    };

    XML_Parser mParser = nullptr;
    XNode* mRoot = nullptr;
    // Index of the level that receives the next element; dict and array raise it, and their end
    // tags lower it.
    int mDepth = 0;
    Level mLevels[XNode::kMaxDepth + 1]; // the last one only ever holds an empty container's inside
    // Per open element: whether it opened a level (plist, dict, array do).
    std::vector<bool> mOpened;
    // The first failure message; once set, every handler returns at once.
    const char* mError = nullptr;

    // Keeps the first message and aborts the parser, so XML_Parse returns an error status.
    void Fail(const char* error)
    {
        if (mError == nullptr)
            mError = error;
        XML_StopParser(mParser, XML_FALSE);
    }

    void OnStartElement(const char* name, const char** attributes)
    {
        if (mError != nullptr)
            return;
        Level& level = mLevels[mDepth];
        // A level without a node starts a new entry: the element is a <key>, an unkeyed array item
        // or the root.
        if (level.node == nullptr) {
            if (mDepth >= XNode::kMaxDepth) {
                Fail(kTooDeepText);
                return;
            }
            // Only one value may sit at depth 0; a second one there fails.
            if (mDepth == 0 && mRoot != nullptr) {
                Fail(kSecondRootText);
                return;
            }
            XNode* node = new XNode();
            if (mDepth > 0)
                mLevels[mDepth - 1].node->AddChild(node);
            level.node = node;
            level.mode = kIgnore;
            level.text.clear();
            if (mRoot == nullptr)
                mRoot = node;
        }
        XNode* node = level.node;
        // Attributes come as name/value pairs ending in null; only visible and locked are read, on
        // when the value is "true" in any case.
        for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
            const bool on = EqualsNoCase(attributes[i + 1], "true");
            if (EqualsNoCase(attributes[i], "visible"))
                node->SetFlag(XNode::kFlagVisible, on);
            else if (EqualsNoCase(attributes[i], "locked"))
                node->SetFlag(XNode::kFlagLocked, on);
        }
        bool opened = false;
        // plist only frames: the node it created stays at level 0, and the next element fills it.
        if (EqualsNoCase(name, "plist")) {
            level.mode = kIgnore;
            mOpened.push_back(false);
            return;
        }
        if (EqualsNoCase(name, "key")) {
            level.mode = kKeyText;
            level.text.clear();
        } else if (EqualsNoCase(name, "dict") || EqualsNoCase(name, "array")) {
            // The container's children go one level deeper, starting without a node.
            node->SetType(EqualsNoCase(name, "dict") ? XNode::kTypeDict : XNode::kTypeArray);
            ++mDepth;
            Level& inner = mLevels[mDepth];
            inner.node = nullptr;
            inner.mode = kIgnore;
            inner.text.clear();
            opened = true;
        } else if (EqualsNoCase(name, "integer") || EqualsNoCase(name, "real") || EqualsNoCase(name, "string")
                   || EqualsNoCase(name, "data")) {
            const std::uint32_t type = EqualsNoCase(name, "integer") ? XNode::kTypeInteger
                                       : EqualsNoCase(name, "real")  ? XNode::kTypeReal
                                       : EqualsNoCase(name, "string") ? XNode::kTypeString
                                                                      : XNode::kTypeData;
            node->SetType(type);
            level.mode = kValueText;
            level.text.clear();
        } else if (EqualsNoCase(name, "true") || EqualsNoCase(name, "false")) {
            // Empty bool elements set the value at once and gather no text.
            node->SetBool(EqualsNoCase(name, "true"));
        }
        mOpened.push_back(opened);
    }

    // expat may split text into pieces; they are joined here and applied at the end tag.
    void OnCharacterData(const char* text, int length)
    {
        if (mError != nullptr)
            return;
        Level& level = mLevels[mDepth];
        if (level.node == nullptr || level.mode == kIgnore)
            return;
        level.text.append(text, static_cast<std::size_t>(length));
    }

    void OnEndElement(const char* name)
    {
        if (mError != nullptr)
            return;
        // Pops the open-element record; the end tag of a dict or array returns to the container's
        // own level before its node is finished.
        const bool opened = !mOpened.empty() && mOpened.back();
        if (!mOpened.empty())
            mOpened.pop_back();
        if (opened && mDepth > 0)
            --mDepth;
        (void)name;
        Level& level = mLevels[mDepth];
        if (level.node != nullptr && level.mode != kIgnore) {
            XNode* node = level.node;
            // A node still without a type was filled by a <key>, so the text names it.
            if (node->GetType() == XNode::kTypeNone) {
                node->SetKey(level.text.data(), static_cast<std::uint32_t>(level.text.size()));
            } else if (node->GetType() == XNode::kTypeData) {
                std::string bytes;
                if (DecodeBase64(level.text.data(), level.text.size(), bytes))
                    node->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                else // files of earlier builds held the bytes as they were
                    node->SetData(level.text.data(), static_cast<std::uint32_t>(level.text.size()));
            } else if (!level.text.empty()) {
                // Empty text is skipped because AppendText reads length 0 as measure; an empty
                // <string/> stays a string with empty text.
                node->AppendText(level.text.data(), static_cast<std::uint32_t>(level.text.size()));
            }
        }
        level.mode = kIgnore;
        level.text.clear();
        // A typed node is complete and leaves the level; a keyed node without a type stays to
        // receive its value element.
        if (level.node != nullptr && level.node->GetType() != XNode::kTypeNone)
            level.node = nullptr;
    }

    // expat's callbacks carry the reader as user data.
    static void StartHandler(void* user, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<XNodeReader*>(user)->OnStartElement(name, attributes);
    }
    static void EndHandler(void* user, const XML_Char* name)
    {
        static_cast<XNodeReader*>(user)->OnEndElement(name);
    }
    static void TextHandler(void* user, const XML_Char* text, int length)
    {
        static_cast<XNodeReader*>(user)->OnCharacterData(text, length);
    }
};

// Parses a whole document into a new tree that the caller owns; on any error it reports the error
// and returns null.
XNode* XNode::Parse(const char* text, std::size_t length, const char* sourceName, XNode* errorNode)
{
    if (text == nullptr)
        text = "";
    // length 0 means measure the text.
    if (length == 0)
        length = std::strlen(text);
    XNodeReader reader;
    reader.mParser = XML_ParserCreate(nullptr);
    if (reader.mParser == nullptr)
        return nullptr;
    XML_SetUserData(reader.mParser, &reader);
    XML_SetElementHandler(reader.mParser, XNodeReader::StartHandler, XNodeReader::EndHandler);
    XML_SetCharacterDataHandler(reader.mParser, XNodeReader::TextHandler);

    bool ok = true;
    std::size_t offset = 0;
    do {
        // expat takes an int length, so input is fed in pieces of at most INT_MAX / 2 bytes, and
        // only the last is marked final. The do-while feeds even empty input once, so expat
        // reports its error.
        const std::size_t piece = length - offset < static_cast<std::size_t>(INT_MAX / 2) ? length - offset
                                                                                          : INT_MAX / 2;
        const bool last = offset + piece == length;
        if (XML_Parse(reader.mParser, text + offset, static_cast<int>(piece), last ? 1 : 0) != XML_STATUS_OK)
            ok = false;
        offset += piece;
    } while (ok && offset < length);
    // A document with no value element fails too.
    if (ok && reader.mError == nullptr && reader.mRoot == nullptr)
        ok = false;

    if (!ok || reader.mError != nullptr) {
        // The reader's own message takes precedence over expat's, which for an aborted parse says
        // only that it was aborted.
        const char* message = reader.mError != nullptr ? reader.mError : XML_ErrorString(XML_GetErrorCode(reader.mParser));
        if (message == nullptr)
            message = "unknown error";
        const int line = static_cast<int>(XML_GetCurrentLineNumber(reader.mParser));
        if (errorNode != nullptr) {
            char lineText[32];
            std::snprintf(lineText, sizeof(lineText), " line %d", line);
            errorNode->SetString((std::string("XML Load Error \"") + message + "\"" + lineText).c_str());
        }
        // Also printed as source:line: message on stderr.
        std::fprintf(stderr, "%s:%d: %s\n", sourceName != nullptr ? sourceName : kNoSourceName, line, message);
        XML_ParserFree(reader.mParser);
        // The partial tree is freed; releasing the root releases its children.
        if (reader.mRoot != nullptr) {
            reader.mRoot->Destroy();
            delete reader.mRoot;
        }
        return nullptr;
    }
    XML_ParserFree(reader.mParser);
    // Building the tree marked nodes dirty, so a fresh load starts clean.
    reader.mRoot->SetDirty(false);
    return reader.mRoot;
}

// Reads the whole file into memory and parses it; a missing or unreadable file returns null
// without touching errorNode or printing.
XNode* XNode::LoadFile(const char* path, XNode* errorNode)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    std::string content;
    char block[4096];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof(block), file)) > 0)
        content.append(block, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return nullptr;
    if (content.empty()) {
        // An empty file is a syntax error like any other; Parse takes length 0 as "measure it".
        return Parse(" ", 1, path, errorNode);
    }
    return Parse(content.data(), content.size(), path, errorNode);
}

// Replaces this node's content with the parsed root's value; on failure, this node is left empty
// and typeless.
bool XNode::ParseInto(const char* text)
{
    // Init drops the key, the value and the parent list first.
    Init(nullptr, kTypeNone);
    XNode* parsed = Parse(text, 0, nullptr, nullptr);
    if (parsed == nullptr)
        return false;
    // Move the parsed root's value into this node; its children get this node as their parent.
    mType = parsed->mType;
    mValue = parsed->mValue;
    mIntegerUnsigned = parsed->mIntegerUnsigned;
    for (std::uint32_t i = 0; i < GetChildCount(); ++i) {
        XNode* child = GetChild(i);
        if (child == nullptr)
            continue;
        for (std::int32_t p = 0; p < child->mParentCount; ++p)
            if (child->mParents[p] == parsed)
                child->mParents[p] = this;
    }
    // Zeroing the value before Destroy keeps the moved children from being released.
    std::memset(&parsed->mValue, 0, sizeof(parsed->mValue));
    parsed->mType = kTypeNone;
    parsed->Destroy();
    delete parsed;
    return true;
}

// Copies through the unframed text form, volatile nodes included, so the copy holds what the XML
// carries: reals pass through six-decimal text, volatile and dirty marks are lost, and shared
// nodes become separate copies.
XNode* XNode::CloneByText() const
{
    std::size_t length = 0;
    char* text = WriteToNewBuffer(&length, 0);
    if (text == nullptr)
        return nullptr;
    XNode* copy = Parse(text, length, "clone", nullptr);
    std::free(text);
    return copy;
}
