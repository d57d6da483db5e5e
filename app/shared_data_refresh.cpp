// Taking over what other work places changed: the engine's change check
// once a second, the refresh step that flushes the changed tables and tells
// the windows (each take-over is a line of the network database log), and
// the two maintenance commands on the open data.
#include <windows.h>

#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/requisites.h"
#include "accounting/user_table.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "db/database_services.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_result.h"
#include "db/events/server_event_table.h"
#include "db/tables/event_ids.h"
#include "reports/table_view.h"
#include "script/runtime/diagnostics_logs.h"
#include "ui/application_base.h"
#include "ui/waiter.h"

// Both counters count calls, including those that return early or do nothing because no database
// is open.
uint32_t SharedDataRefreshCount = 0;
uint32_t PeriodicStepCount = 0;

namespace {

enum : uint16_t { kTextOptimizing = 16040, kTextServerAnswers = 16054, kTextServerSilent = 16055 };
constexpr uint32_t kNotifyJournalChanged = 50004;

bool ChartPending() { return PlScetTable && PlScetTable->Changed; }
bool BalancesPending() { return PlOstTable && PlOstTable->Changed; }

// The engine calls MarkChanged of every table another session changed.
bool CheckEngineRefresh() { return CheckBdeResult(BdeGuarded([] { return Bde().BdeCheckRefresh(); })); }

}  // namespace

// Opening balances and users are left out, so their changes alone never cause the beep in
// RefreshSharedData.
bool AnyAccountingChangePending() {
  return ChartPending() || THozOpTable::JournalChanged || RequisitesChangedElsewhere || DefinitionsChangedElsewhere;
}

// Only lets the engine mark changed tables; taking the changes over is left to RefreshSharedData.
// The result is not needed here, as the next step asks again.
void DbPeriodicStep(TRootObject*, uint32_t) {
  ++PeriodicStepCount;
  if (PlScetTable) CheckEngineRefresh();
}

// With act false it only checks and perhaps beeps; the marks stay set for a later call that acts.
void RefreshSharedData(bool act) {
  ++SharedDataRefreshCount;
  if (!PlScetTable) return;
  // Taken before the engine check, so the beep sounds when changes first appear and not again
  // while they wait.
  const bool pendingBefore = AnyAccountingChangePending();
  if (!CheckEngineRefresh()) return;
  if (NetworkOptions.SoundOnChanged && !pendingBefore && AnyAccountingChangePending()) BeepDefault();
  if (!act) return;
  if (ChartPending()) {
    // Here and below the mark is cleared before the flush, so a change reported during the
    // take-over is kept for the next call.
    PlScetTable->Changed = 0;
    NetBaseTrace("REFRESH: chart of accounts");
    PlScetTable->Flush();
    NotifyChartOfAccountsChanged();
  }
  // If the journal table is missing, the mark stays set until there is one to flush.
  if (THozOpTable::JournalChanged && HozOpTable) {
    THozOpTable::JournalChanged = false;
    NetBaseTrace("REFRESH: journal");
    if (HozOpTable->Postings) HozOpTable->Postings->Flush();
    HozOpTable->Flush();
    // Remembered before the notice, because handling it may move the focus or destroy the window;
    // hence the IsWindow test below. Focus already inside the view is left where it is.
    HWND view = NetworkOptions.SmartUpdate && ActiveTableView ? ActiveTableView->HWnd : nullptr;
    PostAppCommand(kNotifyJournalChanged);
    if (NetworkOptions.SmartUpdate) {
      // The notice is handled now, so the focus put back below is not
      // taken again by a late reload.
      DispatchWaitingAppCommand();
      const HWND focus = GetFocus();
      if (view && IsWindow(view) && focus != view && !IsChild(view, focus)) SetFocus(view);
    }
  }
  if (RequisitesChangedElsewhere) {
    RequisitesChangedElsewhere = false;
    NetBaseTrace("REFRESH: requisites");
    if (RequisitesTable) RequisitesTable->Flush();
    NotifyRequisitesChanged();
  }
  if (DefinitionsChangedElsewhere) {
    DefinitionsChangedElsewhere = false;
    NetBaseTrace("REFRESH: definitions");
    if (DefinitionsTable) DefinitionsTable->Flush();
    NotifyDefinitionsChanged();
  }
  // Balances and users are flushed without a notice to the windows.
  if (BalancesPending()) {
    PlOstTable->Changed = 0;
    NetBaseTrace("REFRESH: opening balances");
    PlOstTable->Flush();
  }
  if (UsersChangedElsewhere) {
    UsersChangedElsewhere = false;
    NetBaseTrace("REFRESH: users");
    if (UsersTable) UsersTable->Flush();
  }
}

void OptimizeDatabase() {
  TraceLine("MAINTENANCE: optimize");
  TWaiter* waiter = ShowWaiter(0, kTextOptimizing, 0x2000);
  // Entries are null for tables that are not open, and the loop skips them.
  TDbTable* order[] = {HozOpTable ? HozOpTable->Postings.get() : nullptr, HozOpTable, PlScetTable, RequisitesTable,
                       DefinitionsTable, EventTable.get(), PlOstTable};
  // The first table that fails to pack ends the run and the later ones stay unpacked. The waiter
  // is disposed of in either case.
  for (TDbTable* table : order)
    if (table && !table->PackTableObject()) break;
  DisposeObject(waiter);
}

void TestServerConnection() {
  ShortStr name;
  // Only the result of the lock call decides which message appears.
  if (ServerLock(name, -1, -1)) ShowInfoBox(nullptr, LoadResString(kTextServerAnswers).View());
  else ShowErrorBox(nullptr, LoadResString(kTextServerSilent).View());
}
