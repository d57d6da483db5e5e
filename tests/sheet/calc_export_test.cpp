// Table exports to "OPENOFFICE CALC" through the real exports: a real
// LibreOffice builds the document, and the stored files are read back on
// the Linux side without it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sheet/tasks/number_text.h"
#include "sheet/tasks/records.h"
#include "sample_table.h"
#include "sheet_library.h"
#include "tests/office/office_process.h"
#include "tests/sheet/calc_office.h"

using calctest::Fact;
using calctest::Facts;
using calctest::FileBytes;
using calctest::WriteBytes;

namespace {

// A 4 x 3 body between a header and a footer, laid out so that each
// conversion of the export shows in the stored file:
//   columns 64, 80, -2 (hidden) and 50 pixels, one fixed column and row;
//   row 1 and row 2 texts for automatic typing; a red-on-blue cell;
//   the default border kept by A2, dropped by B2, a green own border on
//   B4; D3:D4 merged with a green right edge on the covered D4;
//   a column break before C and a row break before body row 1.
struct LayoutTable {
  std::wstring title;
  std::wstring texts[12] = {L"123",          L"0123", L"1234567890123456", L"12.50",
                            L"123456789012", L"1 234", L"a\tb\rc",          L"merged",
                            L"Red",          L"own",  L"",                 L""};
  std::wstring headerText = L"Оборотная ведомость";
  std::wstring footerText = L"Итого";
  double widths[4] = {64, 80, -2, 50};
  tblx::BorderRecord borders[2] = {{1, 1, 0x00000000}, {2, 3, 0x0000FF00}};
  tblx::CellRecordW cells[3][4] = {};
  tblx::TableRowRecordW rows[3] = {};
  tblx::UnionRecord unions[1] = {{3, 1, 1, 2}};
  tblx::PagebreakRecord columnBreaks[1] = {{2, 0, 0}};
  tblx::PagebreakRecord rowBreaks[1] = {{1, 0, 0}};
  tblx::TableHeaderRecordW top = {};
  tblx::TableHeaderRecordW bottom = {};
  tblx::TablePageSetup page = {};
  tblx::TableDefaultsRecord defaults = {};
  tblx::TableRecordW record = {};

  explicit LayoutTable(std::wstring name) : title(std::move(name)) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        cells[r][c] = {texts[r * 4 + c].c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
    tblx::CellRecordW& kept = cells[0][0];
    kept.leftBorder = kept.topBorder = kept.rightBorder = kept.bottomBorder = 0;
    cells[0][3].horzAlignment = 3;
    cells[1][3].horzAlignment = 3;
    cells[2][0].textColor = 0x000000FF;
    cells[2][0].backColor = 0x00FF0000;
    cells[2][1].bottomBorder = 1;
    cells[2][3].rightBorder = 1;
    for (int r = 0; r < 3; ++r) rows[r] = {20.0 + r * 5, 2, 4, cells[r], 0};
    top = {headerText.c_str(), -1, 0, 0x00FFFFFF, 2, -1, 0, 0, 30.0, 2, 0, 0};
    bottom = {footerText.c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, 0, 20.0, 2, 0, 0};
    page = {1 | 4 | 8, 1, {}, 0, 1.0, 1.5, 1.0, 2.0, 1, 3};
    defaults = {1, -1, 0, 0, -1, -1, 0, 0};
    record.title = title.c_str();
    record.columnCount = 4;
    record.columnWidths = widths;
    record.fixedColumns = 1;
    record.rowCount = 3;
    record.rows = rows;
    record.fixedRows = 1;
    record.unionCount = 1;
    record.unions = unions;
    record.borderCount = 2;
    record.borders = borders;
    record.vertPagebreakCount = 1;
    record.vertPagebreaks = columnBreaks;
    record.horzPagebreakCount = 1;
    record.horzPagebreaks = rowBreaks;
    record.topHeader = &top;
    record.bottomHeader = &bottom;
    record.pageSetup = &page;
    record.defaults = &defaults;
  }
  LayoutTable(const LayoutTable&) = delete;
};

// A long plain table: its rows take long enough to act in the middle.
struct LongTable {
  std::wstring title;
  std::vector<std::wstring> texts;
  std::vector<tblx::CellRecordW> cells;
  std::vector<tblx::TableRowRecordW> rows;
  double widths[2] = {60, 60};
  tblx::TableRecordW record = {};

