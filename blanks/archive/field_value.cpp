/*
 * Holds one tagged value and moves it between three forms: the data model's typed value, the byte
 * form of archive records, and display text. The kind picks the member that counts: lines_ for
 * text, number_ for numbers, slot_ for dates, logicals and times. The factories and Load go
 * through the kind test, so the switches further down can give whatever is neither text nor number
 * the slot treatment. Store, Load and StoredSize describe one byte layout and must change
 * together.
 */
#include "blanks/archive/field_value.h"

#include <cstring>

#include "accounting/typed_value.h"
#include "core/code_page.h"
#include "core/date_text.h"
#include "core/day_seconds.h"
#include "core/number_text.h"
#include "core/stream_base.h"

namespace {

constexpr std::size_t kTypedTextLimit = 255;
constexpr std::size_t kLineLimit = 254;
// Days are 16-bit, so the "none" mark is the highest word, while a time marks "none" with -1 in
// the full 32-bit slot.
constexpr std::uint16_t kNoFieldDate = 0xFFFF;

// Swaps byte for byte, so the length stays the same and callers may cut to a limit before
// converting. With both flags set, oemToAnsi wins.
std::string Converted(std::string_view text, bool oemToAnsi, bool ansiToOem)
{
    if (!oemToAnsi && !ansiToOem)
        return std::string(text);
    std::string out(text);
    for (char& ch : out)
        ch = static_cast<char>(oemToAnsi ? OemToAnsiChar(static_cast<unsigned char>(ch))
                                         : AnsiToOemChar(static_cast<unsigned char>(ch)));
    return out;
}

// Takes the ten bytes as an x87 extended value, so long double must have that format here. It may
// be wider than ten bytes in memory, which is why x is zeroed before the copy.
long double NumberOf(const std::array<std::uint8_t, 10>& bytes)
{
    long double x = 0;
    std::memcpy(&x, bytes.data(), bytes.size());
    return x;
}

std::int32_t Remaining(TBaseStream& stream) { return stream.Size() - stream.Position(); }

} // namespace

bool IsFieldValueKind(std::uint8_t kind) noexcept
{
    // The kind numbers have gaps (1, 2 and 5 are not kinds), so a range test would not do.
    return kind == FieldValueText || kind == FieldValueNumber || kind == FieldValueDate || kind == FieldValueLogical
        || kind == FieldValueTime;
}

std::unique_ptr<TFieldValue> TFieldValue::Create(std::uint8_t kind, std::string_view name)
{
    if (!IsFieldValueKind(kind))
        return nullptr;
    std::unique_ptr<TFieldValue> value(new TFieldValue(kind));
    value->name_.SetText(name);
    if (kind == FieldValueDate)
        value->slot_ = kNoFieldDate;
    else if (kind == FieldValueTime)
        value->slot_ = -1;
    return value;
}

std::unique_ptr<TFieldValue> TFieldValue::CreateText(std::string_view name, const std::vector<TTextLine>& lines)
{
    auto value = Create(FieldValueText, name);
    for (const TTextLine& line : lines)
        value->lines_.push_back(line.Text());
    return value;
}

// bytes must point to ten readable bytes; with nullptr the number stays at the 0 it was created
// with.
std::unique_ptr<TFieldValue> TFieldValue::CreateNumber(std::string_view name, const std::uint8_t* bytes)
{
    auto value = Create(FieldValueNumber, name);
    if (bytes != nullptr)
        std::memcpy(value->number_.data(), bytes, value->number_.size());
    return value;
}

std::unique_ptr<TFieldValue> TFieldValue::CreateDate(std::string_view name, std::uint16_t day)
{
    auto value = Create(FieldValueDate, name);
    value->slot_ = day;
    return value;
}

std::unique_ptr<TFieldValue> TFieldValue::CreateLogical(std::string_view name, bool flag)
{
    auto value = Create(FieldValueLogical, name);
    value->slot_ = flag ? 1 : 0;
    return value;
}

std::unique_ptr<TFieldValue> TFieldValue::CreateTime(std::string_view name, std::int32_t seconds)
{
    auto value = Create(FieldValueTime, name);
    value->slot_ = seconds;
    return value;
}

