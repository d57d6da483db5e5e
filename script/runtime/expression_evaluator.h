// The expression evaluator of compiled code: reads expression heads and
// operands at a run module's code offset, evaluates them into value
// buffers, reads and writes variables through their value objects, calls
// built-ins through their argument forms, script routines through new
// function activations and methods of object variables. Also the reads
// with which the run half of every built-in takes its operands from the
// code, and the evaluation of detached code blocks.
//
// Every read is bounds-checked against the block: code that is truncated or
// names something out of range fails the expression, never reads outside.
#pragma once

#include <cstdint>

#include "script/runtime/run_module.h"

// Texts of the evaluator.
constexpr std::uint16_t TextNotAnObject = 22045;
constexpr std::uint16_t TextArrayKeyType = 22062;
constexpr std::uint16_t TextNoSuchProperty = 22072;
constexpr std::uint16_t TextRequisiteNotFound = 22073;
constexpr std::uint16_t TextDefinitionNotFound = 22074;
constexpr std::uint16_t TextBadReferenceKind = 22075;
constexpr std::uint16_t TextBadExpressionForm = 22076;
constexpr std::uint16_t TextNoOperator = 22077;
constexpr std::uint16_t TextBadCallKind = 22078;
constexpr std::uint16_t TextBadUnaryOperator = 22079;
constexpr std::uint16_t TextResultType = 22080;
constexpr std::uint16_t TextNotForType = 22083;
constexpr std::uint16_t TextNumberOrDate = 22086;
constexpr std::uint16_t TextNegativeDateDifference = 22102;
constexpr std::uint16_t TextPowerOfZero = 22103;
constexpr std::uint16_t TextFloatFault = 22104;
constexpr std::uint16_t TextDivideByZero = 22105;
constexpr std::uint16_t TextElementNotFound = 22106;
constexpr std::uint16_t TextArrayName = 22108;
constexpr std::uint16_t TextArgumentUntyped = 22335;
constexpr std::uint16_t TextDefinitionTooDeep = 14656;
constexpr std::uint16_t TextDefinitionWord = 14657;
// Code nested deeper than the limits below (our own text).
constexpr std::uint16_t TextNestingTooDeep = 22990;

// Depth limit of routine calls nested inside each other: each call nests
// activations on the machine stack, so a runaway recursion ends as a
// run-time error before the stack does.
constexpr int MaxCallDepth = 200;
// Depth limit of nested expressions and element keys read from code; the
// compiler never writes deeper nests, hostile code must not exhaust the
// stack.
constexpr int MaxExpressionDepth = 200;
// The nesting of the expressions being evaluated now.
extern int ExpressionNestingDepth;

// Objects that code built in memory names by address (reference kind 9);
// any other address in code names nothing.
void RegisterInMemoryTarget(const TTypedValue* value);
void UnregisterInMemoryTarget(const TTypedValue* value);

bool EvaluateExpression(TRunModule* run, ValueBuffer& value, ValueType& type);
// The same into a working buffer (ValueBuffer::WorkingTag) whose value is
// only read through its type: only the buffer's head is cleared first.
bool EvaluateWorkingValue(TRunModule* run, ValueBuffer& value, ValueType& type);
const std::uint8_t* FetchCodeOperand(TRunModule* run, std::uint32_t n);
bool FetchArgument(TRunModule* run, ValueBuffer& value, ValueType type);
bool FetchAnyArgument(TRunModule* run, ValueBuffer& value, ValueType& type);
// creationType 0: a missing array element is not created. quiet: no
// element-not-found message.
TTypedValue* LoadVariableReference(TRunModule* run, ValueType creationType, bool quiet = false);
TTypedValue* LoadVariableReference(TRunModule* run, ValueType creationType, std::uint8_t& kind);
// A counted name from the code (866 to 1251 for old programs); false when
// the code ends first.
bool ReadCodeName(TRunModule* run, ShortStr& name);
void ReportArithmeticFault(TRunModule* run);
// A call at the code offset (operand kind 3 and opcode 1).
bool EvaluateCall(TRunModule* run, ValueBuffer& value, ValueType& type, std::uint8_t& statementResult);
// Calls the compiled routine with the arguments at the code offset (or the
// decoded ones); preset: RESULT's value before the run (the handler calls'
// logical true).
namespace decoded {
struct TArgument;
struct TNode;
}
bool CallScriptRoutine(TRunModule* run, std::uint16_t routineIndex, std::uint16_t argumentCount,
                       TTypedValue* currentObject, ValueType resultType, ValueBuffer& value, ValueType& type,
                       const ValueBuffer* preset, ValueType presetType, std::uint8_t& statementResult,
                       const decoded::TArgument* decodedArguments = nullptr);

