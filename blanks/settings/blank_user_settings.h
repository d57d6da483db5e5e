// A user's own settings for a blank, kept beside the program in
// BLANKS\<name>.CONF (an INI file; blanks of one name in different folders
// share it):
//
//   [Fonts]          MainFont = the program's font text (face and 13 numbers)
//   [PrintSettings]  FieldL, FieldR, FieldT, FieldB, Scale (integers),
//                    Horizontal, ShowPages (ON / OFF)
//
// The file is the user's to edit: what it holds is checked against the
// ranges the dialogs allow, and a value that does not fit counts as not
// kept (a font) or is brought into range (a print setting).
#pragma once

#include <windows.h>

#include <string>

#include "reports/page_setup.h"

std::string BlankSettingsFile(const std::string& blankFile);

// True when a usable main font is kept; the font is changed only then.
bool LoadBlankMainFont(const std::string& blankFile, LOGFONTA& font);
void SaveBlankMainFont(const std::string& blankFile, const LOGFONTA& font);
void ClearBlankMainFont(const std::string& blankFile);

// True when print settings are kept; missing keys keep the values given.
bool LoadBlankPrintSettings(const std::string& blankFile, TPageSetup& setup);
void SaveBlankPrintSettings(const std::string& blankFile, const TPageSetup& setup);
void ClearBlankPrintSettings(const std::string& blankFile);
