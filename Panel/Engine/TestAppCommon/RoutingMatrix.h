#pragma once
// The on/off cells that say which routing input feeds which routing output in the multi-device
// routing test: one row per input, one column per output. The routing matrix panel holds the
// matrix the operator edits and hands copies to the engine. Copies share their cells (one owner
// count for all); whoever needs a separate matrix initialises its own and copies the cells over.

#include <cstdint>
#include <memory>

namespace QZ {

class RoutingMatrix
{
public:
    // No cells, 0 x 0.
    RoutingMatrix() = default;

    // rows x columns cells, all off, replacing (and letting go of its share of) earlier cells.
    // True when it holds cells (false for an empty size).
    bool Initialize(unsigned rows, unsigned columns);

    unsigned GetRows() const { return mRows; }
    unsigned GetColumns() const { return mColumns; }
    // On when the cell is not 0. A row or column out of range asserts and reads as off.
    bool GetCell(unsigned row, unsigned column) const;
    // A row or column out of range asserts and writes nothing.
    void SetCell(unsigned row, unsigned column, unsigned char value);
    // Row-major cells (row i, column j at i x columns + j); null when there are none.
    const unsigned char* GetCells() const { return mCells.get(); }

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/RoutingMatrix";
    static constexpr int kGetRowLine = 31;
    static constexpr int kGetColumnLine = 36;
    static constexpr int kSetCellLine = 46;

private:
    std::shared_ptr<unsigned char[]> mCells;
    unsigned mRows = 0;
    unsigned mColumns = 0;
};

} // namespace QZ
