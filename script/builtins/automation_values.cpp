// Conversions between script values and VARIANTs, and the error word of
// the automation operations.
#include "script/builtins/automation_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "accounting/money.h"
#include "core/guid_text.h"
#include "core/res_text.h"
#include "script/compiler/constants.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/value_types.h"

namespace {

// The VT_DATE, VT_CY and integer conversions must never see an out-of-range
// double: such values are cut to a range that keeps the arithmetic defined.
long double Truncated(double x)
{
    // NaN and infinities become 0 and the rest is cut toward zero: 2.75 gives 2, -2.75 gives -2
    // and 1e20 gives 1e15, which fits a 64-bit integer with room for the day offset.
    if (!std::isfinite(x))
        return 0;
    return std::trunc(std::fmax(std::fmin(x, 1e15), -1e15));
}

// The text of a BSTR, its first 254 characters.
ShortStr BstrText(BSTR text)
{
    // COM treats a null BSTR as an empty string.
    if (text == nullptr)
        return ShortStr();
    std::wstring head(text, std::min<UINT>(SysStringLen(text), 254));
    return OleTextToShort(head.c_str());
}

// TypeNone on either side matches anything, and two string kinds match each other; any other
// difference is a usage error naming both types.
bool TypeMatches(TAutomationErrors& errors, ValueType type, ValueType expected, VARTYPE declared)
{
    if (type == TypeNone || expected == TypeNone || type == expected || (IsStringKind(type) && IsStringKind(expected)))
        return true;
    return errors.Fail(AutomationUsageError, ResText(TextAutomationValueOfType) + ValueTypeName(type).Str() +
                                                 ResText(TextAutomationPassedAs) + VariantTypeName(declared));
}

bool Unsupported(TAutomationErrors& errors, VARTYPE type)
{
    return errors.Fail(AutomationUsageError, VariantTypeName(type) + ResText(TextAutomationUnsupportedType));
}

// The value behind a VARIANT of a base type, by reference or not.
template <typename T>
T Read(const VARIANT& v, const T& direct)
{
    // A null reference must be refused before this is called, as VariantToScriptValue does at its
    // start.
    return (V_VT(&v) & VT_BYREF) != 0 ? *static_cast<const T*>(V_BYREF(&v)) : direct;
}

}  // namespace

// Adds the kind to Flags without clearing earlier ones, then either raises a run-time error or
// only records the text as last error, trace and log entry. It returns false on both paths, so
// callers can return its result directly.
bool TAutomationErrors::Fail(std::uint32_t kind, std::string_view text)
{
    Flags |= kind;
    if (Fatal()) {
        ReportRuntimeError(Run, ShortStr(text));
        return false;
    }
    SetLastError(Run, text);
    TraceText(Run, text);
    if (ErrorLogEnabled())
        WriteErrorLog(text);
    return false;
}

bool TAutomationErrors::Check(HRESULT hr)
{
    // Failure codes are negative, so S_FALSE and other success codes pass.
    if (hr >= 0)
        return true;
    return Fail(AutomationComError, ResText(TextAutomationComFailed) + HresultText(hr));
}

// Prefers the system's message for the code and falls back to a text with the number when there is
// none or nothing is left after trimming.
std::string HresultText(HRESULT hr)
{
    char buffer[256] = {};
    // Inserts are left as written: a server's code may name a message that
    // has some, and there are no arguments to put in.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(hr), 0,
                                  buffer, sizeof buffer, nullptr);
    if (length > 0 && length < sizeof buffer) {
        // Strips line ends, spaces and full stops from the end: "Access is denied." followed by a
        // line break becomes "Access is denied". The unsigned cast keeps accented letters, which
        // would otherwise compare as negative.
        while (length > 0 && (std::uint8_t(buffer[length - 1]) < '!' || buffer[length - 1] == '.'))
            --length;
        if (length > 0)
            return std::string(buffer, length);
    }
    const auto code = std::uint32_t(hr);
    char text[40];
    // Interface-specific codes start at 0x80040200 and are shown as an offset: 0x80040205 gives
    // 0x0005. A lower one such as 0x80040154 is shown whole.
    if ((code & 0xFFFF0000u) == 0x80040000u && (code & 0xFFFF) >= 0x200)
        std::snprintf(text, sizeof text, "IDispatch error: 0x%04X", unsigned((code & 0xFFFF) - 0x200));
    else
        std::snprintf(text, sizeof text, "Unknown error: 0x%08X", unsigned(code));
    return text;
}

