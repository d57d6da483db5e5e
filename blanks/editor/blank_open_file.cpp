// Opening another file into the blank (command 24330): a Windows blank's
// contents under this blank's header, a DOS blank converted into a new blank
// beside this one, or a text file's lines; and the import of DOS blanks into
// a section, each written as a new blank.
#include <windows.h>

#include <cstdio>

#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/formulae_window.h"
#include "blanks/editor/blank_open_file.h"
#include "blanks/model/blank_neighbours.h"
#include "blanks/model/blank_texts.h"
#include "core/buf_file_stream.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/folder_chooser.h"
#include "ui/waiter.h"

namespace {

constexpr std::uint16_t kTextDosBlanks = 10103, kTextDosMask = 10104, kTextWindowsBlanks = 10105,
                        kTextWindowsMask = 10106, kTextTextFiles = 10107, kTextTextMask = 10108,
                        kTextPictureMask = 10324;
constexpr std::uint16_t kTextTemporarySection = 10015;  // "Временный раздел"
constexpr std::uint16_t kTextArchiveExtension = 10017;  // "BAR"
constexpr std::uint16_t kTextDosImportTitle = 10366;    // "Импорт бланков DOS..."
constexpr std::uint16_t kTextDosImportCount = 10367;    // "Количество преобразованных бланков DOS: %d"

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

// Each text is closed by its own nul, and the string's terminator supplies the second nul that
// ends a dialog filter. The ids must therefore come in pairs, description before pattern.
std::string FilterText(std::initializer_list<std::uint16_t> ids)
{
    std::string filter;
    for (std::uint16_t id : ids)
        filter += Text(id) + '\0';
    return filter;
}

// Expects a name already in upper case; only the mask is raised here. The mask loses its first
// character, so "*.abc" becomes ".ABC", and a 12-character name is compared from position 8.
bool HasExtensionOf(const std::string& upperName, std::uint16_t maskId)
{
    const std::string mask = Text(maskId);  // "*.ext"
    const ShortStr upperMask = UpperShort(ShortStr(mask.size() > 1 ? mask.substr(1) : mask));
    const std::string extension(upperMask.View());
    return upperName.size() >= extension.size() &&
           upperName.compare(upperName.size() - extension.size(), extension.size(), extension) == 0;
}

// A hook that is not set counts as a failed exchange.
bool RunExchange(TBlankEditor& editor, const std::string& fileName, std::uint16_t mode, int format)
{
    return BlankEditorHooks.RunTextExchange &&
           BlankEditorHooks.RunTextExchange(editor, fileName, mode, format, TExchangeOptions{});
}

}  // namespace

// The first matching mask decides, and a name that matches none is ofOther.
int ClassifyOpenFile(const std::string& fileName)
{
    const std::string upper(UpperShort(ShortStr(fileName)).View());
    if (HasExtensionOf(upper, kTextWindowsMask))
        return ofWindowsBlank;
    if (HasExtensionOf(upper, kTextDosMask))
        return ofDosBlank;
    if (HasExtensionOf(upper, kTextTextMask))
        return ofText;
    if (HasExtensionOf(upper, kTextPictureMask))
        return ofPicture;
    return ofOther;
}

void TBlankEditor::OpenFile()
{
    int index = 1;
    const std::string chosen = ChooseBlankFile(
        true, "",
        FilterText({kTextWindowsBlanks, kTextWindowsMask, kTextDosBlanks, kTextDosMask, kTextTextFiles, kTextTextMask,
                    kTextAllFiles, kTextAllPattern}),
        false, index, HWnd, false);
    if (!chosen.empty())
        OpenFileNamed(chosen);
}

