// Postings added by scripts to the run's pending transaction, its saving,
// the rounding of posting sums and the current work place.
#include <cmath>
#include <cstring>
#include <memory>

#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/posting_pair.h"
#include "accounting/transaction_records.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/account_lookup.h"
#include "script/builtins/accounting_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// Form 35 (59 adds the source position at its end).
constexpr std::size_t PostingArgsSize = 896;
// Byte offsets into the argument block. The fields are packed without gaps, so a changed width
// moves all later offsets: the date takes 2 bytes at 3, the document 256 at 6, a number 10, and an
// account code 51, so the credit ends at 845 + 51 = 896, the block size.
constexpr std::size_t DateGivenAt = 0, WorkPlaceGivenAt = 1, DocumentGivenAt = 2, DateAt = 3, WorkPlaceAt = 5,
                      DocumentAt = 6, FirstCommentAt = 262, SecondCommentAt = 518, SumAt = 774, QuantityAt = 784,
                      DebitAt = 794, CreditAt = 845;
constexpr int CommentLineWidth = 50;
constexpr long double RoundingOffMark = 42;

constexpr std::uint16_t TextTransactionNotMade = 22147;
constexpr std::uint16_t TextPostingNotMade = 22148;
constexpr std::uint16_t TextFixedPricesDiffer = 14257;
constexpr std::uint16_t TextChooseDebit = 14649;
constexpr std::uint16_t TextChooseCredit = 14650;

// The stop block holds the pointer as raw bytes of a TRootObject pointer, so it is read back as
// that type before the cast, matching how SetPendingTransaction stores it. The result is null
// without a stop block, without a pending transaction, or when the object is of another class.
TTransactionRecord* PendingTransaction(TScriptContext* run)
{
    std::uint8_t* stop = GetStopBlock(run);
    if (stop == nullptr)
        return nullptr;
    TRootObject* pending = nullptr;
    std::memcpy(&pending, stop + PendingTransactionAt, sizeof pending);
    return dynamic_cast<TTransactionRecord*>(pending);
}

// Overwrites the stored pointer without disposing of the object it named, so the slot has to be
// empty beforehand. On false nothing was stored and the caller still owns the transaction.
bool SetPendingTransaction(TScriptContext* run, TTransactionRecord* transaction)
{
    std::uint8_t* stop = GetStopBlock(run);
    if (stop == nullptr)
        return false;
    TRootObject* pending = transaction;
    std::memcpy(stop + PendingTransactionAt, &pending, sizeof pending);
    return true;
}

// A pointer to the pending transaction that the caller still holds is dead after this call and has
// to be cleared.
void SavePending(TScriptContext* run, bool direct)
{
    if (PendingTransaction(run) != nullptr && ScriptData.SaveTransaction != nullptr)
        ScriptData.SaveTransaction(run, direct, false, false);
    // Whatever the save did, the pending transaction ends with it.
    DisposePendingTransaction(run);
}

// The comment of the transaction from the two comment arguments.
std::string PostingComment(const ShortStr& firstText, const ShortStr& secondText)
{
    ShortStr first = firstText;
    // A second text is joined behind a line break, and text with a line break is returned below
    // without wrapping: "Rent" and "May" give "Rent\rMay".
    if (secondText.Length() > 0) {
        first += '\r';
        first += secondText.View();
    }
    if (first.Length() == 0)
        return {};
    if (first.View().find('\r') != std::string_view::npos)
        return std::string(first.View());
    // A text on one line is broken at most once; what does not fit the first line goes whole into
    // the second, however long it is.
    ShortStr line, rest;
    WrapText(first, line, rest, CommentLineWidth, false);
    if (rest.Length() == 0)
        return std::string(line.View());
    return std::string(line.View()) + "\r\n" + std::string(rest.View());
}

