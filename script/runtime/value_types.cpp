// Script value types: names, sets, compatibility, type messages, output
// field texts and numbers in words.
#include "script/runtime/value_types.h"

#include "core/date_text.h"
#include "core/number_display.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "outside/lvlocale/lvlocale_words.h"
#include "script/runtime/script_messages.h"
#include "accounting/typed_value.h"

namespace {

// Display-name ids of the codes 0 to 20.
constexpr std::uint16_t TypeNameIds[21] = {
    22000, 22001, 22002, 22003, 22004, 22000, 22002, 22005, 22006, 22007, 22008,
    22009, 22010, 22011, 22012, 22013, 22196, 22197, 22240, 22273, 22274,
};

// Shared body of the three conversions below, which differ only in the entry name and its
// signature. The number in value is replaced by the words; without the entry, value ends up with
// an empty text and the result is false.
template <class Proc>
bool WordsThroughLocale(ValueBuffer& value, const char* entry)
{
    // The number is taken out first, because value is cleared before the words are stored in it.
    const double x = static_cast<double>(value.Number());
    char text[256] = {};
    const Proc proc = LocaleEntry<Proc>(entry);
    if (proc != nullptr)
        proc(x, text);
    // Makes sure the text ends inside the buffer before it is read as a C string.
    text[255] = 0;
    value.Clear();
    value.Text = CStrToShort(text);
    return proc != nullptr;
}

}  // namespace

void ValueTypeName(ValueType type, ShortStr& out)
{
    // The range check keeps higher codes from reading past the name table; they get the name for
    // an unknown type.
    LoadResString(type <= TypeLastObject ? TypeNameIds[type] : TextTypeNameUnknown, out);
}

ShortStr ValueTypeName(ValueType type)
{
    ShortStr name;
    ValueTypeName(type, name);
    return name;
}

// Walks the codes in ascending order, so the names come in code order whatever way the set was put
// together; an empty set gives an empty text.
void TypeSetNames(TypeSet set, ShortStr& out)
{
    out = ShortStr();
    for (int code = 0; code <= LastNamedTypeCode; ++code) {
        if ((set & TypeBit(ValueType(code))) == 0)
            continue;
        if (!out.Empty())
            out.Append(", ");
        out.Append(ValueTypeName(ValueType(code)).View());
    }
}

void TypePairText(ValueType expected, ValueType found, ShortStr& out)
{
    out = ValueTypeName(expected);
    out.Append(' ');
    out.Append(LoadResString(TextTypePairJoin).View());
    out.Append(' ');
    out.Append(ValueTypeName(found).View());
}

void TypeMismatchText(ValueType expected, ValueType found, ShortStr& out)
{
    // With no type known on either side a pair of names would say nothing, so a message of its own
    // is used.
    if (expected == TypeNone && found == TypeNone) {
        LoadResString(TextIncompatibleUntyped, out);
        return;
    }
    ShortStr pair;
    TypePairText(expected, found, pair);
    out = LoadResString(TextIncompatibleTypes);
    out.Append(": ");
    out.Append(pair.View());
}

// TypeNone goes with everything, and string kinds go with each other. The relation does not carry
// over: a number and a date both match TypeNone but not one another.
bool TypesCompatible(ValueType a, ValueType b)
{
    return a == b || a == TypeNone || b == TypeNone || (IsStringKind(a) && IsStringKind(b));
}

// Returns true silently for a matching pair; otherwise it reports a compile error naming both
// types, with a as the expected one.
bool CheckTypesCompatible(TScriptContext* module, ValueType a, ValueType b)
{
    if (TypesCompatible(a, b))
        return true;
    ShortStr pair;
    TypePairText(a, b, pair);
    ShortStr text = LoadResString(TextIncompatibleTypes);
    text.Append(": ");
    text.Append(pair.View());
    ReportCompileError(module, text);
    return false;
}

void ReportTypeSetMismatch(TScriptContext* module, TypeSet set)
{
    ShortStr names;
    TypeSetNames(set, names);
    ShortStr text = LoadResString(TextTypeSetMismatch);
    text.Append(" - ");
    text.Append(names.View());
    ReportCompileError(module, text);
}

void FormatValueText(const ValueBuffer& value, ValueType type, int width, ShortStr& out, int decimals)
{
    switch (type) {
    case TypeNumber: {
        const long double x = value.Number();
        if ((NumberDisplayOptions() & NumberZeroAsDash) && x == 0) {
            // Width 255 stands for no fixed field, so the dash is left bare; any other width
            // centres it.
            out = width == 255 ? ShortStr("-") : CenterBlank(ShortStr("-"), width);
            return;
        }
        ShortStr text;
        FormatNumberValue(x, width, decimals, '#', text);
        // Blanks added by the formatting are removed, so unlike the dash a number comes back
        // without padding.
        out = TrimShort(text);
        return;
    }
    case TypeString:
        out = value.Text;
        return;
    case TypeDate: {
        ShortStr picture;
        GetDatePicture(picture);
        // A date picture wider than the field is replaced by a short one: a 10-character picture
        // in a field of 8 gives dd.mm.yy. An empty date then gives an empty text.
        if (picture.Length() > width) {
            if (value.Date() == kNoDate)
                out = ShortStr();
            else
                FormatDateByPicture(ShortStr("dd.mm.yy"), value.Date(), out);
            return;
        }
        ValueToText(value, type, out);
        return;
    }
    default:
        ValueToText(value, type, out);
        return;
    }
}

bool NumberToWords(ValueBuffer& value) { return WordsThroughLocale<DoubleToTextProc>(value, "DOUBLETOTEXT"); }

bool MoneyToWords(ValueBuffer& value) { return WordsThroughLocale<CurrencyToTextProc>(value, "CURRENCYTOTEXT"); }

bool MoneyWithCentsToWords(ValueBuffer& value)
{
    return WordsThroughLocale<CurrencyDecToTextProc>(value, "CURRENCYDECTOTEXT");
}
