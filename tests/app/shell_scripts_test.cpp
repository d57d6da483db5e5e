// The shell's script programs end to end: a source compiled to its compiled
// program and run, compile errors shown with their position and no
// compiled program left, the library check, the command line's compile
// requests, and menu entries that run a program by name.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/accounting_app.h"
#include "app/batch_steps.h"
#include "app/command_line_documents.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "blanks/batch/batch_options.h"
#include "blanks/batch/batch_run.h"
#include "app/menu_actions.h"
#include "app/menu_files.h"
#include "app/script_programs.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/compiler.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "ui/service_pending.h"
#include "ui/window.h"
#include "tests/standard_xml.h"

using namespace menu_test;

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Script lines from UTF-8 in code page 866, as sources and libraries are
// kept.
std::string OemText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    std::string ansi = A(line.c_str());
    CharToOemBuffA(ansi.data(), ansi.data(), DWORD(ansi.size()));
    text += ansi + "\r\n";
  }
  return text;
}

// The file's write time set to a fixed moment plus some seconds.
void SetWriteTime(const std::string& path, int seconds) {
  SYSTEMTIME moment = {2026, 3, 0, 2, 10, 0, 0, 0};
  FILETIME time;
  SystemTimeToFileTime(&moment, &time);
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  ticks.QuadPart += uint64_t(seconds) * 10000000;
  time.dwLowDateTime = ticks.LowPart;
  time.dwHighDateTime = ticks.HighPart;
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

std::string WriteTimeText(const std::string& path) {
  TFileTime time;
  return GetFileTime(ShortStr(path), time) ? FileTimeText(time, true) : std::string();
}

}  // namespace

class ShellScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    ASSERT_TRUE(BuiltinsRegistered() || BuiltinsInit());
    savedBox_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    ResetCompilerConfig();
    savedFolder_ = CompiledFolderSetting;
    folder_ = TempFolder("lv_shell_scripts");
    CompilerConfig.SourceFolder = ShortStr(folder_);
    CompiledFolderSetting.Folder = ShortStr(folder_);
    CompiledFolderSetting.Flags = 0;
  }
  void TearDown() override {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    CompiledFolderSetting = savedFolder_;
    ResetCompilerConfig();
    BoxFunction = savedBox_;
  }
  // A source file in code page 866 from UTF-8 lines.
  void Source(const std::string& name, const std::vector<std::string>& lines) {
    WriteText(Path(name + ".SRC"), OemText(lines));
    Forget(name);
  }
  // The compiled program and the output file are removed before and after.
  void Forget(const std::string& name) {
    for (const char* extension : {".LVX"}) {
      DeleteFileA(Path(name + extension).c_str());
      files_.push_back(Path(name + extension));
    }
    files_.push_back(Path(name + ".SRC"));
  }
  std::string Path(const std::string& file) const { return folder_ + "\\" + file; }

  std::string folder_;
  std::vector<std::string> files_;
  MessageBoxFunction savedBox_ = nullptr;
  TCompiledFolderSetting savedFolder_;
};

