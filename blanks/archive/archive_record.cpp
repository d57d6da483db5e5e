/*
 * Turns one stamped set of field values into a self-sized run of bytes and back, and copies and
 * compares such records. Storing computes the full length first, because it is written ahead of
 * the values; loading uses that length as the limit its values may not cross.
 */
#include "blanks/archive/archive_record.h"

#include "core/day_number.h"
#include "core/day_seconds.h"
#include "core/stream_base.h"

std::unique_ptr<TArchiveRecord> TArchiveRecord::Create()
{
    auto record = std::make_unique<TArchiveRecord>();
    record->Date = Today();
    record->Time = NowSeconds();
    return record;
}

std::int32_t TArchiveRecord::StoredSize() const
{
    // The fixed part: length 2, date 2, time 4, key 2 and count 2 bytes.
    std::int32_t total = 12;
    for (const auto& value : Values)
        total += value->StoredSize();
    // The wide form adds an int32 after the zero word. A sum of 32763 stays as it is, while 32764
    // becomes 32768, so no result falls between the two.
    return total > kShortRecordLimit ? total + 4 : total;
}

bool TArchiveRecord::Store(TBaseStream& stream, bool stamp)
{
    // Tested before the first write, so a refusal here leaves the stream untouched.
    if (Values.size() > 0xFFFF)
        return false;
    if (stamp) {
        Date = Today();
        Time = NowSeconds();
    }
    const std::int32_t total = StoredSize();
    if (total > kShortRecordLimit + 4) {
        stream.WriteInt16(0);
        stream.WriteInt32(total);
    } else {
        stream.WriteInt16(static_cast<std::int16_t>(total));
    }
    stream.WriteWord(Date);
    stream.WriteInt32(Time);
    stream.WriteInt16(static_cast<std::int16_t>(KeyIndex));
    stream.WriteWord(static_cast<std::uint16_t>(Values.size()));
    for (const auto& value : Values)
        if (!value->Store(stream))
            return false;
    return stream.Status == StreamOk;
}

std::unique_ptr<TArchiveRecord> TArchiveRecord::Load(TBaseStream& stream)
{
    // Taken before the length is read, because the length counts its own field.
    const std::int32_t start = stream.Position();
    std::int32_t total = stream.ReadValue<std::int16_t>();
    if (total == 0)
        total = stream.ReadInt32();
    auto record = std::make_unique<TArchiveRecord>();
    record->Date = stream.ReadValue<std::uint16_t>();
    record->Time = stream.ReadInt32();
    record->KeyIndex = stream.ReadValue<std::int16_t>();
    const std::uint16_t count = stream.ReadValue<std::uint16_t>();
    if (stream.Status != StreamOk || total <= 0 || total > stream.Size() - start)
        return nullptr;
    // A value takes at least five bytes: no reserve beyond what the data holds.
    if (std::int32_t(count) * 5 > total)
        return nullptr;
    record->Values.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        auto value = TFieldValue::Load(stream);
        // A value that runs past the stated length belongs partly to the next record, so the load
        // fails.
        if (!value || stream.Position() - start > total)
            return nullptr;
        record->Values.push_back(std::move(value));
    }
    // The chain goes by the length; values that end before it are still the
    // record's (the bytes between are skipped by the chain).
    if (stream.Status != StreamOk || stream.Position() - start > total)
        return nullptr;
    return record;
}

std::unique_ptr<TArchiveRecord> TArchiveRecord::Clone() const
{
    auto copy = std::make_unique<TArchiveRecord>();
    copy->KeyIndex = KeyIndex;
    copy->Date = Date;
    copy->Time = Time;
    for (const auto& value : Values)
        copy->Values.push_back(value->Clone());
    return copy;
}

// KeyIndex is left out: records differing in it alone count as equal.
bool TArchiveRecord::SameContent(const TArchiveRecord& other) const
{
    if (Date != other.Date || Time != other.Time || Values.size() != other.Values.size())
        return false;
    for (std::size_t i = 0; i < Values.size(); ++i)
        if (!(*Values[i] == *other.Values[i]))
            return false;
    return true;
}
