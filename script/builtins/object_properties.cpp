// Properties of the built-ins' object types by the locale id of their names.
#include "script/builtins/object_properties.h"

#include "core/res_text.h"
#include "script/builtins/builtin_results.h"

namespace {

// The name is looked up as the text loaded for its id, so it must match the text the property was
// declared under. A failed lookup clears the buffer, dropping anything left in it. The found type
// is not passed on: the caller must pick the reader that fits the declared type.
ValueBuffer PropertyValue(TObjectVariable* object, std::uint16_t nameId)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!FindObjectProperty(object, LoadResString(nameId).View(), value, type))
        value.Clear();
    return value;
}

bool SetProperty(TObjectVariable* object, std::uint16_t nameId, const ValueBuffer& value)
{
    return SetPropertyByName(object, LoadResString(nameId).View(), value);
}

}  // namespace

// Stops at the first property that cannot be added and answers false; those added before it stay
// on the object. An empty table answers true.
bool DeclareProperties(TObjectVariable* object, std::span<const TPropertySpec> properties)
{
    for (const TPropertySpec& property : properties)
        if (!AddNamedProperty(object, LoadResString(property.NameId).View(), property.Type))
            return false;
    return true;
}

ShortStr PropertyText(TObjectVariable* object, std::uint16_t nameId) { return PropertyValue(object, nameId).Text; }

long double PropertyNumber(TObjectVariable* object, std::uint16_t nameId)
{
    return PropertyValue(object, nameId).Number();
}

DayNumber PropertyDate(TObjectVariable* object, std::uint16_t nameId) { return PropertyValue(object, nameId).Date(); }

bool PropertyLogical(TObjectVariable* object, std::uint16_t nameId) { return PropertyValue(object, nameId).Logical(); }

bool SetPropertyText(TObjectVariable* object, std::uint16_t nameId, std::string_view text)
{
    ValueBuffer value;
    // Text beyond ShortStr::MaxLength characters is cut off without an error; the answer tells
    // only whether the property took the write.
    value.SetText(text.substr(0, ShortStr::MaxLength));
    return SetProperty(object, nameId, value);
}

bool SetPropertyNumber(TObjectVariable* object, std::uint16_t nameId, long double number)
{
    ValueBuffer value;
    value.SetNumber(number);
    return SetProperty(object, nameId, value);
}

bool SetPropertyDate(TObjectVariable* object, std::uint16_t nameId, DayNumber day)
{
    ValueBuffer value;
    value.SetDate(day);
    return SetProperty(object, nameId, value);
}

bool SetPropertyLogical(TObjectVariable* object, std::uint16_t nameId, bool flag)
{
    ValueBuffer value;
    value.SetLogical(flag);
    return SetProperty(object, nameId, value);
}

// A null result counts as success, so a method called for its effect alone does not fail for
// having nowhere to put its answer.
bool StoreMethodResult(TTypedValue* result, const ValueBuffer& value, ValueType type)
{
    return result == nullptr || result->SetValue(value, type);
}

bool MethodAnswersLogical(TTypedValue* result, bool flag)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    // The order matters: the Answer helper fills value and type, which the store then reads. The
    // number and text forms below work the same way.
    return AnswerLogical(value, type, flag) && StoreMethodResult(result, value, type);
}

bool MethodAnswersNumber(TTypedValue* result, long double number)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    return AnswerNumber(value, type, number) && StoreMethodResult(result, value, type);
}

bool MethodAnswersText(TTypedValue* result, const ShortStr& text)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    return AnswerText(value, type, text) && StoreMethodResult(result, value, type);
}
