// Automation values: the error word every automation operation carries,
// the texts of failed HRESULTs, and the conversions between script values
// and VARIANTs (arguments passed, results and output parameters received).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value_buffer.h"

class TScriptContext;

// Kinds of failure an automation operation collects; the operation's mask
// says which of them stop the script.
enum : std::uint32_t {
    AutomationUsageError = 1,
    AutomationComError = 2,
    AutomationMemberError = 4,
    AutomationRangeError = 8,
};
constexpr std::uint32_t AutomationSoftMask = AutomationRangeError;  // create and call
constexpr std::uint32_t AutomationHardMask = 15;                    // get and put

constexpr std::uint16_t TextAutomationComFailed = 22275;
constexpr std::uint16_t TextAutomationNoObject = 22276;
constexpr std::uint16_t TextAutomationNoInterface = 22277;
constexpr std::uint16_t TextAutomationBadLibraryId = 22278;
constexpr std::uint16_t TextAutomationBadInterfaceId = 22279;
constexpr std::uint16_t TextAutomationBadClassId = 22280;
constexpr std::uint16_t TextAutomationUnknownProgId = 22281;
constexpr std::uint16_t TextAutomationNoProperty = 22282;
constexpr std::uint16_t TextAutomationNoMethod = 22283;
constexpr std::uint16_t TextAutomationReadOnly = 22284;
constexpr std::uint16_t TextAutomationNotAProperty = 22285;
constexpr std::uint16_t TextAutomationNotAMethod = 22286;
constexpr std::uint16_t TextAutomationWrongKind = 22287;
constexpr std::uint16_t TextAutomationTooManyArguments = 22288;
constexpr std::uint16_t TextAutomationParameterCount = 22289;
constexpr std::uint16_t TextAutomationArgumentUnread = 22290;
constexpr std::uint16_t TextAutomationOutputNotVariable = 22291;
constexpr std::uint16_t TextAutomationArgumentNumber = 22292;
constexpr std::uint16_t TextAutomationNotDispatch = 22293;
constexpr std::uint16_t TextAutomationUnsupportedType = 22294;
constexpr std::uint16_t TextAutomationValueOfType = 22295;
constexpr std::uint16_t TextAutomationPassedAs = 22296;

// The error word of one automation operation.
struct TAutomationErrors {
    TScriptContext* Run = nullptr;
    std::uint32_t Mask = AutomationSoftMask;
    std::uint32_t Flags = 0;

    // Sets the kind and reports the text: a run-time error when the mask
    // makes the collected kinds fatal, else the run's last error (also in
    // the trace and in error.log as configured). Always false.
    bool Fail(std::uint32_t kind, std::string_view text);
    // False (and 22275 with the HRESULT's text) for a failed HRESULT.
    bool Check(HRESULT hr);
    bool Fatal() const { return (Flags & Mask) != 0; }
};

// The system's text of an HRESULT, else "IDispatch error: 0x…" for the
// interface codes from 0x80040200, else "Unknown error: 0x…".
std::string HresultText(HRESULT hr);
// The VARENUM name of a type code; "???" for codes it has none.
std::string VariantTypeName(VARTYPE type);
VARTYPE ScriptTypeToVariantType(ValueType type);

DayNumber OleDateToDayNumber(double date);
DaySeconds OleDateToSeconds(double date);
double DayNumberToOleDate(DayNumber day);
double SecondsToOleDate(DaySeconds seconds);

// VARIANT → value: the produced type replaces type (only a VT_DATE looks at
// the wanted type: date, time, or by the value).
bool VariantToScriptValue(TAutomationErrors& errors, const VARIANT& variant, ValueBuffer& value, ValueType& type);
// The same after changing the VARIANT to the declared VARTYPE, unless that
// is VT_VARIANT or the VARIANT's own type.
bool CoerceVariantToScriptValue(TAutomationErrors& errors, VARTYPE declared, const VARIANT& variant,
                                ValueBuffer& value, ValueType& type);
// Value → VARIANT of the declared VARTYPE; out is initialised by the caller
// and cleared by it whatever the result.
bool ScriptValueToVariant(TAutomationErrors& errors, VARTYPE declared, const ValueBuffer& value, ValueType type,
                          VARIANT& out);
