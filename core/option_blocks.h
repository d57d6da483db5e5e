// The option blocks of the configuration file: the program-wide settings
// that the settings dialog edits and the rest of the program reads. Each is
// stored whole (see app/config_file.h), so each is a packed record whose
// size is its stored size; bytes marked "kept" are read and written back
// unchanged. The defaults are those of a program that has not read a
// configuration file.
//
// The program keeps one copy of each block, in the shell's settings, which
// the configuration file loads and the settings dialog stores. Every other
// part reads and sets the words through OptionBlocks, which the shell points
// at its settings before the program starts, so that a box of the dialog, a
// script's system value and the window that follows the bit all meet in one
// word. A program without the shell (the lower parts' own tests) reads
// blocks of defaults. Not for settings kept in INI files.
#pragma once

#include <cstdint>

#include "core/day_number.h"

#pragma pack(push, 1)
struct TProgramOptions {
  uint8_t Kept0[2] = {0, 2};
  uint8_t WorkPlace = 1;
  uint8_t Kept3 = 0;
  uint16_t OptionFlags = 0x0011;  // the general options word
  uint8_t Kept6[2] = {};
  // The in-place editing switch word: a set bit keeps a list window's rows
  // out of in-place editing (kNoInPlace... of reports/table_editing_options.h).
  uint16_t InterfaceOptions = 0;
  uint8_t InterfaceFlags = 0;  // the blank lists' options byte
  uint8_t InterfaceByte = 0;   // the dialogs' interface option byte
  uint16_t ShellFlags = 0;     // the program flags word
  uint16_t CommonFolderFlags = 0;
  uint16_t EditorOptions = 0;  // the text editors' option word
  uint8_t Kept18[13] = {};
};

struct TJournalOptions {
  uint16_t Flags = 0x5000;  // the first word of the program options (bits below)
  uint8_t Byte2 = 22;
  uint8_t Byte3 = 10;
  uint8_t Byte4 = 0;
  uint8_t DeepestLevel = 2;  // the statements' sub-account level
  DayNumber PeriodFirst = EncodeDayNumber(1, 1, 2023);  // the reporting period
  DayNumber PeriodAfter = EncodeDayNumber(1, 1, 2024);  // its first day after
};

// The journal's display settings.
struct TPeriodOptions {
  uint16_t Word0 = 3;          // the journal display options word (bits below)
  uint8_t PaneRows = 3;        // rows of the postings pane
  uint8_t PostingLines = 5;    // the fewest postings lines of the transaction dialog; 0 reads as 5
  uint8_t PeriodKind = 0;      // 0 none, 1 reporting, 2 quarter, 3 month, 4 second period
  DayNumber SecondFirst = EncodeDayNumber(1, 1, 2015);
  DayNumber SecondAfter = EncodeDayNumber(1, 1, 2016);
  uint8_t FrozenColumnMode = 0;  // 0 shown when something is frozen, 1 never, 2 always
  uint8_t Kept10[26] = {};
};

// The number display settings.
struct TNumberFormatOptions {
  uint16_t Flags = 0x001D;  // bits below
  uint16_t AmountDigits = 12;
  uint16_t QuantityDigits = 10;
  uint16_t QuantityDecimals = 6;  // of quantities and prices
  uint8_t Kept8[32] = {};
};
#pragma pack(pop)

static_assert(sizeof(TProgramOptions) == 31);
static_assert(sizeof(TJournalOptions) == 10);
static_assert(sizeof(TPeriodOptions) == 36);
static_assert(sizeof(TNumberFormatOptions) == 40);

// JournalOptions.Flags, the first word of the program options.
inline constexpr uint16_t kFirstNameColumnMask = 0x0003;   // 0 none, 1 or 3 stretching, 2 fixed width
inline constexpr uint16_t kFirstNoQuantities = 0x0004;     // statements and the funds movement
inline constexpr uint16_t kFirstSubAccountLevels = 0x0008; // statements list sub-accounts down to DeepestLevel
inline constexpr uint16_t kFirstKeepEmptyRows = 0x0010;    // statement rows without values stay
inline constexpr uint16_t kFirstShowAllAccounts = 0x0020;  // off-balance (type 0) accounts under others
inline constexpr uint16_t kFirstFieldDetails = 0x0040;     // the viewer's status bar names the field
inline constexpr uint16_t kFirstCheckBalanceSigns = 0x0080;
inline constexpr uint16_t kFirstCheckTypeMix = 0x0100;
inline constexpr uint16_t kFirstSortByName = 0x0200;       // account rows below the top by name
inline constexpr uint16_t kFirstMovementVertLines = 0x0400;
inline constexpr uint16_t kFirstUniqueFieldNames = 0x0800; // a field name used twice is refused
inline constexpr uint16_t kFirstVertLines = 0x1000;        // set at every load of the configuration
inline constexpr uint16_t kFirstHorzLines = 0x2000;
inline constexpr uint16_t kFirstPeriodReloads = 0x4000;    // 50053 reloads; data notices follow up with 50010
inline constexpr uint16_t kFirstAnalyticChoice = 0x8000;

