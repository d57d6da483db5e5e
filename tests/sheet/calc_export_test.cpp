// Table exports to "OPENOFFICE CALC" through the real exports: a real
// LibreOffice builds the document, and the stored files are read back on
// the Linux side without it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sheet/exporters/calc_shapes.h"
#include "sheet/exporters/office_helpers.h"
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
  // Texts run row by row, texts[r * 4 + c]. The header takes sheet row 1, so body row 0 is sheet
  // row 2: texts[0] lands in A2, texts[7] in D3 and texts[9] in B4. The footer follows in row 5.
  std::wstring texts[12] = {L"123",          L"0123", L"1234567890123456", L"12.50",
                            L"123456789012", L"1 234", L"a\tb\rc",          L"merged",
                            L"Red",          L"own",  L"",                 L""};
  std::wstring headerText = L"Оборотная ведомость";
  std::wstring footerText = L"Итого";
  double widths[4] = {64, 80, -2, 50};
  // Cells name a border by its index here: 0 is the thin black one, 1 the thick green one, and -1
  // means none.
  tblx::BorderRecord borders[2] = {{1, 1, 0x00000000}, {2, 3, 0x0000FF00}};
  tblx::CellRecordW cells[3][4] = {};
  tblx::TableRowRecordW rows[3] = {};
  // Column 3 and body row 1, one column wide and two rows high, which is D3:D4 on the sheet.
  tblx::UnionRecord unions[1] = {{3, 1, 1, 2}};
  tblx::PagebreakRecord columnBreaks[1] = {{2, 0, 0}};
  // Body row 1 is sheet row 3, as the header shifts the rows by one and body rows count from 0.
  tblx::PagebreakRecord rowBreaks[1] = {{1, 0, 0}};
  tblx::TableHeaderRecordW top = {};
  tblx::TableHeaderRecordW bottom = {};
  tblx::TablePageSetup page = {};
  tblx::TableDefaultsRecord defaults = {};
  tblx::TableRecordW record = {};

  explicit LayoutTable(std::wstring name) : title(std::move(name)) {
    // Gives every cell the same plain record first; the assignments below change single cells and
    // would be lost if this ran after them.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        cells[r][c] = {texts[r * 4 + c].c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
    // Index 0 in the cell is the border the defaults name, so A2 keeps it. The other cells say -1,
    // which drops the default instead of inheriting it.
    tblx::CellRecordW& kept = cells[0][0];
    kept.leftBorder = kept.topBorder = kept.rightBorder = kept.bottomBorder = 0;
    cells[0][3].horzAlignment = 3;
    cells[1][3].horzAlignment = 3;
    // Colours have red in the lowest byte, as in a Windows COLORREF: 0x000000FF is red and
    // 0x00FF0000 is blue.
    cells[2][0].textColor = 0x000000FF;
    cells[2][0].backColor = 0x00FF0000;
    cells[2][1].bottomBorder = 1;
    // This cell is D4, which the merge covers, so its right edge cannot be drawn by the cell
    // itself.
    cells[2][3].rightBorder = 1;
    // The body rows are 20, 25 and 30 pixels high, so a height that ends up in the wrong row
    // shows.
    for (int r = 0; r < 3; ++r) rows[r] = {20.0 + r * 5, 2, 4, cells[r], 0};
    top = {headerText.c_str(), -1, 0, 0x00FFFFFF, 2, -1, 0, 0, 30.0, 2, 0, 0};
    bottom = {footerText.c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, 0, 20.0, 2, 0, 0};
    // The margins are in centimetres in the order left, top, right, bottom, and the last two
    // numbers are the pages across and down that the print is fitted to.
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
  // The records point to the strings and arrays of this object, so a copy would refer to the
  // memory of its source.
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
    // The texts are complete before a cell takes a pointer to one: a growing vector moves its
    // strings, and short strings keep their characters inside the object, so earlier pointers
    // would be left dangling.
    for (int i = 0; i < rowCount * 2; ++i) texts.push_back(std::to_wstring(i));
    for (int i = 0; i < rowCount * 2; ++i)
      cells.push_back({texts[i].c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0});
    // The cells are complete by now, so the address of the first cell of each row stays valid.
    for (int r = 0; r < rowCount; ++r) rows.push_back({18.0, 2, 2, &cells[r * 2], 0});
    record.title = title.c_str();
    record.columnCount = 2;
    record.columnWidths = widths;
    record.rowCount = rowCount;
    record.rows = rows.data();
  }
};

