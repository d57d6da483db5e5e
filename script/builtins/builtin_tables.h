// The registry of the script built-ins: tables A (functions) and B
// (procedures) filled at start-up from the fixed lists of function ids,
// name texts, argument forms, result types and kinds, and released at the
// stop. Function ids and form ids are written into compiled programs and
// must keep their values.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/compiler/builtin_descriptors.h"

// Table A: the descriptor goes into the name list (a name already there
// keeps its first descriptor) and into slot id of the id array; false when
// the descriptor cannot be made or the slot is outside or taken.
bool RegisterBuiltin(std::string_view name, FunctionBody body, int formId, ValueType resultType,
                     std::uint16_t functionId, std::uint16_t kind);
bool RegisterFunction(std::string_view name, FunctionBody body, int formId, ValueType resultType,
                      std::uint16_t functionId);
bool RegisterConstFunction(std::string_view name, FunctionBody body, int formId, ValueType resultType,
                           std::uint16_t functionId);
bool RegisterProcedure(std::string_view name, ProcedureBody body, int formId, std::uint16_t functionId);

bool RegisterFunctions();
bool RegisterProcedures();
bool ReleaseFunctions();
bool ReleaseProcedures();

// The chart object's insertion function (id 201); registered with its name
// and no body until the chart joins and sets this.
extern bool (*RegisterChartFunction)();
constexpr std::uint16_t ChartFunctionId = 201;
constexpr std::uint16_t TextChartFunctionName = 10295;

// Registers the forms, the method forms and both tables, stopping at the
// first failure; true when all of them were registered.
bool BuiltinsInit();
bool BuiltinsDone();
bool BuiltinsRegistered();

// How many entries the fixed lists hold.
int FunctionTableSize();
int ProcedureTableSize();