TEST_F(ShellScripts, SourceCompiledToItsProgramWhichRuns) {
  Source("RUNS", {"y = 2", "x = 1 / y"});
  ASSERT_TRUE(CompileSourceFile(nullptr, ShortStr("runs"), ShortStr("RUNS"), true, false)) << Boxes[0];
  EXPECT_TRUE(Exists(Path("RUNS.LVX")));
  EXPECT_TRUE(RunCompiledProgram(nullptr, ShortStr(Path("RUNS.LVX")), ShortStr(Path("RUNS.SRC")), ShortStr("RUNS")));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // The run really executes the code: the same program dividing by zero
  // fails at run time, with its message in the box.
  Source("ZERO", {"y = 0", "x = 1 / y"});
  ASSERT_TRUE(CompileSourceFile(nullptr, ShortStr("zero"), ShortStr("ZERO"), true, false)) << Boxes[0];
  EXPECT_FALSE(RunCompiledProgram(nullptr, ShortStr(Path("ZERO.LVX")), ShortStr(Path("ZERO.SRC")), ShortStr("ZERO")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("ZERO.SRC"), std::string::npos) << Boxes[0];

  // Compile and run in one step, and the menu's run by name (compiled
  // first because no compiled program is there).
  Boxes.clear();
  Source("BOTH", {"x = 1"});
  EXPECT_TRUE(CompileAndRunSource(nullptr, ShortStr("both"), ShortStr("BOTH"), true));
  EXPECT_TRUE(Exists(Path("BOTH.LVX")));
  Source("MENU", {"x = 1"});
  EXPECT_TRUE(RunSourceProgram(nullptr, ShortStr("menu"), ShortStr("MENU")));
  EXPECT_TRUE(Exists(Path("MENU.LVX")));
  Source("MENUZERO", {"y = 0", "x = 1 / y"});
  EXPECT_FALSE(RunSourceProgram(nullptr, ShortStr("menuzero"), ShortStr("MENU")));
  EXPECT_TRUE(Exists(Path("MENUZERO.LVX")));
  EXPECT_EQ(Boxes.size(), 1u);
}

namespace {

// A window that takes inserted texts as the text editors do (message 2050).
class TTextTaker : public TWindow {
 public:
  TTextTaker() : TWindow(nullptr, "editor") {}
  std::string Taken;
  void DefaultProc(TMessage& msg) override {
    if (msg.Message == WM_USER + 1026 && msg.LParam) {
      Taken += reinterpret_cast<const char*>(msg.LParam);
      msg.Result = 1;
      return;
    }
    TWindow::DefaultProc(msg);
  }
};

}  // namespace

// A program compiled and run from a window (an editor's compile-and-run)
// is owned by it: the text it inserts goes there.
TEST_F(ShellScripts, AProgramRunFromAWindowInsertsItsTextThere) {
  const auto saved = ScriptHost.OwnerWindowHandle;
  ScriptHost.OwnerWindowHandle = [](TRootObject* owner) -> std::uintptr_t {
    auto* window = dynamic_cast<TWindowBase*>(owner);
    return window ? reinterpret_cast<std::uintptr_t>(window->HWnd) : 0;
  };
  TTextTaker window;
  ASSERT_TRUE(window.CreateHandle());
  Source("INSERT", {"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"один \")", "t.ДОБАВИТЬ(\"два\")",
                    "ЕСЛИ НЕ ПЕРЕДАТЬ_СПИСОК(\"insert_text\", t) ТО x = 1 / 0 КОНЕЦ_ЕСЛИ"});
  EXPECT_TRUE(CompileAndRunSource(window.HWnd, ShortStr("insert"), ShortStr("INSERT"), true))
      << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(window.Taken, A("один два"));
  // Without a window the run has none to insert into.
  EXPECT_FALSE(CompileAndRunSource(nullptr, ShortStr("insert"), ShortStr("INSERT"), true));
  Boxes.clear();
  window.DestroyHandle();
  ScriptHost.OwnerWindowHandle = saved;
}

TEST_F(ShellScripts, CompileErrorShownWithItsPositionAndNoProgramLeft) {
  Source("BAD", {"x = 1", "y = Неизвестное"});
  EXPECT_FALSE(CompileSourceFile(nullptr, ShortStr("bad"), ShortStr("BAD"), true, false));
  EXPECT_FALSE(Exists(Path("BAD.LVX")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("BAD.SRC :(16,2)"), std::string::npos) << Boxes[0];
  // The Russian message comes first.
  EXPECT_GT(Boxes[0].find('\n'), 0u);
  EXPECT_GE(static_cast<unsigned char>(Boxes[0][0]), 0xC0u) << Boxes[0];

  // A program that fails the same way after a good one keeps no program:
  // running by name compiles, fails and runs nothing.
  Boxes.clear();
  EXPECT_FALSE(RunSourceProgram(nullptr, ShortStr("bad"), ShortStr("BAD")));
  EXPECT_FALSE(Exists(Path("BAD.LVX")));
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(ShellScripts, ProgramOfAnotherKindIsRefusedByTheLoader) {
  // A compiled program saved by the plain compiler, without the shell's
  // mark.
  Forget("PLAIN");
  TCompiler* compiler = CreateCompiler(nullptr);
  ASSERT_NE(compiler, nullptr);
  SetCompilerSourceMode(compiler, true);
  SetModuleSourceFile(compiler, Path("PLAIN.SRC"));
  compiler->AddLine("x = 1");
  compiler->AddLine(LoadResString(17073).View());
  ASSERT_TRUE(compiler->Run());
  DisposeObject(compiler);
  ASSERT_TRUE(Exists(Path("PLAIN.LVX")));
  EXPECT_FALSE(RunCompiledProgram(nullptr, ShortStr(Path("PLAIN.LVX")), ShortStr(), ShortStr("PLAIN")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].find(LoadResString(22137).Str()), 0u) << Boxes[0];
}

// The compiled program of a source is built again before its run when it is
// as old as or older than its source or a library it imports; a newer one
// runs as it is. The library's routine is compiled into the program, so a
// run of the stale program shows the library's old code.
TEST_F(ShellScripts, CompiledProgramRebuiltWhenNotNewerThanItsSourceAndLibraries) {
  const std::string library = Path("DIVISOR.LVL"), compiled = Path("USES.LVX"), source = Path("USES.SRC");
  files_.push_back(library);
  WriteText(library, OemText({"ПРОЦЕДУРА ЧИСЛО: Делитель", "  Делитель = 0", "КОНЕЦ_ПРОЦЕДУРЫ"}));
  Source("USES", {"ИМПОРТ(\"" + Path("DIVISOR") + "\")", "x = 1 / Делитель"});
  ASSERT_TRUE(CompileSourceFile(nullptr, ShortStr("uses"), ShortStr("USES"), true, false)) << Boxes[0];
  WriteText(library, OemText({"ПРОЦЕДУРА ЧИСЛО: Делитель", "  Делитель = 4", "КОНЕЦ_ПРОЦЕДУРЫ"}));
  auto times = [&](int sourceTime, int libraryTime, int compiledTime) {
    SetWriteTime(source, sourceTime);
    SetWriteTime(library, libraryTime);
    SetWriteTime(compiled, compiledTime);
    return WriteTimeText(compiled);
  };

  // Newer than both: the run keeps the program built with the old library,
  // which divides by zero.
  std::string before = times(0, 10, 20);
  EXPECT_FALSE(RunSourceProgram(nullptr, ShortStr("uses"), ShortStr("USES")));
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(WriteTimeText(compiled), before);
  // Newer than its source but older than the library: built again first.
  Boxes.clear();
  before = times(0, 10, 5);
  EXPECT_TRUE(RunSourceProgram(nullptr, ShortStr("uses"), ShortStr("USES"))) << Boxes[0];
  EXPECT_TRUE(Boxes.empty());
  EXPECT_NE(WriteTimeText(compiled), before);

  const uint32_t options = SettingsCompileOptions() | 5;
  const struct {
    int Source, Library, Compiled;
    bool Check;
    int Result;  // 0 compiled, 2 not needed
  } cases[] = {
      {10, 0, 10, true, 0},   // as old as its source
      {0, 10, 10, true, 0},   // as old as the library
      {10, 0, 5, true, 0},    // older than its source
      {0, 10, 5, true, 0},    // older than the library
      {0, 10, 11, true, 2},   // newer than both
      {0, 10, 11, false, 0},  // compiled without asking
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Source << " " << c.Library << " " << c.Compiled << " " << c.Check);
    before = times(c.Source, c.Library, c.Compiled);
    EXPECT_EQ(CompileSourceIfNeeded(nullptr, ShortStr("uses"), ShortStr("USES"), options, c.Check, true), c.Result);
    EXPECT_EQ(WriteTimeText(compiled) == before, c.Result == 2);
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // A damaged compiled file, newer than everything: compile-if-needed
  // builds it again; the run by name does not, its load reports it.
  WriteText(compiled, std::string("LV\0PL", 5));
  times(0, 10, 20);
  EXPECT_EQ(CompileSourceIfNeeded(nullptr, ShortStr("uses"), ShortStr("USES"), options, true, true), 0);
  EXPECT_TRUE(RunCompiledProgram(nullptr, ShortStr(compiled), ShortStr(source), ShortStr("USES")));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  WriteText(compiled, std::string("LV\0PL", 5));
  times(0, 10, 20);
  EXPECT_FALSE(RunSourceProgram(nullptr, ShortStr("uses"), ShortStr("USES")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("USES.LVX)"), std::string::npos) << Boxes[0];
  EXPECT_EQ(std::ifstream(compiled, std::ios::binary | std::ios::ate).tellg(), 5);
}

TEST_F(ShellScripts, LibraryRoutinesCheckedOneByOne) {
  const std::string good = Path("GOOD.LVL"), broken = Path("BROKEN.LVL");
  files_.push_back(good);
  files_.push_back(broken);
  auto library = [](const std::string& path, const std::vector<std::string>& lines) {
    WriteText(path, OemText(lines));
  };
  library(good, {"ПРОЦЕДУРА Один", "  x = 1", "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА ЧИСЛО: Два", "  Два = 2",
                 "КОНЕЦ_ПРОЦЕДУРЫ"});
  library(broken, {"ПРОЦЕДУРА Один", "  x = 1", "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА Сломана", "  y = (1 +",
                   "КОНЕЦ_ПРОЦЕДУРЫ"});
  EXPECT_TRUE(CheckLibraryRoutines(nullptr, ShortStr(Path("GOOD")), 0)) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_TRUE(Boxes.empty());
  // The body of a routine no program calls is compiled by the check.
  EXPECT_FALSE(CheckLibraryRoutines(nullptr, ShortStr(Path("BROKEN")), 0));
  EXPECT_FALSE(Boxes.empty());
  EXPECT_FALSE(Exists(Path("BROKEN.LVX")));
}

TEST_F(ShellScripts, CommandLineCompileRequests) {
  Source("CMD", {"x = 1"});
  Source("CMDBAD", {"y = (1"});
  Forget("NONE");
  const struct {
    const char* Request;
    const char* Compiled;  // the compiled program expected, or nullptr
    size_t BoxCount;
    bool Pending;  // the one box is the notice of the batch compiler
    bool Missing;  // the one box names the missing source
  } cases[] = {
      {"CMD.SRC", "CMD.LVX", 0, false, false},
      {"cmd.src", "CMD.LVX", 0, false, false},
      {"CMDBAD.SRC", nullptr, 1, false, false},
      {"NONE.SRC", nullptr, 1, false, true},
      {"{NOBREAK}:*.SRC", "CMD.LVX", 1, false, false},  // a mask: the batch compiler
      {"CMD.TXT", nullptr, 0, false, false},  // other extensions are ignored
      {"", nullptr, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Request);
    Boxes.clear();
    for (const char* name : {"CMD.LVX", "CMDBAD.LVX", "NONE.LVX"}) DeleteFileA(Path(name).c_str());
    RunCompileRequest(ShortStr(c.Request));
    if (c.Compiled != nullptr) {
      EXPECT_TRUE(Exists(Path(c.Compiled)));
    }
    EXPECT_FALSE(Exists(Path("CMDBAD.LVX")));
    ASSERT_EQ(Boxes.size(), c.BoxCount);
    if (c.BoxCount == 1) {
      EXPECT_EQ(Boxes[0] == LoadResString(kTextServicePending).Str(), c.Pending) << Boxes[0];
      const bool namesMissing =
          Boxes[0].rfind(LoadResString(12023).Str() + " ", 0) == 0 && Boxes[0].find("NONE.SRC") != std::string::npos;
      EXPECT_EQ(namesMissing, c.Missing) << Boxes[0];
    }
  }
  // The compiled program of the request runs as the shell's program.
  Boxes.clear();
  RunCompileRequest(ShortStr("CMD.SRC"));
  EXPECT_TRUE(RunCompiledProgram(nullptr, ShortStr(Path("CMD.LVX")), ShortStr(Path("CMD.SRC")), ShortStr("CMD")));
  EXPECT_TRUE(Boxes.empty());
}

// Settings name the source folder relative to the program's folder, and a
// new data set has no compiled-program folder yet: a single name, a name
// with the folder and a mask all compile, into the folder made for them.
TEST_F(ShellScripts, RelativeSourceNamesCompileIntoAFolderMadeAtFirstNeed) {
  char saved[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  CreateDirectoryA(Path("SOURCE").c_str(), nullptr);
  Source("SOURCE\\REL", {"x = 1"});
  CompilerConfig.SourceFolder = ShortStr("SOURCE");
  const std::string compiled = Path("NEWLVX"), program = compiled + "\\REL.LVX";
  CompiledFolderSetting.Folder = ShortStr(compiled);
  for (const char* request : {"REL.SRC", "rel.src", "SOURCE\\REL.SRC", "{NOBREAK}:RE*.SRC"}) {
    SCOPED_TRACE(request);
    DeleteFileA(program.c_str());
    RemoveDirectoryA(compiled.c_str());
    Boxes.clear();
    BatchTotals = {};
    RunCompileRequest(ShortStr(request));
    EXPECT_TRUE(Exists(program));
    EXPECT_EQ(BatchTotals.Errors, 0);
    if (std::string(request).find('*') == std::string::npos) EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  }
  DeleteFileA(program.c_str());
  RemoveDirectoryA(compiled.c_str());
  SetCurrentDirectoryA(saved);
  RemoveDirectoryA(Path("SOURCE").c_str());
}

TEST_F(ShellScripts, MenuEntriesRunProgramsByName) {
  EXPECT_TRUE(RunMenuAction(nullptr, kMenuProgramByName, "x = 1", ""));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  // a routine of a library that is not there cannot run: the box names the call
  const std::string call = "[\"nolib\"].Missing(1)";
  EXPECT_FALSE(RunMenuAction(nullptr, kMenuProgramByName, call, ""));
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back(), LoadResString(14852).Str() + " " + call);
  ClearScriptMessages();
  ScriptAbortFlag = false;
}

// Batch steps over sources: the request's options decide whether a failure
// stops the walk, MINIMAL skips what is up to date, subfolders are walked,
// and the compile log gets the step's begin and end lines.
TEST_F(ShellScripts, BatchRequestsCompileSourcesIntoTheCompileLog) {
  ASSERT_TRUE(LoadEnvPlugin());
  DeleteFileA("compile.log");
  Source("A1", {"x = 1"});
  Source("B2", {"y = (1"});
  CreateDirectoryA(Path("SUB").c_str(), nullptr);
  Source("SUB\\C3", {"z = 3"});
  const struct {
    const char* Request;
    int Success, Errors, Skipped;
    bool SubCompiled;
  } cases[] = {
      {"{FORCE,NOASK}:*.SRC", 1, 1, 0, false},   // stops at the first failure
      {"{NOBREAK}:*.SRC", 2, 1, 0, true},        // never asks, never stops
      {"{MINIMAL,NOBREAK}:*.src", 2, 1, 2, true},  // both compiled ones up to date
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Request);
    if (c.Skipped == 0)
      for (const char* name : {"A1.LVX", "B2.LVX", "C3.LVX"}) DeleteFileA(Path(name).c_str());
    RunCompileRequest(ShortStr(c.Request));
    EXPECT_EQ(BatchTotals.Success, c.Success);
    EXPECT_EQ(BatchTotals.Errors, c.Errors);
    EXPECT_EQ(BatchTotals.Skipped, c.Skipped);
    EXPECT_TRUE(Exists(Path("A1.LVX")));
    EXPECT_FALSE(Exists(Path("B2.LVX")));
    // Programs go to the compiled-program folder, wherever their source is.
    EXPECT_EQ(Exists(Path("C3.LVX")), c.SubCompiled);
  }
  std::ifstream in("compile.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find(BatchArgumentText("*.SRC") + " - "), std::string::npos) << log;
  size_t begins = 0, ends = 0;
  const std::string begin = A(" - начало"), end = A(" - завершение: ");
  for (size_t at = log.find(begin); at != std::string::npos; at = log.find(begin, at + 1)) ++begins;
  for (size_t at = log.find(end); at != std::string::npos; at = log.find(end, at + 1)) ++ends;
  EXPECT_EQ(begins, 3u) << log;
  EXPECT_EQ(ends, 3u) << log;
  EXPECT_NE(log.find(A(" сек.")), std::string::npos) << log;

  // The control command: step names compared exactly, options as above.
  BatchTotals = {7, 7, 7};
  RunBatchSwitches(ShortStr("_compile_sources_:{NOBREAK}"));
  EXPECT_EQ(BatchTotals.Success, 7);
  RunBatchSwitches(ShortStr("_COMPILE_SOURCES_:{NOBREAK}"));
  EXPECT_EQ(BatchTotals.Success, 2);
  EXPECT_EQ(BatchTotals.Errors, 1);
  DeleteFileA(Path("C3.LVX").c_str());
  DeleteFileA(Path("SUB\\C3.SRC").c_str());
  RemoveDirectoryA(Path("SUB").c_str());
  DeleteFileA("compile.log");
}

// Library steps rebuild compiled libraries from their sources (MINIMAL
// only the stale ones, a missing source failing), and the library list
// names the libraries each compiled program uses.
TEST_F(ShellScripts, LibraryStepsAndTheLibraryList) {
  ASSERT_TRUE(LoadEnvPlugin());
  const TFolderSettings savedFolders = Folders;
  Folders.LibraryFolder = ShortStr(folder_);
  for (const char* name : {"LIBA.LVL", "LIBA.LVC", "LIBB.LVC", "LIBC.LVL", "LIBC.LVC", "libs.xml"})
    files_.push_back(Path(name));
  WriteText(Path("LIBA.LVL"), OemText({"ПРОЦЕДУРА ЧИСЛО: Делитель", "  Делитель = 4", "КОНЕЦ_ПРОЦЕДУРЫ"}));
  WriteText(Path("LIBC.LVL"), OemText({"ПРОЦЕДУРА Один", "КОНЕЦ_ПРОЦЕДУРЫ"}));
  // Created from every library source the plug-in selects.
  CreateCompiledLibraries(kBatchCommandOptions, ShortStr("*"));
  EXPECT_EQ(BatchTotals.Success, 2);
  EXPECT_TRUE(Exists(Path("LIBA.LVC")));
  EXPECT_TRUE(Exists(Path("LIBC.LVC")));
  // A compiled library without its source fails; MINIMAL skips the others.
  WriteText(Path("LIBB.LVC"), "old");
  SetWriteTime(Path("LIBA.LVL"), 0);
  SetWriteTime(Path("LIBA.LVC"), 10);
  SetWriteTime(Path("LIBC.LVL"), 20);
  SetWriteTime(Path("LIBC.LVC"), 10);
  SyncLibraries(kBatchCommandOptions | kBatchMinimal, ShortStr("*"));
  EXPECT_EQ(BatchTotals.Success, 2);
  EXPECT_EQ(BatchTotals.Skipped, 1);
  EXPECT_EQ(BatchTotals.Errors, 1);
  EXPECT_NE(WriteTimeText(Path("LIBC.LVC")), WriteTimeText(Path("LIBA.LVC")));
  // The mask chooses.
  SyncLibraries(kBatchCommandOptions, ShortStr("LIBA"));
  EXPECT_EQ(BatchTotals.Success, 1);
  EXPECT_EQ(BatchTotals.Errors, 0);

  Source("USES", {"ИМПОРТ(\"" + Path("LIBA") + "\")", "x = 1 / Делитель"});
  Source("ALONE", {"x = 1"});
  ASSERT_TRUE(CompileSourceFile(nullptr, ShortStr("uses"), ShortStr("USES"), true, false));
  ASSERT_TRUE(CompileSourceFile(nullptr, ShortStr("alone"), ShortStr("ALONE"), true, false));
  EXPECT_FALSE(WriteLibraryList(ShortStr(Path("none")), ShortStr("NOTHING*.LVX")));
  EXPECT_FALSE(Exists(Path("none.xml")));
  ASSERT_TRUE(WriteLibraryList(ShortStr(Path("libs")), ShortStr("*.LVX")));
  std::ifstream in(Path("libs.xml"), std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("<list"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<lvx filename=\"USES.LVX\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<lvx filename=\"ALONE.LVX\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<library filename="), std::string::npos) << xml;
  EXPECT_NE(xml.find("LIBA"), std::string::npos) << xml;
  standard_xml::ExpectStandardXml(Path("libs.xml"));
  Folders = savedFolders;
}