std::unique_ptr<TFieldValue> TFieldValue::CreateFromTypedValue(const TTypedValue* typed, bool fromOem)
{
    if (typed == nullptr)
        return nullptr;
    // The view is cut before conversion, so a longer name loses its tail without an error.
    std::string_view rawName = typed->NameView().substr(0, kLineLimit);
    const std::string name = Converted(rawName, fromOem, false);
    switch (typed->Type) {
    case TypeNumber:
        return CreateNumber(name, typed->Value);
    case TypeString:
    // An account becomes plain text, and ToTypedValue gives it back as TypeString: the account
    // type does not survive the round trip.
    case TypeAccount: {
        const std::string text = Converted(HeapStrView(typed->Text).substr(0, kTypedTextLimit), fromOem, false);
        auto value = Create(FieldValueText, name);
        std::size_t start = 0;
        // Splits at each carriage return and keeps empty pieces: "A\rB" gives "A" and "B", "A\r"
        // gives "A" and "", and an empty text gives one empty line. The part of a line past 254
        // characters is dropped, and the search goes on after the next '\r'.
        for (;;) {
            const std::size_t end = text.find('\r', start);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            value->lines_.push_back(text.substr(start, std::min(stop - start, kLineLimit)));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return value;
    }
    case TypeDate: {
        std::uint16_t day = 0;
        // memcpy takes just the first two bytes of Value, which need not be aligned for a word.
        std::memcpy(&day, typed->Value, sizeof day);
        return CreateDate(name, day);
    }
    case TypeLogical:
        return CreateLogical(name, typed->Value[0] != 0);
    case TypeTime: {
        std::int32_t seconds = 0;
        std::memcpy(&seconds, typed->Value, sizeof seconds);
        return CreateTime(name, seconds);
    }
    default:
        return nullptr;
    }
}

std::unique_ptr<TTypedValue> TFieldValue::ToTypedValue(bool toOem) const
{
    ValueType type = TypeNone;
    switch (kind_) {
    case FieldValueText: type = TypeString; break;
    case FieldValueNumber: type = TypeNumber; break;
    case FieldValueDate: type = TypeDate; break;
    case FieldValueLogical: type = TypeLogical; break;
    case FieldValueTime: type = TypeTime; break;
    default: return nullptr;
    }
    const std::string name = Converted(std::string_view(name_.Text()).substr(0, kTypedTextLimit), false, toOem);
    std::unique_ptr<TTypedValue> typed(TTypedValue::Create(name, type));
    if (!typed)
        return nullptr;
    // A date fills two bytes of Value, a logical one and a time four; clearing it first gives the
    // rest a defined content.
    std::memset(typed->Value, 0, sizeof typed->Value);
    switch (kind_) {
    case FieldValueText: {
        std::string text;
        // Each line is followed by '\r' and the last character is taken off afterwards: "A" and
        // "B" become "A\rB\r", then "A\rB". The loop stops once the limit is passed. Lines of 200
        // and 100 characters build up 302, are cut to 255 and end as 254, so the result has at
        // most 254 characters.
        for (const std::string& line : lines_) {
            text += line;
            text += '\r';
            if (text.size() > kTypedTextLimit)
                break;
        }
        if (text.size() > kTypedTextLimit)
            text.resize(kTypedTextLimit);
        if (!text.empty())
            text.pop_back();
        HeapStr copy = NewHeapStr(Converted(text, false, toOem));
        // A null copy counts as failure just when there was text to copy; for an empty text it is
        // accepted.
        if (copy == nullptr && !text.empty())
            return nullptr;
        // The old text is released only after the new one exists, so typed owns one string at a
        // time.
        DisposeHeapStr(typed->Text);
        typed->Text = copy;
        break;
    }
    case FieldValueNumber:
        std::memcpy(typed->Value, number_.data(), number_.size());
        break;
    case FieldValueDate: {
        const std::uint16_t day = static_cast<std::uint16_t>(slot_);
        std::memcpy(typed->Value, &day, sizeof day);
        break;
    }
    case FieldValueLogical:
        typed->Value[0] = slot_ != 0 ? 1 : 0;
        break;
    default:
        std::memcpy(typed->Value, &slot_, sizeof slot_);
        break;
    }
    return typed;
}

ShortStr TFieldValue::DisplayText() const
{
    // The dash stays when a text has no lines or a date or time holds its "none" mark. A text
    // whose first line is empty shows as empty, not as a dash.
    ShortStr out("-");
    switch (kind_) {
    case FieldValueText:
        if (!lines_.empty())
            out = ShortStr(lines_.front());
        break;
    case FieldValueNumber:
        // Display only: lists show at most 6 decimals, which a double holds.
        FloatToTextPlain(out, static_cast<double>(NumberOf(number_)));
        break;
    case FieldValueDate:
        if (static_cast<std::uint16_t>(slot_) != kNoFieldDate)
            DayNumberToShortText(static_cast<DayNumber>(slot_), out);
        break;
    case FieldValueLogical:
        LogicalText(slot_ != 0, out);
        break;
    case FieldValueTime:
        if (slot_ != -1)
            SecondsToText(slot_, out);
        break;
    default:
        break;
    }
    return out;
}

// Writes the kind byte, the value, then the name. Text is a line count word and, per line, a
// length word with its bytes; a number is its ten bytes; the others are the 32-bit slot.
bool TFieldValue::Store(TBaseStream& stream) const
{
    stream.WriteByte(kind_);
    switch (kind_) {
    case FieldValueText:
        stream.WriteWord(static_cast<std::uint16_t>(lines_.size()));
        for (const std::string& line : lines_) {
            const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(line.size(), 0xFFFF));
            stream.WriteWord(length);
            if (length > 0)
                stream.Write(line.data(), length);
        }
        break;
    case FieldValueNumber:
        stream.Write(number_.data(), static_cast<std::uint16_t>(number_.size()));
        break;
    default:
        stream.WriteInt32(slot_);
        break;
    }
    return name_.Store(stream);
}

