// Journal rows written per posting and transactions rebuilt from rows.
#include "accounting/journal_exchange.h"

#include <cmath>
#include <memory>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_batch.h"
#include "accounting/journal_table.h"
#include "accounting/transaction_exchange.h"
#include "accounting/work_place_filter.h"
#include "ui/waiter.h"

namespace {

// Carries the journal to an exchange table and back. The export numbers the transactions it writes
// and repeats the transaction's fields on the row of each posting. The import walks the rows in
// table order, gathers neighbouring rows of the same number and date into one transaction, and
// collects the results in memory. Only after the last row has been read do they go to the journal
// together, through AppendTransactionsAsOneUnit. The small helpers at the top move single values
// between rows and typed buffers.
void PutText(TFieldRecord& row, const char* name, std::string_view text) {
  ValueBuffer value;
  value.Text = ShortStr(text);
  row.SetValue(name, value, TypeString);
}
void PutNumber(TFieldRecord& row, const char* name, long double x) {
  ValueBuffer value;
  value.SetNumber(x);
  row.SetValue(name, value, TypeNumber);
}
void PutLogical(TFieldRecord& row, const char* name, bool flag) {
  ValueBuffer value;
  value.SetLogical(flag);
  row.SetValue(name, value, TypeLogical);
}
ShortStr Text(const TFieldRecord& row, const char* name) {
  ValueBuffer value;
  row.GetValue(name, value, TypeString);
  return value.Text;
}
// x is overwritten even when the field has no value, so only the result tells a missing number
// from a stored one.
bool Number(const TFieldRecord& row, const char* name, long double& x) {
  ValueBuffer value;
  const bool present = row.GetValue(name, value, TypeNumber);
  x = value.Number();
  return present;
}

bool WriteTransactionRows(TExchangeTable& table, THozOpTable& journal, TTransactionRecord& transaction,
                          int32_t number) {
  if (transaction.Postings.empty()) journal.LoadTransactionPostings(transaction);
  // One row buffer serves all postings: the shared fields are set once and the loop overwrites the
  // rest. A new posting field must be set on every pass, or the previous posting's value stays in
  // the row.
  TFieldRecord head;
  PutNumber(head, "OPER_NUMB", number);
  PutNumber(head, "WORK_PLACE", transaction.WorkPlace);
  ValueBuffer date;
  date.SetDate(transaction.Date);
  head.SetValue("DATE", date, TypeDate);
  PutText(head, "DOCUMENT", TransactionGetDocument(transaction).substr(0, kDocumentInline));
  PutText(head, "COMMENT", transaction.Comment);
  // Empty accounts with zero sum and value are what the import recognises as a transaction without
  // postings; the two must stay in step.
  if (transaction.Postings.empty()) {
    PutText(head, "DEBIT", "");
    PutText(head, "CREDIT", "");
    head.SetMoney("SUM", 0);
    PutNumber(head, "VALUE", 0);
    PutLogical(head, "FROZEN", AllPostingsFrozen(transaction));
    return table.AppendRow(head);
  }
  for (const auto& posting : transaction.Postings) {
    PutText(head, "DEBIT", posting->Debit.View());
    PutText(head, "CREDIT", posting->Credit.View());
    head.SetMoney("SUM", posting->Sum);
    PutNumber(head, "VALUE", posting->Quantity);
    PutLogical(head, "FROZEN", (posting->Flags & kPostingFrozen) != 0);
    if (!table.AppendRow(head)) return false;
  }
  return true;
}

// The code as the chart keeps it when the account exists; whether it does.
bool ChartCode(TPlScetTable& chart, ShortStr& code, bool& quantities) {
  auto account = chart.FindAccount(code.View());
  if (!account) return false;
  code = account->Code;
  // Only ever switched on, so after a call for the debit and one for the credit it tells whether
  // either account keeps quantities.
  quantities = quantities || (account->Flags & kAccountQuantities) != 0;
  return true;
}

}  // namespace

