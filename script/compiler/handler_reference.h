// References to script routines that a compiled program calls back: the
// handler routine of a blank's field or of a record list window's
// operation (a logical function of one parameter by reference) and the
// handler of a blank's event (a procedure of three texts by value). Each
// compiles to the routine's 16-bit number, appended to the code; the
// routine itself is numbered so that the routine passes compile it.
#pragma once

#include <string_view>

#include "script/compiler/code_emit.h"
#include "script/runtime/value_types.h"

class TCompiler;

// Texts of the checks.
constexpr std::uint16_t TextHandlerNotLogical = 22066;
constexpr std::uint16_t TextHandlerParameterCount = 22067;
constexpr std::uint16_t TextHandlerParameterKind = 22068;
constexpr std::uint16_t TextEventNotProcedure = 22305;
constexpr std::uint16_t TextEventParameterCount = 22306;
constexpr std::uint16_t TextNotBoundRoutineTail = 22339;
constexpr std::uint16_t TextEventParameterKind = 22340;
// The parameters of an event handler: the event's three texts.
constexpr int EventHandlerParameters = 3;

// The routine of the library, bound to objectType (0: a plain routine),
// answering a logical and taking one parameter by reference of
// parameterType. Errors are compile errors of the compiler.
bool CompileHandlerRoutineReference(TCompiler* compiler, CodeBytes& code, std::string_view library,
                                    ValueType objectType, ValueType parameterType, std::string_view routine);
// A plain procedure of the library with three texts by value.
bool CompileTextHandlerReference(TCompiler* compiler, CodeBytes& code, std::string_view library,
                                 std::string_view routine);
