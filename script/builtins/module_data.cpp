/*
 * Converts script values to raw byte buffers of named data types and back. FfiTypeCode and
 * FfiTargetCode turn names into the codes the rest works with. MakeInputData fills a buffer from a
 * value, MakeOutputData prepares a zeroed one, Grow enlarges an output text buffer, and Read turns
 * the bytes into a value again. For text, Reported counts the characters without the terminator
 * and limits what Read looks at, so it must be kept in step with Bytes. A value of the wrong type
 * is reported to the context before the call fails.
 */
#include "script/builtins/module_data.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "accounting/money.h"
#include "core/text_ops.h"
#include "script/compiler/constants.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/text_lines.h"

namespace {

// The position plus one is the type's code, Bool being 1 and Struct 17, so the order must follow
// the Ffi constants.
const char* const TypeNames[] = {"Bool",   "Char",   "WChar",   "Int8",    "Uint8",   "Int16",
                                 "Uint16", "Int32",  "Uint32",  "Int64",   "Uint64",  "Float32",
                                 "Float64", "Pointer", "ZTString", "WZTString", "Struct"};

struct TTargetName {
    const char* Name;
    std::int32_t Code;
};
const TTargetName TargetNames[] = {{"this", FfiThis}, {"param", FfiParam}, {"return", FfiReturn}, {"temp", FfiTemp}};

void ReportWithName(TScriptContext* context, const char* text, const ShortStr& name)
{
    ShortStr message(text);
    message.Append(name.View());
    ReportRuntimeError(context, message);
}

// Passes the outcome of a lookup through and reports only a failed one, with the name appended to
// the text.
bool Known(TScriptContext* context, bool known, const char* text, const ShortStr& name)
{
    if (!known)
        ReportWithName(context, text, name);
    return known;
}

// A buffer of a data type that carries data (1 to 16), its scalar bytes
// zeroed; nullptr after a reported error.
std::unique_ptr<TModuleData> NewData(TScriptContext* context, std::int32_t code, bool output)
{
    // Struct has a name but is refused here: its code lies above the last one accepted.
    if (code < FfiBool || code > FfiWZTString) {
        ReportRuntimeErrorText(context, "invalid data type");
        return nullptr;
    }
    std::unique_ptr<TModuleData> data(new (std::nothrow) TModuleData);
    if (!data)
        return nullptr;
    data->Code = code;
    data->Output = output;
    // The two text types have size 0 in DataTypeSize, so they start empty and MakeInputData or
    // MakeOutputData gives them their bytes.
    data->Bytes.assign(std::size_t(DataTypeSize(code)), 0);
    data->Reported = std::uint32_t(DataTypeSize(code));
    return data;
}

// The value type a scalar is written from and read into.
ValueType NaturalType(std::int32_t code)
{
    // 64-bit integers and pointers travel as text, so a script passes "5" for an Int64, not the
    // number 5.
    switch (code) {
    case FfiBool: return TypeLogical;
    case FfiChar:
    case FfiWChar:
    case FfiInt64:
    case FfiUint64:
    case FfiPointer:
    case FfiZTString:
    case FfiWZTString: return TypeString;
    default: return TypeNumber;
    }
}

bool ReportMismatch(TScriptContext* context, ValueType expected, ValueType found)
{
    ShortStr text;
    TypeMismatchText(expected, found, text);
    ReportRuntimeError(context, text);
    return false;
}

// Copies without a length check: bytes must already hold at least sizeof x, which the size set by
// NewData ensures for scalars.
template <class T>
void Put(std::vector<std::uint8_t>& bytes, T x)
{
    std::memcpy(bytes.data(), &x, sizeof x);
}

// Copies no more than the buffer holds; whatever is lacking in x stays zero.
template <class T>
T Get(const std::vector<std::uint8_t>& bytes)
{
    T x{};
    std::memcpy(&x, bytes.data(), std::min(sizeof x, bytes.size()));
    return x;
}

// Nothing is converted between value types: anything but the natural type of the code is a
// mismatch. Bytes must already have the size of the type.
bool FillScalar(TScriptContext* context, TModuleData& data, const ValueBuffer& value, ValueType type)
{
    const ValueType required = NaturalType(data.Code);
    if (type != required)
        return ReportMismatch(context, required, type);
    auto& bytes = data.Bytes;
    switch (data.Code) {
    // The raw byte is taken as it is, so a logical other than 0 or 1 keeps its value.
    case FfiBool: bytes[0] = value.Raw[0]; return true;
    case FfiChar:
    case FfiWChar: {
        // Empty text is refused as well as longer text, so the first character read below exists.
        if (value.Text.Length() != 1) {
            ReportRuntimeErrorText(context, "invalid char value");
            return false;
        }
        if (data.Code == FfiChar) {
            bytes[0] = std::uint8_t(value.Text.View()[0]);
        } else {
            wchar_t unit = 0;
            MultiByteToWideChar(CP_ACP, 0, value.Text.View().data(), 1, &unit, 1);
            Put(bytes, std::uint16_t(unit));
        }
        return true;
    }
    case FfiInt8:
    case FfiInt16:
    case FfiUint16:
    case FfiInt32:
    case FfiUint32: {
        const std::int32_t n = SafeFloatToInt(value.Number());
        // There is no range check here, unlike Uint8 below: 300 stored as Int8 keeps its low byte,
        // 44.
        std::memcpy(bytes.data(), &n, bytes.size());  // the low bytes
        return true;
    }
    case FfiUint8: {
        std::uint8_t b = 0;
        if (!RealToByte(context, b, value.Number()))
            return false;
        bytes[0] = b;
        return true;
    }
    case FfiInt64:
    case FfiUint64: {
        std::int64_t n = 0;
        if (!TextToInt64(value.Text.View(), n)) {
            ReportRuntimeErrorText(context, "invalid 64bit value");
            return false;
        }
        Put(bytes, n);
        return true;
    }
    case FfiFloat32: Put(bytes, float(value.Number())); return true;
    case FfiFloat64: Put(bytes, double(value.Number())); return true;
    case FfiPointer: {
        std::uint32_t p = 0;
        if (!ParsePointerText(context, value.Text, p))
            return false;
        Put(bytes, p);
        return true;
    }
    // The text types do not get here, as MakeInputData calls this for scalars only.
    default: return false;
    }
}

bool ReadScalar(TScriptContext* context, const TModuleData& data, ValueType& wanted, ValueBuffer& value)
{
    const ValueType natural = NaturalType(data.Code);
    // TypeNone lets the data choose; the choice is written back so that the caller knows what
    // value holds.
    if (wanted == TypeNone)
        wanted = natural;
    if (wanted != natural)
        return ReportMismatch(context, wanted, natural);
    value.Clear();
    const auto& bytes = data.Bytes;
    switch (data.Code) {
    // The stored byte is put back over what SetLogical wrote, so a 2 reads as 2 again.
    case FfiBool: value.SetLogical(bytes[0] != 0); value.Raw[0] = bytes[0]; return true;
    case FfiChar: value.Text.Assign(std::string_view(reinterpret_cast<const char*>(bytes.data()), 1)); return true;
    case FfiWChar: {
        const wchar_t unit = wchar_t(Get<std::uint16_t>(bytes));
        // Stands as the answer when the conversion writes nothing.
        char c = '?';
        WideCharToMultiByte(CP_ACP, 0, &unit, 1, &c, 1, nullptr, nullptr);
        value.Text.Assign(std::string_view(&c, 1));
        return true;
    }
    case FfiInt8: value.SetNumber(Get<std::int8_t>(bytes)); return true;
    case FfiUint8: value.SetNumber(Get<std::uint8_t>(bytes)); return true;
    case FfiInt16: value.SetNumber(Get<std::int16_t>(bytes)); return true;
    case FfiUint16: value.SetNumber(Get<std::uint16_t>(bytes)); return true;
    case FfiInt32:
    case FfiUint32: value.SetNumber(Get<std::int32_t>(bytes)); return true;
    case FfiInt64:
    case FfiUint64: value.Text.Assign(std::to_string(Get<std::int64_t>(bytes))); return true;
    case FfiFloat32: value.SetNumber(Get<float>(bytes)); return true;
    case FfiFloat64: value.SetNumber(Get<double>(bytes)); return true;
    case FfiPointer: value.Text = PointerText(Get<std::uint32_t>(bytes)); return true;
    default: return false;
    }
}

// A string result is cut to 255 characters, while a text-lines object receives the whole text.
bool ReadText(TScriptContext* context, std::string_view text, ValueType& wanted, ValueBuffer& value)
{
    if (wanted == TypeNone)
        wanted = TypeString;
    if (IsStringKind(wanted)) {
        value.Clear();
        value.Text.Assign(text.substr(0, 255));
        return true;
    }
    if (wanted == TypeTextLines) {
        // On this path value is not cleared, because it already holds the object to be filled.
        TextObjectFromPChar(static_cast<TTextVariable*>(value.Object()), text);
        return true;
    }
    ReportTypeSetMismatch(context, TypeBit(TypeString) | TypeBit(TypeTextLines));
    return false;
}

}  // namespace

