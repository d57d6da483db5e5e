// Opening typical-operations files in a window and by the open dialog.
#include "editors/typical_ops_opening.h"

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/found_file_entries.h"
#include "editors/source_opening.h"
#include "editors/textpane_binding.h"
#include "editors/typical_ops_editor.h"
#include "editors/typical_ops_kind.h"
#include "script/runtime/script_host.h"
#include "ui/file_dialogs.h"
#include "ui/window_base.h"

namespace {
// The go-to flag of a line's first column.
constexpr std::int32_t kGoToLine = 4;
}  // namespace

// The outside editor, when in use, takes over the whole request, its own search for an open window
// included. A null position is passed on as it is.
bool OpenTypicalOpsWindow(const std::string& path, const TTextPosition* position)
{
    if (UseOutsideEditor())
        return OpenTypicalOpsInOutsideEditor(path, position);
    if (HWND open = FindTextWindow(path)) {
        SendGoToPosition(open, position);
        return true;
    }
    HWND frame = CreateTextFrame(new TTypicalOperationsEditorFrame(TextWindowParent(), path));
    if (frame == nullptr)
        return false;
    PostGoToPosition(frame, position);
    return true;
}

bool OpenTypicalOpsWindowAtLine(const std::string& path, int line)
{
    // This position lives only until the function returns, so the pointer must not be kept beyond
    // the call.
    const TTextPosition at{1, line, kGoToLine};
    return OpenTypicalOpsWindow(path, line > 0 ? &at : nullptr);
}

// The answer tells whether a file was chosen; it does not depend on how the opening below goes.
bool OpenTypicalOpsFileByDialog(HWND owner)
{
    ShortStr folder;
    if (ScriptHost.TypicalOpsPath)
        ScriptHost.TypicalOpsPath(folder);
    std::string name = folder.Str();
    // A folder C:\DATA gives C:\DATA\*.TOP. An empty folder gets no backslash, which would
    // otherwise point the dialog at the root of the drive.
    if (!name.empty() && name.back() != '\\')
        name += '\\';
    name += "*.TOP";
    TStringNode* filters = AddFileFilter(LoadResString(kTextTypicalOpsFiles), ShortStr("TOP"), nullptr);
    int filter = 1;
    ShortStr chosen(name);
    TWindowBase* ownerObject = owner ? WindowObjectFromHandle(owner) : nullptr;
    if (!RunFileDialog(ownerObject, LoadResString(kTextOpenTypicalOps), filters, filter, fdOpenOrCreate, chosen))
        return false;
    ShortStr full;
    ExpandPath(chosen, full);
    OpenTypicalOperationsFile(UpperShort(full), 0);
    return true;
}
