// The grid record store over its spill stream.
#include "core/grid_record_store.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// Kept in 64 bits so that sums are compared with it before they are narrowed to a stream position.
constexpr std::int64_t kMostStreamPosition = std::numeric_limits<std::int32_t>::max();
// The index of -1 entries is written this many bytes at a time.
constexpr std::uint16_t kIndexChunk = 4096;

} // namespace

// The index is written in full here, which makes the stream exactly IndexSize long, so the first
// new record lands right behind it as record 0.
TGridRecordStore *TGridRecordStore::Create(std::int32_t columns, std::uint16_t recordSize, std::int32_t rows)
{
    if (columns <= 0 || rows <= 0 || recordSize == 0)
        return nullptr;
    // 30000 columns by 20000 rows need 2,400,000,000 bytes, over the limit, and are refused.
    const std::int64_t indexSize = 4 * std::int64_t(columns) * rows;
    if (indexSize > kMostStreamPosition)
        return nullptr;
    TSpillStream *stream = TSpillStream::Init(std::int32_t(indexSize), 0);
    if (!stream)
        return nullptr;
    TGridRecordStore *store = new (std::nothrow) TGridRecordStore(stream);
    if (!store) {
        DisposeObject(stream);
        return nullptr;
    }
    store->Columns = columns;
    store->Rows = rows;
    store->IndexSize = std::int32_t(indexSize);
    store->RecordSize = recordSize;
    const std::vector<std::uint8_t> none(kIndexChunk, 0xFF); // -1 in every entry
    // An index of 12000 bytes goes out as 4096, 4096 and 3808.
    for (std::int64_t left = indexSize; left > 0 && stream->Status == StreamOk; left -= kIndexChunk)
        stream->Write(none.data(), std::uint16_t(left < kIndexChunk ? left : kIndexChunk));
    if (stream->Status != StreamOk) {
        DisposeObject(store);
        return nullptr;
    }
    return store;
}

// Column 2, row 3 of a grid with 10 columns is entry 32, at offset 128. The narrowing cannot
// overflow, since Create has bounded the whole index.
bool TGridRecordStore::CellOffset(std::int32_t column, std::int32_t row, std::int32_t &offset)
{
    if (column < 0 || row < 0 || column >= Columns || row >= Rows)
        return false;
    offset = std::int32_t((column + std::int64_t(row) * Columns) * 4);
    return true;
}

// The status is checked after the read because the number itself cannot show a failure.
bool TGridRecordStore::ReadRecordNumber(std::int32_t offset, std::int32_t &number)
{
    if (!Stream->SeekOk(offset))
        return false;
    number = Stream->ReadInt32();
    return Stream->Status == StreamOk;
}

// A cell that has a record is overwritten in place; a new one is appended. The record is written
// before its index entry, so a failed record write leaves the cell reading as empty.
bool TGridRecordStore::Put(std::int32_t column, std::int32_t row, const void *record)
{
    std::int32_t offset = 0, number = -1;
    if (!CellOffset(column, row, offset) || !ReadRecordNumber(offset, number))
        return false;
    const bool isNew = number == -1;
    const std::int64_t place = isNew ? std::int64_t(Stream->Size()) : IndexSize + std::int64_t(number) * RecordSize;
    // The lower bound also stops a negative size or record number from leading a write into the
    // index.
    if (Stream->Status != StreamOk || place < IndexSize || place + RecordSize > kMostStreamPosition)
        return false;
    if (!Stream->SeekOk(std::int32_t(place)) || !Stream->WriteOk(record, RecordSize))
        return false;
    if (!isNew)
        return true;
    if (!Stream->SeekOk(offset))
        return false;
    // With IndexSize 160, RecordSize 20 and a stream of 200 bytes, the new record gets number 2.
    Stream->WriteInt32(std::int32_t((place - IndexSize) / RecordSize));
    return Stream->Status == StreamOk;
}

bool TGridRecordStore::Get(std::int32_t column, std::int32_t row, void *record)
{
    std::int32_t number = -1;
    // Column or row -1 skips the index, so number stays -1 and the zero record is given.
    if (column != -1 && row != -1) {
        std::int32_t offset = 0;
        if (!CellOffset(column, row, offset) || !ReadRecordNumber(offset, number))
            return false;
    }
    if (number == -1) {
        std::memset(record, 0, RecordSize);
        return true;
    }
    const std::int64_t place = IndexSize + std::int64_t(number) * RecordSize;
    // A negative number other than -1 is no valid entry and fails.
    if (number < 0 || place + RecordSize > kMostStreamPosition)
        return false;
    return Stream->SeekOk(std::int32_t(place)) && Stream->ReadOk(record, RecordSize);
}
