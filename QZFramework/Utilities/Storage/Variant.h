#pragma once
// QZ::Variant: the framework's tagged value. It holds nothing, a boolean, an 8- to 64-bit integer, a
// float, a double, a borrowed pointer with a length, an owned byte block, an owned text or a packed
// array of further values. The parameter model, notification payloads and the D-Bus bridge pass
// values in it. A Variant is a value: it is copied, never shared. Heap memory (types above
// T_CONST_POINTER) goes through AllocateMemory and FreeMemory so that a subclass can supply its own
// storage (QZ::VariantEx keeps it in a counted buffer).
//
// Packed array block (T_ARRAY): items laid end to end, each a header of three 32-bit words in the
// machine's byte order {item size = 12 + payload length, format (1; 0 = older type numbering),
// type code} followed by the payload. The readers refuse items whose sizes do not fit the block.
//
// No lock: one thread changes one object at a time.

#include <cstdint>

namespace QZ {

class Variant
{
public:
    enum Type : std::uint32_t
    {
        T_NONE = 0,
        T_BOOL = 1,
        T_INT8 = 2,
        T_UINT8 = 3,
        T_INT16 = 4,
        T_UINT16 = 5,
        T_INT32 = 6,
        T_UINT32 = 7,
        T_FLOAT = 8,
        T_DOUBLE = 9,
        T_INT64 = 10,
        T_UINT64 = 11,
        T_POINTER = 12,
        T_CONST_POINTER = 13,
        T_DATA = 14,
        T_STRING = 15,
        T_ARRAY = 16
    };

    // Bytes of the header in front of every packed item.
    static constexpr std::uint32_t kPackedHeaderSize = 12;

    Variant();
    Variant(const Variant& source);
    Variant(bool value);
    Variant(std::int8_t value);
    Variant(std::uint8_t value);
    Variant(std::int16_t value);
    Variant(std::uint16_t value);
    Variant(int value);
    Variant(unsigned int value);
    Variant(long value);          // T_INT32 or T_INT64 by the width of long
    Variant(unsigned long value); // T_UINT32 or T_UINT64 by the width of long
    Variant(long long value);
    Variant(unsigned long long value);
    Variant(float value);
    Variant(double value);
    // No implicit pointer-to-bool value: texts go through SetString.
    Variant(const void*) = delete;
    virtual ~Variant();

    // Copies the source (owned heap data into new memory of this object); returns the new type code.
    // Assigning a value to itself leaves it unchanged.
    std::uint32_t operator=(const Variant& source);
    Variant& operator=(bool value);
    Variant& operator=(std::int8_t value);
    Variant& operator=(std::uint8_t value);
    Variant& operator=(std::int16_t value);
    Variant& operator=(std::uint16_t value);
    Variant& operator=(int value);
    Variant& operator=(unsigned int value);
    Variant& operator=(long value);
    Variant& operator=(unsigned long value);
    Variant& operator=(long long value);
    Variant& operator=(unsigned long long value);
    Variant& operator=(float value);
    Variant& operator=(double value);

    std::uint32_t GetType() const { return mType; }
    // Byte count of the data of types T_POINTER to T_ARRAY; 0 for the others.
    std::uint32_t GetSize() const { return mSize; }

    // Gives back owned memory and becomes T_NONE.
    void Clear();
    // An owned copy of n bytes (data may be null: the block is then zero-filled); returns T_DATA.
    std::uint32_t SetData(const void* data, unsigned n);
    // An owned copy of the NUL-terminated text, NUL included; returns T_STRING.
    std::uint32_t SetString(const char* text);
    // Sets a value of the given type from raw bytes (a scalar only when n is its width; pointer
    // codes become an owned T_DATA copy; T_STRING reads the text up to its NUL and ignores n);
    // returns the type now held.
    std::uint32_t SetTypedData(unsigned type, const void* data, unsigned n);
    // Packs the items, in order, into one T_ARRAY block; returns T_ARRAY.
    std::uint32_t SetArray(const Variant* items, unsigned count);
    std::uint32_t SetArray(const Variant* const* items, unsigned count);
    // A packed array of two items: the double value first, then the 8-bit integer r.
    std::uint32_t SetNumberPair(std::int8_t r, double value);
    // For a packed array of exactly two numeric items (type codes 1 to 11): the first as double,
    // the second as unsigned, and true. Anything else: false, outputs untouched.
    bool GetNumberPair(double& value, unsigned& r) const;

