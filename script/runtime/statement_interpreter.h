// The statement interpreter of compiled code: executes the statements of a
// run module's block front to back through its code offset (calls,
// assignments, conditionals, the four loops, select, object resets and
// increments) and answers one of the statement results, which loops and
// routines translate. Expressions and calls are the evaluator's.
// RunStatements runs the program module's main code and routine bodies from
// their decoded form (decoded_code.h), statement by statement where the
// decoder took it; RunStatement is always the byte code's.
#pragma once

#include <cstdint>

#include "script/runtime/run_module.h"

// Statement results.
enum : std::uint8_t {
    ResultFailed = 0,
    ResultDone = 1,
    ResultEnd = 2,
    ResultBreak = 3,
    ResultStop = 4,
    ResultReturnJump = 5,
    ResultContinue = 6,
};

// Texts of the interpreter.
constexpr std::uint16_t TextAssignmentType = 22081;
constexpr std::uint16_t TextObjectIntoUntyped = 22082;
constexpr std::uint16_t TextObjectCopyFailed = 22084;
constexpr std::uint16_t TextMalformedStatement = 22085;
constexpr std::uint16_t TextTypeNotAllowed = 22087;
constexpr std::uint16_t TextLoopVariableRefused = 22088;
constexpr std::uint16_t TextBadLoopKind = 22089;
constexpr std::uint16_t TextObjectResetFailed = 22090;
constexpr std::uint16_t TextBadIncrement = 22107;

// When not 0, the number of statements and loop passes left before the
// run is aborted as by the program-wide abort flag (batch checks of
// untrusted code; 0 = no limit).
extern std::uint64_t StatementLimit;

std::uint8_t RunStatement(TRunModule* run);
// From offset 0 until the block ends: 0 failed or 2 ended.
std::uint8_t RunStatements(TRunModule* run);
