// The table export over DDE: settings, options dialog, rows and cell texts,
// and the command sequences of Excel and Lotus 1-2-3.
#include "reports/dde_export.h"

#include <algorithm>
#include <vector>

#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "reports/dde_client.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

// Sends a table view's header and rows into a spreadsheet over a DDE conversation and formats the
// sheet with the application's own macro commands. DdeExportTable settles the names and the
// application from the ini section and the dialog, then hands over to the Excel or the Lotus
// export. Both open a conversation, poke the header, format it, poke the rows, fit the column
// widths and end the conversation. PokeHeader and PokeRows serve both: the caller passes the
// function that names an item, and the Written bounds they fill feed the later range commands.
std::function<void(TDialog&)> DdeExportOptionsShownHook;

namespace {

enum : uint16_t {
  kTextExcelSilent = 7024,
  kTextLotusMissing = 7025,
  kTextLotusSilent = 7026,
  kTextLotusNoBook = 7027,
  kTextDdeTitle = 7030,
  kTextBadName = 7031,
  kTextSystemTopic = 7036,
  kTextBook = 7037,
  kTextSheet = 7038,
  kTextApplication = 7039,
  kTextSelectionOnly = 7040,
  kTextExcel = 7041,
  kTextLotus = 7042,
  kTextExcelNoBook = 7043,
  kTextExcelNoSheet = 7044,
  kTextExcelMissing = 7046,
};
constexpr char kSection[] = "DDE";
constexpr int kNameMax = 20;
// Table row 0 goes to sheet row 5, right below the header. The Lotus header range spells row 4 out
// as text, so it must follow a change made here.
constexpr int kHeaderSheetRow = 4, kFirstDataSheetRow = 5;
// How long a started application may take to answer (ms).
constexpr int kStartWait = 20000;

// The error text followed by the name it is about.
void ShowNamedError(uint16_t id, const std::string& name) {
  std::string text = ResText(id);
  if (!text.empty() && text.back() != ' ') text += ' ';
  ShowErrorBox(nullptr, text + name);
}

// Nothing inside is escaped, so a quote in the text would end the argument early;
// DdeNameAcceptable keeps such names out.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The program named in a WIN.INI [embedding] entry: from its drive letter
// (two places left of the first "\") up to the first ",".
std::string ProgramOfEmbedding(const std::string& entry) {
  size_t slash = entry.find('\\');
  // In "Sheet,Sheet,C:\APP\X.EXE,pic" the first "\" is at 14, so the program starts at 12 and the
  // comma after it ends it. With no "\", or fewer than two characters before it, the entry is
  // taken from its beginning.
  size_t start = slash == std::string::npos || slash < 2 ? 0 : slash - 2;
  std::string program = entry.substr(start);
  return program.substr(0, program.find(','));
}

// Starts the registered program and waits until it answers the topic.
// False with the entry empty (missingText shown) or no answer (silentText).
bool StartAndConnect(DdeClientWindow& client, const char* key, const std::string& application,
                     uint16_t missingText, uint16_t silentText) {
  char entry[512] = {};
  GetProfileStringA("embedding", key, "", entry, sizeof entry);
  if (!entry[0]) {
    ShowErrorBox(nullptr, ResText(missingText));
    return false;
  }
  WinExec(ProgramOfEmbedding(entry).c_str(), SW_SHOWNORMAL);
  // A fresh program needs a while before its window takes part in DDE;
  // one message of our own queue is no sign of that, so ask until it answers.
  const DWORD start = GetTickCount();
  while (!DdeConnect(client, application, ResText(kTextSystemTopic))) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
    // gives 0x200, 512 ms.
    if (GetTickCount() - start > DWORD(kStartWait)) {
      ShowErrorBox(nullptr, ResText(silentText));
      return false;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_SENDMESSAGE);
  }
  return true;
}

