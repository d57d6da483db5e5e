// Script programs of the shell: paths, source lines, compiling and running.
#include "app/script_programs.h"

#include <memory>

#include "app/data_folders.h"
#include "app/menu_files.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program.h"
#include "ui/service_pending.h"

namespace {

constexpr uint16_t kTextEndKeyword = 17073;
constexpr uint16_t kLoadFailureTexts[] = {22130, 22131, 22132, 22133, 22134, 22137};
constexpr uint32_t kShellLoadFlag = 4;

ShortStr Joined(const ShortStr& folder, const ShortStr& name) {
  if (folder.Empty()) return name;
  ShortStr withSlash;
  AddBackslash(folder, withSlash);
  return withSlash + name.View();
}

ShortStr WithExtensionUpper(const ShortStr& path, const char* extension) {
  ShortStr out;
  ForceFileExt(path, ShortStr(extension), out);
  return UpperShort(out);
}

}  // namespace

ShortStr SourceFolder() {
  ShortStr folder(CompilerConfig.SourceFolder);
  if (IsAbsolutePath(folder)) return folder;
  if (CompilerConfig.FolderFlags & SourceFolderUnderData) {
    ShortStr database;
    GetDatabasePath(database);
    return Joined(database, folder);
  }
  if ((CompilerConfig.FolderFlags & SourceFolderUnderCommon) && !Folders.CommonFolder.Empty())
    return Joined(Folders.CommonFolder, folder);
  return folder;
}

ShortStr ResolveSourcePath(const ShortStr& name) {
  ShortStr path = IsAbsolutePath(name) ? name : Joined(SourceFolder(), name);
  return WithExtensionUpper(path, "SRC");
}

ShortStr ResolveCompiledLibraryPath(const ShortStr& name) {
  ShortStr library;
  GetLibraryPath(library);
  ShortStr path = IsAbsolutePath(name) ? name : Joined(library, name);
  return WithExtensionUpper(path, "LVC");
}

bool ReadSourceLines(const ShortStr& file, bool ansi, std::vector<std::string>& lines) {
  std::vector<std::string> read;
  if (!ReadTextFileLines(file, ansi, read)) return false;
  for (std::string& line : read) {
    if (line.size() == 1 && line[0] == '\0') continue;
    size_t end = line.find_last_not_of(" \t\r");
    line.erase(end == std::string::npos ? 0 : end + 1);
    lines.push_back(std::move(line));
  }
  lines.push_back(LoadResString(kTextEndKeyword).Str());
  return true;
}

uint32_t SettingsCompileOptions() { return CompilerConfig.Settings.CodeOptions; }

bool CompiledProgramOutdated(const ShortStr& sourcePath) {
  ShortStr compiled;
  GetCompiledProgramPath(sourcePath, compiled);
  FileStamp source = 0, program = 0;
  if (!GetFileTimeStamp(compiled, program)) return true;
  if (!GetFileTimeStamp(sourcePath, source)) return false;
  return !FileDateNotLater(source, program);
}

bool CompileSourceProgram(HWND, const ShortStr& source, const ShortStr&, uint32_t, bool fromFile) {
  std::vector<std::string> lines;
  // Sources are kept in code page 866 unless their file options say 1251;
  // the file options are not kept yet, so every source counts as 866.
  if (fromFile && !ReadSourceLines(source, false, lines)) return false;
  // The window's own text comes from the editors, and the shell's compiler
  // joins with the script compiler.
  ShowServicePending();
  return false;
}

bool CompileSourceFile(HWND window, const ShortStr& name, const ShortStr& moduleName, bool fromFile, bool keep) {
  return CompileSourceProgram(window, ResolveSourcePath(name), moduleName, SettingsCompileOptions() | (keep ? 7 : 5),
                              fromFile);
}

int CompileSourceIfNeeded(HWND window, const ShortStr& name, const ShortStr& moduleName, uint32_t options,
                          bool check, bool fromFile) {
  ShortStr source = ResolveSourcePath(name);
  if (check && !CompiledProgramOutdated(source)) return 2;
  return CompileSourceProgram(window, source, moduleName, options, fromFile) ? 0 : 1;
}

bool CompileAndRunSource(HWND window, const ShortStr& name, const ShortStr& moduleName, bool fromFile) {
  ShortStr source = ResolveSourcePath(name);
  if (!CompileSourceProgram(window, source, moduleName, SettingsCompileOptions() | 5, fromFile)) return false;
  ShortStr compiled;
  GetCompiledProgramPath(source, compiled);
  return RunCompiledProgram(window, compiled, source, moduleName);
}

bool RunCompiledProgram(HWND, const ShortStr& programFile, const ShortStr&, const ShortStr&) {
  std::unique_ptr<TCompiledProgram> holder(CreateProgramFileHolder());
  if (!holder) return false;
  uint8_t result = LoadCompiledProgram(holder.get(), programFile, kShellLoadFlag);
  if (result >= 1 && result <= 6) {
    ShortStr shown;
    RelativeToCurrentDir(programFile, shown);
    ShowErrorBox(nullptr, (LoadResString(kLoadFailureTexts[result - 1]) + " (" + shown.View() + ")").View());
    return false;
  }
  // A loaded program runs in the shell's program module, which joins with
  // the script run time.
  ShowServicePending();
  return false;
}

bool CheckLibraryRoutines(HWND, const ShortStr&, uint32_t) {
  // The scan and the routine checks are compilations.
  ShowServicePending();
  return false;
}

bool RunSourceProgram(HWND window, const ShortStr& name, const ShortStr& moduleName) {
  if (IsAbsolutePath(name)) {
    ShortStr folder, programs;
    ExtractDirPart(name, folder);
    StripTrailingBackslash(folder, folder);
    GetCompiledProgramFolder(programs);
    StripTrailingBackslash(programs, programs);
    // A program file outside the compiled-programs folder runs as it is.
    if (UpperShort(folder).Str() != UpperShort(programs).Str())
      return RunCompiledProgram(window, UpperShort(name), ShortStr(), moduleName);
  }
  ShortStr namePart;
  ExtractNamePart(name, namePart);
  ShortStr source = ResolveSourcePath(namePart);
  if (CompiledProgramOutdated(source) &&
      !CompileSourceProgram(window, source, moduleName, SettingsCompileOptions() | 1, true))
    return false;
  ShortStr compiled;
  GetCompiledProgramPath(source, compiled);
  return RunCompiledProgram(window, compiled, source, moduleName);
}
