/*
 * Lets the user pick a menu entry's command from a dialog instead of typing it. The field's button
 * asks a callback for the entry's kind, and BrowseMenuCommand clears the choice and runs the
 * dialog that suits that kind. The picked command becomes the field's text, and a suggested
 * caption goes into the companion caption field if that is still blank. File dialogs run through a
 * replaceable function pointer. A cancelled dialog yields false, and neither field is then changed
 * here.
 */
#include "app/menu_command_field.h"

#include <cstdint>

#include "accounting/typical_operations.h"
#include "app/menu_files.h"
#include "app/typical_operation_runs.h"
#include "blanks/chooser/blank_select_dialog.h"
#include "blanks/dialogs/library_reference_choice.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"

namespace {

enum : uint16_t {
  kTextChooseBlank = 14887,
  kTextProgramTitle = 14936,
  kTextCompiledTitle = 14937,
  kTextCompiledFilter = 14938,
  kTextProgramFilter = 14939,
  kTextProgramExtension = 14940,
  kTextAllFiles = 14757,
};
constexpr int kBlankChoiceHelp = 4209;
constexpr size_t kCaptionLength = 30;

// Adapts RunFileDialog to the signature of MenuCommandFileChooser. The filter index starts at 1 on
// every call and is dropped afterwards, so the filter picked last time is not remembered.
bool RunMenuCommandFileDialog(TWindowBase* owner, const ShortStr& title, TStringNode* filters, int mode,
                              ShortStr& fileName) {
  int index = 1;
  return RunFileDialog(owner, title, filters, index, mode, fileName);
}

// Strips spaces only, not tabs. "  Cash " has its first other character at 2 and its last at 5, so
// 4 characters are taken. A text of nothing but spaces must return early, since there is no
// position to cut from.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool BrowseBlank(TWindowBase* owner, TMenuCommandChoice& choice) {
  TBlankChoice blank;
  if (!ChooseBlankInDialog(owner, LoadResString(kTextChooseBlank).Str(), kBlankChoiceHelp, blank)) return false;
  choice.Command = blank.FileName;
  choice.Caption = blank.Title;
  return true;
}

// The operation's full name; its last ":" level names the entry.
bool BrowseTypicalOperation(TWindowBase* owner, TMenuCommandChoice& choice) {
  const TTypicalOperation* operation = ChooseTypicalOperation(owner, std::string(), nullptr);
  if (operation == nullptr) return false;
  choice.Command = operation->Name;
  // For "Bank:Payment: Fee" the last colon precedes " Fee", which gives the caption "Fee", while
  // the command keeps the full name. A name without a colon leaves the caption empty, and the
  // caption field is then not touched.
  const size_t colon = operation->Name.rfind(':');
  if (colon != std::string::npos) choice.Caption = Trimmed(operation->Name.substr(colon + 1));
  return true;
}

// ["library"].routine
bool BrowseRoutine(TWindowBase* owner, TMenuCommandChoice& choice) {
  std::string reference, routine;
  if (!ChooseLibraryRoutineReference(owner, reference, routine)) return false;
  choice.Command = reference;
  choice.Caption = routine;
  return true;
}

bool BrowseFile(TWindowBase* owner, uint16_t title, TStringNode* filters, int mode, const ShortStr& start,
                ShortStr& chosen) {
  // The same variable carries the starting name or mask in and the answer out, so chosen means
  // something only when the result is true. An unset chooser and an empty name both count as a
  // cancelled dialog.
  chosen = start;
  return MenuCommandFileChooser && MenuCommandFileChooser(owner, LoadResString(title), filters, mode, chosen) &&
         !chosen.Empty();
}

