// The routing matrix: its cells and their bounds checks.

#include "Panel/Engine/TestAppCommon/RoutingMatrix.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstring>
#include <new>

namespace QZ {

// Earlier cells are released first, so any failure leaves an empty 0 x 0 matrix.
bool RoutingMatrix::Initialize(unsigned rows, unsigned columns)
{
    mCells.reset();
    mRows = 0;
    mColumns = 0;
    // The product is taken in std::size_t, so it does not wrap at unsigned's width where size_t is
    // wider.
    const std::size_t count = static_cast<std::size_t>(rows) * columns;
    if (count == 0)
        return false;
    // With nothrow, an allocation failure returns false instead of throwing.
    mCells = std::shared_ptr<unsigned char[]>(new (std::nothrow) unsigned char[count]);
    if (!mCells)
        return false;
    std::memset(mCells.get(), 0, count);
    mRows = rows;
    mColumns = columns;
    return true;
}

bool RoutingMatrix::GetCell(unsigned row, unsigned column) const
{
    if (row >= mRows)
    {
        LogAssertion(kSourcePath, kGetRowLine);
        return false;
    }
    if (column >= mColumns)
    {
        LogAssertion(kSourcePath, kGetColumnLine);
        return false;
    }
    // Row-major index: with 4 columns, row 2 and column 1 is cell 9.
    return mCells[static_cast<std::size_t>(row) * mColumns + column] != 0;
}

void RoutingMatrix::SetCell(unsigned row, unsigned column, unsigned char value)
{
    if (row >= mRows || column >= mColumns)
    {
        LogAssertion(kSourcePath, kSetCellLine);
        return;
    }
    mCells[static_cast<std::size_t>(row) * mColumns + column] = value;
}

} // namespace QZ
