// Journal selection and filter SQL.
#include "accounting/filter_sql.h"

#include <vector>

#include "accounting/account_masks.h"
#include "accounting/journal_table.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_fields.h"
#include "db/tables/money_text.h"

namespace {

// Turns a posting filter into SQL over the journal table and its postings. JournalSelectSql takes
// its conditions from JournalFilterConditions, which joins the masks, the period and record limits
// from JournalPeriodLimits, the sum bounds and the posting state with AND. The conditions name the
// journal h and the postings p, so a statement using them must give the tables these aliases.
// PostingsViewSql separately lists the postings that belong to the selected transactions.
constexpr int kTextBadDate = 14638;

enum class TKind { Text, WorkPlace, DateMask };

std::string Column(const char* alias, const char* field) { return std::string(alias) + ".\"" + field + "\""; }

std::string DateValue(DayNumber day)
{
    ShortStr text;
    BdeDatePicture(day, text);
    return SqlQuoted(text.View());
}

std::vector<std::string> Alternatives(std::string_view mask)
{
    std::vector<std::string> out;
    size_t start = 0;
    // Runs one step past the end so that the last part is closed like the others. "51;60*" gives
    // two parts; an empty mask or a trailing ";" gives an empty part.
    for (size_t i = 0; i <= mask.size(); ++i)
        if (i == mask.size() || mask[i] == ';') {
            out.emplace_back(mask.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// An empty mask and a lone "*" let everything through, so they add no condition and do not force
// the join with the postings.
bool MaskApplies(const ShortStr& mask) { return !mask.Empty() && mask.View() != "*"; }

// " LIKE pattern" with "*" as the only wildcard, or "=" and the value.
std::string Comparison(std::string_view value, bool quotedPlain)
{
    if (value.find('*') == std::string_view::npos)
        return "=" + (quotedPlain ? SqlQuoted(value) : std::string(value));
    bool escaped = false;
    const std::string pattern = WildcardToLike(value, escaped);
    return " LIKE " + SqlQuoted(pattern) + (escaped ? kLikeEscapeClause : "");
}

bool IsNumber(std::string_view text)
{
    // Nine digits always fit a 32-bit integer; longer digit strings are treated as text.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// One mask condition; false when a date cannot be read.
bool MaskCondition(const char* alias, const char* field, TKind kind, std::string_view mask, bool ignoreCase,
                   std::string& out)
{
    const auto alternatives = Alternatives(mask);
    std::string text;
    for (size_t i = 0; i < alternatives.size(); ++i) {
        std::string value = alternatives[i];
        const bool pattern = value.find('*') != std::string::npos;
        std::string column = Column(alias, field);
        std::string comparison;
        switch (kind) {
        case TKind::Text:
            // Both sides are folded: the column by the database, the value here.
            if (ignoreCase) {
                value = UpperShort(ShortStr(value)).Str();
                column = "UPPER(" + column + ")";
            }
            comparison = Comparison(value, true);
            break;
        // "7" compares the column as a number, "7*" casts it to text for LIKE, and "A1" casts it
        // to text for an equality.
        case TKind::WorkPlace:
            if (pattern)
                column = "CAST(" + column + " AS CHARACTER(10))";
            // A plain work place is a number; anything else is compared as text.
            comparison = pattern ? Comparison(value, true) : IsNumber(value) ? "=" + value : "=" + SqlQuoted(value);
            if (!pattern && !IsNumber(value))
                column = "CAST(" + Column(alias, field) + " AS CHARACTER(10))";
            break;
        case TKind::DateMask:
            if (pattern) {
                column = "CAST(" + column + " AS CHARACTER(10))";
                comparison = Comparison(value, true);
            } else {
                const DayNumber day = DateTextToDayNumber(ShortStr(value));
                // An unreadable date is reported to the user here, and the false result travels up
                // through JournalFilterConditions, so no statement is built.
                if (day == kNoDate) {
                    ShowErrorBox(nullptr, LoadResString(kTextBadDate).View());
                    return false;
                }
                comparison = "=" + DateValue(day);
            }
            break;
        }
        if (i)
            text += " OR ";
        text += column + comparison;
    }
    // The brackets are needed because the result is later joined with AND, which binds tighter
    // than OR.
    out = alternatives.size() > 1 ? "(" + text + ")" : text;
    return true;
}

void Join(std::string& out, const std::string& condition, bool& first)
{
    if (!first)
        out += " AND ";
    out += condition;
    first = false;
}

std::string SqlName(TDbTable& table)
{
    ShortStr name;
    table.SqlTableName(name);
    return name.Str();
}

}  // namespace

// Combines the record number range with the period. Start to End are the days taken whole;
// FromDate and ToDate, when set, are edge days of which just the records from FromNumber on, or up
// to ToNumber, belong. The result tells whether anything was restricted.
bool JournalPeriodLimits(THozOpTable& table, const TPostingFilter& filter, TJournalLimits& limits)
{
    limits = TJournalLimits{};
    bool restricted = false;
    // When the row gives no transaction record, the date stays unset and that side adds no limit.
    auto keyAt = [&](int32_t row, DayNumber& date, int16_t& number) {
        std::unique_ptr<TDbRecord> record(table.FetchRecordAt(row, kReadWithoutPostings));
        if (auto* transaction = dynamic_cast<TTransactionRecord*>(record.get())) {
            date = transaction->Date;
            number = transaction->NumberInDate;
        }
    };
    // Record numbers count from 1 and rows from 0: NumberFrom 11 reads row 10. Number 1 is the
    // first record and needs no limit.
    if (filter.NumberFrom != INT32_MIN && filter.NumberFrom > 1)
        keyAt(filter.NumberFrom - 1, limits.FromDate, limits.FromNumber);
    if (filter.NumberTo != INT32_MAX && filter.NumberTo >= 1 && static_cast<uint32_t>(filter.NumberTo) < table.GetRecordCount())
        keyAt(filter.NumberTo - 1, limits.ToDate, limits.ToNumber);
    if (filter.Flags & kFilterPeriodOn) {
        limits.Start = filter.PeriodFirst == kNoDate ? 0 : filter.PeriodFirst;
        limits.End = filter.PeriodLast == kNoDate ? kLastDay : filter.PeriodLast;
        restricted = filter.PeriodFirst != kNoDate || filter.PeriodLast != kNoDate;
        // The record range lies wholly outside the period. A Start after End makes a range that no
        // date can meet.
        if ((limits.ToDate != kNoDate && limits.ToDate < limits.Start) ||
            (limits.FromDate != kNoDate && limits.FromDate > limits.End)) {
            limits.ToDate = limits.FromDate = kNoDate;
            limits.Start = limits.End + 1;
        }
    }
    if (limits.ToDate != kNoDate) {
        // The period already ends before that record, so the record limit has nothing to add.
        if (limits.ToDate > limits.End)
            limits.ToDate = kNoDate;
        else {
            // The edge day leaves the whole days and is compared by number instead. With a period
            // of days 1 to 100 and a last record on day 40 with number 3, End becomes 39, ToDate
            // 40 and ToNumber 3.
            limits.End = limits.ToDate - 1;
            restricted = true;
        }
    }
    if (limits.FromDate != kNoDate) {
        if (limits.FromDate < limits.Start)
            limits.FromDate = kNoDate;
        else {
            // When both edges fall on day 40, Start is 41 and End is 39. That is not an empty
            // result: the two conditions still meet on day 40, between FromNumber and ToNumber.
            limits.Start = limits.FromDate + 1;
            restricted = true;
        }
    }
    return restricted;
}

bool JournalFilterConditions(THozOpTable& table, const TPostingFilter& filter, std::string& out, bool& needsPostings,
                             bool& notExpressible)
{
    needsPostings = notExpressible = false;
    // False means that there are no conditions to use, either because the filter is off or because
    // a date mask could not be read.
    if (!filter.IsSwitchedOn())
        return false;
    auto masks = [&filter](int position) -> const ShortStr& { return filter.Mask(position); };
    needsPostings = MaskApplies(masks(kMaskDebit)) || MaskApplies(masks(kMaskCredit)) ||
                    MaskApplies(masks(kMaskEitherSide)) || filter.SumFrom != kFilterSumFromDefault ||
                    filter.SumTo != kFilterSumToDefault;
    const bool inverse = (filter.Flags & kFilterInvert) != 0;
    // SQL would test NOT on each joined posting, not on the transaction. Excluding account 51
    // would still let through a transaction that also has a posting without it. No conditions are
    // produced, and the caller learns of it through notExpressible.
    if (needsPostings && inverse) {
        notExpressible = true;
        return true;
    }
    const bool ignoreCase = (filter.Flags & kFilterIgnoreCase) != 0;
    std::string text;
    bool first = true;
    auto mask = [&](const char* alias, const char* field, TKind kind, int index, bool fold) {
        // A mask that does not apply counts as success; false is left for a condition that could
        // not be built.
        if (!MaskApplies(masks(index)))
            return true;
        std::string condition;
        if (!MaskCondition(alias, field, kind, masks(index).View(), fold, condition))
            return false;
        Join(text, condition, first);
        return true;
    };
    if (!mask("h", "MCOMMENT", TKind::Text, kMaskComment, ignoreCase) ||
        !mask("h", "DOCUMENT", TKind::Text, kMaskDocument, ignoreCase) ||
        !mask("h", "WORK_PLACE", TKind::WorkPlace, kMaskWorkPlace, false) ||
        !mask("h", "MDATE", TKind::DateMask, kMaskDate, false))
        return false;
    TJournalLimits limits;
    JournalPeriodLimits(table, filter, limits);
    const std::string date = Column("h", "MDATE");
    const std::string number = Column("h", "NUMINDATE");
    if (limits.Start != 0) {
        // From number 0 the whole edge day belongs, so one comparison replaces the pair.
        if (limits.FromDate != kNoDate && limits.FromNumber == 0)
            Join(text, date + ">=" + DateValue(limits.FromDate), first);
        else if (limits.FromDate != kNoDate)
            Join(text, "(" + date + ">=" + DateValue(limits.Start) + " OR (" + date + "=" + DateValue(limits.FromDate) +
                           " AND " + number + ">=" + std::to_string(limits.FromNumber) + "))",
                 first);
        else
            Join(text, date + ">=" + DateValue(limits.Start), first);
    }
    if (limits.End < kLastDay) {
        if (limits.ToDate != kNoDate)
            Join(text, "(" + date + "<=" + DateValue(limits.End) + " OR (" + date + "=" + DateValue(limits.ToDate) +
                           " AND " + number + "<=" + std::to_string(limits.ToNumber) + "))",
                 first);
        else
            Join(text, date + "<=" + DateValue(limits.End), first);
    }
    if (needsPostings) {
        // Both conditions test the same posting row, so a single posting must match the debit and
        // the credit mask together.
        if (!mask("p", "DEBIT", TKind::Text, kMaskDebit, ignoreCase) ||
            !mask("p", "CREDIT", TKind::Text, kMaskCredit, ignoreCase))
            return false;
        if (MaskApplies(masks(kMaskEitherSide))) {
            std::string either;
            const auto alternatives = Alternatives(masks(kMaskEitherSide).View());
            // Taken one at a time so that each account is tried on both sides: "51;60" asks for 51
            // on debit or credit, or 60 on debit or credit. The results of MaskCondition can be
            // ignored because text masks cannot fail.
            for (size_t i = 0; i < alternatives.size(); ++i) {
                std::string debit, credit;
                MaskCondition("p", "DEBIT", TKind::Text, alternatives[i], ignoreCase, debit);
                MaskCondition("p", "CREDIT", TKind::Text, alternatives[i], ignoreCase, credit);
                either += (i ? " OR " : "") + ("(" + debit + " OR " + credit + ")");
            }
            Join(text, alternatives.size() > 1 ? "(" + either + ")" : either, first);
        }
        // Money bounds as exact decimals of the hundredths.
        if (filter.SumFrom != kFilterSumFromDefault)
            Join(text, Column("p", "MSUM") + ">=" + MoneyToPlainText(filter.SumFrom), first);
        if (filter.SumTo != kFilterSumToDefault)
            Join(text, Column("p", "MSUM") + "<=" + MoneyToPlainText(filter.SumTo), first);
    }
    static const char* const kFrozenSets[] = {nullptr, "\"N\"", "\"H\",\"N\"", "\"H\"", "\"H\",\"A\"", "\"A\""};
    // The state is the index into the table; the range test keeps the null entry 0 from being
    // used, and other states add no condition.
    if (filter.PostingState >= 1 && filter.PostingState <= 5)
        Join(text, Column("h", "FROZEN") + " IN (" + kFrozenSets[filter.PostingState] + ")", first);
    // The brackets make NOT cover the whole chain, period and record limits included, and not just
    // its first condition.
    if (inverse && !text.empty())
        text = "NOT (" + text + ")";
    // Appended, so whatever the caller already has in out stays in front.
    out += text;
    return true;
}

bool JournalSelectSql(THozOpTable& table, const TPostingFilter& filter, std::string& statement, bool& notExpressible)
{
    std::string conditions;
    bool needsPostings = false;
    if (!JournalFilterConditions(table, filter, conditions, needsPostings, notExpressible))
        return false;
    // DISTINCT is needed with the join, since a transaction would otherwise appear once for each
    // matching posting. A filter marked notExpressible gets the joined statement without a WHERE.
    const bool join = needsPostings || notExpressible;
    if (join)
        statement = "SELECT DISTINCT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM " + SqlName(table) +
                    " h JOIN " + SqlName(*table.Postings) + " p ON h.OPER_NUMB=p.OPER_NUMB";
    else
        statement = "SELECT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM " + SqlName(table) + " h";
    if (!conditions.empty())
        statement += " WHERE " + conditions;
    if (join || table.DriverKind != 1)
        statement += " ORDER BY h.MDATE,h.NUMINDATE";
    return true;
}

std::string PostingsViewSql(THozOpTable& table, int sortColumn, bool descending)
{
    static const char* const kSortFields[] = {"h.MCOMMENT", "p.DEBIT", "p.CREDIT", "p.MSUM"};
    // Columns 2 to 5 map to entries 0 to 3, so 3 sorts by debit; other numbers leave the plain
    // journal order.
    const bool sorted = sortColumn >= 2 && sortColumn <= 5;
    std::string sql = "SELECT p.MDATE,p.NUMINDATE,p.NUMINHOZ,p.PROVID,h.WORK_PLACE,h.OPER_NUMB";
    if (sorted)
        sql += std::string(",") + kSortFields[sortColumn - 2];
    // With an answer table the join keeps just the postings of the transactions in it; without one
    // the whole journal is used.
    const std::string answer = table.AnswerTableName.Empty() ? SqlName(table) : SqlQuotedName(table.AnswerTableName.View());
    sql += " FROM " + SqlName(*table.Postings) + " p JOIN " + answer + " h ON p.OPER_NUMB=h.OPER_NUMB ORDER BY ";
    if (sorted)
        sql += std::string(kSortFields[sortColumn - 2]) + (descending ? " DESC " : "") + ",";
    // Date and numbers settle ties and stay ascending even when the chosen column is descending.
    return sql + "p.MDATE,p.NUMINDATE,p.NUMINHOZ";
}