// A 2 x 2 table carrying one shape of each kind: a dashed line drawn
// leftwards with arrows at both ends, a dotted filled frame anchored at B2,
// a text box turned by 90 degrees and an upright one, a picture and a
// picture whose file is missing.
struct ShapeTable {
  std::wstring title;
  std::wstring texts[4] = {L"a", L"b", L"c", L"d"};
  std::wstring turned = L"Note", upright = L"Flat";
  // The constructor builds missing from the member picture, which works because picture is
  // declared first: members are initialised in the order of declaration, and the parameter has
  // been moved from by then.
  std::wstring picture, missing;
  double widths[2] = {64, 80};
  tblx::CellRecordW cells[4] = {};
  tblx::TableRowRecordW rows[2] = {};
  // The first four numbers are two end points, from (80, 10) to (40, 30) in pixels from the anchor
  // cell, so the line runs to the left.
  tblx::LineShapeRecord line = {80, 10, 40, 30, 2, 2, 0x00332211, 1, 1, {}};
  tblx::FrameShapeRecord frame = {5, 6, 70, 80, 3, 1, 0x00030201, 0x00FFEEDD, 0, {}};
  tblx::TextShapeRecordW box = {};
  tblx::TextShapeRecordW flat = {};
  tblx::ImageShapeRecordW image = {};
  tblx::ImageShapeRecordW lost = {};
  tblx::TableShapeRecord shapes[6] = {};
  tblx::TableRecordW record = {};

  ShapeTable(std::wstring name, std::wstring picturePath)
      : title(std::move(name)), picture(std::move(picturePath)), missing(picture + L".missing") {
    for (int i = 0; i < 4; ++i)
      cells[i] = {texts[i].c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
    rows[0] = {20.0, 2, 2, &cells[0], 0};
    rows[1] = {25.0, 2, 2, &cells[2], 0};
    box = {10, 10, 100, 20, turned.c_str(), -1, 0x00000080, 3, 2, 90, 1, 3, 0, 0x00FFFFFF, 1, {}};
    flat = {0, 40, 50, 20, upright.c_str(), -1, 0, 2, 3, 0, 0, 1, 0, 0x0000FF00, 0, {}};
    image = {4, 2, 32, 32, picture.c_str(), 1, 0, {}};
    lost = {0, 0, 32, 32, missing.c_str(), 1, 0, {}};
    // An entry holds the anchor column, the anchor row, the kind and the record: kind 1 is a line,
    // 2 a frame, 3 a text box, 4 a picture. The kind must match the type of the record behind the
    // pointer.
    shapes[0] = {0, 0, 1, &line};
    shapes[1] = {1, 1, 2, &frame};
    shapes[2] = {0, 0, 3, &box};
    shapes[3] = {0, 0, 3, &flat};
    shapes[4] = {1, 0, 4, &image};
    shapes[5] = {0, 1, 4, &lost};
    record.title = title.c_str();
    record.columnCount = 2;
    record.columnWidths = widths;
    record.rowCount = 2;
    record.rows = rows;
    record.shapeCount = 6;
    record.shapes = shapes;
  }
  // As with LayoutTable, the records point into the object itself, so it must not be copied.
  ShapeTable(const ShapeTable&) = delete;
};

// A 2 x 2 pixel 24-bit bitmap.
void WriteSmallBitmap(const std::wstring& path) {
  const unsigned char bytes[70] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
      0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
      0, 0, 255, 0, 255, 0, 0, 0,  // red, green
      255, 0, 0, 255, 255, 255, 0, 0};  // blue, white
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Acts once on the progress dialog of this thread when it shows the given
// status text: the dialog's text is read every 50 ms by a timer.
struct ProgressWatch {
  std::wstring text;
  std::function<void(HWND dialog)> action;
  bool done = false;
};
// Neither a hook procedure nor a timer procedure takes a pointer of the caller's own, so the
// current watch is reached through this global. It is null outside a ScopedProgressWatch.
ProgressWatch* g_progress = nullptr;

void CALLBACK ReadProgress(HWND dialog, UINT, UINT_PTR id, DWORD) {
  // A timer can outlive the watch or fire again after the action; it then ends itself and touches
  // nothing else.
  if (!g_progress || g_progress->done) {
    KillTimer(dialog, id);
    return;
  }
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, 201, text, 256);
  if (g_progress->text == text) {
    // Marked as done and the timer stopped before the action runs, so a tick that arrives during
    // the action cannot start it a second time.
    g_progress->done = true;
    KillTimer(dialog, id);
    g_progress->action(dialog);
  }
}

