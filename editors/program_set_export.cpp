// The program-set copy.
#include "editors/program_set_export.h"

#include <fstream>
#include <memory>
#include <vector>

#include "blanks/model/blank_neighbours.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_host.h"
#include "ui/folder_chooser.h"
#include "ui/window_base.h"

ProgramSetFolderChooser ChooseProgramSetFolder = &BrowseForFolder;

namespace {

enum : uint16_t { kTextFileOrPathNotFound = 14710, kTextChooseSetFolder = 15320 };

std::string Str(const ShortStr& text) { return std::string(text.View()); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// The last component of a folder path ("C:\LV\SOURCE\" gives "SOURCE"),
// a relative or empty one taken from the current folder.
std::string LastComponent(const std::string& folder) {
  char full[MAX_PATH] = {};
  const std::string asked = folder.empty() ? "." : folder;
  const DWORD length = GetFullPathNameA(asked.c_str(), MAX_PATH, full, nullptr);
  const std::string trimmed = WithoutSlash(length > 0 && length < MAX_PATH ? std::string(full) : folder);
  const size_t slash = trimmed.find_last_of("\\/:");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  return WithoutSlash(folder) + "\\" + name;
}

// Every missing folder of the path, from the top.
bool MakeFolders(const std::string& folder) {
  if (folder.empty() || Exists(folder)) return true;
  const std::string parent = FolderOf(WithoutSlash(folder));
  if (!parent.empty() && parent != folder && !MakeFolders(parent)) return false;
  return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CopyInto(const std::string& file, const std::string& folder) {
  if (!MakeFolders(folder)) return false;
  return CopyFileA(file.c_str(), Join(folder, NameOf(file)).c_str(), FALSE) != FALSE;
}

std::string Extension(const std::string& file) {
  ShortStr extension;
  GetFileExt(ShortStr(file), extension);
  return Str(UpperShort(extension));
}

// The subfolder of the set for the document by its kind.
std::string DocumentSubfolder(const std::string& file) {
  const std::string extension = Extension(file);
  ShortStr folder;
  if (extension == "BLW") return LastComponent(FirstBlankFolder());
  if (extension == "TOP" && ScriptHost.TypicalOpsPath) {
    ScriptHost.TypicalOpsPath(folder);
    return LastComponent(Str(folder));
  }
  if (extension == "SRC" && ScriptHost.SourceFolder) {
    ScriptHost.SourceFolder(folder);
    return LastComponent(Str(folder));
  }
  return {};
}

std::string TimeOf(const std::string& file) {
  TFileTime time;
  return GetFileTime(ShortStr(file), time) ? FileTimeText(time, false) : std::string();
}

void WriteListLine(std::ofstream& out, const std::string& place, const std::string& file) {
  out << Join(place, NameOf(file)) << '\t' << TimeOf(file) << "\r\n";
}

bool ExportSet(TWindowBase* window, const std::string& file, const TProgramSetRecord& record, const std::string& setName) {
  if (!Exists(record.CompiledFile)) {
    ShowInfoBox(window, Str(LoadResString(kTextFileOrPathNotFound)) + " " + record.CompiledFile);
    return false;
  }
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  std::string target = Str(ChooseProgramSetFolder(window, LoadResString(kTextChooseSetFolder), ShortStr(current)));
  if (target.empty()) return false;
  ShortStr chosen, here;
  ExpandPath(ShortStr(WithoutSlash(target)), chosen);
  ExpandPath(ShortStr(WithoutSlash(current)), here);
  // The current folder itself would mix the set with the program's files.
  if (CompareShortNoCase(chosen, here) == 0) target = Join(Str(chosen), setName);
  if (!Exists(target) && !CreateDirectoryA(target.c_str(), nullptr)) {
    ShowErrorBox(window, Str(LoadResString(kTextFileOrPathNotFound)) + " " + target);
    return false;
  }
  return CopyProgramSet(target, file, record);
}

}  // namespace

bool CopyProgramSet(const std::string& target, const std::string& file, const TProgramSetRecord& record) {
  std::vector<std::string> libraries;
  if (std::unique_ptr<TNameList> names{ReadCompiledProgramHeader(ShortStr(record.CompiledFile))}) {
    for (int32_t i = 0; i < names->Count; ++i) {
      ShortStr source;
      GetLibrarySourcePath(ShortStr(std::string(names->At(i)->View())), source);
      libraries.push_back(Str(source));
    }
  }
  ShortStr libraryPattern;
  GetLibrarySourcePath(ShortStr("*"), libraryPattern);
  const std::string libraryPlace = LastComponent(FolderOf(Str(libraryPattern)));
  ShortStr compiledFolder;
  GetCompiledProgramFolder(compiledFolder);
  const std::string compiledPlace = LastComponent(Str(compiledFolder));
  const std::string documentPlace = DocumentSubfolder(file);

  bool ok = MakeFolders(target);
  {
    std::ofstream list(Join(target, "list.txt"), std::ios::binary | std::ios::trunc);
    WriteListLine(list, documentPlace, file);
    WriteListLine(list, compiledPlace, record.CompiledFile);
    if (!record.SecondFile.empty()) WriteListLine(list, compiledPlace, record.SecondFile);
    for (const std::string& library : libraries) WriteListLine(list, libraryPlace, library);
    ok = ok && list.good();
  }
  ok = CopyInto(file, Join(target, documentPlace)) && ok;
  ok = CopyInto(record.CompiledFile, Join(target, compiledPlace)) && ok;
  if (!record.SecondFile.empty()) ok = CopyInto(record.SecondFile, Join(target, compiledPlace)) && ok;
  for (const std::string& library : libraries) ok = CopyInto(library, Join(target, libraryPlace)) && ok;
  return ok;
}

bool ExportProgramSet(TWindowBase* window, const std::string& source) {
  ShortStr compiled, name;
  GetCompiledProgramPath(ShortStr(source), compiled);
  ExtractNamePart(ShortStr(source), name);
  std::string setName = Str(name);
  setName = setName.substr(0, setName.find_last_of('.'));
  return ExportSet(window, source, TProgramSetRecord{Str(compiled), ""}, setName);
}

bool ExportProgramSetWithVfx(TWindowBase* window, const std::string& file, const std::string& source) {
  ShortStr compiled, companion, name;
  GetCompiledProgramPath(ShortStr(source), compiled);
  ForceFileExt(compiled, ShortStr("VFX"), companion);
  ExtractNamePart(ShortStr(source), name);
  std::string setName = Str(name);
  setName = setName.substr(0, setName.find_last_of('.'));
  return ExportSet(window, file, TProgramSetRecord{Str(compiled), Str(companion)}, setName);
}
