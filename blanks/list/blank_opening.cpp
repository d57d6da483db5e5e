// Opening blanks in the editor, the viewer or the archive window.
#include "blanks/list/blank_opening.h"

#include <windows.h>

#include "blanks/archive_window/archive_viewer_link.h"
#include "blanks/editor/blank_editor_openers.h"
#include "blanks/list/blank_list_hooks.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/path_names.h"
#include "core/text_ops.h"
#include "script/runtime/app_hooks.h"
#include "ui/application_base.h"
#include "ui/message_pumps.h"

namespace {

constexpr WPARAM kCmRecalculate = 50011;

}  // namespace

HWND ActivateOpenViewer(const std::string& path)
{
    TWindowBase* client = Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
    if (client == nullptr || client->HWnd == nullptr)
        return nullptr;
    // Both sides are expanded and compared without case, so a relative and a full spelling of the
    // same file match.
    const std::string wanted = ExpandedPath(path);
    // Walks the direct children of the MDI client from the top of the z-order; children that are
    // no viewer give null and are passed over.
    for (HWND child = GetWindow(client->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        TViewingMachine* viewer = ViewingMachineOfWindow(child);
        if (viewer == nullptr || CompareShortNoCase(ShortStr(ExpandedPath(viewer->FileName)), ShortStr(wanted)) != 0)
            continue;
        // Restored before it is activated, otherwise the viewer would come forward still
        // minimized.
        if (IsIconic(child))
            ShowWindow(child, SW_RESTORE);
        SendMessageA(client->HWnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        return child;
    }
    return nullptr;
}

namespace {

// A viewer for filling, or the open one; true when a window is there.
bool OpenForFilling(const std::string& path, bool calculateAtOnce)
{
    if (HWND open = ActivateOpenViewer(path)) {
        // Posted, not sent: the recalculation runs from the message loop after this call has
        // returned. The new viewer below gets the same wish as an argument instead.
        if (calculateAtOnce)
            PostMessageA(open, WM_COMMAND, kCmRecalculate, 0);
        return true;
    }
    TWindowBase* client = Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
    return CreateForViewing(client, calculateAtOnce, path) != nullptr;
}

// The archive file as the archive folders give it (it need not exist).
bool OpenArchiveWindow(const std::string& blankPath, const std::string& archiveName)
{
    const std::string archive =
        BlankListHooks.FindArchiveFile ? BlankListHooks.FindArchiveFile(archiveName, false) : archiveName;
    // An empty lookup result means there is nothing to open and counts as failure.
    return !archive.empty() && OpenArchiveFrameOf(archive, blankPath);
}

// Doubles the quotes inside the text, so a"b becomes "a""b" and stays one string literal for the
// script.
std::string QuotedForScript(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

}  // namespace

bool BlankOpenHookAllows(const std::string& path)
{
    TAppHookEntry* entry = GetAppHookEntry(HookLaunchFilter);
    if (entry == nullptr)
        return true;
    return CallAppHookWithText(nullptr, entry, ShortStr(QuotedForScript(path)));
}

bool OpenBlankByMode(const TBlankListItem& item, int mode)
{
    const std::string path = item.Path();
    // Asked once before the mode is looked at, so a refusal by the hook holds for editing, filling
    // and the archive alike.
    if (!BlankOpenHookAllows(path))
        return false;
    if (mode == kOpenBlankEdit)
        return OpenBlankEditorWindow(path) != nullptr;
    const std::string archive = item.Header.Archive.Text();
    // A blank whose header names no archive file falls through to the filling viewer, even when
    // the archive was asked for.
    if (mode == kOpenBlankArchive && !archive.empty())
        return OpenArchiveWindow(path, archive);
    if (!OpenForFilling(path, false))
        return false;
    // Reached only after a viewer was opened or brought forward; the edit and archive branches
    // have returned by now and leave the recent list alone.
    if (BlankListHooks.AddRecentBlank)
        BlankListHooks.AddRecentBlank(item.Title, path);
    return true;
}

bool OpenBlankFile(const std::string& name, bool archive, bool calculateAtOnce, bool& refused, bool addToRecent,
                   bool* found)
{
    // Both answers are set before the first return, so the caller can tell the failures apart:
    // found false means no such file, refused true means the hook said no, and found true without
    // refused means that opening itself failed.
    refused = false;
    if (found)
        *found = false;
    const std::string path = BlankListHooks.FindBlankFile ? BlankListHooks.FindBlankFile(name, true) : name;
    if (path.empty())
        return false;
    if (found)
        *found = true;
    if (!BlankOpenHookAllows(path)) {
        refused = true;
        return false;
    }
    bool opened = false;
    if (archive) {
        auto item = ReadBlankListItem(path);
        if (!item)
            return false;
        // The flag is taken over for the next step: with no archive named in the header it turns
        // false, and the blank is opened for filling below.
        archive = !item->Header.Archive.Text().empty();
        if (archive)
            opened = OpenArchiveWindow(path, item->Header.Archive.Text());
    }
    if (!archive) {
        opened = OpenForFilling(path, calculateAtOnce);
        DrainMessagesBusy();
    }
    if (addToRecent)
        AddBlankToRecent(path);
    return opened;
}

void AddBlankToRecent(const std::string& path)
{
    // The file is read again just for its title; a blank that cannot be read is not entered.
    auto item = ReadBlankListItem(path);
    if (item && BlankListHooks.AddRecentBlank)
        BlankListHooks.AddRecentBlank(item->Title, path);
}

bool FireViewerEvent(HWND window, const std::string& event)
{
    TViewingMachine* viewer = ViewingMachineOfWindow(window);
    // Second try for a handle the first lookup does not resolve; the cast gives null when the
    // window object is of another class.
    if (viewer == nullptr && window != nullptr)
        viewer = dynamic_cast<TViewingMachine*>(WindowObjectFromHandle(window));
    return viewer != nullptr && viewer->FireEvent(event, std::string(), std::string());
}