std::vector<TExchangeField> TJournalExchangeTable::ExchangeFieldList() {
  std::vector<TExchangeField> fields = {
      ExchangeColumn("OPER_NUMB", TypeNumber, 6, 0), ExchangeColumn("WORK_PLACE", TypeNumber, 3, 0),
      ExchangeColumn("DATE", TypeDate, 8, 0),        ExchangeColumn("DOCUMENT", TypeString, 15, 0),
      ExchangeColumn("COMMENT", TypeString, 250, 0)};
  if (FirstFormat) {
    fields.push_back(ExchangeColumn("COMMENT_1", TypeString, 50, 0));
    fields.push_back(ExchangeColumn("COMMENT_2", TypeString, 50, 0));
  }
  for (const TExchangeField& field :
       {ExchangeColumn("DEBIT", TypeString, 50, 0), ExchangeColumn("CREDIT", TypeString, 50, 0), ExchangeColumn("SUM", TypeNumber, 15, 2),
        ExchangeColumn("VALUE", TypeNumber, 15, 3), ExchangeColumn("FROZEN", TypeLogical, 1, 0)})
    fields.push_back(field);
  return fields;
}

bool ExportJournalToTable(const ShortStr& fileName, THozOpTable& journal, bool firstFormat, bool fromView,
                          bool everyWorkPlace) {
  TJournalExchangeTable table(journal.Database, fileName, TExchangeTable::kCreateAnew, firstFormat);
  if (!table.Prepare()) return false;
  int32_t counter = 0;
  // The waiter advances per transaction; its stop button ends the export.
  TWaiterHold waiter(fromView ? journal.RowCount() : journal.GetRecordCount(), kTextWritingExchangeTable,
                     wfStopButton);
  // seen counts every record scanned and moves the waiter; counter counts those written and
  // becomes OPER_NUMB. With the second of three transactions hidden, seen runs 0, 1, 2 while the
  // numbers written are 1 and 2, without a gap.
  int32_t seen = 0;
  bool ok = true;
  if (fromView) {
    // The rows are taken as the list holds them, so everyWorkPlace plays no part in this branch.
    const int32_t rows = journal.RowCount();
    for (int32_t row = 0; ok && row < rows; ++row) {
      std::unique_ptr<TDbRecord> record(journal.GetRecordAt(row, 0));
      ok = record && waiter.Step(row) &&
           WriteTransactionRows(table, journal, static_cast<TTransactionRecord&>(*record), ++counter);
    }
  } else {
    journal.ScanRecords([&](TDbRecord& record) {
      auto& transaction = static_cast<TTransactionRecord&>(record);
      ok = waiter.Step(seen++);
      // Answering true ends the scan, false goes on to the next record; ok keeps the reason for
      // the end.
      if (!ok) return true;
      if (!everyWorkPlace && !JournalWorkPlaceVisible(transaction.WorkPlace)) return false;  // not the user's to see
      ok = WriteTransactionRows(table, journal, transaction, ++counter);
      return !ok;
    });
  }
  return ok;
}

