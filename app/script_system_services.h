// Fills the service tables through which the script language reaches the
// program around it: the system variables and lists (the caption suffix,
// the working date, the blank-list options, the stored requisites and
// definitions, the command-line arguments, the table counts); the
// accounting built-ins' account look-up, current work place and posting
// filter state; the requisite and definition values of runs, the account
// loops and the stepping of the run's waiter (where the user may stop it);
// the names the compiler knows; the folders and user name of the script
// logs and the folders of compiled programs; the windows of run owners. Services whose parts are not
// in the program (the viewing machine of blanks, the record-handler
// scopes) stay empty and their names go unanswered.
#pragma once

void BindScriptSystemServices();
// The program's environment values of the scripts (folders, configuration
// file, batch totals, active document window, edition).
void BindScriptEnvironmentValues();
// Closing, the configuration file, batch steps, menus and help links of the
// scripts' control words.
void BindScriptControlServices();
// The dialogs, posting filter and filter presets of the scripts' accounting
// objects (transactions, postings, filters).
void BindScriptObjectServices();
// The folder of compiled programs from the compiler configuration (its
// folder and flags) and the common folder under which it may lie (in a file
// of its own: the compiled programs' and the requisites' headers name a
// type alike).
void BindCompiledProgramFolders();
