// Named typed values, their sorted list, the generic value texts and the
// stream form.
#include "accounting/typed_value.h"

#include <cmath>
#include <iterator>

#include "core/date_text.h"
#include "core/number_display.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"

// Keeps named values of one type each, with string kinds in an owned heap text and other types as
// raw bytes in Value. Values change along two routes: SetValue takes over the type it is given,
// while TypedValueSetValue keeps the value's own type and refuses or converts what does not fit.
// Reading goes through a ValueBuffer, which ValueToText turns into the text used for display,
// literals and definitions. The stream form is name, type byte, value, and loading rebuilds the
// value through Create and SetValue.
TTypedValue* TTypedValue::Create(std::string_view name, ValueType type)
{
    auto* value = new (std::nothrow) TTypedValue;
    if (value == nullptr)
        return nullptr;
    value->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    if (value->Name == nullptr) {
        DisposeObject(value);
        return nullptr;
    }
    // The type is set last, so a new date value already holds today's day and a new number holds
    // zero bytes.
    TypedValueSetType(*value, type);
    return value;
}

TTypedValue::~TTypedValue() noexcept(false)
{
    DisposeHeapStr(Text);
    DisposeHeapStr(Name);
}

// The value takes the type of what it receives, so a number can become a string here. Callers that
// must keep the declared type use TypedValueSetValue instead.
bool TTypedValue::SetValue(const ValueBuffer& value, ValueType type)
{
    if (type != Type)
        TypedValueSetType(*this, type);
    if (IsStringKind(type)) {
        // The copy is made before the old text is freed, so when no copy can be had and the type
        // is unchanged, the old text stays.
        HeapStr copy = NewHeapStr(value.Text.View());
        if (copy == nullptr)
            return false;
        DisposeHeapStr(Text);
        Text = copy;
        return true;
    }
    std::memcpy(Value, value.Raw, sizeof Value);
    return true;
}

void TTypedValue::GetValue(ValueBuffer& value, ValueType& type) const
{
    value.Clear();
    type = Type;
    if (IsStringKind(Type))
        value.Text = ShortStr(HeapStrView(Text));
    else
        std::memcpy(value.Raw, Value, sizeof Value);
}

// Changing the type discards the old value: the text is freed and the raw bytes are zeroed.
// Setting the type a value already has keeps its contents, so a date is not moved to today by a
// repeated call.
void TypedValueSetType(TTypedValue& value, ValueType type)
{
    if (value.Type == type && (value.Text != nullptr || !IsStringKind(type)))
        return;
    DisposeHeapStr(value.Text);
    std::memset(value.Value, 0, sizeof value.Value);
    value.Type = type;
    if (type == TypeDate) {
        const DayNumber today = Today();
        std::memcpy(value.Value, &today, sizeof today);
    }
}

int TTypedValueList::CompareKeys(const void* a, const void* b) { return CompareCountedTexts(a, b); }

// The list is ordered by this name, so an item's name must not change while the item is in the
// list, or LocateKey may no longer find it.
const void* TTypedValueList::KeyOfItem(void* item) { return static_cast<TTypedValue*>(item)->Name; }

TTypedValue* TTypedValueList::Find(std::string_view name)
{
    const ShortStr key(name);
    std::int32_t index = 0;
    if (!LocateKey(key.Raw(), index))
        return nullptr;
    return At(index);
}

void TTypedValueList::OnError(std::int32_t code, std::int32_t info)
{
    // The overflow hook runs first and does not replace the normal handling: the base class gets
    // the error in either case.
    if (code == CollectionOverflow && OnOverflow != nullptr)
        OnOverflow();
    TSortedItemCollection::OnError(code, info);
}

void LogicalText(bool flag, ShortStr& out) { LoadResString(flag ? 17042 : 17043, out); }

// The result is empty for kNoDate, for a negative time and for types without a case here, such as
// object handles. Strings come out as they are, without quotes.
void ValueToText(const ValueBuffer& value, ValueType type, ShortStr& out)
{
    out = ShortStr();
    switch (type) {
    case TypeNumber:
        FloatToTextPlain(out, static_cast<double>(value.Number()));
        return;
    case TypeString:
    case TypeDefinition:
    case TypeRequisite:
        out = value.Text;
        return;
    case TypeDate:
        if (value.Date() != kNoDate)
            DayNumberToDateText(value.Date(), out);
        return;
    case TypeLogical:
        LogicalText(value.Logical(), out);
        return;
    case TypeTime:
        if (value.Time() >= 0)
            FormatTimeByPicture(ShortStr("hh:mm:ss"), value.Time(), out);
        return;
    default:
        return;
    }
}

