// The definition lookups over the library declaration scan.
#include "blanks/dialogs/library_definitions.h"

#include "core/text_ops.h"
#include "script/compiler/script_library.h"
#include "script/compiler/script_library_scan.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"

namespace {

// The variable looked for while the scan runs (scans run on one thread).
struct TVariableSearch {
  // The line is -1 until the name is met, since 0 is a valid line of the scan.
  std::string Name;
  int Line = -1;
} Search;

void NoteVariable(const ShortStr& name, std::uint16_t lineNumber) {
  // The first match wins: once a line is noted, later declarations of the same name are ignored.
  if (Search.Line < 0 && name.View() == Search.Name) Search.Line = lineNumber;
}

}  // namespace

bool FindLibraryRoutine(const std::string& library, const std::string& routine, TLibraryRoutineInfo& info) {
  bool errors = false;
  const auto routines = ListLibraryRoutines(UpperShort(ShortStr(library)).Str(), kDefinitionRoutines, "", errors);
  // A scan with errors finds nothing, even if the routine is among the entries it did list.
  if (errors) return false;
  for (const auto& entry : routines)
    if (entry.Name == routine) {
      info = entry;
      return true;
    }
  return false;
}

bool FindLibraryVariable(const std::string& library, const std::string& variable, TLibraryVariableInfo& info) {
  ShortStr path;
  GetLibrarySourcePath(UpperShort(ShortStr(library)), path);
  TScriptModule* module = CreateScriptModule(nullptr, "LIBRARY", ModuleKindProgram, nullptr);
  if (module == nullptr) return false;
  // The search must be reset before the scan starts, or a line left by an earlier lookup would
  // block NoteVariable.
  Search = TVariableSearch{variable, -1};
  LibraryVariableSeen = NoteVariable;
  // The scan may change the global abort flag, so its earlier value is put back whether or not the
  // read succeeds.
  const bool abortBefore = ScriptAbortFlag;
  const bool read = LoadLibraryDeclarations(module, path, false, -1);
  ScriptAbortFlag = abortBefore;
  LibraryVariableSeen = nullptr;
  DisposeObject(module);
  if (!read || Search.Line < 0) return false;
  info.Name = variable;
  info.Line = std::uint16_t(Search.Line + 1);
  return true;
}
