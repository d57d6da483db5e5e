// Routine entries and their sorted tables.
#include "script/runtime/routine_entry.h"

#include "script/runtime/name_items.h"

TRoutineEntry* TRoutineEntry::Create(std::string_view name, ValueType type, std::uint32_t mask)
{
    auto* entry = new (std::nothrow) TRoutineEntry;
    if (entry == nullptr)
        return nullptr;
    entry->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    if (entry->Name == nullptr) {
        DisposeObject(entry);
        return nullptr;
    }
    TypedValueSetType(*entry, type);
    entry->LibraryMask = mask;
    return entry;
}

int TRoutineList::CompareKeys(const void* a, const void* b)
{
    const auto* x = static_cast<const Key*>(a);
    const auto* y = static_cast<const Key*>(b);
    const int byName = CompareCountedTexts(x->Name, y->Name);
    if (byName != 0)
        return byName;
    if ((x->Mask & y->Mask) != 0 || x->Mask == y->Mask)
        return 0;
    return x->Mask < y->Mask ? -1 : 1;
}

const void* TRoutineList::KeyOfItem(void* item)
{
    // A binary search compares one item key with the search key at a time;
    // two slots keep an item key valid while the other is built.
    Key& key = keys_[nextKey_];
    nextKey_ ^= 1;
    auto* entry = static_cast<TRoutineEntry*>(item);
    key.Name = entry->Name;
    key.Mask = entry->LibraryMask;
    return &key;
}

void TRoutineList::AddItem(void* item)
{
    const Key key = *static_cast<const Key*>(KeyOfItem(item));
    std::int32_t index = 0;
    if (!LocateKey(&key, index) || Duplicates)
        InsertAt(index, item);
}

std::int32_t TRoutineList::FindIndex(void* item)
{
    const Key key = *static_cast<const Key*>(KeyOfItem(item));
    std::int32_t index = 0;
    return LocateKey(&key, index) ? index : -1;
}
