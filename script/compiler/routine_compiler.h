// Routine compilation: the body of one called library routine is read from
// its library file into a routine compiler and compiled into a compiled
// routine appended to the program holder; its number is its index there.
#pragma once

#include <cstdint>

class TCompiler;
class TProgramModule;
struct TRoutineSymbol;

constexpr std::uint16_t TextRoutineFailed = 22054;

bool CompileRoutine(TCompiler* compiler, TProgramModule* module, TRoutineSymbol* routine);