// A compiled program, named below the compiled-program folder. As with a
// library source, the dialog also takes a name not yet compiled: the entry
// may name a program before it is built.
bool BrowseCompiledProgram(TWindowBase* owner, TMenuCommandChoice& choice) {
  ShortStr folder;
  GetCompiledProgramFolder(folder);
  // Each AddFileFilter call takes the chain built so far and returns the new one, so its result
  // has to be carried into the next call and then to the dialog.
  TStringNode* filters = AddFileFilter(LoadResString(kTextAllFiles), ShortStr("*"), nullptr);
  filters = AddFileFilter(LoadResString(kTextCompiledFilter), ShortStr("LVX"), filters);
  ShortStr start, chosen;
  // The dialog starts from a mask inside the program folder: the folder, a closing backslash, then
  // "*.LVX".
  AddBackslash(folder, start);
  start.Append("*.LVX");
  if (!BrowseFile(owner, kTextCompiledTitle, filters, fdOpenOrCreate, start, chosen)) return false;
  ShortStr relative;
  RelativePath(chosen, folder, relative);
  choice.Command = relative.Str();
  return true;
}

// A program to start, named below the current folder when it lies there.
bool BrowseCommandLine(TWindowBase* owner, TMenuCommandChoice& choice) {
  const ShortStr extension = LoadResString(kTextProgramExtension);
  TStringNode* filters = AddFileFilter(LoadResString(kTextAllFiles), ShortStr("*"), nullptr);
  filters = AddFileFilter(LoadResString(kTextProgramFilter), extension, filters);
  ShortStr chosen;
  // Unlike a compiled program, a program to start must already exist, and the dialog begins
  // without a folder or mask.
  if (!BrowseFile(owner, kTextProgramTitle, filters, fdOpenExisting, ShortStr(), chosen)) return false;
  ShortStr relative;
  RelativeToCurrentDir(chosen, relative);
  choice.Command = relative.Str();
  return true;
}

}  // namespace

// Can be pointed at another chooser. A replacement must read the starting name from fileName, put
// the chosen one there and return false on cancel.
bool (*MenuCommandFileChooser)(TWindowBase* owner, const ShortStr& title, TStringNode* filters, int mode,
                               ShortStr& fileName) = &RunMenuCommandFileDialog;

// Keep these kinds in step with the cases of BrowseMenuCommand: a kind listed only here would
// offer browsing that always yields false.
bool MenuKindBrowses(int kind) {
  switch (kind) {
    case kMenuOpenBlank:
    case kMenuOpenArchive:
    case kMenuTypicalOperation:
    case kMenuProgramByName:
    case kMenuSourceProgram:
    case kMenuCommandLine: return true;
    default: return false;
  }
}

bool BrowseMenuCommand(TWindowBase* owner, int kind, TMenuCommandChoice& choice) {
  // Cleared before the kind is looked at, so a cancelled dialog or a kind without one leaves no
  // command or caption from an earlier choice.
  choice = TMenuCommandChoice();
  switch (kind) {
    case kMenuOpenBlank:
    case kMenuOpenArchive: return BrowseBlank(owner, choice);
    case kMenuTypicalOperation: return BrowseTypicalOperation(owner, choice);
    case kMenuProgramByName: return BrowseRoutine(owner, choice);
    case kMenuSourceProgram: return BrowseCompiledProgram(owner, choice);
    case kMenuCommandLine: return BrowseCommandLine(owner, choice);
    default: return false;
  }
}

// The kind is kept as a callback, not a value, and is asked at each press of the button, so the
// field follows a kind changed while the dialog is open. The caption field may be null.
TMenuCommandField::TMenuCommandField(TDialog* dialog, int column, int line, int width, TInputField* caption,
                                     std::function<int()> kind)
    : TInputField(dialog, column, line, width, 1, uint16_t(0xFF | ifDropButton)), Caption(caption),
      Kind(std::move(kind)) {}

// Without a kind callback the button browses for a blank. The text is replaced only after a
// successful choice.
bool TMenuCommandField::ButtonAction(ShortStr& text) {
  TMenuCommandChoice choice;
  if (!BrowseMenuCommand(Dialog, Kind ? Kind() : kMenuOpenBlank, choice)) return false;
  text = ShortStr(choice.Command);
  // A caption already typed is kept; only a blank one is filled. The suggestion is cut to 30
  // characters, so a title of 35 loses its last 5.
  if (Caption && !choice.Caption.empty() && TrimShort(Caption->GetText()).Empty())
    Caption->SetText(ShortStr(choice.Caption.substr(0, kCaptionLength)));
  return true;
}
