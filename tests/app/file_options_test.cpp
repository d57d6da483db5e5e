// Options of script library and source files: kept by the plug-in in a
// description file per prefix in the library folder (written whole, seen by
// the next reader), the dialog for one file and for several, and the code
// page of a source read by the compiler.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/file_options.h"
#include "app/script_programs.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/editors/find_test_support.h"
#include "tests/ui/window_picture.h"
#include "ui/list_fields.h"

namespace {

// Exercises the option functions for script files, their dialog and the source compiler inside a
// scratch folder with LIB and SRC below it. The fixture points the program's global folder
// settings there and loads the plug-in. A test then stores with SetSourceFileOptions, reads back
// through Options, and looks at the raw description file with FileContents where the bytes matter.
// Dialog tests answer through DialogAnswer and replace the global SelectFileGroup, while the last
// test lets a thread timer type into the system's open dialog. Those settings belong to the whole
// process, so TearDown puts the saved ones back.
std::string FileContents(const std::string& path) {
  // Binary mode keeps line ends and damaged bytes as they are, which the byte-for-byte comparison
  // below needs. A file that cannot be opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class FileOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    ASSERT_TRUE(LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface));
    savedLibrary = Folders.LibraryFolder;
    savedCompiled = CompiledFolderSetting;
    // Done before SourceFolder is set below; TearDown makes the same call to drop the test's
    // setting again.
    ResetCompilerConfig();
    CreateDirectoryA(dir.File("LIB").c_str(), nullptr);
    CreateDirectoryA(dir.File("LIB\\SUB").c_str(), nullptr);
    CreateDirectoryA(dir.File("SRC").c_str(), nullptr);
    Folders.LibraryFolder = ShortStr(dir.File("LIB"));
    CompilerConfig.SourceFolder = dir.File("SRC");
    CompiledFolderSetting.Folder = ShortStr(dir.File("SRC"));
    CompiledFolderSetting.Flags = 0;
    // Tests may put their own function here; left in place it would answer for every later test of
    // the process.
    savedSelect = SelectFileGroup;
  }
  void TearDown() override {
    SelectFileGroup = savedSelect;
    Folders.LibraryFolder = savedLibrary;
    CompiledFolderSetting = savedCompiled;
    ResetCompilerConfig();
  }
  std::string Lib(const std::string& name) const { return dir.File("LIB\\" + name); }
  // 0xDEAD stands for "no options stored", which keeps that case apart from a stored value of 0.
  // The prefix is written only on success, so after a failed look-up the caller's string still
  // holds its old value.
  uint32_t Options(int kind, const std::string& file, std::string* prefix = nullptr) {
    uint32_t options = 0;
    ShortStr group;
    if (!SourceFileOptions(kind, ShortStr(file), options, group)) return 0xDEAD;
    if (prefix) *prefix = group.Str();
    return options;
  }

  TScratchFolder dir;
  ShortStr savedLibrary;
  TCompiledFolderSetting savedCompiled;
  bool (*savedSelect)(HWND, int, std::vector<std::string>&) = nullptr;
};

}  // namespace

