// The opening of the accounting data and what the program does with the
// open folder besides what db/database_services.h declares: the writable
// check, the folder chooser and the switch to another folder or mode.
#pragma once

#include "core/short_str.h"
#include "outside/bde/bde_api.h"

// The program's database handle; 0 while none is open.
hBdeDb ProgramDatabase();

// The chart of accounts, the journal with its postings and the balances
// match their definitions; otherwise one error box (11046 to 11048).
bool CheckAccountingWritable();

// The plug-in's folder chooser around the process's current folder: the
// path is the LVW.DCF of the chosen folder. A new database needs a folder
// that names none (11017 and the chooser again); a folder without a name
// gets one (the name dialog), written into its LVW.DCF unless unwrittenName
// is given: it then gets the name, for the caller to write once the folder
// holds a whole database. False on Cancel.
bool ChooseDatabaseFolder(ShortStr& path, bool newDatabase, bool& readOnly, ShortStr* unwrittenName = nullptr);
bool ChooseDatabaseFolderRaw(bool newDatabase, ShortStr& path, bool& readOnly, ShortStr* unwrittenName = nullptr);

// Moves the program's tables to the folder of the path (an LVW.DCF) in the
// mode; a folder that cannot be written starts over read-only. On failure
// everything stays on the old folder in the old mode. Success posts 45010.
bool SwitchDatabase(const ShortStr& path, bool readOnly, bool quiet);
