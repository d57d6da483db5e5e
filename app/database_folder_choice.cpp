// The choice of a database folder: the plug-in's chooser, the refusal of a
// folder that holds a database when a new one is wanted, and the name a
// folder without one gets.
#include <windows.h>

#include "app/database_opening.h"
#include "app/env_plugin.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "ui/application_base.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/input_fields.h"

namespace {

// Picks the folder of a database and hands back the path of the LVW.DCF in it.
// ChooseDatabaseFolder keeps the process's current directory intact around
// ChooseDatabaseFolderRaw, which loops over the chooser until a folder is accepted or the chooser
// is cancelled. The name read from the chosen LVW.DCF decides the branch: a named folder is taken
// or refused, an unnamed one goes through the name dialog. The caller's path and read-only flag
// change only just before true is returned.
enum : uint16_t {
  kTextChooseFolder = 11009,
  kTextFolderHoldsDatabase = 11017,
  kTextNewDatabaseName = 11018,
  kTextChooseNewFolder = 11019,
  kTextDatabaseNameLabel = 11020,
};
constexpr int kNameLength = 40;

// One line for the database's name.
class TDatabaseNameDialog : public TDialog {
 public:
  TDatabaseNameDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      uint8_t barKind, ShortStr* name)
      : TDialog(parent, templateName, width, height, title, barKind), Name(name) {}
  bool BuildControls() override {
    Field = TInputField::CreatePlain(this, 2, 2, kNameLength);
    return Field && AddControlEx(Field, LoadResString(kTextDatabaseNameLabel).Str().c_str(), false, 0, false) &&
           AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override {
    Field->SetText(*Name);
    SetFocus(Field->HWnd);
  }
  // The text goes into the caller's string before the base class handles OK, while the field can
  // still be read.
  void Ok(TMessage& msg) override {
    *Name = Field->GetText();
    TDialog::Ok(msg);
  }

  // Not owned: the caller's string, which gives the initial text and takes the result, so it must
  // outlive the dialog.
  ShortStr* Name;
  TInputField* Field = nullptr;
};

// A dialog that could not be built counts as Cancel, and name then keeps its value.
bool AskDatabaseName(ShortStr& name) {
  const std::string title = LoadResString(kTextChooseNewFolder).Str();
  auto* dialog = TDialog::CreateBuilt<TDatabaseNameDialog>(nullptr, kNameLength + 4, 5, title.c_str(), bkBottom,
                                                           &name);
  return dialog && ExecDialogConfirmed(dialog, nullptr);
}

}  // namespace

bool ChooseDatabaseFolderRaw(bool newDatabase, ShortStr& path, bool& readOnly, ShortStr* unwrittenName) {
  ShortStr currentName;
  ReadDcfBaseName(path, currentName);
  ShortStr start;
  ExtractDirPart(path, start);
  for (;;) {
    char folder[MAX_PATH] = {};
    ShortStr bare;
    StripTrailingBackslash(start, bare);
    lstrcpynA(folder, bare.Str().c_str(), MAX_PATH);
    // Bit 0x01 asks for a new database and 0x02 for read-only work: an existing base opened
    // read-only gives 2.
    uint16_t flags = uint16_t((newDatabase ? 0x01 : 0) | (readOnly ? 0x02 : 0));
    if (!PluginSelectDatabaseFolder(MainWindowHandle(), flags, folder) || folder[0] == 0) return false;
    ShortStr chosen(folder);
    ShortStr withSlash;
    AddBackslash(chosen, withSlash);
    const ShortStr newPath = withSlash + "LVW.DCF";
    ShortStr chosenName;
    ReadDcfBaseName(newPath, chosenName);
    // A name in LVW.DCF is what marks a folder as holding a database.
    if (!chosenName.Empty()) {
      if (newDatabase) {
        ShortStr currentFolder;
        ExtractDirPart(path, currentFolder);
        ShowErrorBox(nullptr,
                     FormatShort2(LoadResString(kTextFolderHoldsDatabase), UpperShort(currentFolder), chosenName).View());
        // The next round starts at the refused folder, not at the original one.
        start = withSlash;
        continue;
      }
      path = newPath;
      if (!newDatabase) readOnly = (flags & 0x02) != 0;
      return true;
    }
    ShortStr name = currentName;
    // Cancel here leads back to the chooser; only Cancel there ends the choice.
    if (!AskDatabaseName(name)) {
      start = withSlash;
      continue;
    }
    name = TrimShort(name);
    // A name of blanks alone is empty after the trim and gets the default text.
    if (name.Empty()) name = LoadResString(kTextNewDatabaseName);
    if (unwrittenName) *unwrittenName = name;
    else IniWriteString(newPath, "Base", "Name", name);
    path = newPath;
    if (!newDatabase) readOnly = (flags & 0x02) != 0;
    return true;
  }
}

bool ChooseDatabaseFolder(ShortStr& path, bool newDatabase, bool& readOnly, ShortStr* unwrittenName) {
  char saved[MAX_PATH] = {};
  // The chooser may move the process's current directory, so it is put back on both outcomes.
  GetCurrentDirectoryA(MAX_PATH, saved);
  const bool chosen = ChooseDatabaseFolderRaw(newDatabase, path, readOnly, unwrittenName);
  SetCurrentDirectoryA(saved);
  return chosen;
}
