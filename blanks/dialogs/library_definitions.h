// Where a library defines a routine or a variable: the lookups behind the
// links that open a library source at a definition. Both read the library's
// declarations; a library that does not read whole finds nothing.
#pragma once

#include <cstdint>
#include <string>

#include "blanks/dialogs/library_routine_chooser.h"

struct TLibraryVariableInfo {
  std::string Name;
  std::uint16_t Line = 0;  // from 1
};

// The routine whose name equals the given one exactly.
bool FindLibraryRoutine(const std::string& library, const std::string& routine, TLibraryRoutineInfo& info);
bool FindLibraryVariable(const std::string& library, const std::string& variable, TLibraryVariableInfo& info);

// The options of going to a definition: both routine kinds, no filter.
inline constexpr std::uint32_t kDefinitionRoutines = kRoutinesResultColumn | (1u << 24) | (3u << 25);
