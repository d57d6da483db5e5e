// Find and replace through the system dialogs, incremental search, the
// text matching rules, the XML export read back, and a picture of the demo
// list for a person to look at.
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "demo_list_fixture.h"
#include "core/app_ini.h"
#include "reports/export_records.h"
#include "reports/page_setup.h"
#include "reports/sheet_binding.h"

namespace {

// Texts of the message boxes raised since the last clear, oldest first. The tests check the size
// before they look at the first entry, since indexing an empty vector is undefined.
std::vector<std::string> g_findBoxes;
// Answers at once, so no modal box waits for a person during a run. A null text is kept as an
// empty string, because a std::string must not be built from a null pointer.
int WINAPI RecordFindBox(HWND, LPCSTR text, LPCSTR, UINT) {
  g_findBoxes.push_back(text ? text : "");
  return IDOK;
}

// The member initialiser of saved runs before the constructor body, so it takes the old function
// before RecordFindBox replaces it. The destructor puts it back even when a failed ASSERT leaves
// the test early.
struct FindBoxSeam {
  MessageBoxFunction saved = BoxFunction;
  FindBoxSeam() {
    g_findBoxes.clear();
    BoxFunction = RecordFindBox;
  }
  ~FindBoxSeam() { BoxFunction = saved; }
};

// Ids that the system's find and replace dialogs give their controls (edt1, edt2, psh1 and psh2 in
// dlgs.h). Find Next is IDOK and the closing button IDCANCEL, so those need no constants.
constexpr int kFindEdit = 0x480, kReplaceEdit = 0x481, kReplaceButton = 0x400, kReplaceAllButton = 0x401;

// SendMessage returns only after the dialog has handled the click; the pump then delivers whatever
// was posted meanwhile, so the checks that follow see the settled state.
void Press(HWND dialog, int button) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(dialog, button)));
  PumpMessages();
}

