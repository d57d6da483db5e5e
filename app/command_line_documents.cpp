// The documents and window commands of the command line, carried out after
// the start-up: compile requests, blank verbs, export requests, the MDI
// arrangement, the link command and the quiet close. Requests whose
// subsystem is not part of this build (typical operations) answer with its
// notice.
#include <windows.h>

#include "app/accounting_app.h"
#include "app/batch_steps.h"
#include "app/blank_file_lookup.h"
#include "app/command_line_documents.h"
#include "app/command_switches.h"
#include "app/data_folders.h"
#include "app/link_command.h"
#include "app/menu_actions.h"
#include "app/main_window.h"
#include "app/script_programs.h"
#include "app/startup_sequence.h"
#include "blanks/blank_services.h"
#include "blanks/editor/blank_editor_openers.h"
#include "blanks/list/blank_list_xml.h"
#include "blanks/model/blank_xml_file.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/text_ops.h"
#include "ui/service_pending.h"

namespace {

// The MDI arrangement commands.
constexpr uint16_t kCmTileVertical = 24336;
constexpr uint16_t kCmTileHorizontal = 24337;
constexpr uint16_t kCmCascade = 24338;

bool HasWildcard(const ShortStr& path) {
  return path.View().find_first_of("*?") != std::string_view::npos;
}

// A request of any other kind is ignored without a message.
void RunExportRequest(const TExportRequest& request) {
  if (request.Kind == kExportBlankList)
    WriteBlankListXml(request.Value.Str());
  else if (request.Kind == kExportLibraryList)
    WriteLibraryList(request.Value, request.Name);
}

}  // namespace

// The file extension alone decides which compiler runs; a request with an empty path or another
// extension does nothing.
void RunCompileRequest(const ShortStr& request) {
  uint16_t options = kBatchCommandOptions;
  ShortStr path;
  SplitBatchRequest(request, options, path);
  if (path.Empty()) return;
  ShortStr extension;
  GetFileExt(path, extension);
  // Upper case makes "ops.top" and "OPS.TOP" take the same branch.
  extension = UpperShort(extension);
  if (extension == "BLW") {
    CompileBlanks(options, path);
  } else if (extension == "SRC") {
    // A pattern goes to the compiler of many files, a plain name to that of a single one.
    if (HasWildcard(path))
      CompileSources(options, path);
    else
      CompileOneSource(options, path);
  } else if (extension == "TOP") {
    // Only this kind is completed here: with the folder "C:\T", "ops.top" becomes "C:\T\ops.top".
    // The other kinds pass their path on as given.
    if (!IsAbsolutePath(path)) {
      ShortStr folder;
      GetTypicalOpsPath(folder);
      path = folder + "\\" + path.View();
    }
    if (HasWildcard(path))
      CompileTypicalOperations(options, path);
    else
      BatchCompileTopFile(options, path);
  }
}

// Verb 0 does nothing, and a verb not tested for below opens the blank.
void RunBlankVerb(const TBlankVerb& entry) {
  if (entry.Verb == 0) return;
  // Import comes before the search, since its file is XML and must not be looked up as a BLW
  // blank.
  if (entry.Verb == kVerbImport) {
    ImportBlankFromXml(entry.File.Str(), entry.Part.Str(), true);
    return;
  }
  ShortStr file;
  DefaultFileExt(entry.File, ShortStr("BLW"), file);
  ShortStr found;
  FindBlankFile(file, true, found);
  // A blank that is not found ends the verb silently, whichever verb it is.
  if (found.Empty()) return;
  if (entry.Verb == kVerbDumpAll) {
    ConvertBlankToXml(found.Str(), entry.Part.Str());
    return;
  }
  if (entry.Verb == kVerbDumpText) {
    ExportBlankToText(found.Str(), entry.Part.Str());
    return;
  }
  if (entry.Verb == kVerbEdit) {
    OpenBlankEditorWindow(found.Str());
    return;
  }
  // The name as given: the recent blanks keep it so.
  OpenBlankAction(BlankFileName(entry.File), false, false, true);
}

// Falls back to the name it was given, so a failed search does not yield an empty path.
std::string ResolveImportedBlank(const std::string& name) {
  ShortStr found;
  FindBlankFile(ShortStr(name), true, found);
  return found.Empty() ? name : found.Str();
}

void RunCommandLineDocuments(TAccountingApp& app) {
  const TSwitchBlock& block = CommandSwitches;
  // Compiling goes first, so that blank verbs and exports from the same command line work on its
  // results.
  for (const ShortStr& request : block.CompileRequests) RunCompileRequest(request);
  for (const TBlankVerb& verb : block.BlankVerbs) RunBlankVerb(verb);
  for (const TExportRequest& request : block.ExportRequests) RunExportRequest(request);
  HWND main = app.MainWindow ? app.MainWindow->HWnd : nullptr;
  if (block.WindowFlags && main) {
    // Only one arrangement is sent: vertical tiling wins over horizontal, and both win over
    // cascading.
    uint16_t command = 0;
    if (block.WindowFlags & kWindowTileVertical)
      command = kCmTileVertical;
    else if (block.WindowFlags & kWindowTileHorizontal)
      command = kCmTileHorizontal;
    else if (block.WindowFlags & kWindowCascade)
      command = kCmCascade;
    if (command) PostMessageA(main, WM_COMMAND, command, 0);
    // Independent of the arrangement and posted after it. The active child is determined now,
    // before the posted arrangement has been carried out.
    if (block.WindowFlags & kWindowMaximizeChild) {
      if (TMdiClientWindow* client = app.MdiClient())
        if (HWND active = client->ActiveChildHandle())
          PostMessageA(client->HWnd, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(active), 0);
    }
  }
  if (block.LinkGiven) RunLinkCommand(block.LinkCommand);
  // Closing comes last, because the requests above must have been run by then.
  if (block.Quit) app.RequestClose(kCloseQuietly);
}
