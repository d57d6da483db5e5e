// Storing an account edited in the dialog or the cell editor, and adding
// pasted and copied accounts.
#include "accounting/account_store.h"

#include <memory>
#include <string>

#include "accounting/account_codes.h"
#include "accounting/account_dialog.h"
#include "accounting/account_operations.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "accounting/opening_balances.h"
#include "accounting/posting_recalculation.h"
#include "accounting/unit_list.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"

// Turns an edited, pasted or copied account into writes on the chart, the balances and the
// journal. StoreAccountDialog works on a copy: it checks the code, puts its questions, locks the
// journal when postings must follow a new code, writes inside one TJournalWriteScope and hands the
// result to the caller's records after the commit. AddAccount repeats until the code is free or a
// choice settles the matter, and WriteCopiedAccount does its writes in a scope of its own. The
// first two hooks replace dialogs when set; AccountHookRunner is called after a successful write.
std::function<int(TRootObject*, const TAccountRecord&)> AskExistingAccountHook;
std::function<bool(TRootObject*, TAccountRecord&, TBalanceRecord*)> EditAccountDialogHook;
std::function<bool(TRootObject*, int, std::string_view)> AccountHookRunner;

namespace {

enum : std::uint16_t {
  kTextReplaceAccount = 14419,
  kTextNoCode = 14414,
  kTextBadCode = 15208,
  kTextTypeChanged = 15196,
  kTextKeepNewType = 15197,
  kTextCodeInPostings = 14438,
};


// The code must be whole and its last level (what the user typed) valid;
// else the error box, 14414 for an empty text.
bool CodeAcceptable(TRootObject* owner, std::string_view code)
{
    // For "10/2" the level is "2". For "10/" it is empty, which gets the message for a missing
    // code although the text as a whole is not empty.
    const std::size_t slash = code.rfind('/');
    const std::string_view level = slash == std::string_view::npos ? code : code.substr(slash + 1);
    if (level.empty()) {
        ShowErrorBox(owner, LoadResString(kTextNoCode).View());
        return false;
    }
    if (!ValidCodeLevel(level) || !ValidAccountCode(code)) {
        ShowErrorBox(owner, FormatShort1(LoadResString(kTextBadCode), ShortStr(code)).View());
        return false;
    }
    return true;
}

// Does nothing while no runner is bound. The runner's result is dropped, because the account is
// already written when this is called.
void RunAccountHook(TRootObject* owner, int hook, std::string_view code)
{
    if (AccountHookRunner)
        AccountHookRunner(owner, hook, code);
}

// Content alone is not enough: the identity makes a later write reach the same record, and the
// table pointer is set separately from both.
std::unique_ptr<TAccountRecord> CopyOf(const TAccountRecord& account)
{
    auto copy = std::make_unique<TAccountRecord>();
    copy->CopyContentFrom(account);
    CopyRecordIdentity(*copy, account);
    copy->Table = account.Table;
    return copy;
}

// The account itself is left out of the count. StoreAccountDialog uses the number to size its
// write scope, so it has to be taken before the codes change.
int CountSubAccounts(TPlScetTable& chart, std::string_view code)
{
    int count = 0;
    chart.ScanRecords([&](TDbRecord& record) {
        const auto& account = static_cast<const TAccountRecord&>(record);
        if (account.Code.View() != code && AccountCodeInBranch(account.Code.View(), code))
            ++count;
        return false;
    });
    return count;
}

// The journal locked for the code change of the postings; released however
// the store ends.
class TJournalLock {
 public:
  // Constructing the object takes no lock; that waits for Take, so a store that leaves the
  // postings' codes alone never locks the journal through it.
  explicit TJournalLock(THozOpTable& journal) : journal_(journal) {}
  ~TJournalLock() { Release(); }
  // While another work place holds the journal the user is asked to try
  // again; a refusal is then theirs, not a silent one.
  bool Take() { return locked_ = journal_.LockTable(false); }
  bool Held() const { return locked_; }
  // Can be called twice: the flag is cleared, so the destructor does not unlock again after an
  // explicit release.
  void Release()
  {
    if (locked_)
      journal_.UnlockTable();
    locked_ = false;
  }

 private:
  THozOpTable& journal_;
  bool locked_ = false;
};

}  // namespace

// Decides whether the dialog has anything to store, so a field added to the struct must be added
// here too, or a change of it alone would be taken for no change. The price is compared exactly.
bool TAccountDialogData::operator==(const TAccountDialogData& other) const
{
    return Name == other.Name && Code == other.Code && Type == other.Type && Flags == other.Flags &&
           Analytic == other.Analytic && PriceType == other.PriceType && Unit == other.Unit &&
           FixPrice == other.FixPrice;
}