std::string VariantTypeName(VARTYPE type)
{
    static const char* const Low[] = {"VT_EMPTY",  "VT_NULL",    "VT_I2",       "VT_I4",      "VT_R4",
                                      "VT_R8",     "VT_CY",      "VT_DATE",     "VT_BSTR",    "VT_DISPATCH",
                                      "VT_ERROR",  "VT_BOOL",    "VT_VARIANT",  "VT_UNKNOWN", nullptr,
                                      nullptr,     "VT_I1",      "VT_UT1",      "VT_UT2",     "VT_UI4",
                                      nullptr,     nullptr,      "VT_INT",      "VT_UINT",    "VT_VOID",
                                      "VT_HRESULT", "VT_PTR",    "VT_SAFEARRAY", "VT_CARRAY", "VT_USERDEFINED",
                                      "VT_LPSTR",  "VT_LPWSTR"};
    static const char* const Storage[] = {"VT_FILETIME",       "VT_BLOB",          "VT_STREAM",
                                          "VT_STORAGE",        "VT_STREAMED_OBJECT", "VT_STORED_OBJECT",
                                          "VT_BLOB_OBJECT",    "VT_CF",            "VT_CLSID"};
    const char* name = nullptr;
    if (type < std::size(Low))
        name = Low[type];
    else if (type >= 64 && type <= 72)
        name = Storage[type - 64];
    else if (type == VT_VECTOR)
        name = "VT_VECTOR";
    else if (type == VT_ARRAY)
        name = "VT_ARRAY";
    else if (type == VT_BYREF)
        name = "VT_BYREF";
    else if (type == VT_RESERVED)
        name = "VT_RESERVED";
    return name != nullptr ? name : "???";
}

// Chooses the VARIANT type for a script value when the parameter is declared VARIANT and gives no
// type of its own.
VARTYPE ScriptTypeToVariantType(ValueType type)
{
    switch (type) {
    case TypeNone: return VT_VARIANT;
    case TypeNumber: return VT_R8;
    case TypeString:
    case TypeRequisite: return VT_BSTR;
    case TypeDate:
    case TypeTime: return VT_DATE;
    case TypeLogical: return VT_BOOL;
    default: return VT_VOID;
    }
}

DayNumber OleDateToDayNumber(double date)
{
    const auto days = std::int64_t(Truncated(date));
    // OLE dates count 1 January 1900 as day 2, hence the subtraction: 36526 lands 36524 days after
    // it, on 1 January 2000.
    return DayNumber(days - 2 + EncodeDayNumber(1, 1, 1900));
}

DaySeconds OleDateToSeconds(double date)
{
    if (!std::isfinite(date))
        return 0;
    const double fraction = date - std::trunc(date);
    // The whole days are dropped and the rest scaled to seconds, so 10.75 gives 64800, which is
    // 18:00.
    return DaySeconds(std::trunc(fraction * 86400.0));
}

// Reverse of OleDateToDayNumber: 1 January 1900 gives 2.0. The int casts keep the difference
// signed for days before it.
double DayNumberToOleDate(DayNumber day) { return double(int(day) - int(EncodeDayNumber(1, 1, 1900)) + 2); }

double SecondsToOleDate(DaySeconds seconds)
{
    static constexpr long double PerSecond = 1.0L / 86400.0L;
    // A time of day is a fraction of a day, so 43200 seconds gives 0.5.
    return double(seconds * PerSecond);
}