// Names are compared exactly, so "int32" does not match "Int32". Without a match code is left as
// it was.
bool FfiTypeCode(const ShortStr& name, std::int32_t& code)
{
    for (std::int32_t i = 0; i < std::int32_t(std::size(TypeNames)); ++i)
        if (name.View() == TypeNames[i]) {
            code = i + 1;
            return true;
        }
    return false;
}

bool ExpectDataType(TScriptContext* context, const ShortStr& name, std::int32_t& code)
{
    return Known(context, FfiTypeCode(name, code), "invalid data type: ", name);
}

bool FfiTargetCode(const ShortStr& name, std::int32_t& code)
{
    for (const TTargetName& target : TargetNames)
        if (name.View() == target.Name) {
            code = target.Code;
            return true;
        }
    return false;
}

bool ExpectTarget(TScriptContext* context, const ShortStr& name, std::int32_t& code)
{
    return Known(context, FfiTargetCode(name, code), "invalid target: ", name);
}

// Size in bytes; 0 for the text types, whose length varies, and for Struct.
std::int32_t DataTypeSize(std::int32_t code)
{
    switch (code) {
    case FfiBool:
    case FfiChar:
    case FfiInt8:
    case FfiUint8: return 1;
    case FfiWChar:
    case FfiInt16:
    case FfiUint16: return 2;
    case FfiInt32:
    case FfiUint32:
    case FfiFloat32:
    case FfiPointer: return 4;
    case FfiInt64:
    case FfiUint64:
    case FfiFloat64: return 8;
    default: return 0;
    }
}

