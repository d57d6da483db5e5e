// TItemCollection.
#include "core/item_collection.h"

#include <cstdlib>
#include <cstring>

#include "core/stream_base.h"

// Holds untyped pointers in one contiguous array, which starts as a heap block and moves to a
// locked global-memory block once a capacity above 10 is asked for. Additions go through InsertAt,
// which calls SetCapacity when the array is full and learns of a failure by finding Capacity
// unchanged. Removals close the gap but leave the capacity alone. Freeing goes through the virtual
// DisposeItem and errors through the virtual OnError, so a descendant can change both.
TItemCollection::TItemCollection(std::int32_t capacity, std::int32_t growth) : Growth(growth) { SetCapacity(capacity); }

TItemCollection::~TItemCollection() noexcept(false)
{
    // Items go first, since FreeAllItems still reads the array.
    FreeAllItems();
    ReleaseArray();
}

// info is the bad index from ItemAt and ReplaceAt, 0 from the other index checks, and Count on
// overflow.
void TItemCollection::OnError(std::int32_t, std::int32_t) {}

void TItemCollection::DisposeItem(void *item)
{
    // A cast from void * adjusts nothing, so the stored pointer must be the address of the
    // TRootObject part.
    TRootObject *object = static_cast<TRootObject *>(item);
    DisposeObject(object);
}

std::int32_t TItemCollection::FindIndex(void *item)
{
    // Linear search; of duplicates the lowest index wins.
    for (std::int32_t i = 0; i < Count; ++i)
        if (Items[i] == item)
            return i;
    return -1;
}

// Count is a valid insert position, so appending moves no entries.
void TItemCollection::AddItem(void *item) { InsertAt(Count, item); }

// Leaves Count alone: both callers get here only with Count at 0.
void TItemCollection::ReleaseArray()
{
    if (GlobalBlock) {
        GlobalUnlock(GlobalBlock);
        GlobalFree(GlobalBlock);
        GlobalBlock = nullptr;
    }
    else {
        std::free(Items);
    }
    Items = nullptr;
    Capacity = 0;
}

void TItemCollection::SetCapacity(std::int32_t n)
{
    // Never drops items: with Count 7, a request for 3 becomes 7, and 0 gets through only when the
    // collection is empty.
    if (n < Count)
        n = Count;
    if (n > kMaxCollectionSize)
        n = kMaxCollectionSize;
    if (n == Capacity)
        return;
    if (n == 0) {
        ReleaseArray();
        return;
    }
    const SIZE_T bytes = static_cast<SIZE_T>(n) * sizeof(void *);
    // Once in global memory the array stays there, even for 10 entries or fewer, until the
    // capacity becomes 0.
    if (GlobalBlock) {
        GlobalUnlock(GlobalBlock);
        HGLOBAL grown = GlobalReAlloc(GlobalBlock, bytes, GMEM_MOVEABLE);
        if (grown)
            GlobalBlock = grown;
        // On failure the old block is still there: lock it again as it was.
        Items = static_cast<void **>(GlobalLock(GlobalBlock));
        // Capacity keeps its old value, which tells InsertAt that growing failed.
        if (!grown)
            return;
    }
    else if (n <= kHeapArrayLimit) {
        void **array = static_cast<void **>(std::malloc(bytes));
        if (!array)
            return;
        if (Count)
            std::memcpy(array, Items, static_cast<size_t>(Count) * sizeof(void *));
        std::free(Items);
        Items = array;
    }
    else {
        // First step over the heap limit: capacity 10 with growth 5 asks for 15, so the entries
        // are copied from the heap block into a global one.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!block)
            return;
        void **array = static_cast<void **>(GlobalLock(block));
        if (!array) {
            GlobalFree(block);
            return;
        }
        if (Count)
            std::memcpy(array, Items, static_cast<size_t>(Count) * sizeof(void *));
        std::free(Items);
        Items = array;
        GlobalBlock = block;
    }
    Capacity = n;
}

void *TItemCollection::GetItem(TBaseStream &) { AbstractCall("TItemCollection.GetItem"); }

// SaveTo calls this for each item, so a descendant that saves a filled collection must override
// it.
void TItemCollection::PutItem(TBaseStream &, void *) { AbstractCall("TItemCollection.PutItem"); }

void *TItemCollection::ItemAt(std::int32_t index)
{
    if (index < 0 || index >= Count) {
        OnError(CollectionIndexError, index);
        return nullptr;
    }
    return Items[index];
}

void TItemCollection::InsertAt(std::int32_t index, void *item)
{
    if (index < 0 || index > Count) {
        OnError(CollectionIndexError, 0);
        return;
    }
    // With a Growth of 0 a full array cannot grow, and the insert ends as an overflow.
    if (Count == Capacity) {
        SetCapacity(Capacity + Growth);
        if (Count == Capacity) {
            OnError(CollectionOverflow, Count);
            return;
        }
    }
    // The regions overlap, hence memmove; Count 5 and index 2 shift three pointers up.
    std::memmove(Items + index + 1, Items + index, static_cast<size_t>(Count - index) * sizeof(void *));
    Items[index] = item;
    ++Count;
}

void TItemCollection::ReplaceAt(std::int32_t index, void *item)
{
    if (index < 0 || index >= Count) {
        OnError(CollectionIndexError, index);
        return;
    }
    // The old pointer is not disposed; that stays with the caller.
    Items[index] = item;
}

void TItemCollection::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= Count) {
        OnError(CollectionIndexError, 0);
        return;
    }
    std::memmove(Items + index, Items + index + 1, static_cast<size_t>(Count - index - 1) * sizeof(void *));
    --Count;
}

void TItemCollection::FreeAt(std::int32_t index)
{
    if (index < 0 || index >= Count) {
        OnError(CollectionIndexError, 0);
        return;
    }
    void *item = Items[index];
    // Taken out before disposal, so DisposeItem sees a collection without the item.
    RemoveAt(index);
    DisposeItem(item);
}

// An absent item gives index -1, which RemoveAt reports as an index error.
void TItemCollection::Remove(void *item) { RemoveAt(FindIndex(item)); }

void TItemCollection::RemoveAndFree(void *item)
{
    Remove(item);
    DisposeItem(item);
}

void TItemCollection::RemoveAll() { Count = 0; }

void TItemCollection::FreeAllItems()
{
    for (std::int32_t i = 0; i < Count; ++i)
        DisposeItem(Items[i]);
    // Only the count is reset; the array and its capacity stay for reuse.
    Count = 0;
}

void *TItemCollection::FindFirstMatch(const std::function<bool(void *)> &test)
{
    for (std::int32_t i = 0; i < Count; ++i)
        if (test(Items[i]))
            return Items[i];
    return nullptr;
}

void TItemCollection::ForEachItem(const std::function<void(void *)> &action)
{
    // An action that removes its own item makes the loop skip the next one, which slides into the
    // freed place.
    for (std::int32_t i = 0; i < Count; ++i)
        action(Items[i]);
}

void TItemCollection::SaveTo(TBaseStream &stream)
{
    stream.WriteInt32(Count);
    stream.WriteInt32(Capacity);
    stream.WriteInt32(Growth);
    for (std::int32_t i = 0; i < Count; ++i)
        PutItem(stream, Items[i]);
}