// The header items (row -16) or a row's items, as many as there are columns.
std::vector<ShortStr> RowTexts(TTableView* view, int row, int columns, bool& asList) {
  // The view hands over a row as one list or cell by cell, and asList tells which. A list may hold
  // more or fewer texts than there are columns, so the callers also bound their index by the size.
  std::vector<ShortStr> texts;
  asList = false;
  if (TStringValueNode* list = view->RowItems(row)) {
    asList = true;
    for (TListNode* n = list; n; n = n->Next) {
      ShortStr text;
      HeapStrToShort(static_cast<TStringValueNode*>(n)->Text, text);
      texts.push_back(text);
    }
    ListFreeAll(list);
    return texts;
  }
  for (int c = 0; c < columns; ++c) {
    ShortStr text;
    // A cell without an item still adds an empty text, so that the index stays the column number.
    if (TStringValueNode* item = view->CellItem(c, row)) {
      HeapStrToShort(item->Text, text);
      delete item;
    }
    texts.push_back(text);
  }
  return texts;
}

// Writes the header and the rows; `item` makes an item name of a sheet row
// and column. Answers the last written column and row.
struct Written {
  int LastColumn = 1, LastRow = kHeaderSheetRow;
};

template <class ItemName>
Written PokeHeader(DdeClientWindow& client, TTableView* view, ItemName item) {
  Written written;
  const int columns = std::max(1, view->ColumnCount());
  bool asList = false;
  std::vector<ShortStr> header = RowTexts(view, kHeaderRow, columns, asList);
  for (int c = 0; c < columns && c < int(header.size()); ++c)
    DdePoke(client, item(kHeaderSheetRow, c + 1), DdePreparedCellText(header[size_t(c)], 0));
  written.LastColumn = columns;
  return written;
}

// A table row keeps its distance from the header whatever was selected: row 10 goes to sheet row
// 15, and a block starting there leaves the sheet rows above it unwritten. Columns keep their
// places likewise.
template <class ItemName>
void PokeRows(DdeClientWindow& client, TTableView* view, bool selectionOnly, ItemName item, Written& written) {
  const int columns = std::max(1, view->ColumnCount());
  const TCellRange range = TableViewExportRange(view, selectionOnly);
  // Starts over, because the widths are fitted to what the rows wrote: a block of table columns 2
  // to 3 ends with 4, however wide the header was.
  written.LastColumn = 1;
  for (int row = range.Top; row <= range.Bottom; ++row) {
    const int sheetRow = row + kFirstDataSheetRow;
    bool asList = false;
    std::vector<ShortStr> texts = RowTexts(view, row, columns, asList);
    // A row given whole is written whole, unless only the selection was asked for.
    const bool whole = asList && !selectionOnly;
    // A whole row runs to its last text, which may lie beyond range.Right.
    int first = whole ? 0 : range.Left, last = whole ? int(texts.size()) - 1 : range.Right;
    for (int c = first; c <= last && c < int(texts.size()); ++c) {
      DdePoke(client, item(sheetRow, c + 1), DdePreparedCellText(texts[size_t(c)], view->ColumnKind(c)));
      written.LastColumn = std::max(written.LastColumn, c + 1);
    }
    written.LastRow = sheetRow;
  }
}

