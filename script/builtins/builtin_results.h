// Setting a built-in's result value and type.
#pragma once

#include "core/short_str.h"
#include "script/runtime/value_types.h"

// Each helper clears the value buffer before storing its result and sets the matching type, so
// buffer and type agree. The constant true lets a built-in store its answer and report success in
// a single return statement.
inline bool AnswerNumber(ValueBuffer& value, ValueType& type, long double x)
{
    value.Clear();
    value.SetNumber(x);
    type = TypeNumber;
    return true;
}

inline bool AnswerText(ValueBuffer& value, ValueType& type, const ShortStr& text)
{
    value.Clear();
    value.Text = text;
    type = TypeString;
    return true;
}

inline bool AnswerLogical(ValueBuffer& value, ValueType& type, bool flag)
{
    value.Clear();
    value.SetLogical(flag);
    type = TypeLogical;
    return true;
}

inline bool AnswerDate(ValueBuffer& value, ValueType& type, DayNumber day)
{
    value.Clear();
    value.SetDate(day);
    type = TypeDate;
    return true;
}