TEST(TextMatching, WholeWordsCaseAndPositions) {
  struct Case {
    const char* find;
    const char* cell;
    bool wholeWord, ignoreCase;
    int position;
    bool matches;
  };
  // Position 0 accepts a match anywhere; 1 accepts "ab" in "abc" but refuses "bc", which 2
  // accepts. In "xabc abc" the first hit is no whole word, so the search has to go on to the
  // second. The underscore counts as a word character, so "a_b" inside "a_b_c" is not a whole
  // word. An empty search text matches nothing.
  const Case cases[] = {
      {"abc", "x abc", true, true, 0, true},   {"abc", "xabc", true, true, 0, false},
      {"abc", "xabc abc", true, true, 0, true}, {"abc", "abcd", true, true, 0, false},
      {"ABC", "xabc", false, true, 0, true},   {"ABC", "xabc", false, false, 0, false},
      {"ab", "abc", false, true, 1, true},     {"bc", "abc", false, true, 1, false},
      {"bc", "abc", false, true, 2, true},     {"", "abc", false, true, 0, false},
      {"abc", "ab", false, true, 0, false},    {"a_b", "x a_b_c", true, true, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextMatches(c.find, c.cell, c.wholeWord, c.ignoreCase, c.position), c.matches)
        << c.find << " in " << c.cell;
  // Cyrillic letters are word characters and ignore case in code page 1251.
  std::string word = Utf8ToAnsi("опл"), cell = Utf8ToAnsi("Оплата поставщику");
  EXPECT_TRUE(TextMatches(word, cell, false, true, 1));
  // The hit ends before the "а" of "Оплата", so it is a whole word only if Cyrillic letters are
  // wrongly taken for separators.
  EXPECT_FALSE(TextMatches(word, cell, true, true, 0));
}

TEST(FindDialog, FindNextWalksDownAndReplaceAllChangesEveryMatch) {
  FindBoxSeam boxes;
  DemoList list(MakeDemoRowSource(40), tvsVertLines);
  TTableView* v = list.View;
  v->FindColumn = 2;
  // The dialog is modeless: the command returns while it is still open, and the view keeps its
  // handle in FindDialog for the test to drive.
  ASSERT_TRUE(ExecuteCommand(v, cmFind, false));
  HWND dialog = v->FindDialog;
  ASSERT_NE(dialog, nullptr);
  char caption[128] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_NE(std::string(caption).find(Utf8ToAnsi(" - Содержание")), std::string::npos) << caption;

  // Rows 4, 10, 16 ... hold "Продажа товаров" (every sixth from row 4).
  SetDlgItemTextA(dialog, kFindEdit, Utf8ToAnsi("продажа").c_str());
  // The text is typed in lower case while the cells begin with a capital, so case is ignored as
  // the dialog stands. Each press looks below the current row: from row 0 it reaches 4, and from 4
  // it reaches 10 instead of finding 4 again.
  Press(dialog, IDOK);
  EXPECT_EQ(v->CurRow, 4);
  EXPECT_EQ(v->CurColumn, 2);
  Press(dialog, IDOK);
  EXPECT_EQ(v->CurRow, 10);
  // Ctrl+PageDown goes to row 39, past the last match in row 34. A search that wrapped round would
  // land on row 4; this one stays put and shows one box.
  PressKey(v, VK_NEXT, false, true);
  Press(dialog, IDOK);
  EXPECT_EQ(v->CurRow, 39) << "nothing below the last row";
  ASSERT_EQ(g_findBoxes.size(), 1u);
  EXPECT_NE(g_findBoxes[0].find(Utf8ToAnsi("не найден")), std::string::npos) << g_findBoxes[0];

  // A second Ctrl+H only brings the open dialog forward.
  ExecuteCommand(v, cmReplace, false);
  EXPECT_EQ(v->FindDialog, dialog);
  // The find dialog has to be gone, and FindDialog null again, before cmReplace can open the other
  // kind; while one is open the command only brings it forward.
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  PumpMessages();
  EXPECT_EQ(v->FindDialog, nullptr);

  g_findBoxes.clear();
  PressKey(v, VK_PRIOR, false, true);
  ASSERT_TRUE(ExecuteCommand(v, cmReplace, false));
  dialog = v->FindDialog;
  ASSERT_NE(dialog, nullptr);
  // Only the replace dialog has this second edit, so its presence shows that the right kind was
  // opened.
  EXPECT_EQ(GetDlgItem(dialog, kReplaceEdit) != nullptr, true);
  SetDlgItemTextA(dialog, kFindEdit, Utf8ToAnsi("продажа").c_str());
  SetDlgItemTextA(dialog, kReplaceEdit, Utf8ToAnsi("Продажа продукции").c_str());
  // The matches are rows 4, 10, 16, 22, 28 and 34, hence the count of 6. The new text itself
  // contains the search text, so a pass that searched its own output again would count more or
  // never end.
  Press(dialog, kReplaceAllButton);
  ASSERT_EQ(g_findBoxes.size(), 1u);
  EXPECT_NE(g_findBoxes[0].find(": 6"), std::string::npos) << "rows 4 to 34, each once: " << g_findBoxes[0];
  EXPECT_EQ(TableViewShownCellText(v, 2, 4).Str(), Utf8ToAnsi("Продажа продукции товаров"));
  EXPECT_EQ(TableViewShownCellText(v, 2, 5).Str(), Utf8ToAnsi("Возврат аванса"));

  // Replace on a row that does not match beeps and changes nothing.
  TableViewGoTo(v, 2, 5);
  Press(dialog, kReplaceButton);
  EXPECT_EQ(TableViewShownCellText(v, 2, 5).Str(), Utf8ToAnsi("Возврат аванса"));
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  PumpMessages();
}

TEST(IncrementalSearch, TypedLettersFindTheRowAndAFailingOneIsDropped) {
  DemoList list(MakeDemoRowSource(30), 0);
  TTableView* v = list.View;
  TableViewGoTo(v, 2, 0);
  TypeText(v, Utf8ToAnsi("вы"));
  EXPECT_EQ(v->CurRow, 2) << "Выдача в подотчёт";
  EXPECT_EQ(v->CurColumn, 2);
  // The search text is kept in upper case, whatever case was typed.
  EXPECT_EQ(v->SearchText.Str(), Utf8ToAnsi("ВЫ"));
  auto status = TableViewStatusLine(v);
  ASSERT_FALSE(status.empty());
  EXPECT_NE(status[0].find(Utf8ToAnsi("ВЫ")), std::string::npos);
  TypeText(v, "q");
  EXPECT_EQ(v->SearchText.Str(), Utf8ToAnsi("ВЫ")) << "the failing letter goes";
  EXPECT_EQ(v->CurRow, 2);
  PressKey(v, VK_BACK);
  EXPECT_EQ(v->SearchText.Str(), Utf8ToAnsi("В"));
  // "В" with "о" makes "ВО", which the current row 2 ("Выдача") no longer fits, so the search
  // moves on to row 5.
  TypeText(v, Utf8ToAnsi("о"));
  EXPECT_EQ(v->CurRow, 5) << "Возврат аванса";
  PressKey(v, VK_ESCAPE);
  EXPECT_TRUE(TableViewSearchTextEmpty(v));

  EXPECT_TRUE(TableViewSearchTyped(v, Utf8ToAnsi("Начис"), 2));
  EXPECT_EQ(v->CurRow, 9) << "searching from the current row on, 9 is the next Начисление after 5";

  DemoList empty(MakeDemoRowSource(0), 0);
  TypeText(empty.View, "a");
  EXPECT_TRUE(TableViewSearchTextEmpty(empty.View)) << "nothing to find in an empty list";
}

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string,
// which then fails to parse as XML.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(XmlExport, TheFileHoldsTheHeaderAndTheRowsShown) {
  DemoList list(MakeDemoRowSource(7), tvsVertLines | tvsHorzLines);
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "tableview_export.xml";
  // A file left by an earlier run must not pass for the result of this one.
  DeleteFileA(path.c_str());
  // Here the options string is the path of the file to write. It is cleared after the export so
  // that it does not reach later ones.
  SheetExportOptions = path;
  EXPECT_TRUE(list.View->CommandEnabled(cmExportXml));
  ASSERT_TRUE(ExecuteCommand(list.View, cmExportXml, false));
  SheetExportOptions.clear();

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(ReadWholeFile(path).c_str())) << ReadWholeFile(path);
  pugi::xml_node table = doc.child("table");
  EXPECT_EQ(std::string(table.child_value("title")), "Демонстрационный список");
  std::vector<pugi::xml_node> rows;
  for (pugi::xml_node row : table.child("rows").children("row")) rows.push_back(row);
  ASSERT_EQ(rows.size(), 8u) << "the header and seven rows";
  // Counts the child elements of a row's cells whatever their names, and takes the text from a
  // "text" child or, without one, from the element itself. "?" means that there is no such column,
  // which an empty cell could not show.
  auto cellText = [&](size_t row, int column) {
    int i = 0;
    for (pugi::xml_node cell : rows[row].child("cells").children()) {
      if (i++ == column) {
        std::string direct = cell.child_value("text");
        return direct.empty() ? std::string(cell.child_value()) : direct;
      }
    }
    return std::string("?");
  };
  EXPECT_EQ(cellText(0, 2), "Содержание");
  // Row 0 of the file is the header, so list row r is file row r + 1. The list holds ANSI text and
  // the file UTF-8, hence the conversion.
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(cellText(size_t(r + 1), c), AnsiToUtf8(TableViewShownCellText(list.View, c, r).View()))
          << "row " << r << " column " << c;
  DeleteFileA(path.c_str());
}

