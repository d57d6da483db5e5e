// One fixed-size record per cell of a large, mostly empty grid (table
// exports, statements, chart data), kept in a spill stream so that a big
// grid goes to a temporary file instead of failing.
//
// Stream layout:
//   offset      size                 content
//   0           4 x columns x rows   per cell (index column + row x columns):
//                                    its record number, signed 32-bit LE,
//                                    -1 while the cell has no record
//   IndexSize   RecordSize each      record k at IndexSize + k x RecordSize,
//                                    in the order cells were first written
//
// Stream positions are 32-bit: a grid whose index, or a record whose place,
// would pass 2^31 - 1 is refused rather than wrapped.
#pragma once

#include <cstdint>

#include "core/work_streams.h"

class TGridRecordStore : public TStreamBackedStore {
public:
    std::int32_t Columns = 0;
    std::int32_t Rows = 0;
    std::int32_t IndexSize = 0; // 4 x Columns x Rows
    std::uint16_t RecordSize = 0;

    // nullptr when the sizes are not positive, the index would not fit a
    // 32-bit stream, or the stream cannot be made or written.
    static TGridRecordStore *Create(std::int32_t columns, std::uint16_t recordSize, std::int32_t rows);

    // False outside the grid or on a stream error (which stays set).
    virtual bool Put(std::int32_t column, std::int32_t row, const void *record);
    // A cell never written, and column or row -1, read as RecordSize zero
    // bytes. False outside the grid or on a stream error.
    virtual bool Get(std::int32_t column, std::int32_t row, void *record);
    // The cell's index entry offset; false outside the grid.
    virtual bool CellOffset(std::int32_t column, std::int32_t row, std::int32_t &offset);

private:
    explicit TGridRecordStore(TBaseStream *stream) : TStreamBackedStore(stream) {}
    bool ReadRecordNumber(std::int32_t offset, std::int32_t &number);
};

// The chart computation and the record windows by kind know the store by
// this name and give its sizes columns by rows, then the record size.
using TIntBuffer = TGridRecordStore;
inline TIntBuffer *CreateIntBuffer(std::int32_t columns, std::int32_t rows, std::uint16_t recordSize)
{
    return TGridRecordStore::Create(columns, recordSize, rows);
}
