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
// IDs come from a counter in this process. Not a test: nothing fails on time.
#include <windows.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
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

// The same pages from HOZOP's file: the rows from the page's first one in
// the journal's order, each made into the texts the view shows.
double ReadPagesDirectly(const std::string& folder, const std::vector<TPageKey>& tops, int page, size_t& bytes)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder + "\\HOZOP.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        Fail("sqlite open");
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT OPER_NUMB, MDATE, DOCUMENT, MCOMMENT, FIRSTSUM, ALLSUM FROM data "
                           "WHERE (MDATE, NUMINDATE) >= (?1, ?2) ORDER BY MDATE, NUMINDATE LIMIT ?3",
                           -1, &query, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    const double start = Now();
    for (const TPageKey& top : tops) {
        sqlite3_reset(query);
        const std::string date = DateText(top.first);
        sqlite3_bind_text(query, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(query, 2, top.second);
        sqlite3_bind_int(query, 3, page);
        while (sqlite3_step(query) == SQLITE_ROW) {
            std::vector<std::string> texts;
            for (int c = 0; c < 6; ++c) {
                const unsigned char* text = sqlite3_column_text(query, c);
                texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            bytes += texts[3].size();
        }
    }
    const double time = Now() - start;
    sqlite3_finalize(query);
    sqlite3_close(db);
    return time;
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
    JournalDisplayOptions = kJournalShowDocument | kJournalSumsColumn | kJournalBothSums;
    std::vector<TPageKey> tops;
    int page = 0;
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
        RECT client{};
        GetClientRect(host.HWnd, &client);
        const double openStart = Now();
        auto* window = TTableWindow::Create<TJournalWindow>(&host, twSplit, nullptr, "journal", -1);
        if (!window || !window->CreateHandle())
            Fail("journal window");
        MoveWindow(window->HWnd, 0, 0, client.right, client.bottom, TRUE);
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
        std::vector<int> topRows;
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
        DisposeObject(window);
        HozOpTable = nullptr;
    }
    CloseDatabaseHandle(db);
    EndBdeSession();
    size_t bytes = 0;
    const double directTime = ReadPagesDirectly(folder, tops, page, bytes);
    std::printf("journal_bench: %d postings, %d transactions, %d rows a page, %d pages (%zu bytes read directly)\n",
                postings, postings / 2, page, kPages, bytes);
    std::printf("%-34s %8.3f s\n", "window opened and first paint", openTime);
    std::printf("%-34s view %8.3f ms  sqlite %8.3f ms  ratio %7.2f\n", "time per page, painted", viewTime * 1000 / kPages,
                directTime * 1000 / kPages, directTime > 0 ? viewTime / directTime : 0.0);
    std::printf("%-34s view %8.3f ms  sqlite %8.3f ms  ratio %7.2f\n", "rows read for a page",
                tableTime * 1000 / kPages, directTime * 1000 / kPages, directTime > 0 ? tableTime / directTime : 0.0);
    RemoveTree(root);
    return 0;
}