// On entry type is a hint for dates, on success the type produced. Arrays, vectors and null
// references are refused first, because Read follows references without a check.
bool VariantToScriptValue(TAutomationErrors& errors, const VARIANT& variant, ValueBuffer& value, ValueType& type)
{
    const VARTYPE base = V_VT(&variant) & ~VT_BYREF;
    const bool byReference = (V_VT(&variant) & VT_BYREF) != 0;
    if ((byReference && V_BYREF(&variant) == nullptr) || (V_VT(&variant) & (VT_ARRAY | VT_VECTOR)) != 0)
        return Unsupported(errors, base);
    // Built apart and copied at the end, so a refused VARIANT leaves the caller's value and type
    // untouched.
    ValueBuffer out;
    ValueType produced = TypeNumber;
    switch (base) {
    case VT_I2:
    case VT_UI2:
        out.SetNumber(Read(variant, V_I2(&variant)));
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        out.SetNumber(Read(variant, V_I4(&variant)));
        break;
    case VT_R4:
        out.SetNumber(Read(variant, V_R4(&variant)));
        break;
    case VT_R8:
        out.SetNumber(Read(variant, V_R8(&variant)));
        break;
    case VT_CY:
        // Exact to the ten-thousandth, never through a double.
        out.SetNumber((long double)(Read(variant, V_CY(&variant)).int64) / 10000.0L);
        break;
    case VT_DATE: {
        const double date = Read(variant, V_DATE(&variant));
        // The hint decides when it is a time or a date. Otherwise a value below 1.0 has no whole
        // day and counts as a time: 0.25 gives 21600 seconds, but with a date hint it gives day 0,
        // 30 December 1899.
        const bool asTime = type == TypeTime || (type != TypeDate && date < 1.0);
        if (asTime)
            out.SetTime(OleDateToSeconds(date));
        else
            out.SetDate(OleDateToDayNumber(date));
        produced = asTime ? TypeTime : TypeDate;
        break;
    }
    case VT_BSTR:
        out.SetText(BstrText(Read(variant, V_BSTR(&variant))).View());
        produced = TypeString;
        break;
    case VT_BOOL:
        out.SetLogical(Read(variant, V_BOOL(&variant)) != 0);
        produced = TypeLogical;
        break;
    case VT_I1:
    case VT_UI1:
        out.SetNumber(Read(variant, V_UI1(&variant)));
        break;
    case VT_VARIANT: {
        // Only one level of reference: a VARIANT that points at another
        // reference is not a valid argument.
        const VARIANT* pointed = byReference ? V_VARIANTREF(&variant) : nullptr;
        if (pointed == nullptr || V_VT(pointed) == (VT_VARIANT | VT_BYREF))
            return Unsupported(errors, base);
        return VariantToScriptValue(errors, *pointed, value, type);
    }
    // Succeeds without a value: the caller's value and type stay as they were passed in.
    case VT_VOID:
        return true;
    default:
        return Unsupported(errors, base);
    }
    value = out;
    type = produced;
    return true;
}

bool CoerceVariantToScriptValue(TAutomationErrors& errors, VARTYPE declared, const VARIANT& variant,
                                ValueBuffer& value, ValueType& type)
{
    // No change of type is needed when any type is allowed or the base type already matches; a
    // reference to the declared type counts as a match.
    if (declared == VT_VARIANT || declared == (V_VT(&variant) & ~VT_BYREF))
        return VariantToScriptValue(errors, variant, value, type);
    VARIANT changed;
    VariantInit(&changed);
    // COM converts what the server returned to what it declared, for example a VT_I4 of 42 to the
    // text "42" for a declared VT_BSTR. The const_cast only suits the signature: the result goes
    // to a separate VARIANT, so the source is not changed.
    bool ok = errors.Check(VariantChangeType(&changed, const_cast<VARIANT*>(&variant), 0, declared)) &&
              VariantToScriptValue(errors, changed, value, type);
    VariantClear(&changed);
    return ok;
}

