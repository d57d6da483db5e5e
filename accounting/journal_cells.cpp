// Texts and cells of the accounting lists.
#include "accounting/journal_cells.h"

#include <string>

#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/res_text.h"

namespace {

// Builds the short texts and right-aligned cells of the accounting lists. The period, date and
// number texts are put together as ordinary strings and leave through one step that limits them to
// 63 characters. The cell makers format an amount, choose the red bit by its sign and hand both to
// RightCell, which puts the node in front of the list. A '\r' inside a text starts the cell's
// second line.
enum : std::uint16_t {
  kTextWorkPlace = 14221,
  kTextOnDate = 14476,
  kTextFrom = 14487,
  kTextTo = 14488,
};

constexpr int kTextMax = 63;

ShortStr DateText(DayNumber day)
{
    ShortStr text;
    DayNumberToDateText(day, text);
    return text;
}

ShortStr Limited(std::string_view text)
{
    ShortStr out;
    out.Assign(text, kTextMax);
    return out;
}

TStringValueNode* RightCell(const ShortStr& text, std::int32_t flags, TListNode* list)
{
    return NewStringValueNode(text, flags | kCellRight, list);
}

}  // namespace

ShortStr FormatPeriodText(DayNumber first, DayNumber last)
{
    std::string text = LoadResString(kTextFrom).Str() + ' ' + DateText(first).Str() + ' ' +
                       LoadResString(kTextTo).Str() + ' ' + DateText(last).Str();
    return Limited(text);
}

ShortStr OnDateText(DayNumber day)
{
    return Limited(LoadResString(kTextOnDate).Str() + ' ' + DateText(day).Str());
}

// The date goes first, so the limit cuts the document number: after a ten-character date and the
// '\r', 52 characters are left for it.
ShortStr DateCellText(DayNumber day, std::string_view document)
{
    std::string text = DateText(day).Str();
    if ((JournalDisplayOptions() & kJournalShowDocument) && !document.empty())
        text += '\r' + std::string(document);
    return Limited(text);
}

ShortStr NumberCellText(std::int32_t number, std::int32_t workPlace)
{
    std::string text = std::to_string(number);
    // No blank is put between the label and the number, so any gap has to be part of the resource
    // text.
    if (JournalDisplayOptions() & kJournalShowWorkPlace)
        text += '\r' + LoadResString(kTextWorkPlace).Str() + std::to_string(workPlace);
    return Limited(text);
}

// Each break character is replaced by itself, so the length stays and "\r\n" becomes two blanks.
ShortStr OneLineText(std::string_view text)
{
    ShortStr out(text);
    for (int i = 0; i < out.Length(); ++i)
        if (out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
    return out;
}

TStringValueNode* MoneyCell(std::int32_t flags, TListNode* list, Money sum)
{
    return RightCell(FormatMoney(sum), sum < 0 ? flags | kCellRed : flags, list);
}

TStringValueNode* NumberCell(std::int32_t flags, TListNode* list, double number)
{
    // Tested before the sign, so a tiny negative remainder shows as a plain "-" and not in red.
    if (IsNearZero(number))
        return RightCell("-", flags, list);
    return RightCell(FormatQuantity6(number), number < 0 ? flags | kCellRed : flags, list);
}

TStringValueNode* PriceCell(std::int32_t flags, TListNode* list, Money sum, double quantity)
{
    const double price = PriceFromSum(sum, quantity);
    return RightCell(price == 0 ? ShortStr() : FormatQuantity(price), flags, list);
}

TStringValueNode* QuantityCell(std::string_view unit, std::int32_t flags, TListNode* list, Money sum, double quantity)
{
    return RightCell(QuantityPriceTextFromSum(unit.substr(0, 3), sum, quantity),
                     quantity < 0 ? flags | kCellRed : flags, list);
}

TStringValueNode* MoneyQuantityCell(std::string_view unit, std::int32_t flags, TListNode* list, Money sum,
                                    double quantity)
{
    ShortStr text = FormatMoney(sum);
    text += '\r';
    text += QuantityPriceTextFromSum(unit.substr(0, 3), sum, quantity).View();
    // One negative amount is enough to redden both lines, as the flag belongs to the whole cell.
    return RightCell(text, sum < 0 || quantity < 0 ? flags | kCellRed : flags, list);
}