  LongTable(std::wstring name, int rowCount) : title(std::move(name)) {
    for (int i = 0; i < rowCount * 2; ++i) texts.push_back(std::to_wstring(i));
    for (int i = 0; i < rowCount * 2; ++i)
      cells.push_back({texts[i].c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0});
    for (int r = 0; r < rowCount; ++r) rows.push_back({18.0, 2, 2, &cells[r * 2], 0});
    record.title = title.c_str();
    record.columnCount = 2;
    record.columnWidths = widths;
    record.rowCount = rowCount;
    record.rows = rows.data();
  }
};

// Acts once on the progress dialog of this thread when it shows the given
// status text: the dialog's text is read every 50 ms by a timer.
struct ProgressWatch {
  std::wstring text;
  std::function<void(HWND dialog)> action;
  bool done = false;
};
ProgressWatch* g_progress = nullptr;

void CALLBACK ReadProgress(HWND dialog, UINT, UINT_PTR id, DWORD) {
  if (!g_progress || g_progress->done) {
    KillTimer(dialog, id);
    return;
  }
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, 201, text, 256);
  if (g_progress->text == text) {
    g_progress->done = true;
    KillTimer(dialog, id);
    g_progress->action(dialog);
  }
}

LRESULT CALLBACK WatchProgress(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && g_progress && GetDlgItem(window, 202)) SetTimer(window, 77, 50, ReadProgress);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ScopedProgressWatch {
 public:
  explicit ScopedProgressWatch(ProgressWatch& watch) {
    g_progress = &watch;
    hook_ = SetWindowsHookExW(WH_CBT, WatchProgress, nullptr, GetCurrentThreadId());
  }
  ~ScopedProgressWatch() {
    UnhookWindowsHookEx(hook_);
    g_progress = nullptr;
  }

 private:
  HHOOK hook_;
};

const unsigned kRowsText = 1007;

int Hmm(const std::string& text) { return text == "-" ? -1 : std::stoi(text); }

class CalcExport : public testing::Test {
 protected:
  void SetUp() override {
    if (!calctest::OfficeRegistered()) GTEST_SKIP() << "no office suite in this prefix";
    ASSERT_TRUE(calctest::Office().IsValid());
  }
};

