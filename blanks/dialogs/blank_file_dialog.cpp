// The blank file dialog.
#include "blanks/dialogs/blank_file_dialog.h"

#include <algorithm>

#include "blanks/model/blank_neighbours.h"
#include "core/res_text.h"
#include "ui/file_dialogs.h"

namespace {

// Fills one OPENFILENAMEA request for both opening and saving, runs it through a replaceable
// function pointer and turns the outcome into a path. The name, filter, folder and title that the
// request points to are locals of the one function, so they stay alive for the whole run. Cancel,
// a failed dialog and a null runner all give an empty path, and filterIndex then keeps its old
// value.
enum : std::uint16_t {
    kTextOpenBlankFile = 10101,
    kTextSaveBlankFile = 10102,
};
constexpr int kNameLimit = 255;

bool RunWindowsDialog(OPENFILENAMEA& request, bool open)
{
    return open ? OpenFileDialog(request) : SaveFileDialog(request);
}

}  // namespace

BlankFileDialogRunner RunBlankFileDialog = &RunWindowsDialog;

std::string ChooseBlankFile(bool open, const std::string& initialName, const std::string& filter, bool archiveFolder,
                            int& filterIndex, HWND parent, bool overwritePrompt)
{
    char file[kNameLimit + 1] = {};
    // The array starts zero-filled and takes at most 255 characters, so the closing nul survives:
    // of a name with 300 characters the first 255 are shown.
    initialName.copy(file, std::min<size_t>(initialName.size(), kNameLimit));
    // The filter ends with two nuls whatever the caller gave.
    std::string filters = filter;
    filters.append(2, '\0');
    const std::string folder = archiveFolder ? FirstArchiveFolder() : FirstBlankFolder();
    const std::string title = LoadResString(open ? kTextOpenBlankFile : kTextSaveBlankFile).Str();
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = parent;
    request.lpstrFilter = filters.c_str();
    request.nFilterIndex = DWORD(std::max(filterIndex, 1));
    request.lpstrFile = file;
    request.nMaxFile = sizeof file;
    request.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    request.lpstrTitle = title.c_str();
    request.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (open)
        request.Flags |= OFN_FILEMUSTEXIST;
    else if (overwritePrompt)
        request.Flags |= OFN_OVERWRITEPROMPT;
    if (RunBlankFileDialog == nullptr || !RunBlankFileDialog(request, open))
        return {};
    filterIndex = std::max<int>(int(request.nFilterIndex), 1);
    return file;
}