std::unique_ptr<TFieldValue> TFieldValue::Load(TBaseStream& stream)
{
    const std::uint8_t kind = stream.ReadValue<std::uint8_t>();
    if (stream.Status != StreamOk || !IsFieldValueKind(kind))
        return nullptr;
    std::unique_ptr<TFieldValue> value(new TFieldValue(kind));
    switch (kind) {
    case FieldValueText: {
        const std::uint16_t count = stream.ReadValue<std::uint16_t>();
        // Every line takes at least its two length bytes: a count the data
        // cannot hold is refused before anything is reserved.
        if (stream.Status != StreamOk || std::int32_t(count) * 2 > Remaining(stream))
            return nullptr;
        value->lines_.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint16_t length = stream.ReadValue<std::uint16_t>();
            // The length is checked against what is left before the string is allocated, so
            // damaged data cannot ask for more than the stream holds.
            if (stream.Status != StreamOk || std::int32_t(length) > Remaining(stream))
                return nullptr;
            std::string line(length, '\0');
            if (length > 0 && !stream.ReadOk(line.data(), length))
                return nullptr;
            value->lines_.push_back(std::move(line));
        }
        break;
    }
    case FieldValueNumber:
        stream.Read(value->number_.data(), static_cast<std::uint16_t>(value->number_.size()));
        break;
    default:
        value->slot_ = stream.ReadInt32();
        break;
    }
    // The first status test catches a failed number or slot read, which reports nothing by itself;
    // the second catches a failure while the name was read.
    if (stream.Status != StreamOk || !value->name_.LoadInto(stream) || stream.Status != StreamOk)
        return nullptr;
    return value;
}

// The starting sizes include the kind byte: 3 with the line count word, 11 with ten number bytes,
// 5 with the slot. The name adds its length plus 3, so a number named "SUM" takes 11 + 3 + 3 = 17
// bytes.
std::int32_t TFieldValue::StoredSize() const
{
    std::int32_t size = 0;
    switch (kind_) {
    case FieldValueText:
        size = 3;
        for (const std::string& line : lines_)
            size += static_cast<std::int32_t>(std::min<std::size_t>(line.size(), 0xFFFF)) + 2;
        break;
    case FieldValueNumber:
        size = 11;
        break;
    default:
        size = 5;
        break;
    }
    return size + name_.Length() + 3;
}

std::unique_ptr<TFieldValue> TFieldValue::Clone() const { return std::unique_ptr<TFieldValue>(new TFieldValue(*this)); }

bool operator==(const TFieldValue& a, const TFieldValue& b) noexcept
{
    // Stricter than CompareFieldValues: the name, the case of letters, all lines and the exact
    // number bytes count here, so "a" and "A" differ although they compare as 0.
    return a.kind_ == b.kind_ && a.slot_ == b.slot_ && a.number_ == b.number_ && a.lines_ == b.lines_
        && a.name_ == b.name_;
}

int CompareFieldValues(const TFieldValue* a, const TFieldValue* b, int greater, int less)
{
    // A missing value follows the caller's swap: with 1, -1 it sorts first, with -1, 1 last.
    if (a == nullptr)
        return less;
    if (b == nullptr)
        return greater;
    if (a->Kind() != b->Kind())
        return 0;
    switch (a->Kind()) {
    case FieldValueText: {
        if (a->Lines().empty())
            return less;
        if (b->Lines().empty())
            return greater;
        // Just the first lines are compared, without regard to case; texts that differ further
        // down give 0.
        const int order = CStrCompareNoCase(a->Lines().front().c_str(), b->Lines().front().c_str());
        return order > 0 ? greater : order < 0 ? less : 0;
    }
    case FieldValueNumber: {
        const long double x = NumberOf(a->Number());
        const long double y = NumberOf(b->Number());
        return x > y ? greater : x < y ? less : 0;
    }
    case FieldValueDate: {
        // Compared as unsigned words, so a date of "none" (0xFFFF) ranks above every other day,
        // while a time of "none" (-1) ranks below the times from 0 up.
        const auto x = static_cast<std::uint16_t>(a->Slot());
        const auto y = static_cast<std::uint16_t>(b->Slot());
        return x > y ? greater : x < y ? less : 0;
    }
    case FieldValueLogical:
    case FieldValueTime:
        return a->Slot() > b->Slot() ? greater : a->Slot() < b->Slot() ? less : 0;
    default:
        return 0;
    }
}