TEST(XmlExport, AMissingFolderIsReportedAsAnExportError) {
  FindBoxSeam boxes;
  DemoList list(MakeDemoRowSource(2), 0);
  SheetExportOptions = "Z:\\no\\such\\folder\\t.xml";
  // Called directly, not through the command, to get the error number that the box has to repeat.
  int result = ExportTableToApp(list.View, "XML");
  SheetExportOptions.clear();
  EXPECT_NE(result, 0);
  ASSERT_EQ(g_findBoxes.size(), 1u);
  EXPECT_EQ(g_findBoxes[0], "Export error: " + std::to_string(result));
  EXPECT_FALSE(OfficeAppAvailable(list.View, "LOTUS"));
}

// The bytes of an item from its first offset on, as 32-bit words.
template <typename T>
std::vector<uint32_t> Words(const T& item) {
  // The size of an item must be a multiple of four: the vector has room for whole words only,
  // while memcpy copies every byte. Padding is copied too, which a comparison field by field would
  // miss.
  std::vector<uint32_t> words(sizeof item / 4);
  std::memcpy(words.data(), &item, sizeof item);
  return words;
}

TEST(ExportRecords, InitialisersSetNotSetValuesAndPadWith170) {
  TExportCell cell;
  InitExportCell(cell);
  // 0xFFFFFFFF is -1, the value for "not set"; 0xAA in the records below is the padding byte 170.
  EXPECT_EQ(Words(cell), (std::vector<uint32_t>{0, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF,
                                               0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0}));
  TExportFont font;
  InitExportFont(font);
  EXPECT_EQ(Words(font), (std::vector<uint32_t>{0, 0xAAAAAAAA, 0, 0, 0, 0}));
  TExportRow row;
  InitExportRow(row);
  EXPECT_EQ(Words(row), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0xAAAAAAAA})) << "the first 20 bytes zero";
  TExportHeader header;
  InitExportHeader(header);
  EXPECT_EQ(Words(header)[7], 0xAAAAAAAAu);
  EXPECT_EQ(Words(header)[11], 0xAAAAAAAAu);
  EXPECT_EQ(header.fontIndex, -1);
  TExportPageSetup page;
  InitExportPageSetup(page);
  // The low byte comes first in memory, so the landscape byte 0 followed by three bytes of 170
  // reads as 0xAAAAAA00.
  EXPECT_EQ(Words(page)[1], 0xAAAAAA00u) << "landscape 0 and three padding bytes 170";
  EXPECT_EQ(page.scale, 100.0);
  EXPECT_EQ(page.pagesAcross, 1);
  EXPECT_EQ(page.pagesDown, 1);
  TExportDefaults defaults;
  InitExportDefaults(defaults);
  EXPECT_EQ(Words(defaults), (std::vector<uint32_t>{0, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
  TExportPageBreak pageBreak;
  InitExportPageBreak(pageBreak);
  EXPECT_EQ(Words(pageBreak), (std::vector<uint32_t>{0xFFFFFFFF, 0xAAAAAAAA, 0, 0}));
  TExportUnion area;
  InitExportUnion(area);
  EXPECT_EQ(Words(area), std::vector<uint32_t>(4, 0xFFFFFFFF));
}

// At namespace scope the lambdas of the bracket can count without capturing. Nothing resets them,
// so the test compares running totals: six calls, then a seventh.
int g_entered = 0, g_left = 0;

TEST(SheetBinding, AMissingLibraryAnswersMinusOneFromEveryCallInsideTheBracket) {
  std::string saved = SheetLibraryName;
  SheetLibraryName = "no_such_lvsheet.dll";
  SheetCallBracket = {[] { ++g_entered; }, [] { ++g_left; }};
  TExportTable table{};
  TExportSubst subst{};
  TExportChart chart{};
  TExportChartSubst chartSubst{};
  // A value no call would return, so that the empty string checked below proves the failed call
  // cleared it.
  std::string app = "?";
  EXPECT_EQ(SheetDetectApp("XML"), kSheetMissing);
  EXPECT_EQ(SheetRevealDefaultApp(1, "", app), kSheetMissing);
  EXPECT_EQ(app, "");
  EXPECT_EQ(SheetExportTable("XML", nullptr, &table, nullptr), kSheetMissing);
  EXPECT_EQ(SheetFillTemplate("XML", "t.xml", nullptr, &subst, nullptr), kSheetMissing);
  EXPECT_EQ(SheetExportChart("XML", nullptr, &chart, nullptr), kSheetMissing);
  EXPECT_EQ(SheetFillChartTemplate("XML", "t.xml", nullptr, &chartSubst, nullptr), kSheetMissing);
  // Each of the six calls enters and leaves once although the library cannot be loaded, so the
  // early return must not skip the leaving half.
  EXPECT_EQ(g_entered, 6);
  EXPECT_EQ(g_left, 6);
  SheetLibraryName = saved;
  // The real library answers the XML writer as usable for a table.
  EXPECT_EQ(SheetDetectApp("XML"), 0);
  EXPECT_EQ(g_left, 7);
  SheetCallBracket = {};
}

}  // namespace

TEST(XmlExport, HeadersComeFromThePrintTitles) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // Static, so that the captureless lambda below can name it.
  static std::string ini;
  ini = std::string(folder) + "lv_export_titles.ini";
  const std::string path = std::string(folder) + "tableview_headers.xml";
  DeleteFileA(ini.c_str());
  IniWriteString(ShortStr(ini), "Titles", "TopLine0", "Firm");
  IniWriteString(ShortStr(ini), "Titles", "TopLine1", "Period");
  IniWriteString(ShortStr(ini), "Titles", "BottomLine0", "Signed");
  const IniNameQuery savedQuery = AppPrivateIniNameQuery;
  // Sends the program's private settings to the temporary file, so the titles come from the lines
  // written above and not from the user's own.
  AppPrivateIniNameQuery = [](ShortStr& name) { name = ShortStr(ini); };
  const TPageSetup savedSetup = ProgramPageSetup;
  // A null top or bottom means that the element must be absent, even though the ini file has lines
  // for it. With psShowTitle the top text goes on after "Period", hence the line break at the end
  // of the second case.
  struct Case {
    uint32_t flags;
    const char *top, *bottom;
  } cases[] = {
      {0, nullptr, nullptr},
      {psShowTopTitle | psShowTitle | psShowBottomTitle, "Firm\nPeriod\n", "Signed"},
      {psShowTopTitle, "Firm\nPeriod", nullptr},
  };
  DemoList list(MakeDemoRowSource(2), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ProgramPageSetup.Flags = c.flags;
    // Without this, a round that wrote nothing would read the file of the round before.
    DeleteFileA(path.c_str());
    SheetExportOptions = path;
    ASSERT_TRUE(ExecuteCommand(list.View, cmExportXml, false));
    SheetExportOptions.clear();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(ReadWholeFile(path).c_str()));
    pugi::xml_node table = doc.child("table");
    for (auto [name, expected] : {std::pair{"top_header", c.top}, std::pair{"bottom_header", c.bottom}}) {
      pugi::xml_node header = table.child(name);
      EXPECT_EQ(bool(header), expected != nullptr) << name;
      // Calling rfind with position 0 tests for a prefix only, so whatever follows the ini lines,
      // such as the list's own title, is left unchecked.
      if (header && expected)
        EXPECT_EQ(std::string(header.child_value("text")).rfind(expected, 0), 0u) << header.child_value("text");
    }
  }
  ProgramPageSetup = savedSetup;
  AppPrivateIniNameQuery = savedQuery;
  DeleteFileA(ini.c_str());
  DeleteFileA(path.c_str());
}