// Works in a fixed order: let go of the element and the formulae window, choose the format, run
// the exchange, then rebuild the editor's state and save. When Save As or the exchange fails, the
// selection is already gone and the formulae window already closed.
bool TBlankEditor::OpenFileNamed(const std::string& chosen)
{
    // No element stays selected over a document that is replaced; the
    // formulae window's text goes first.
    if (CurrentElement && HWnd)
        LeaveElement(CaretColumn, CaretLine);
    CurrentElement = nullptr;
    if (HWnd)
        RemoveSelection();
    if (FormulaeWindow) {
        // The text must be taken back while the window object still exists; reset destroys it.
        TakeBackFormulae();
        FormulaeWindow->Close();
        FormulaeWindow.reset();
    }
    // Stays in force for every kind without a case of its own below, so pictures and unknown
    // extensions are read like text files.
    int format = xfReadDos;
    switch (ClassifyOpenFile(chosen)) {
    case ofWindowsBlank: format = xfWindowsBlank; break;
    case ofDosBlank: format = xfDosBlank; break;
    default:
        // The text goes into a blank of another name; the old one stays.
        if (!SaveAs())
            return false;
        break;
    }
    if (!RunExchange(*this, chosen, FileModeReadWrite, format))
        return false;
    ResetMode();
    // Cleared again because the exchange may have replaced the elements, and a pointer to an old
    // one must not reach the calls below.
    CurrentElement = nullptr;
    ElementsChanged();
    UpdateCaption();
    SetModified(false);
    Save(false);
    UpdateScroller();
    if (HWnd)
        InvalidateRect(HWnd, nullptr, TRUE);
    // The old caret place may lie outside the new text, so the caret goes to the start.
    SetCaret(1, 1);
    return true;
}

// Uses an editor without a parent purely as a converter: the exchange fills its blank, the header
// is completed here, and Save writes the result. A failed exchange returns before anything is
// saved here.
bool ImportDosBlankFile(const std::string& dosFile, const std::string& section)
{
    TBlankEditor editor(nullptr, dosFile, true);
    editor.QuietLoad = true;
    if (!RunExchange(editor, dosFile, FileModeRead, xfDosBlank))
        return false;
    TBlankHeader& header = editor.Blank.Header;
    header.Part.SetText(section.empty() ? Text(kTextTemporarySection) : section);
    header.Title.SetText(NamePart(editor.FileName));
    // The archive is named after the blank: with the name part FORM1 and the extension BAR it
    // becomes FORM1.BAR.
    ShortStr archive;
    ForceFileExt(ShortStr(NamePart(editor.FileName)), LoadResString(kTextArchiveExtension), archive);
    header.Archive.SetText(archive.Str());
    // The header fields were set directly, so the change is flagged by hand before saving.
    editor.HeaderChanged = true;
    return editor.Save(true);
}

int ImportDosBlanks(const std::string& folder, const std::string& section)
{
    TWaiter* waiter = TWaiter::Create(10, ShortStr(), 0);
    int count = 0;
    WIN32_FIND_DATAA found{};
    // The search call already delivers the first match, hence the loop that tests at its end. The
    // mask is joined on as it is, which is why the folder must end in a backslash.
    HANDLE search = FindFirstFileA((folder + Text(kTextDosMask)).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Directories, hidden and system files are passed over without a conversion attempt. A
            // file that fails is just not counted, and the scan goes on.
            if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0 &&
                ImportDosBlankFile(folder + found.cFileName, section))
                ++count;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (waiter != nullptr)
        DisposeObject(waiter);
    return count;
}

int ImportDosBlankFiles(TWindowBase* owner, const std::string& section)
{
    std::string folder = BrowseForFolder(owner, LoadResString(kTextDosImportTitle), ShortStr(FirstBlankFolder())).Str();
    if (folder.empty())
        return 0;
    // A drive root such as "C:\" already ends in a backslash, while "C:\BLANKS" gets one added for
    // ImportDosBlanks.
    if (folder.back() != '\\')
        folder += '\\';
    const int count = ImportDosBlanks(folder, section);
    char text[256] = {};
    std::snprintf(text, sizeof text, Text(kTextDosImportCount).c_str(), count);
    ShowInfoBox(owner, text);
    return count;
}