TEST_F(CalcExport, TableLayoutReachesTheOdsFile) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LayoutTable table(L"Layout");
  const std::wstring path = calctest::TempPath(L"calc_layout.ods");
  DeleteFileW(path.c_str());
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &table.record, (path + L">CLOSE").c_str()), 0);
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Layout"), 0) << "CLOSE leaves nothing open";
  Facts facts = calctest::ReadStoredFile(path);
  ASSERT_EQ(Fact(facts, "error"), "-");
  EXPECT_EQ(Fact(facts, "sheets"), "Layout");

  // Automatic typing: numbers, codes kept as text, "0.00" for decimals.
  struct Typed {
    const char* cell;
    const char* type;
    const char* value;
    const char* format;
  } typed[] = {
      {"A2", "float", "123", "-"},           {"B2", "string", "-", "text"},
      {"C2", "string", "-", "text"},         {"D2", "float", "12.5", "0.00"},
      {"A3", "float", "123456789012", "0.00"}, {"B3", "float", "1234", "-"},
      {"C3", "string", "-", "-"},
  };
  for (const Typed& t : typed) {
    const std::string key = std::string("cell.") + t.cell;
    EXPECT_EQ(Fact(facts, key + ".type"), t.type) << t.cell;
    EXPECT_EQ(Fact(facts, key + ".value"), t.value) << t.cell;
    EXPECT_EQ(Fact(facts, key + ".format"), t.format) << t.cell;
  }
  EXPECT_EQ(Fact(facts, "cell.B2.text"), "0123");
  EXPECT_EQ(Fact(facts, "cell.C2.text"), "1234567890123456");
  EXPECT_EQ(Fact(facts, "cell.C3.text"), "a b\\nc") << "tab to blank, CR to a new line";
  // Texts wrap, numbers do not.
  EXPECT_EQ(Fact(facts, "cell.C3.wrap"), "wrap");
  EXPECT_EQ(Fact(facts, "cell.D3.wrap"), "wrap");
  EXPECT_EQ(Fact(facts, "cell.A2.wrap"), "-");
  EXPECT_EQ(Fact(facts, "cell.D2.align"), "end") << "right aligned";
  EXPECT_EQ(Fact(facts, "cell.C2.align"), "-");

  // Widths (+2 pixels, truncated 1/100 mm), the hidden column, heights.
  EXPECT_NEAR(Hmm(Fact(facts, "col.A.width")), 1746, 2);
  EXPECT_NEAR(Hmm(Fact(facts, "col.B.width")), 2169, 2);
  EXPECT_EQ(Fact(facts, "col.C.hidden"), "1");
  EXPECT_NEAR(Hmm(Fact(facts, "col.D.width")), 1375, 2);
  EXPECT_NEAR(Hmm(Fact(facts, "row.1.height")), 793, 2) << "the header's 30 pixels";
  EXPECT_NEAR(Hmm(Fact(facts, "row.2.height")), 529, 2);
  EXPECT_NEAR(Hmm(Fact(facts, "row.4.height")), 793, 2);

  // Header and footer merged from the first unfixed column; the body merge.
  EXPECT_EQ(Fact(facts, "cell.B1.span"), "3x1");
  EXPECT_EQ(Fact(facts, "cell.B1.text"), "Оборотная ведомость");
  EXPECT_EQ(Fact(facts, "cell.B5.span"), "3x1");
  EXPECT_EQ(Fact(facts, "cell.B5.text"), "Итого");
  EXPECT_EQ(Fact(facts, "cell.D3.span"), "1x2");
  EXPECT_EQ(Fact(facts, "cell.D4.covered"), "1");

  // Borders: the default one kept, dropped, an own one (always solid), and
  // the covered last-column cell's edge drawn by the cell outside.
  for (const char* side : {"left", "top", "right", "bottom"}) {
    EXPECT_EQ(Fact(facts, std::string("cell.A2.border.") + side), "35 #000000") << side;
    EXPECT_EQ(Fact(facts, std::string("cell.B2.border.") + side), "none") << side;
  }
  EXPECT_EQ(Fact(facts, "cell.B4.border.bottom"), "88 #00ff00");
  EXPECT_EQ(Fact(facts, "cell.E4.border.left"), "88 #00ff00");
  EXPECT_EQ(Fact(facts, "cell.A1.border.top"), "-") << "the header row has no default border";

  // Colours with red and blue swapped into the suite's order.
  EXPECT_EQ(Fact(facts, "cell.A4.color"), "#ff0000");
  EXPECT_EQ(Fact(facts, "cell.A4.back"), "#0000ff");

  // Page breaks and page setup (frozen panes: see the open document below).
  EXPECT_EQ(Fact(facts, "col.C.break"), "1");
  EXPECT_EQ(Fact(facts, "row.3.break"), "1");
  EXPECT_EQ(Fact(facts, "page.print-orientation"), "landscape");
  EXPECT_GT(Hmm(Fact(facts, "page.page-width")), Hmm(Fact(facts, "page.page-height")));
  EXPECT_NEAR(Hmm(Fact(facts, "page.margin-left")), 1000, 2);
  EXPECT_NEAR(Hmm(Fact(facts, "page.margin-top")), 1500, 2);
  EXPECT_NEAR(Hmm(Fact(facts, "page.margin-bottom")), 2000, 2);
  EXPECT_EQ(Fact(facts, "page.scale-to-X"), "1");
  EXPECT_EQ(Fact(facts, "page.scale-to-Y"), "3");
  DeleteFileW(path.c_str());
}

