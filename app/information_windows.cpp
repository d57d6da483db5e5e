/*
 * Shows facts about the database and about the system in two windows that share one dialog class.
 * Each show function collects its values as text into blocks of captioned lines and hands them to
 * RunInfoWindow, which creates a TInfoWindow and runs it. The dialog lays out a frame for each
 * block and a label and field for each line, so a new fact needs only a new line in a block.
 * Values are gathered before the dialog exists and are not read again while it is open. Two
 * globals let other code inspect the finished window and ask for the user list of a local
 * database.
 */
#include "app/information_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/requisites.h"
#include "accounting/typical_operations.h"
#include "app/data_folders.h"
#include "app/engine_check.h"
#include "app/env_sys_info.h"
#include "app/shell_options.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/day_number.h"
#include "core/res_text.h"
#include "db/engine/bde_session.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"

namespace {

constexpr uint16_t kCommandEngineCheck = 302;
constexpr int kValueColumn = 26;
constexpr int kValueLength = 42;
// A folder with its volume's facts.
constexpr int kFolderLength = 80;

std::string Text(uint16_t id) { return LoadResString(id).Str(); }

std::string Number(int64_t value) { return std::to_string(value); }

std::string SysInfo(int code, const std::string& text = {}) { return PluginSysInfo(code, ShortStr(text)).Str(); }

// The locale's texts of these lines are the table names scripts read in
// the system list, so the window has captions of its own.
enum : uint16_t {
  kTextAccountsCaption = 9136,
  kTextTransactionsCaption = 9137,
  kTextPostingsCaption = 9138,
};

// One caption and its value on a line of the grid.
struct TInfoLine {
  // The lines are written as brace lists in this field order, so moving a field changes what those
  // lists mean. When Choices has entries, Value and Length no longer shape the field, though
  // Length still counts towards the frame width.
  uint16_t Caption;
  std::string Value;
  int Length = kValueLength;
  // Shown as a drop-down list instead of the value when not empty.
  std::vector<std::string> Choices = {};
};

// The texts as a list of nodes in their order.
TStringNode* StringList(const std::vector<std::string>& texts) {
  TListNode* list = nullptr;
  // Each new node is put in front of the list so far, so the texts are walked from the last to the
  // first: for A, B the node B is made first and A is then linked before it.
  for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
    TListNode* next = NewStringNode(ShortStr(*text), list);
    if (!next) {
      // Out of memory halfway, the nodes already made are freed and null is returned, which makes
      // BuildControls fail.
      ListFreeAll(list);
      return nullptr;
    }
    list = next;
  }
  return static_cast<TStringNode*>(list);
}

// A frame caption over the lines that follow it.
struct TInfoBlock {
  std::string Caption;
  std::vector<TInfoLine> Lines;
};

class TInfoWindow : public TDialog {
 public:
  TInfoWindow(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
              uint8_t barKind, std::vector<TInfoBlock> blocks, bool engineButton)
      : TDialog(parent, templateName, width, height, title, barKind),
        Blocks(std::move(blocks)),
        EngineButton(engineButton) {}

  bool BuildControls() override {
    // The widest line of all blocks sets the width of every frame, so their right edges align.
    // With one line of 80 the frames are 26 + 80 + 2 = 108 wide.
    int line = 1, widest = 0;
    for (const TInfoBlock& block : Blocks)
      for (const TInfoLine& entry : block.Lines) widest = std::max(widest, entry.Length);
    for (const TInfoBlock& block : Blocks) {
      // The two extra rows are the frame's top and bottom. A block of 7 lines at row 1 gets a
      // frame of 9 rows, its lines stand on rows 2 to 8, and the next frame starts on row 10.
      auto* frame = TGroupFrame::Create(this, block.Caption.c_str(), 1, line, kValueColumn + widest + 2,
                                        int(block.Lines.size()) + 2);
      if (!frame || !AddControl(frame, nullptr)) return false;
      line += 1;
      for (const TInfoLine& entry : block.Lines) {
        const std::string caption = Text(entry.Caption) + (entry.Choices.empty() ? "" : " :");
        auto* label = TTextLabel::Create(this, caption.c_str(), 2, line);
        TWindow* field = nullptr;
        if (entry.Choices.empty())
          field = TDisplayField::Create(this, entry.Value.c_str(), kValueColumn, line, entry.Length);
        else if (TStringNode* items = StringList(entry.Choices))
          Lists.push_back(static_cast<TComboField*>(field =
                                                        TComboField::CreateDropDownList(this, kValueColumn, line, items)));
        // Both controls must exist before either is added. A list that could not be built leaves
        // field null and ends the build here.
        if (!label || !field || !AddControl(label, nullptr) || !AddControl(field, nullptr)) return false;
        line += 1;
      }
      line += 1;
    }
    if (EngineButton && !AddBarButton("BDE", kCommandEngineCheck, 0)) return false;
    return AddStandardButtons(sbOk);
  }

