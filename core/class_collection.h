// TClassCollection: the class-style pointer collection of at most 16383
// items whose item kind decides how an item is freed, with ECollection for
// its errors (or an error callback). TCList (the DDE link server's lists)
// derives from it unchanged.
//
// Invariants: 0 <= Count <= Capacity <= kClassCollectionLimit; a failed
// growth keeps the count, a failed free leaves the slot as it was.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Items of kind ClassItemInstance derive from this: a class with a virtual
// destructor.
class TClassInstance {
public:
    virtual ~TClassInstance() noexcept(false) {}
};

constexpr std::int32_t kClassCollectionLimit = 16383;
// Returned by FindIndex for an item that is not there.
constexpr std::int32_t kClassItemNotFound = 16384;

enum ClassItemKind : std::uint8_t {
    ClassItemRecord = 1,   // a record of RecordSize bytes, freed as memory
    ClassItemInstance = 2, // a TClassInstance
    ClassItemObject = 3,   // a TRootObject
    ClassItemHeapStr = 4,
    ClassItemCStr = 5,
    ClassItemBlock2 = 6, // plain memory blocks of 2, 4, 1 and 2 bytes
    ClassItemBlock4 = 7,
    ClassItemBlock1 = 8,
    ClassItemBlock2b = 9,
    ClassItemByCallback = 10, // freed by the callback
};

enum ClassCollectionError : int {
    ClassErrorAdd = 1,
    ClassErrorDelete = 2,
    ClassErrorFreeArray = 3,
    ClassErrorSearch = 4,
    ClassErrorFreeItem = 6,
    ClassErrorGrow = 7,
    ClassErrorMove = 10,
    ClassErrorAllocate = 13,
    ClassErrorCallback = 14,
};

class ECollection : public std::runtime_error {
public:
    explicit ECollection(int code);
    int Code;
};

// Called with an error code (item nullptr), or with code 0 and the item to
// free for kind 10; userData is what the collection holds (0 when unset).
using ClassCollectionCallback = void (*)(std::uint32_t userData, int errorCode, void *item);

class TClassCollection {
public:
    void **Items = nullptr;
    std::int32_t Growth = 1;
    std::uint32_t UserData = 0;
    ClassCollectionCallback Callback = nullptr;
    std::int32_t Capacity = 0;
    std::int32_t RecordSize = 0;
    std::int32_t Count = 0;
    std::uint8_t ItemKind = ClassItemObject;
    bool OwnsItems = true;
    bool RaiseErrors = false;

    // The capacity is limited to 16383; when the array cannot be allocated
    // the capacity is 0 and error 13 is reported.
    explicit TClassCollection(std::int32_t capacity);
    virtual ~TClassCollection() noexcept(false);

    virtual void *GetItem(std::int32_t index);
    virtual void SetItem(std::int32_t index, void *item);
    virtual void Add(void *item);
    virtual void FreeItem(void *&item);
    virtual void RaiseError(int code);
    virtual void Insert(std::int32_t index, void *item);

    void Delete(std::int32_t index);
    void Remove(void *item);
    std::int32_t FindIndex(void *item);
    // The test's exceptions are error 4 and the search goes on.
    template <class Test> void *FindFirstMatch(Test test);
    void Clear();
    std::int32_t ItemSize() const;
    void SetItemKind(std::uint8_t kind) { ItemKind = kind; }

protected:
    // Makes room for one more item; false (error 7 reported) when it cannot.
    bool Grow();
};

class TCList : public TClassCollection {
public:
    using TClassCollection::TClassCollection;
};

template <class Test> void *TClassCollection::FindFirstMatch(Test test)
{
    for (std::int32_t i = 0; i < Count; ++i) {
        if (!Items[i])
            continue;
        try {
            if (test(Items[i]))
                return Items[i];
        }
        catch (...) {
            RaiseError(ClassErrorSearch);
        }
    }
    return nullptr;
}
