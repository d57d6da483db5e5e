// The library editor's way to a routine of its library: the routine
// chooser dialog, kept apart from the editor's headers (the chooser is a
// table dialog whose command names differ from the editor's).
#pragma once

#include <cstdint>
#include <string>

class TWindowBase;

// The routine chooser over the library, starting near a line; the header
// line of the chosen routine. Tests point it at their own.
using RoutineLineChooser = bool (*)(TWindowBase* owner, const std::string& library, std::uint16_t nearLine,
                                    std::uint16_t& routineLine);
extern RoutineLineChooser ChooseRoutineLine;