LRESULT CALLBACK WatchProgress(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  // The hook sees every window of the thread that is about to be activated, and the presence of
  // control 202 picks out the progress dialog. A second activation sets the same timer id again,
  // which restarts that timer and adds no other.
  if (code == HCBT_ACTIVATE && g_progress && GetDlgItem(window, 202)) SetTimer(window, 77, 50, ReadProgress);
  // The result of the next hook is passed on, because a nonzero answer to HCBT_ACTIVATE would keep
  // the window from being activated.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ScopedProgressWatch {
 public:
  explicit ScopedProgressWatch(ProgressWatch& watch) {
    // Set before the hook is installed, and cleared after its removal, so the hook procedure finds
    // a valid watch as long as it is in place.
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

// A missing fact becomes -1, so a comparison with the expected size fails with a message where
// stoi would throw on "-".
int Hmm(const std::string& text) { return text == "-" ? -1 : std::stoi(text); }

class CalcExport : public calctest::OfficeTest {};

TEST_F(CalcExport, TableLayoutReachesTheOdsFile) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LayoutTable table(L"Layout");
  const std::wstring path = calctest::TempPath(L"calc_layout.ods");
  DeleteFileW(path.c_str());
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &table.record, (path + L">CLOSE").c_str()), 0);
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Layout"), 0) << "CLOSE leaves nothing open";
  Facts facts = calctest::ReadStoredFile(path);
  // Stops here when the file could not be read, since each later check would fail for that one
  // reason.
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
  // The right edge asked for on the covered D4 turns up as the left border of E4, a cell outside
  // the table.
  EXPECT_EQ(Fact(facts, "cell.E4.border.left"), "88 #00ff00");
  EXPECT_EQ(Fact(facts, "cell.A1.border.top"), "-") << "the header row has no default border";

  // Colours with red and blue swapped into the suite's order.
  EXPECT_EQ(Fact(facts, "cell.A4.color"), "#ff0000");
  EXPECT_EQ(Fact(facts, "cell.A4.back"), "#0000ff");

  // Page breaks and page setup (frozen panes: see the open document below).
  EXPECT_EQ(Fact(facts, "col.C.break"), "1");
  // Body row 1 on the sheet is row 3, so the break comes between the first and the second body
  // row.
  EXPECT_EQ(Fact(facts, "row.3.break"), "1");
  EXPECT_EQ(Fact(facts, "page.print-orientation"), "landscape");
  // The orientation alone would not be enough: the stored width and height must be exchanged as
  // well.
  EXPECT_GT(Hmm(Fact(facts, "page.page-width")), Hmm(Fact(facts, "page.page-height")));
  EXPECT_NEAR(Hmm(Fact(facts, "page.margin-left")), 1000, 2);
  EXPECT_NEAR(Hmm(Fact(facts, "page.margin-top")), 1500, 2);
  EXPECT_NEAR(Hmm(Fact(facts, "page.margin-bottom")), 2000, 2);
  // The print is fitted to one page across and three down.
  EXPECT_EQ(Fact(facts, "page.scale-to-X"), "1");
  EXPECT_EQ(Fact(facts, "page.scale-to-Y"), "3");
  DeleteFileW(path.c_str());
}

