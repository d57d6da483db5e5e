// The settings the shell keeps between the start and the stop: the option
// blocks of the configuration file (their layouts and bits are
// core/option_blocks.h's; this is the program's one copy of them, which
// OptionBlocks points at), the working date, the exchange password, the
// configuration and database options files.
//
// What is stored is stored whole in the configuration file (see
// config_file.h); bytes marked "kept" are read and written back unchanged.
// The defaults are the values of a program that has not read a
// configuration file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/day_number.h"
#include "core/option_blocks.h"
#include "core/save_result.h"
#include "core/short_str.h"

// ProgramOptions.OptionFlags bits of the folder bases (the other bits are
// core/option_blocks.h's).
inline constexpr uint16_t kOptionFixedPitchFonts = kGeneralFixedPitchFonts;
inline constexpr uint16_t kOptionDbfOnDatabase = 0x0010;
inline constexpr uint16_t kOptionBlanksOnDatabase = 0x0020;
inline constexpr uint16_t kOptionArchivesOnDatabase = 0x0040;
inline constexpr uint16_t kOptionLibrariesOnDatabase = 0x0080;
inline constexpr uint16_t kOptionFiltersOnDatabase = 0x0100;
inline constexpr uint16_t kOptionConfirmExit = kGeneralConfirmExit;
// Set: the program's own text editors even when the outside editor control is there.
inline constexpr uint16_t kOptionOwnTextEditor = kGeneralOwnTextEditor;
inline constexpr uint16_t kOptionTypicalOpsOnDatabase = 0x0800;
inline constexpr uint16_t kOptionClosedPeriod = kGeneralClosedPeriod;
// ProgramOptions.CommonFolderFlags bits: the folder lies in the common
// folder of the installation.
inline constexpr uint16_t kCommonDbf = 0x01;
inline constexpr uint16_t kCommonBlanks = 0x02;
inline constexpr uint16_t kCommonArchives = 0x04;
inline constexpr uint16_t kCommonLibraries = 0x08;
inline constexpr uint16_t kCommonFilters = 0x10;
inline constexpr uint16_t kCommonTypicalOps = 0x20;
// ProgramOptions.EditorOptions bits: text files opened without a code page
// are read in the DOS code page.
inline constexpr uint16_t kEditorTextFilesInDos = 0x0100;
// JournalOptions.Flags bits: the file was read by this edition; a data
// notification is followed by 50010.
inline constexpr uint16_t kJournalConfigRead = kFirstVertLines;
inline constexpr uint16_t kJournalFollowUpNotice = kFirstPeriodReloads;

// The day number of 1 January of a year.
DayNumber NewYearDay(int year);

#pragma pack(push, 1)
struct TConfigHead {
  uint16_t TableStyleA = 0;  // 0..2
  uint16_t TableStyleB = 0;  // 0..2
  uint16_t Zero[7] = {};
  uint16_t TipCount = 0;
  uint8_t ZeroBytes[3] = {};
};
#pragma pack(pop)

static_assert(sizeof(TConfigHead) == 23);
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
