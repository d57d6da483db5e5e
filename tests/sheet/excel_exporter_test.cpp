// The Excel exporter against the Excel stand-in: the column-limit check of
// old versions with its warning box, and a chart exported through the real
// export call into the instance the test keeps (the user's Excel), which
// keeps running with its settings back.
#include <windows.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "sheet/exporters/excel_exporter.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/task_options.h"
#include "sheet_library.h"
#include "tests/office/office_process.h"
#include "tests/sheet/calc_office.h"
#include "tests/sheet/office_servers.h"
#include "tests/ui/window_picture.h"

using calctest::ClipboardText;
using calctest::SetClipboardText;

namespace {

// Answers the warning box with Enter and tells its text.
class BoxAnswerer {
 public:
  BoxAnswerer() : thread_([this] { Run(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::wstring text() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  void Run() {
    for (int i = 0; i < 400 && !stop_; ++i) {  // at most 20 s
      HWND box = FindWindowW(L"#32770", L"Экспорт в Excel");
      if (box && IsWindowVisible(box)) {
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        text_ = text;
        SaveDialogPictureIfAsked(box, "excel_column_limit.bmp");
        HWND ok = GetDlgItem(box, IDOK);
        PostMessageW(ok ? ok : box, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(ok ? ok : box, WM_KEYUP, VK_RETURN, 0xC0000001);
        return;
      }
      Sleep(50);
    }
  }
  std::atomic<bool> stop_{false};
  std::wstring text_;
  std::thread thread_;
};

class ExcelExporterTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    IDispatch* app = nullptr;
    ASSERT_EQ(CoCreateInstance(kExcelClsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
    user_ = tblx::DispatchRef::Adopt(app);
    setVersion_ = reinterpret_cast<void(WINAPI*)(const wchar_t*)>(
        GetProcAddress(GetModuleHandleW(L"lvexcel.dll"), "LvExcelSetVersion"));
    ASSERT_NE(setVersion_, nullptr);
    journal_ = reinterpret_cast<void(WINAPI*)(BOOL)>(GetProcAddress(GetModuleHandleW(L"lvexcel.dll"), "LvExcelJournal"));
    takeJournal_ = reinterpret_cast<BSTR(WINAPI*)()>(GetProcAddress(GetModuleHandleW(L"lvexcel.dll"), "LvExcelTakeJournal"));
    ASSERT_TRUE(journal_ && takeJournal_);
  }
  // The calls since the journal was started; it stops.
  std::wstring TakeJournal() {
    BSTR calls = takeJournal_();
    journal_(FALSE);
    std::wstring text(calls, SysStringLen(calls));
    SysFreeString(calls);
    return text;
  }
  void TearDown() override {
    setVersion_(L"16.0");
    if (user_) tblx::ExcelCall(user_.get(), 302, DISPATCH_METHOD);
  }
  tblx::DispatchRef user_;
  void(WINAPI* setVersion_)(const wchar_t*) = nullptr;
  void(WINAPI* journal_)(BOOL) = nullptr;
  BSTR(WINAPI* takeJournal_)() = nullptr;
};

TEST_F(ExcelExporterTest, CheckRefusesWideTablesOnlyForVersionsEightToEleven) {
  struct Case {
    int columns;
    const wchar_t* version;
    bool refused;
  } cases[] = {{256, L"11.0", true}, {256, L"8.0", true}, {255, L"11.0", false}, {256, L"16.0", false},
               {256, L"12.0", false}};
  for (const Case& c : cases) {
    setVersion_(c.version);
    std::vector<double> widths(static_cast<size_t>(c.columns), 64.0);
    tblx::TableRecordW record = {};
    record.columnCount = c.columns;
    record.columnWidths = widths.data();
    auto options = tblx::MakeTaskOptions();
    auto task = tblx::MakeTableTask(options.get(), nullptr);
    task->LoadRecordW(&record);
    tblx::ExcelExporter exporter;
    BoxAnswerer answerer;
    try {
      exporter.Check(nullptr, task.get());
      EXPECT_FALSE(c.refused) << c.columns << " " << c.version;
    } catch (const tblx::export_error& e) {
      EXPECT_TRUE(c.refused) << c.columns << " " << c.version;
      EXPECT_EQ(e.code, 5);
      EXPECT_STREQ(e.what(), "Out of Excel limit");
    }
    std::wstring shown = answerer.text();
    if (c.refused) {
      EXPECT_NE(shown.find(L"содержит 256 столбцов"), std::wstring::npos) << "the warning names the count";
      EXPECT_NE(shown.find(L"255 столбцов"), std::wstring::npos);
    } else {
      EXPECT_TRUE(shown.empty()) << "no box";
    }
  }
}

TEST_F(ExcelExporterTest, ChartExportGoesIntoTheUsersExcelAndGivesItBack) {
  const wchar_t* columns[] = {L"План", L"Факт"};
  const wchar_t* rows[] = {L"Январь", L"Февраль"};
  const double values[] = {1, 2, 3, 4};
  tblx::ChartDataRecordW data = {2, 2, columns, rows, values};
  tblx::ChartTitleRecordW title = {};
  title.text = L"Выручка";
  title.fontIndex = -1;
  tblx::ChartRecordW chart = {0, 8, 0, nullptr, -1, -1, &title, 0, nullptr, &data};

  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"lvexcel-chart-export.ods";
  DeleteFileW(path.c_str());
  auto exportChart = SHEET_EXPORT(tblx_ExportChartW);
  EXPECT_EQ(exportChart(L"EXCEL", nullptr, &chart, path.c_str()), 0);
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);

  // The user's Excel runs on with the settings it had.
  otk::Variant alerts = tblx::ExcelCall(user_.get(), 343, DISPATCH_PROPERTYGET);
  EXPECT_EQ(alerts.vt, VT_BOOL);
  EXPECT_EQ(alerts.boolVal, VARIANT_TRUE);
  otk::Variant events = tblx::ExcelCall(user_.get(), 1212, DISPATCH_PROPERTYGET);
  EXPECT_EQ(events.boolVal, VARIANT_TRUE);
}

// ADD puts the exported sheet into a new file (as its only sheet) or after
// the last sheet of an existing one; CLOSE closes the workbook and leaves
// the user's Excel running.
TEST_F(ExcelExporterTest, AddAndCloseCollectSheetsInOneFile) {
  const double values[] = {5, 7};
  const wchar_t* columns[] = {L"Сумма"};
  const wchar_t* rows[] = {L"Касса", L"Банк"};
  tblx::ChartDataRecordW data = {1, 2, columns, rows, values};
  tblx::ChartRecordW chart = {1, 0, 0, nullptr, -1, -1, nullptr, 0, nullptr, &data};
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"lvexcel-add.xlsx";
  DeleteFileW(path.c_str());
  auto exportChart = SHEET_EXPORT(tblx_ExportChartW);
  EXPECT_EQ(exportChart(L"EXCEL", nullptr, &chart, (path + L">ADD=Итоги").c_str()), 0);
  EXPECT_EQ(exportChart(L"EXCEL", nullptr, &chart, (path + L">ADD=Второй>CLOSE").c_str()), 0);

  otk::Variant version = tblx::ExcelCall(user_.get(), 392, DISPATCH_PROPERTYGET);
  EXPECT_EQ(version.vt, VT_BSTR) << "the user's Excel still runs";
  tblx::DispatchRef books = tblx::ExcelGetObject(user_.get(), 572);
  tblx::DispatchRef book = tblx::ExcelCallObject(books.get(), 682, {otk::VStr(path)});
  tblx::DispatchRef sheets = tblx::ExcelGetObject(book.get(), 494);
  EXPECT_EQ(tblx::ExcelGetAs(sheets.get(), 118, VT_I4).lVal, 2);
  for (const wchar_t* name : {L"Итоги", L"Второй"}) {
    otk::Variant found = tblx::ExcelCall(sheets.get(), 170, DISPATCH_PROPERTYGET, {otk::VStr(name)});
    EXPECT_EQ(found.vt, VT_DISPATCH) << "a sheet named by ADD";
  }
  tblx::ExcelCall(book.get(), 277, DISPATCH_METHOD, {otk::VBool(false)});
}

}  // namespace

namespace {

// A 2 x 2 24-bit bitmap.
void WriteSmallBitmap(const std::string& path) {
  const unsigned char bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                               1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  static_assert(sizeof bmp == 70);
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bmp, 1, sizeof bmp, file);
  fclose(file);
}

// A small table through the real export: a header row, one fixed row, the
// three number rules of cells without a type hint, a long text in a 3 x 2
// merged area on a 600-pixel row, and the shared edges of a table with a
// default border, with shapes, a page break and a page setup.
// check_excel_table.py reads the stored file back.
TEST_F(ExcelExporterTest, TableExportWritesValuesFormatsMergesAndEdges) {
  const std::string longText = std::string(150, 'a') + "\r\n" + std::string(148, 'b');
  const std::string header = "Header";
  const char* texts[2][3] = {{"007", "7", "1 234"}, {"3.5", "1234567890", "1234567890123456"}};
  const double widths[3] = {64, 100, 30};
  tblx::BorderRecord borders[2] = {{1, 1, 0x00000000}, {1, 3, 0x000000FF}};
  tblx::CellRecordA cells[4][3] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      cells[r][c] = {r < 2 ? texts[r][c] : "x", -1, 0, 0x00FFFFFF, -1, -1, 0, 0, 0, 0, 0, 0, 0};
  cells[2][0].text = longText.c_str();
  cells[0][0].rightBorder = 1;  // A2|B2: B2 has no left line, the edge ends without one
  cells[0][1].leftBorder = -1;
  cells[0][1].rightBorder = -1;  // B2|C2: C2's own line stays
  cells[0][2].leftBorder = 1;
  tblx::TableRowRecordA rows[4] = {{20, 2, 3, cells[0], 0}, {20, 2, 3, cells[1], 0},
                                   {600, 2, 3, cells[2], 0}, {20, 2, 3, cells[3], 0}};
  tblx::UnionRecord unions[1] = {{0, 2, 3, 2}};
  tblx::TableHeaderRecordA top = {header.c_str(), -1, 0, 0x00FFFFFF, 2, -1, 0, 0, 30, 2, 0, 0};
  tblx::TableDefaultsRecord defaults = {1, -1, 0, 0x00FFFFFF, 0, 0, 0, 0};

  // Shapes at body row 0 (sheet row 2 under the header), a break before
  // body row 4 (sheet row 6), and a page setup whose fitting wins over a
  // scale Excel refuses.
  wchar_t folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  const std::string here(folder, folder + wcslen(folder));
  const std::string picture = here + "\\excel table picture.bmp";
  WriteSmallBitmap(picture);
  const std::string note = "Note";
  tblx::LineShapeRecord line = {4, 8, 60, 8, 1, 2, 0x000000FF, 0, 1, {}};
  tblx::FrameShapeRecord frame = {10, 2, 40, 20, 0, 1, 0, 0x0000FF00, 1, {}};
  tblx::TextShapeRecordA textBox = {20, 4, 60, 30, note.c_str(), -1, 0, 2, 2, 90, 1, 1, 0, 0x00FFFFFF, 0, {}};
  tblx::ImageShapeRecordA image = {0, 0, 16, 16, picture.c_str(), 0, 1, {}};
  tblx::TableShapeRecord shapes[4] = {{0, 0, 1, &line}, {1, 0, 2, &frame}, {2, 0, 3, &textBox}, {0, 1, 4, &image}};
  tblx::PagebreakRecord horzBreaks[1] = {{4, 0, 0}};
  tblx::TablePageSetup page = {1 | 2 | 4 | 8, 1, {}, 5.0, 2.54, 1.0, 1.0, 1.0, 1, 2};

  tblx::TableRecordA record = {};
  record.shapeCount = 4;
  record.shapes = shapes;
  record.horzPagebreakCount = 1;
  record.horzPagebreaks = horzBreaks;
  record.pageSetup = &page;
  record.title = "Sheet";
  record.columnCount = 3;
  record.columnWidths = widths;
  record.rowCount = 4;
  record.rows = rows;
  record.fixedRows = 1;
  record.unionCount = 1;
  record.unions = unions;
  record.borderCount = 2;
  record.borders = borders;
  record.topHeader = &top;
  record.defaults = &defaults;

  const std::string path = here + "\\excel table.ods";
  DeleteFileA(path.c_str());
  auto exportTable = SHEET_EXPORT(tblx_ExportTableA);
  journal_(TRUE);
  ASSERT_EQ(exportTable("EXCEL", nullptr, &record, (path + ">CLOSE").c_str()), 0);
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);

  // The stored file keeps no view (LibreOffice runs without one), so the
  // frozen panes are seen in the calls: frozen above A3, one row more than
  // the fixed row under the header.
  const std::wstring calls = TakeJournal();
  const size_t freeze = calls.find(L"Window.FreezePanes put BOOL:true");
  ASSERT_NE(freeze, std::wstring::npos);
  const size_t cell = calls.rfind(L"Range.Item get", freeze);
  ASSERT_NE(cell, std::wstring::npos);
  EXPECT_EQ(calls.substr(cell, freeze - cell), L"Range.Item get I4:3 I4:1\nRange.Select call\n");
}

// A text longer than Excel takes keeps its longest accepted beginning: the
// stand-in takes 32767 characters, and halving finds them in few calls.
TEST_F(ExcelExporterTest, RefusedLongTextKeepsItsLongestAcceptedBeginning) {
  const std::string text = std::string(32767, 'a') + std::string(40000, 'z');
  const double widths[1] = {64};
  tblx::CellRecordA cell = {text.c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
  tblx::TableRowRecordA row = {20, 2, 1, &cell, 0};
  tblx::TableRecordA record = {};
  record.columnCount = 1;
  record.columnWidths = widths;
  record.rowCount = 1;
  record.rows = &row;

  journal_(TRUE);
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"lvexcel-long-text.xlsx";
  DeleteFileW(path.c_str());
  auto exportTable = SHEET_EXPORT(tblx_ExportTableA);
  std::string options(path.begin(), path.end());
  EXPECT_EQ(exportTable("EXCEL", nullptr, &record, options.c_str()), 0);
  const std::wstring log = TakeJournal();
  size_t valuePuts = 0;
  for (size_t at = log.find(L"Range.Value put"); at != std::wstring::npos; at = log.find(L"Range.Value put", at + 1)) ++valuePuts;
  EXPECT_GT(valuePuts, 1u);
  EXPECT_LE(valuePuts, 20u) << "halving, not one call a dropped character";

  // The stored cell holds exactly the accepted beginning.
  tblx::DispatchRef books = tblx::ExcelGetObject(user_.get(), 572);
  tblx::DispatchRef book = tblx::ExcelCallObject(books.get(), 682, {otk::VStr(path)});
  tblx::DispatchRef sheets = tblx::ExcelGetObject(book.get(), 494);
  tblx::DispatchRef sheet = tblx::ExcelGetObject(sheets.get(), 170, {otk::VI4(1)});
  tblx::DispatchRef cells = tblx::ExcelGetObject(sheet.get(), 238);
  tblx::DispatchRef a1 = tblx::ExcelGetObject(cells.get(), 170, {otk::VI4(1), otk::VI4(1)});
  auto inspect = reinterpret_cast<HRESULT(WINAPI*)(IDispatch*, const wchar_t*, VARIANT*)>(
      GetProcAddress(GetModuleHandleW(L"lvexcel.dll"), "LvExcelInspect"));
  ASSERT_NE(inspect, nullptr);
  otk::Variant value;
  ASSERT_EQ(inspect(a1.get(), L"Value", &value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)), std::wstring(32767, L'a'));
  tblx::ExcelCall(book.get(), 277, DISPATCH_METHOD, {otk::VBool(false)});
  DeleteFileW(path.c_str());
}

// Text boxes take their orientation from the angle (90 up, 270 down, any
// other angle across); a picture Excel cannot load ends the export with 1.
TEST_F(ExcelExporterTest, TextBoxOrientationAndAPictureExcelCannotLoad) {
  const double widths[1] = {64};
  tblx::CellRecordA cell = {"1", -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
  tblx::TableRowRecordA row = {20, 2, 1, &cell, 0};
  const int angles[] = {90, 180, 270, 45};
  const wchar_t* orientations[] = {L"I4:3", L"I4:1", L"I4:2", L"I4:1"};
  std::vector<tblx::TextShapeRecordA> boxes;
  std::vector<tblx::TableShapeRecord> shapes;
  boxes.reserve(4);
  for (int angle : angles) {
    boxes.push_back({0, 0, 40, 20, "T", -1, 0, 1, 1, angle, 1, 1, 0, 0x00FFFFFF, 0, {}});
    shapes.push_back({0, 0, 3, &boxes.back()});
  }
  tblx::TableRecordA record = {};
  record.columnCount = 1;
  record.columnWidths = widths;
  record.rowCount = 1;
  record.rows = &row;
  record.shapeCount = static_cast<int32_t>(shapes.size());
  record.shapes = shapes.data();
  auto exportTable = SHEET_EXPORT(tblx_ExportTableA);
  journal_(TRUE);
  EXPECT_EQ(exportTable("EXCEL", nullptr, &record, nullptr), 0);
  const std::wstring calls = TakeJournal();
  size_t at = 0;
  for (size_t i = 0; i < std::size(angles); ++i) {
    at = calls.find(L"Shapes.AddTextbox call ", at);
    ASSERT_NE(at, std::wstring::npos) << angles[i];
    at += 23;
    EXPECT_EQ(calls.substr(at, 4), orientations[i]) << angles[i];
  }

  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string notAPicture = std::string(folder, folder + wcslen(folder)) + "lvexcel-not-a-picture.bmp";
  FILE* file = fopen(notAPicture.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("not a picture", file);
  fclose(file);
  tblx::ImageShapeRecordA image = {0, 0, 16, 16, notAPicture.c_str(), 0, 0, {}};
  tblx::TableShapeRecord pictureShape = {0, 0, 4, &image};
  record.shapeCount = 1;
  record.shapes = &pictureShape;
  EXPECT_EQ(exportTable("EXCEL", nullptr, &record, nullptr), 1);
  otk::Variant version = tblx::ExcelCall(user_.get(), 392, DISPATCH_PROPERTYGET);
  EXPECT_EQ(version.vt, VT_BSTR) << "the user's Excel still runs";
  DeleteFileA(notAPicture.c_str());
}

// A header over a table whose columns are all fixed takes the last column:
// no column beside the table is hidden and nothing is merged.
TEST_F(ExcelExporterTest, HeaderOverAllFixedColumnsKeepsItsColumn) {
  const double widths[1] = {64};
  tblx::CellRecordA cell = {"1", -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
  tblx::TableRowRecordA row = {20, 2, 1, &cell, 0};
  tblx::TableHeaderRecordA top = {"Header", -1, 0, 0x00FFFFFF, 2, -1, 0, 0, 30, 2, 0, 0};
  tblx::TableRecordA record = {};
  record.columnCount = 1;
  record.columnWidths = widths;
  record.fixedColumns = 1;
  record.rowCount = 1;
  record.rows = &row;
  record.topHeader = &top;
  auto exportTable = SHEET_EXPORT(tblx_ExportTableA);
  journal_(TRUE);
  EXPECT_EQ(exportTable("EXCEL", nullptr, &record, nullptr), 0);
  const std::wstring calls = TakeJournal();
  EXPECT_EQ(calls.find(L"Range.ColumnWidth put R8:0\n"), std::wstring::npos) << "the column stays visible";
  EXPECT_EQ(calls.find(L"Range.Merge"), std::wstring::npos);
}

}  // namespace

namespace {

std::wstring TempFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  return folder;
}

std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  if (FILE* file = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    fclose(file);
  }
  return bytes;
}

// The cells of the first sheet of a workbook, and reading them back.
struct SheetCells {
  tblx::DispatchRef sheet, cells;
  explicit SheetCells(const tblx::DispatchRef& book)
      : sheet(tblx::ExcelGetObject(tblx::ExcelGetObject(book.get(), 494).get(), 170, {otk::VI4(1)})),
        cells(tblx::ExcelGetObject(sheet.get(), 238)) {}
  tblx::DispatchRef At(int row, int column) const {
    return tblx::ExcelGetObject(cells.get(), 170, {otk::VI4(row), otk::VI4(column)});
  }
  tblx::DispatchRef Area(const wchar_t* reference) const {
    return tblx::ExcelGetObject(cells.get(), 197, {otk::VStr(reference)});
  }
  void Put(int row, int column, const std::wstring& text) const { tblx::ExcelPut(At(row, column).get(), 6, otk::VStr(text)); }
  // What the cell holds: its text, a number as "=n", "" when empty.
  std::wstring Value(int row, int column) const {
    static auto inspect = reinterpret_cast<HRESULT(WINAPI*)(IDispatch*, const wchar_t*, VARIANT*)>(
        GetProcAddress(GetModuleHandleW(L"lvexcel.dll"), "LvExcelInspect"));
    otk::Variant value;
    if (inspect(At(row, column).get(), L"Value", &value) != S_OK) return L"";
    if (value.vt == VT_R8) return L"=" + std::to_wstring(static_cast<long long>(value.dblVal));
    return value.vt == VT_BSTR ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"?";
  }
};

}  // namespace

// A template made in the user's Excel and filled through the real export:
// simple tags (a 600-character value in three replacements), table rows
// for three, one and no records, a "^" table across three columns, a
// marked merged cell whose row fits its text, a placeholder picture
// exchanged in place, and the user's clipboard text kept.
TEST_F(ExcelExporterTest, TemplateFillPutsValuesTablesMarkedRowsAndPictures) {
  const std::wstring folder = TempFolder();
  const std::wstring templatePath = folder + L"lvexcel template.ods";
  const std::wstring outputPath = folder + L"lvexcel filled.ods";
  const std::wstring oldPicture = folder + L"lvexcel placeholder.bmp";
  const std::wstring newPicture = folder + L"lvexcel logo.bmp";
  for (const std::wstring* picture : {&oldPicture, &newPicture})
    WriteSmallBitmap(std::string(picture->begin(), picture->end()));
  DeleteFileW(outputPath.c_str());
  {
    tblx::DispatchRef books = tblx::ExcelGetObject(user_.get(), 572);
    tblx::DispatchRef book = tblx::ExcelCallObject(books.get(), 181, {tblx::VMissing()});
    SheetCells t(book);
    const std::pair<const wchar_t*, const wchar_t*> texts[] = {
        {L"A1", L"{title}"}, {L"D1", L"^cols{c}"}, {L"E1", L"после"},  {L"A3", L"[rows]{name}"},
        {L"B3", L"{sum}"},   {L"A4", L"Итого"},    {L"A5", L"[none]{x}"}, {L"A6", L"после нуля"},
        {L"A7", L"[one]{y}"}, {L"A8", L"после одной"}, {L"A9", L"{long}"}};
    for (const auto& [at, text] : texts) tblx::ExcelPut(t.Area(at).get(), 6, otk::VStr(text));
    tblx::ExcelPut(tblx::ExcelGetObject(t.Area(L"A1:C1").get(), 246).get(), 242, otk::VR8(10));
    tblx::DispatchRef marked = t.Area(L"A9:C9");
    tblx::ExcelCall(marked.get(), 564, DISPATCH_METHOD);
    tblx::ExcelPut(marked.get(), 276, otk::VBool(true));
    tblx::ExcelPut(tblx::ExcelGetObject(marked.get(), 129).get(), 99, otk::VI4(16751052));
    tblx::DispatchRef pictures = tblx::ExcelCallObject(t.sheet.get(), 771);
    tblx::DispatchRef picture = tblx::ExcelCallObject(pictures.get(), 252, {otk::VStr(oldPicture)});
    tblx::ExcelPut(picture.get(), 110, otk::VStr(L"Логотип"));
    const std::pair<DISPID, double> place[] = {{127, 10}, {126, 5}, {122, 30}, {123, 40}};
    for (const auto& [id, points] : place) tblx::ExcelPut(picture.get(), id, otk::VR8(points));
    tblx::ExcelCall(book.get(), 284, DISPATCH_METHOD, {otk::VStr(templatePath)});
    tblx::ExcelCall(book.get(), 277, DISPATCH_METHOD, {otk::VBool(false)});
  }

  const std::wstring title = std::wstring(300, L'т') + std::wstring(300, L'з');
  const std::wstring longText(200, L'д');
  const tblx::SubstRecordSimpleW simples[] = {{L"{title}", title.c_str(), 0},
                                              {L"{long}", longText.c_str(), 0},
                                              {L"@Логотип", newPicture.c_str(), 0},
                                              {L"@#5", newPicture.c_str(), 0},
                                              {L"#7:{title}", L"нет такого листа", 0}};
  const wchar_t* rowNames[] = {L"{name}", L"{sum}"};
  const tblx::SubstRecordCellW rowCells[3][2] = {{{0, L"Касса", 0}, {1, L"15", 0}},
                                                 {{0, L"Банк", 0}, {1, L"20", 0}},
                                                 {{0, L"Склад", 0}, {1, L"25", 0}}};
  const tblx::SubstRecordRowW rows[3] = {{2, rowCells[0]}, {2, rowCells[1]}, {2, rowCells[2]}};
  const wchar_t* xNames[] = {L"{x}"};
  const wchar_t* yNames[] = {L"{y}"};
  const tblx::SubstRecordCellW yCell = {0, L"один", 0};
  const tblx::SubstRecordRowW yRow = {1, &yCell};
  const wchar_t* cNames[] = {L"{c}"};
  const tblx::SubstRecordCellW cCells[3] = {{0, L"c0", 0}, {0, L"c1", 0}, {0, L"c2", 0}};
  const tblx::SubstRecordRowW cRows[3] = {{1, &cCells[0]}, {1, &cCells[1]}, {1, &cCells[2]}};
  const tblx::SubstRecordTableW tables[] = {{L"[rows]", 2, rowNames, 3, rows},
                                            {L"[none]", 1, xNames, 0, nullptr},
                                            {L"[one]", 1, yNames, 1, &yRow},
                                            {L"^cols", 1, cNames, 3, cRows}};
  const tblx::SubstRecordW record = {5, simples, 4, tables};

  SetClipboardText(L"буфер пользователя");
  auto fill = SHEET_EXPORT(tblx_FillTemplateW);
  journal_(TRUE);
  ASSERT_EQ(fill(L"EXCEL", templatePath.c_str(), nullptr, &record, (outputPath + L">CLOSE").c_str()), 0);
  const std::wstring calls = TakeJournal();
  EXPECT_EQ(ClipboardText(), L"буфер пользователя");
  size_t titleSteps = 0;
  for (size_t at = calls.find(L"Range.Replace call BSTR:{title} "); at != std::wstring::npos;
       at = calls.find(L"Range.Replace call BSTR:{title} ", at + 1))
    ++titleSteps;
  EXPECT_EQ(titleSteps, 3u) << "240 + 240 + 120 characters";
  EXPECT_NE(calls.find(L"Pictures.Insert call BSTR:" + newPicture), std::wstring::npos);

  tblx::DispatchRef books = tblx::ExcelGetObject(user_.get(), 572);
  tblx::DispatchRef book = tblx::ExcelCallObject(books.get(), 682, {otk::VStr(outputPath)});
  SheetCells out(book);
  const std::tuple<int, int, std::wstring> expected[] = {
      {1, 1, title},        {1, 4, L"c0"},         {1, 5, L"c1"},         {1, 6, L"c2"},
      {1, 7, L"после"},     {3, 1, L"Касса"},      {3, 2, L"=15"},        {4, 1, L"Банк"},
      {4, 2, L"=20"},       {5, 1, L"Склад"},      {6, 1, L"Итого"},      {7, 1, L"после нуля"},
      {8, 1, L"один"},      {9, 1, L"после одной"}, {10, 1, longText},     {10, 8, L""}};
  for (const auto& [row, column, text] : expected) EXPECT_EQ(out.Value(row, column), text) << row << "," << column;

  // The marked merged cell: marker gone, still merged, its row as high as
  // the text needs across the three columns of 10 characters: 168.75
  // points take 31 characters a line, 200 characters 7 lines.
  tblx::DispatchRef marked = out.At(10, 1);
  EXPECT_EQ(tblx::ExcelGetAs(tblx::ExcelGetObject(marked.get(), 129).get(), 99, VT_I4).lVal, 0xFFFFFF);
  EXPECT_EQ(tblx::ExcelGetAs(tblx::ExcelGetObject(marked.get(), 1385).get(), 118, VT_I4).lVal, 3);
  EXPECT_NEAR(tblx::ExcelGetAs(tblx::ExcelGetObject(marked.get(), 247).get(), 272, VT_R8).dblVal, 7 * 12.75, 0.1);
  EXPECT_NEAR(tblx::ExcelGetAs(out.At(10, 8).get(), 242, VT_R8).dblVal, 8.43, 0.01) << "the scratch column is back";

  // The picture in the placeholder's place and size, under its name.
  tblx::DispatchRef pictures = tblx::ExcelCallObject(out.sheet.get(), 771);
  ASSERT_EQ(tblx::ExcelGetAs(pictures.get(), 118, VT_I4).lVal, 1);
  tblx::DispatchRef picture = tblx::ExcelCallObject(pictures.get(), 170, {otk::VI4(1)});
  EXPECT_EQ(std::wstring(tblx::ExcelGetAs(picture.get(), 110, VT_BSTR).bstrVal), L"Логотип");
  const std::pair<DISPID, double> place[] = {{127, 10}, {126, 5}, {122, 30}, {123, 40}};
  for (const auto& [id, points] : place)
    EXPECT_NEAR(tblx::ExcelGetAs(picture.get(), id, VT_R8).dblVal, points, 0.1) << id;
  tblx::ExcelCall(book.get(), 277, DISPATCH_METHOD, {otk::VBool(false)});
  for (const std::wstring* path : {&templatePath, &outputPath, &oldPicture, &newPicture}) DeleteFileW(path->c_str());
}

// A template that is no workbook, or a workbook cut short, ends the fill
// with 1 and stays as it was.
TEST_F(ExcelExporterTest, TemplateThatIsNoWorkbookEndsTheFillWithOne) {
  const std::wstring folder = TempFolder();
  const std::wstring good = folder + L"lvexcel whole.ods";
  {
    tblx::DispatchRef books = tblx::ExcelGetObject(user_.get(), 572);
    tblx::DispatchRef book = tblx::ExcelCallObject(books.get(), 181, {tblx::VMissing()});
    SheetCells(book).Put(1, 1, L"{tag}");
    tblx::ExcelCall(book.get(), 284, DISPATCH_METHOD, {otk::VStr(good)});
    tblx::ExcelCall(book.get(), 277, DISPATCH_METHOD, {otk::VBool(false)});
  }
  const std::string whole = FileBytes(good);
  ASSERT_GT(whole.size(), 100u);
  const std::pair<const wchar_t*, std::string> templates[] = {
      {L"lvexcel text.xls", "{tag};это не книга\r\n"}, {L"lvexcel cut.ods", whole.substr(0, whole.size() / 2)}};
  const tblx::SubstRecordSimpleW simple = {L"{tag}", L"значение", 0};
  const tblx::SubstRecordW record = {1, &simple, 0, nullptr};
  auto fill = SHEET_EXPORT(tblx_FillTemplateW);
  for (const auto& [name, bytes] : templates) {
    const std::wstring path = folder + name;
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    EXPECT_EQ(fill(L"EXCEL", path.c_str(), nullptr, &record, nullptr), 1) << name;
    EXPECT_EQ(FileBytes(path), bytes) << name;
    DeleteFileW(path.c_str());
  }
  otk::Variant version = tblx::ExcelCall(user_.get(), 392, DISPATCH_PROPERTYGET);
  EXPECT_EQ(version.vt, VT_BSTR) << "the user's Excel still runs";
  DeleteFileW(good.c_str());
}

namespace {

// The numbers of a fact such as "x y width height".
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  std::istringstream in(text);
  for (double n; in >> n;) numbers.push_back(n);
  return numbers;
}

// One cell and a table's shapes: a line with an end arrow, a frame without
// outline and fill, a dashed filled frame and a text box at 90 degrees.
struct ShapesTable {
  const double widths[1] = {64};
  tblx::CellRecordA cell = {"1", -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
  tblx::TableRowRecordA row = {20, 2, 1, &cell, 0};
  tblx::LineShapeRecord line = {4, 8, 60, 8, 1, 2, 0x000000FF, 0, 1, {}};
  tblx::FrameShapeRecord bare = {10, 30, 40, 20, 0, 1, 0, 0x0000FF00, 1, {}};
  tblx::FrameShapeRecord filled = {70, 30, 40, 20, 2, 2, 0x00FF0000, 0x0000FF00, 0, {}};
  tblx::TextShapeRecordA textBox = {20, 60, 60, 30, "Note", -1, 0, 2, 2, 90, 1, 1, 0, 0x00FFFFFF, 0, {}};
  tblx::TableShapeRecord shapes[4] = {{0, 0, 1, &line}, {0, 0, 2, &bare}, {0, 0, 2, &filled}, {0, 0, 3, &textBox}};
  tblx::TableRecordA record = {};
  explicit ShapesTable(const char* title) {
    record.title = title;
    record.columnCount = 1;
    record.columnWidths = widths;
    record.rowCount = 1;
    record.rows = &row;
    record.shapeCount = 4;
    record.shapes = shapes;
  }
};

// An existing workbook opened by the stand-in (ADD) keeps its lines,
// frames and text boxes when it is stored again.
TEST_F(ExcelExporterTest, ShapesOfAnExistingWorkbookSurviveAnAdd) {
  const std::wstring path = TempFolder() + L"lvexcel shapes.ods";
  DeleteFileW(path.c_str());
  const std::string options(path.begin(), path.end());
  ShapesTable first("First"), second("Second");
  auto exportTable = SHEET_EXPORT(tblx_ExportTableA);
  ASSERT_EQ(exportTable("EXCEL", nullptr, &first.record, (options + ">CLOSE").c_str()), 0);
  const calctest::Facts before = calctest::ReadStoredFile(path);
  ASSERT_EQ(calctest::Fact(before, "shape.4.kind"), "frame") << "four shapes stored";
  ASSERT_EQ(exportTable("EXCEL", nullptr, &second.record, (options + ">ADD>CLOSE").c_str()), 0);
  const calctest::Facts after = calctest::ReadStoredFile(path);
  EXPECT_EQ(calctest::Fact(after, "sheets"), "First|Second");
  // Places may move by the rounding of a hundredth of a millimetre.
  for (const auto& [key, value] : before) {
    if (key.rfind("shape.", 0) != 0) continue;
    const std::string kept = calctest::Fact(after, key);
    if (key.ends_with(".box") || key.ends_with(".points")) {
      const std::vector<double> a = Numbers(value), b = Numbers(kept);
      ASSERT_EQ(a.size(), b.size()) << key;
      for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 3) << key << ": " << value << " / " << kept;
    } else if (key.find(".stroke-") == std::string::npos || calctest::Fact(before, key.substr(0, key.rfind('.')) + ".stroke") != "none") {
      EXPECT_EQ(kept, value) << key;
    }
  }
  EXPECT_EQ(calctest::Fact(after, "shape.5.kind"), "-") << "nothing added";
  DeleteFileW(path.c_str());
}

// Pictures keep their place in their cells when rows above or within them
// change height: moved with the cells by their top-left corner, moved and
// sized by both corners, free floating not at all; the stored file has
// them there too.
TEST_F(ExcelExporterTest, PicturesFollowTheRowsTheyAreAnchoredIn) {
  const std::wstring image = TempFolder() + L"lvexcel anchored.bmp";
  const std::wstring path = TempFolder() + L"lvexcel anchored.ods";
  WriteSmallBitmap(std::string(image.begin(), image.end()));
  DeleteFileW(path.c_str());
  tblx::DispatchRef books = tblx::ExcelGetObject(user_.get(), 572);
  tblx::DispatchRef book = tblx::ExcelCallObject(books.get(), 181, {tblx::VMissing()});
  SheetCells t(book);
  tblx::ExcelCall(t.At(5, 2).get(), 235, DISPATCH_METHOD);
  tblx::DispatchRef pictures = tblx::ExcelCallObject(t.sheet.get(), 771);
  // 72 points high from the top of B5 (51 points): rows 5 to 10.
  for (int placement : {1, 2, 3}) {
    tblx::DispatchRef picture = tblx::ExcelCallObject(pictures.get(), 252, {otk::VStr(image)});
    tblx::ExcelPut(picture.get(), 617, otk::VI4(placement));
  }
  tblx::ExcelPut(tblx::ExcelGetObject(t.Area(L"A2").get(), 247).get(), 272, otk::VR8(40));  // 27.25 higher
  tblx::ExcelPut(tblx::ExcelGetObject(t.Area(L"A6").get(), 247).get(), 272, otk::VR8(30));  // 17.25 higher
  tblx::ExcelPut(tblx::ExcelGetObject(t.Area(L"A20").get(), 247).get(), 272, otk::VR8(50));  // below them
  ASSERT_DOUBLE_EQ(tblx::ExcelGetAs(t.At(5, 2).get(), 126, VT_R8).dblVal, 78.25);
  const struct {
    double top, height;
  } expected[] = {{78.25, 72 + 17.25}, {78.25, 72}, {51, 72}};
  for (int i = 0; i < 3; ++i) {
    tblx::DispatchRef picture = tblx::ExcelCallObject(pictures.get(), 170, {otk::VI4(i + 1)});
    EXPECT_DOUBLE_EQ(tblx::ExcelGetAs(picture.get(), 126, VT_R8).dblVal, expected[i].top) << i;
    EXPECT_DOUBLE_EQ(tblx::ExcelGetAs(picture.get(), 123, VT_R8).dblVal, expected[i].height) << i;
    EXPECT_DOUBLE_EQ(tblx::ExcelGetAs(picture.get(), 122, VT_R8).dblVal, 72) << i;
  }
  tblx::ExcelCall(book.get(), 284, DISPATCH_METHOD, {otk::VStr(path)});
  tblx::ExcelCall(book.get(), 277, DISPATCH_METHOD, {otk::VBool(false)});
  const calctest::Facts stored = calctest::ReadStoredFile(path);
  for (int i = 0; i < 3; ++i) {
    const std::vector<double> box = Numbers(calctest::Fact(stored, "shape." + std::to_string(i + 1) + ".box"));
    ASSERT_EQ(box.size(), 4u) << i;
    EXPECT_NEAR(box[1], expected[i].top * 2540 / 72, 3) << i;
    EXPECT_NEAR(box[3], expected[i].height * 2540 / 72, 3) << i;
  }
  DeleteFileW(path.c_str());
  DeleteFileW(image.c_str());
}

// The stores this helper began: lines of its log.
size_t StoresLogged() {
  std::ifstream log((TempFolder() + L"lvoffice\\helper.log").c_str());
  size_t stores = 0;
  for (std::string line; std::getline(log, line);) stores += line.find("storing a workbook") != std::string::npos;
  return stores;
}

using Clock = std::chrono::steady_clock;

// Runs last of the Excel exports: it ends the stand-in's LibreOffice. A
// stopped one ends the export with 1 at the call time limit, one killed
// while it stores the workbook at once; the next export starts another.
TEST_F(ExcelExporterTest, ZStoppedOrKilledOfficeEndsTheExportWithOne) {
  const std::wstring path = TempFolder() + L"lvexcel ended.ods";
  const std::string options = std::string(path.begin(), path.end()) + ">CLOSE";
  ShapesTable table("Ended");
  auto exportTable = SHEET_EXPORT(tblx_ExportTableA);
  auto works = [&] {
    DeleteFileW(path.c_str());
    EXPECT_EQ(exportTable("EXCEL", nullptr, &table.record, options.c_str()), 0);
    EXPECT_EQ(calctest::Fact(calctest::ReadStoredFile(path), "sheets"), "Ended");
  };
  works();  // a LibreOffice to end

  _wputenv(L"LV_OFFICE_CALL_TIMEOUT=8");
  ASSERT_TRUE(officetest::SignalOffice(L"STOP"));
  auto start = Clock::now();
  EXPECT_EQ(exportTable("EXCEL", nullptr, &table.record, options.c_str()), 1);
  auto waited = Clock::now() - start;
  _wputenv(L"LV_OFFICE_CALL_TIMEOUT=");
  officetest::SignalOffice(L"KILL");
  EXPECT_GE(waited, std::chrono::seconds(7));
  EXPECT_LT(waited, std::chrono::seconds(60));
  works();

  // Killed once the helper has the workbook and waits on a stopped office.
  ASSERT_TRUE(officetest::SignalOffice(L"STOP"));
  const size_t stores = StoresLogged();
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    for (int i = 0; i < 1200 && StoresLogged() == stores; ++i) Sleep(50);  // at most 60 s
    killed = officetest::SignalOffice(L"KILL");
  });
  start = Clock::now();
  EXPECT_EQ(exportTable("EXCEL", nullptr, &table.record, options.c_str()), 1);
  waited = Clock::now() - start;
  killer.join();
  EXPECT_TRUE(killed);
  EXPECT_LT(waited, std::chrono::seconds(90)) << "well within the call time limit of 120 s";
  works();
  DeleteFileW(path.c_str());
}

}  // namespace