TEST_F(CalcExport, ExtensionChoosesXlsOrPdf) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LayoutTable table(L"Formats");
  const std::wstring xls = calctest::TempPath(L"calc_formats.XLS");
  const std::wstring pdf = calctest::TempPath(L"calc_formats.pdf");
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &table.record, (xls + L">CLOSE").c_str()), 0);
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &table.record, (pdf + L">CLOSE").c_str()), 0);
  EXPECT_EQ(Fact(calctest::ReadStoredFile(xls), "xls.compound"), "1");
  const std::string text = Fact(calctest::ReadStoredFile(pdf), "pdf.text");
  EXPECT_NE(text.find("Итого"), std::string::npos) << text;
  EXPECT_NE(text.find("0123"), std::string::npos) << text;

  // The .xls read back by the suite: typed values survive the Excel format.
  otk::SpreadsheetDocument stored = calctest::OpenStored(xls);
  ASSERT_TRUE(stored.IsValid());
  otk::Spreadsheet sheet(stored.getSheets().getByIndex(0).get(), calctest::Office());
  EXPECT_EQ(sheet.getName(), L"Formats");
  EXPECT_EQ(sheet.getCellByPosition(0, 1).getValue(), 123.0);
  EXPECT_EQ(sheet.getCellByPosition(1, 1).getType(), 2) << "0123 stays text";
  EXPECT_EQ(sheet.getCellByPosition(3, 1).getValue(), 12.5);
  stored.close();
  DeleteFileW(xls.c_str());
  DeleteFileW(pdf.c_str());
}

TEST_F(CalcExport, AddPutsTheTableIntoANewOrAnExistingFile) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  const std::wstring path = calctest::TempPath(L"calc_add.ods");
  DeleteFileW(path.c_str());
  LayoutTable first(L"First"), second(L"Second");
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &first.record, (path + L">ADD>CLOSE").c_str()), 0);
  EXPECT_EQ(Fact(calctest::ReadStoredFile(path), "sheets"), "First") << "a new file of one sheet";
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &second.record, (path + L">ADD=Extra>CLOSE").c_str()), 0);
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &second.record, (path + L">ADD=Extra>CLOSE").c_str()), 0);
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Extra"), 0);
  Facts facts = calctest::ReadStoredFile(path, 2);
  EXPECT_EQ(Fact(facts, "sheets"), "First|Extra|Extra1") << "appended under free names";
  EXPECT_EQ(Fact(facts, "cell.A2.value"), "123") << "the contents are a plain copy";
  EXPECT_EQ(Fact(facts, "cell.B2.text"), "0123");
  EXPECT_EQ(Fact(facts, "cell.B1.span"), "3x1");
  DeleteFileW(path.c_str());
}

TEST_F(CalcExport, WithoutOutputPathTheDocumentStaysOpenWithItsViewAndPage) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LayoutTable table(L"OpenTable");
  table.page = {2, 0, {}, 85.0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &table.record, nullptr), 0);
  ASSERT_EQ(calctest::OpenDocumentsWithSheet(L"OpenTable"), 1);
  otk::SpreadsheetDocument document = calctest::DocumentWithSheet(L"OpenTable");
  otk::SpreadsheetView view(document.getCurrentController());
  // The freeze waited for the window and counts the header row. (This
  // suite stores no view settings of a document whose window it never
  // showed, so the frozen panes are read from the view.)
  EXPECT_TRUE(view.hasFrozenPanes());
  EXPECT_FALSE(document.hasLocation()) << "nothing was stored";
  otk::NameAccess styles(document.getStyleFamilies().getByName(L"PageStyles").get(), calctest::Office());
  otk::PropertySet page(styles.getByName(L"Default").get(), calctest::Office());
  EXPECT_EQ(otk::Variant(page.getPropertyValue(L"PageScale")).iVal, 85);
  calctest::CloseDocumentsWithSheet(L"OpenTable");
}

