#pragma once
// A small, self-contained tree of typed values with keys (dicts, arrays, strings, integers, reals,
// booleans and data), read from and written to XML property-list text. The settings-file manager
// keeps one tree per open settings file, resolves dotted key paths in it and writes it back.
// Nodes live in plain heap blocks and are counted by their parents and holders; a root node is
// destroyed by its owner (Destroy, then delete) or by the last XNodeHolder that holds it.
// Not thread-safe: one tree is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

class XNode
{
public:
    enum Type : std::uint32_t
    {
        kTypeNone = 0,
        kTypeString = 1,
        kTypeBool = 2,
        kTypeInteger = 3,
        kTypeReal = 4,
        kTypeDict = 5,
        kTypeArray = 6,
        kTypeData = 7,
    };
    enum Flag : std::uint8_t
    {
        kFlagDirty = 0x01,
        kFlagVolatile = 0x02,
        kFlagVisible = 0x04,
        kFlagLocked = 0x08,
    };
    enum PathMode
    {
        kPathFind = 0,
        kPathCreate = 1,
        kPathCreateVolatile = 2,
        kPathDetach = 4,
    };
    enum WriteFlag
    {
        kWriteFraming = 1,         // property-list header, plist element, no key for the root
        kWriteStateAttributes = 2, // also the volatile and dirty attributes
        kWriteVolatile = 4,        // include volatile nodes
    };

    // The deepest nesting the reader accepts and the writer writes: nodes at depth 0 (the root)
    // to kMaxDepth - 1. Deeper documents are refused, deeper trees are not written.
    static constexpr int kMaxDepth = 64;
    // The writer's error word when a tree nests deeper than kMaxDepth.
    static constexpr int kErrorTooDeep = 75; // EOVERFLOW

    // The writer's sink. A non-zero error word stops the writer.
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void Write(const char* bytes, std::size_t length) = 0;
        int mError = 0;
    };
    // Writes into memory: a caller buffer of a fixed size (output that does not fit is dropped,
    // one byte is always kept for the terminating NUL) or a heap buffer growing by 1024 bytes.
    class OutputBuffer : public Output
    {
    public:
        OutputBuffer(char* buffer, std::size_t size, bool growable);
        void Write(const char* bytes, std::size_t length) override;
        char* mBuffer;
        std::size_t mSize;
        std::size_t mUsed = 0;
        bool mGrowable;
    };
    // Writes into an open standard-I/O file; a failed write sets the error word to the system
    // error number (5 when there is none).
    class OutputFile : public Output
    {
    public:
        explicit OutputFile(std::FILE* file);
        void Write(const char* bytes, std::size_t length) override;
        std::FILE* mFile;
    };

    // Pre-order walk over a tree; volatile nodes included, empty array slots skipped.
    class Iterator
    {
    public:
        explicit Iterator(XNode* root);
        void Reset();
        XNode* Next();

    private:
        XNode* mRoot;
        bool mStarted = false;
        std::vector<std::pair<XNode*, std::uint32_t>> mStack;
    };

    XNode();
    ~XNode();
    XNode(const XNode&) = delete;
    XNode& operator=(const XNode&) = delete;

    void Init(XNode* parent, std::uint32_t type);
    int SetType(std::uint32_t type);
    void ClearValue();
    void SetKey(const char* text, std::uint32_t length = 0);
    XNode* FindChild(const char* text, std::uint32_t length = 0) const;
    std::uint32_t GetChildCount() const;
    XNode* GetChild(std::uint32_t index) const;
    void AddChild(XNode* child);
    void RemoveChild(XNode* child);
    void SetArraySize(std::uint32_t count);
    void SetChildAt(std::uint32_t index, XNode* child);
    void InsertChildAt(std::uint32_t index, XNode* child);

    void SetBool(bool value);
    void SetInteger(std::int64_t value);
    void SetReal(double value);
    void SetString(const char* text);
    void SetData(const void* bytes, std::uint32_t length);
    void AppendText(const char* text, std::uint32_t length = 0);

    std::uint32_t GetType() const { return mType; }
    std::uint8_t GetFlags() const { return mFlags; }
    void SetFlag(std::uint8_t flag, bool on);
    bool IsVolatile() const { return (mFlags & kFlagVolatile) != 0; }
    bool IsDirty() const { return (mFlags & kFlagDirty) != 0; }
    // The key text (empty without a key) and its length.
    const char* GetKey() const;
    std::uint32_t GetKeyLength() const;
    std::uint32_t GetKeyHash() const { return mKeyHash; }
    bool GetBool() const { return mType == kTypeBool && mValue.boolean != 0; }
    // The integer value (0 for other types); GetInteger saturates it to 32 bits. A value read
    // from a file above the signed 64-bit range (other tools write up to 2^64 - 1) reads as the
    // largest signed value and is written back exactly while nobody sets it.
    std::int64_t GetInteger64() const
    {
        return mType != kTypeInteger ? 0 : mIntegerUnsigned ? INT64_MAX : mValue.integer;
    }
    bool IsUnsignedInteger() const { return mType == kTypeInteger && mIntegerUnsigned; }
    std::uint64_t GetUnsignedInteger64() const { return static_cast<std::uint64_t>(mValue.integer); }
    std::int32_t GetInteger() const
    {
        const std::int64_t value = GetInteger64();
        return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
    }
    float GetReal() const { return mType == kTypeReal ? mValue.real : 0.0f; }
    const char* GetText() const;
    std::uint32_t GetTextLength() const;
    std::int32_t GetRefCount() const { return mRefCount; }
    std::int32_t GetParentCount() const { return mParentCount; }
    XNode* GetParent(std::int32_t index) const;

    void SetDirty(bool dirty);
    void ReadIntegerText(const char* text);
    void AddRef() { ++mRefCount; }
    bool Release();
    void Destroy();

    XNode* FindPath(const char* path, int mode);
    XNode* CreatePath(const char* path) { return FindPath(path, kPathCreate); }
    XNode* CreateVolatilePath(const char* path);

    XNode* Clone(bool includeVolatile) const;
    void ReplaceWith(XNode* other);
    void Merge(XNode* other);
    std::uint32_t GetMemorySize(std::uint32_t* nodeCounter) const;
    std::uint32_t GetWrittenChildCount(int flags) const;

    static XNode* NewInteger(std::int64_t value);
    static XNode* NewReal(double value);
    static XNode* NewBool(bool value);
    static XNode* NewString(const char* text);
    static std::uint32_t HashKey(const char* text, std::uint32_t length);
    // True when the writer can write the text as it is: UTF-8 of characters that XML allows
    // (no control characters but tab, line feed and carriage return). The writer replaces
    // anything else in keys and strings by U+FFFD.
    static bool IsXmlText(const char* text, std::size_t length);

    // Parses property-list XML into a new, unowned root; null on a syntax error or a document
    // nesting deeper than kMaxDepth (one line on the standard error stream, and the error node,
    // when given, becomes a string describing the error).
    static XNode* Parse(const char* text, std::size_t length, const char* sourceName, XNode* errorNode);
    static XNode* LoadFile(const char* path, XNode* errorNode);
    bool ParseInto(const char* text);
    XNode* CloneByText() const;

    // Returns the output's error word: 0 on success.
    int Write(Output& output, int flags) const;
    char* WriteToBuffer(char* buffer, std::size_t size, int flags) const;
    // A heap buffer (free it with free()) and its used length; null when nothing was written.
    char* WriteToNewBuffer(std::size_t* outLength, int flags) const;
    // Writes the tree into a new file beside the path, syncs it and renames it over the path, so
    // the path holds either the old file or the whole new one. 0 on success, else the system
    // error number of the failed step (5 when there is none) or the writer's error word.
    int WriteToFile(const char* path, int flags) const;

