// Older exchange files between their byte model and the tables: texts in
// code page 866 converted while the program converts code pages, codes
// normalised, postings' account numbers mapped to codes.
#include "accounting/shp_exchange.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "accounting/account_codes.h"
#include "accounting/account_replacement_dialog.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/counting_waiter.h"
#include "accounting/export_options_dialog.h"
#include "accounting/journal_batch.h"
#include "accounting/journal_merge.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "db/tables/table_undo_log.h"
#include "accounting/login.h"
#include "accounting/opening_balances.h"
#include "accounting/password_dialogs.h"
#include "accounting/transaction_records.h"
#include "accounting/turnover_data.h"
#include "accounting/user_password.h"
#include "accounting/work_place_filter.h"
#include "core/password_transform.h"
#include "core/code_page.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/tables/table_lock_hold.h"

// Moves a chart of accounts, its balances and the journal between exchange files and the tables.
// Import parses the whole file, locks the tables, converts texts and codes, builds the
// transactions in memory and only then writes everything as one unit that can be taken back.
// Export gathers the tables under the same kind of lock, builds the bytes in memory and puts the
// finished file in place of the old one. In a file, postings name accounts by their place in the
// account list, counted from 1, so that list must keep its order until the postings are mapped.
TShpHost ShpHost;

namespace {

// Numbers of resource texts. Those shown through Format1 take one insertion and those through
// Format2 two, so a text and its call have to agree.
enum : std::uint16_t {
  kTextDamaged = 14350,
  kTextNotExchangeFile = 14351,
  kTextNotReadToEnd = 14356,
  kTextTooManyFor20 = 14357,
  kTextBadAccountNumber = 14366,
  kTextCodeChanged = 14367,
  kTextAccountExists = 14368,
  kTextShortCount = 14369,
  kTextInconsistent = 14473,
  kTextPasswordTitle = 14771,
  kTextReadTolerantly = 14726,
  kTextTransactionsBegin = 14727,
  kTextCheckingChart = 14018,
  kTextReadingAccounts = 14352,
  kTextReadingTransactions = 14353,
  kTextWritingAccounts = 14354,
  kTextWritingTransactions = 14355,
};

// The passes' waiters: the first level, with the bar; a pass cannot be
// stopped half way.
constexpr std::uint16_t kPassWaiterFlags = 1;

class TPassWaiter : public TCountingWaiter {
 public:
  TPassWaiter(std::size_t total, std::uint16_t caption) : TCountingWaiter(total, caption, kPassWaiterFlags) {}
};

// 512 * 1048576 = 536870912 bytes. Files are held in memory whole, and ReadWholeFile refuses
// anything larger.
constexpr std::size_t kMaxFileBytes = 512u << 20;
// Shown by CheckAccountForOldFormat for a code over 20 characters; %s takes the code.
constexpr const char* kCodeTooLong =
    "\xC4\xEB\xE8\xED\xE0 \xEA\xEE\xE4\xE0 \xF1\xF7\xE5\xF2\xE0 \"%s\" \xEF\xF0\xE5\xE2\xFB\xF8\xE0\xE5\xF2 20 "
    "\xF1\xE8\xEC\xE2\xEE\xEB\xEE\xE2, \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE5 \xE2 \xF1\xF2\xE0\xF0\xFB\xE9 "
    "\xF4\xEE\xF0\xEC\xE0\xF2 SHP \xED\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE";
constexpr const char* kNameTooLong =
    "\xC4\xEB\xE8\xED\xE0 \xED\xE0\xE7\xE2\xE0\xED\xE8\xFF \xF1\xF7\xE5\xF2\xE0 \"%s\" \xEF\xF0\xE5\xE2\xFB\xF8\xE0"
    "\xE5\xF2 50 \xF1\xE8\xEC\xE2\xEE\xEB\xEE\xE2, \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE5 \xEF\xEE\xEB\xED\xEE"
    "\xE3\xEE \xED\xE0\xE7\xE2\xE0\xED\xE8\xFF \xE2 \xF1\xF2\xE0\xF0\xFB\xE9 \xF4\xEE\xF0\xEC\xE0\xF2 SHP "
    "\xED\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE. \xCF\xF0\xEE\xE8\xE7\xE2\xE5\xF1\xF2\xE8 \xF3\xF1\xE5\xF7\xE5\xED"
    "\xE8\xE5 \xEB\xE8\xF8\xED\xE8\xF5 \xF1\xE8\xEC\xE2\xEE\xEB\xEE\xE2 ?";

// The two values of the last old file read, written back by a 2.0 file of
// the whole journal.
std::uint16_t LastOldDates[2] = {0, 0};

std::string Format1(std::uint16_t id, std::string_view a) { return FormatShort1(LoadResString(id), ShortStr(a)).Str(); }
std::string Format2(std::uint16_t id, std::string_view a, std::string_view b) {
  return FormatShort2(LoadResString(id), ShortStr(a), ShortStr(b)).Str();
}
// Takes the pattern itself, for the texts kept as constants here instead of in the resources.
std::string Format1(const char* pattern, std::string_view a) { return FormatShort1(ShortStr(pattern), ShortStr(a)).Str(); }

// Converts in place: the Windows call allows one buffer for both sides in its ANSI form and
// changes byte for byte, so the length stays. With conversion switched off the text is left as it
// is.
void OemToAnsiText(bool oem, std::string& text) {
  if (!oem || !CodePageConversionOn() || text.empty()) return;
  OemToCharBuffA(text.data(), text.data(), DWORD(text.size()));
}
void AnsiToOemText(bool oem, std::string& text) {
  if (!oem || !CodePageConversionOn() || text.empty()) return;
  CharToOemBuffA(text.data(), text.data(), DWORD(text.size()));
}

bool ReadWholeFile(const ShortStr& fileName, std::string& bytes) {
  std::ifstream in(fileName.Str(), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1 and is refused here. An empty file passes with no bytes and is left to
  // the parser to judge.
  if (size < 0 || std::uint64_t(size) > kMaxFileBytes) return false;
  in.seekg(0);
  bytes.resize(std::size_t(size));
  return bool(in.read(bytes.data(), size));
}

// "50/1/2" gives "50/1" and "50" gives an empty text, the key under which TakeAccountTree gathers
// the top levels.
std::string ParentCode(std::string_view code) {
  const std::size_t slash = code.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(code.substr(0, slash));
}

// "50/1" gives "50" and "1". An empty code gives one empty level, so the result is never an empty
// list.
std::vector<std::string> Levels(std::string_view code) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = code.find('/', start);
    levels.emplace_back(code.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return levels;
    start = slash + 1;
  }
}

// Runs the message unless quiet. The answer is true either way and carries no choice of the user.
bool AskOrTell(bool quiet, auto&& show) {
  if (!quiet) show();
  return true;
}

// The tables while a file is read into them or written from them: locked
// against other users; for a reading the journal in one batch update and,
// for the newer versions, the tables numbering their new records
// themselves. Released however the reading or writing ends.
class TExchangeHold {
 public:
  // Only notes the tables; nothing is locked or switched before Take. The pointers are kept, so
  // the tables must outlive the hold.
  TExchangeHold(TPlScetTable& chart, TPlOstTable& balances, THozOpTable* journal) {
    tables_ = {&chart, &balances};
    if (journal) {
      tables_.push_back(journal);
      if (journal->Postings) tables_.push_back(journal->Postings.get());
    }
    // Balances and postings too: a change of either by another work place
    // would mix two moments in what is read or written.
    locked_ = {&chart, &balances};
    if (journal) {
      locked_.push_back(journal);
      if (journal->Postings) locked_.push_back(journal->Postings.get());
    }
    journal_ = journal;
  }
  // A copy would end the update and give back the numbering a second time.
  TExchangeHold(const TExchangeHold&) = delete;
  TExchangeHold& operator=(const TExchangeHold&) = delete;
  ~TExchangeHold() {
    // The batch update is closed first, while the locks are still held.
    if (updating_) journal_->EndTableUpdate();
    // The shared numbering goes on past the numbers the tables gave
    // themselves while the locks still keep every other work place's save
    // out: one in between would be handed a number just given. Then the
    // locks, then the tables back to the shared numbering (their reopening
    // would drop the locks anyway).
    if (ownNumbering_) TDbTable::CountPastOwnNumbers();
    locks_.Release();
    if (ownNumbering_)
      for (TDbTable* table : tables_) table->SetOwnNumbering(false, true);
  }
  // Goes from numbering to locks to batch update, and the destructor undoes what was reached.
  // After a false answer the object must still be destroyed, as the numbering may already be
  // switched.
  bool Take(bool ownNumbering, bool batchUpdate) {
    // Numbering reopens the tables: before the locks, which a reopening
    // would drop.
    if (ownNumbering) {
      // Set before the loop, so the destructor switches the tables back even if the loop is left
      // early.
      ownNumbering_ = true;
      for (TDbTable* table : tables_) table->SetOwnNumbering(true);
    }
    if (!locks_.Take(locked_, false)) return false;
    if (journal_ && batchUpdate) {
      journal_->BeginTableUpdate();
      updating_ = true;
    }
    return true;
  }

