// Short texts and table cells of the accounting lists: periods, dates with
// document numbers, numbers with work places, money, quantities and prices.
#pragma once

#include <cstdint>
#include <string_view>

#include "accounting/money.h"
#include "core/day_number.h"
#include "core/option_blocks.h"
#include "core/short_str.h"

class TListNode;
class TStringValueNode;

// The journal's display settings are the configuration's period block
// (core/option_blocks.h): the display options word (bit 0 postings pane,
// bit 1 document number under the date, bit 2 work place under the number,
// bit 3 postings mode, bit 4 sums column, bit 5 both sums, bit 6 keep the
// position after a filter change), the rows of the postings pane, the
// fewest postings lines of the transaction dialog and when the frozen column
// shows.
inline std::uint16_t& JournalDisplayOptions() { return OptionBlocks.Periods->Word0; }
inline std::uint8_t& JournalPaneRows() { return OptionBlocks.Periods->PaneRows; }
inline std::uint8_t& JournalFrozenColumnMode() { return OptionBlocks.Periods->FrozenColumnMode; }
// A stored 0 reads as the default 5.
inline int JournalPostingLinesMinimum() {
  const int lines = OptionBlocks.Periods->PostingLines;
  return lines != 0 ? lines : 5;
}
enum : std::uint8_t { kFrozenColumnAuto = 0, kFrozenColumnNever = 1, kFrozenColumnAlways = 2 };

// Cell bits of table rows.
enum : std::int32_t {
  kCellRight = 0x20000,
  kCellRed = 0x200000,
};

// "с <first> по <last>".
ShortStr FormatPeriodText(DayNumber first, DayNumber last);
// "на <day>".
ShortStr OnDateText(DayNumber day);
// The date, with the document number on a second line when shown.
ShortStr DateCellText(DayNumber day, std::string_view document);
// The number, with the work place on a second line when shown.
ShortStr NumberCellText(std::int32_t number, std::int32_t workPlace);
// Line breaks become blanks.
ShortStr OneLineText(std::string_view text);

// Each puts one right-aligned cell in front of list and answers the new head
// (nil when memory is short).
TStringValueNode* MoneyCell(std::int32_t flags, TListNode* list, Money sum);
TStringValueNode* NumberCell(std::int32_t flags, TListNode* list, double number);
TStringValueNode* PriceCell(std::int32_t flags, TListNode* list, Money sum, double quantity);
TStringValueNode* QuantityCell(std::string_view unit, std::int32_t flags, TListNode* list, Money sum, double quantity);
TStringValueNode* MoneyQuantityCell(std::string_view unit, std::int32_t flags, TListNode* list, Money sum,
                                    double quantity);
