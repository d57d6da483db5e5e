// The document forms' services to the shell while the blanks are not built.
#include "blanks/blank_services.h"

#include "blanks/viewer/viewing_machine.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/service_pending.h"

void ChooseBlankToFill() { ShowServicePending(); }
void ChooseBlankToInstall() { ShowServicePending(); }
void ChooseBlankArchive()
{
    // In a filled blank the archive wanted is that blank's own: its F5
    // opens it (cells, buttons and check boxes pass the query on).
    const HWND focus = GetFocus();
    if (focus && SendMessageA(focus, kMsgCellForward, 0, 0) == kViewingMachineAnswer) {
        PostMessageA(focus, WM_KEYDOWN, VK_F5, 1);
        return;
    }
    ShowServicePending();
}
void ChooseBlankListToOpen() { ShowServicePending(); }
void ApplyDbfFolder() {}
// The open blank lists rebuild themselves on the broadcast.
void RefreshBlankLists() { BroadcastCommand(6678, 0); }

uint16_t BatchDefaultOptions() { return kBatchBaseOptions; }

void SplitBatchRequest(const ShortStr& request, uint16_t&, ShortStr& path) { path = TrimShort(request); }

void CompileBlanks(uint16_t) { ShowServicePending(); }
void CompileBlanks(uint16_t, const ShortStr&) { ShowServicePending(); }
void CompileTypicalOperations(uint16_t) { ShowServicePending(); }
void CompileTypicalOperations(uint16_t, const ShortStr&) { ShowServicePending(); }
void CompileSources(uint16_t) { ShowServicePending(); }
void CompileSources(uint16_t, const ShortStr&) { ShowServicePending(); }
void CompileAll(uint16_t) { ShowServicePending(); }
void SyncLibraries(uint16_t, const ShortStr&) { ShowServicePending(); }
void CreateCompiledLibraries(uint16_t, const ShortStr&) { ShowServicePending(); }