TEST_F(CalcExport, ShapesReachTheSheetWithPlaceSizeLineAndFill) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  const std::wstring picture = calctest::TempPath(L"calc_shapes.bmp");
  WriteSmallBitmap(picture);
  ShapeTable table(L"Shapes", picture);
  const std::wstring path = calctest::TempPath(L"calc_shapes.ods");
  DeleteFileW(path.c_str());
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &table.record, (path + L">CLOSE").c_str()), 0);
  Facts facts = calctest::ReadStoredFile(path);
  ASSERT_EQ(Fact(facts, "error"), "-");

  // Places in 1/100 mm: the anchor cell's position plus the offsets
  // (A1 at 0 0; B2 right of column A's 64 + 2 pixels, below row 1's 20).
  auto placed = [](const std::string& actual, std::vector<int> expected) {
    std::istringstream in(actual);
    for (int value : expected) {
      int read = 0;
      if (!(in >> read) || std::abs(read - value) > 3) return false;
    }
    return true;
  };
  EXPECT_EQ(Fact(facts, "shape.1.kind"), "line");
  EXPECT_TRUE(placed(Fact(facts, "shape.1.points"), {2116, 264, 1058, 793}))
      << Fact(facts, "shape.1.points") << ": drawn leftwards, the width stays negative";
  EXPECT_EQ(Fact(facts, "shape.2.kind"), "rect");
  // The frame sits at 5 and 6 pixels from the corner of B2, which is 132 and 158 after truncation,
  // and its 70 x 80 pixels become 1852 x 2116.
  EXPECT_TRUE(placed(Fact(facts, "shape.2.box"), {1746 + 132, 529 + 158, 1852, 2116})) << Fact(facts, "shape.2.box");
  EXPECT_EQ(Fact(facts, "shape.3.kind"), "rect");
  EXPECT_TRUE(placed(Fact(facts, "shape.3.box"), {264, 264, 2645, 529}))
      << Fact(facts, "shape.3.box") << ": turned about its centre, the box covers its own rectangle";
  // The record asks for 90 degrees and the file says 270: the same turn, counted in the other
  // direction.
  EXPECT_EQ(Fact(facts, "shape.3.rotate"), "270");
  EXPECT_TRUE(placed(Fact(facts, "shape.4.box"), {0, 1058, 1322, 529})) << Fact(facts, "shape.4.box");
  EXPECT_EQ(Fact(facts, "shape.4.rotate"), "-") << "an angle of 0 is no turn";
  EXPECT_EQ(Fact(facts, "shape.5.kind"), "image");
  // Anchored at column 1 and row 0, so only the width of column A is added; the 4 and 2 pixels of
  // offset give 105 and 52.
  EXPECT_TRUE(placed(Fact(facts, "shape.5.box"), {1746 + 105, 52, 846, 846})) << Fact(facts, "shape.5.box");
  // The export above still returned 0, so an unreadable picture is skipped without failing the
  // table.
  EXPECT_EQ(Fact(facts, "shape.6.kind"), "-") << "a missing picture inserts nothing";

  // Lines: style, width by code, swapped colour, the dash and dot patterns,
  // arrow heads; fills: solid or none, colour swapped.
  struct Expected {
    const char* key;
    const char* value;
  } expected[] = {
      {"shape.1.stroke", "dash"},
      {"shape.1.stroke-width", "70"},
      {"shape.1.stroke-color", "#112233"},
      {"shape.1.dash", "rect dots1=0/0 dots2=1/500 distance=200"},
      {"shape.1.marker-start", "arrow"},
      {"shape.1.marker-end", "arrow"},
      {"shape.2.stroke", "dash"},
      {"shape.2.stroke-width", "35"},
      {"shape.2.stroke-color", "#010203"},
      {"shape.2.dash", "round dots1=1/100 dots2=0/0 distance=50"},
      {"shape.2.fill", "solid"},
      {"shape.2.fill-color", "#ddeeff"},
      {"shape.3.stroke", "solid"},
      {"shape.3.stroke-width", "88"},
      {"shape.3.dash", "-"},
      {"shape.3.fill", "none"},
      {"shape.3.text", "Note"},
      {"shape.3.color", "#800000"},
      {"shape.3.textarea-horizontal-align", "right"},
      {"shape.3.textarea-vertical-align", "middle"},
      {"shape.4.stroke", "none"},
      {"shape.4.fill", "solid"},
      {"shape.4.fill-color", "#00ff00"},
      {"shape.4.text", "Flat"},
      {"shape.4.textarea-horizontal-align", "center"},
      {"shape.4.textarea-vertical-align", "bottom"},
  };
  for (const Expected& e : expected) EXPECT_EQ(Fact(facts, e.key), e.value) << e.key;
  DeleteFileW(path.c_str());
  DeleteFileW(picture.c_str());
}