  // The first entry is chosen here and not in BuildControls because the message needs the list's
  // window handle. The hook comes last, so it sees the window with its lists set.
  void SetupControls() override {
    TDialog::SetupControls();
    // A list shows its first entry.
    for (TComboField* list : Lists)
      if (list && list->HWnd) SendMessageA(list->HWnd, CB_SETCURSEL, 0, 0);
    if (InfoWindowShownHook) InfoWindowShownHook(*this);
  }

  void OnBarButton(uint16_t& command) override {
    if (command != kCommandEngineCheck) return;
    // The command is the caller's own variable; zeroing it tells the caller that nothing is left
    // to handle. Other commands go back unchanged.
    command = 0;
    BdeCheckOnDemand(HWnd);
  }

  std::vector<TInfoBlock> Blocks;
  bool EngineButton;
  std::vector<TComboField*> Lists;  // owned by the dialog's children
};

void RunInfoWindow(uint16_t caption, std::vector<TInfoBlock> blocks, bool engineButton) {
  auto* dialog = TDialog::CreateBuiltDefault<TInfoWindow>(nullptr, Text(caption).c_str(), bkBottom,
                                                          std::move(blocks), engineButton);
  if (dialog) ExecDialogWithData(dialog, nullptr);
}

std::string Cut(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// Two values of one line, the second after its own caption; a missing
// second one leaves the first alone.
std::string Pair(const std::string& first, uint16_t secondCaption, const std::string& second) {
  // Pair("120", 14308, "15") gives "120;  ", the text of 14308, then ": 15".
  return second.empty() ? first : first + ";  " + Text(secondCaption) + ": " + second;
}

std::string DateText(DayNumber day) {
  ShortStr text;
  DayNumberToDateText(day, text);
  return text.Str();
}

// The count of transactions with the dates of the first and the last one
// (today while there is none).
std::string TransactionsText(int64_t count) {
  DayNumber first = Today(), last = Today();
  // If the range cannot be read, both dates are set to today again, whatever the failed call left
  // in them.
  if (count > 0 && HozOpTable && !JournalDateRange(*HozOpTable, first, last)) first = last = Today();
  return Number(count) + "  " + Text(14487) + " " + DateText(first) + " " + Text(14488) + " " + DateText(last);
}

std::string Upper(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), DWORD(text.size()));
  return text;
}

std::string TableNames() {
  std::string names;
  // Tables that are not open are skipped, and the slash is added only once there is a name before
  // it, so no stray separators appear.
  auto add = [&names](TDbTable* table) {
    if (!table) return;
    if (!names.empty()) names += "/";
    names += table->TableName.Str();
  };
  add(PlScetTable);
  add(HozOpTable);
  add(HozOpTable ? HozOpTable->Postings.get() : nullptr);
  add(DefinitionsTable);
  add(RequisitesTable);
  return Cut(names, 63);
}

std::string FolderOf(void (*get)(ShortStr&)) {
  ShortStr folder;
  get(folder);
  return folder.Str();
}

std::string CurrentFolderText() {
  // Zeroed so that the text is empty if the call writes nothing.
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  return folder;
}

std::string TempFolderText() {
  char folder[MAX_PATH] = {};
  DWORD length = GetTempPathA(MAX_PATH, folder);
  // GetTempPathA ends the path with a backslash, which is dropped here: "C:\TEMP\" has length 8
  // and 7 characters are kept. The test for 0 keeps length - 1 from wrapping round after a failed
  // call.
  std::string text(folder, length > 0 ? length - 1 : 0);
  return text;
}

}  // namespace

void (*InfoWindowShownHook)(TDialog& window) = nullptr;
// Set to true, it makes ShowDatabaseInfo ask for users even when the database is not remote.
bool InfoWindowListsUsers = false;