TEST_F(FileOptionsTest, FilesAreKnownByTheirPlaceInTheirKindsFolder) {
  // A file inside its kind's folder keeps its subfolder, one from elsewhere is known by its bare
  // name. So LIB\sub/calc becomes SUB\CALC.LVL: upper case, backslash, extension added. The source
  // kind puts .SRC even over .TXT, while kind 3 leaves the extension alone.
  struct {
    int kind;
    std::string name, known;
  } cases[] = {
      {kFileKindLibrary, Lib("sub/calc"), "SUB\\CALC.LVL"},
      {kFileKindLibrary, Lib("Calc.lvl"), "CALC.LVL"},
      {kFileKindLibrary, "C:\\ELSEWHERE\\OTHER.LVL", "OTHER.LVL"},
      {kFileKindSource, dir.File("SRC\\report"), "REPORT.SRC"},
      {kFileKindSource, "C:\\X\\Y.TXT", "Y.SRC"},
      {3, dir.File("SRC\\note.txt"), "NOTE.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileOptionsName(c.kind, ShortStr(c.name)).Str(), c.known) << c.name;
}

TEST_F(FileOptionsTest, OptionsLiveInOneDescriptionFilePerPrefixAndAnotherReaderSeesThem) {
  EXPECT_EQ(Options(kFileKindLibrary, Lib("A.LVL")), 0xDEADu);  // nothing stored yet
  // With no description file yet the list still has one entry, the empty prefix.
  EXPECT_EQ(FileOptionPrefixes(), std::vector<std::string>{""});
  const std::string cyrillic = Ansi("Общие");
  ASSERT_TRUE(SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("A.LVL")), 0x05, ShortStr(cyrillic)));
  ASSERT_TRUE(SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("B.LVL")), 0x01, ShortStr("with blank")));
  ASSERT_TRUE(SetSourceFileOptions(kFileKindSource, ShortStr(dir.File("SRC\\R.SRC")), 0x01, ShortStr(cyrillic)));
  EXPECT_NE(FileContents(Lib(cyrillic + "_METAINF.XML")).find("A.LVL"), std::string::npos);
  // A second program reads the files as they are on disk.
  UnloadEnvPlugin();
  ASSERT_TRUE(LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface));
  std::string prefix;
  // Stored as A.LVL and asked for as a.lvl: look-ups go by the normalised name, just as SRC\R
  // finds R.SRC below.
  EXPECT_EQ(Options(kFileKindLibrary, Lib("a.lvl"), &prefix), 0x05u);
  EXPECT_EQ(prefix, cyrillic);
  EXPECT_EQ(SourceFileOption(ShortStr(dir.File("SRC\\R"))), 0x01u);
  EXPECT_EQ(Options(kFileKindSource, dir.File("SRC\\A.SRC")), 0xDEADu);  // kinds apart
  // Order counts in this comparison: "with blank" was stored second but is listed first, and the
  // empty prefix is gone.
  EXPECT_EQ(FileOptionPrefixes(), (std::vector<std::string>{"with blank", cyrillic}));

  // Moving a file to another prefix takes it out of the first file.
  ASSERT_TRUE(SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("A.LVL")), 0x04, ShortStr("with blank")));
  EXPECT_EQ(FileContents(Lib(cyrillic + "_METAINF.XML")).find("A.LVL"), std::string::npos);
  EXPECT_EQ(Options(kFileKindLibrary, Lib("A.LVL"), &prefix), 0x04u);
  EXPECT_EQ(prefix, "with blank");
  std::vector<std::string> selected;
  // Works as mask 0x05 and wanted value 0x01: A.LVL's 0x04 leaves 4 and stays out, B.LVL's 0x01
  // leaves 1 and is picked.
  ASSERT_TRUE(SelectFilesByOption(kFileKindLibrary, 0x05, 0x01, selected));
  EXPECT_EQ(selected, std::vector<std::string>{"B.LVL"});

  // A prefix the plug-in cannot name a file by is refused, with the message.
  BoxAnswer boxes;
  // The message has to name both the script file and the description file that could not be made,
  // and the options stored before stay at 0x04.
  EXPECT_FALSE(StoreFileOptions(nullptr, kFileKindLibrary, ShortStr(Lib("A.LVL")), ShortStr("a.b"), 1));
  ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
  EXPECT_NE(BoxAnswer::Texts()[0].find("A.LVL"), std::string::npos);
  EXPECT_NE(BoxAnswer::Texts()[0].find("a.b_METAINF.XML"), std::string::npos);
  EXPECT_EQ(Options(kFileKindLibrary, Lib("A.LVL")), 0x04u);
}

