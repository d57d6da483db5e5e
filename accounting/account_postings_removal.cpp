// Removing an account's postings from the journal.
#include "accounting/account_postings_removal.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "accounting/catalog_record.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/transaction_lock.h"
#include "accounting/transaction_records.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/waiter.h"

namespace {

// Works in two passes: a scan gathers the numbers of the transactions that have a posting of the
// code on either side, then each one is fetched by number, stripped of those postings and stored.
// Gathering first keeps the writes out of the running scan. One Yes covers the rest of the walk,
// and the waiter is stepped before each transaction, so a stop falls between two stores and not
// inside one.
constexpr uint16_t kTextDeletePostings = 14431, kTextPostingsDeleted = 14433, kTextScanningJournal = 14217;

// Lets a unique_ptr dispose of the waiter through DisposeObject, so the early returns in the walk
// close it too.
struct TWaiterCloser {
  void operator()(TWaiter* waiter) const { DisposeObject(waiter); }
};

}  // namespace

bool DeleteAccountPostings(TRootObject* owner, THozOpTable& journal, const TAccountRecord& account,
                           bool singleQuestion) {
  const std::string_view code = account.Code.View();
  std::vector<std::int32_t> numbers;
  const int32_t scanned = journal.Postings->ScanRecords([&](TDbRecord& record) {
    const auto& posting = static_cast<TPostingRecord&>(record);
    // Three matching postings in transaction 7 put 7 on the list once, so it is fetched and stored
    // once.
    if ((posting.Debit.View() == code || posting.Credit.View() == code) &&
        std::find(numbers.begin(), numbers.end(), posting.TransactionNumber) == numbers.end())
      numbers.push_back(posting.TransactionNumber);
    return false;
  });
  if (scanned == -2) return false;
  std::unique_ptr<TWaiter, TWaiterCloser> waiter(
      ShowWaiter(int32_t(journal.GetRecordCount()), kTextScanningJournal, 2 | wfStopButton));
  bool confirmed = false;
  int32_t removed = 0, done = 0;
  const ShortStr question = FormatShort1(LoadResString(kTextDeletePostings), AccountDisplayText(account));
  for (std::int32_t number : numbers) {
    if (!WaiterStep(waiter.get(), ++done)) return false;
    std::unique_ptr<TTransactionRecord> transaction = journal.FindTransaction(number);
    // A number that no longer finds its transaction is passed over before any question is asked.
    if (!transaction) continue;
    if (!confirmed) {
      if (!AskYesNo(owner, question.View(), BoxQuestion | BoxYesNo | BoxDefaultSecond)) {
        if (singleQuestion) return false;
        continue;
      }
      confirmed = true;
    }
    // The postings go from the transaction as stored under its lock: an
    // edit of it under way elsewhere would write them back.
    int32_t count = 0;
    const TStoredChange change = ChangeStoredTransactionOrWarn(transaction, owner, [&](TTransactionRecord& stored) {
      TPostingList& postings = stored.Postings;
      const auto kept = std::remove_if(postings.begin(), postings.end(), [&](const auto& posting) {
        return posting->Debit.View() == code || posting->Credit.View() == code;
      });
      // Counted before the erase, which invalidates both iterators. A count of 0 makes the
      // callback return false, since nothing was taken out.
      count = int32_t(postings.end() - kept);
      postings.erase(kept, postings.end());
      return count > 0;
    });
    if (change == TStoredChange::Written)
      removed += count;
    // A transaction another work place edits keeps its postings: the
    // account keeps them too (its removal stops here).
    else if (change == TStoredChange::Refused || (change == TStoredChange::Failed && singleQuestion))
      return false;
  }
  // Closed by hand so that the waiter is gone before the message box opens.
  waiter.reset();
  if (removed > 0 && !singleQuestion)
    ShowInfoBox(owner, FormatShort1(LoadResString(kTextPostingsDeleted), IntToShort(removed)).View());
  return true;
}