void FormatNumberValue(long double x, int width, int decimals, char pad, ShortStr& out)
{
    const bool grouping = (NumberDisplayOptions() & kNumberValueGrouping) != 0;
    // Above 20, decimals means "as many as needed, up to 6"; otherwise the count is exact. So 2
    // gives a range of 2 to 2, and 255 gives 0 to 6.
    const int minDecimals = decimals > 20 ? 0 : decimals;
    const int maxDecimals = decimals > 20 ? 6 : decimals;
    ShortStr text;
    FloatToTextEx(kFreeWidth, minDecimals, maxDecimals, static_cast<double>(x), 0, grouping, text);
    text = TrimShort(text);
    // A text that does not fit is replaced by a row of pad rather than cut, since a cut number
    // would read as another number: "12345" in width 4 with pad '*' gives "****". A text that fits
    // is filled with blanks on the left, not with pad.
    if (width != kFreeWidth && text.Length() > width)
        out = CharString(pad, width);
    else if (width != kFreeWidth)
        out = PadLeftBlank(text, width);
    else
        out = text;
}

// Returns -1, 0 or 1 for the types compared through sign; types without a case compare as equal.
// With maskFlag the result is no sort order: "a*" equals both "ab" and "ac", which differ from
// each other.
int CompareTypedValues(const ValueBuffer& a, const ValueBuffer& b, ValueType type, bool maskFlag)
{
    auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (type) {
    case TypeNumber:
        return sign(static_cast<double>(a.Number()), static_cast<double>(b.Number()));
    case TypeString:
        if (maskFlag) {
            // Only a text with "*" is a mask list: a ";" alone is a plain
            // character ("a" = "a;b" is false).
            const auto isMask = [](const ShortStr& text) { return text.View().find('*') != std::string_view::npos; };
            // The mask may stand on either side, but when both texts hold "*" only a is used as
            // the mask. Without a match the plain text order decides.
            if (isMask(a.Text))
                return MatchMaskList(b.Text, a.Text) != 0 ? 0 : CompareShort(a.Text, b.Text);
            if (isMask(b.Text))
                return MatchMaskList(a.Text, b.Text) != 0 ? 0 : CompareShort(a.Text, b.Text);
        }
        return CompareShort(a.Text, b.Text);
    case TypeDate:
        return sign(a.Date(), b.Date());
    case TypeLogical:
        return sign(a.Logical(), b.Logical());
    case TypeTime:
        return sign(a.Time(), b.Time());
    default:
        return 0;
    }
}

std::uint16_t TypeNameId(ValueType type)
{
    // The position in the table is the type's number, so the order must follow the ValueType
    // values. The 21 entries cover types 0 to 20; a 0 entry, like a type past the end, means there
    // is no name.
    static constexpr std::uint16_t kIds[] = {0,     17131, 17130, 17132, 17134, 0,     0,     17133, 17138, 17140, 17139,
                                             17141, 17142, 17143, 10294, 0,     23500, 22198, 22236, 17293, 17314};
    return type < std::size(kIds) ? kIds[type] : 0;
}

namespace {

// Bytes of the value in the stream form of the fixed-size types; -1 for
// the string kinds, 0 for the types that cannot be stored.
int StoredValueSize(ValueType type)
{
    switch (type) {
    case TypeNumber:
        return NumberStorageSize;
    case TypeDate:
        return 2;
    case TypeLogical:
        return 1;
    case TypeTime:
        return 4;
    default:
        return IsStringKind(type) ? -1 : 0;
    }
}

}  // namespace

bool SaveTypedValue(TBaseStream& stream, const TTypedValue& value)
{
    const int size = StoredValueSize(value.Type);
    // Checked before the first write, so a type that cannot be stored leaves the stream untouched.
    if (size == 0)
        return false;
    if (!stream.WriteShort(ShortStr(value.NameView())) || !stream.WriteOk(&value.Type, 1))
        return false;
    if (size < 0)
        return stream.WriteShort(ShortStr(HeapStrView(value.Text)));
    return stream.WriteOk(value.Value, static_cast<std::uint16_t>(size));
}

// Reads in the order SaveTypedValue writes. The type byte decides how the rest is read, so an
// unsupported one ends the load before any value bytes are taken. The caller owns the result;
// nullptr means the load failed.
TTypedValue* LoadTypedValue(TBaseStream& stream)
{
    ShortStr name;
    ValueType type = TypeNone;
    if (!stream.ReadShort(name) || !stream.ReadOk(&type, 1))
        return nullptr;
    const int size = StoredValueSize(type);
    if (size == 0)
        return nullptr;
    ValueBuffer buffer;
    if (size < 0 ? !stream.ReadShort(buffer.Text) : !stream.ReadOk(buffer.Raw, static_cast<std::uint16_t>(size)))
        return nullptr;
    TTypedValue* value = TTypedValue::Create(name.View(), type);
    if (value != nullptr && !value->SetValue(buffer, type)) {
        DisposeObject(value);
        return nullptr;
    }
    return value;
}

// ---- acceptance rules -----------------------------------------------------------

namespace {

// As a script literal: in double quotes, an inner quote doubled, so the
// constant reader gives the text back. A text too long for a short string
// loses its end, never the closing quote or half of a doubled one.
ShortStr Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const std::size_t width = c == '"' ? 2 : 1;
        // The extra 1 keeps room for the closing quote. With two places left, a plain character
        // still fits, but an inner quote needs two plus the closing one, so the text ends before
        // it.
        if (quoted.size() + width + 1 > std::size_t(ShortStr::MaxLength))
            break;
        quoted.append(width, c);
    }
    quoted += '"';
    return ShortStr(quoted);
}