 private:
  std::vector<TDbTable*> tables_;
  std::vector<TDbTable*> locked_;
  TTableLockHold locks_{TTableLockHold::TKind::Write};
  THozOpTable* journal_ = nullptr;
  bool ownNumbering_ = false;
  bool updating_ = false;
};

}  // namespace

// Joins a code to the nearest level it shares with the code sorted before it when the level
// between is missing. With "50" and "50/1/2" in the file and no "50/1", the second becomes
// "50/1_2". Answers the pairs of old and new code for the messages.
std::vector<std::pair<std::string, std::string>> RepairSkippedLevels(std::vector<TShpAccount>& accounts) {
  std::vector<std::size_t> order(accounts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes and not the accounts, because postings refer to accounts by their place in the
  // file.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return accounts[a].Code < accounts[b].Code; });
  std::set<std::string> codes;
  for (const TShpAccount& account : accounts) codes.insert(account.Code);
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<std::string> previous;
  for (std::size_t index : order) {
    std::string& code = accounts[index].Code;
    const std::vector<std::string> levels = Levels(code);
    std::size_t shared = 0;
    while (shared < levels.size() && shared < previous.size() && levels[shared] == previous[shared]) ++shared;
    // Keeps the levels as they stood in the file, not the repaired ones; the next code is compared
    // with these.
    previous = levels;
    // With no shared level there is nothing to hang the code under: it
    // stays as it is and its missing levels are made as for any account.
    if (shared == 0 || levels.size() < shared + 2) continue;
    // The first level not shared is included: for "50/1/2" after "50" one level is shared and the
    // head is "50/1". If an account has that code, no level is missing there.
    std::string head;
    for (std::size_t i = 0; i <= shared; ++i) head += (i ? "/" : "") + levels[i];
    if (codes.count(head)) continue;
    std::string repaired;
    for (std::size_t i = 0; i < shared; ++i) repaired += levels[i] + "/";
    for (std::size_t i = shared; i < levels.size(); ++i) repaired += (i > shared ? "_" : "") + levels[i];
    // The joined code is cut to 50 characters, and the cut form is what the set and the caller
    // get.
    repaired.resize(std::min<std::size_t>(repaired.size(), 50));
    renamed.emplace_back(code, repaired);
    codes.insert(repaired);
    code = repaired;
  }
  return renamed;
}

// With no journal only accounts and balances are read. Every early return leans on the destructors
// of the hold and of the write unit or undo log to put the tables back.
bool ImportExchangeFile(TPlScetTable& chart, TPlOstTable& balances, THozOpTable* journal, const ShortStr& fileName,
                        bool quiet) {
  // Done before anything is read, so no turnover computed earlier outlives a change of the
  // balances.
  InvalidateTurnoverCache();
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) {
    ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
    return false;
  }
  TShpFile file;
  TShpReadResult result = ParseShpFile(bytes, journal != nullptr, file);
  // An old file that does not read strictly may read tolerantly, if the
  // user wishes (a header of no version is offered too, and refused again).
  bool tolerant = false;
  // A newer version that reads badly does not come here; it is reported and refused further down.
  if (result == TShpReadResult::UnknownHeader || (result != TShpReadResult::Ok && ShpOldVersion(file.Version))) {
    if (result == TShpReadResult::UnknownHeader)
      ShowErrorBox(nullptr, Format1(kTextNotExchangeFile, fileName.View()));
    else if (result == TShpReadResult::DamagedTransactions)
      ShowWarningBox(nullptr, Format2(kTextShortCount, std::to_string(file.Transactions.size()),
                                      std::to_string(file.AnnouncedTransactions)));
    if (!AskYesNo(nullptr, Format1(kTextReadTolerantly, fileName.View()), BoxQuestion)) {
      if (result != TShpReadResult::UnknownHeader) ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
      return false;
    }
    tolerant = true;
    // The function passed in gets an account code in code page 866 and converts a copy for
    // display; the parsed text stays unconverted.
    result = ParseOldShpFileTolerant(bytes, journal != nullptr, file, [](const std::string& code) {
      std::string shown = code;
      OemToAnsiText(true, shown);
      return AskYesNo(nullptr, Format1(kTextTransactionsBegin, shown), BoxQuestion);
    });
  }
  if (result == TShpReadResult::UnknownHeader) {
    ShowErrorBox(nullptr, Format1(kTextNotExchangeFile, fileName.View()));
    return false;
  }
  const bool newer = file.Version == TShpVersion::V30 || file.Version == TShpVersion::V85;
  // Only 8.5 reads quietly; its level repair speaks even then.
  const bool silent = quiet && file.Version == TShpVersion::V85;
  if (result == TShpReadResult::DamagedTransactions && !silent)
    ShowWarningBox(nullptr, Format2(kTextShortCount, std::to_string(file.Transactions.size()),
                                    std::to_string(file.AnnouncedTransactions)));
  if (result != TShpReadResult::Ok) {
    ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
    return false;
  }
  // Asked before the tables are locked, so an open prompt does not hold up other users.
  if (newer && (file.FileFlags & kShpPassword) && !file.Password.empty()) {
    const ShortStr configured = ShpHost.ExchangePassword ? ShpHost.ExchangePassword() : ShortStr();
    // The configured password is compared with the file's in stored form, and a match saves the
    // prompt. A typed one goes through TransformedPasswordMatches.
    if (configured.View() != file.Password) {
      const std::string stored = file.Password;
      const bool known = PasswordPrompt(nullptr, LoadResString(kTextPasswordTitle).Str().c_str(), true,
                                        [&](std::string_view typed) {
                                          return TransformedPasswordMatches(typed, stored, kExchangePasswordMax);
                                        });
      if (!known) return false;
    }
  }
  // The tolerant reading keeps its dates apart.
  if (!newer && !tolerant) std::copy(std::begin(file.OldDates), std::end(file.OldDates), LastOldDates);
  // Optional, so that it can be let go before the journal check at the end, which needs the tables
  // free.
  std::optional<TExchangeHold> hold(std::in_place, chart, balances, journal);
  if (!hold->Take(newer, true)) {
    ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
    return false;
  }
  // Old files carry no mark for their code page and count as 866; newer ones say it in their
  // flags.
  const bool oem = !newer || (file.FileFlags & kShpOemTexts);
  for (TShpAccount& account : file.Accounts) {
    OemToAnsiText(oem, account.Name);
    OemToAnsiText(oem, account.Code);
    OemToAnsiText(oem, account.Unit);
    // The fixed price of old files only priced their postings; a tolerant
    // reading does not trust the price either.
    if (file.Version == TShpVersion::V10 || file.Version == TShpVersion::V107) {
      if (tolerant && account.PriceType == 1) account.FixPrice = 0;
      account.PriceType = 0;
    }
    // Normalising works in place, so a copy is used: the message needs the code before and after.
    std::string normal = account.Code;
    if (NormalizeAccountCode(normal)) {
      AskOrTell(silent, [&] { ShowInfoBox(nullptr, Format2(kTextCodeChanged, account.Code, normal)); });
      account.Code = normal;
    }
  }
  // Comes after conversion and normalising, because levels are compared as text and must be in
  // their final form.
  if (file.Version == TShpVersion::V85)
    for (const auto& [before, after] : RepairSkippedLevels(file.Accounts))
      ShowInfoBox(nullptr, Format2(kTextCodeChanged, before, after));

  // Parents before their sub-accounts, whatever the file's order; the
  // postings keep numbering the accounts in file order.
  std::vector<std::size_t> order(file.Accounts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A code sorts before any longer one it begins, so "50" precedes "50/1". The stable sort keeps
  // equal codes in file order, and the first of them is the one stored.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return file.Accounts[a].Code < file.Accounts[b].Code; });

  // Every transaction is made, and every bad account number named by the
  // user, before anything is written: a No half way leaves the tables as
  // they were.
  const std::uint8_t workPlace = CurrentWorkPlace();
  // The file's accounts count as there for the accounts the user names.
  std::map<std::string, int> fileAccounts;
  // emplace keeps the first of equal codes, the same one that is written later.
  for (const TShpAccount& account : file.Accounts) fileAccounts.emplace(account.Code, account.Flags);
  std::vector<std::unique_ptr<TTransactionRecord>> transactions;
  bool groupUsed = false;
  std::optional<TPassWaiter> reading;
  if (journal) reading.emplace(file.Transactions.size(), kTextReadingTransactions);
  for (std::size_t number = 0; journal && number < file.Transactions.size(); ++number) {
    reading->Step();
    TShpTransaction& source = file.Transactions[number];
    OemToAnsiText(oem, source.Comment);
    OemToAnsiText(oem, source.Document);
    auto transaction = std::make_unique<TTransactionRecord>(source.Date);
    transaction->Comment = source.Comment;
    TransactionSetDocument(*transaction, source.Document);
    // Work place 0 in the file stands for none, and the transaction then gets the current one.
    transaction->WorkPlace = source.WorkPlace ? source.WorkPlace : workPlace;
    transaction->Flags = source.Flags;
    TReplacementAccounts replacement;  // the last codes given start anew
    // Answers the flags of an account that is in the file but not yet in the chart, or -1 when the
    // file has none of that code.
    replacement.PendingAccount = [&fileAccounts](const std::string& code) {
      const auto found = fileAccounts.find(code);
      return found == fileAccounts.end() ? -1 : found->second;
    };
    for (std::size_t p = 0; p < source.Postings.size(); ++p) {
      const TShpPosting& posting = source.Postings[p];
      // Numbers count from 1: with 3 accounts 1 to 3 are valid, while 0, 4 and -1 are not.
      auto valid = [&](std::int64_t n) { return n >= 1 && std::uint64_t(n) <= file.Accounts.size(); };
      replacement.DebitBad = !valid(posting.Debit);
      replacement.CreditBad = !valid(posting.Credit);
      // The code is taken after normalising and level repair, so the posting names the account as
      // it will be stored.
      replacement.Debit = replacement.DebitBad ? std::string() : file.Accounts[posting.Debit - 1].Code;
      replacement.Credit = replacement.CreditBad ? std::string() : file.Accounts[posting.Credit - 1].Code;
      // The inner number is an account number and hides the transaction's index from the loop
      // outside.
      for (std::int64_t number : {posting.Debit, posting.Credit})
        if (valid(number) && (file.Accounts[number - 1].Flags & kAccountGroup)) groupUsed = true;
      if (replacement.DebitBad || replacement.CreditBad) {
        // The user names the accounts, or the whole file is given up.
        if (!AskYesNo(nullptr, Format1(kTextDamaged, fileName.View()), BoxQuestion) ||
            AskReplacementAccounts(Format2(kTextBadAccountNumber, std::to_string(p + 1), std::to_string(number + 1)),
                                   chart, replacement) != 0) {
          ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
          return false;
        }
      }
      TPostingRecord& added =
          AddPosting(*transaction, replacement.Debit, replacement.Credit, posting.Sum, posting.Quantity);
      // AddPosting does not take the flags, so they are set on the posting it returns.
      added.Flags = posting.Flags;
    }
    transactions.push_back(std::move(transaction));
  }
  // Ends the bar of this pass before the one for the accounts is opened.
  reading.reset();

  // Accounts, balances and transactions are one unit of the journal: a
  // write refused half way leaves none of them. Every statement takes an
  // event ID: per account its levels and itself, its balance; per
  // transaction its row and its postings.
  int chartIds = 0;
  // A level shared by several accounts is counted for each of them, so the figure can exceed the
  // records made.
  for (const TShpAccount& account : file.Accounts) chartIds += CodeLevelCount(account.Code) + 1;
  // Either this unit or the undo log guards the writes, never both. Both are declared after the
  // hold and so destroyed before it: on an early return the writes are taken back while the locks
  // still stand.
  std::optional<TJournalWriteScope> unit;
  // Without a journal no engine transaction guards the accounts: an undo
  // log takes them back.
  std::optional<TTableUndoLog> undo;
  if (!journal) undo.emplace();
  if (journal) {
    unit.emplace(*journal, std::vector<std::pair<ShortStr, int>>{
                               {chart.TableName, chartIds},
                               {balances.TableName, static_cast<int>(file.Accounts.size())},
                               {journal->TableName, TransactionIdsOf(transactions)},
                               {journal->Postings->TableName, PostingIdsOf(transactions)}});
    if (!unit->Started()) {
      ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
      return false;
    }
  }
  std::set<std::string> fromFile;
  TPassWaiter accounts(order.size(), kTextReadingAccounts);
  for (std::size_t index : order) {
    accounts.Step();
    const TShpAccount& source = file.Accounts[index];
    // Of equal codes the first in file order is stored. The later ones are told unless silent and
    // skipped, and do not fail the import.
    if (fromFile.count(source.Code)) {
      auto existing = chart.FindAccount(source.Code);
      AskOrTell(silent, [&] {
        ShowErrorBox(nullptr, Format2(kTextAccountExists, existing ? existing->Name.Str() : source.Code,
                                      source.Code + " " + source.Name));
      });
      continue;
    }
    TAccountRecord account(source.Code, source.Flags, source.Name);
    account.Unit = ShortStr(source.Unit);
    account.PriceType = source.PriceType;
    account.FixPrice = source.FixPrice;
    // A level made earlier for a sub-account takes this record's content.
    if (!AddAccountWithParents(chart, account)) {
      ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
      return false;
    }
    fromFile.insert(source.Code);
    // An account with neither sum nor quantity gets no balance record. The quantity is passed as 0
    // when the account keeps none.
    if ((source.Sum != 0 || source.Quantity != 0) &&
        !SetAccountBalanceIn(balances, account, source.Sum, ShpAccountHasQuantities(source) ? source.Quantity : 0, false)) {
      ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
      return false;
    }
  }
  // Without a journal the work ends here, and Keep makes the accounts and balances final.
  if (!journal) return undo->Keep();

  // Commit comes last, after the transactions, so a refused row also takes back the accounts and
  // balances written above.
  if (!AppendTransactionsAsOneUnit(*journal, transactions) || !unit->Commit()) {
    // The count shown is 0 because nothing of the file is kept.
    if (!silent)
      ShowWarningBox(nullptr, Format2(kTextShortCount, "0", std::to_string(file.AnnouncedTransactions)));
    ShowErrorBox(nullptr, Format1(kTextNotReadToEnd, fileName.View()));
    return false;
  }
  // The unit has to be finished before the hold drops its locks.
  unit.reset();
  // Postings on a group level go to an account the user names, with the
  // tables free again for the moves; the file was read whole either way.
  hold.reset();
  // What comes of this check does not alter the answer; the file is already stored.
  if (groupUsed) CheckJournalAccounts(*journal, chart);
  return true;
}

// A long code is refused, since cutting could make two accounts alike; a long name may be cut to
// 50 if the user agrees. The caller's name changes only then.
bool CheckAccountForOldFormat(std::string& code, std::string& name) {
  if (code.size() > 20) {
    ShowErrorBox(nullptr, Format1(kCodeTooLong, code));
    return false;
  }
  if (name.size() > 50) {
    if (!AskYesNo(nullptr, Format1(kNameTooLong, name), BoxQuestion)) return false;
    name.resize(50);
  }
  return true;
}

namespace {

// What a writing gathers. Numbers maps a code, in ANSI, to its place in File.Accounts counted from
// 1. Inconsistent means the user accepted a file with gaps, which stops further questions about
// postings and sends the result to a new file name.
struct TWriteState {
  TShpFile File;
  std::map<std::string, std::int64_t> Numbers;
  bool Inconsistent = false;
};

bool TakeAccount(TWriteState& state, TPlOstTable& balances, const TAccountRecord& account, bool oem, bool checkLengths) {
  TShpAccount out;
  out.Code = account.Code.Str();
  out.Name = account.Name.Str();
  if (checkLengths && !CheckAccountForOldFormat(out.Code, out.Name)) return false;
  out.Unit = account.Unit.Str();
  // The fixed price mark is taken out of the flags; the file carries that fact in PriceType.
  out.Flags = std::uint16_t(account.Flags & ~kAccountFixedPriceMark);
  out.PriceType = account.PriceType == 1 ? 1 : 0;
  out.FixPrice = account.FixPrice;
  // Without a balance record sum and quantity keep their initial values.
  if (auto balance = FindBalanceRecord(balances, account.Code.View())) {
    out.Sum = balance->SumValue();
    out.Quantity = balance->QuantityValue();
  }
  // Noted before the conversion below, because postings are looked up by their ANSI code. The
  // account is not yet in the list, hence the + 1: the first one gets 1.
  state.Numbers[out.Code] = std::int64_t(state.File.Accounts.size() + 1);
  AnsiToOemText(oem, out.Code);
  AnsiToOemText(oem, out.Name);
  AnsiToOemText(oem, out.Unit);
  state.File.Accounts.push_back(std::move(out));
  return true;
}

// Version 2.0: the accounts as a tree in preorder, top levels in code order.
bool TakeAccountTree(TWriteState& state, TPlScetTable& chart, TPlOstTable& balances, bool oem) {
  // Accounts gathered by parent code; the empty key holds the top levels.
  std::map<std::string, std::vector<std::unique_ptr<TAccountRecord>>> children;
  std::set<std::string> all;
  std::optional<TPassWaiter> checking(std::in_place, std::size_t(chart.GetRecordCount()),
                                      kTextCheckingChart);
  chart.ScanRecords([&](TDbRecord& record) {
    checking->Step();
    auto& account = static_cast<TAccountRecord&>(record);
    // The record belongs to the scan, so a copy is kept for the walk. The code is copied apart
    // from the content.
    auto copy = std::make_unique<TAccountRecord>();
    copy->Code = account.Code;
    copy->CopyContentFrom(account);
    all.insert(account.Code.Str());
    children[ParentCode(account.Code.View())].push_back(std::move(copy));
    return false;
  });
  for (auto& [parent, list] : children) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->Code.View() < b->Code.View(); });
    // Sub-accounts whose parent is missing are not reached by the walk below and so are not
    // written. The user accepts that here, and postings on them later get a number that fits no
    // account.
    if (!parent.empty() && !all.count(parent)) {
      if (!AskYesNo(nullptr, LoadResString(kTextInconsistent).View(), BoxQuestion)) return false;
      state.Inconsistent = true;
    }
  }
  checking.reset();
  // The brackets create an empty list when there are no accounts, so the pointer taken below is
  // valid in that case too.
  state.File.TopLevelAccounts = std::uint16_t(children[""].size());
  TPassWaiter writing(all.size(), kTextWritingAccounts);
  // An explicit stack of a list and the next place in it. Map nodes do not move, so the pointers
  // to the lists stay valid.
  std::vector<std::pair<std::vector<std::unique_ptr<TAccountRecord>>*, std::size_t>> stack{{&children[""], 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->size()) {
      stack.pop_back();
      continue;
    }
    // The place moves on before anything is pushed, because a push may move the stack and leave
    // list and next dangling. The order that results is 50, 50/1, 50/1/1, 50/2, 51.
    const TAccountRecord& account = *(*list)[next++];
    writing.Step();
    if (!TakeAccount(state, balances, account, oem, true)) return false;
    auto sub = children.find(account.Code.Str());
    const std::size_t count = sub == children.end() ? 0 : sub->second.size();
    // Goes to the account TakeAccount has just appended. The field has 16 bits, so more than 65535
    // direct sub-accounts are refused right after.
    state.File.Accounts.back().SubAccounts = std::uint16_t(std::min<std::size_t>(count, 65535));
    if (count > 65535) {
      ShowErrorBox(nullptr, Format1(kTextTooManyFor20, account.Code.View()));
      return false;
    }
    if (count) stack.push_back({&sub->second, 0});
  }
  return true;
}