void LoadAccountDialogData(const TAccountRecord& account, TAccountDialogData& data)
{
    data = TAccountDialogData();
    data.Name = account.Name;
    data.Code = account.Code;
    data.Type = account.Flags & kAccountTypeBits;
    // The dialog has its own bit values, so the record's bits are translated one by one;
    // ApplyAccountDialogData does the reverse.
    data.Flags = static_cast<std::uint16_t>(((account.Flags & kAccountQuantities) ? kDialogQuantities : 0) |
                                            ((account.Flags & kAccountNetting) ? kDialogNetted : 0));
    data.Analytic = (account.Flags & kAccountAnalytic) ? 1 : 0;
    data.PriceType = account.PriceType;
    data.Unit = account.Unit;
    data.FixPrice = account.FixPrice;
}

void ApplyAccountDialogData(const TAccountDialogData& data, TAccountRecord& account, TBalanceRecord* balance)
{
    account.Code = TrimShort(data.Code);
    account.Name = data.Name;
    // Clears just the bits the dialog edits. The group bit and any others survive, and a box the
    // user has unticked really ends up cleared.
    std::uint16_t flags = account.Flags & ~(kAccountTypeBits | kAccountQuantities | kAccountNetting | kAccountAnalytic);
    flags |= data.Type & kAccountTypeBits;
    if (data.Flags & kDialogQuantities)
        flags |= kAccountQuantities;
    if (data.Flags & kDialogNetted)
        flags |= kAccountNetting;
    if (data.Analytic)
        flags |= kAccountAnalytic;
    account.Flags = flags;
    account.PriceType = data.PriceType;
    account.Unit = ShortStr(data.Unit.View().substr(0, 3));
    account.FixPrice = data.FixPrice;
    AddAccountUnit(account.Unit.View());
    // Must come after the flags are set, as the kind is worked out from the account's new state.
    if (balance)
        balance->Kind = BalanceKindOfAccount(account);
}

