// The value source inputs of the field parameters dialog.
#include "blanks/dialogs/source_name_field.h"

#include "blanks/dialogs/library_routine_chooser.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/script_library.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"

namespace {

constexpr std::uint16_t kTextChooseLibrary = 14889, kTextLibrarySources = 14755, kTextAllFiles = 14757;
// The chooser's kind word: bytes 4, 0, 201, 2, lowest first.
constexpr std::uint32_t kFunctionChooserKind = 0x02C90004;

bool RunLibraryFileDialog(TWindowBase* owner, std::string& path)
{
    TStringNode* filters = AddFileFilter(LoadResString(kTextAllFiles), ShortStr("*"), nullptr);
    filters = AddFileFilter(LoadResString(kTextLibrarySources), ShortStr("LVL"), filters);
    int index = 1;
    // The dialog works on this copy, so path changes only once a file has been chosen.
    ShortStr name(path);
    if (!RunFileDialog(owner, LoadResString(kTextChooseLibrary), filters, index, fdOpenExisting, name))
        return false;
    path = name.Str();
    return true;
}

}  // namespace

bool (*LibrarySourceFileChooser)(TWindowBase* owner, std::string& path) = &RunLibraryFileDialog;

bool AskLibraryFileName(TWindowBase* owner, ShortStr& text)
{
    ShortStr path;
    // An empty text is looked up as "*", so the dialog still gets a mask to start from.
    GetLibrarySourcePath(text.Empty() ? ShortStr("*") : text, path);
    std::string chosen = path.Str();
    // An unset chooser, a cancelled one and an empty choice all end here, before text is touched.
    if (!LibrarySourceFileChooser || !LibrarySourceFileChooser(owner, chosen) || chosen.empty())
        return false;
    ShortStr full, library;
    ExpandPath(ShortStr(chosen), full);
    GetLibraryRelativeName(UpperShort(full), library);
    text = library;
    return true;
}

// The low byte of the last argument is the limit of 255 characters; the drop button flag is or-ed
// into the same word.
TLibFileEdit::TLibFileEdit(TDialog* dialog, int column, int line, int width)
    : TInputField(dialog, column, line, width, 1, std::uint16_t(0xFF | ifDropButton))
{
}

bool TLibFileEdit::ButtonAction(ShortStr& text) { return AskLibraryFileName(Dialog, text); }

TSourceNameField::TSourceNameField(TDialog* dialog, int kind, int column, int line, int width)
    : TInputField(dialog, column, line, width, 1, std::uint16_t(0xFF | ifDropButton)), Kind(kind)
{
}

// The button does nothing until this is called with active set. The library field is kept as a
// plain pointer and read at each press of the function kind, so it must live as long as this field
// is used.
void TSourceNameField::SetSourcePicker(TInputField* libraryField, bool active, int resultType)
{
    LibraryField = libraryField;
    Active = active;
    ResultType = resultType;
}

bool TSourceNameField::ButtonAction(ShortStr& text)
{
    if (!Active)
        return false;
    if (Kind == skFile)
        return AskLibraryFileName(Dialog, text);
    if (!LibraryField)
        return false;
    const ShortStr library = LibraryField->GetText();
    if (library.Empty())
        return false;
    ShortStr path;
    GetLibrarySourcePath(library, path);
    static constexpr const char* kSignatures[] = {"S", "V", "D"};
    // The result type picks the signature: 1 gives "V" and 2 gives "D", while a value outside 0 to
    // 2, such as 3 or -1, falls back to "S".
    const char* signature = kSignatures[ResultType >= 0 && ResultType <= 2 ? ResultType : 0];
    TLibraryRoutineInfo info;
    if (!ChooseLibraryRoutine || !ChooseLibraryRoutine(Dialog, path.Str(), kFunctionChooserKind, info, 0, signature))
        return false;
    text = ShortStr(info.Name);
    return true;
}
