// The posting filter's test of a transaction.
#include "accounting/journal_filter_match.h"

#include <algorithm>
#include <string>

#include "accounting/posting_filter.h"
#include "accounting/transaction_records.h"
#include "accounting/work_place_filter.h"
#include "core/date_text.h"
#include "core/text_ops.h"

namespace {

// A mask that is none or "*" matches everything and is not tested.
bool MaskMatches(const ShortStr& mask, std::string_view text, bool ignoreCase)
{
    if (mask.Empty() || mask.View() == "*")
        return true;
    return MatchMaskListCase(ShortStr(text), mask, ignoreCase) != 0;
}

// Modes 1 to 5 each accept one mark or two neighbouring ones: mode 2 passes marks 0 and 1 but not
// 2. Any other mode leaves the state untested.
bool StateMatches(uint8_t mode, int state)
{
    switch (mode) {
    case 1: return state == 0;
    case 2: return state == 0 || state == 1;
    case 3: return state == 1;
    case 4: return state == 1 || state == 2;
    case 5: return state == 2;
    default: return true;
    }
}

bool PostingMatches(const TPostingFilter& filter, const TPostingRecord& posting, bool ignoreCase)
{
    // The account mask is met by either side, while the debit and credit masks and the sum must
    // hold as well, all on this same posting. Both ends of the sum range are included.
    const std::string_view debit = posting.Debit.View().substr(0, kPostingCodeMax);
    const std::string_view credit = posting.Credit.View().substr(0, kPostingCodeMax);
    return (MaskMatches(filter.AccountMask, debit, ignoreCase) || MaskMatches(filter.AccountMask, credit, ignoreCase)) &&
           MaskMatches(filter.DebitMask, debit, ignoreCase) && MaskMatches(filter.CreditMask, credit, ignoreCase) &&
           filter.SumFrom <= posting.Sum && posting.Sum <= filter.SumTo;
}

bool AllMask(const ShortStr& mask) { return mask.Empty() || mask.View() == "*"; }

bool Matches(const TPostingFilter& filter, TTransactionRecord& transaction, int32_t position)
{
    const bool ignoreCase = (filter.Flags & kFilterIgnoreCase) != 0;
    if (filter.Flags & kFilterPeriodOn) {
        // An open start is no lower bound (as in the filter's SQL).
        const DayNumber first = filter.PeriodFirst == kNoDate ? 0 : filter.PeriodFirst;
        if (transaction.Date < first || transaction.Date > filter.PeriodLast)
            return false;
    }
    // Positions count from 0 and the filter's numbers from 1; widening first keeps the addition
    // from overflowing at the largest position.
    const int64_t number = int64_t(position) + 1;
    if (number < filter.NumberFrom || number > filter.NumberTo)
        return false;
    if (!MaskMatches(filter.WorkPlaceMask, std::to_string(transaction.WorkPlace), false))
        return false;
    if (!AllMask(filter.DateMask)) {
        ShortStr date;
        DayNumberToDateText(transaction.Date, date);
        if (!MaskMatches(filter.DateMask, date.View(), false))
            return false;
    }
    if (!MaskMatches(filter.DocumentMask, TransactionGetDocument(transaction), ignoreCase) ||
        !MaskMatches(filter.ContentMask, transaction.Comment, ignoreCase))
        return false;
    if (!StateMatches(filter.PostingState, ComputeFrozenMark(transaction)))
        return false;
    // With no condition on postings, a transaction that has none passes here. Going on would
    // refuse it, since any_of over an empty list is false.
    if (AllMask(filter.AccountMask) && AllMask(filter.DebitMask) && AllMask(filter.CreditMask) &&
        filter.SumFrom == kFilterSumFromDefault && filter.SumTo == kFilterSumToDefault)
        return true;
    // One posting has to meet all the conditions: a debit matched in one and a sum in another do
    // not add up to a match.
    return std::any_of(transaction.Postings.begin(), transaction.Postings.end(),
                       [&](const auto& posting) { return PostingMatches(filter, *posting, ignoreCase); });
}

}  // namespace

bool PostingFilterMatches(const TPostingFilter& filter, TTransactionRecord& transaction, int32_t position)
{
    // Comparing with the flag turns the whole outcome round, so a transaction outside the period
    // passes an inverted filter.
    return Matches(filter, transaction, position) != ((filter.Flags & kFilterInvert) != 0);
}

bool TJournalRecordFilter::Passes(TDbRecord& record, int32_t number)
{
    auto* transaction = dynamic_cast<TTransactionRecord*>(&record);
    // The work place is tested outside the inversion; otherwise an inverted filter would bring up
    // transactions the user may not see. Without a filter nothing passes.
    if (!transaction || !Filter || !JournalWorkPlaceVisible(transaction->WorkPlace))
        return false;
    return PostingFilterMatches(*Filter, *transaction, number);
}
