// The document forms' services to the shell: the choosers.
#include "blanks/blank_services.h"

#include <windows.h>

#include "blanks/chooser/blank_chooser.h"
#include "blanks/viewer/viewer_host.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/service_pending.h"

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
void ChooseBlankListToOpen() { ShowServicePending(); }