// ProgramOptions.OptionFlags, the general options word (the folder bases
// are app/shell_options.h's).
inline constexpr uint16_t kGeneralFixedPitchFonts = 0x0001;
inline constexpr uint16_t kGeneralShowErrorSource = 0x0004;
inline constexpr uint16_t kGeneralConfirmExit = 0x0200;
inline constexpr uint16_t kGeneralOwnTextEditor = 0x0400;
inline constexpr uint16_t kGeneralOutputToPane = 0x1000;
inline constexpr uint16_t kGeneralClosedPeriod = 0x2000;
inline constexpr uint16_t kGeneralOutputToFindLog = 0x4000;
inline constexpr uint16_t kGeneralKeepMessages = 0x8000;

// ProgramOptions.ShellFlags, the program flags word.
inline constexpr uint16_t kShellFollowCalendarDay = 0x01;
inline constexpr uint16_t kShellFollowWithoutAsking = 0x02;
inline constexpr uint16_t kShellNoControlStyles = 0x04;
inline constexpr uint16_t kShellTrace = 0x08;
inline constexpr uint16_t kShellSqlTrace = 0x10;
inline constexpr uint16_t kShellNoEngineCheck = 0x20;
inline constexpr uint16_t kShellBaseNameInCaption = 0x40;
inline constexpr uint16_t kShellExtendedStatements = 0x80;  // unit, quantity, price and sum per value

// ProgramOptions.InterfaceByte: Enter moves to the next field of a dialog.
inline constexpr uint8_t kInterfaceEnterMovesFocus = 0x01;

// PeriodOptions.Word0, the journal display options word.
inline constexpr uint16_t kJournalShowPostingsPane = 0x0001;
inline constexpr uint16_t kJournalShowDocument = 0x0002;
inline constexpr uint16_t kJournalShowWorkPlace = 0x0004;
inline constexpr uint16_t kJournalPostingsMode = 0x0008;
inline constexpr uint16_t kJournalSumsColumn = 0x0010;
inline constexpr uint16_t kJournalBothSums = 0x0020;
inline constexpr uint16_t kJournalKeepPosition = 0x0040;

// NumberFormatOptions.Flags.
inline constexpr uint16_t kNumberGrouping = 0x0001;        // amounts and plain numbers
inline constexpr uint16_t kNumberValueGrouping = 0x0002;   // numbers formatted as script values
inline constexpr uint16_t kNumberZeroAsDash = 0x0004;
inline constexpr uint16_t kNumberMoneyDecimals = 0x0008;   // amounts with kopecks, else whole units
inline constexpr uint16_t kNumberFreeWidth = 0x0010;       // amounts at free width
inline constexpr uint16_t kNumberPointJumps = 0x0020;      // typing the point jumps to the existing point

struct TOptionBlocks {
  TProgramOptions* Program;
  TJournalOptions* Journal;
  TPeriodOptions* Periods;
  TNumberFormatOptions* NumberFormat;
};
extern TOptionBlocks OptionBlocks;

// Points OptionBlocks at the program's one copy of the blocks.
void BindOptionBlocks(const TOptionBlocks& blocks);

// Shorthands of the words most parts read.
inline uint16_t& FirstOptionsWord() { return OptionBlocks.Journal->Flags; }
inline uint16_t& GeneralOptions() { return OptionBlocks.Program->OptionFlags; }
inline uint16_t& ProgramFlags() { return OptionBlocks.Program->ShellFlags; }
inline uint16_t& NumberDisplayFlags() { return OptionBlocks.NumberFormat->Flags; }
inline bool FirstOption(uint16_t bit) { return (FirstOptionsWord() & bit) != 0; }
