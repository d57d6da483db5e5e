// The document forms' services to the shell: the choosers.
#include "blanks/blank_services.h"

#include <windows.h>

#include "blanks/chooser/blank_chooser.h"
#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/list/blank_opening.h"
#include "blanks/model/blank_texts.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "blanks/viewer/viewer_host.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"

void ChooseBlankToFill() { OpenBlankChooser(kChooserView); }
void ChooseBlankToInstall() { OpenBlankChooser(kChooserEdit); }

void ChooseBlankArchive()
{
    // In a filled blank the archive wanted is that blank's own: its F5
    // opens it (cells, buttons and check boxes pass the query on).
    constexpr LRESULT kViewingMachineAnswer = 666;
    if (HWND focus = GetFocus(); focus && SendMessageA(focus, kMsgCellForward, 0, 0) == kViewingMachineAnswer) {
        PostMessageA(focus, WM_KEYDOWN, VK_F5, 1);
        return;
    }
    OpenBlankChooser(kChooserArchive);
}
namespace {

constexpr std::uint16_t kTextWindowsBlanks = 10105;  // "Бланки под Windows"

std::string BlankFileFilter()
{
    std::string filter;
    for (std::uint16_t id : {kTextWindowsBlanks, kTextBlankPattern, kTextAllFiles, kTextAllPattern})
        filter += LoadResString(id).Str() + '\0';
    return filter;
}

}  // namespace

void ChooseBlankListToOpen()
{
    int index = 1;
    const std::string chosen = ChooseBlankFile(true, "", BlankFileFilter(), false, index, GetActiveWindow(), false);
    if (!chosen.empty())
        OpenBlankFileInEditor(chosen);
}

bool OpenBlankFileInEditor(const std::string& path)
{
    const std::unique_ptr<TBlankListItem> item = ReadBlankListItem(path);
    if (item && OpenBlankByMode(*item, kOpenBlankEdit))
        return true;
    // A file that is no blank is said so; a refusing open hook says nothing.
    if (!item)
        ShowMessageBox(nullptr, LoadResString(kTextBadBlankFormat).Str() + "\n" + path, BoxError | BoxOk);
    return false;
}