// The finders a template fill reaches pictures with: "#n" counts only the
// pictures of the page, a name compares exactly.
TEST_F(CalcExport, PicturesAreFoundByNumberOrExactName) {
  otk::ServiceManager& office = calctest::Office();
  const std::wstring bitmap = calctest::TempPath(L"calc_find.bmp");
  WriteSmallBitmap(bitmap);
  otk::Graphic graphic = tblx::LoadGraphic(office, bitmap);
  ASSERT_TRUE(graphic.IsValid());
  otk::SpreadsheetDocument document = calctest::NewDocument();
  otk::Spreadsheet sheet(document.getSheets().getByIndex(0).get(), office);
  otk::DrawPage page = sheet.getDrawPage();
  auto addFrame = [&](const wchar_t* name) {
    otk::RectangleShape frame = otk::RectangleShape::Create(office, document);
    page.add(frame);
    otk::SetStringProperty(frame, L"Name", name);
  };
  // It comes first on the page and shares its name with a picture, so a finder that ignored the
  // kind of shape would return the wrong one for "Logo" and for "#1".
  addFrame(L"Logo");  // not a picture: neither counted nor found by name
  for (const wchar_t* name : {L"Logo", L"Stamp"}) {
    otk::GraphicObjectShape picture = otk::GraphicObjectShape::Create(office, document);
    // The picture joins the page before it gets its graphic and name, in the same order as the
    // frames above.
    page.add(picture);
    picture.setGraphic(graphic.getDispatch().get());
    otk::SetStringProperty(picture, L"Name", name);
  }
  // Numbers count from 1, so "#0" and "#3" are out of range for two pictures. "#" and "#x" hold no
  // number, and "logo" differs in case.
  struct Case {
    const wchar_t* name;
    const wchar_t* found;
  } cases[] = {{L"Logo", L"Logo"}, {L"logo", nullptr}, {L"Stamp", L"Stamp"}, {L"#1", L"Logo"},
               {L"#2", L"Stamp"},  {L"#3", nullptr},  {L"#0", nullptr},      {L"#x", nullptr},
               {L"#", nullptr},    {L"", nullptr}};
  for (const Case& c : cases) {
    otk::GraphicObjectShape shape = tblx::FindGraphicShape(sheet, c.name);
    // An assertion, so that getName below is not called on a shape that was not found.
    ASSERT_EQ(shape.IsValid(), c.found != nullptr) << otk::WideToAnsi(c.name);
    if (c.found) EXPECT_EQ(shape.getName(), c.found) << otk::WideToAnsi(c.name);
  }
  EXPECT_EQ(tblx::LastGraphicShape(sheet).getName(), L"Stamp");
  addFrame(L"Last");
  // The finder looks at the last shape of the page and does not go back to an earlier picture.
  EXPECT_FALSE(tblx::LastGraphicShape(sheet).IsValid()) << "the last shape is no picture";
  document.close();
  DeleteFileW(bitmap.c_str());
}

