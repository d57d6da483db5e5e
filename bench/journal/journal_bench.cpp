// journal_bench [postings]: the journal window over a journal on our engine
// (default 1,000,000 postings, two to a transaction; LV_BENCH_COUNT in the
// environment when no count is given), opened and paged through with Page
// Down and repainted after each page, against reading the same pages (the
// transactions' rows from the first one shown, by the journal's order)
// straight from the engine's HOZOP file with SQLite in the same run. Prints
// the opening time, the time per page with its painting (information), and
// the view's own reading of each page: the rows it asks for, made into the
// cells it shows, against the direct read (the aim is at most 2, the measure
// the generic table view's bench gives as "rows read for a page"). Record
// IDs come from a counter in this process. A plain owner-data list view
// paging the same rows in the same run is the anchor of the painted page.
// Nothing fails on time; the run fails when a side did not show its pages.
#include <windows.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/list_view_anchor.h"
#include "bench/view_anchor_columns.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "accounting/program_tables.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/tables/event_ids.h"
#include "outside/bde/bde_loader.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"

namespace {

using namespace bench;

constexpr int kDays = 31;
constexpr int kPages = 200;

void WriteJournal(THozOpTable& journal, int postings)
{
    const DayNumber first = static_cast<DayNumber>(Today() - kDays);
    TJournalWriteScope batch(journal, postings / 2, postings);
    if (!batch.Started())
        Fail("begin the journal's unit");
    for (int i = 0; i < postings; i += 2) {
        TTransactionRecord transaction(static_cast<DayNumber>(first + (i / 2) % kDays));
        transaction.Comment = "\xCF\xF0\xE8\xF5\xEE\xE4 " + std::to_string(i / 2);  // "Приход N" in code page 1251
        TransactionSetDocument(transaction, std::to_string(i / 2 % 1000));
        AddPosting(transaction, "50/" + std::to_string(i % 9), "60/" + std::to_string(i % 7), 100 + i % 100000);
        AddPosting(transaction, "51", "60/" + std::to_string((i + 1) % 7), 200 + i % 100000);
        if (journal.AppendRecord(&transaction) != kInsertOk)
            Fail("append a transaction");
    }
    if (!batch.Commit())
        Fail("commit the journal");
}

// The journal's key of a page's first row: date and number within it.
using TPageKey = std::pair<DayNumber, int>;

// HOZOP's file read straight with SQLite: the rows of a page from its first
// one on, in the journal's order, each made into texts (as many as the
// columns asked for, the six read repeated when more are asked).
class TDirectPages {
public:
    explicit TDirectPages(const std::string& folder)
    {
        if (sqlite3_open_v2((folder + "\\HOZOP.DB").c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            Fail("sqlite open");
        if (sqlite3_prepare_v2(db_,
                               "SELECT OPER_NUMB, MDATE, DOCUMENT, MCOMMENT, FIRSTSUM, ALLSUM FROM data "
                               "WHERE (MDATE, NUMINDATE) >= (?1, ?2) ORDER BY MDATE, NUMINDATE LIMIT ?3",
                               -1, &query_, nullptr) != SQLITE_OK)
            Fail(sqlite3_errmsg(db_));
    }
    ~TDirectPages()
    {
        sqlite3_finalize(query_);
        sqlite3_close(db_);
    }
    void Read(const TPageKey& top, int rows, size_t columns, std::vector<std::vector<std::string>>& texts)
    {
        sqlite3_reset(query_);
        const std::string date = DateText(top.first);
        sqlite3_bind_text(query_, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(query_, 2, top.second);
        sqlite3_bind_int(query_, 3, rows);
        while (sqlite3_step(query_) == SQLITE_ROW) {
            texts.emplace_back();
            for (size_t c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(query_, int(c % 6));
                texts.back().emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

double ReadPagesDirectly(TDirectPages& direct, const std::vector<TPageKey>& tops, int page, size_t& bytes)
{
    const double start = Now();
    for (const TPageKey& top : tops) {
        std::vector<std::vector<std::string>> texts;
        direct.Read(top, page, 6, texts);
        for (const auto& row : texts)
            bytes += row[3].size();
    }
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv)
{
    const int postings = PostingCount(argc, argv, 2000);
    const std::string root = StartEngineRun("lvjournal_bench_");
    const std::string folder = root + "\\data";
    CreateDirectoryA(folder.c_str(), nullptr);
    hBdeDb db = 0;
    if (!OpenDatabaseHandle(db, folder, false))
        Fail("open the database");
    // The sums column shows both sums, as a busy accountant keeps it.
    JournalDisplayOptions() = kJournalShowDocument | kJournalSumsColumn | kJournalBothSums;
    std::vector<TPageKey> tops;
    std::vector<int> topRows;
    std::vector<TAnchorColumn> columns;
    HFONT font = nullptr;
    SIZE client{};
    int page = 0, rowCount = 0;
    double openTime = 0, viewTime = 0, tableTime = 0;
    {
        THozOpTable journal(db, kTableCreateIfMissing);
        if (!journal.Construct())
            Fail("open the journal");
        std::printf("journal_bench: writing %d postings\n", postings);
        const double writeStart = Now();
        WriteJournal(journal, postings);
        std::printf("%-34s %8.3f s\n", "journal written", Now() - writeStart);
        HozOpTable = &journal;

        TWindow host(nullptr, "journal_bench");
        host.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        host.X = 0;
        host.Y = 0;
        host.W = 800;
        host.H = 600;
        if (!host.CreateHandle())
            Fail("host window");
        RECT area{};
        GetClientRect(host.HWnd, &area);
        client = SIZE{area.right, area.bottom};
        const double openStart = Now();
        auto* window = TTableWindow::Create<TJournalWindow>(&host, twSplit, nullptr, "journal", -1);
        if (!window || !window->CreateHandle())
            Fail("journal window");
        MoveWindow(window->HWnd, 0, 0, client.cx, client.cy, TRUE);
        ShowWindow(window->HWnd, SW_SHOW);
        TJournalView* view = window->JournalView();
        TableViewReload(view);
        RedrawWindow(window->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        openTime = Now() - openStart;
        if (view->RowCount() != postings / 2)
            Fail("the journal's rows");
        SetFocus(view->HWnd);
        // The first paint went to the last row: the page is measured at the top.
        TableViewGoTo(view, 0, 0);
        RedrawWindow(view->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        page = std::max(1, view->LastRow - view->TopRow + 1);

        // Pages spread over the whole journal: jumps, then Page Down steps.
        const double viewStart = Now();
        for (int p = 0; p < kPages; ++p) {
            if (p % 20 == 0)
                TableViewGoTo(view, 0, int((long long)(view->RowCount() - page) * p / kPages));
            else
                SendMessageA(view->HWnd, WM_KEYDOWN, VK_NEXT, 1);
            RedrawWindow(view->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            topRows.push_back(view->TopRow);
        }
        viewTime = Now() - viewStart;
        for (int row : topRows) {
            auto transaction = view->TransactionAt(row);
            if (!transaction)
                Fail("a page's first transaction");
            tops.emplace_back(transaction->Date, transaction->NumberInDate);
        }
        // The view's own reading of the pages: each row's cells as painting
        // asks for them, the header left out.
        const double readStart = Now();
        for (int row : topRows)
            for (int r = row; r < row + page && r < view->RowCount(); ++r)
                if (TStringValueNode* cells = view->RowItems(r))
                    ListFreeAll(cells);
                else
                    Fail("a page's row");
        tableTime = Now() - readStart;
        columns = AnchorColumnsOf(view);
        font = view->GetFont(false);
        rowCount = view->RowCount();
        DisposeObject(window);
        HozOpTable = nullptr;
    }
    CloseDatabaseHandle(db);
    EndBdeSession();
    size_t bytes = 0;
    TDirectPages direct(folder);
    const double directTime = ReadPagesDirectly(direct, tops, page, bytes);
    // The same pages read the same way and painted by a plain owner-data
    // list view with the view's columns, widths and font: the fair anchor.
    std::map<int, TPageKey> keyOfRow;
    for (size_t i = 0; i < topRows.size(); ++i)
        keyOfRow[topRows[i]] = tops[i];
    double anchorTime = 0;
    int anchorPage = 0;
    bool anchorOk = false;
    {
        TListViewAnchor anchor(client, page, font, columns, rowCount,
                               [&](int top, int rows, std::vector<std::vector<std::string>>& texts) {
                                   direct.Read(keyOfRow.at(top), rows, columns.size(), texts);
                               });
        if (anchor.Created()) {
            anchorPage = anchor.PageRows();
            anchorTime = anchor.PageThrough(topRows);
            anchorOk = anchor.ShowedEveryPage();
            if (!anchorOk)
                std::printf("list view: %d pages not at their row, %d of %d cells not read for the page\n",
                            anchor.PagesMisplaced, anchor.CellsMissing, anchor.CellsAsked);
        }
    }
    std::printf("journal_bench: %d postings, %d transactions, %d rows a page, %d pages (%zu bytes read directly)\n",
                postings, postings / 2, page, kPages, bytes);
    std::printf("%-34s %8.3f s\n", "window opened and first paint", openTime);
    std::printf("%-34s view %8.3f ms  sqlite %8.3f ms  ratio %7.2f\n", "time per page, painted", viewTime * 1000 / kPages,
                directTime * 1000 / kPages, directTime > 0 ? viewTime / directTime : 0.0);
    std::printf("%-34s view %8.3f ms  list view %8.3f ms  ratio %7.2f (goal at most 2; %d rows a page)\n",
                "painted page against a list view", viewTime * 1000 / kPages, anchorTime * 1000 / kPages,
                anchorTime > 0 ? viewTime / anchorTime : 0.0, anchorPage);
    std::printf("%-34s view %8.3f ms  sqlite %8.3f ms  ratio %7.2f\n", "rows read for a page",
                tableTime * 1000 / kPages, directTime * 1000 / kPages, directTime > 0 ? tableTime / directTime : 0.0);
    RemoveTree(root);
    // The run checks its own results: the direct read found the pages and
    // the list view showed the same ones.
    const char* fault = bytes == 0 ? "the direct read found no rows"
                        : !anchorOk ? "the list view did not show the same pages"
                                    : nullptr;
    if (fault != nullptr)
        std::printf("FAILED: %s\n", fault);
    return fault != nullptr ? 1 : 0;
}
