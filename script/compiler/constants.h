// Constant tokens and constant expressions: one recursive evaluator that
// reads literals, names and built-in function calls at the lexer position
// and folds the operators on the spot into a (ValueBuffer, ValueType) pair.
// The compile halves of built-ins, named constants, select cases,
// definitions and every expression of direct execution read their values
// here. Also the range conversions of byte, colour and digit-count
// arguments with their run-time errors.
//
// The type passed in is the type the caller expects (0: any); on return it
// is the type of the value read.
//
// Operators, loosest first:
//   ИЛИ (17046)           logical
//   И (17045)             logical; both sides always evaluated
//   НЕ (17044) operand, or one relation <> >= <= = > < after an additive
//                         expression (objects: only = and <>); the right
//                         side of a relation takes the rest of the expression
//   + -                   numbers; strings (+ only, cut to 255); date ± days;
//                         days + date; date - date (not negative); time ± time
//   * /                   numbers; / 0 is the run-time error 14642
//   ( ) unary + - and the postfix % (×0.01) and ^ (right-associative) of a
//   numeric factor.
// Literals: numbers ("1.5E-3"), dates by the date picture or "dd.mm.yy"
// ("01.02.03"), times ("12:30", "12:30:15"), strings in double quotes with
// "" for one quote, closed on their line. "12:" is the number 12 with the
// colon left for the caller (select case labels).
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TScriptContext;

constexpr std::uint16_t TextKeywordNot = 17044;
constexpr std::uint16_t TextKeywordAnd = 17045;
constexpr std::uint16_t TextKeywordOr = 17046;
constexpr std::uint16_t TextUnknownName = 14640;
constexpr std::uint16_t TextStringNotClosed = 14641;
constexpr std::uint16_t TextDivisionByZero = 14642;
constexpr std::uint16_t TextMultiplyNeedsNumbers = 14644;
constexpr std::uint16_t TextBadAdditiveTypes = 14645;
constexpr std::uint16_t TextConstantFailed = 14654;
constexpr std::uint16_t TextByteOutOfRange = 22139;
constexpr std::uint16_t TextBadColour = 15374;

bool ReadConstantToken(TScriptContext* module, ValueBuffer& value, ValueType& type);
bool ReadOperand(TScriptContext* module, ValueBuffer& value, ValueType& type, bool simpleName);
bool ScanNumberDateTime(TScriptContext* module, ValueBuffer& value, ValueType& type, ShortStr& text,
                        bool timeForbidden);
bool ReadNumberLiteral(TScriptContext* module, ValueBuffer& value, ValueType& type);
bool ReadStringLiteral(TScriptContext* module, ValueBuffer& value, ValueType& type, bool& unterminated);
bool ReadNamedConstant(TScriptContext* module, ValueBuffer& value, ValueType& type, bool simpleName);

bool ExpectConstant(TScriptContext* module, long double& number);
bool ExpectDateConstant(TScriptContext* module, DayNumber& day);
bool ExpectParenNumber(TScriptContext* module, long double& number);
bool ExpectLogical(TScriptContext* module, std::uint8_t& logical);

// Evaluates a whole text as one constant; true only when it was read and
// nothing but blanks and comments follows.
bool ParseConstantText(TScriptContext* module, const ShortStr& text, ValueBuffer& value, ValueType& type);
// The same over the module's own lines from line 1 (the constant may span
// lines); true whenever line 1 could be read.
bool EvaluateModuleText(TScriptContext* module, ValueBuffer& value, ValueType& type);

bool RealToByte(TScriptContext* module, std::uint8_t& out, long double number);
bool ParseRgbText(TScriptContext* module, const ShortStr& text, std::uint32_t& colour);
void ReportByteRangeError(TScriptContext* module);
bool CheckDigitsRange(TScriptContext* module, long double number);
void ReportNumberError(TScriptContext* module, const ShortStr& text);
void ReportRecordNumberError(TScriptContext* module, std::int32_t number);
