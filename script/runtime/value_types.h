// Script value types: the display names of the types, the compatibility
// rule, the texts of type errors and the formatting of a value for an
// output field. The codes and the value buffer themselves are in
// core/value_buffer.h.
#pragma once

#include "core/value_buffer.h"

class TScriptContext;

// Text ids of the display names and of the type messages.
constexpr std::uint16_t TextTypeNameAny = 22000;
constexpr std::uint16_t TextTypeNameUnknown = 22014;
constexpr std::uint16_t TextTypePairJoin = 22015;
constexpr std::uint16_t TextIncompatibleTypes = 22046;
constexpr std::uint16_t TextIncompatibleUntyped = 22099;
constexpr std::uint16_t TextTypeSetMismatch = 14621;

// The display name of a type code (codes 0 and 5 share one name, so do 2
// and 6; codes above 20 are "unknown").
void ValueTypeName(ValueType type, ShortStr& out);
ShortStr ValueTypeName(ValueType type);
// The names of the codes 0 to 22 in the set, ascending, joined by ", ".
void TypeSetNames(TypeSet set, ShortStr& out);
// Name (expected) + " " + text 22015 + " " + name (found).
void TypePairText(ValueType expected, ValueType found, ShortStr& out);
// Text 22046 + ": " + the pair; text 22099 alone when both codes are 0.
void TypeMismatchText(ValueType expected, ValueType found, ShortStr& out);
// Equal codes, either code 0, or both string kinds.
bool TypesCompatible(ValueType a, ValueType b);
// TypesCompatible; when false the compile error 22046 with the pair.
bool CheckTypesCompatible(TScriptContext* module, ValueType a, ValueType b);
// The compile error 14621 + " - " + the names of the set.
void ReportTypeSetMismatch(TScriptContext* module, TypeSet set);

// The text of a value for an output field of a blank or a cell a script
// writes; width 255 means no width; decimals as FormatNumberValue takes them.
void FormatValueText(const ValueBuffer& value, ValueType type, int width, ShortStr& out, int decimals);

// Numbers and money in words through the locale module: the buffer's number
// is replaced by the text (cut to 255). False when the locale module or its
// entry is missing; the buffer then holds the empty text.
bool NumberToWords(ValueBuffer& value);
bool MoneyToWords(ValueBuffer& value);
bool MoneyWithCentsToWords(ValueBuffer& value);
