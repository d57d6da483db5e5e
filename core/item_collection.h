// TItemCollection: the growable array of untyped item pointers behind
// almost every in-memory list of the program. Small arrays (up to 10
// entries) live on the heap, larger ones in one moveable global-memory block
// so that very large lists do not fragment the heap.
//
// Invariants: 0 <= Count <= Capacity <= kMaxCollectionSize; Items is nullptr
// exactly when Capacity is 0; GlobalBlock is set while the array lives in
// global memory (it stays locked while the collection exists).
//
// Errors (a bad index, an array that cannot grow) go to OnError, which does
// nothing here; the operation is then skipped. Nothing raises.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "core/root_object.h"

class TBaseStream;

constexpr std::int32_t kMaxCollectionSize = 536870896;
// Arrays up to this many entries are heap blocks.
constexpr std::int32_t kHeapArrayLimit = 10;

// OnError codes.
enum : std::int32_t {
    CollectionIndexError = -1,
    CollectionOverflow = -2,
};

class TItemCollection : public TRootObject {
public:
    void **Items = nullptr;
    std::int32_t Count = 0;
    std::int32_t Capacity = 0;
    std::int32_t Growth = 0;
    HGLOBAL GlobalBlock = nullptr;

    TItemCollection(std::int32_t capacity, std::int32_t growth);
    // Frees the items the base way (DisposeObject). A descendant that
    // overrides DisposeItem calls FreeAllItems in its own destructor, since
    // C++ no longer sees the override here.
    ~TItemCollection() noexcept(false) override;

    // Virtual operations, in the order of the collection family.
    virtual void OnError(std::int32_t code, std::int32_t info);
    // Disposes the item as an object.
    virtual void DisposeItem(void *item);
    // Index by pointer identity; -1 when absent.
    virtual std::int32_t FindIndex(void *item);
    virtual void AddItem(void *item);
    virtual void SetCapacity(std::int32_t n);
    // There is no generic loader: both stream operations are for
    // descendants that need them.
    virtual void *GetItem(TBaseStream &stream);
    virtual void PutItem(TBaseStream &stream, void *item);

    void *ItemAt(std::int32_t index);
    void InsertAt(std::int32_t index, void *item);
    void ReplaceAt(std::int32_t index, void *item);
    void RemoveAt(std::int32_t index);
    void FreeAt(std::int32_t index);
    void Remove(void *item);
    void RemoveAndFree(void *item);
    // Forgets every item without freeing it.
    void RemoveAll();
    void FreeAllItems();
    void *FindFirstMatch(const std::function<bool(void *)> &test);
    void ForEachItem(const std::function<void(void *)> &action);
    // Count, capacity and growth as three 32-bit values, then PutItem for
    // every item.
    void SaveTo(TBaseStream &stream);

private:
    void ReleaseArray();
};