// A value from a value object, asked for a type (0 any); false when it
// refuses. Requisites give strings; definitions are evaluated.
bool GetVariableValue(TRunModule* run, TTypedValue* variable, ValueType requested, ValueBuffer& value,
                      ValueType& type);
// Stores a value: an untyped variable takes the value's type; a definition
// takes any type (as text); string kinds go into string kinds; otherwise
// the types must match.
bool StoreVariableValue(TScriptContext* module, TTypedValue* variable, const ValueBuffer& value, ValueType type);

// Evaluates one expression of a detached block in the variables of run.
bool EvaluateCodeBlock(TRunModule* run, std::uint8_t* code, std::uint32_t length, ValueType& type,
                       ValueBuffer& value);
// The same collecting messages quietly; true only when nothing was seen.
bool EvaluateCodeBlockQuiet(TRunModule* run, std::uint8_t* code, std::uint32_t length, ValueType& type,
                            ValueBuffer& value);

// Decoded code (decoded_code.h): the same evaluation, checks and messages
// as the byte-code reads, from the decoded form. full as for
// EvaluateExpression (true) or EvaluateWorkingValue (false).
namespace decoded {
struct TReference;
}
bool EvaluateDecoded(TRunModule* run, const decoded::TNode* expression, ValueBuffer& value, ValueType& type,
                     bool full);
// The run's local (local true) or global variable of that index; nullptr
// when there is none.
inline TTypedValue* VariableSlot(const TRunModule* run, bool local, std::uint32_t index)
{
    const TVariableVector* variables = local ? run->Locals : run->Globals;
    return variables != nullptr ? variables->At(index) : nullptr;
}
TTypedValue* LoadDecodedReference(TRunModule* run, const decoded::TReference* reference, ValueType creationType);
// A decoded routine call, as EvaluateCall makes it.
bool EvaluateDecodedCall(TRunModule* run, const decoded::TNode* call, ValueBuffer& value, ValueType& type,
                         std::uint8_t& statementResult);
// The shortcuts of the evaluation for numbers: the number's storage (10
// bytes) when every operand is a number and every step goes through without
// a message, as the evaluation above leaves it; false, with nothing done or
// reported, when the evaluation above must run.
// stepsTried: DecodedNumberBySteps (exact_numbers.h) failed on it.
bool DecodedNumber(const TRunModule* run, const decoded::TNode* expression, std::uint8_t* storage,
                   bool stepsTried = false);
// "v = v + tail" for a plain string v and a text constant or plain string
// tail: the text appended in v's own block exactly as the evaluation and
// the store would write it; false, with nothing done or reported, when the
// full evaluation must run.
bool DecodedTextAppend(TRunModule* run, const decoded::TNode* expression, const decoded::TNode* tail,
                       TTypedValue* variable);
// A comparison (= <> < <= > >=) of two such numbers.
bool DecodedComparison(const TRunModule* run, const decoded::TNode* expression, bool& out);

// Operators 1 to 13 on two values; the result into value and type.
bool ApplyOperator(TRunModule* run, std::uint8_t op, const ValueBuffer& a, ValueType typeA, const ValueBuffer& b,
                   ValueType typeB, ValueBuffer& value, ValueType& type);
// The comparison rule of =, <>, <, ... (numbers as 64-bit floats).
int CompareForOperator(const ValueBuffer& a, const ValueBuffer& b, ValueType type, bool masks);