// Edits the caller's options in place: SetupControls fills the fields from them, and CanClose
// writes them back after its checks have passed, so a refused close changes nothing.
class TDdeOptionsDialog : public TDialog {
 public:
  TDdeOptionsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                    uint8_t barKind, TDdeExportOptions* options)
      : TDialog(parent, templateName, width, height, title, barKind), Options(*options) {}

  TDdeExportOptions& Options;
  TInputField* Book = nullptr;
  TInputField* Sheet = nullptr;
  TComboField* Application = nullptr;
  TGridCheckBox* SelectionOnly = nullptr;

  bool BuildControls() override {
    Book = TInputField::CreatePlain(this, 2, 2, kNameMax);
    if (!Book || !AddControl(Book, ResText(kTextBook).c_str())) return false;
    Sheet = TInputField::CreatePlain(this, 2, 4, kNameMax);
    if (!Sheet || !AddControl(Sheet, ResText(kTextSheet).c_str())) return false;
    // The order of this list is the meaning of Application: index 0 is Excel, 1 is 1-2-3.
    // SetupControls and CanClose use the index as it is.
    Application = TComboField::CreateDropDownList(this, 2, 6, ResTextList({kTextExcel, kTextLotus}));
    if (!Application || !AddControl(Application, ResText(kTextApplication).c_str())) return false;
    SelectionOnly = TGridCheckBox::Create(this, ResText(kTextSelectionOnly).c_str(), 2, 8);
    return SelectionOnly && AddControl(SelectionOnly, nullptr) && AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override {
    Book->SetText(Options.BookName);
    Sheet->SetText(Options.SheetName);
    SendMessageA(Application->HWnd, CB_SETCURSEL, Options.Application == 1 ? 1 : 0, 0);
    SetCheckDataWord(SelectionOnly, Options.SelectionOnly);
    if (DdeExportOptionsShownHook) DdeExportOptionsShownHook(*this);
  }
  // Checked on closing, so that Enter in a field still moves on to the next.
  bool CanClose() override {
    const ShortStr book = Book->GetText(), sheet = Sheet->GetText();
    // The names go into macro commands: characters that end or nest them are refused.
    if (!DdeNameAcceptable(book.Str()) || !DdeNameAcceptable(sheet.Str())) {
      ShowErrorBox(this, ResText(kTextBadName));
      return false;
    }
    if (!TDialog::CanClose()) return false;
    Options.BookName = book;
    Options.SheetName = sheet;
    Options.Application = SendMessageA(Application->HWnd, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    uint16_t word = 0;
    GetCheckDataWord(SelectionOnly, word);
    Options.SelectionOnly = word ? 1 : 0;
    return true;
  }
};

ShortStr Cut(const ShortStr& text) { return ShortStr(text.Str().substr(0, kNameMax)); }

}  // namespace

// A quote ends a quoted argument, brackets enclose an Excel command, and braces and semicolons
// enclose and divide a Lotus macro. "A;B" is refused; an empty name passes and is left to the open
// functions.
bool DdeNameAcceptable(const std::string& name) { return name.find_first_of("\"[]{};\r\n") == std::string::npos; }

bool DdeExportOptionsDialog(TTableView* view, TDdeExportOptions& options) {
  const std::string title = ResText(kTextDdeTitle);
  auto* dialog = TDialog::CreateBuiltDefault<TDdeOptionsDialog>(view, title.c_str(), bkBottom, &options);
  return dialog && ExecDialogConfirmed(dialog, nullptr);
}

int DdeExportTable(TTableView* view, bool ask) {
  // An export waits for its peer with the messages going on: a second one
  // started meanwhile (a command, a timer) would run inside the first.
  static bool running = false;
  if (running) return 0;
  // The destructor clears the flag on every way out, the early returns included.
  struct TRunning {
    TRunning() { running = true; }
    ~TRunning() { running = false; }
  } guard;
  TDdeExportOptions options;
  options.BookName = Cut(AppIniReadString(kSection, "BOOKNAME", "LVW"));
  options.SheetName = Cut(AppIniReadString(kSection, "SHEETNAME", "LVW"));
  options.Application = AppIniReadInt(kSection, "LASTAPP", 0) == 1 ? 1 : 0;
  // The box starts ticked when the view has a block; this choice is not kept in the ini file.
  options.SelectionOnly = TableViewHasBlock(view) ? 1 : 0;
  if (ask && !DdeExportOptionsDialog(view, options)) return 0;
  // A stored name never reaches the commands unchecked either.
  if (!DdeNameAcceptable(options.BookName.Str()) || !DdeNameAcceptable(options.SheetName.Str())) {
    ShowErrorBox(nullptr, ResText(kTextBadName));
    return -1;
  }
  AppIniWriteString(kSection, "BOOKNAME", options.BookName);
  AppIniWriteString(kSection, "SHEETNAME", options.SheetName);
  AppIniWriteString(kSection, "LASTAPP", ShortStr(std::to_string(options.Application)));
  const std::string book = CutAtDot(options.BookName).Str(), sheet = options.SheetName.Str();
  const bool ok = options.Application == 0 ? DdeExcelExport(view, options.SelectionOnly, book, sheet)
                                           : DdeLotusExport(view, options.SelectionOnly, book, sheet);
  return ok ? 1 : -1;
}

