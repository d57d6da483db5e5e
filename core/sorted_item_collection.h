// TSortedItemCollection: an item collection kept in the order of its items'
// keys, searched by binary search. Without duplicates an item whose key is
// already present is not inserted (the caller keeps it); with duplicates a
// new item goes in front of the equal ones and LocateKey finds the first of
// them.
#pragma once

#include "core/item_collection.h"

class TSortedItemCollection : public TItemCollection {
public:
    bool Duplicates = false;

    using TItemCollection::TItemCollection;

    std::int32_t FindIndex(void *item) override;
    void AddItem(void *item) override;
    // Virtual operations added by the sorted collection, in order.
    // True when the key is present; index is where it is (the first of equal
    // keys with duplicates) or where it would be inserted.
    virtual bool LocateKey(const void *key, std::int32_t &index);
    // Negative, 0 or positive; every descendant supplies it.
    virtual int CompareKeys(const void *a, const void *b);
    // The item itself unless a descendant keys its items otherwise.
    virtual const void *KeyOfItem(void *item);
    // As TObjectCollection::SaveTo: the items are storable objects.
    virtual void SaveTo(TBaseStream &stream);
};
