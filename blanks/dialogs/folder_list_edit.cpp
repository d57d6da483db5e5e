// The folder list field.
#include "blanks/dialogs/folder_list_edit.h"
#include "blanks/dialogs/string_list_dialog.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/path_names.h"
#include "core/text_ops.h"
#include "ui/dialog.h"

namespace {

constexpr std::uint16_t kTextCreateFolder = 22188;

std::string Trimmed(const std::string& text) { return TrimShort(ShortStr(text)).Str(); }



}  // namespace

bool EnsureFolders(TWindowBase* owner, const std::string& list, const std::string& base, bool ask)
{
    for (std::string item : SplitSemicolonList(list)) {
        // Trailing slashes go first, so "Pics\" is handled as "Pics"; an item made only of slashes
        // ends up empty and is skipped.
        while (!item.empty() && (item.back() == '\\' || item.back() == '/'))
            item.pop_back();
        if (item.empty())
            continue;
        // The base is joined without a separator, so it must end in one itself: "C:\Blanks\" and
        // "Pics" give "C:\Blanks\Pics".
        const std::string path = IsRootedPath(item) ? item : base + item;
        if (FolderExists(ShortStr(path)))
            continue;
        if (ask) {
            std::string question = LoadResString(kTextCreateFolder).Str();
            const std::size_t at = question.find("%s");
            if (at != std::string::npos)
                question.replace(at, 2, item);
            // A No ends the whole check at once; folders already created for earlier items stay on
            // disk.
            if (ShowMessageBox(owner, question, BoxQuestion | BoxYesNo) != IDYES)
                return false;
        }
        if (!CreateFolderPath(ShortStr(path), ShortStr(base)))
            return false;
    }
    return true;
}

TFolderListEdit::TFolderListEdit(TDialog* dialog, int column, int line, const std::string& caption)
    : TFolderField(dialog, column, line, 29, 0xFF, caption)
{
}

bool TFolderListEdit::ValidateText(ShortStr& text)
{
    if (!TInputField::ValidateText(text))
        return false;
    // The trimmed text goes back through the reference even when the folder check then fails.
    text = TrimShort(text);
    return EnsureFolders(Dialog, text.Str(), BaseFolder, true);
}

bool TFolderListEdit::ButtonAction(ShortStr& text)
{
    const std::string list = Trimmed(text.Str());
    const std::vector<std::string> items = SplitSemicolonList(list);
    const std::string folder = BrowseFrom(items.empty() ? std::string() : items.back());
    if (folder.empty())
        return false;
    // A final ";" asks for one more folder: "C:\A;" and a choice of "C:\B" give "C:\A;C:\B".
    // Without it the choice replaces the whole text, so "C:\A" becomes "C:\B".
    text = ShortStr(!list.empty() && list.back() == ';' ? list + folder : folder);
    return true;
}
