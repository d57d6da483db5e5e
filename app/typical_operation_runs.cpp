/*
 * Runs typical operations picked by name, in the chooser or for a new journal transaction. These
 * paths meet in RunTypicalOperation, which interprets a text-only block or loads its compiled
 * program, then runs the module under a dialog. The dialog must be gone before the stop block is
 * read, and the module is freed only after its state and stop block have been read. Stop and
 * repeat flags travel back to the chooser loop, which decides whether to run again, offer the list
 * again or finish.
 */
#include "app/typical_operation_runs.h"

#include <fstream>
#include <iterator>

#include "app/data_folders.h"
#include "app/recent_lists.h"
#include "app/script_programs.h"
#include "app/typical_op_binder.h"
#include "app/typical_op_run_modules.h"
#include "app/typical_operation_dialog.h"
#include "app/typical_operation_chooser.h"
#include "app/typical_operation_programs.h"
#include "editors/found_file_entries.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "script/builtins/environment_builtins.h"
#include "script/runtime/script_module.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/diagnostics_logs.h"
#include "ui/application_base.h"
#include "ui/window_base.h"

namespace {

constexpr std::uint16_t kTextOperationUnclosed = 14611, kTextNoEndLine = 14612;

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool NamedFileExists(const std::string& path) { return !path.empty() && FileExistsShort(ShortStr(path)); }


// The current folder, then the program folder.
bool FindNearby(const std::string& name, std::string& found) {
  // A relative name is tested against the process's current folder.
  if (NamedFileExists(name)) {
    char full[MAX_PATH] = {};
    // GetFullPathNameA returns the needed size when the buffer is too small, so a length of
    // MAX_PATH or more keeps the name as given.
    const DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    found = length > 0 && length < MAX_PATH ? std::string(full, length) : name;
    return true;
  }
  ShortStr inModule;
  if (FindInModulePath(ShortStr(name), inModule)) {
    found = inModule.Str();
    return true;
  }
  return false;
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Binary mode keeps TextPosition a true byte offset and leaves line ends to the line reader. A
// file that ends before LineCount lines gives false, with the lines read so far left in the
// vector.
bool ReadTypicalOperationLines(const TTypicalOperation& operation, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream file(operation.SourceFile, std::ios::binary);
  if (!file || !file.seekg(operation.TextPosition)) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t position = 0;
  std::string line;
  while (int(lines.size()) < operation.LineCount &&
         NextTypicalOperationsLine(bytes, position, TypicalOperationsAnsi(), line))
    lines.push_back(line);
  return int(lines.size()) == operation.LineCount;
}

bool RunTypicalOperation(TWindowBase* window, const TTypicalOperation* operation, bool& stop, bool& repeat) {
  // Both are cleared first so that the early returns leave them defined.
  stop = repeat = false;
  if (operation == nullptr) return false;
  if (operation->Unclosed) {
    ShowErrorBox(window, LoadResString(kTextOperationUnclosed).Str() + "\r\"" + operation->Name + "\"\r" +
                             LoadResString(kTextNoEndLine).Str());
    return false;
  }
  // A block with a program file runs from its compiled program, compiled
  // first when the ".TOP" file is as new; the rest interprets the block.
  TLoadedTypicalOp program(nullptr, [](TCompiledProgram* held) { DisposeObject(held); });
  // An interpreted module is owned by this function, a compiled one by program, hence the two ways
  // of freeing at the end.
  TScriptContext* module = nullptr;
  if (operation->TextOnly) {
    module = CreateTypicalOpRun(kTypicalOpInterpret, *operation);
  } else if (PrepareTypicalOperationProgram(*operation)) {
    program = LoadTypicalOperationProgram(*operation);
    module = program ? program->Module : nullptr;
  }
  if (module == nullptr) return false;
  // Taken before the dialog exists, since creating it can move the focus.
  HWND focused = GetFocus();
  TTypicalOperationDialog* dialog =
      TTypicalOperationDialog::Create(window, operation->HelpRef, operation->SourceFile, module);
  // Without a dialog the module still runs, owned by the caller's window, but stop is reported
  // afterwards.
  const bool dialogFailed = dialog == nullptr;
  SetRunOwner(module, dialog ? static_cast<TWindowBase*>(dialog) : window);
  // A second-kind operation run inside another operation's dialog leaves
  // that dialog waiting; a first-kind one ends the wait.
  const bool outerWaiting = TypicalOpModalLoop;
  TypicalOpModalLoop = false;
  TRunLogRecord record;
  if (program)
    WriteRunLogStart(RunKindDocument, ShortStr(operation->Name), ShortStr(operation->SourceFile), record);
  TRunState* state = GetRunState(module);
  // A missing block means no stop request; otherwise its first byte decides.
  auto stopRequested = [&] {
    const std::uint8_t* block = GetStopBlock(module);
    return block != nullptr && block[0] != 0;
  };
  bool ok = RunModule(module);
  // The first run is unconditional; further ones need a dialog mode, a request to run again,
  // success so far and no stop.
  while (ok && state != nullptr && !stopRequested() && state->DialogMode != 0 && state->RunAgain != 0)
    ok = RunModule(module);
  // Copied now because the state belongs to the module, which is freed below.
  repeat = state != nullptr && state->Repeat != 0;
  if (program) {
    WriteRunLogFinish(record);
    if (!ok) ShowRunFailureBox();
  }
  // Enabled before the dialog goes; Windows could otherwise activate another program's window, as
  // a disabled one cannot take over.
  if (HWND main = MainWindowHandle()) EnableWindow(main, TRUE);
  if (dialog) {
    dialog->Closing = true;
    DisposeObject(dialog);
  }
  const std::uint8_t* block = GetStopBlock(module);
  stop = dialogFailed || (block != nullptr && block[0] != 0);
  TypicalOpCompleted = block == nullptr || block[0] == 0;
  if (operation->Kind == 1) TypicalOpModalLoop = outerWaiting;
  // A loaded program's module belongs to its holder.
  if (program)
    program.reset();
  else
    DisposeObject(module);
  // The run may have destroyed the window that had the focus.
  if (focused && IsWindow(focused)) SetFocus(focused);
  return ok;
}

// Only the name part is checked for a dot, so "v1.2\SALES" still becomes "v1.2\SALES.TOP". The
// last fallback is returned without an existing file behind it.
std::string TypicalOperationFileOfGroup(const std::string& file) {
  std::string name = file;
  const std::string part = NamePart(name);
  if (part.find('.') == std::string::npos) name += ".TOP";
  if (NamedFileExists(name)) return name;
  if (!IsRootedPath(name)) {
    ShortStr folder;
    GetTypicalOpsPath(folder);
    std::string under = folder.Str();
    if (!under.empty() && under.back() != '\\') under += '\\';
    if (NamedFileExists(under + name)) return under + name;
  }
  std::string found;
  // Any folder in the name is dropped for this search.
  if (FindNearby(NamePart(name), found)) return found;
  if (FindNearby("LV.TOP", found)) return found;
  return "LV.TOP";
}

// "Sale <Shop,2> cash" loads the file found for "Shop" and looks up "Sale cash"; text after the
// comma is ignored. An empty "<>" is no group and stays in the name.
bool RunTypicalOperationByName(TWindowBase* window, const std::string& text, bool remember) {
  std::string name(Trim(text));
  std::unique_ptr<TTypicalOperationList> own;
  const std::size_t open = name.find('<');
  const std::size_t close = open == std::string::npos ? open : name.find('>', open + 1);
  if (close != std::string::npos && close > open + 1) {
    const std::string group = name.substr(open + 1, close - open - 1);
    const std::string file(Trim(std::string_view(group).substr(0, group.find(','))));
    name = std::string(Trim(std::string_view(name).substr(0, open))) + std::string(name.substr(close + 1));
    name = std::string(Trim(name));
    own = std::make_unique<TTypicalOperationList>();
    LoadTypicalOperationsFile(*own, TypicalOperationFileOfGroup(file), kTopBothKinds);
  }
  // The operation points into this list, so own has to live until the run returns.
  const TTypicalOperationList* list = own ? own.get() : TypicalOperations();
  const TTypicalOperation* operation = list ? list->Find(name) : nullptr;
  if (operation == nullptr) return false;
  // Stored before the run, so a failing one is remembered too, with its group text.
  if (remember && operation->Kind == 0) AddRecentTypicalOperation(std::string(Trim(text)));
  bool stop = false, repeat = false;
  return RunTypicalOperation(window, operation, stop, repeat);
}

namespace {
// Keeps the last chosen text between calls, as the start row when the caller gives no name.
std::string LastTypicalOperationName;
}  // namespace

bool ChooseAndRunTypicalOperation(TWindowBase* window, const std::string& name, bool offerPlain, bool& cancelled,
                                  bool& failed) {
  cancelled = failed = false;
  const TTypicalOperationList* list = TypicalOperations();
  // Without operations there is nothing to choose.
  if (list == nullptr || list->Count() == 0) return false;
  TTypicalOperationChoice choice;
  choice.List = list;
  choice.KindMask = kTopFirstKind;
  choice.OfferPlain = offerPlain;
  choice.StartName = name.empty() ? LastTypicalOperationName : name;
  for (;;) {
    const int result = ChooseTypicalOperationRow(window, choice);
    if (result == IDCANCEL) cancelled = true;
    // A result other than OK or cancel returns false with both flags clear, which the journal
    // takes as a plain transaction.
    const TTypicalOperation* operation = result == IDOK ? list->At(choice.Index) : nullptr;
    if (operation == nullptr) return false;
    // Set before the run, so a stopped or failed operation is still the next start row.
    LastTypicalOperationName = choice.Text;
    choice.StartName = choice.Text;
    bool stop = false, repeat = false;
    do {
      if (!RunTypicalOperation(window, operation, stop, repeat)) {
        failed = true;
        return false;
      }
    } while (!stop && repeat);
    // A stop leads back to the chooser; only a run that ended without one enters the recent list.
    if (!stop) {
      AddRecentTypicalOperation(operation->Name);
      return true;
    }
  }
}

bool AddTransactionByTypicalOperation(TWindowBase* window, bool& cancelled) {
  bool failed = false;
  // A failure counts as handled, so no plain transaction follows it.
  return ChooseAndRunTypicalOperation(window, std::string(), true, cancelled, failed) || failed;
}

// The returned pointer belongs to the list and is valid only as long as the list is.
const TTypicalOperation* ChooseTypicalOperation(TWindowBase* window, const std::string& path,
                                                const TTypicalOperationList* list) {
  TTypicalOperationChoice choice;
  choice.List = list ? list : TypicalOperations();
  choice.SourceFilter = path;
  if (choice.List == nullptr || ChooseTypicalOperationRow(window, choice) != IDOK) return nullptr;
  return choice.List->At(choice.Index);
}

bool OpenTypicalOperationText(TWindowBase* window) {
  const TTypicalOperation* operation = ChooseTypicalOperation(window, std::string(), nullptr);
  if (operation == nullptr) return false;
  OpenTypicalOperationsFile(ShortStr(operation->SourceFile), operation->FirstLine);
  return true;
}
