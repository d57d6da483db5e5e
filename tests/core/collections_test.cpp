// Item, sorted and object collections, list nodes and the class collection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/class_collection.h"
#include "core/global_memory_stream.h"
#include "core/list_nodes.h"
#include "core/object_collection.h"
#include "core/sorted_item_collection.h"
#include "core/storable_object.h"

namespace {

// Items are plain integers cast to pointers; nothing to free.
struct IntCollection : TItemCollection {
    using TItemCollection::TItemCollection;
    // Bad calls are recorded here as pairs of code and info, so a test can compare the whole
    // sequence of errors at the end.
    std::vector<std::pair<int, int>> errors;
    // Items are freed in the destructor of the derived class because DisposeItem is virtual: once
    // the base destructor runs, the override can no longer be reached.
    ~IntCollection() noexcept(false) override { FreeAllItems(); }
    void OnError(std::int32_t code, std::int32_t info) override { errors.push_back({code, info}); }
    void DisposeItem(void *) override {}
    void PutItem(TBaseStream &stream, void *item) override
    {
        stream.WriteInt32(static_cast<std::int32_t>(reinterpret_cast<intptr_t>(item)));
    }
};

// The result only carries a number and must never be dereferenced.
void *P(intptr_t n) { return reinterpret_cast<void *>(n); }

TEST(ItemCollectionTest, GrowsFromHeapToGlobalMemoryAndKeepsItems)
{
    IntCollection c(10, 1);
    for (int i = 1; i <= 10; ++i)
        c.AddItem(P(i));
    // Ten items fill the initial capacity of 10 and stay on the heap. The eleventh forces growth
    // by 1, to 11, and with it the move to global memory.
    EXPECT_EQ(c.GlobalBlock, nullptr);
    c.AddItem(P(11));
    EXPECT_NE(c.GlobalBlock, nullptr);
    EXPECT_EQ(c.Capacity, 11);
    for (int i = 0; i < 1000; ++i)
        c.AddItem(P(12 + i));
    ASSERT_EQ(c.Count, 1011);
    // Item i must hold i + 1 through the first ten, the move and the thousand further additions,
    // so a block copied wrongly would show here.
    for (int i = 0; i < c.Count; ++i)
        ASSERT_EQ(c.ItemAt(i), P(i + 1));
    EXPECT_TRUE(c.errors.empty());
}

TEST(ItemCollectionTest, BadIndexesGoToOnErrorAndAreSkipped)
{
    IntCollection c(2, 2);
    c.InsertAt(0, P(1));
    c.InsertAt(1, P(2)); // index count appends
    c.InsertAt(3, P(3)); // count + 1
    EXPECT_EQ(c.Count, 2);
    EXPECT_EQ(c.ItemAt(5), nullptr);
    c.RemoveAt(-1);
    c.Remove(P(99));
    // One entry for each bad call, in order: InsertAt(3), ItemAt(5), RemoveAt(-1) and Remove of an
    // absent item. Only ItemAt passes its index on as info.
    const std::vector<std::pair<int, int>> expected = {{-1, 0}, {-1, 5}, {-1, 0}, {-1, 0}};
    EXPECT_EQ(c.errors, expected);
    // Inserting at the front moves the others up, giving 0, 1, 2. It also needs a third place in a
    // collection created with room for two, so it has to grow.
    c.InsertAt(0, P(0));
    EXPECT_EQ(c.ItemAt(0), P(0));
    EXPECT_EQ(c.ItemAt(2), P(2));
    EXPECT_EQ(c.FindFirstMatch([](void *p) { return p == P(2); }), P(2));
}

TEST(ItemCollectionTest, SaveToWritesCountCapacityGrowthAndItems)
{
    IntCollection c(3, 5);
    c.AddItem(P(0x11223344));
    TGlobalMemoryStream *s = TGlobalMemoryStream::Init(0, 64);
    ASSERT_NE(s, nullptr);
    c.SaveTo(*s);
    std::uint8_t bytes[16];
    // The position stands behind the written data, so the stream goes back to the start before the
    // bytes are read.
    s->Seek(0);
    s->Read(bytes, 16);
    // Three 32-bit numbers, low byte first: count 1, capacity 3, growth 5. The item 0x11223344 has
    // four different bytes, so a wrong byte order could not go unnoticed.
    const std::uint8_t expected[16] = {1, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
    DisposeObject(s);
}

// Raised by the destructor of Counted in whichever test destroys one, so a test that checks it
// must reset it first.
int g_destroyed = 0;
struct Counted : TStorableObject {
    std::uint8_t value;
    explicit Counted(std::uint8_t v) : value(v) {}
    ~Counted() noexcept(false) override { ++g_destroyed; }
    bool SaveToStream(TBaseStream &stream) override
    {
        // Only the value is written, with no type or length before it, so each object takes one
        // byte in the stream.
        stream.WriteByte(value);
        return stream.Status == StreamOk;
    }
};

TEST(ItemCollectionTest, DestroyFreesItemsTheOverridingWay)
{
    struct Freeing : TItemCollection {
        using TItemCollection::TItemCollection;
        int freed = 0;
        ~Freeing() noexcept(false) override { FreeAllItems(); }
        void DisposeItem(void *item) override
        {
            ++freed;
            // The void pointer is first cast back to Counted, the type it was stored as, and only
            // then converted to the base class. A direct cast to TRootObject would be wrong if the
            // base part did not start at the same address.
            TRootObject *object = static_cast<Counted *>(item);
            DisposeObject(object);
        }
    };
    g_destroyed = 0;
    auto *c = new Freeing(1, 1);
    c->FreeAllItems(); // empty: nothing happens
    c->AddItem(new Counted(1));
    c->AddItem(new Counted(2));
    // Disposal runs the destructor of Freeing, which frees the two items through the override
    // above.
    DisposeObject(c);
    EXPECT_EQ(g_destroyed, 2);
}

TEST(ObjectCollectionTest, StreamFormIsA16BitCountAndTheItems)
{
    TObjectCollection c(1, 1);
    c.AddItem(new Counted(0xAB));
    c.AddItem(new Counted(0xCD));
    TGlobalMemoryStream *s = TGlobalMemoryStream::Init(0, 16);
    c.SaveTo(*s);
    EXPECT_EQ(s->Size(), 4);
    std::uint8_t bytes[4];
    s->Seek(0);
    s->Read(bytes, 4);
    // The count 2 takes two bytes, low byte first, followed by one byte from each object. Capacity
    // and growth are not stored, unlike in the form of TItemCollection.
    const std::uint8_t expected[4] = {2, 0, 0xAB, 0xCD};
    EXPECT_EQ(std::memcmp(bytes, expected, 4), 0);
    DisposeObject(s);
}

using IntPair = std::pair<int, int>;

// The tag tells apart items that have equal keys, which shows where each of them landed.
int TagAt(TItemCollection &c, int i) { return static_cast<IntPair *>(c.ItemAt(i))->second; }

struct IntSorted : TSortedItemCollection {
    using TSortedItemCollection::TSortedItemCollection;
    void DisposeItem(void *item) override { delete static_cast<std::pair<int, int> *>(item); }
    ~IntSorted() noexcept(false) override { FreeAllItems(); }
    // Only the first number is the key; the tag takes no part in the order. The small keys used
    // here cannot overflow the subtraction.
    int CompareKeys(const void *a, const void *b) override
    {
        return static_cast<const std::pair<int, int> *>(a)->first - static_cast<const std::pair<int, int> *>(b)->first;
    }
};

TEST(SortedCollectionTest, DuplicatesOffIgnoresEqualKeysOnGoesInFront)
{
    for (bool duplicates : {false, true}) {
        IntSorted c(2, 2);
        c.Duplicates = duplicates;
        // Without duplicates the result is 1, 5, 9 and the first 5, tag 0, stays. With them it is
        // 1, 5, 5, 5, 9 with the tags of the fives running 2, 1, 0.
        for (auto [key, tag] : {std::pair{5, 0}, {1, 0}, {5, 1}, {9, 0}, {5, 2}}) {
            auto *item = new std::pair<int, int>(key, tag);
            const std::int32_t before = c.Count;
            // An unchanged count is how the test learns that AddItem did not take the item, which
            // must then be deleted here or it would leak.
            c.AddItem(item);
            if (c.Count == before)
                delete item; // not taken: the caller keeps it
        }
        std::pair<int, int> key{5, -1};
        std::int32_t index = -1;
        EXPECT_TRUE(c.LocateKey(&key, index));
        std::pair<int, int> absent{7, 0};
        std::int32_t at = -1;
        // For an absent key the index is the place where it would be inserted. The key 7 belongs
        // before the 9, at index 2 without duplicates and 4 with them.
        EXPECT_FALSE(c.LocateKey(&absent, at));
        if (!duplicates) {
            EXPECT_EQ(c.Count, 3);
            EXPECT_EQ(index, 1);
            EXPECT_EQ(TagAt(c, 1), 0);
            EXPECT_EQ(at, 2);
        }
        else {
            EXPECT_EQ(c.Count, 5);
            EXPECT_EQ(index, 1);
            // The newest equal item stands first.
            EXPECT_EQ(TagAt(c, 1), 2);
            EXPECT_EQ(TagAt(c, 3), 0);
            EXPECT_EQ(at, 4);
        }
    }
}

TEST(ListNodeTest, BuildReverseAppendRemove)
{
    TListNode *head = nullptr;
    head = NewStringNode("a", head);
    head = NewStringValueNode("b", 2, head);
    head = NewStringFlagNode("c", 3, 1, head);
    // Each new node was put in front, so the list reads c, b, a and has to be reversed to a, b, c.
    head = ListReverse(head);
    EXPECT_EQ(ListCount(head), 3);
    EXPECT_EQ(HeapStrView(static_cast<TStringNode *>(head)->Text), "a");
    TPointerNode *tail = NewPointerNode(nullptr, nullptr);
    ListAppend(head, tail);
    EXPECT_EQ(ListCount(head), 4);
    TStringValueNode *clone = CloneStringValueNode(static_cast<TStringValueNode *>(head->Next));
    EXPECT_EQ(clone->Value, 2);
    EXPECT_EQ(HeapStrView(clone->Text), "b");
    // The link is cleared so that freeing the clone at the end cannot run on into nodes of the
    // main list.
    clone->Next = nullptr;
    TListNode *stranger = clone;
    // Nodes are found by identity: the clone has the same text and value as a node in the list and
    // is still not removed.
    EXPECT_FALSE(ListRemove(head, stranger));
    EXPECT_EQ(ListCount(head), 4);
    EXPECT_TRUE(ListRemove(head, tail));
    EXPECT_EQ(ListCount(head), 3);
    ListFreeAll(head);
    EXPECT_EQ(head, nullptr);
    ListFreeAll(stranger);
}

struct ErrorLog {
    // Static because the callback is a plain function with no object behind it. The codes outlive
    // a test, so they are cleared before use.
    static inline std::vector<int> codes;
    static void Record(std::uint32_t, int code, void *) { codes.push_back(code); }
};

TEST(ClassCollectionTest, LimitsNotFoundAndErrors)
{
    TClassCollection big(20000);
    // The 20000 places asked for are cut to 16383.
    EXPECT_EQ(big.Capacity, 16383);
    EXPECT_EQ(big.FindIndex(nullptr), kClassItemNotFound);
    big.ItemKind = 0; // frees nothing: plain numbers as items
    for (intptr_t i = 1; i <= kClassCollectionLimit; ++i)
        big.Add(P(i));
    EXPECT_EQ(big.Count, kClassCollectionLimit);

    // Silent without a callback, reported with one, raised when asked.
    big.Add(P(1));
    ErrorLog::codes.clear();
    big.Callback = &ErrorLog::Record;
    big.Add(P(1));
    // The list was full for the addition made before the callback was set as well, but only the
    // one made after it is logged.
    EXPECT_EQ(ErrorLog::codes, std::vector<int>{ClassErrorGrow});
    big.RaiseErrors = true;
    try {
        big.Add(P(1));
        // Without this line the test would also pass when nothing is thrown.
        FAIL() << "no exception";
    }
    catch (const ECollection &e) {
        EXPECT_EQ(e.Code, 7);
        EXPECT_STREQ(e.what(), "TClassCollection Error n 7");
    }
    // None of the three refused additions changed the count.
    EXPECT_EQ(big.Count, kClassCollectionLimit);
    big.Remove(P(kClassCollectionLimit + 5)); // absent: nothing
    EXPECT_EQ(big.Count, kClassCollectionLimit);
}

TEST(ClassCollectionTest, DeletingFreesByKindUnlessNotOwning)
{
    TClassCollection c(0);
    c.SetItemKind(ClassItemHeapStr);
    c.Add(NewHeapStr("one"));
    c.Add(NewHeapStr("two"));
    c.Insert(0, NewHeapStr("zero"));
    EXPECT_EQ(HeapStrView(static_cast<HeapStr>(c.GetItem(0))), "zero");
    c.Delete(0);
    EXPECT_EQ(c.Count, 2);
    // From here on Delete only takes the item out of the list. The pointer fetched before the call
    // stays valid, and the test has to dispose of the string itself.
    c.OwnsItems = false;
    HeapStr kept = static_cast<HeapStr>(c.GetItem(0));
    c.Delete(0);
    EXPECT_EQ(HeapStrView(kept), "one"); // still alive
    DisposeHeapStr(kept);
    // Ownership is switched on again so that the remaining string, "two", is the collection's to
    // free.
    c.OwnsItems = true;
    // An exception from the predicate is caught inside and counts as no match. The string "two" is
    // still in the list, so the predicate really is called.
    EXPECT_EQ(c.FindFirstMatch([](void *item) -> bool { throw 1; }), nullptr);
    EXPECT_EQ(c.ItemSize(), 0);
}

} // namespace
