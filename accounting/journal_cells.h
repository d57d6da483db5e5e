// Short texts and table cells of the accounting lists: periods, dates with
// document numbers, numbers with work places, money, quantities and prices.
#pragma once

#include <cstdint>
#include <string_view>

#include "accounting/money.h"
#include "core/day_number.h"
#include "core/short_str.h"

class TListNode;
class TStringValueNode;

// The journal display options of the configuration (the application copies
// them here): bit 0 postings pane, bit 1 document number under the date,
// bit 2 work place under the number, bit 3 postings mode, bit 4 sums column,
// bit 5 both sums, bit 6 keep the position after a filter change.
extern std::uint16_t JournalDisplayOptions;
// Rows of the journal window's postings pane.
extern std::uint8_t JournalPaneRows;
// When the journal shows its frozen column: 0 while the journal holds a
// frozen posting, 1 never, 2 always.
extern std::uint8_t JournalFrozenColumnMode;
enum : std::uint8_t { kFrozenColumnAuto = 0, kFrozenColumnNever = 1, kFrozenColumnAlways = 2 };
enum : std::uint16_t {
  kJournalShowPostingsPane = 0x01,
  kJournalShowDocument = 0x02,
  kJournalShowWorkPlace = 0x04,
  kJournalPostingsMode = 0x08,
  kJournalSumsColumn = 0x10,
  kJournalBothSums = 0x20,
  kJournalKeepPosition = 0x40,
};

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
