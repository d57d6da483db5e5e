// The edition's binary configuration file (*.CFG) and the journal-order
// forms file "LV.ZOF".
//
// Every text is a ShortStr (length byte, characters). The file starts with a
// header line, itself a ShortStr in code page 866:
//   "Ледвик " + version + " " + "Конфигурация" + CR LF
// Version index: 0 "1.0", 1 "1.07", 2 "1.5", 3 "2.0" (old layout, read
// only); 4 "3.0", 5 "3.1", 6 "3.11", 7 "3.2" (current layout; 7 written).
//
// Current layout:
//   header; ConfigHead (23); exchange password (<= 10); StartOptions (5);
//   ProgramOptions (31); DBF folder; database options path (relative to the
//   start folder); typical-operations folder; exchange default name; last
//   typical-operations file; posting filter block; JournalOptions (10);
//   TipCount tips (day 16, showings 16, never-again 8, name); typed objects
//   of kinds 2 and 3; funds movement settings; typed objects of kinds 0, 1
//   and 4; PeriodOptions (36); NumberFormatOptions (40); obsolete text; an
//   empty text; then, each only while data is left: blank folders, archive
//   folders, library folder, filter switched-on byte, kept text; last the
//   closed-period date (16) while OptionFlags 0x2000 is set.
//
// Old layout:
//   header; 23 skipped bytes; exchange password (from index 2); StartOptions;
//   from index 3 ProgramOptions and the DBF folder; a dropped text, the
//   typical-operations folder, exchange default name, last typical-operations
//   file; the posting filter's own fields; JournalOptions; two lists of old
//   forms (kinds 0 and 1: count 16, then per form style 8, number <= 5,
//   line count 32, lines <= 50); the old form head of kind 2 (index 3:
//   a text <= 50, before: 13 raw bytes) and its style byte, from index 3 a
//   text <= 50 of kind 3; from index 3 the funds movement settings; old
//   requisites (count 16 and records); from index 1 the obsolete text and a
//   skipped text.
//
// "LV.ZOF": see reports/zo_form.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/save_result.h"
#include "core/short_str.h"
#include "core/stored_file_header.h"
#include "core/stream_base.h"

inline constexpr int kConfigCurrentVersion = 7;
inline constexpr int kConfigFirstCurrentLayout = 4;

// Texts of the configuration's notices (locale module).
inline constexpr uint16_t kTextNoticePrefix = 14722;
inline constexpr uint16_t kTextConfigMissing = 14716;
inline constexpr uint16_t kTextZofMissing = 14720;
inline constexpr uint16_t kTextZofDamaged = 14723;
inline constexpr uint16_t kTextZofPartlyRead = 14725;

void ConfigHeaderLine(int version, ShortStr& out);

// Takes the "CFG:" value (the extension CFG added when it has none).
void SetConfigFileName(const ShortStr& name);
// The configuration file to write: the switch value or "DERE8.CFG", expanded.
void ConfigFilePath(ShortStr& out);
// Finds and reads the configuration file; version: the header's index (5
// when none was recognised). True when a file was found and read whole.
bool LoadConfigFile(int& version);
// Reads one configuration file from an open stream (network: the file
// carries the database options path).
bool LoadConfigStream(TBaseStream& stream, bool network, int& version);
// Writes the current layout; true when the file was written and put in place.
bool SaveConfigFile(const ShortStr& target);
// The same, telling a failure apart from nothing to save (no configuration);
// with keepCopy a configuration not saved is kept as a copy (KeepUnsavedCopy).
TSaveResult SaveConfiguration(const ShortStr& target, bool keepCopy);
// What the last configuration written did with the global filter's preset
// file (nothing to save before the first).
const TSaveResult& LastFilterPresetSave();
bool StoreConfigStream(TBaseStream& stream);

// "LV." + ext as given, in the program's folder, then the program file's
// name with that extension the same way; else "LV." + ext expanded.
void FindProgramDataFile(const ShortStr& extension, ShortStr& out);
bool LoadJournalOrderForms();
// Nothing to save while the forms are unchanged; a save refused because
// another work place saved the file since it was read, or failed, keeps
// the forms as a copy (see SaveUnlessChangedElsewhere).
TSaveResult SaveJournalOrderForms(const ShortStr& folder);

// Queues text 14722, a blank and the text of the id as a notice shown to
// the user after the start-up (ui/notice_queue.h).
void AddPendingNotice(uint16_t textId);