TEST_F(CalcExport, ExtensionChoosesXlsOrPdf) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LayoutTable table(L"Formats");
  // The capital letters show that the extension is compared without regard to case.
  const std::wstring xls = calctest::TempPath(L"calc_formats.XLS");
  const std::wstring pdf = calctest::TempPath(L"calc_formats.pdf");
  // One table record serves both exports, so an export must leave the caller's records as they
  // were.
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
  // Positions are column then row, counted from 0, so (0, 1) is A2.
  EXPECT_EQ(sheet.getCellByPosition(0, 1).getValue(), 123.0);
  // 2 is the suite's code for a text cell; a number would give 1.
  EXPECT_EQ(sheet.getCellByPosition(1, 1).getType(), 2) << "0123 stays text";
  EXPECT_EQ(sheet.getCellByPosition(3, 1).getValue(), 12.5);
  // Closed before the deletion, because Windows does not delete a file that the suite still holds
  // open.
  stored.close();
  DeleteFileW(xls.c_str());
  DeleteFileW(pdf.c_str());
}

TEST_F(CalcExport, AddPutsTheTableIntoANewOrAnExistingFile) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  const std::wstring path = calctest::TempPath(L"calc_add.ods");
  DeleteFileW(path.c_str());
  LayoutTable first(L"First"), second(L"Second");
  // The file does not exist yet, so ADD has nothing to open and creates it; the sheet takes its
  // name from the table's title.
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &first.record, (path + L">ADD>CLOSE").c_str()), 0);
  EXPECT_EQ(Fact(calctest::ReadStoredFile(path), "sheets"), "First") << "a new file of one sheet";
  // ADD=Extra names the sheet, so the title "Second" is not used. The same call again finds the
  // name taken and gets Extra1.
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &second.record, (path + L">ADD=Extra>CLOSE").c_str()), 0);
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &second.record, (path + L">ADD=Extra>CLOSE").c_str()), 0);
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Extra"), 0);
  // Index 2 is the third sheet, the one appended last, so its contents have been through the whole
  // copy.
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
  // Replaces the page setup in place. The record already points to table.page, so it sees the new
  // values, here a print scale of 85 percent and no fitting to pages.
  table.page = {2, 0, {}, 85.0, 0, 0, 0, 0, 0, 0};
  // Without a path nothing is stored or closed, so the result is read from the open document
  // instead of a file.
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
  // PageScale is a 16-bit number, hence the iVal member of the variant.
  EXPECT_EQ(otk::Variant(page.getPropertyValue(L"PageScale")).iVal, 85);
  // The export left the document open, so the test closes it; otherwise it would stay in the
  // shared suite for the tests that follow.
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
  // The target "XML" writes the table as a task file, which the next call turns into a Calc
  // document. The codes and formats checked below have thus passed through the XML as well.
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
  // Starting from -1 keeps a call that never ran from passing as a success. Each thread writes its
  // own element.
  int results[2] = {-1, -1};
  std::thread other([&] {
    // COM is set up per thread, so the second thread needs its own initialisation, paired with the
    // release after its export.
    CoInitialize(nullptr);
    results[1] = exportW(L"OPENOFFICE CALC", nullptr, &right.record, (rightPath + L">CLOSE").c_str());
    CoUninitialize();
  });
  results[0] = exportW(L"OPENOFFICE CALC", nullptr, &left.record, (leftPath + L">CLOSE").c_str());
  // The lambda uses local variables by reference, so the thread must end before the results are
  // read and before those variables go away.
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
  // A stored document has well over 1000 bytes; the check also makes sure that a third of it
  // leaves room for the 64 bytes changed below.
  ASSERT_GT(valid.size(), 1000u);
  std::string flipped = valid;
  // Inverts 64 bytes from a third of the way in: with 9000 bytes, those at 3000 to 3063. Start and
  // end stay intact, so the file still looks like a document at first sight.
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
    // Either answer is accepted, as it depends on what the suite can repair, but each has its own
    // duty: a refusal must leave every byte in place, and a success must have added the sheet.
    if (result == 8) {
      EXPECT_EQ(FileBytes(path), bytes) << "mutation " << index;
    } else {
      EXPECT_NE(Fact(calctest::ReadStoredFile(path), "sheets").find("Added"), std::string::npos) << index;
    }
    ++index;
  }
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Added"), 0);
  // Clears away what a failed check may have left open, so that later tests do not count it.
  calctest::CloseDocumentsWithSheet(L"Added");
  DeleteFileW(path.c_str());
}

