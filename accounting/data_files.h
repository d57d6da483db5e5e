// Work file names and the accounting data as files: the chart of accounts
// with its opening balances (kind 0) and the journal (kind 1) saved to and
// loaded from dBASE exchange tables.
#pragma once

#include "core/short_str.h"

enum : int { kDataChart = 0, kDataJournal = 1, kDataOlderFile = 2 };

// "NONAMEn" (n the first of 0..99 with no NONAMEn.* in the current folder)
// with the extension when one is given.
void UniqueTempName(const ShortStr& extension, ShortStr& out);
// True when the source now carries the target's name (a missing source
// counts as done); the target is deleted first.
bool ReplaceFile(const ShortStr& source, const ShortStr& target);
bool RenameToBackup(const ShortStr& file);
void TempSiblingName(const ShortStr& file, ShortStr& out);
// With keepBackup the target becomes its .BAK first (false when that fails).
bool ReplaceWithBackup(const ShortStr& target, const ShortStr& newFile, bool keepBackup);
bool SameExtension(const ShortStr& a, const ShortStr& b);

// The name of the data file last chosen or loaded.
const ShortStr& LastDataFile();

// Writes the program's chart (kind 0) or journal (kind 1, only the shown
// transactions with fromView) to the DBF file.
bool ExportDataFile(const ShortStr& fileName, int kind, bool fromView);
// Without asking, as a caller that names the file: a DBF file of kind 0 or
// 1 as ExportDataFile writes it (the whole journal); any other name gets an
// exchange file of version 8.5 of the chart and the whole journal, without
// password, texts in code page 1251.
bool SaveDataFileNamed(const ShortStr& fileName, int kind);
// Loads a DBF file of kind 0 or 1, or an older exchange file (kind 2 or
// any other extension: chart and journal), into the program's tables;
// unless quiet the user confirms replacing what they hold. Refused (and
// the user told) without the right to empty the journal, while the journal
// shows only part of the postings, and while another work place uses the
// tables. The tables emptied are saved first and put back when the file
// cannot be read whole.
bool LoadDataFile(const ShortStr& fileName, int kind, bool quiet);
// At the start: the data of loads that ended before they could finish or
// put it back (their work place stopped) is put back from the copies they
// kept, and the user is told. Answers how many were put back.
int PutBackInterruptedDataLoads();
