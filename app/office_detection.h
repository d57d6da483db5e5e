// Which office programs the Files menu, the toolbar and the blanks' print
// program can use: detected once while the main menu is built, in the
// order word processor, spreadsheet, office suite (its text and spreadsheet
// programs share one flag), XML export program, print through office.
#pragma once

// Sets the flags; answers whether printing through the office programs is
// available.
bool DetectOfficeApps();
bool IsWordAvailable();
bool IsExcelAvailable();
bool IsOOCalcAvailable();
bool IsOOWriterAvailable();
// [Export] lvprint of the private INI on, LVPRINT.EXE there and the word
// processor or the spreadsheet detected.
bool PrintThroughOfficeAvailable();

// Whether an automation program identifier is registered; tests replace it.
extern bool (*OfficeProgIdRegistered)(const wchar_t* progId);
