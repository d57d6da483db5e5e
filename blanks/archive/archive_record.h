// One filled copy of a blank in its archive: the field values with the date
// and time at which they were stored. The Windows layout stores it as a
// self-sized record:
//   length   int16, or int16 0 then int32 when 12 + values exceed 32763
//   date     uint16 day number
//   time     int32 seconds of the day
//   key      int16 position of the key value (-1 none; readers recompute it)
//   count    uint16 number of values
//   values   field values in their stream form
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "blanks/archive/field_value.h"

class TBaseStream;

// The largest 12 + values that still takes the 16-bit length.
constexpr std::int32_t kShortRecordLimit = 32763;

class TArchiveRecord {
public:
    std::int32_t KeyIndex = -1;
    std::uint16_t Date = 0;
    std::int32_t Time = 0;
    std::vector<std::unique_ptr<TFieldValue>> Values;

    // Empty, stamped with today's date and the current time.
    static std::unique_ptr<TArchiveRecord> Create();

    // The total size, the length field included.
    std::int32_t StoredSize() const;
    // With stamp the record takes today's date and the current time first.
    // False on a stream error or more values than the count can hold.
    bool Store(TBaseStream& stream, bool stamp);
    // nullptr when a value fails, the stream fails or the length does not
    // match what the record holds.
    static std::unique_ptr<TArchiveRecord> Load(TBaseStream& stream);

    std::unique_ptr<TArchiveRecord> Clone() const;
    // Same stamp and the same values in the same order.
    bool SameContent(const TArchiveRecord& other) const;
};
