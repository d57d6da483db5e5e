// TRecordArray: fixed-size records kept as heap copies in a sorted
// collection (capacity 16, growth 16, no duplicates), with a sticky error
// field that every operation clears again and reports by its result.
// Descendants supply the key comparison. Use either Add or InsertSorted for
// one array: Add appends without sorting, so a later Search can miss.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "core/root_object.h"

class TRecordCollection;

class TRecordArray : public TRootObject {
public:
    TRecordCollection *Records = nullptr;
    std::uint16_t RecordSize = 0;
    std::int32_t Error = 0;

    ~TRecordArray() noexcept(false) override;
    // Negative, 0 or positive; every descendant supplies it.
    virtual int Compare(const void *a, const void *b);

    std::int32_t Count() const;
    void ClearError() { Error = 0; }
    bool Clear();
    // The new index, or -1.
    std::int32_t Add(const void *record);
    // True also when an equal key is already there (the copy is dropped).
    bool InsertSorted(const void *record);
    bool Put(std::int32_t index, const void *record);
    bool Get(std::int32_t index, void *record);
    bool Delete(std::int32_t index);
    // Found index, or where the key would go.
    bool Search(const void *key, std::int32_t &index);

protected:
    // Descendants are made with CreateRecordArray.
    explicit TRecordArray(std::uint16_t recordSize) : RecordSize(recordSize) {}
    bool MakeCollection();

    template <class T, class... Args> friend T *CreateRecordArray(Args &&...args);

private:
    bool TakeError();
};

// Makes a record array of a descendant type; nullptr when the inner
// collection cannot be made.
template <class T, class... Args> T *CreateRecordArray(Args &&...args)
{
    T *array = new (std::nothrow) T(std::forward<Args>(args)...);
    if (array && !array->MakeCollection())
        DisposeObject(array);
    return array;
}
