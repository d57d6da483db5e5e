// Other files into blanks: what kind a chosen file is, and the import of
// DOS blanks as new blanks of a section.
#pragma once

#include <string>

class TWindowBase;

// Kinds of a chosen file by its extension.
enum : int { ofPicture = 0, ofWindowsBlank = 1, ofDosBlank = 2, ofText = 3, ofOther = 4 };
int ClassifyOpenFile(const std::string& fileName);

// Converts the DOS blank into a blank of the same name with the extension
// BLW beside it, in the section ("Временный раздел" when empty), titled by
// its file name; true when written.
bool ImportDosBlankFile(const std::string& dosFile, const std::string& section);
// Imports every "*.bln" file of the folder (ending in "\\"); how many
// blanks were written.
int ImportDosBlanks(const std::string& folder, const std::string& section);
// Asks for a folder (starting in the first blank folder), imports its DOS
// blanks and shows how many were converted; the count, 0 on Cancel.
int ImportDosBlankFiles(TWindowBase* owner, const std::string& section);
