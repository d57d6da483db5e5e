// Variables of direct execution: what a name means when script text runs
// without byte code, and what an assignment to it may do. Names are found,
// in this order, as the formula argument "X", the module's own variables,
// its global variables, the program-wide named values of chart formulas,
// requisites and definitions, and the module's routines. Built-ins store
// their results into variables through the same operations.
#pragma once

#include <cstdint>

#include "script/runtime/script_module.h"

class TTypedValue;
class TObjectVariable;
class TCommonMethodEntry;

constexpr std::uint16_t TextAssignToRoutine = 14737;
constexpr std::uint16_t TextRequisiteInConstant = 22311;
constexpr std::uint16_t TextDefinitionFailed = 14645;
// Definitions whose texts use definitions may nest this deep.
constexpr int MaxDefinitionDepth = 10;

// Reads (write false) or writes the named value; type in: the value's type
// (write), out: the value's type (read).
bool AccessVariable(TScriptContext* module, const ShortStr& name, bool arrayElement, bool write, ValueBuffer& value,
                    ValueType& type);
bool AccessSimpleVariable(TScriptContext* module, const ShortStr& name, bool write, ValueBuffer& value,
                          ValueType& type);
// Own variables first, then globals; index: where it is or would go.
bool FindVariable(TScriptModule* module, std::string_view name, TTypedValue*& variable, bool& inGlobals,
                  std::int32_t& index);
// A new variable; an object value that the statement created last as a
// temporary becomes the variable itself.
TTypedValue* NewVariable(TScriptModule* module, std::string_view name, ValueType type, const ValueBuffer* value);
// An existing work table, text file or script table variable given the
// statement's fresh temporary of its type: the temporary takes its place.
bool ReplaceObjectVariable(TScriptModule* module, TTypedValue* variable, std::string_view name, bool inGlobals,
                           const ValueBuffer& value, ValueType type);
// The definition's text evaluated as a constant, nested at most 10 deep.
bool EvaluateDefinition(TScriptContext* module, TTypedValue* definition, ValueBuffer& value, ValueType& type);
// The variable named at the lexer position (or its property after "."),
// made untyped among the own variables when create is set.
TTypedValue* FindOrCreateVariableAtCursor(TScriptModule* module, bool create, bool& created);
// The same for a name already read, the lexer right after it: the module's
// variable (its property when "." follows an object), else a requisite or
// definition of the name (a value object made for the look-up, freed with
// the statement's temporaries), else, when create is set, a new variable
// of createType among the own variables.
TTypedValue* VariableForArgument(TScriptModule* module, const ShortStr& name, bool create, ValueType createType,
                                 bool& created);
// Runs a common method of an object with its operands read from the text.
bool CallMemberMethod(TScriptContext* module, TObjectVariable* object, TCommonMethodEntry* method, ValueBuffer& value,
                      ValueType& type);
// The direct half of the object declaration statement: "(" name ","
// object type keyword ")".
bool DeclareObjectStatementDirect(TScriptContext* module, void* block);
constexpr std::uint16_t TextObjectTypeExpected = 14845;

// A variable named by a text: direct execution by name, compiled runs
// through the run module's entries.
bool AccessVariableByText(TScriptContext* module, const ShortStr& text, bool write, ValueBuffer& value,
                          ValueType& type);