TEST_F(FileOptionsTest, DamagedDescriptionFilesReadAsEmptyAndAreNeverWrittenOver) {
  ASSERT_TRUE(SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("A.LVL")), 0x81, ShortStr("G")));
  ASSERT_TRUE(SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("SUB\\B.LVL")), 0x01, ShortStr("G")));
  const std::string valid = FileContents(Lib("G_METAINF.XML"));
  // A fixed seed repeats the same damage on each run, so the round number printed by a failure is
  // enough to find the bytes again.
  std::mt19937 random(3128);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = valid;
    // From one change in round 0 up to eight in round 7, then over again. Each round starts from
    // the valid text, so neither damage nor a stored C.LVL carries over.
    for (int change = 0; change < 1 + round % 8; ++change) {
      const size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = char(random()); break;
        case 1: bytes.erase(at, 1 + random() % 8); break;
        case 2: bytes.insert(at, 1, char(random())); break;
        default: bytes.resize(at); break;
      }
      // An erase or a cut at position 0 can leave nothing, and the next change would then take a
      // remainder by zero.
      if (bytes.empty()) break;
    }
    dir.Write("LIB\\G_METAINF.XML", bytes);
    // Whatever is read comes from the file.
    if (Options(kFileKindLibrary, Lib("A.LVL")) != 0xDEAD) EXPECT_NE(bytes.find("A.LVL"), std::string::npos) << round;
    std::vector<std::string> selected;
    SelectFilesByOption(kFileKindLibrary, 0, 0, selected);
    // Mask 0 with value 0 lets any options through, so the bound is the two entries of the valid
    // file: damage may lose entries but not add them.
    EXPECT_LE(selected.size(), 2u);
    // A store into a file that does not read whole is refused: nothing of it is lost.
    if (SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("C.LVL")), 1, ShortStr("G"))) {
      // Some damage leaves the file readable, for instance a changed letter in a name; a store
      // accepted then must be found at once.
      EXPECT_EQ(Options(kFileKindLibrary, Lib("C.LVL")), 1u) << round;
    } else {
      EXPECT_EQ(FileContents(Lib("G_METAINF.XML")), bytes) << round;
    }
  }
  // Hostile attribute values.
  for (const char* entry : {"<file kind=\"1\" name=\"A.LVL\" options=\"99999999999\"/>",
                            "<file kind=\"9\" name=\"A.LVL\" options=\"1\"/>",
                            "<file kind=\"1\" name=\"\" options=\"1\"/>",
                            "<file kind=\"1\" name=\"A.LVL\" options=\"-1\"/>"}) {
    dir.Write("LIB\\G_METAINF.XML", std::string("<fileoptions prefix=\"G\">") + entry + "</fileoptions>");
    // Too large for 32 bits, an unknown kind, an empty name, a negative number: each such entry
    // counts as absent instead of being cut to some value.
    EXPECT_EQ(Options(kFileKindLibrary, Lib("A.LVL")), 0xDEADu) << entry;
  }
}

namespace {
// The cast to a reference throws if another dialog came up, so a test cannot go on with the wrong
// type.
TFileOptionsDialog& OptionsDialog(TDialog& dialog) { return dynamic_cast<TFileOptionsDialog&>(dialog); }
void SetPrefix(TDialog& dialog, const char* prefix) {
  SetWindowTextA(OptionsDialog(dialog).PrefixField->HWnd, prefix);
}
// What the controls hold now (the library dialog's whole record).
TFileOptionsRecord Shown(TDialog& dialog) {
  TFileOptionsRecord record;
  void* caller = dialog.TransferBuffer;
  // The transfer goes to wherever TransferBuffer points, so it is lent to a local record for one
  // read. It must be put back before returning, as the record ends with this function while the
  // dialog goes on using its buffer.
  dialog.TransferBuffer = &record;
  dialog.TransferAll(tdGetData);
  dialog.TransferBuffer = caller;
  return record;
}
}  // namespace

