/*
 * Turns a press of the field's button into a folder choice. The trimmed text, completed with the
 * base folder when it is relative, opens the chooser, and the answer replaces the text,
 * upper-cased and shortened when it lies below the base.
 */
#include "ui/folder_field.h"

#include "core/path_names.h"
#include "core/text_ops.h"
#include "ui/dialog.h"
#include "ui/folder_chooser.h"

namespace {


std::string Upper(const std::string& text) { return UpperShort(ShortStr(text)).Str(); }

}  // namespace

TFolderField::TFolderField(TDialog* dialog, int column, int line, int width, std::uint16_t limit,
                           const std::string& caption)
    : TInputField(dialog, column, line, width, 1, std::uint16_t(limit | ifDropButton))
{
    for (char c : caption)
        if (c != '&' && c != '~')
            Caption += c;
}

void TFolderField::SetBaseFolder(const std::string& folder)
{
    BaseFolder = Upper(folder);
    if (BaseFolder.empty() || BaseFolder.back() != '\\')
        BaseFolder += '\\';
}

std::string TFolderField::BrowseFrom(const std::string& start)
{
    const std::string from = IsRootedPath(start) ? start : BaseFolder + start;
    const ShortStr chosen = BrowseForFolder(Dialog, ShortStr(Caption), ShortStr(from));
    if (chosen.Length() == 0)
        return std::string();
    std::string folder = Upper(chosen.Str());
    if (!BaseFolder.empty() && folder.size() > BaseFolder.size() &&
        folder.compare(0, BaseFolder.size(), BaseFolder) == 0)
        folder = folder.substr(BaseFolder.size());
    return folder;
}

bool TFolderField::ButtonAction(ShortStr& text)
{
    const std::string folder = BrowseFrom(TrimShort(text).Str());
    // A cancelled choice leaves the text untouched.
    if (folder.empty())
        return false;
    text = ShortStr(folder);
    return true;
}
