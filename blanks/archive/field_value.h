// The value of one field of a filled blank, detached from the window that
// shows it: what an archive record keeps per field. Values are matched to
// fields by name. Numbers stay 80-bit (the 10 bytes as typed), never
// narrowed to double.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blanks/model/text_line.h"
#include "core/short_str.h"

class TBaseStream;
class TTypedValue;

// The kinds; their numbers are stored in archive files.
enum FieldValueKind : std::uint8_t {
    FieldValueText = 0,
    FieldValueNumber = 3,
    FieldValueDate = 4,
    FieldValueLogical = 6,
    FieldValueTime = 7,
};

bool IsFieldValueKind(std::uint8_t kind) noexcept;

class TFieldValue {
public:
    virtual ~TFieldValue() = default;

    // nullptr for a kind that is not one of the above. Numbers start at 0,
    // dates and times at "none".
    static std::unique_ptr<TFieldValue> Create(std::uint8_t kind, std::string_view name);
    static std::unique_ptr<TFieldValue> CreateText(std::string_view name, const std::vector<TTextLine>& lines);
    static std::unique_ptr<TFieldValue> CreateNumber(std::string_view name, const std::uint8_t* bytes);
    static std::unique_ptr<TFieldValue> CreateDate(std::string_view name, std::uint16_t day);
    static std::unique_ptr<TFieldValue> CreateLogical(std::string_view name, bool flag);
    static std::unique_ptr<TFieldValue> CreateTime(std::string_view name, std::int32_t seconds);

    // From the data model's value; fromOem converts name and text from 866
    // to 1251 first. nullptr for types other than 1, 2, 3, 4, 7, 9.
    static std::unique_ptr<TFieldValue> CreateFromTypedValue(const TTypedValue* value, bool fromOem);
    // toOem converts text and name from 1251 to 866. nullptr for no value.
    std::unique_ptr<TTypedValue> ToTypedValue(bool toOem) const;

    // The one-line text lists show; "-" for nothing.
    ShortStr DisplayText() const;

    // Stream form of archive records; Load gives nullptr on a bad kind, a
    // stream error or data that runs past the stream.
    bool Store(TBaseStream& stream) const;
    static std::unique_ptr<TFieldValue> Load(TBaseStream& stream);
    // Exactly the bytes Store writes.
    std::int32_t StoredSize() const;

    std::unique_ptr<TFieldValue> Clone() const;
    friend bool operator==(const TFieldValue& a, const TFieldValue& b) noexcept;

    std::uint8_t Kind() const noexcept { return kind_; }
    const TTextLine& Name() const noexcept { return name_; }
    const std::vector<std::string>& Lines() const noexcept { return lines_; }
    const std::array<std::uint8_t, 10>& Number() const noexcept { return number_; }
    // Day number (low 16 bits), 0/1, or seconds, by kind.
    std::int32_t Slot() const noexcept { return slot_; }

private:
    explicit TFieldValue(std::uint8_t kind) : kind_(kind) {}

    std::uint8_t kind_;
    std::int32_t slot_ = 0;
    std::array<std::uint8_t, 10> number_ {};
    std::vector<std::string> lines_;
    TTextLine name_;
};

// Three-way comparison for sorting and key search: the caller gives the
// results for greater and less (1, -1 ascending; -1, 1 descending). A
// missing value is less; different kinds are equal; names are not compared.
int CompareFieldValues(const TFieldValue* a, const TFieldValue* b, int greater, int less);
