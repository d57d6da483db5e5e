// TSortedItemCollection.
#include "core/sorted_item_collection.h"

#include "core/object_collection.h"

// Keeps items ordered by key: lookup and insertion both take an item's key through KeyOfItem and
// let LocateKey find its place with CompareKeys.
std::int32_t TSortedItemCollection::FindIndex(void *item)
{
    std::int32_t index = 0;
    if (!LocateKey(KeyOfItem(item), index))
        return -1;
    if (!Duplicates)
        return index;
    // Equal keys may belong to different items, so the pointer decides, starting from the first
    // equal one.
    for (; index < Count; ++index)
        if (Items[index] == item)
            return index;
    return -1;
}

void TSortedItemCollection::AddItem(void *item)
{
    std::int32_t index = 0;
    if (!LocateKey(KeyOfItem(item), index) || Duplicates)
        InsertAt(index, item);
}

bool TSortedItemCollection::LocateKey(const void *key, std::int32_t &index)
{
    bool found = false;
    std::int32_t low = 0, high = Count - 1;
    while (low <= high) {
        std::int32_t middle = (low + high) / 2;
        int c = CompareKeys(KeyOfItem(Items[middle]), key);
        if (c < 0) {
            low = middle + 1;
        }
        else {
            // With duplicates the search goes on to the left after a match: for key 5 in 3, 5, 5,
            // 7 it hits index 1, then 0, and ends with low at 1. Without duplicates, low = middle
            // passes high and ends the loop at the match.
            high = middle - 1;
            if (c == 0) {
                found = true;
                if (!Duplicates)
                    low = middle;
            }
        }
    }
    index = low;
    return found;
}

int TSortedItemCollection::CompareKeys(const void *, const void *)
{
    // AbstractCall does not return, so no result is needed here.
    AbstractCall("TSortedItemCollection.CompareKeys");
}

const void *TSortedItemCollection::KeyOfItem(void *item) { return item; }

void TSortedItemCollection::SaveTo(TBaseStream &stream) { SaveObjectItems(stream, Items, Count); }