bool ReplaceText(TTypedValue& value, std::string_view text)
{
    HeapStr copy = NewHeapStr(text);
    // A null copy counts as a failure only for a non-empty text; for an empty one it is stored as
    // the empty value.
    if (copy == nullptr && !text.empty())
        return false;
    DisposeHeapStr(value.Text);
    value.Text = copy;
    return true;
}

}  // namespace

// Names that share their first 31 characters give the same result here.
ShortStr TypedItemName(const TTypedValue& value) { return ShortStr(value.NameView().substr(0, 31)); }

bool TypedValueSetValue(TTypedValue& value, const ValueBuffer& source, ValueType sourceType)
{
    const ValueType own = value.Type;
    // A definition takes any type, string kinds take each other, and every other type takes only
    // itself.
    const bool accepted = own == TypeDefinition || sourceType == own || (IsStringKind(own) && IsStringKind(sourceType));
    if (!accepted)
        return false;
    switch (own) {
    case TypeString:
    case TypeRequisite:
        return ReplaceText(value, source.Text.View());
    case TypeDefinition: {
        // A value of any type keeps its text; a string stays recognisable
        // as one by its quotes.
        ShortStr text;
        // The string abc is stored with its quotes and the number 5 as a bare 5. Another
        // definition is copied unquoted, because its text already has this form and would gain a
        // second pair.
        if (IsStringKind(sourceType) && sourceType != TypeDefinition)
            text = Quoted(source.Text.View());
        else
            ValueToText(source, sourceType, text);
        return ReplaceText(value, text.View());
    }
    default:
        // Numbers, dates, logicals and times; objects are never set here.
        if (IsObjectType(own) || TypeValueSize(own) == 0)
            return false;
        std::memcpy(value.Value, source.Raw, TypeValueSize(own));
        return true;
    }
}

// On entry type is the wanted type, or TypeNone for whatever the value holds; on success it names
// the type delivered. A requisite is delivered as TypeString even when asked for as TypeRequisite.
// A refused type leaves both out and type unchanged.
bool TypedValueGetValue(const TTypedValue& value, ValueBuffer& out, ValueType& type)
{
    const ValueType own = value.Type;
    if (own == TypeRequisite) {
        if (type == TypeNone)
            type = TypeString;
        if (type != TypeString && type != TypeRequisite)
            return false;
    } else {
        if (type != TypeNone && type != own)
            return false;
        type = own;
    }
    out.Clear();
    switch (own) {
    case TypeString:
    case TypeRequisite:
        out.Text = ShortStr(HeapStrView(value.Text));
        type = TypeString;
        return true;
    default:
        // Numbers, dates, logicals, times and object handles.
        if (TypeValueSize(own) == 0)
            return false;
        std::memcpy(out.Raw, value.Value, TypeValueSize(own));
        return true;
    }
}

ShortStr TypedValueDisplayText(const TTypedValue& value)
{
    if (value.Type == TypeNone)
        return ShortStr("-");
    if (IsStringKind(value.Type))
        return ShortStr(HeapStrView(value.Text));
    if (IsObjectType(value.Type)) {
        const std::uint16_t id = TypeNameId(value.Type);
        // An object shows the name of its type, not its contents, and "-" when that type has no
        // name.
        return id ? LoadResString(id) : ShortStr("-");
    }
    ValueBuffer buffer;
    ValueType type = TypeNone;
    value.GetValue(buffer, type);
    ShortStr text;
    ValueToText(buffer, type, text);
    return text;
}

// Unlike the display text, string kinds are quoted here, definitions included: a definition
// holding "abc" with its quotes becomes """abc""". Objects and untyped values give an empty text.
ShortStr TypedValueLiteralText(const TTypedValue& value)
{
    if (value.Type == TypeNone || IsObjectType(value.Type))
        return ShortStr();
    if (IsStringKind(value.Type))
        return Quoted(HeapStrView(value.Text));
    ValueBuffer buffer;
    ValueType type = TypeNone;
    value.GetValue(buffer, type);
    ShortStr text;
    ValueToText(buffer, type, text);
    return text;
}

// Accepts just the two words LogicalText produces, matched exactly, so case and surrounding blanks
// matter. The flag keeps its old value when neither matches.
bool ParseLogical(const ShortStr& text, bool& flag)
{
    ShortStr word;
    LogicalText(true, word);
    if (text.View() == word.View()) {
        flag = true;
        return true;
    }
    LogicalText(false, word);
    if (text.View() == word.View()) {
        flag = false;
        return true;
    }
    return false;
}

int TypeValueSize(ValueType type)
{
    if (type == TypeNumber)
        return NumberStorageSize;
    if (type == TypeDate)
        return 2;
    if (type == TypeLogical)
        return 1;
    // Type numbers from TypeTime to 20 take 4 bytes, and 0 means no raw bytes to copy.
    // StoredValueSize is narrower and gives object handles 0, so they can be read in memory but
    // not saved.
    return type >= TypeTime && type <= 20 ? 4 : 0;
}