ShortStr PointerText(std::uint32_t value)
{
    ShortStr text("0x");
    text.Append(HandleToHex(value).View());
    return text;
}

bool ParsePointerText(TScriptContext* context, const ShortStr& text, std::uint32_t& value)
{
    const std::string_view view = text.View();
    // One to eight digits may follow a lower-case 0x: "0x1F" gives 31, while "0x" and "0X1F" fail.
    // Eight digits just fill 32 bits, so n cannot overflow.
    bool ok = view.size() > 2 && view.size() <= 10 && view.substr(0, 2) == "0x";
    std::uint32_t n = 0;
    for (std::size_t i = 2; ok && i < view.size(); ++i) {
        const char c = view[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        ok = digit >= 0;
        n = n * 16 + std::uint32_t(digit < 0 ? 0 : digit);
    }
    if (!ok) {
        ReportWithName(context, "invalid pointer value: ", text);
        return false;
    }
    // Set only on success; after an error the caller's value is unchanged.
    value = n;
    return true;
}

// Size counts characters without the terminator, and zero is refused. The old content is dropped,
// and the storage may move, so a pointer taken into Bytes before the call must be fetched again.
bool TModuleData::Grow(std::uint32_t size)
{
    if (!Output || (Code != FfiZTString && Code != FfiWZTString) || size == 0 || size > ModuleTextLimit)
        return false;
    // A size of 10 takes 11 bytes for ZTString and 22 for WZTString. The sum is done in 64 bits so
    // that it cannot wrap before the allocation.
    const std::uint64_t bytes = Code == FfiZTString ? std::uint64_t(size) + 1 : 2 * std::uint64_t(size) + 2;
    try {
        Bytes.assign(std::size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Changed only once the new bytes exist, so a failed allocation does not alter it.
    Reported = size;
    return true;
}

bool TModuleData::Read(TScriptContext* context, ValueType& wanted, ValueBuffer& value) const
{
    if (Code == FfiZTString) {
        // The text ends at its first zero or after Reported characters, whichever comes first; the
        // minimum keeps the scan inside Bytes even if Reported is larger.
        const std::size_t most = std::min<std::size_t>(Reported, Bytes.size());
        const char* text = reinterpret_cast<const char*>(Bytes.data());
        return ReadText(context, std::string_view(text, strnlen(text, most)), wanted, value);
    }
    if (Code == FfiWZTString) {
        // Bytes is halved because the limit here counts two-byte units.
        const std::size_t most = std::min<std::size_t>(Reported, Bytes.size() / 2);
        const wchar_t* wide = reinterpret_cast<const wchar_t*>(Bytes.data());
        const std::size_t units = wcsnlen(wide, most);
        std::string text(std::size_t(Reported) + 1, '\0');
        // The conversion fails for a source length of 0, so empty text skips it.
        const int written = units == 0 ? 0
                                       : WideCharToMultiByte(CP_ACP, 0, wide, int(units), text.data(),
                                                             int(Reported), nullptr, nullptr);
        text.resize(std::size_t(written > 0 ? written : 0));
        return ReadText(context, text, wanted, value);
    }
    return ReadScalar(context, *this, wanted, value);
}

std::unique_ptr<TModuleData> MakeInputData(TScriptContext* context, std::int32_t code, const ValueBuffer& value,
                                           ValueType type)
{
    std::unique_ptr<TModuleData> data = NewData(context, code, false);
    if (!data)
        return nullptr;
    if (code != FfiZTString && code != FfiWZTString)
        return FillScalar(context, *data, value, type) ? std::move(data) : nullptr;
    std::string text;
    // A string value brings its own text; a text-lines object is flattened into one text, which
    // may be longer than a string can hold.
    if (IsStringKind(type))
        text = value.Text.Str();
    else if (type == TypeTextLines)
        text = TextObjectToPChar(static_cast<TTextVariable*>(value.Object()), "");
    else {
        ReportTypeSetMismatch(context, TypeBit(TypeString) | TypeBit(TypeTextLines));
        return nullptr;
    }
    if (code == FfiZTString) {
        // "abc" becomes 4 bytes with Reported 3: the terminator is stored but not counted.
        data->Bytes.assign(text.begin(), text.end());
        data->Bytes.push_back(0);
        data->Reported = std::uint32_t(text.size());
        return data;
    }
    // The first call only measures. Empty text must not reach it, since a length of 0 makes it
    // fail.
    const int units =
        text.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    // "abc" takes 8 bytes. The conversion is given an explicit length and writes no terminator, so
    // the zero fill supplies it.
    data->Bytes.assign(std::size_t(units) * 2 + 2, 0);
    if (units > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), reinterpret_cast<wchar_t*>(data->Bytes.data()),
                            units);
    data->Reported = std::uint32_t(units);
    return data;
}

std::unique_ptr<TModuleData> MakeOutputData(TScriptContext* context, std::int32_t code)
{
    std::unique_ptr<TModuleData> data = NewData(context, code, true);
    if (data && (code == FfiZTString || code == FfiWZTString)) {
        // Room for 255 characters and a terminator, 256 or 512 bytes, which matches the longest
        // string ReadText gives. Longer text needs Grow first.
        data->Bytes.assign(code == FfiZTString ? 256 : 2 * 255 + 2, 0);
        data->Reported = 255;
    }
    return data;
}
