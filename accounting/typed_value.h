// Named typed values and their name-sorted list: the variables of script
// modules, the requisites and definitions and the fields of blanks all keep
// their values this way; plus the generic value-to-text conversion, number
// formatting, the comparison of two typed values and their stream form.
// They belong to the accounting data model; the script side keeps its
// variables in them too.
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "core/stream_base.h"
#include "core/sorted_item_collection.h"
#include "core/value_buffer.h"

// A named value with a one-byte type code and a 10-byte value; string kinds
// keep their text as a HeapStr instead. Object types keep the reference.
class TTypedValue : public TRootObject {
public:
    HeapStr Name = nullptr;
    ValueType Type = TypeNone;
    std::uint8_t Value[NumberStorageSize] = {};
    // Set by object variables: IsObject without a virtual call, as the
    // interpreter asks it on every variable read.
    bool ObjectKind = false;
    HeapStr Text = nullptr;

    // nullptr when memory is short.
    static TTypedValue* Create(std::string_view name, ValueType type);
    ~TTypedValue() noexcept(false) override;

    std::string_view NameView() const { return HeapStrView(Name); }
    // Takes value and type (the type changes when they differ); false when
    // memory for a text is short.
    // Object variables override both: they take only their own type and
    // give their own address.
    virtual bool SetValue(const ValueBuffer& value, ValueType type);
    virtual void GetValue(ValueBuffer& value, ValueType& type) const;
    // The end-of-run operation of a variable; object variables override it.
    virtual bool Finish() { return true; }
    bool IsObject() const { return ObjectKind; }
};

// Changes the type: a string-kind text is freed, the value zeroed, a new
// date becomes today; nothing when the type is already that type.
void TypedValueSetType(TTypedValue& value, ValueType type);

// Sorted by name, byte for byte; owns its values; no duplicates.
class TTypedValueList : public TSortedItemCollection {
public:
    TTypedValueList(std::int32_t capacity, std::int32_t growth) : TSortedItemCollection(capacity, growth) {}
    ~TTypedValueList() noexcept(false) override { FreeAllItems(); }

    int CompareKeys(const void* a, const void* b) override;
    const void* KeyOfItem(void* item) override;
    // The value of the name, nullptr when none.
    TTypedValue* Find(std::string_view name);
    TTypedValue* At(std::int32_t index) { return static_cast<TTypedValue*>(ItemAt(index)); }
    // Called when the list cannot grow; modules hook it to tell the user.
    void (*OnOverflow)() = nullptr;
    void OnError(std::int32_t code, std::int32_t info) override;
};

// The locale words 17042 and 17043.
void LogicalText(bool flag, ShortStr& out);
// Strings as they stand, numbers plainly (up to 6 decimals), dates by the
// full date picture (no date: empty), logicals as the locale words, times as
// hh:mm:ss (no time: empty); objects and untyped values give empty texts.
void ValueToText(const ValueBuffer& value, ValueType type, ShortStr& out);
// A number in a field of width characters (255: no width) with that many
// decimals (above 20: as many as needed, up to 6); digit grouping by the
// number display options; a number that does not fit shows as width pad
// characters.
void FormatNumberValue(long double x, int width, int decimals, char pad, ShortStr& out);
// 1, 0 or -1 (as the byte 255 of the other parts). Numbers as doubles;
// strings byte-wise, with maskFlag a text holding "*" is a mask list the
// other text is matched against (fitting = equal); dates and times as their
// counts; logicals false first; other types compare equal.
int CompareTypedValues(const ValueBuffer& a, const ValueBuffer& b, ValueType type, bool maskFlag);

// The resource text number of a type's display name; 0 for a type without
// one (shown as "-").
std::uint16_t TypeNameId(ValueType type);

// Stream form: the name (count byte and characters), the type byte, then
// the value: 10 bytes for a number, a count byte and characters for the
// string kinds, 2 bytes for a date, 1 for a logical, 4 for a time. Untyped
// values and object references cannot be stored: false.
bool SaveTypedValue(TBaseStream& stream, const TTypedValue& value);
// The value read back; nullptr on a short or bad stream, an unstorable
// type or short memory.
TTypedValue* LoadTypedValue(TBaseStream& stream);

// ---- the store's acceptance rules (requisites, definitions, blank fields) -----
//
// Unlike SetValue (a script variable takes the new type), these keep the
// value's own type: a value of type 5 (any) takes everything as text, the
// others only their own type or, between the string kinds, a text.

// The name cut to 31 characters.
ShortStr TypedItemName(const TTypedValue& value);
// False when the source does not fit the own type (or memory is short).
bool TypedValueSetValue(TTypedValue& value, const ValueBuffer& source, ValueType sourceType);
// type in: the wanted type (0 for the own one); out: the type given. A
// text (type 6) reads as a string; type 5 cannot be read this way.
bool TypedValueGetValue(const TTypedValue& value, ValueBuffer& out, ValueType& type);
// The text a list shows: "-" for none, the string kinds as they stand.
ShortStr TypedValueDisplayText(const TTypedValue& value);
// As a script literal: the string kinds in double quotes; empty for none
// and objects.
ShortStr TypedValueLiteralText(const TTypedValue& value);
// The locale words 17042 (true) and 17043 (false); false for other text.
bool ParseLogical(const ShortStr& text, bool& flag);
// Bytes of a value on the script's stack.
int TypeValueSize(ValueType type);
