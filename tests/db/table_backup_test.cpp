// The repair's helpers on a sample table: backups under the first free
// NAMEn name with the table usable after, deletion by key, the largest key.
#include <gtest/gtest.h>

#include <memory>

#include "db/tables/table_backup.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

// Takes one sample table through the helpers in turn: the largest key is read, the table is copied
// twice, then a record is deleted by that key. The later counts show that the table and its first
// copy no longer depend on each other.
TEST_F(DbTest, TableBackupDeleteByKeyAndLargestKey)
{
    InstallCountingIds(1);
    TSampleTable table(db, ShortStr("HOZOP"), kTableCreateIfMissing);
    ASSERT_TRUE(table.Construct());
    EXPECT_EQ(MaxKeyValue(table), 1) << "an empty table";
    for (int i = 0; i < 3; ++i) {
        TSampleRecord record;
        record.Values.Name = ShortStr("r" + std::to_string(i));
        ASSERT_EQ(table.AppendRecord(&record), kInsertOk);
    }
    // A failed read would become 0 here and fail the next check.
    const std::int32_t largest = MaxKeyValue(table).value_or(0);
    EXPECT_GE(largest, 3);

    // The second pass finds HOZOP0 taken and moves on to HOZOP1.
    for (const char* expected : {"HOZOP0.DB", "HOZOP1.DB"}) {
        ShortStr copy;
        ASSERT_TRUE(BackupTable(table, &copy));
        EXPECT_NE(copy.Str().find(expected), std::string::npos) << copy.Str();
        EXPECT_TRUE(FileExists(folder + "\\" + expected)) << expected;
    }
    EXPECT_EQ(table.GetRecordCount(), 3u) << "open again after the copies";
    EXPECT_EQ(Rows("SELECT * FROM HOZOP0").size(), 3u);

    EXPECT_TRUE(DeleteRecordByKey(table, largest));
    // The same key again finds no row, which is reported as false, like a key that never existed.
    EXPECT_FALSE(DeleteRecordByKey(table, largest));
    EXPECT_FALSE(DeleteRecordByKey(table, 999999));
    EXPECT_EQ(table.GetRecordCount(), 2u);
    EXPECT_EQ(Rows("SELECT * FROM HOZOP0").size(), 3u) << "the backup is untouched";
}