// The order is fixed: checks and questions first, then the lock, the writes, the commit, and last
// the caller's records. A new question belongs before the write scope, where a No can still return
// with nothing written.
TAccountStoreResult StoreAccountDialog(TRootObject* owner, const TAccountTables& tables,
                                       TAccountStoreRequest& request)
{
    if (request.Account == nullptr)
        return TAccountStoreResult::Refused;
    // A change made in the price dialog does not show in Data, so it has its own flag and forces a
    // store even when Data equals Loaded.
    if ((request.Data == request.Loaded && !request.PriceDialogChanged) || request.ReadOnly)
        return TAccountStoreResult::Unchanged;

    TAccountRecord& original = *request.Account;
    const bool editing = !request.Adding;
    // The old code, type and price are kept for the comparisons below, which decide what
    // sub-accounts and postings need.
    const std::string oldCode = original.Code.Str();
    const std::uint16_t oldType = original.Flags & kAccountTypeBits;
    const bool hadFixedPrice = AccountHasFixedPrice(original);
    const double oldPrice = original.FixPrice;
    const bool group = AccountIsGroup(original);

    // Every question comes before the first write.
    auto account = CopyOf(original);
    // No balance is passed, since the caller's record must stay as it is until the commit; the
    // balance copy gets its kind further down.
    ApplyAccountDialogData(request.Data, *account, nullptr);
    const std::string code = account->Code.Str();
    if (!CodeAcceptable(owner, code))
        return TAccountStoreResult::Refused;
    std::unique_ptr<TAccountRecord> replaced = tables.Chart.FindAccountByCode(code);
    // When the code was not changed, the lookup finds the edited account itself. Without this
    // reset the user would be asked to replace it, and the store would delete it first.
    if (replaced && editing && replaced->Id == original.Id)
        replaced.reset();
    if (replaced &&
        !AskYesNo(owner, FormatShort1(LoadResString(kTextReplaceAccount), AccountDisplayText(*replaced)).View()))
        return TAccountStoreResult::Refused;
    const bool typeChanged = editing && (account->Flags & kAccountTypeBits) != oldType;
    if (typeChanged) {
        const std::string question = FormatShort1(LoadResString(kTextTypeChanged), AccountDisplayText(*account)).Str() +
                                     " " + LoadResString(kTextKeepNewType).Str();
        if (!AskYesNo(owner, question))
            return TAccountStoreResult::Refused;
    }

    // From here on the chart and the balances are announced as changed,
    // however the store ends.
    struct TAnnounce {
      ~TAnnounce()
      {
          NotifyChartOfAccountsChanged();
          NotifyBalancesChanged();
      }
    } announce;

    TPostingRecalculation recalculation;
    const bool priceNow = AccountHasFixedPrice(*account);
    // Asked when the account has a fixed price that is new or different, say 10 changed to 12, and
    // whenever another account is replaced. If not asked, the recalculation keeps its default
    // values and is still passed to the apply step.
    if ((priceNow && (!hadFixedPrice || account->FixPrice != oldPrice)) || replaced) {
        recalculation = AskPostingRecalculation(owner, tables.Chart, tables.Journal, *account);
        if (recalculation.Refused)
            return TAccountStoreResult::Refused;
    }
    const bool codeChanged = editing && code != oldCode;
    // Sub-account codes start with the parent's code, so a longer parent code lengthens them all;
    // this is settled before anything is written.
    if (editing && group && codeChanged && !CheckSubAccountsLength(tables.Chart, owner, oldCode, code))
        return TAccountStoreResult::Refused;
    TJournalLock journalLock(tables.Journal);
    // Includes postings of sub-accounts, because their codes change along with the parent's.
    if (codeChanged && AccountHasPostings(tables.Chart, tables.Journal, oldCode, true)) {
        const ShortStr question =
            FormatShort2(LoadResString(kTextCodeInPostings), ShortStr(oldCode), ShortStr(code));
        // The question comes first, so a No never takes the lock. A lock that cannot be had ends
        // the store just like a No.
        if (!AskYesNo(owner, question.View()) || !journalLock.Take())
            return TAccountStoreResult::Refused;
    }

    // The writes: one unit.
    auto balance = request.Balance ? std::make_unique<TBalanceRecord>() : nullptr;
    // A separate record is filled from the caller's sum and quantity with the new code and kind.
    // It carries the caller's identity, so an existing balance is updated and not doubled.
    if (balance) {
        balance->Code = account->Code;
        balance->Kind = BalanceKindOfAccount(*account);
        balance->Sum = request.Balance->Sum;
        balance->Quantity = request.Balance->Quantity;
        CopyRecordIdentity(*balance, *request.Balance);
        balance->Table = &tables.Balances;
    }
    // Every statement takes an event ID: the replaced account, the account,
    // a parent made a group, and two per sub-account; the balance and one
    // per sub-account; the postings' two sides and a re-pricing.
    const int below = editing && group ? CountSubAccounts(tables.Chart, oldCode) : 0;
    TJournalWriteScope scope(tables.Journal, {{tables.Chart.TableName, 3 + 2 * below},
                                              {tables.Balances.TableName, 1 + below},
                                              {tables.Journal.Postings->TableName, journalLock.Held() ? 3 : 1}});
    bool ok = scope.Started();
    if (ok && replaced) {
        // The account taking over the code also takes over the sub-accounts below it, so it must
        // carry the group mark.
        if (AccountIsGroup(*replaced))
            account->Flags |= kAccountGroup;
        ok = tables.Chart.DeleteRecord(*replaced, true);
    }
    account->Table = &tables.Chart;
    // From here each step runs only if the ones before it succeeded, and the first failure also
    // skips the commit.
    ok = ok && tables.Chart.PostRecord(account.get());
    ok = ok && (!balance || StoreBalanceRecord(tables.Balances, *balance, false));
    ok = ok && ApplyPostingRecalculation(tables.Journal, *account, recalculation);
    if (ok && editing && group) {
        // a new code and type reach the sub-accounts in one write of each
        const std::uint16_t subType = typeChanged ? account->Flags & kAccountTypeBits : kAccountTypeBits;
        // One call carries both changes when the code changed. A change of type alone goes through
        // the other function, where the new code still equals the old one.
        if (codeChanged)
            ok = RenameSubAccounts(tables.Chart, &tables.Balances, oldCode, code, subType);
        else if (typeChanged)
            ok = SetSubAccountsType(tables.Chart, code, subType);
    }
    // A held lock means that postings of the old code exist and the user agreed to change them;
    // otherwise there is nothing to do here.
    if (ok && journalLock.Held())
        ok = ChangeAccountCodeInPostings(tables.Journal, oldCode, code, true);
    ok = ok && scope.Commit();
    journalLock.Release();
    if (!ok)
        return TAccountStoreResult::Refused;

    // The caller's record changes only now, after the commit, so a refused store leaves the dialog
    // with the values it loaded. The identity is copied as well.
    original.CopyContentFrom(*account);
    CopyRecordIdentity(original, *account);
    // Sum and quantity came from this record, so just the code, kind and identity go back.
    if (balance && request.Balance) {
        request.Balance->Code = balance->Code;
        request.Balance->Kind = balance->Kind;
        CopyRecordIdentity(*request.Balance, *balance);
    }
    // Runs last with the new code, so a script sees the stored state.
    RunAccountHook(owner, request.Adding ? kHookAccountAdded : kHookAccountChanged, code);
    return TAccountStoreResult::Stored;
}