private:
    struct Block; // length, bytes, NUL
    struct Table; // count, child pointers

    static Block* NewBlock(const char* bytes, std::uint32_t length);
    void AddParent(XNode* parent);
    void RemoveParent(XNode* parent);
    void ReleaseChild(XNode* child);
    XNode** Children() const;
    void GrowChildren(std::uint32_t count);
    void MarkChanged();

    std::int32_t mRefCount = 0;
    std::int32_t mParentCount = 0;
    XNode** mParents = nullptr;
    std::uint32_t mType = kTypeNone;
    std::uint8_t mFlags = 0;
    // The integer's 64 bits hold an unsigned value above the signed range.
    bool mIntegerUnsigned = false;
    Block* mKey = nullptr;
    std::uint32_t mKeyHash = 0;
    union Value
    {
        Block* text;
        std::uint8_t boolean;
        std::int64_t integer; // 64 bits: property lists of other tools hold such values
        float real;
        Table* children;
    } mValue{};

    friend class XNodeReader;
};

// Holds one root node as one reference.
class XNodeHolder
{
public:
    XNodeHolder() = default;
    explicit XNodeHolder(XNode* node) { Assign(node); }
    ~XNodeHolder() { Assign(nullptr); }
    XNodeHolder(const XNodeHolder&) = delete;
    XNodeHolder& operator=(const XNodeHolder&) = delete;

    void Assign(XNode* node);
    void Create(std::uint32_t type);
    XNode* CreatePath(const char* path);
    XNode* Get() const { return mNode; }
    XNode* operator->() const { return mNode; }

private:
    XNode* mNode = nullptr;
};

// The file steps of XNode::WriteToFile, replaceable so that tests can make each one fail.
// Each returns 0 or a system error number.
struct XNodeFileSteps
{
    // Creates a new private file beside the path; fills the temporary path.
    int (*createTemp)(const char* path, std::string& tempPath, std::FILE** file);
    int (*flush)(std::FILE* file);
    int (*sync)(std::FILE* file);
    int (*close)(std::FILE* file);
    int (*rename)(const char* from, const char* to);
};
const XNodeFileSteps& XNodeDefaultFileSteps();
// Replaces the steps process-wide; null restores the default ones.
void XNodeSetFileSteps(const XNodeFileSteps* steps);
