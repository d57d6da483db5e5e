// Choosing a library routine to call: a library file, then one of its plain
// routines; the answer is the call text ["LIB"].routine.
#pragma once

#include <cstdint>
#include <string>

class TWindowBase;

// The options of the routine chooser for a typed library reference.
std::uint32_t LibraryReferenceOptions();

// True when both were chosen; routine holds at most 31 characters.
bool ChooseLibraryRoutineReference(TWindowBase* owner, std::string& reference, std::string& routine);
