// A document window's own source lines, the typical-operations file list
// and the program-set copy: a missing compiled program, the current folder
// turned into a subfolder of the set's name, the copies in their folders
// and the list file.
#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <memory>

#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/adv_edit_frame.h"
#include "editors/lib_editor.h"
#include "editors/program_set_export.h"
#include "editors/source_opening.h"
#include "editors/textpane_binding.h"
#include "editors/window_source_lines.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_host.h"
#include "tests/core/cp1251.h"
#include "tests/editors/find_test_support.h"
#include "ui/window_base.h"

namespace {

// RecordBox appends here and SetUp clears it, so the first box a test raises is Boxes[0].
std::vector<std::string> Boxes;
// Reached through BoxFunction; it answers IDOK at once, so a refused export cannot halt the run on
// a modal window.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text);
  return IDOK;
}

// What the chooser answers; an empty string plays the user's Cancel.
std::string ChosenFolder;
ShortStr AnswerChooser(TWindowBase*, const ShortStr&, const ShortStr&) { return ShortStr(ChosenFolder); }

class ProgramSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadOutsideModules();
    InitLocaleModule();
    savedBox_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    // The current folder belongs to the whole process, so it is kept in old_ for TearDown.
    // Relative names such as "TOP" and "SOURCE" are then looked up in the scratch folder.
    GetCurrentDirectoryA(MAX_PATH, old_);
    SetCurrentDirectoryA(dir_.Path().c_str());
    ChooseProgramSetFolder = &AnswerChooser;
  }
  void TearDown() override {
    ChooseProgramSetFolder = nullptr;
    // Comes before dir_ is destroyed: Windows does not remove a folder that is still a process's
    // current one.
    SetCurrentDirectoryA(old_);
    BoxFunction = savedBox_;
    ScriptHost.SourceFolder = nullptr;
    ScriptHost.TypicalOpsPath = nullptr;
  }
  TScratchFolder dir_;
  char old_[MAX_PATH] = {};
  MessageBoxFunction savedBox_ = nullptr;
};

TEST_F(ProgramSetTest, WindowLinesComeFromEitherEditorWithTheBlockWordsEmptied) {
  // The words differ in case and the third line has spaces around its word, yet both are emptied.
  // "конечно" merely begins like one and must stay.
  dir_.Write("PROG.SRC", Encoded(L"вычислить\r\nx = 1\r\n  Конец  \r\nконечно", 1251));
  // The outside editor's pass comes first; once its library is freed, the same call must open the
  // program's own editor.
  for (bool outside : {true, false}) {
    if (outside) {
      ASSERT_TRUE(CreateTextPaneLib());
    }
    ASSERT_TRUE(OpenTextFileEditor(dir_.File("PROG.SRC"), "", true, nullptr));
    HWND frame = FindTextWindow(dir_.File("PROG.SRC"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(IsAdvEditFrame(WindowObjectFromHandle(frame)), outside);
    std::vector<std::string> lines;
    ASSERT_TRUE(FormulaeSourceLines(frame, lines)) << outside;
    // Four lines in the file give five here: an upper-case КОНЕЦ is added at the end, and emptied
    // lines keep their places so that numbering does not shift.
    const std::vector<std::string> expected = {"", "x = 1", "", Cp1251("конечно"), Cp1251("КОНЕЦ")};
    EXPECT_EQ(lines, expected) << outside;
    // The window has to be gone before its library is freed, and the second pass must open the
    // file afresh.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    PumpPending();
    if (outside) FreeTextPaneLib();
  }
  std::vector<std::string> none;
  EXPECT_FALSE(FormulaeSourceLines(nullptr, none));
  EXPECT_TRUE(none.empty());
}

TEST_F(ProgramSetTest, TypicalOperationFilesAreListedWithFullPaths) {
  CreateDirectoryA(dir_.File("TOP").c_str(), nullptr);
  dir_.Write("TOP\\A.TOP", "a");
  dir_.Write("TOP\\B.top", "b");
  dir_.Write("TOP\\C.TXT", "c");
  ScriptHost.TypicalOpsPath = [](ShortStr& out) { out = ShortStr("TOP"); };
  TNameList list(10, 10);
  ListTypicalOpsFiles(&list);
  ASSERT_EQ(list.Count, 2);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count; ++i) names.push_back(std::string(list.At(i)->View()));
  // The order of the listing is not part of what is checked, so the names are sorted before
  // comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names[0], dir_.File("TOP\\A.TOP"));
  EXPECT_EQ(names[1], dir_.File("TOP\\B.top"));
}

TEST_F(ProgramSetTest, ExportIntoTheCurrentFolderGoesToASubfolderOfTheSetsName) {
  CreateDirectoryA(dir_.File("SOURCE").c_str(), nullptr);
  ScriptHost.SourceFolder = [](ShortStr& out) { out = ShortStr("SOURCE"); };
  dir_.Write("SOURCE\\REPORT.SRC", "source");
  const std::string source = dir_.File("SOURCE\\REPORT.SRC");
  ShortStr compiled;
  GetCompiledProgramPath(ShortStr(source), compiled);

  // Without its compiled program nothing is asked or copied.
  ChosenFolder = dir_.Path();
  EXPECT_FALSE(ExportProgramSet(nullptr, source));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(std::string(compiled.View())), std::string::npos);

  const std::string compiledPath(compiled.View());
  const std::string compiledFolder = compiledPath.substr(0, compiledPath.find_last_of('\\'));
  CreateDirectoryA(compiledFolder.c_str(), nullptr);
  // Write takes a name relative to the scratch folder, so the folder's path and the backslash
  // after it are cut off: with a path of 6 characters, substr(7).
  dir_.Write(compiledPath.substr(dir_.Path().size() + 1), "not a real program");
  ASSERT_TRUE(ExportProgramSet(nullptr, source));
  const std::string set = dir_.File("REPORT");
  EXPECT_EQ(ReadWholeFile(set + "\\SOURCE\\REPORT.SRC"), L"source");
  const std::string compiledName = compiledPath.substr(compiledPath.find_last_of('\\') + 1);
  // Just the last folder of the compiled path is repeated inside the set.
  const std::string compiledPlace = compiledFolder.substr(compiledFolder.find_last_of('\\') + 1);
  EXPECT_TRUE(FileExists(set + "\\" + compiledPlace + "\\" + compiledName));
  const std::wstring list = ReadWholeFile(set + "\\list.txt");
  // Position 0 means the list begins with the source, named relative to the set's folder and ended
  // by a tab.
  EXPECT_EQ(list.find(L"SOURCE\\REPORT.SRC\t"), 0u);
  EXPECT_NE(list.find(std::wstring(compiledName.begin(), compiledName.end())), std::wstring::npos);

  // Cancel in the chooser: nothing.
  ChosenFolder.clear();
  // The compiled program exists by now, so this refusal can come only from the empty answer.
  EXPECT_FALSE(ExportProgramSet(nullptr, source));
}

}  // namespace
