// Storable objects and record arrays.
#include <gtest/gtest.h>

#include <cstring>

#include "core/buf_file_stream.h"
#include "core/object_collection.h"
#include "core/record_array.h"
#include "core/storable_object.h"
#include "core/temp_objects.h"

namespace {

// A record stored as its name and a 32-bit amount.
struct Entry : TStorableObject {
    ShortStr name;
    std::int32_t amount = 0;
    Entry(const ShortStr &n, std::int32_t a) : name(n), amount(a) {}
    // Reads the fields in the order SaveToStream writes them. A stream that has failed leaves
    // valid false, which is how CreateStorable learns that the entry is unusable.
    explicit Entry(TBaseStream &stream)
    {
        stream.ReadShort(name, 40);
        amount = stream.ReadInt32();
        valid = stream.Status == StreamOk;
    }
    // Two separate grounds for refusal: a failed read, or an empty name. An entry built from
    // values keeps valid at true, so only its name can rule it out.
    bool IsValid() const override { return valid && !name.Empty(); }
    // The name takes a length byte plus its characters and the amount takes four bytes, so "rent"
    // needs 1 + 4 + 4 = 9 bytes.
    bool SaveToStream(TBaseStream &stream) override
    {
        stream.WriteShort(name);
        stream.WriteInt32(amount);
        return stream.Status == StreamOk;
    }
    bool valid = true;
};

TEST(StorableTest, InvalidObjectsAreNeverHandedOut)
{
    EXPECT_EQ(CreateStorable<Entry>(ShortStr(""), 1), nullptr);
    Entry *e = CreateStorable<Entry>(ShortStr("ok"), 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Self(nullptr), e);
    DisposeObject(e);
}

TEST(StorableTest, ObjectsRoundTripThroughAFile)
{
    ShortStr path;
    ASSERT_TRUE(MakeTempFileName(0, path));
    TObjectCollection items(2, 2);
    items.AddItem(new Entry("rent", 1500));
    items.AddItem(new Entry("salary", -20));
    TBufFileStream *s = TBufFileStream::Init(path, FileModeCreate);
    items.SaveTo(*s);
    // The writer is closed before the same path is opened for reading, so the size and contents
    // checked below are those of the finished file.
    CloseStream(s);

    s = TBufFileStream::Init(path, FileModeRead);
    // SaveTo puts a two-byte item count first, then the entries with nothing between them: 2 + 9 +
    // 11 = 22 bytes.
    EXPECT_EQ(s->Size(), 2 + (1 + 4 + 4) + (1 + 6 + 4));
    // The count has to be taken off by hand. Otherwise the first entry would use its low byte, 2,
    // as the length of the name.
    std::uint16_t count = s->ReadWord();
    ASSERT_EQ(count, 2);
    Entry *first = CreateStorable<Entry>(*s);
    Entry *second = CreateStorable<Entry>(*s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->name, "rent");
    EXPECT_EQ(second->amount, -20);
    // Past the end: the reader fails and no object comes out.
    EXPECT_EQ(CreateStorable<Entry>(*s), nullptr);
    DisposeObject(first);
    DisposeObject(second);
    CloseStream(s);
    DeleteFileA(path.Text());
}

struct KeyedRecord {
    std::int32_t key;
    std::int32_t value;
};

struct KeyedArray : TRecordArray {
    KeyedArray() : TRecordArray(sizeof(KeyedRecord)) {}
    int Compare(const void *a, const void *b) override
    {
        // Only the key takes part, so records with the same key are equal whatever their value.
        // The duplicate insert and the search below rely on this.
        return static_cast<const KeyedRecord *>(a)->key - static_cast<const KeyedRecord *>(b)->key;
    }
};

TEST(RecordArrayTest, SortedInsertsPutsAndErrors)
{
    KeyedArray *a = CreateRecordArray<KeyedArray>();
    ASSERT_NE(a, nullptr);
    KeyedRecord r{5, 1};
    EXPECT_TRUE(a->InsertSorted(&r));
    r = {5, 2};
    EXPECT_TRUE(a->InsertSorted(&r)); // equal key: kept out, still true
    r = {2, 3};
    EXPECT_TRUE(a->InsertSorted(&r));
    EXPECT_EQ(a->Count(), 2);
    KeyedRecord out{};
    EXPECT_TRUE(a->Get(1, &out));
    // Key 2 went in front and moved key 5 to index 1. The value is 1, not 2, so the first record
    // with key 5 was kept.
    EXPECT_EQ(out.value, 1);
    std::int32_t index = -1;
    KeyedRecord key{5, 0};
    EXPECT_TRUE(a->Search(&key, index));
    EXPECT_EQ(index, 1);

    r = {1, 9};
    EXPECT_EQ(a->Add(&r), 2); // appended unsorted: a search can miss it
    key = {1, 0};
    // The keys now run 2, 5, 1. A search that trusts the order does not look for 1 behind larger
    // keys.
    EXPECT_FALSE(a->Search(&key, index));

    // Three records are held, so index 3 is the next free place and the count becomes 4. Index 5
    // would leave a gap and is refused.
    EXPECT_TRUE(a->Put(3, &r));  // at the count: appends
    EXPECT_FALSE(a->Put(5, &r)); // beyond
    EXPECT_FALSE(a->Get(-1, &out));
    // An index out of range is told by the false result alone; Error stays 0.
    EXPECT_EQ(a->Error, 0);
    EXPECT_TRUE(a->Delete(0));
    EXPECT_FALSE(a->Delete(10));
    EXPECT_EQ(a->Error, 0);
    // Four records less the one deleted at index 0; the refused Delete(10) changed nothing.
    EXPECT_EQ(a->Count(), 3);
    EXPECT_TRUE(a->Clear());
    EXPECT_EQ(a->Count(), 0);
    DisposeObject(a);
}

} // namespace