    virtual bool GetBool() const;
    virtual std::int8_t GetInt8() const;
    virtual std::int16_t GetInt16() const;
    virtual std::int32_t GetInt32() const;
    virtual std::int64_t GetInt64() const;
    virtual std::uint8_t GetUInt8() const;
    virtual std::uint16_t GetUInt16() const;
    virtual std::uint32_t GetUInt32() const;
    virtual std::uint64_t GetUInt64() const;
    virtual float GetFloat() const;
    virtual double GetDouble() const;
    // The value's bytes: the value field for scalars, the data for types 12 to 16; null and 0 for
    // T_NONE and unknown codes.
    virtual const void* GetData(unsigned& count) const;
    // As the read-only form; null for T_CONST_POINTER, T_ARRAY and unknown codes.
    virtual void* GetData(unsigned& count);
    // The text of a T_STRING; null for every other type.
    virtual const char* GetString() const;

    // Whether a signed value (int8, int16, int32, int64, float, double) is below zero; other types
    // assert and answer false.
    bool IsNegative() const;

    // Same type and same value (no conversion between types).
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    // Number of items of a T_ARRAY (0 for other types); a block whose item sizes do not add up to
    // its size asserts and counts the items before the damage.
    unsigned GetListEntryCount() const;
    // Unpacks item index into out: -1 when there is no such item, else 0 (out may still be T_NONE
    // for an item that cannot be read).
    int GetArrayItem(unsigned index, Variant& out) const;
    // For walks that read every item once: unpacks the item that starts at the byte offset into
    // out (as GetArrayItem does) and moves offset past it. False, with out T_NONE, at the end of
    // the block or at an item smaller than its header.
    bool ReadArrayItemAt(std::uint64_t& offset, Variant& out) const;
    // Size of this value as one packed item (header included).
    unsigned GetPackedSize() const;
    // Writes this value as one packed item into room bytes; the bytes written or kResultFailed.
    std::int32_t WritePacked(void* buffer, unsigned room) const;
    // Sets this value from one packed item of at most room bytes; 0 or kResultFailed.
    std::int32_t ReadPacked(const void* item, unsigned room);

protected:
    // Storage hooks for the owned heap data: new[] and delete[] in the base.
    virtual void* AllocateMemory(unsigned n);
    virtual void FreeMemory(void* p);

    // The pointer stored in the value field (types 12 to 16).
    void* GetValuePointer() const;
    void SetValuePointer(void* pointer);
    // Gives back owned memory (through FreeMemory) and zeroes value, size and type.
    void ReleaseContent();
    void SetSizeAndType(std::uint32_t size, std::uint32_t type)
    {
        mSize = size;
        mType = type;
    }

private:
    template <typename T>
    T ReadValue() const;
    template <typename T>
    void StoreScalar(T value, std::uint32_t type);
    template <typename T>
    T ReadAtPointer() const;
    bool OwnsMemory() const { return mType > T_CONST_POINTER; }
    // SetTypedData, with the text of T_STRING read only within the n payload bytes.
    std::uint32_t SetTypedPayload(unsigned type, const void* data, unsigned n);
    std::uint32_t PackItems(const Variant* const* items, unsigned count);

    alignas(8) unsigned char mValue[8];
    std::uint32_t mSize;
    std::uint32_t mType;
};

} // namespace QZ
