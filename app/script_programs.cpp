// Script programs of the shell: paths, source lines, compiling and running.
#include "app/script_programs.h"

#include <algorithm>
#include <memory>

#include "app/data_folders.h"
#include "app/file_options.h"
#include "app/menu_files.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/window_source_lines.h"
#include "script/compiler/compiler.h"
#include "script/compiler/compiler_config.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/app_hooks.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "ui/window_base.h"

namespace {

constexpr uint16_t kTextEndKeyword = 17073;
constexpr uint16_t kTextImportKeyword = 17127;
constexpr uint16_t kTextLibraryCheckSource = 22315;
constexpr uint16_t kTextFileNotFound = 12023;
constexpr uint16_t kTextLibraryChecked = 22316;
// The editor's check (bit 4 of the compile options).
constexpr uint32_t kLibraryCheckFromEditor = 4;
constexpr uint32_t kShellLoadFlag = 4;
constexpr uint32_t kShellSaveFlag = 4;
constexpr uint32_t kLibraryScanOptions = 0x1C0;
constexpr uint32_t kRoutineCheckOptions = 0x90;

// The shell's compiler: the compiled program goes to the program file the
// shell named, marked as a shell program so that only the shell loads it.
class TShellCompiler : public TCompiler {
 public:
  bool SaveCompiledProgram(const ShortStr& name, std::uint32_t mode) override {
    return TCompiler::SaveCompiledProgram(name, mode | kShellSaveFlag);
  }
  void GetCompiledProgramTarget(ShortStr& path) override {
    ShortStr program;
    GetModuleProgramFile(this, program);
    if (program.Empty()) GetModuleSourceFile(this, program);
    GetCompiledProgramPath(program, path);
  }
};

// Compiles the import of one library and collects the names of its
// procedures and functions; nothing is saved.
class TLibraryScanCompiler : public TShellCompiler {
 public:
  std::vector<TNameKind>* Routines = nullptr;  // not owned
  bool SaveCompiledProgram(const ShortStr&, std::uint32_t) override { return true; }
  bool ExtraCheck() override {
    ListSymbolsOfKinds(this, (1u << SymbolBoundRoutine) | (1u << SymbolRoutine), *Routines);
    return true;
  }
};

// Compiles the import of one library with one of its routines marked as
// called, so that its body is compiled; nothing is saved.
class TRoutineCheckCompiler : public TShellCompiler {
 public:
  const TNameKind* Routine = nullptr;  // not owned
  bool SaveCompiledProgram(const ShortStr&, std::uint32_t) override { return true; }
  bool ExtraCheck() override { return MarkRoutineCalled(this, *Routine); }
};

// The compiler owns what it made when construction fails half-way.
template <class Compiler>
std::unique_ptr<Compiler, void (*)(Compiler*)> MakeCompiler() {
  auto dispose = [](Compiler* compiler) { DisposeObject(compiler); };
  std::unique_ptr<Compiler, void (*)(Compiler*)> compiler(new (std::nothrow) Compiler, dispose);
  if (compiler && !ConstructCompiler(compiler.get(), nullptr, CompilerMain, nullptr)) compiler.reset();
  if (!compiler) ReportFatalNoModule(LoadResString(TextCompilerNotCreated));
  return compiler;
}

// Without a message window the first serious message of the failed run is
// shown in an error box, with the file and position it names.
void ShowFailureBox(HWND) {
  if (MessageWindowAvailable()) return;
  const TScriptMessageList& list = ScriptMessages();
  for (size_t i = size_t(std::max(list.FirstNew, 0)); i < list.Messages.size(); ++i) {
    const TScriptMessage& message = *list.Messages[i];
    if (!IsSeriousSeverity(message.Severity)) continue;
    ShortStr position;
    MessagePositionText(message, position);
    std::string text(message.TextView());
    if (!position.Empty()) text += "\n" + position.Str();
    ShowErrorBox(nullptr, text);
    return;
  }
}

// Nothing to compile is still a failed compile: said as a compile error is
// (the message list and its log, a box without a message window).
void ReportSourceNotRead(const ShortStr& source) {
  const ShortStr text = LoadResString(kTextFileNotFound) + " " + source.View();
  ReportCompileError(nullptr, text);
  if (!MessageWindowAvailable()) ShowErrorBox(nullptr, text.View());
}

// Runs the compiler over the lines; the answer is its result.
bool RunCompiler(TCompiler* compiler, const std::vector<std::string>& lines, bool wholeText = true) {
  SetCompilerSourceMode(compiler, wholeText);
  for (const std::string& line : lines)
    if (!compiler->AddLine(line)) return false;
  const bool ok = RunModule(compiler);
  if (!ok) ShowFailureBox(nullptr);
  return ok;
}

// The two lines of the program that imports the library.
std::vector<std::string> LibraryImportProgram(const ShortStr& library) {
  return {LoadResString(kTextImportKeyword).Str() + "(\"" + library.Str() + "\")",
          LoadResString(kTextEndKeyword).Str()};
}

template <class Compiler>
bool CompileLibraryCheck(Compiler& compiler, const ShortStr& library, uint32_t options) {
  SetCompilerOptions(&compiler, options);
  SetModuleSourceFile(&compiler, LoadResString(kTextLibraryCheckSource).View());
  SetModuleName(&compiler, library.View());
  return RunCompiler(&compiler, LibraryImportProgram(library));
}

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

bool RunCompilerOverLines(TCompiler* compiler, const std::vector<std::string>& lines, bool wholeText) {
  return RunCompiler(compiler, lines, wholeText);
}

void ShowRunFailureBox() { ShowFailureBox(nullptr); }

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

// A relative name lies in the source folder, or else where it names from the
// current folder: a name resolved once (a walk hands its files on to the
// single compile) is found again as it is, not in the folder twice over.
ShortStr ResolveSourcePath(const ShortStr& name) {
  ShortStr path = WithExtensionUpper(IsAbsolutePath(name) ? name : Joined(SourceFolder(), name), "SRC");
  if (!IsAbsolutePath(name) && !FileExistsShort(path)) {
    ShortStr asGiven = WithExtensionUpper(name, "SRC");
    if (FileExistsShort(asGiven)) path = asGiven;
  }
  return path;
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

// The develop switches (LVCFirst, FList); the code options reach every
// compiler through its settings record, not through these flags.
uint32_t SettingsCompileOptions() { return GetCompilerOptions(); }

bool CompileSourceProgram(HWND window, const ShortStr& source, const ShortStr& moduleName, uint32_t options,
                          bool fromFile) {
  std::vector<std::string> lines;
  if (!fromFile) {
    // The window's own text, as its editor holds it.
    if (!FormulaeSourceLines(window, lines)) return false;
  } else {
    // Sources are kept in code page 866 unless their file options say 1251.
    if (!ReadSourceLines(source, (SourceFileOption(source) & kOptionWindowsCodePage) != 0, lines)) {
      ReportSourceNotRead(source);
      return false;
    }
  }
  auto compiler = MakeCompiler<TShellCompiler>();
  if (!compiler) return false;
  SetCompilerOptions(compiler.get(), options);
  SetModuleSourceFile(compiler.get(), source.View());
  SetModuleProgramFile(compiler.get(), source.View());
  SetModuleName(compiler.get(), moduleName.View());
  return RunCompiler(compiler.get(), lines);
}

bool CompileSourceFile(HWND window, const ShortStr& name, const ShortStr& moduleName, bool fromFile, bool keep) {
  return CompileSourceProgram(window, ResolveSourcePath(name), moduleName, SettingsCompileOptions() | (keep ? 7 : 5),
                              fromFile);
}

int CompileSourceIfNeeded(HWND window, const ShortStr& name, const ShortStr& moduleName, uint32_t options,
                          bool check, bool fromFile) {
  ShortStr source = ResolveSourcePath(name);
  ShortStr compiled;
  // A compiled program the check cannot read (damaged, or a source or
  // library it names gone) is not up to date: it is compiled again.
  if (check && !CheckCompiledProgramUpToDate(source, compiled, true)) return 2;
  return CompileSourceProgram(window, source, moduleName, options, fromFile) ? 0 : 1;
}

bool CompileSourceRequest(const ShortStr& path) {
  ShortStr source = ResolveSourcePath(path);
  ShortStr moduleName;
  ExtractNamePart(source, moduleName);
  return CompileSourceProgram(nullptr, source, moduleName, SettingsCompileOptions() | 5, true);
}

bool CompileAndRunSource(HWND window, const ShortStr& name, const ShortStr& moduleName, bool fromFile) {
  ShortStr source = ResolveSourcePath(name);
  if (!CompileSourceProgram(window, source, moduleName, SettingsCompileOptions() | 5, fromFile)) return false;
  ShortStr compiled;
  GetCompiledProgramPath(source, compiled);
  return RunCompiledProgram(window, compiled, source, moduleName);
}

bool RunCompiledProgram(HWND window, const ShortStr& programFile, const ShortStr& sourceFile,
                        const ShortStr& moduleName) {
  std::unique_ptr<TCompiledProgram, void (*)(TCompiledProgram*)> holder(
      CreateProgramFileHolder(), [](TCompiledProgram* program) { DisposeObject(program); });
  if (!holder) return false;
  uint8_t result = LoadCompiledProgram(holder.get(), programFile, kShellLoadFlag);
  if (const ShortStr failure = ProgramLoadFailureText(result, programFile); !failure.Empty()) {
    ReportProgramFailure(nullptr, failure);
    return false;
  }
  TProgramModule* module = holder->Module;
  if (module == nullptr) return false;
  SetModuleName(module, moduleName.View());
  SetModuleSourceFile(module, sourceFile.View());
  SetModuleProgramFile(module, sourceFile.View());
  // The window that started the run owns it: an editor's run inserts texts
  // into that editor.
  if (TWindowBase* owner = window ? WindowObjectFromHandle(window) : nullptr) SetRunOwner(module, owner);
  ShortStr namePart;
  ExtractNamePart(sourceFile, namePart);
  TRunLogRecord record;
  WriteRunLogStart(RunKindProgram, namePart, sourceFile, record);
  const bool ok = RunModule(module);
  WriteRunLogFinish(record);
  if (!ok) ShowFailureBox(nullptr);
  return ok;
}

bool CheckLibraryRoutines(HWND, const ShortStr& library, uint32_t options) {
  std::vector<TNameKind> routines;
  {
    auto scan = MakeCompiler<TLibraryScanCompiler>();
    if (!scan) return false;
    scan->Routines = &routines;
    if (!CompileLibraryCheck(*scan, library, options | kLibraryScanOptions)) return false;
  }
  for (const TNameKind& routine : routines) {
    auto check = MakeCompiler<TRoutineCheckCompiler>();
    if (!check) return false;
    check->Routine = &routine;
    if (!CompileLibraryCheck(*check, library, options | kRoutineCheckOptions)) return false;
  }
  return true;
}

bool CompileLibraryAndReport(HWND window, const ShortStr& library) {
  if (!CheckLibraryRoutines(window, library, kLibraryCheckFromEditor)) return false;
  ShortStr text = FormatShort1(LoadResString(kTextLibraryChecked), library);
  text.CutAt(255);
  ShowInfoBox(WindowObjectFromHandle(window), text.View());
  return true;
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
  ShortStr compiled;
  // A compiled program the check cannot read is not compiled again here: it
  // runs as it is, and a damaged one is reported by its load.
  if (CheckCompiledProgramUpToDate(source, compiled, false) &&
      !CompileSourceProgram(window, source, moduleName, SettingsCompileOptions() | 1, true))
    return false;
  return RunCompiledProgram(window, compiled, source, moduleName);
}

bool RunProgramByName(HWND window, const ShortStr& text) {
  return RunScriptText(WindowObjectFromHandle(window), text, false);
}