TEST_F(CalcExport, EveryRecordFormAndTheTaskFileReachCalc) {
  auto exportA = SHEET_EXPORT(tblx_ExportTableA);
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  auto fromXml = SHEET_EXPORT(tblx_ExportTableFromXMLW);
  SampleTable<char> narrow;  // as lvmain builds it, shapes and all
  const std::wstring ods = calctest::TempPath(L"calc_forms.ods");
  const std::string odsA(ods.begin(), ods.end());
  ASSERT_EQ(exportA("OPENOFFICE CALC", nullptr, &narrow.record, (odsA + ">CLOSE").c_str()), 0);
  Facts facts = calctest::ReadStoredFile(ods);
  EXPECT_EQ(Fact(facts, "sheets"), "Sales");
  EXPECT_EQ(Fact(facts, "cell.B1.text"), "Top line") << "the header right of the fixed column";

  LayoutTable table(L"FromXml");
  const std::wstring xml = calctest::TempPath(L"calc_forms.xml");
  ASSERT_EQ(exportW(L"XML", nullptr, &table.record, xml.c_str()), 0);
  ASSERT_EQ(fromXml(L"OPENOFFICE CALC", nullptr, xml.c_str(), (ods + L">CLOSE").c_str()), 0);
  facts = calctest::ReadStoredFile(ods);
  EXPECT_EQ(Fact(facts, "sheets"), "FromXml");
  EXPECT_EQ(Fact(facts, "cell.B2.text"), "0123");
  EXPECT_EQ(Fact(facts, "cell.D2.format"), "0.00");
  DeleteFileW(xml.c_str());
  DeleteFileW(ods.c_str());
}

TEST_F(CalcExport, TwoExportsAtOnceShareTheSuite) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LayoutTable left(L"Left"), right(L"Right");
  const std::wstring leftPath = calctest::TempPath(L"calc_left.ods");
  const std::wstring rightPath = calctest::TempPath(L"calc_right.ods");
  int results[2] = {-1, -1};
  std::thread other([&] {
    CoInitialize(nullptr);
    results[1] = exportW(L"OPENOFFICE CALC", nullptr, &right.record, (rightPath + L">CLOSE").c_str());
    CoUninitialize();
  });
  results[0] = exportW(L"OPENOFFICE CALC", nullptr, &left.record, (leftPath + L">CLOSE").c_str());
  other.join();
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  Facts leftFacts = calctest::ReadStoredFile(leftPath), rightFacts = calctest::ReadStoredFile(rightPath);
  EXPECT_EQ(Fact(leftFacts, "sheets"), "Left");
  EXPECT_EQ(Fact(rightFacts, "sheets"), "Right");
  EXPECT_EQ(Fact(leftFacts, "cell.D2.value"), "12.5");
  EXPECT_EQ(Fact(rightFacts, "cell.D2.value"), "12.5");
  DeleteFileW(leftPath.c_str());
  DeleteFileW(rightPath.c_str());
}

