// The shell's script programs end to end: a source compiled to its compiled
// program and run, compile errors shown with their position and no
// compiled program left, the library check, and the command line's compile
// requests.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/command_line_documents.h"
#include "app/script_programs.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/compiler.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program.h"
#include "ui/service_pending.h"

using namespace menu_test;

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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
    std::string text;
    for (const std::string& line : lines) {
      std::string ansi = A(line.c_str());
      CharToOemBuffA(ansi.data(), ansi.data(), DWORD(ansi.size()));
      text += ansi + "\r\n";
    }
    WriteText(Path(name + ".SRC"), text);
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
  EXPECT_FALSE(CompiledProgramOutdated(ShortStr(Path("RUNS.SRC"))));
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

TEST_F(ShellScripts, LibraryRoutinesCheckedOneByOne) {
  const std::string good = Path("GOOD.LVL"), broken = Path("BROKEN.LVL");
  files_.push_back(good);
  files_.push_back(broken);
  auto library = [](const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
      std::string ansi = A(line.c_str());
      CharToOemBuffA(ansi.data(), ansi.data(), DWORD(ansi.size()));
      text += ansi + "\r\n";
    }
    WriteText(path, text);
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
  } cases[] = {
      {"CMD.SRC", "CMD.LVX", 0, false},
      {"cmd.src", "CMD.LVX", 0, false},
      {"CMDBAD.SRC", nullptr, 1, false},
      {"NONE.SRC", nullptr, 0, false},  // a missing source: nothing to compile
      {"*.SRC", nullptr, 1, true},      // a mask belongs to the batch compiler
      {"CMD.TXT", nullptr, 0, false},   // other extensions are ignored
      {"", nullptr, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Request);
    Boxes.clear();
    for (const char* name : {"CMD.LVX", "CMDBAD.LVX", "NONE.LVX"}) DeleteFileA(Path(name).c_str());
    RunCompileRequest(ShortStr(c.Request));
    if (c.Compiled != nullptr) EXPECT_TRUE(Exists(Path(c.Compiled)));
    EXPECT_FALSE(Exists(Path("CMDBAD.LVX")));
    ASSERT_EQ(Boxes.size(), c.BoxCount);
    if (c.BoxCount == 1) EXPECT_EQ(Boxes[0] == LoadResString(kTextServicePending).Str(), c.Pending) << Boxes[0];
  }
  // The compiled program of the request runs as the shell's program.
  Boxes.clear();
  RunCompileRequest(ShortStr("CMD.SRC"));
  EXPECT_TRUE(RunCompiledProgram(nullptr, ShortStr(Path("CMD.LVX")), ShortStr(Path("CMD.SRC")), ShortStr("CMD")));
  EXPECT_TRUE(Boxes.empty());
}
