// tableview_bench [rows]: a table view over a SQLite table of many rows
// (default 100,000; LV_BENCH_COUNT in the environment when no count is
// given; 1000000 for the full measure), paged through with Page Down and
// repainted after each page, against reading the same pages straight from
// SQLite. Prints the time per page of both and their ratio, and how many
// rows the view asked of its source: a view reads the visible page only,
// never the whole list. The page time includes painting; the rows-read line
// is the view's own reading of its source; a plain owner-data list view
// paging the same rows in the same run is the anchor of the painted page.
// Nothing here passes or fails on time; the run fails when a side did not
// show its pages.
#include <sqlite3.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/list_view_anchor.h"
#include "bench/view_anchor_columns.h"
#include "reports/row_source_view.h"

namespace {

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(freq.QuadPart);
}

bool Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "");
  sqlite3_free(error);
  return false;
}

// Rows of the journal kind, read one row at a time by their position.
class SqliteRowSource : public TRowSource {
 public:
  SqliteRowSource(sqlite3* db, int rows) : db_(db), rows_(rows) {
    sqlite3_prepare_v2(db_, "SELECT id, day, comment, debit, credit, sum FROM journal WHERE id = ?", -1, &row_,
                       nullptr);
  }
  ~SqliteRowSource() override { sqlite3_finalize(row_); }
  int RowCount() override { return rows_; }
  int ColumnCount() override { return 6; }
  std::string HeaderText(int column) override {
    const char* names[] = {"N", "Date", "Comment", "Debit", "Credit", "Sum"};
    return names[column];
  }
  int32_t HeaderValue(int column) override {
    const int32_t widths[] = {8 | tcRight, 10, 30, 8, 8, 14 | tcRight};
    return widths[column];
  }
  double ReadTime = 0;  // seconds spent reading rows for the view