// ADD to a file the suite cannot read: code 8 and the file as it was, or a
// file the suite repaired and appended to; never a hang.
TEST_F(CalcExport, AddToAHostileTargetLeavesItUnchanged) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  const std::wstring path = calctest::TempPath(L"calc_hostile.ods");
  DeleteFileW(path.c_str());
  LayoutTable seed(L"Seed"), added(L"Added");
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &seed.record, (path + L">CLOSE").c_str()), 0);
  const std::string valid = FileBytes(path);
  ASSERT_GT(valid.size(), 1000u);
  std::string flipped = valid;
  for (size_t i = valid.size() / 3; i < valid.size() / 3 + 64; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  const std::string mutations[] = {
      valid.substr(0, valid.size() / 2),             // cut
      flipped,                                       // damaged in the middle
      std::string("Not a spreadsheet at all\r\n"),  // text
      std::string(),                                 // empty
  };
  int index = 0;
  for (const std::string& bytes : mutations) {
    WriteBytes(path, bytes);
    const int result = exportW(L"OPENOFFICE CALC", nullptr, &added.record, (path + L">ADD>CLOSE").c_str());
    EXPECT_TRUE(result == 0 || result == 8) << "mutation " << index << ": " << result;
    if (result == 8) {
      EXPECT_EQ(FileBytes(path), bytes) << "mutation " << index;
    } else {
      EXPECT_NE(Fact(calctest::ReadStoredFile(path), "sheets").find("Added"), std::string::npos) << index;
    }
    ++index;
  }
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Added"), 0);
  calctest::CloseDocumentsWithSheet(L"Added");
  DeleteFileW(path.c_str());
}

TEST_F(CalcExport, StopInTheProgressDialogLeavesTheDocumentOpen) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LongTable table(L"Stopped", 300);
  ProgressWatch watch{tblx::LoadResourceText(kRowsText),
                      [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }};
  const std::wstring path = calctest::TempPath(L"calc_stopped.ods");
  DeleteFileW(path.c_str());
  int result = -1;
  {
    ScopedProgressWatch scope(watch);
    result = exportW(L"OPENOFFICE CALC", nullptr, &table.record, (path + L">CLOSE").c_str());
  }
  EXPECT_TRUE(watch.done) << "the rows were being written";
  EXPECT_EQ(result, 7);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing stored";
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Stopped"), 1) << "the partly written document is left open";
  calctest::CloseDocumentsWithSheet(L"Stopped");
}

// Runs last of the Calc exports: it ends the shared LibreOffice twice.
TEST_F(CalcExport, ZStoppedOrKilledOfficeEndsTheExportAndTheNextOneWorks) {
  using Clock = std::chrono::steady_clock;
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LongTable table(L"Ended", 300);
  const std::wstring path = calctest::TempPath(L"calc_ended.ods");
  DeleteFileW(path.c_str());
  struct Case {
    const wchar_t* signal;
    const wchar_t* timeLimit;
  } cases[] = {{L"STOP", L"LV_OFFICE_CALL_TIMEOUT=8"}, {L"KILL", L"LV_OFFICE_CALL_TIMEOUT="}};
  for (const Case& c : cases) {
    calctest::Office();  // a LibreOffice to end
    _wputenv(c.timeLimit);
    ProgressWatch watch{tblx::LoadResourceText(kRowsText), [&](HWND) { officetest::SignalOffice(c.signal); }};
    const auto start = Clock::now();
    int result = -1;
    {
      ScopedProgressWatch scope(watch);
      result = exportW(L"OPENOFFICE CALC", nullptr, &table.record, (path + L">CLOSE").c_str());
    }
    const auto waited = Clock::now() - start;
    _wputenv(L"LV_OFFICE_CALL_TIMEOUT=");
    if (std::wstring(c.signal) == L"STOP") officetest::SignalOffice(L"KILL");
    EXPECT_TRUE(watch.done) << otk::WideToAnsi(c.signal);
    EXPECT_EQ(result, 8) << otk::WideToAnsi(c.signal);
    EXPECT_LT(waited, std::chrono::seconds(90)) << otk::WideToAnsi(c.signal);
  }
  // The next export starts another LibreOffice and works.
  LayoutTable next(L"Again");
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &next.record, (path + L">CLOSE").c_str()), 0);
  EXPECT_EQ(Fact(calctest::ReadStoredFile(path), "sheets"), "Again");
  DeleteFileW(path.c_str());
}

}  // namespace
