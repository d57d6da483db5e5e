// Copying a compiled program with everything it needs into a folder the
// user picks: the document, the compiled program (and a companion file),
// the sources of its libraries, each in a subfolder named like the
// program's own folder for its kind, and a "list.txt" naming them with
// their file times.
#pragma once

#include <string>

#include "core/short_str.h"

class TWindowBase;

struct TProgramSetRecord {
  std::string CompiledFile;
  std::string SecondFile;  // may be empty
};

// The folder chooser the export asks; tests answer it themselves.
using ProgramSetFolderChooser = ShortStr (*)(TWindowBase* owner, const ShortStr& title, const ShortStr& start);
extern ProgramSetFolderChooser ChooseProgramSetFolder;

// The export of a source whose compiled program is one file.
bool ExportProgramSet(TWindowBase* window, const std::string& source);
// The same with the compiled program's ".VFX" companion.
bool ExportProgramSetWithVfx(TWindowBase* window, const std::string& file, const std::string& source);
bool CopyProgramSet(const std::string& target, const std::string& file, const TProgramSetRecord& record);
