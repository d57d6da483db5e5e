// The settings of the configuration file and the data folders that the
// application object, its start-up and its main window read: the option
// flags, the journal's flags and reporting period, the start options, the
// work place, the working date and the paths of the configuration and
// database options files. The configuration file's reader and the folder
// table fill them when they join; until then they keep the defaults below,
// and the configuration counts as not found (edition level 0).
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "core/short_str.h"

// ProgramOptions.OptionFlags bits.
inline constexpr uint16_t kOptionConfirmExit = 0x0200;
// ShellFlags bits.
inline constexpr uint16_t kShellFollowCalendarDay = 0x01;
inline constexpr uint16_t kShellFollowWithoutAsking = 0x02;
inline constexpr uint16_t kShellNoControlStyles = 0x04;
inline constexpr uint16_t kShellBaseNameInCaption = 0x40;
// JournalOptions.Flags bit: a data notification is followed by 50010.
inline constexpr uint16_t kJournalFollowUpNotice = 0x4000;

struct TProgramOptions {
  uint16_t OptionFlags = 0;
  uint8_t WorkPlace = 1;
};

struct TJournalOptions {
  uint16_t Flags = 0;
  DayNumber PeriodFirst = 0;
  DayNumber PeriodLast = 0;
};

struct TShellSettings {
  TProgramOptions ProgramOptions;
  TJournalOptions JournalOptions;
  uint16_t ShellFlags = 0;
  // Byte 3: work-stream mode and start bits; byte 4: drive letter of
  // temporary work files.
  uint8_t StartOptions[8] = {};
  uint8_t EditionLevel = 0;
  DayNumber WorkingDate = 0;
  // The reference date of the day-change check.
  DayNumber DayCheckDate = 0;
  ShortStr ConfigFile;           // the edition's configuration file
  ShortStr DatabaseOptionsFile;  // LVW.DCF of the database folder
  bool ConvertWinToDos = true;   // [Conversion] WIN2DOS
};

extern TShellSettings ShellSettings;

// The folder of the program file, without a trailing backslash.
ShortStr ProgramFolder();

// The data folders: the database folder is the program's folder until the
// folder table joins; true when they are usable.
bool SetupDataFolders();
// Derives the folder paths again from the database options file.
void DeriveFolderPaths();
// Searches the configuration file in the order of the edition's names and
// reads it; false when none was found. level: its edition level.
bool ReadConfigFile(uint8_t& level);
void SaveConfigFile();
void ReadJournalOrderForms();
void SaveJournalOrderForms();
// The caption of the reporting period; empty until the periods join.
ShortStr PeriodCaption();
