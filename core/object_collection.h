// TObjectCollection: a collection of storable objects that writes itself to
// a stream. Stream form: the count as an unsigned 16-bit value, then every
// item's own stream form (TStorableObject::SaveToStream) in index order.
// There is no generic loader: readers read the count and construct the items
// themselves.
#pragma once

#include "core/item_collection.h"

class TStorableObject;

class TObjectCollection : public TItemCollection {
public:
    using TItemCollection::TItemCollection;

    void PutItem(TBaseStream &stream, void *item) override;
    virtual void SaveTo(TBaseStream &stream);
};

// The object-collection stream form of items 0 .. count-1, shared with the
// sorted collection. A collection of more items than the 16-bit count can
// say is refused (write status) rather than stored with a wrong count.
void SaveObjectItems(TBaseStream &stream, void **items, std::int32_t count);