  void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) override {
    double start = Now();
    texts.clear();
    sqlite3_reset(row_);
    sqlite3_bind_int(row_, 1, row + 1);
    if (sqlite3_step(row_) == SQLITE_ROW)
      for (int c = 0; c < 6; ++c) {
        const unsigned char* text = sqlite3_column_text(row_, c);
        texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    values.assign(texts.size(), 0);
    ReadTime += Now() - start;
  }

 private:
  sqlite3* db_;
  int rows_;
  sqlite3_stmt* row_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  int rows = 100000;
  if (argc > 1) rows = std::atoi(argv[1]);
  else if (const char* env = std::getenv("LV_BENCH_COUNT")) rows = std::atoi(env);
  if (rows < 1000) rows = 1000;

  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
  Exec(db, "CREATE TABLE journal (id INTEGER PRIMARY KEY, day TEXT, comment TEXT, debit TEXT, credit TEXT, sum TEXT)");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO journal VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (int i = 1; i <= rows; ++i) {
    char day[16], comment[48], debit[16], credit[16], sum[32];
    std::snprintf(day, sizeof day, "%02d.%02d.2026", 1 + i % 28, 1 + i % 12);
    std::snprintf(comment, sizeof comment, "\xCF\xF0\xE8\xF5\xEE\xE4 %d", i);  // "Приход N" in code page 1251
    std::snprintf(debit, sizeof debit, "%d", 50 + i % 20);
    std::snprintf(credit, sizeof credit, "60/%d", i % 7);
    std::snprintf(sum, sizeof sum, "%d.%02d", (i * 37) % 100000, i % 100);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_text(insert, 2, day, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, comment, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, debit, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, credit, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, sum, -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");

  TWindow host(nullptr, "tableview_bench");
  host.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  host.X = 0;
  host.Y = 0;
  host.W = 800;
  host.H = 600;
  if (!host.CreateHandle()) return 1;
  RECT client{};
  GetClientRect(host.HWnd, &client);
  auto source = std::make_unique<SqliteRowSource>(db, rows);
  SqliteRowSource* reader = source.get();
  auto* view = new TRowSourceView(&host, tvsVertLines | tvsHorzLines, std::move(source), "bench", nullptr);
  view->W = client.right;
  view->H = client.bottom;
  if (!view->CreateHandle()) return 1;
  double openStart = Now();
  TableViewReload(view);
  UpdateWindow(view->HWnd);
  double openTime = Now() - openStart;
  SetFocus(view->HWnd);
  int page = std::max(1, view->LastRow - view->TopRow + 1);

  // Pages spread over the whole list: thumb jumps, then Page Down steps.
  const int pages = 200;
  view->RowsRead = 0;
  reader->ReadTime = 0;
  double viewStart = Now();
  std::vector<int> tops;
  for (int p = 0; p < pages; ++p) {
    if (p % 20 == 0) {
      int top = int((long long)(rows - page) * p / pages);
      TableViewGoTo(view, 0, top);
    } else {
      SendMessageA(view->HWnd, WM_KEYDOWN, VK_NEXT, 1);
    }
    RedrawWindow(view->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    tops.push_back(view->TopRow);
  }
  double viewTime = Now() - viewStart;
  int rowsRead = view->RowsRead;
  double sourceTime = reader->ReadTime;

  // The grid drawn alone into a memory bitmap (no window, no scroll bars).
  RECT area{};
  GetClientRect(view->HWnd, &area);
  HDC windowDc = GetDC(view->HWnd);
  HDC memory = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, area.right, area.bottom);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  const int gridPaints = 20;
  double gridStart = Now();
  for (int i = 0; i < gridPaints; ++i)
    TableViewPaintGrid(view, memory, SIZE{area.right, area.bottom}, pfErase | pfFocused | pfEnabled);
  double gridTime = (Now() - gridStart) / gridPaints;
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(view->HWnd, windowDc);

  // Moves of the current row inside the page: only two rows are drawn again.
  TableViewGoTo(view, 0, view->TopRow);
  RedrawWindow(view->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  int partialBefore = view->PartialPaints;
  const int moves = std::max(1, page - 2);
  double moveStart = Now();
  for (int i = 0; i < moves; ++i) {
    SendMessageA(view->HWnd, WM_KEYDOWN, VK_DOWN, 1);
    UpdateWindow(view->HWnd);
  }
  double moveTime = (Now() - moveStart) / moves;
  int partialMoves = view->PartialPaints - partialBefore;

  // The same pages read straight from SQLite into texts.
  sqlite3_stmt* range = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, day, comment, debit, credit, sum FROM journal WHERE id BETWEEN ? AND ?", -1,
                     &range, nullptr);
  auto readPage = [&](int top, int count, std::vector<std::vector<std::string>>& texts) {
    sqlite3_reset(range);
    sqlite3_bind_int(range, 1, top + 1);
    sqlite3_bind_int(range, 2, top + count);
    while (sqlite3_step(range) == SQLITE_ROW) {
      texts.emplace_back();
      for (int c = 0; c < 6; ++c) {
        const unsigned char* text = sqlite3_column_text(range, c);
        texts.back().emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    }
  };
  size_t bytes = 0;
  double directStart = Now();
  for (int top : tops) {
    std::vector<std::vector<std::string>> texts;
    readPage(top, page, texts);
    for (const auto& row : texts) bytes += row[2].size();
  }
  double directTime = Now() - directStart;

  // The same pages read the same way and painted by a plain owner-data list
  // view with the view's columns, widths and font: the fair anchor.
  double anchorTime = 0;
  int anchorPage = 0;
  bool anchorOk = false;
  {
    bench::TListViewAnchor anchor(SIZE{client.right, client.bottom}, page, view->GetFont(false),
                                  bench::AnchorColumnsOf(view), rows, readPage);
    if (anchor.Created()) {
      anchorPage = anchor.PageRows();
      anchorTime = anchor.PageThrough(tops);
      anchorOk = anchor.ShowedEveryPage();
      if (!anchorOk)
        std::printf("list view: %d pages not at their row, %d of %d cells not read for the page\n",
                    anchor.PagesMisplaced, anchor.CellsMissing, anchor.CellsAsked);
    }
  }
  sqlite3_finalize(range);

  std::printf("tableview_bench: %d rows, %d visible rows a page, %d pages (%zu bytes read directly)\n", rows, page,
              pages, bytes);
  std::printf("%-34s %8.3f s\n", "reload and first paint", openTime);
  std::printf("%-34s view %8.3f ms  sqlite %8.3f ms  ratio %7.2f\n", "time per page", viewTime * 1000 / pages,
              directTime * 1000 / pages, directTime > 0 ? viewTime / directTime : 0.0);
  std::printf("%-34s view %8.3f ms  list view %8.3f ms  ratio %7.2f (goal at most 2; %d rows a page)\n",
              "painted page against a list view", viewTime * 1000 / pages, anchorTime * 1000 / pages,
              anchorTime > 0 ? viewTime / anchorTime : 0.0, anchorPage);
  std::printf("%-34s view %8.3f ms  sqlite %8.3f ms  ratio %7.2f\n", "rows read for a page",
              sourceTime * 1000 / pages, directTime * 1000 / pages, directTime > 0 ? sourceTime / directTime : 0.0);
  std::printf("%-34s %d (%.1f a page; the list holds %d)\n", "rows asked of the source", rowsRead,
              double(rowsRead) / pages, rows);
  std::printf("%-34s %d\n", "vertical scroll scale", view->ScrollScale);
  std::printf("%-34s %8.3f ms (into a memory bitmap)\n", "grid drawing of a page", gridTime * 1000);
  std::printf("%-34s %8.3f ms (%d of %d moves drew two rows only)\n", "current row moved inside the page",
              moveTime * 1000, partialMoves, moves);
  sqlite3_close(db);
  // The run checks its own results: both sides showed every page, and the
  // view read the rows of its pages, not the list.
  const char* fault = nullptr;
  if (bytes == 0) fault = "the direct read found no rows";
  else if (!anchorOk) fault = "the list view did not show the same pages";
  else if (rowsRead == 0 || rowsRead > pages * (page + 1) * 3) fault = "the view did not read its pages alone";
  if (fault) std::printf("FAILED: %s\n", fault);
  return fault ? 1 : 0;
}
