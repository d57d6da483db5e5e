// The expression compiler: reads an expression or a designator at the
// lexer position and appends its byte code, checking value types as it
// goes. Recursive descent, one buffer per sub-expression. Every operation
// reports its own compile errors and answers false on failure.
//
// Precedence, loosest first: ИЛИ; И; НЕ or one relation (<> >= <= = > <,
// the right side again at this level); + -; * /; unary + - ( ), then the
// postfix % and the right-grouping ^.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/compiler/code_emit.h"
#include "script/runtime/value_types.h"

class TCompiler;
class TSymbolEntry;
struct TParameterSymbol;

// Texts of the expression compiler.
constexpr std::uint16_t TextRoutineArgumentsFailed = 22036;
constexpr std::uint16_t TextObjectNotVariable = 22037;
constexpr std::uint16_t TextMethodNotOfType = 22038;
constexpr std::uint16_t TextMethodNotOfTypeTail = 22039;
constexpr std::uint16_t TextNotScriptRoutine = 22041;
constexpr std::uint16_t TextNotScriptRoutineTail = 22042;
constexpr std::uint16_t TextNotVariable = 22043;
constexpr std::uint16_t TextUndeclaredName = 22044;
constexpr std::uint16_t TextNotObject = 22045;
constexpr std::uint16_t TextNoName = 22047;
constexpr std::uint16_t TextOperatorNotAllowed = 22049;
constexpr std::uint16_t TextMemberIsOtherName = 22050;
constexpr std::uint16_t TextMayNotDeclare = 22056;
constexpr std::uint16_t TextMemberNameTaken = 22058;
constexpr std::uint16_t TextLoopVariableAssigned = 22059;
constexpr std::uint16_t TextLoopVariableByReference = 22060;
constexpr std::uint16_t TextStringLiteralFailed = 22061;
constexpr std::uint16_t TextBadKeyType = 22062;
constexpr std::uint16_t TextBadLiteral = 22100;
constexpr std::uint16_t TextDigitSuffixQuestion = 22194;

// Designator kinds.
enum : std::uint8_t {
    DesignatorLibraryRoutine = 0,
    DesignatorSimple = 1,
    DesignatorElement = 2,
    DesignatorMember = 3,
};

struct TDesignator {
    std::string Name;
    std::string Second;  // member name, or the library of a library routine
    std::uint8_t Kind = DesignatorSimple;
};

// Designator modes of CompileDesignator.
enum : int {
    DesignatorNoDeclaration = 0,
    DesignatorAssignment = 1,
    DesignatorByReference = 2,
};

bool CompileExpression(TCompiler* compiler, CodeBytes& code, ValueType& type);
bool CompileExpressionOfType(TCompiler* compiler, CodeBytes& code, ValueType type);
bool CompileDesignator(TCompiler* compiler, CodeBytes& code, ValueType type, int mode);
// Reads a designator's text; the lexer stays at the "!" or "[" of an
// element's key.
bool ParseDesignator(TCompiler* compiler, TDesignator& designator, int limit);
bool EmitVariableReference(TCompiler* compiler, CodeBytes& code, TSymbolEntry* entry);
bool EmitPropertyReference(TCompiler* compiler, CodeBytes& code, TSymbolEntry* object, std::string_view name);
bool CompileMethodCall(TCompiler* compiler, CodeBytes& code, TSymbolEntry* object, ValueType& type,
                       TSymbolEntry* member);
// A script routine call (CallHead kind 2) with its arguments.
bool CompileRoutineCall(TCompiler* compiler, CodeBytes& code, TSymbolEntry* routine, ValueType& type);
bool CompileRoutineArguments(TCompiler* compiler, CodeBytes& code, const std::vector<TParameterSymbol>& parameters);
// A complete constant expression {1, type, 1}, {0, type}, the value.
bool EmitConstant(CodeBytes& code, const ValueBuffer& value, ValueType type);
// The constant operand {0, type} and the value; false for a sizeless type.
bool EmitConstantOperand(CodeBytes& code, const ValueBuffer& value, ValueType type);

// Messages shared with the statement compiler.
// 22040, a blank, the name, then a blank and each text.
void ReportNameMessage(TCompiler* compiler, std::string_view name, std::initializer_list<std::uint16_t> texts);
// 22046 ": " and the pair (first type named first).
void ReportTypeMismatch(TCompiler* compiler, ValueType first, ValueType second);
// 22044, a blank and the name in double quotes.
void ReportUndeclared(TCompiler* compiler, std::string_view name);
// The text, a blank and the type's name.
void ReportTypeNamed(TCompiler* compiler, std::uint16_t text, ValueType type);
std::string Quoted(std::string_view name);
// Name is the symbol's kind: variables, arrays, requisites, definitions.
bool IsVariableKind(std::uint8_t kind);
// The loop-variable warning of a reference in mode 1 or 2.
void WarnLoopVariable(TCompiler* compiler, TSymbolEntry* entry, int mode);
// A new local variable or array entered into the table.
TSymbolEntry* DeclareLocal(TCompiler* compiler, std::string_view name, ValueType type, bool array);
