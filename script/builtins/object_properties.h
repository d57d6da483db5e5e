// Properties of the built-ins' object types by the locale id of their
// names: declared from a table, read and written as the value of their
// type. A property the object lacks reads as the empty value and takes no
// write.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/day_number.h"
#include "core/short_str.h"
#include "script/runtime/object_variable.h"

struct TPropertySpec {
    std::uint16_t NameId;
    ValueType Type;
};

bool DeclareProperties(TObjectVariable* object, std::span<const TPropertySpec> properties);

ShortStr PropertyText(TObjectVariable* object, std::uint16_t nameId);
long double PropertyNumber(TObjectVariable* object, std::uint16_t nameId);
DayNumber PropertyDate(TObjectVariable* object, std::uint16_t nameId);
bool PropertyLogical(TObjectVariable* object, std::uint16_t nameId);

bool SetPropertyText(TObjectVariable* object, std::uint16_t nameId, std::string_view text);
bool SetPropertyNumber(TObjectVariable* object, std::uint16_t nameId, long double number);
bool SetPropertyDate(TObjectVariable* object, std::uint16_t nameId, DayNumber day);
bool SetPropertyLogical(TObjectVariable* object, std::uint16_t nameId, bool flag);

// A method's answer; a call that wants none passes no result.
bool StoreMethodResult(TTypedValue* result, const ValueBuffer& value, ValueType type);
bool MethodAnswersLogical(TTypedValue* result, bool flag);
bool MethodAnswersNumber(TTypedValue* result, long double number);
bool MethodAnswersText(TTypedValue* result, const ShortStr& text);
