// Built-in calls at compile time: the call heads of built-in functions and
// procedures, and the operations the compile halves of argument forms
// build on. A compile half is called right after the built-in's name,
// consumes its arguments up to the closing parenthesis and appends its
// operands, which its run half reads back in the same order.
#pragma once

#include <cstdint>

#include "script/compiler/code_emit.h"
#include "script/runtime/value_types.h"

class TBuiltinDescriptor;
class TCodeBuffer;
class TCompiler;
class TScriptContext;

// A function call (head {1, id, result type, 0}) and its operands; type
// receives the result type (the compile half's for result type 0).
bool CompileBuiltinFunction(TCompiler* compiler, CodeBytes& code, const TBuiltinDescriptor* builtin, ValueType& type);
// A procedure statement: opcode 1, head {5, id, 0, 0}, the operands.
bool CompileBuiltinProcedure(TCompiler* compiler, CodeBytes& code, const TBuiltinDescriptor* builtin);
// The operands of a method of the object type, by the method's form.
bool CompileMethodArguments(TCompiler* compiler, CodeBytes& code, ValueType objectType, std::uint16_t number);

// For compile halves: the compiler is the module they are given.
bool CompileExpression(TScriptContext* compiler, TCodeBuffer* code, ValueType& type);
bool CompileExpressionOfType(TScriptContext* compiler, TCodeBuffer* code, ValueType type);
bool CompileDesignator(TScriptContext* compiler, TCodeBuffer* code, ValueType type, int mode);
bool EmitConstant(TScriptContext* compiler, TCodeBuffer* code, const ValueBuffer& value, ValueType type);
bool EmitCountedText(TScriptContext* compiler, TCodeBuffer* code, std::string_view text);
// An array's name: {2 local | 3 global, array number}.
bool CompileArrayReference(TScriptContext* compiler, TCodeBuffer* code);
// A routine of the program that takes no arguments, by its 16-bit number;
// the reference has it compiled.
bool CompileRoutineReference(TScriptContext* compiler, TCodeBuffer* code);
// {0 simple | 1 element, 1 declared | 0 not}, then the array's reference
// with its key for a declared element.
bool CompileVariableProbe(TScriptContext* compiler, TCodeBuffer* code);
// Whether the designator at the lexer position names a visible script
// routine.
bool IsRoutineName(TScriptContext* compiler, bool& flag);
