// The grid record store: sparse cells, first-write numbering, spilling to
// a file and the refusal of grids that 32-bit positions cannot hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/buf_file_stream.h"
#include "core/grid_record_store.h"
#include "core/temp_objects.h"
#include "scarce_memory_stream.h"

namespace {

// Tests a grid store that keeps a table of 4-byte cell entries at the front of its stream and
// appends a record when a cell is first written. A write goes from cell to entry to record; a cell
// without a record reads as zeros. Some tests read only through Get, while others also look at the
// raw entry, the stream size or the stream's type, so they depend on the layout as well as the
// values. StorePtr disposes each store, including one returned where a refusal was expected.
struct StoreDeleter {
    void operator()(TGridRecordStore *store) const { DisposeObject(store); }
};
using StorePtr = std::unique_ptr<TGridRecordStore, StoreDeleter>;

// Starts from -7 so that a Get which succeeds without filling the buffer is not mistaken for the
// zeros of an unwritten cell.
std::int64_t GetValue(TGridRecordStore &store, int column, int row)
{
    std::int64_t v = -7;
    EXPECT_TRUE(store.Get(column, row, &v)) << column << "," << row;
    return v;
}

// Reads the raw entry through the store's own stream and so moves its position; a Get or Put that
// follows has to seek for itself.
std::int32_t IndexEntry(TGridRecordStore &store, int column, int row)
{
    std::int32_t offset = 0;
    EXPECT_TRUE(store.CellOffset(column, row, offset));
    store.Stream->Seek(offset);
    return store.Stream->ReadInt32();
}

} // namespace

TEST(GridRecordStoreTest, CellsKeepOneRecordNumberedByFirstWrite)
{
    StorePtr store(TGridRecordStore::Create(3, 8, 4));
    ASSERT_TRUE(store);
    // 3 columns x 4 rows x 4 bytes per entry; no record exists yet, so the stream is just as long.
    EXPECT_EQ(store->IndexSize, 48);
    EXPECT_EQ(store->Stream->Size(), 48);

    struct Write {
        int column, row;
        std::int64_t value;
    };
    // Cell (2,3) takes number 0 and (0,0) number 1; the third write reuses number 0, so (1,2) gets
    // 2, not 3.
    const Write writes[] = {{2, 3, 11}, {0, 0, 22}, {2, 3, 33}, {1, 2, 44}};
    for (const Write &w : writes)
        EXPECT_TRUE(store->Put(w.column, w.row, &w.value));

    struct Cell {
        int column, row;
        std::int64_t value;
        std::int32_t number; // index entry, -1 for none
    } const cells[] = {
        {2, 3, 33, 0}, // written twice: one record, the second value
        {0, 0, 22, 1}, // numbered by first write, not by position
        {1, 2, 44, 2},
        {1, 1, 0, -1}, // never written
    };
    for (const Cell &c : cells) {
        EXPECT_EQ(GetValue(*store, c.column, c.row), c.value) << c.column << "," << c.row;
        EXPECT_EQ(IndexEntry(*store, c.column, c.row), c.number) << c.column << "," << c.row;
    }
    // Four writes made three records, and reading the empty cell (1,1) added none: 48 + 24 = 72
    // bytes.
    EXPECT_EQ(store->Stream->Size(), 48 + 3 * 8);
    // Column or row -1 reads zeros without the index.
    EXPECT_EQ(GetValue(*store, -1, 3), 0);
    EXPECT_EQ(GetValue(*store, 2, -1), 0);

    // Outside the grid: column = Columns, row = Rows, other negatives.
    std::int64_t v = 5;
    // Refusal starts at -2 because Get answers -1 with zeros, as checked above.
    const int outside[][2] = {{3, 0}, {0, 4}, {-2, 0}, {0, -2}};
    for (const auto &cell : outside) {
        EXPECT_FALSE(store->Put(cell[0], cell[1], &v)) << cell[0] << "," << cell[1];
        EXPECT_FALSE(store->Get(cell[0], cell[1], &v)) << cell[0] << "," << cell[1];
    }
}

