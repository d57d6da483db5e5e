// The library editor's routine chooser.
#include "blanks/dialogs/library_routine_chooser.h"

#include "editors/routine_choice.h"

namespace {

bool ChooseWithDialog(TWindowBase* owner, const std::string& library, std::uint16_t nearLine,
                       std::uint16_t& routineLine)
{
    TLibraryRoutineInfo routine;
    const auto chooser = ChooseLibraryRoutine ? ChooseLibraryRoutine : &RunLibraryFunctionDialog;
    if (!chooser(owner, library, 0, routine, nearLine, ""))
        return false;
    routineLine = routine.Line;
    return true;
}

}  // namespace

RoutineLineChooser ChooseRoutineLine = &ChooseWithDialog;