namespace {

// Appends the account (and its balance), or puts it in the place of the
// existing one: one unit.
bool WriteCopiedAccount(const TAccountTables& tables, TAccountRecord& account, TBalanceRecord* balance,
                        TAccountRecord* existing)
{
    // The existing account, the account and a parent made a group; the balance.
    TJournalWriteScope scope(tables.Journal, {{tables.Chart.TableName, 3}, {tables.Balances.TableName, 1}});
    // Each return before the commit below leaves the unit uncommitted.
    if (!scope.Started())
        return false;
    // The writes go through a copy, so a failure leaves the caller's account as it was; on success
    // it takes just the identity.
    auto copy = CopyOf(account);
    copy->Table = &tables.Chart;
    if (existing) {
        // Written over the existing record in place: deleting it first would
        // take the group mark from a parent whose only sub-account it is and
        // give it back at once, two writes of the parent in one unit that the
        // engine refuses. Sub-accounts below it keep it a group.
        const bool group = tables.Chart.AccountHasSubAccounts(existing->Code.View());
        // With the existing record's identity the update lands on that record and not on the one
        // the copy was made from.
        CopyRecordIdentity(*copy, *existing);
        // The mark follows the sub-accounts found at the destination. A copied group account put
        // over an account without sub-accounts loses the mark.
        copy->Flags = std::uint16_t((copy->Flags & ~kAccountGroup) | (group ? kAccountGroup : 0));
        if (!tables.Chart.UpdateRecord(*copy))
            return false;
    } else {
        // The copy still carries the source's ID, which must not be used for the appended record.
        SetRecordId(*copy, kNewRecordId);
        if (tables.Chart.AppendRecord(copy.get()) != kInsertOk)
            return false;
    }
    std::unique_ptr<TBalanceRecord> stored;
    if (balance) {
        // A balance already stored under this code is overwritten, not added to; otherwise a fresh
        // record is made. When no balance is passed, the whole step is left out.
        stored = FindBalanceRecord(tables.Balances, copy->Code.View());
        if (!stored) {
            stored = std::make_unique<TBalanceRecord>();
            stored->Table = &tables.Balances;
            stored->Code = copy->Code;
        }
        stored->Kind = BalanceKindOfAccount(*copy);
        stored->Sum = balance->Sum;
        stored->Quantity = balance->Quantity;
        if (!StoreBalanceRecord(tables.Balances, *stored, false))
            return false;
    }
    if (!scope.Commit())
        return false;
    CopyRecordIdentity(account, *copy);
    return true;
}

// The result tells whether the caller may go on: true also for a skip, false for a bad code, a
// cancel or a failed write.
bool AddAccount(TRootObject* owner, const TAccountTables& tables, TAccountRecord& account, TBalanceRecord* balance,
                const std::function<int(const TAccountRecord&)>& choose)
{
    // Each round checks the code and looks it up again, since an edit may have produced an invalid
    // code or one that is also taken.
    for (;;) {
        if (!CodeAcceptable(owner, account.Code.View()))
            return false;
        std::unique_ptr<TAccountRecord> existing = tables.Chart.FindAccountByCode(account.Code.View());
        if (!existing) {
            const bool added = WriteCopiedAccount(tables, account, balance, nullptr);
            if (added) {
                NotifyChartOfAccountsChanged();
                RunAccountHook(owner, kHookAccountAdded, account.Code.View());
            }
            return added;
        }
        switch (choose(*existing)) {
        case kExistingReplace: {
            const bool replaced = WriteCopiedAccount(tables, account, balance, existing.get());
            if (replaced) {
                NotifyChartOfAccountsChanged();
                // A replacement runs the same hook as an addition.
                RunAccountHook(owner, kHookAccountAdded, account.Code.View());
            }
            return replaced;
        }
        case kExistingSkip:
            return true;
        case kExistingEdit:
            if (EditAccountDialogHook ? !EditAccountDialogHook(owner, account, balance)
                                      : !EditAccountDialog(dynamic_cast<TWindowBase*>(owner), account, balance))
                return false;
            // Inside the switch this continues the outer loop.
            continue;  // again with the edited code
        // Covers 0, the cancelled question, and any value that is not one of the three choices.
        default:
            return false;
        }
    }
}

}  // namespace

bool AddCopiedAccount(TRootObject* owner, const TAccountTables& tables, TAccountRecord& account, int choice,
                      TBalanceRecord* balance)
{
    // The same choice answers every round, so with kExistingEdit the editing comes back until the
    // code is free or the user cancels.
    return AddAccount(owner, tables, account, balance, [&](const TAccountRecord&) { return choice; });
}

bool AddPastedAccount(TRootObject* owner, const TAccountTables& tables, TAccountRecord& account)
{
    // Here the user is asked anew each time the code turns out to be taken, and no balance is
    // written for the account.
    return AddAccount(owner, tables, account, nullptr, [&](const TAccountRecord& existing) {
        return AskExistingAccountHook ? AskExistingAccountHook(owner, existing)
                                      : AskExistingAccountDialog(owner, existing);
    });
}
