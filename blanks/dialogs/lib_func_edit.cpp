// The library routine field.
#include "blanks/dialogs/lib_func_edit.h"

#include "blanks/dialogs/library_routine_chooser.h"
#include "ui/dialog.h"

// The low byte carries the 255 character limit, and the drop button flag is combined into the same
// argument.
TLibFuncEdit::TLibFuncEdit(TDialog* dialog, int column, int line, int width)
    : TInputField(dialog, column, line, width, 1, std::uint16_t(0xFF | ifDropButton))
{
}

void TLibFuncEdit::SetFunction(std::uint32_t options, const std::string& pattern)
{
    RoutineOptions = options;
    Pattern = pattern;
}

void TLibFuncEdit::SetLibrary(const std::string& library) { Library = library; }

bool TLibFuncEdit::ButtonAction(ShortStr& text)
{
    TLibraryRoutineInfo info;
    // With no chooser bound, or after a cancel, the text stays as it was; a choice replaces all of
    // it.
    if (ChooseLibraryRoutine == nullptr || !ChooseLibraryRoutine(Dialog, Library, RoutineOptions, info, 0, Pattern))
        return false;
    text = ShortStr(info.Name);
    return true;
}
