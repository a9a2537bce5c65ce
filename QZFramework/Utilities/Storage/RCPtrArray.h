#pragma once
// The array of shared objects through modifiable counted pointers: the container that owners of
// shared objects (child controls, client pools, events, thread-pool jobs, buffers, test modules)
// keep them in. It is a ConstRCPtrArray with a second interface, IArray over RCPtr: both views
// work on the one storage, so an RCPtrArray can be handed by reference wherever a ConstRCPtrArray
// is expected, and the conversion changes no reference count.
//
// Calls made on an RCPtrArray itself use its RCPtr interface. The two views differ in four
// operations only: through the RCPtr interface Swap tests both indices and exchanges by counted
// assignment, and RemoveAt and RemoveLast name this header in their exception text and
// assertion; through the ConstRCPtrArray view they behave as ConstRCPtrArray's own. Everything
// else, storage and reference bookkeeping included, is ConstRCPtrArray's (see there).
//
// Copies hold their own reference to every element; copy assignment releases the old elements
// front to back first (and assigning an array to itself changes nothing).

#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/ConstRCPtrArray.h"
#include "QZFramework/Utilities/Storage/Iterable.h"

#include <cstdint>

namespace QZ {

namespace RCPtrArrayTexts {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/RCPtrArray";
constexpr int kLineRemoveLastEmpty = 124; // RemoveLast on an empty array
// RemoveAt: index not below the count.
constexpr const char* kRemoveOutOfRange = "Out of Range :  : QZFramework/Utilities/Storage/RCPtrArray : Line 175";
} // namespace RCPtrArrayTexts

template <class T, unsigned int G = 1u, unsigned int R = 0u>
class RCPtrArray
    : public IArray<RCPtr<T, T*>>
    , public ConstRCPtrArray<T, G, R>
{
public:
    using Element = RCPtr<T, T*>;
    using Interface = IArray<Element>;
    using ConstView = ConstRCPtrArray<T, G, R>;
    using typename Interface::ConstIterator;
    using typename Interface::Iterator;
    using typename Interface::Position;

    RCPtrArray()
        : RCPtrArray(0u, 0u)
    {
    }

    // count null elements; reserve as for ConstRCPtrArray.
    explicit RCPtrArray(std::uint32_t count, std::uint32_t reserve = 0u)
        : Interface()
        , ConstView(count, reserve)
    {
    }

    // Holds its own reference to every element of source, in source's order. When taking a
    // reference throws (a failed copy-on-share), what was taken is released again.
    explicit RCPtrArray(const IIterable<Element>& source)
        : RCPtrArray(0u, 0u)
    {
        Assign(source);
    }

    RCPtrArray(const RCPtrArray& other)
        : RCPtrArray(0u, 0u)
    {
        AppendAll(other);
    }

    RCPtrArray& operator=(const RCPtrArray& other)
    {
        if (this != &other)
        {
            SetCount(0u);
            AppendAll(other);
        }
        return *this;
    }

    ~RCPtrArray() override = default;

    // The RCPtr interface's operations that both views share by name, so that calls on an
    // RCPtrArray are not ambiguous.
    using Interface::AppendAll;
    using Interface::AppendArray;
    using Interface::Assign;
    using Interface::Begin;
    using Interface::Clear;
    using Interface::End;
    using Interface::GetBeforeFirstPosition;
    using Interface::GetData;
    using Interface::GetEndPosition;
    using Interface::GetFirstPosition;
    using Interface::GetLastPosition;
    using Interface::GetMaxCount;
    using Interface::GetValueAt;
    using Interface::MovePosition;
    using Interface::RBegin;
    using Interface::REnd;
    using Interface::Swap;
    using Interface::operator[];

    std::uint32_t GetCount() const override { return ConstView::GetCount(); }

    Element& GetValueAt(const Position& position) override { return *position; }

    // No index test: the caller keeps the index below the count.
    const Element& GetAt(std::uint32_t index) const override { return GetData()[index]; }
    Element& GetAt(std::uint32_t index) override { return GetData()[index]; }

    // As ConstRCPtrArray's: returns the index, or the negative result of InsertItems.
    QZRESULT InsertAt(std::uint32_t index, const Element& value) override
    {
        typename ConstView::Element held(value);
        return this->InsertHeld(index, held);
    }

    // As ConstRCPtrArray's, with this header's "Out of Range" text.
    QZRESULT RemoveAt(std::uint32_t index, Element& out) override
    {
        return this->MoveOut(index, out, RCPtrArrayTexts::kRemoveOutOfRange);
    }

    // Returns the index of the new element (the old count).
    QZRESULT Append(const Element& value) override { return InsertAt(GetCount(), value); }

    // As ConstRCPtrArray's, with this header's assertion.
    QZRESULT RemoveLast(Element& out) override
    {
        return this->MoveOutLast(out, RCPtrArrayTexts::kSourcePath, RCPtrArrayTexts::kLineRemoveLastEmpty);
    }

    QZRESULT SetCount(std::uint32_t n) override { return ConstView::SetCount(n); }
    QZRESULT InsertItems(std::uint32_t index, std::uint32_t n) override { return ConstView::InsertItems(index, n); }
    // Removes through the ConstRCPtrArray view, so a range past the end names that header.
    QZRESULT RemoveItems(std::uint32_t index, std::uint32_t n) override { return ConstView::RemoveItems(index, n); }

    Element* GetData() override { return reinterpret_cast<Element*>(this->GetTypedData()); }
};

} // namespace QZ
