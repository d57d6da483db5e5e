// The program-wide option blocks of the configuration file and the other
// settings the shell keeps between the start and the stop: the working date,
// the exchange password, the configuration and database options files.
//
// The option blocks are stored whole in the configuration file (see
// config_file.h), so each is a packed record whose size is its stored size;
// bytes marked "kept" are read and written back unchanged and nothing in the
// program interprets them. The defaults below are the values of a program
// that has not read a configuration file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/day_number.h"
#include "core/save_result.h"
#include "core/short_str.h"

// ProgramOptions.OptionFlags bits.
inline constexpr uint16_t kOptionFixedPitchFonts = 0x0001;
inline constexpr uint16_t kOptionDbfOnDatabase = 0x0010;
inline constexpr uint16_t kOptionBlanksOnDatabase = 0x0020;
inline constexpr uint16_t kOptionArchivesOnDatabase = 0x0040;
inline constexpr uint16_t kOptionLibrariesOnDatabase = 0x0080;
inline constexpr uint16_t kOptionFiltersOnDatabase = 0x0100;
inline constexpr uint16_t kOptionConfirmExit = 0x0200;
// Set: the program's own text editors even when the outside editor control is there.
inline constexpr uint16_t kOptionOwnTextEditor = 0x0400;
inline constexpr uint16_t kOptionTypicalOpsOnDatabase = 0x0800;
inline constexpr uint16_t kOptionClosedPeriod = 0x2000;
// ProgramOptions.CommonFolderFlags bits: the folder lies in the common
// folder of the installation.
inline constexpr uint16_t kCommonDbf = 0x01;
inline constexpr uint16_t kCommonBlanks = 0x02;
inline constexpr uint16_t kCommonArchives = 0x04;
inline constexpr uint16_t kCommonLibraries = 0x08;
inline constexpr uint16_t kCommonFilters = 0x10;
inline constexpr uint16_t kCommonTypicalOps = 0x20;
// ProgramOptions.ShellFlags bits.
inline constexpr uint16_t kShellFollowCalendarDay = 0x01;
inline constexpr uint16_t kShellFollowWithoutAsking = 0x02;
inline constexpr uint16_t kShellNoControlStyles = 0x04;
inline constexpr uint16_t kShellBaseNameInCaption = 0x40;
// ProgramOptions.EditorOptions bits: text files opened without a code page
// are read in the DOS code page.
inline constexpr uint16_t kEditorTextFilesInDos = 0x0100;
// JournalOptions.Flags bits: the file was read by this edition; a data
// notification is followed by 50010.
inline constexpr uint16_t kJournalConfigRead = 0x1000;
inline constexpr uint16_t kJournalFollowUpNotice = 0x4000;
// NumberFormatOptions.Flags bit: amounts carry two decimals.
inline constexpr uint16_t kNumberMoneyDecimals = 0x08;

// The day number of 1 January of a year.
DayNumber NewYearDay(int year);
// The checks of the turnover walk from the first word of the program
// options: bit 7 balance signs, bit 8 postings between typed and untyped
// accounts.
void ApplyTurnoverOptions();

#pragma pack(push, 1)
struct TConfigHead {
  uint16_t TableStyleA = 0;  // 0..2
  uint16_t TableStyleB = 0;  // 0..2
  uint16_t Zero[7] = {};
  uint16_t TipCount = 0;
  uint8_t ZeroBytes[3] = {};
};

struct TProgramOptions {
  uint8_t Kept0[2] = {0, 2};
  uint8_t WorkPlace = 1;
  uint8_t Kept3 = 0;
  uint16_t OptionFlags = 0x0011;
  uint8_t Kept6[2] = {};
  uint16_t InterfaceOptions = 1;  // bit 0: Enter moves to the next field, as before the setting existed
  uint8_t InterfaceFlags = 0;
  uint8_t InterfaceByte = 0;
  uint16_t ShellFlags = 0;
  uint16_t CommonFolderFlags = 0;
  uint16_t EditorOptions = 0;
  uint8_t Kept18[13] = {};
};