TEST(GridRecordStoreTest, OneColumnHoldsOneValuePerRow)
{
    const int rows = 1000;
    StorePtr store(TGridRecordStore::Create(1, 8, rows));
    ASSERT_TRUE(store);
    // Fills only the odd rows, from 999 down to 1, so record numbers run against row order and
    // every even row must still read 0.
    for (std::int64_t row = rows - 1; row >= 0; row -= 2) {
        std::int64_t v = row * 1000003;
        ASSERT_TRUE(store->Put(0, std::int32_t(row), &v));
    }
    for (int row = 0; row < rows; ++row)
        EXPECT_EQ(GetValue(*store, 0, row), row % 2 ? row * 1000003LL : 0) << row;
}

TEST(GridRecordStoreTest, IntBufferTakesColumnsRowsThenRecordSize)
{
    StorePtr store(CreateIntBuffer(2, 5, 8));
    // Create takes the record size before the rows. Since all are integers, a mix-up would
    // compile; the distinct values 2, 5 and 8 expose it.
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Columns, 2);
    EXPECT_EQ(store->Rows, 5);
    EXPECT_EQ(store->RecordSize, 8);
    std::int64_t v = 9;
    EXPECT_TRUE(store->Put(1, 4, &v));
    EXPECT_FALSE(store->Put(2, 0, &v));
    EXPECT_FALSE(store->Put(0, 5, &v));
    EXPECT_EQ(GetValue(*store, 1, 4), 9);
}

TEST(GridRecordStoreTest, RefusesGridsThatPositionsCannotHold)
{
    // 4 x 50000 x 20000 passes 2^31 - 1; so do empty or record-less grids.
    EXPECT_FALSE(StorePtr(TGridRecordStore::Create(50000, 8, 20000)));
    EXPECT_FALSE(StorePtr(TGridRecordStore::Create(0, 8, 5)));
    EXPECT_FALSE(StorePtr(TGridRecordStore::Create(5, 8, -1)));
    EXPECT_FALSE(StorePtr(TGridRecordStore::Create(5, 0, 5)));
}

namespace {

// Returns null above the limit to play a machine short of memory; otherwise the caller receives a
// new stream.
TBaseStream *MakeSmallMemory(std::int32_t size)
{
    return size > ScarceMemoryStream::kLimit ? nullptr : new ScarceMemoryStream;
}

} // namespace

TEST(GridRecordStoreTest, AGridBeyondMemoryAnswersFromItsFile)
{
    // Must be set before Create, which may already ask for memory. The grid needs 400 bytes of
    // entries and 6400 of records.
    MakeWorkMemoryStream = &MakeSmallMemory;
    StorePtr store(TGridRecordStore::Create(10, 64, 10));
    ASSERT_TRUE(store);
    std::vector<char> record(64);
    for (int cell = 0; cell < 100; ++cell) {
        // Each record is filled with its cell number, 0 to 99, which fits a char, so a misplaced
        // read shows at once.
        std::memset(record.data(), cell, record.size());
        ASSERT_TRUE(store->Put(cell % 10, cell / 10, record.data())) << cell;
    }
    auto *spill = dynamic_cast<TSpillStream *>(store->Stream);
    ASSERT_NE(spill, nullptr);
    EXPECT_NE(dynamic_cast<TBufFileStream *>(spill->Inner), nullptr);
    // Visits 99, 92 and so on down to 1, against the writing order; the first and last bytes show
    // that the whole record came back.
    for (int cell = 99; cell >= 0; cell -= 7) {
        ASSERT_TRUE(store->Get(cell % 10, cell / 10, record.data()));
        EXPECT_EQ(record[0], cell);
        EXPECT_EQ(record[63], cell);
    }
    // The store has to go before the count below, which expects no temporary object to remain
    // registered.
    store.reset();
    MakeWorkMemoryStream = &DefaultWorkMemoryStream;
    EXPECT_EQ(TempObjectRegistryCount(), 0);
}