// Answers false only when the user declines an inconsistent file; the transaction is then not
// added.
bool TakeTransaction(TWriteState& state, THozOpTable& journal, TTransactionRecord& transaction, bool oem) {
  // A scanned record may come without its postings, and they are loaded only in that case.
  if (transaction.Postings.empty()) journal.LoadTransactionPostings(transaction);
  TShpTransaction out;
  out.Comment = transaction.Comment;
  out.Document = TransactionGetDocument(transaction);
  AnsiToOemText(oem, out.Comment);
  AnsiToOemText(oem, out.Document);
  out.Date = transaction.Date;
  out.WorkPlace = transaction.WorkPlace;
  out.Flags = transaction.Flags;
  for (const auto& posting : transaction.Postings) {
    TShpPosting written;
    // The pairs hold pointers, so the number found is stored in the posting being written and not
    // in a copy.
    for (auto [code, number] : {std::pair{&posting->Debit, &written.Debit}, std::pair{&posting->Credit, &written.Credit}}) {
      auto found = state.Numbers.find(code->Str());
      if (found != state.Numbers.end()) {
        *number = found->second;
        continue;
      }
      // Asked once: after a yes here or in the account tree, later gaps are filled without a
      // question.
      if (!state.Inconsistent && !AskYesNo(nullptr, LoadResString(kTextInconsistent).View(), BoxQuestion)) return false;
      state.Inconsistent = true;
      *number = state.File.Version == TShpVersion::V20 ? 0xFFFF : -1;
    }
    written.Sum = posting->Sum;
    written.Quantity = posting->Quantity;
    written.Flags = posting->Flags;
    out.Postings.push_back(written);
  }
  state.File.Transactions.push_back(std::move(out));
  return true;
}