// The first word of ProgramOptions (its first two bytes), whose bits the
// statements, the account windows and the blank editor read.
uint16_t FirstProgramOptionsWord();
// Bit 11 of that word: the blank editor asks about repeated output fields.
inline constexpr uint16_t kOptionAskRepeatedOutputs = 0x0800;

struct TJournalOptions {
  uint16_t Flags = 0x5000;
  uint8_t Byte2 = 22;
  uint8_t Byte3 = 10;
  uint8_t Byte4 = 0;
  uint8_t Byte5 = 2;
  DayNumber PeriodFirst = NewYearDay(2023);  // the reporting period
  DayNumber PeriodAfter = NewYearDay(2024);  // its first day after
};

struct TPeriodOptions {
  uint16_t Word0 = 3;
  uint8_t Byte2 = 3;
  uint8_t Byte3 = 5;
  uint8_t PeriodKind = 0;  // 0 none, 1 reporting, 2 quarter, 3 month, 4 second period
  DayNumber SecondFirst = NewYearDay(2015);
  DayNumber SecondAfter = NewYearDay(2016);
  uint8_t Byte9 = 0;
  uint8_t Kept10[26] = {};
};

struct TNumberFormatOptions {
  uint16_t Flags = 0x001D;
  uint16_t Word2 = 12;
  uint16_t Word4 = 10;
  uint16_t Word6 = 6;
  uint8_t Kept8[32] = {};
};
#pragma pack(pop)

static_assert(sizeof(TConfigHead) == 23);
static_assert(sizeof(TProgramOptions) == 31);
static_assert(sizeof(TJournalOptions) == 10);
static_assert(sizeof(TPeriodOptions) == 36);
static_assert(sizeof(TNumberFormatOptions) == 40);
inline constexpr int kStartOptionsSize = 5;

// One entry of the start-up tips' states.
struct TTipState {
  DayNumber LastShown = 0;
  uint16_t Showings = 0;
  uint8_t NeverAgain = 0;
  ShortStr Name;
  bool operator==(const TTipState&) const = default;
};

struct TShellSettings {
  TConfigHead Head;
  // Byte 3: bits 0-1 the work-stream mode, other bits kept; byte 4: the
  // drive letter of temporary work files.
  uint8_t StartOptions[kStartOptionsSize] = {0, 3, 0, 0x25, 0};
  TProgramOptions ProgramOptions;
  TJournalOptions JournalOptions;
  TPeriodOptions PeriodOptions;
  TNumberFormatOptions NumberFormatOptions;
  DayNumber ClosedPeriodDate = NewYearDay(2015);
  // The exchange files' password in its stored (transformed) form.
  ShortStr ExchangePassword;
  ShortStr ExchangeDefaultName;
  ShortStr LastTypicalOpsFile;
  ShortStr ObsoleteText;
  ShortStr KeptText;
  std::vector<TTipState> Tips;
  // The version index of the configuration file read (0 when none).
  uint8_t EditionLevel = 0;
  DayNumber WorkingDate = 0;
  // The reference date of the day-change check.
  DayNumber DayCheckDate = 0;
  ShortStr ConfigFile;           // the configuration file that was read
  ShortStr DatabaseOptionsFile;  // LVW.DCF of the database folder
  bool ConvertWinToDos = true;   // [Conversion] WIN2DOS
};

extern TShellSettings ShellSettings;

// The folder of the program file, without a trailing backslash.
ShortStr ProgramFolder();

// The data folders: defaults of every setting and the objects the
// configuration file fills; false when an object cannot be made.
bool SetupDataFolders();
// Derives the folder lists again after the database folder changed.
void DeriveFolderPaths();
// Searches the configuration file and reads it; false when none was found
// or it could not be read whole. level: its version index.
bool ReadConfigFile(uint8_t& level);
TSaveResult SaveConfigFile();
void ReadJournalOrderForms();
TSaveResult SaveJournalOrderForms();