bool ImportJournalFromTable(const ShortStr& fileName, TPlScetTable& chart, THozOpTable& journal) {
  TExchangeTable table(journal.Database, fileName, TExchangeTable::kOpenExisting);
  if (table.Failed) return false;
  // The whole table is read before anything is written, and then written
  // as one unit: a row that cannot be read or a transaction refused leaves
  // the journal as it was.
  std::vector<std::unique_ptr<TTransactionRecord>> read;
  std::unique_ptr<TTransactionRecord> current;
  int32_t currentNumber = 0;
  int32_t previousNumber = 0;
  // Moving current out leaves it null, so a second call in a row adds nothing.
  auto finish = [&]() -> bool {
    if (current) read.push_back(std::move(current));
    return true;
  };
  table.SetRow(0);
  // Reading can be stopped: nothing is written before the last row is read.
  TWaiterHold waiter(table.RowCount(), kTextReadingExchangeTable, wfStopButton);
  while (std::unique_ptr<TFieldRecord> row{table.NextRow()}) {
    if (!waiter.Step(table.Row())) return false;
    long double x = 0;
    // A row without a number counts as the next one, which starts a new transaction: 7, blank,
    // blank is read as 7, 8, 9.
    const int32_t number = Number(*row, "OPER_NUMB", x) ? int32_t(std::llround(x)) : previousNumber + 1;
    previousNumber = number;
    ValueBuffer dateValue;
    row->GetValue("DATE", dateValue, TypeDate);
    const DayNumber date = dateValue.Date();
    // Only the row before is compared, so rows of one transaction must stand together. Number 5 on
    // one day, twice, and then number 5 on the next day give two transactions, the first with two
    // postings.
    if (!current || number != currentNumber || date != current->Date) {
      if (!finish()) return false;
      current = std::make_unique<TTransactionRecord>(date);
      currentNumber = number;
      if (Number(*row, "WORK_PLACE", x)) current->WorkPlace = uint8_t(std::llround(x));
    }
    // The first row of the group with a document number supplies it; later rows do not replace it.
    // The comment below is filled the same way.
    if (TransactionGetDocument(*current).empty()) {
      const ShortStr document = Text(*row, "DOCUMENT");
      TransactionSetDocument(*current, document.View().substr(0, kDocumentInline));
    }
    if (current->Comment.empty()) current->Comment = Text(*row, "COMMENT").Str();
    bool noLines = true;
    for (int line = 0; line < 3; ++line) noLines = noLines && TransactionCommentLine(*current, line).empty();
    // The two short comment columns are used only while the first three comment lines are empty.
    // When only the second is filled, the line break still goes in, which keeps its text on line
    // two.
    if (noLines) {
      const ShortStr first = Text(*row, "COMMENT_1");
      const ShortStr second = Text(*row, "COMMENT_2");
      if (!second.Empty()) current->Comment = first.Str() + "\r\n" + second.Str();
      else if (!first.Empty()) current->Comment = first.Str();
    }
    ShortStr debit = Text(*row, "DEBIT");
    ShortStr credit = Text(*row, "CREDIT");
    const Money sum = row->GetMoney("SUM");
    long double quantity = 0;
    Number(*row, "VALUE", quantity);
    ValueBuffer frozen;
    const bool frozenRow = row->GetValue("FROZEN", frozen, TypeLogical) && frozen.Logical();
    // Such a row adds no posting. An amount without accounts, or an account without amounts, still
    // does.
    if (debit.Empty() && credit.Empty() && sum == 0 && quantity == 0) {
      // The row of a transaction without postings carries its frozen mark.
      if (current->Postings.empty() && frozenRow) current->Frozen = 'A';
    } else {
      bool quantities = false;
      const bool debitFound = ChartCode(chart, debit, quantities);
      const bool creditFound = ChartCode(chart, credit, quantities);
      // The quantity is dropped only when both accounts are in the chart and neither keeps
      // quantities: 12.5 then becomes 0. If one of them is unknown, 12.5 stays, as nothing shows
      // that it is not wanted.
      const double kept = (!debitFound || !creditFound || quantities) ? double(quantity) : 0;
      TPostingRecord& posting = AddPosting(*current, debit.View(), credit.View(), sum, kept);
      if (frozenRow) posting.Flags |= kPostingFrozen;
    }
  }
  // The loop also ends when a row cannot be read; the position then falls short of the row count
  // and the import ends with nothing written.
  if (table.Row() != table.RowCount()) return false;
  waiter.End();
  // The last transaction has no following row to close it, so it is added here; without this call
  // it would be lost.
  finish();
  return AppendTransactionsAsOneUnit(journal, read);
}
