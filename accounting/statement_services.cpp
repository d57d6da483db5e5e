// The accounting windows' services to the shell while those windows are
// not built.
#include "accounting/statement_services.h"

#include "ui/service_pending.h"

TRecordClipboardFormats RecordClipboardFormats;

void RegisterRecordClipboardFormats() {
  RecordClipboardFormats.Accounts = RegisterClipboardFormatA("LVSCETSCBF");
  RecordClipboardFormats.Transactions = RegisterClipboardFormatA("LVHOZCBF");
  RecordClipboardFormats.Postings = RegisterClipboardFormatA("LVPROVCBF");
  RecordClipboardFormats.Records = RegisterClipboardFormatA("LVDBRECCBF");
}

// No typical-operations files are read yet: the list stays empty.
void LoadTypicalOperationsList() {}
int TypicalOperationsCount() { return 0; }

TWindowBase* OpenTurnoverStatement(const ShortStr&, uint8_t) {
  ShowServicePending();
  return nullptr;
}

TWindowBase* OpenBalanceStatement(const ShortStr&, uint8_t) {
  ShowServicePending();
  return nullptr;
}

bool OpenTypicalOperationFile() {
  ShowServicePending();
  return false;
}

bool NewTypicalOperationFile() {
  ShowServicePending();
  return false;
}

// No account window exists yet to move.
bool AccountWindowGoTo(TWindowBase*, const ShortStr&) { return false; }

bool OpenTypicalOperationsListWindow(const ShortStr&) {
  ShowServicePending();
  return false;
}