TEST_F(FileOptionsTest, SeveralFilesShowTheirCommonOptionsAndStoreThemToEach) {
  // Common options are the bitwise AND of all files: 0x05 & 0x01 is 0x01, and 0x85 & 0x84 & 0x86
  // is 0x84. The prefix survives only where all files agree, otherwise it is empty.
  EXPECT_EQ(CommonFileOptions({{0x05, "A"}, {0x01, "A"}}).Options, 0x01u);
  EXPECT_EQ(CommonFileOptions({{0x05, "A"}, {0x01, "A"}}).Prefix, "A");
  EXPECT_EQ(CommonFileOptions({{0x85, "A"}, {0x84, "B"}, {0x86, "A"}}).Options, 0x84u);
  EXPECT_EQ(CommonFileOptions({{0x85, "A"}, {0x84, "B"}}).Prefix, "");

  ASSERT_TRUE(SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("A.LVL")), 0x05, ShortStr("G")));
  ASSERT_TRUE(SetSourceFileOptions(kFileKindLibrary, ShortStr(Lib("B.LVL")), 0x01, ShortStr("G")));
  // Static because the lambda below must turn into a plain function pointer and so cannot capture.
  // It is filled in a separate statement so that a repeated run starts afresh.
  static std::vector<std::string> picked;
  picked = {Lib("A.LVL"), Lib("B.LVL")};
  SelectFileGroup = [](HWND, int kind, std::vector<std::string>& files) {
    files = picked;
    return kind == kFileKindLibrary;
  };
  BoxAnswer boxes;
  {
    // A prefix with a point is refused and the dialog stays; nothing is stored.
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      const TFileOptionsRecord record = Shown(dialog);
      EXPECT_EQ(record.LibraryCheck, 0);  // bit 4 differs: shown clear
      EXPECT_EQ(record.CodePage, 1);
      SaveDialogPictureIfAsked(dialog.HWnd, "file_options.bmp");
      SetPrefix(dialog, "A.B");
    });
    FileOptionsCommand(kFileKindLibrary, nullptr);
    EXPECT_TRUE(answer.Seen);
    EXPECT_NE(answer.Title.find(FormatShort1(LoadResString(15365), ShortStr("2")).Str()), std::string::npos);
  }
  ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
  EXPECT_EQ(BoxAnswer::Texts()[0], LoadResString(15345).Str());
  EXPECT_EQ(Options(kFileKindLibrary, Lib("A.LVL")), 0x05u);
  {
    // Confirmed unchanged: 0x01 goes to both.
    DialogAnswer answer(IDOK, nullptr);
    FileOptionsCommand(kFileKindLibrary, nullptr);
  }
  // Storing replaces the whole value instead of merging, so A.LVL drops from 0x05 to 0x01 although
  // no field was touched.
  EXPECT_EQ(Options(kFileKindLibrary, Lib("A.LVL")), 0x01u);
  EXPECT_EQ(Options(kFileKindLibrary, Lib("B.LVL")), 0x01u);

  // One file whose options were never read: OK writes them, a blank or a
  // Cyrillic prefix is accepted.
  picked = {Lib("NEW.LVL")};
  {
    DialogAnswer answer(IDOK, [](TDialog& dialog) { SetPrefix(dialog, Ansi("Новая группа").c_str()); });
    FileOptionsCommand(kFileKindLibrary, nullptr);
  }
  std::string prefix;
  // Zero and not 0xDEAD: an entry without any bit set was really written.
  EXPECT_EQ(Options(kFileKindLibrary, Lib("NEW.LVL"), &prefix), 0x00u);
  EXPECT_EQ(prefix, Ansi("Новая группа"));
  EXPECT_EQ(BoxAnswer::Texts().size(), 1u);
}