// Answers false only when the transaction cannot be made or the account pair is refused. A zero
// posting or a cancelled account choice answers true, so the run, and the loop of
// ProcAddPostingsByMask, goes on.
bool AddPostingFromBlock(TScriptContext* run, void* block)
{
    const TBlock b(block, PostingArgsSize);
    const DayNumber date = b.Date(DateAt);
    const bool workPlaceGiven = b.Byte(WorkPlaceGivenAt) != 0;
    const std::uint8_t workPlace = b.Byte(WorkPlaceAt);
    TTransactionRecord* transaction = PendingTransaction(run);
    // A new date or work place starts a new transaction; the pending one is
    // confirmed by the user first.
    if (transaction != nullptr && ((b.Byte(DateGivenAt) != 0 && date != transaction->Date) ||
                                   (workPlaceGiven && workPlace != transaction->WorkPlace))) {
        SavePending(run, false);
        transaction = nullptr;
    }
    if (transaction == nullptr) {
        // The date is taken from the block even when its given mark is 0; the mark only decides
        // whether a pending transaction is compared with it.
        transaction = new (std::nothrow) TTransactionRecord(date);
        if (transaction == nullptr || !SetPendingTransaction(run, transaction)) {
            delete transaction;
            ReportBuiltinError(run, TextTransactionNotMade);
            return false;
        }
        // Work place 0 stands for the current one, and 1 is used when the host supplies no answer.
        transaction->WorkPlace = workPlace != 0 ? workPlace
                                                : (BuiltinHost.CurrentWorkPlace ? BuiltinHost.CurrentWorkPlace() : 1);
    }
    // Document and comment are set only while they are empty: the first posting that brings one
    // decides it, and later postings of the same transaction leave it alone.
    const ShortStr document = b.Text(DocumentAt);
    if (TransactionGetDocument(*transaction).empty() && b.Byte(DocumentGivenAt) != 0 && document.Length() > 0)
        TransactionSetDocument(*transaction, document.View());
    if (transaction->Comment.empty())
        transaction->Comment = PostingComment(b.Text(FirstCommentAt), b.Text(SecondCommentAt));

    // The header is filled before this test, so a call with sum and quantity both 0 can start a
    // transaction and describe it without adding a posting.
    const long double sum = b.Number(SumAt);
    const double quantity = double(b.Number(QuantityAt));
    if (sum == 0 && quantity == 0)
        return true;
    // Cancelling either choice drops this posting alone; the pending transaction keeps its earlier
    // ones.
    bool cancelled = false;
    auto debit = LeafAccountOrChoice(run, b.Text(DebitAt).View(), TextChooseDebit, cancelled);
    if (cancelled)
        return true;
    auto credit = LeafAccountOrChoice(run, b.Text(CreditAt).View(), TextChooseCredit, cancelled);
    if (cancelled)
        return true;
    const bool bothFixed = AccountHasFixedPrice(*debit) && AccountHasFixedPrice(*credit);
    const double debitPrice = AccountFixedPrice(*debit), creditPrice = AccountFixedPrice(*credit);
    const bool pricesDiffer = bothFixed && debitPrice != creditPrice;
    // The pair must agree; of the pair check's refusals only two fixed
    // prices that differ let a script's posting through, told and made with
    // the credit account's price, so a pair of kinds that never meet (a
    // typeless account and a typed one) is refused as everywhere else.
    ShortStr message;
    // True when both accounts are typeless or both are typed: types 2 and 3 agree here, 0 and 3 do
    // not.
    const bool kindsAgree = (AccountType(*debit) == 0) == (AccountType(*credit) == 0);
    if (!CheckAccountsCompatible(debit.get(), credit.get(), message) && !(pricesDiffer && kindsAgree)) {
        ReportRuntimeError(run, message.Length() > 0 ? message : LoadResString(TextPostingNotMade));
        return false;
    }
    if (pricesDiffer) {
        ShortStr debitText, creditText;
        FloatToTextGrouped(debitText, debitPrice);
        FloatToTextGrouped(creditText, creditPrice);
        ReportRuntimeError(run, FormatShort2(LoadResString(TextFixedPricesDiffer), debitText, creditText));
    }
    // The rounding switch rounded the sum when it was loaded.
    const long double rounded = run != nullptr && run->Rounding ? sum : RoundToDecimals(MoneyDecimals(), double(sum));
    const Money hundredths = MoneyToHundredths(rounded);
    // The given quantity counts only if at least one of the accounts has the quantities flag;
    // otherwise it is dropped without a message.
    double postingQuantity = 0;
    if ((debit->Flags & kAccountQuantities) != 0 || (credit->Flags & kAccountQuantities) != 0)
        postingQuantity = quantity;
    // A fixed price overrides the quantity given: 10.00 at price 4 stores 2.5. The credit's price
    // is used when both are fixed, price 0 gives quantity 0 to avoid the division, and the sum
    // divided is the stored one in hundredths, so both figures match.
    if (AccountHasFixedPrice(*debit) || AccountHasFixedPrice(*credit)) {
        const double price = AccountHasFixedPrice(*credit) ? creditPrice : debitPrice;
        postingQuantity = price == 0 ? 0 : double(MoneyToFloat(hundredths)) / price;
    }
    AddPosting(*transaction, debit->Code.View(), credit->Code.View(), hundredths, postingQuantity);
    return true;
}

}  // namespace