// Places 0 to 2 hold the parts of the first day and 3 to 5 those of the last, in the order
// DecodeDayNumber gives them.
void SetDates(TShpFile& file, DayNumber first, DayNumber last) {
  int parts[6];
  DecodeDayNumber(first, parts[0], parts[1], parts[2]);
  DecodeDayNumber(last, parts[3], parts[4], parts[5]);
  for (int i = 0; i < 6; ++i) file.Dates[i] = std::uint16_t(parts[i]);
}

}  // namespace

bool WriteExchangeFile(TShpVersion version, TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal,
                       const ShortStr& fileName, bool selection, const TExportOptions& options) {
  TExchangeHold hold(chart, balances, &journal);
  // Locks only: nothing is numbered or updated while writing. If the locks are refused, the answer
  // is false with no message.
  if (!hold.Take(false, false)) return false;
  TWriteState state;
  TShpFile& file = state.File;
  file.Version = version;
  // Version 2.0 is written as a tree in code page 866 and has no flags or password; the other
  // versions take these from the options.
  const bool old = version == TShpVersion::V20;
  const bool oem = old || options.TextKind == 1;
  if (!old) {
    file.FileFlags = (options.TextKind == 1 ? kShpOemTexts : 0) | (selection ? kShpSelection : 0) |
                     (options.HasPassword ? kShpPassword : 0);
    if (options.HasPassword) file.Password = options.Password.Str();
  }
  if (old) {
    if (!TakeAccountTree(state, chart, balances, oem)) return false;
  } else {
    bool ok = true;
    TPassWaiter writing(std::size_t(chart.GetRecordCount()), kTextWritingAccounts);
    chart.ScanRecords([&](TDbRecord& record) {
      writing.Step();
      // Lengths are checked for 3.0 only, so other versions on this branch take codes and names as
      // they are.
      ok = TakeAccount(state, balances, static_cast<TAccountRecord&>(record), oem, version == TShpVersion::V30);
      return !ok;
    });
    if (!ok) return false;
  }
  bool ok = true;
  TPassWaiter writing(selection ? std::size_t(std::max(journal.RowCount(), 0)) : std::size_t(journal.GetRecordCount()),
                      kTextWritingTransactions);
  if (selection) {
    const int32_t rows = journal.RowCount();
    for (int32_t row = 0; ok && row < rows; ++row) {
      writing.Step();
      // A row that gives no record fails the export instead of leaving a gap.
      std::unique_ptr<TDbRecord> record(journal.GetRecordAt(row, 0));
      ok = record && TakeTransaction(state, journal, static_cast<TTransactionRecord&>(*record), oem);
    }
  } else {
    journal.ScanRecords([&](TDbRecord& record) {
      writing.Step();
      auto& transaction = static_cast<TTransactionRecord&>(record);
      // Returning false passes over the record and goes on with the scan.
      if (!JournalWorkPlaceVisible(transaction.WorkPlace)) return false;  // not the user's to see
      ok = TakeTransaction(state, journal, transaction, oem);
      return !ok;
    });
  }
  if (!ok) return false;
  // Counted from what was gathered, so transactions passed over are not announced.
  file.AnnouncedTransactions = std::uint32_t(file.Transactions.size());
  const DayNumber today = ShpHost.WorkingDate ? ShpHost.WorkingDate() : Today();
  // The days of the first and last transaction in the order written, not the earliest and latest.
  // With no transactions both are the working date.
  const DayNumber first = file.Transactions.empty() ? today : file.Transactions.front().Date;
  const DayNumber last = file.Transactions.empty() ? today : file.Transactions.back().Date;
  if (old) {
    // A selection stores its own days. The whole journal gets back the two values of the last old
    // file read, which are 0 if none was read since the program started.
    if (selection) file.OldDates[0] = first, file.OldDates[1] = last;
    else std::copy(std::begin(LastOldDates), std::end(LastOldDates), file.OldDates);
  } else {
    SetDates(file, first, last);
  }
  std::string bytes, tooMany;
  // All bytes are built before the disk is touched, so a file too large for its version leaves the
  // existing one alone.
  if (!BuildShpFile(file, bytes, &tooMany)) {
    ShowErrorBox(nullptr, Format1(kTextTooManyFor20, tooMany));
    return false;
  }
  ShortStr next;
  // The new file is written beside the old one, as base.NXT for base.SHP, so a failed write never
  // damages the old one.
  ForceFileExt(fileName, "NXT", next);
  {
    // The block closes the stream before the renaming below, since Windows does not move a file
    // that is still open this way.
    std::ofstream out(next.Str(), std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !(out.flush())) {
      // Closed first for the same reason: the part written could not be deleted while open.
      out.close();
      DeleteFileA(next.Str().c_str());
      return false;
    }
  }
  // A file with gaps goes under a name of its own and does not replace the one already there.
  if (state.Inconsistent) {
    ShortStr unique;
    MakeUniqueFileName(fileName, unique);
    return MoveFileA(next.Str().c_str(), unique.Str().c_str()) != 0;
  }
  ShortStr backup;
  ForceFileExt(fileName, "BAK", backup);
  // MoveFileA fails when its target exists, so the previous backup has to go first.
  DeleteFileA(backup.Str().c_str());
  // If the old file cannot be moved aside, the new one is deleted and the old one stays under its
  // name.
  if (GetFileAttributesA(fileName.Str().c_str()) != INVALID_FILE_ATTRIBUTES &&
      !MoveFileA(fileName.Str().c_str(), backup.Str().c_str())) {
    DeleteFileA(next.Str().c_str());
    return false;
  }
  // Should this last step fail, the earlier content is in the BAK file and the new content in the
  // NXT file.
  return MoveFileA(next.Str().c_str(), fileName.Str().c_str()) != 0;
}
