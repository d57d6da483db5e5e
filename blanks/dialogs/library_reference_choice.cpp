/*
 * Asks for a library and then for one of its routines, and builds the text that refers to that
 * routine. Both results are written only after both choices succeed, so a cancel leaves the
 * caller's strings untouched.
 */
#include "blanks/dialogs/library_reference_choice.h"

#include <cstdint>

#include "blanks/dialogs/library_routine_chooser.h"
#include "blanks/dialogs/source_name_field.h"
#include "core/short_str.h"
#include "script/compiler/script_library.h"

std::uint32_t LibraryReferenceOptions() { return kRoutinesNoKind9 | kRoutinesResultColumn | (3u << 25); }

bool ChooseLibraryRoutineReference(TWindowBase* owner, std::string& reference, std::string& routine)
{
    ShortStr library;
    if (!AskLibraryFileName(owner, library) || library.Empty())
        return false;
    ShortStr path;
    GetLibrarySourcePath(library, path);
    TLibraryRoutineInfo info;
    if (ChooseLibraryRoutine == nullptr ||
        !ChooseLibraryRoutine(owner, path.Str(), LibraryReferenceOptions(), info, 0, std::string()) ||
        info.Name.empty())
        return false;
    // The name is cut to 31 characters before the reference is built, so both results carry the
    // same name. Library LIB and routine Calc give ["LIB"].Calc.
    routine = info.Name.substr(0, 31);
    reference = "[\"" + library.Str() + "\"]." + routine;
    return true;
}