TCellRange TableViewExportRange(TTableView* view, bool selectionOnly) {
  if (selectionOnly) {
    TCellRange range{};
    // Without a selection, a view with a row cursor gives all its columns; Top and Bottom stay as
    // TableViewSelection left them.
    if (!TableViewSelection(view, range) && (view->StyleWord & tvsRowCursor)) {
      range.Left = 0;
      range.Right = std::max(1, view->ColumnCount()) - 1;
    }
    return range;
  }
  // An empty view still gives one cell, 0 to 0. With 3 columns and 10 rows the range ends at
  // column 2 and row 9.
  return {0, 0, std::max(1, view->ColumnCount()) - 1, std::max(1, view->RowCount()) - 1};
}

std::string DdeLotusColumnLetters(int column) {
  std::string letters;
  // There is no zero digit, hence the n - 1. Column 28: 27 % 26 = 1 gives B, then 27 / 26 = 1
  // gives A in front, so AB. Column 26 gives Z and stops. Anything below 1 counts as column 1.
  for (int n = std::max(1, column); n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

std::string DdeExcelItem(int row, int column) { return "r" + std::to_string(row) + "c" + std::to_string(column); }

std::string DdeLotusItem(int row, int column) { return "A:" + DdeLotusColumnLetters(column) + std::to_string(row); }

std::string DdePreparedCellText(const ShortStr& text, uint8_t kind) {
  ShortStr prepared = text;
  if (kind == 0) prepared = DoubleQuotes(text);
  else if (kind == 1) PrepareNumberText(prepared);
  else if (kind == 2) DotsToDateSep(prepared);
  std::string result = prepared.Str();
  std::replace(result.begin(), result.end(), '\r', ' ');
  return result;
}

std::string DdeTableFontFace() { return std::string(StdFontRecs[sfTables].lfFaceName); }

// One client goes through the topics in turn: the system topic to reach Excel, the book to see
// whether it is open, and the sheet, which stays connected for the export.
bool DdeExcelOpen(DdeClientWindow& client, const std::string& book, const std::string& sheet) {
  if (!DdeConnect(client, "EXCEL", "SYSTEM") &&
      !StartAndConnect(client, "ExcelWorksheet", "EXCEL", kTextExcelMissing, kTextExcelSilent))
    return false;
  // Turns off Excel's own error messages, which would otherwise hold up a refused command until
  // someone answers them.
  DdeExecute(client, "[error(false)]");
  if (book.empty() || sheet.empty()) return true;
  const std::string bookTopic = book + ".XLS";
  DdeTerminate(client);
  // A book that is already open answers at once. Otherwise it is opened through the system topic,
  // and the second attempt to connect decides, not the answer to OPEN.
  if (!DdeConnect(client, "EXCEL", bookTopic)) {
    if (DdeConnect(client, "EXCEL", ResText(kTextSystemTopic))) {
      DdeExecute(client, "[OPEN(" + Quoted(bookTopic) + ")]");
      DdeTerminate(client);
    }
    if (!DdeConnect(client, "EXCEL", bookTopic)) {
      ShowNamedError(kTextExcelNoBook, book);
      return false;
    }
  }
  DdeTerminate(client);
  // For book and sheet LVW the topic is "[LVW.XLS]LVW".
  if (!DdeConnect(client, "EXCEL", "[" + bookTopic + "]" + sheet)) {
    ShowNamedError(kTextExcelNoSheet, sheet);
    return false;
  }
  return true;
}

bool DdeExcelExport(TTableView* view, bool selectionOnly, const std::string& book, const std::string& sheet) {
  DdeClientWindow client;
  if (!DdeExcelOpen(client, book, sheet)) return false;
  Written written = PokeHeader(client, view, DdeExcelItem);
  const std::string header = DdeExcelItem(kHeaderSheetRow, 1) + ":" + DdeExcelItem(kHeaderSheetRow, written.LastColumn);
  // Every command is sent even when one before it failed: a refused
  // format must not keep the rows or the final save from the workbook.
  bool ok = DdeExecute(client, "[Select(" + Quoted(header) + ")]");
  // The call stands left of "&& ok" from here on: the other order would skip the command after a
  // failure.
  ok = DdeExecute(client, "[FONT.PROPERTIES(" + Quoted(DdeTableFontFace()) + "," + Quoted("BOLD") + ",14,,,,,,,)]") && ok;
  ok = DdeExecute(client, "[BORDER(,1,1,5,5)]") && ok;
  ok = DdeExecute(client, "[PATTERNS(1,,15)]") && ok;
  PokeRows(client, view, selectionOnly, DdeExcelItem, written);
  // The single poke results were dropped, and DdePoke even reports success once the user gave up,
  // so the flag is asked here.
  ok = ok && !client.Failed;
  const std::string columns = "c1:c" + std::to_string(written.LastColumn);
  ok = DdeExecute(client, "[Select(" + Quoted(columns) + ")]") && ok;
  ok = DdeExecute(client, "[COLUMN.WIDTH(,,,3)]") && ok;
  ok = DdeExecute(client, "[SAVE()]") && ok;
  DdeTerminate(client);
  return ok;
}

namespace {

bool LotusRun(DdeClientWindow& client, const std::string& command) {
  return DdeExecute(client, "[run(" + Quoted(command) + ")]");
}

}  // namespace

// The sheet name only decides whether a book is opened at all; its text goes into no command.
bool DdeLotusOpen(DdeClientWindow& client, const std::string& book, const std::string& sheet) {
  const std::string system = ResText(kTextSystemTopic);
  if (!DdeConnect(client, "123W", system) &&
      !StartAndConnect(client, "123Worksheet", "123W", kTextLotusMissing, kTextLotusSilent))
    return false;
  if (sheet.empty()) return true;
  DdeTerminate(client);
  if (!DdeConnect(client, "123W", book)) {
    if (DdeConnect(client, "123W", system)) {
      LotusRun(client, "{FILE-NEW " + book + "}");
      DdeTerminate(client);
    }
    if (!DdeConnect(client, "123W", book)) {
      ShowNamedError(kTextLotusNoBook, book);
      return false;
    }
  }
  // The new sheet goes in front, where the item prefix A: points. A refusal fails the export
  // before anything is poked.
  return LotusRun(client, "{INSERT-SHEETS before;1;a:a1}");
}

bool DdeLotusExport(TTableView* view, bool selectionOnly, const std::string& book, const std::string& sheet) {
  DdeClientWindow client;
  if (!DdeLotusOpen(client, book, sheet)) return false;
  Written written = PokeHeader(client, view, DdeLotusItem);
  const std::string range = "A4.." + DdeLotusColumnLetters(written.LastColumn + 1) + "4";
  const std::string face = DdeTableFontFace();
  bool ok = LotusRun(client, "{STYLE-FONT-ALL " + face + ";12;off;off;off;" + range + "}");
  ok = LotusRun(client, "{STYLE-BORDER left;on;" + range + ";0;0}") && ok;
  ok = LotusRun(client, "{STYLE-BORDER right;on;" + range + ";0;0}") && ok;
  ok = LotusRun(client, "{STYLE-BORDER top;on;" + range + ";0;2}") && ok;
  ok = LotusRun(client, "{STYLE-BORDER bottom;on;" + range + ";0;2}") && ok;
  ok = LotusRun(client, "{STYLE-INTERIOR 95;;;;on;" + range + "}") && ok;
  PokeRows(client, view, selectionOnly, DdeLotusItem, written);
  ok = ok && !client.Failed;
  // With 5 columns and 10 rows the range is "a1..E14". Unlike the Excel sequence, no save follows.
  ok = LotusRun(client, "{COLUMN-WIDTH-FIT-WIDEST a1.." + DdeLotusColumnLetters(written.LastColumn) +
                            std::to_string(written.LastRow) + "}") &&
       ok;
  DdeTerminate(client);
  return ok;
}
