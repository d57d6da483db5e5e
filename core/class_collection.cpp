// TClassCollection.
#include "core/class_collection.h"

#include <cstdlib>
#include <cstring>

#include "core/root_object.h"
#include "core/short_str.h"

// Keeps a growable array of untyped pointers and, when it owns them, frees each item in the way
// its item kind calls for. Room for a new item comes from Grow, which also raises the count, so
// SetItem and Insert must fill the new slot straight after it. Delete goes the other way: it frees
// the item, closes the gap and gives back array space. Errors go through RaiseError, which throws
// or calls the callback and may also simply return, so the code after it must leave the collection
// usable.
ECollection::ECollection(int code) : std::runtime_error("TClassCollection Error n " + std::to_string(code)), Code(code)
{
}

TClassCollection::TClassCollection(std::int32_t capacity)
{
    if (capacity > kClassCollectionLimit)
        capacity = kClassCollectionLimit;
    if (capacity < 0)
        capacity = 0;
    if (capacity > 0) {
        Items = static_cast<void **>(std::calloc(static_cast<size_t>(capacity), sizeof(void *)));
        if (!Items) {
            RaiseError(ClassErrorAllocate);
            return;
        }
    }
    Capacity = capacity;
}

// A derived class's part is already gone here, so Clear reaches this class's own FreeItem and
// RaiseError, not an override. With RaiseErrors set a failed free throws out of the destructor,
// hence noexcept(false).
TClassCollection::~TClassCollection() noexcept(false) { Clear(); }

void *TClassCollection::GetItem(std::int32_t index)
{
    if (index < 0 || index >= Count)
        return nullptr;
    return Items[index];
}

bool TClassCollection::Grow()
{
    // The limit is the array's size: past it nothing more is stored.
    if (Count >= kClassCollectionLimit) {
        RaiseError(ClassErrorGrow);
        return false;
    }
    // With Count and Capacity both 4 and Growth 8 the array becomes 12 slots; a Growth of zero or
    // less counts as 1. Count is below the limit here, so even the limited size has room for one
    // more.
    if (Capacity < Count + 1) {
        std::int32_t wanted = Count + (Growth > 0 ? Growth : 1);
        if (wanted > kClassCollectionLimit)
            wanted = kClassCollectionLimit;
        void **grown = static_cast<void **>(std::realloc(Items, static_cast<size_t>(wanted) * sizeof(void *)));
        if (!grown) {
            Capacity = Count;
            RaiseError(ClassErrorGrow);
            return false;
        }
        Items = grown;
        Capacity = wanted;
    }
    ++Count;
    return true;
}

void TClassCollection::SetItem(std::int32_t index, void *item)
{
    // The index just past the end appends; other indexes outside the array are ignored. Replacing
    // an item does not free the old one.
    if (index == Count) {
        if (Grow())
            Items[index] = item;
    }
    else if (index >= 0 && index < Count) {
        Items[index] = item;
    }
}

void TClassCollection::Add(void *item)
{
    try {
        SetItem(Count, item);
    }
    catch (const ECollection &) {
        // Passed on as it is, or a growth error 7 would turn into error 1.
        throw;
    }
    catch (...) {
        RaiseError(ClassErrorAdd);
    }
}

void TClassCollection::Insert(std::int32_t index, void *item)
{
    if (index < 0 || index > Count)
        return;
    if (!Grow())
        return;
    // Count already includes the new slot: inserting at 2 into 5 items makes it 6, and 6 - 1 - 2 =
    // 3 items move up.
    std::memmove(Items + index + 1, Items + index, static_cast<size_t>(Count - 1 - index) * sizeof(void *));
    Items[index] = item;
}

void TClassCollection::FreeItem(void *&item)
{
    if (!item)
        return;
    try {
        switch (ItemKind) {
        case ClassItemRecord:
        case ClassItemBlock2:
        case ClassItemBlock4:
        case ClassItemBlock1:
        case ClassItemBlock2b:
            std::free(item);
            break;
        case ClassItemInstance:
            // The cast from void * adjusts nothing, so the item must have been stored as a
            // TClassInstance pointer.
            delete static_cast<TClassInstance *>(item);
            break;
        case ClassItemObject: {
            TRootObject *object = static_cast<TRootObject *>(item);
            delete object;
            break;
        }
        case ClassItemHeapStr: {
            HeapStr h = static_cast<HeapStr>(item);
            DisposeHeapStr(h);
            break;
        }
        case ClassItemCStr:
            CStrFree(static_cast<char *>(item));
            break;
        case ClassItemByCallback:
            // Without a callback nothing is freed, yet the slot is still cleared below.
            if (Callback) {
                try {
                    Callback(UserData, 0, item);
                }
                catch (...) {
                    RaiseError(ClassErrorCallback);
                    return;
                }
            }
            break;
        default:
            break;
        }
    }
    catch (const ECollection &) {
        throw;
    }
    catch (...) {
        RaiseError(ClassErrorFreeItem);
        return;
    }
    item = nullptr;
}

void TClassCollection::RaiseError(int code)
{
    if (RaiseErrors)
        throw ECollection(code);
    if (Callback)
        Callback(UserData, code, nullptr);
}

void TClassCollection::Delete(std::int32_t index)
{
    if (index == kClassItemNotFound || index < 0 || index >= Count)
        return;
    try {
        // With RaiseErrors set a failed free throws here, before the gap is closed, so the item
        // stays in the collection.
        if (OwnsItems)
            FreeItem(Items[index]);
        std::memmove(Items + index, Items + index + 1, static_cast<size_t>(Count - index - 1) * sizeof(void *));
        --Count;
        // Shrinking cannot lose the items; a failed shrink keeps the larger
        // array.
        if (Count == 0) {
            std::free(Items);
            Items = nullptr;
            Capacity = 0;
        }
        else if (void **smaller =
                     static_cast<void **>(std::realloc(Items, static_cast<size_t>(Capacity - 1) * sizeof(void *)))) {
            // Capacity was at least the old count, so one slot less still holds the items that
            // remain.
            Items = smaller;
            --Capacity;
        }
    }
    catch (const ECollection &) {
        throw;
    }
    catch (...) {
        RaiseError(ClassErrorDelete);
    }
}

void TClassCollection::Remove(void *item) { Delete(FindIndex(item)); }

std::int32_t TClassCollection::FindIndex(void *item)
{
    if (!item)
        return kClassItemNotFound;
    // Of duplicates the first is found, so Remove takes out one slot per call.
    for (std::int32_t i = 0; i < Count; ++i)
        if (Items[i] == item)
            return i;
    return kClassItemNotFound;
}

void TClassCollection::Clear()
{
    // Freed slots become null, so a Clear repeated after a throw skips them.
    if (OwnsItems)
        for (std::int32_t i = 0; i < Count; ++i)
            FreeItem(Items[i]);
    std::free(Items);
    Items = nullptr;
    Capacity = 0;
    Count = 0;
}

std::int32_t TClassCollection::ItemSize() const
{
    switch (ItemKind) {
    case ClassItemRecord:
        return RecordSize;
    case ClassItemInstance:
    case ClassItemObject:
    case ClassItemBlock4:
        return 4;
    case ClassItemBlock2:
    case ClassItemBlock2b:
        return 2;
    case ClassItemBlock1:
        return 1;
    default:
        return 0;
    }
}