void LongPathName(std::string& path, size_t maximum) {
  using LongPathEntry = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
  // The function is looked up at run time because the oldest Windows versions lack it; there the
  // path simply stays as it was.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto entry = kernel ? reinterpret_cast<LongPathEntry>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "GetLongPathNameA")))
                      : nullptr;
  if (!entry) return;
  std::vector<char> buffer(maximum + 1, '\0');
  DWORD length = entry(path.c_str(), buffer.data(), DWORD(buffer.size()));
  // A buffer that is too small makes the call return the size it needs, which is above maximum,
  // and a failure returns 0. In both cases the path is left unchanged.
  if (length > 0 && length <= maximum) path.assign(buffer.data(), length);
}

void ShowDatabaseInfo() {
  const ShortStr name =
      IniReadString(ShellSettings.DatabaseOptionsFile, ShortStr("Base"), ShortStr("Name"), ShortStr());
  const std::string folder = Upper(FolderOf(&GetDatabasePath));
  int64_t accounts = 0, transactions = 0, postings = 0;
  ProgramTableCounts(accounts, transactions, postings);
  std::vector<std::string> codes;
  int64_t firstLevel = 0;
  if (ProgramAccountCodes(codes))
    for (const std::string& code : codes) firstLevel += code.find('.') == std::string::npos;
  // As the engine describes the database of the chart of accounts.
  const bool network = PlScetTable && TableDatabaseIsRemote(PlScetTable->Database);
  TInfoBlock data{Text(14014) + " " + Text(14214) + " " + Text(14015),
                  {{16024, name.Str()},
                   {16025, folder},
                   {16026, Text(network ? 14001 : 14000)},
                   {16028, TableNames()},
                   {kTextAccountsCaption, Pair(Number(accounts), 14308, Number(firstLevel))},
                   {kTextTransactionsCaption, TransactionsText(transactions)},
                   {kTextPostingsCaption, Pair(Number(postings), 14919, "0")}}};
  // Who else works in a shared database.
  std::vector<std::string> users;
  // The engine is asked only for a remote database or when InfoWindowListsUsers is set. The list
  // goes in at index 3, after name, folder and kind, so adding lines before it in the block means
  // changing that index.
  if ((network || InfoWindowListsUsers) && PlScetTable && EngineUserList(PlScetTable->Database, users) &&
      !users.empty())
    data.Lines.insert(data.Lines.begin() + 3, TInfoLine{16027, {}, kValueLength, std::move(users)});
  TInfoBlock typical{Text(14016),
                     {{15147, FolderOf(&GetTypicalOpsPath)},
                      {15149, Number(TypicalOperationCount())},
                      {15150, TypicalOperationFileNames(kValueLength)},
                      {14313, Number(TypicalOperationFileCount())},
                      {14764, TypicalOperationsAnsi() ? "Windows" : "DOS"}}};
  RunInfoWindow(14305, {std::move(data), std::move(typical)}, false);
}

void ShowSystemInfo() {
  auto folderLine = [](uint16_t caption, std::string folder) {
    // The folder is a copy, since its long name replaces it in place. Only the shown text is cut
    // to 52 characters; the volume is asked for with the whole path, as a cut one could name a
    // folder that does not exist.
    LongPathName(folder, MAX_PATH);
    return TInfoLine{caption, Pair(Cut(folder, 52), 14333, SysInfo(SysInfoFolderVolume, folder)), kFolderLength};
  };
  TInfoBlock system{Text(14316),
                    {{14319, Cut(SysInfo(SysInfoSystem), 60)},
                     {14320, SysInfo(SysInfoProcessor)},
                     {14339, SysInfo(SysInfoCodePages)},
                     {14336, Pair(SysInfo(SysInfoMemory), 14338, SysInfo(SysInfoMemoryFree))}}};
  TInfoBlock folders{Text(14330), {folderLine(14331, CurrentFolderText())}};
  // With no common folder set there is no volume to ask about, so a fixed text and "-" take the
  // place of the facts.
  if (Folders.CommonFolder.Empty())
    folders.Lines.push_back({15369, Pair(Text(15370), 14333, "-")});
  else
    folders.Lines.push_back(folderLine(15369, Folders.CommonFolder.Str()));
  folders.Lines.push_back(folderLine(14332, TempFolderText()));
  std::vector<TInfoBlock> blocks = {std::move(system), std::move(folders)};
  // The engine's frame only when it tells its version.
  if (TEngineSysVersion engine; EngineSysVersion(engine))
    blocks.push_back({Text(16031), {{16032, Pair(engine.VersionText.Str(), 16033, engine.DateText.Str())}}});
  RunInfoWindow(14315, std::move(blocks), true);
}
