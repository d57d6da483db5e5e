// TRecordArray over a sorted collection of record copies.
#include "core/record_array.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/sorted_item_collection.h"

// Ties the collection to its array: comparisons go to the owner's virtual Compare, and errors land
// in the owner's Error field, where TakeError picks them up.
class TRecordCollection : public TSortedItemCollection {
public:
    explicit TRecordCollection(TRecordArray &owner) : TSortedItemCollection(16, 16), owner_(owner) {}
    // Must happen here: once the base destructor runs, virtual calls no longer reach this class's
    // DisposeItem.
    ~TRecordCollection() noexcept(false) override { FreeAllItems(); }

    void OnError(std::int32_t code, std::int32_t) override { owner_.Error = code; }
    void DisposeItem(void *item) override { std::free(item); }
    int CompareKeys(const void *a, const void *b) override
    {
        // A missing key is equal to everything.
        if (!a || !b)
            return 0;
        return owner_.Compare(a, b);
    }

private:
    TRecordArray &owner_;
};

TRecordArray::~TRecordArray() noexcept(false) { DisposeObject(Records); }

int TRecordArray::Compare(const void *, const void *) { AbstractCall("TRecordArray.Compare"); }

// Runs after construction, from CreateRecordArray. Until it succeeds Records is null, and the
// other operations use it without a check.
bool TRecordArray::MakeCollection()
{
    Records = new (std::nothrow) TRecordCollection(*this);
    return Records != nullptr;
}

// Reads and clears in one step, so an old failure is not blamed on the next operation.
bool TRecordArray::TakeError()
{
    const bool failed = Error != 0;
    Error = 0;
    return failed;
}

std::int32_t TRecordArray::Count() const { return Records->Count; }

bool TRecordArray::Clear()
{
    Records->FreeAllItems();
    return true;
}

namespace {

void *CopyRecord(const void *record, std::uint16_t size)
{
    // At least one byte is asked for, so a null result means lack of memory even for size 0.
    void *copy = std::malloc(size ? size : 1);
    if (copy)
        std::memcpy(copy, record, size);
    return copy;
}

} // namespace

std::int32_t TRecordArray::Add(const void *record)
{
    void *copy = CopyRecord(record, RecordSize);
    if (!copy)
        return -1;
    Records->InsertAt(Records->Count, copy);
    if (TakeError()) {
        // After an error the collection has not taken the copy, so it is still ours to free.
        std::free(copy);
        return -1;
    }
    return Records->Count - 1;
}

bool TRecordArray::InsertSorted(const void *record)
{
    void *copy = CopyRecord(record, RecordSize);
    if (!copy)
        return false;
    const std::int32_t before = Records->Count;
    Records->AddItem(copy);
    if (TakeError()) {
        std::free(copy);
        return false;
    }
    // An unchanged count means an equal key was already there and the copy was not taken; that
    // still counts as success.
    if (Records->Count == before)
        std::free(copy);
    return true;
}

// With 3 records, index 3 appends, 4 is refused, and 0 to 2 are overwritten in place. Nothing is
// sorted again, so a changed key can break the order Search relies on.
bool TRecordArray::Put(std::int32_t index, const void *record)
{
    if (index > Records->Count)
        return false;
    if (index == Records->Count)
        return Add(record) >= 0;
    void *stored = Records->ItemAt(index);
    if (TakeError() || !stored)
        return false;
    std::memcpy(stored, record, RecordSize);
    return true;
}

// The caller's buffer must hold RecordSize bytes; it is left untouched on failure.
bool TRecordArray::Get(std::int32_t index, void *record)
{
    void *stored = Records->ItemAt(index);
    if (TakeError() || !stored)
        return false;
    std::memcpy(record, stored, RecordSize);
    return true;
}

bool TRecordArray::Delete(std::int32_t index)
{
    Records->FreeAt(index);
    return !TakeError();
}

// The key goes to Compare as it is, so it must have the layout the descendant's Compare expects.
bool TRecordArray::Search(const void *key, std::int32_t &index) { return Records->LocateKey(key, index); }
