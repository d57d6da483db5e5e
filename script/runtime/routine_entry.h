// The entries of a module's routine tables: a named typed value with an
// object-type mask and a library number. Script libraries fill the tables;
// the module base searches them.
#pragma once

#include <cstdint>

#include "accounting/typed_value.h"

class TScriptModule;

class TRoutineEntry : public TTypedValue {
public:
    // Bit n: the routine is visible for library n (0: no mask).
    std::uint32_t LibraryMask = 0;
    // 0 until a library module assigns its index.
    std::uint32_t LibraryIndex = 0;

    static TRoutineEntry* Create(std::string_view name, ValueType type, std::uint32_t mask);
    // Runs the routine for a caller whose lexer stands right after the
    // routine's name; the result stays in the entry's value. Only library
    // routines can be called this way.
    virtual bool Call(TScriptModule* caller)
    {
        (void)caller;
        return false;
    }
    // The routine belongs to the library of that number or to one that
    // library imported; only library routines answer true.
    virtual bool VisibleToLibrary(std::int32_t library) const
    {
        (void)library;
        return false;
    }
};

// Sorted by name, then by mask: two entries of one name are equal when
// their masks share a bit or are equal; else the smaller mask sorts first.
// Own routine lists borrow their entries (OwnsItems false) and never free
// them.
class TRoutineList : public TSortedItemCollection {
public:
    bool OwnsItems = true;

    TRoutineList(std::int32_t capacity, std::int32_t growth, bool ownsItems)
        : TSortedItemCollection(capacity, growth), OwnsItems(ownsItems) {}
    ~TRoutineList() noexcept(false) override
    {
        if (OwnsItems)
            FreeAllItems();
        else
            RemoveAll();
    }

    struct Key {
        HeapStr Name;
        std::uint32_t Mask;
    };
    int CompareKeys(const void* a, const void* b) override;
    const void* KeyOfItem(void* item) override;
    // The item's key is copied before the search: the search itself takes
    // item keys from the two slots, which would overwrite it.
    void AddItem(void* item) override;
    std::int32_t FindIndex(void* item) override;
    void DisposeItem(void* item) override
    {
        if (OwnsItems)
            TSortedItemCollection::DisposeItem(item);
    }
    TRoutineEntry* At(std::int32_t index) { return static_cast<TRoutineEntry*>(ItemAt(index)); }

private:
    Key keys_[2];
    int nextKey_ = 0;
};