LV_PROCEDURE(ProcAddPosting) { return AddPostingFromBlock(run, block); }

// Adds one posting for each non-group account whose code matches the mask. The first posting that
// fails ends the loop, and those added before it stay in the pending transaction.
LV_PROCEDURE(ProcAddPostingsByMask)
{
    const TBlock b(block, PostingArgsSize + 8);
    const ShortStr debit = b.Text(DebitAt), credit = b.Text(CreditAt);
    // The debit is the mask if it contains a star; in all other cases the credit is.
    const ShortStr mask = debit.View().find('*') != std::string_view::npos ? debit : credit;
    const std::size_t star = mask.View().find('*');
    // Mask, line and column are copied out before the loop because each pass loads the arguments
    // into the same block again.
    const std::int32_t line = b.Int(PostingArgsSize), column = b.Int(PostingArgsSize + 4);
    bool ok = true;
    const std::int32_t count = ScriptData.AccountCount ? ScriptData.AccountCount() : 0;
    for (std::int32_t i = 0; ok && i < count; ++i) {
        ShortStr code;
        if (!ScriptData.AccountCode || !ScriptData.AccountCode(i, code))
            continue;
        if (MatchMaskListCase(code, mask, false) == 0)
            continue;
        std::unique_ptr<TAccountRecord> account(BuiltinHost.AccountByCode ? BuiltinHost.AccountByCode(code.View(), true)
                                                                          : nullptr);
        if (!account || AccountIsGroup(*account))
            continue;
        if (run != nullptr) {
            // The substitution is the account's code from the star's position on: mask "60.*" has
            // its star at 3, so code "60.12" gives "12". A code no longer than that gives an empty
            // text.
            SetAccountCodeSubstitution(
                run, star < std::size_t(code.Length()) ? code.View().substr(star) : std::string_view());
            // The arguments are read again so that they see the substitution.
            ok = run->SetPosition(line, column) && LoadPostingByMaskArgs(run, block) &&
                 AddPostingFromBlock(run, block);
        }
    }
    // Cleared after a failed pass too, so that the last account's code part does not reach
    // arguments read later.
    SetAccountCodeSubstitution(run, {});
    return ok;
}

// Byte 0 is handed to the save as its direct flag. The answer is true whatever the save did, and
// with nothing pending there is nothing to save.
LV_PROCEDURE(ProcSaveTransaction)
{
    const TBlock b(block, 1);
    SavePending(run, b.Byte(0) != 0);
    return true;
}

LV_PROCEDURE(ProcSetPostingRounding)
{
    const TBlock b(block, 10);
    const long double decimals = b.Number(0);
    if (run == nullptr)
        return false;
    // Tested before the range, which would refuse 42. With rounding off, AddPostingFromBlock
    // rounds each sum to the money decimals itself.
    if (decimals > RoundingOffMark - 0.5L && decimals < RoundingOffMark + 0.5L) {
        run->Rounding = false;
        run->Decimals = 2;
        return true;
    }
    // The range is checked before rounding to a whole number, so 9.4 is refused while 2.4 becomes
    // 2.
    if (decimals < -9 || decimals > 9) {
        ReportDecimalsRange(run);
        return false;
    }
    run->Rounding = true;
    run->Decimals = std::int32_t(std::lround(double(decimals)));
    return true;
}

// Falls back to 1 as a new transaction does, so scripts see the work place that their postings
// would get.
LV_FUNCTION(FnCurrentWorkPlace)
{
    (void)run;
    (void)block;
    return AnswerNumber(value, type, BuiltinHost.CurrentWorkPlace ? BuiltinHost.CurrentWorkPlace() : 1);
}