TEST_F(CalcExport, StopInTheProgressDialogLeavesTheDocumentOpen) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  LongTable table(L"Stopped", 300);
  // The text to wait for comes from the same resources as the dialog's own, so the watch does not
  // depend on the wording. Cancel is posted and not sent, so the timer procedure returns before
  // the dialog handles it.
  ProgressWatch watch{tblx::LoadResourceText(kRowsText),
                      [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }};
  const std::wstring path = calctest::TempPath(L"calc_stopped.ods");
  DeleteFileW(path.c_str());
  int result = -1;
  {
    // The inner block limits the hook to the export; the checks run after it is removed.
    ScopedProgressWatch scope(watch);
    result = exportW(L"OPENOFFICE CALC", nullptr, &table.record, (path + L">CLOSE").c_str());
  }
  EXPECT_TRUE(watch.done) << "the rows were being written";
  EXPECT_EQ(result, 7);
  // The path was cleared before the export, so a file found here could come only from the stopped
  // run.
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing stored";
  // CLOSE does not apply to a stopped export.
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
  // A stopped process stays there but no longer answers, so only the time limit ends the wait, and
  // it is set to 8 for that round. A killed process makes the call fail by itself; the empty value
  // removes the variable, which leaves the usual limit.
  struct Case {
    const wchar_t* signal;
    const wchar_t* timeLimit;
  } cases[] = {{L"STOP", L"LV_OFFICE_CALL_TIMEOUT=8"}, {L"KILL", L"LV_OFFICE_CALL_TIMEOUT="}};
  for (const Case& c : cases) {
    // Called for its effect alone: the signal needs a running suite, also in the second round,
    // after the first one has ended it.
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
    // Taken back at once, so that the short limit does not reach the exports that follow.
    _wputenv(L"LV_OFFICE_CALL_TIMEOUT=");
    // The frozen process would still be found by the next user of the suite and block it, so it
    // has to be ended for good.
    if (std::wstring(c.signal) == L"STOP") officetest::SignalOffice(L"KILL");
    EXPECT_TRUE(watch.done) << otk::WideToAnsi(c.signal);
    // The failure surfaces from whatever the export was doing: a call (8)
    // or the name lookup before one (a COM error, 1).
    EXPECT_TRUE(result == 8 || result == 1) << otk::WideToAnsi(c.signal) << ": " << result;
    // A generous bound that covers the time limit and the start of the rows; it tells a slow
    // failure from a hang.
    EXPECT_LT(waited, std::chrono::seconds(90)) << otk::WideToAnsi(c.signal);
  }
  // The next export starts another LibreOffice and works.
  LayoutTable next(L"Again");
  // No LibreOffice is running at this point, so success proves that the export drops its dead
  // connection and starts a new process.
  ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &next.record, (path + L">CLOSE").c_str()), 0);
  EXPECT_EQ(Fact(calctest::ReadStoredFile(path), "sheets"), "Again");
  DeleteFileW(path.c_str());
}

}  // namespace
