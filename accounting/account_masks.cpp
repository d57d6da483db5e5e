// Work-place lists, account masks and the SQL condition of a mask.
#include "accounting/account_masks.h"

#include <vector>

#include "accounting/account_codes.h"

namespace {

// A longer item still counts in MaskCount, but UsableItem turns it into an empty text.
constexpr std::size_t kMaskItemMax = 20;

bool IsSeparator(char c) { return c == ';' || c == ','; }

// Items between separators; a final empty item is dropped.
std::vector<std::string_view> SplitItems(std::string_view list)
{
    std::vector<std::string_view> items;
    std::size_t start = 0;
    // Runs one step past the end so that the last item is closed without a separator. "1;;2" gives
    // "1", "" and "2"; "1;" gives only "1". The items are views into the list, which must outlive
    // them.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || IsSeparator(list[i])) {
            if (i < list.size() || i > start)
                items.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    return items;
}

// Only an item that is exactly "*" stands for all; blanks around it are not removed here.
bool HasAllItem(const std::vector<std::string_view>& items)
{
    for (std::string_view item : items)
        if (item == "*")
            return true;
    return false;
}

bool ParseNumber(std::string_view text, int& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Nine digits at most, so that the result fits a 32-bit int. Signs are refused by the digit
    // test below.
    if (text.empty() || text.size() > 9)
        return false;
    // Digits are collected directly in out, so after a failure such as "12x" it holds a part (12);
    // only the return value tells whether it counts.
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// An item that is too long becomes empty instead of being cut, since a cut item could name a
// different account.
std::string_view UsableItem(std::string_view item) { return item.size() > kMaskItemMax ? std::string_view() : item; }

// item/% as a LIKE pattern whose item part matches only itself.
std::string BranchPattern(std::string_view item, bool& escaped)
{
    // The slash keeps the match to real sub-accounts: "20" gives "20/%", which fits "20/1" but not
    // "201".
    const std::string pattern = EscapeLikeText(item, escaped) + "/%";
    return SqlQuoted(pattern) + (escaped ? kLikeEscapeClause : "");
}

}  // namespace

std::string SqlQuoted(std::string_view text) { return SqlLiteral(text, '"'); }

int WorkPlaceCount(std::string_view list)
{
    const auto items = SplitItems(list);
    // Tested before the numbers, so "x;*" gives -2 and not -1.
    if (HasAllItem(items))
        return -2;
    int number = 0;
    for (std::string_view item : items)
        if (!ParseNumber(item, number))
            return -1;
    return static_cast<int>(items.size());
}

int WorkPlaceItem(int index, std::string_view list)
{
    const auto items = SplitItems(list);
    int number = 0;
    if (index < 1 || index > static_cast<int>(items.size()) || !ParseNumber(items[index - 1], number))
        return -1;
    return number;
}

int MaskCount(std::string_view mask)
{
    const auto items = SplitItems(mask);
    return HasAllItem(items) ? -2 : static_cast<int>(items.size());
}

std::string MaskItem(int index, std::string_view mask)
{
    const auto items = SplitItems(mask);
    if (index < 1 || index > static_cast<int>(items.size()))
        return {};
    return std::string(UsableItem(items[index - 1]));
}

bool AccountAllowedByMask(std::string_view code, std::string_view mask, bool denyMode)
{
    if (code.empty())
        return true;
    const auto items = SplitItems(mask);
    // An empty list allows nothing in normal mode and forbids nothing in deny mode; "*" below has
    // the opposite effect.
    if (items.empty())
        return denyMode;
    if (HasAllItem(items))
        return !denyMode;
    for (std::string_view item : items) {
        item = UsableItem(item);
        // An item ending in "/" names no account: only "code/" items count.
        if (!item.empty() && item.back() != '/' && AccountCodeInBranch(code, item))
            return !denyMode;
    }
    return denyMode;
}

std::string AccountMaskWhereClause(std::string_view mask, bool denyMode)
{
    // True for no row, not even one with a null MCOD, because a comparison with null is not true
    // either.
    static const std::string kNone = " AND (MCOD <> MCOD)";
    const auto items = SplitItems(mask);
    if (HasAllItem(items))
        return denyMode ? kNone : std::string();
    if (items.empty())
        return denyMode ? std::string() : kNone;
    std::string clause = " AND (";
    bool first = true;
    for (std::string_view item : items) {
        item = UsableItem(item);
        bool escaped = false;
        // In deny mode a code must miss all the items, hence AND; with OR it would pass by missing
        // just one. In normal mode "10;20" gives MCOD = "10" OR MCOD LIKE "10/%" OR MCOD = "20" OR
        // MCOD LIKE "20/%", and the outer parentheses keep these ORs apart from the rest of the
        // query.
        if (!first)
            clause += denyMode ? " AND" : " OR";
        first = false;
        if (denyMode)
            clause += " MCOD <> " + SqlQuoted(item) + " AND MCOD NOT LIKE " + BranchPattern(item, escaped);
        else
            clause += " MCOD = " + SqlQuoted(item) + " OR MCOD LIKE " + BranchPattern(item, escaped);
    }
    return clause + " )";
}