TEST_F(FileOptionsTest, ASourceInCodePage1251CompilesOnceItsBitIsSet) {
  // The short circuit registers the built-ins once per process, whichever test comes first.
  ASSERT_TRUE(BuiltinsRegistered() || BuiltinsInit());
  BoxAnswer boxes;
  // The keywords' letters in code page 1251 are box-drawing signs in 866.
  dir.Write("SRC\\WIN.SRC", Ansi("x = 1\r\nЕСЛИ x > 0 ТО x = 2 ИНАЧЕ x = 3 КОНЕЦ_ЕСЛИ\r\n"));
  EXPECT_FALSE(CompileSourceFile(nullptr, ShortStr("win"), ShortStr("WIN"), true, false));
  EXPECT_FALSE(BoxAnswer::Texts().empty());
  // Emptied so that a failure of the second compilation prints its own message and not this
  // expected one.
  BoxAnswer::Texts().clear();
  bool windows = false;
  {
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      // CB_SETCURSEL sends no change notification, so the choice has to be picked up when the
      // dialog reads its fields on OK.
      SendMessageA(OptionsDialog(dialog).CodePageField->HWnd, CB_SETCURSEL, 1, 0);
      SetPrefix(dialog, "SOURCES");
    });
    ASSERT_TRUE(EditSourceFileOptions(nullptr, ShortStr(dir.File("SRC\\WIN.SRC")), windows));
  }
  EXPECT_TRUE(windows);
  EXPECT_TRUE(CompileSourceFile(nullptr, ShortStr("win"), ShortStr("WIN"), true, false))
      << (BoxAnswer::Texts().empty() ? "" : BoxAnswer::Texts()[0]);
}

namespace {
// A timer procedure gets no data of its own, so the test leaves the text to type and the try count
// here before starting the timer. An empty text means cancel.
int g_tries = 0;
const char* g_typed = "";
// #32770 is the window class of system dialogs. Returning TRUE keeps the enumeration going, so the
// last visible match wins; with none, the caller's handle stays null.
BOOL CALLBACK FindOpenDialog(HWND window, LPARAM found) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32770" && IsWindowVisible(window)) *reinterpret_cast<HWND*>(found) = window;
  return TRUE;
}
// Types the names into the system's open dialog and confirms it.
void CALLBACK TypeIntoOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers repeat until killed. One without a window gets a new id at each SetTimer, hence the id
  // passed in.
  KillTimer(nullptr, id);
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindOpenDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) {
    // The dialog may not be up yet, so the timer is started again, for about ten seconds in all.
    if (++g_tries < 100) SetTimer(nullptr, 0, 100, &TypeIntoOpenDialog);
    return;
  }
  if (*g_typed == 0) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The name field is a combo box or a plain edit depending on the dialog's style; the first call
  // returns zero when there is no combo box.
  if (!SetDlgItemTextA(dialog, 0x47c /* cmb13 */, g_typed)) SetDlgItemTextA(dialog, 0x480 /* edt1 */, g_typed);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}
std::string Upper(std::string text) {
  for (char& c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

TEST_F(FileOptionsTest, TheGroupChoiceIsTheSystemsOpenDialogInTheKindsFolder) {
  dir.Write("LIB\\A.LVL", "a");
  dir.Write("LIB\\B.LVL", "b");
  std::vector<std::string> files;
  g_tries = 0;
  g_typed = "\"A.LVL\" \"B.LVL\"";
  // Started before the call because SelectFileGroup blocks until the dialog closes; the dialog's
  // own message loop delivers the timer. The names typed have no path, so they are found only if
  // the dialog opened in LIB.
  SetTimer(nullptr, 0, 100, &TypeIntoOpenDialog);
  ASSERT_TRUE(SelectFileGroup(nullptr, kFileKindLibrary, files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(Upper(files[0]), Upper(Lib("A.LVL")));
  EXPECT_EQ(Upper(files[1]), Upper(Lib("B.LVL")));
  g_tries = 0;
  g_typed = "";
  SetTimer(nullptr, 0, 100, &TypeIntoOpenDialog);
  files.clear();
  EXPECT_FALSE(SelectFileGroup(nullptr, kFileKindLibrary, files));
  EXPECT_TRUE(files.empty());
}