// Expects out to be initialised. The type tag is set last, so after a failed conversion out still
// has its old tag and clearing it frees nothing that was never made.
bool ScriptValueToVariant(TAutomationErrors& errors, VARTYPE declared, const ValueBuffer& value, ValueType type,
                          VARIANT& out)
{
    switch (declared) {
    case VT_I2:
    case VT_UI2:
        if (!TypeMatches(errors, type, TypeNumber, declared))
            return false;
        V_I2(&out) = SHORT(SafeFloatToInt(value.Number()));
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        if (!TypeMatches(errors, type, TypeNumber, declared))
            return false;
        V_I4(&out) = SafeFloatToInt(value.Number());
        break;
    case VT_R4:
    case VT_R8:
        if (!TypeMatches(errors, type, TypeNumber, declared))
            return false;
        if (declared == VT_R4)
            V_R4(&out) = float(value.Number());
        else
            V_R8(&out) = double(value.Number());
        break;
    case VT_CY: {
        if (!TypeMatches(errors, type, TypeNumber, declared))
            return false;
        // Currency is stored as a whole number of ten-thousandths: 12.34567 becomes 123457, that
        // is 12.3457.
        const long double scaled = std::nearbyint(value.Number() * 10000.0L);
        // Written as a negated comparison so that NaN is refused too; the limit lies just below
        // the largest 64-bit integer.
        if (!(std::fabs(scaled) < 9.2e18L))
            return errors.Check(DISP_E_OVERFLOW);
        V_CY(&out).int64 = std::int64_t(scaled);
        break;
    }
    case VT_DATE:
        // Handled before the type check, which accepts only dates here; the time travels as a
        // fraction with day 0.
        if (type == TypeTime) {
            V_DATE(&out) = SecondsToOleDate(value.Time());
            break;
        }
        if (!TypeMatches(errors, type, TypeDate, declared))
            return false;
        V_DATE(&out) = DayNumberToOleDate(value.Date());
        break;
    case VT_BSTR: {
        if (!TypeMatches(errors, type, TypeString, declared))
            return false;
        wchar_t text[256];
        ShortToOleText(value.Text, text);
        V_BSTR(&out) = SysAllocString(text);
        // The source text is never null, so a null result can only mean that memory ran out.
        if (V_BSTR(&out) == nullptr)
            return errors.Check(E_OUTOFMEMORY);
        break;
    }
    case VT_BOOL:
        if (!TypeMatches(errors, type, TypeLogical, declared))
            return false;
        V_BOOL(&out) = value.Logical() ? 1 : 0;
        break;
    case VT_VARIANT: {
        // Must come before the recursion below: ScriptTypeToVariantType gives VT_VARIANT for
        // TypeNone, and the call would repeat without end.
        if (type == TypeNone) {
            V_VT(&out) = VT_EMPTY;
            return true;
        }
        VARIANT own;
        VariantInit(&own);
        // Converts by the value's own type, so a number goes out as VT_R8. VariantCopy gives out
        // its own copy, which is why own is cleared in every case.
        const bool ok = ScriptValueToVariant(errors, ScriptTypeToVariantType(type), value, type, own) &&
                        errors.Check(VariantCopy(&out, &own));
        VariantClear(&own);
        return ok;
    }
    case VT_I1:
    case VT_UI1: {
        if (!TypeMatches(errors, type, TypeNumber, declared))
            return false;
        std::uint8_t byte = 0;
        if (!RealToByte(errors.Run, byte, value.Number())) {
            // Only the range flag is set here, which lets the caller tell a number that does not
            // fit a byte from a wrong type.
            errors.Flags |= AutomationRangeError;
            return false;
        }
        V_UI1(&out) = byte;
        break;
    }
    case VT_VOID:
        break;
    default:
        return Unsupported(errors, declared);
    }
    // Reached only by branches that filled the union, apart from VT_VOID, which has no value to
    // fill.
    V_VT(&out) = declared;
    return true;
}
