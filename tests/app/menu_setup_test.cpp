// The menu setup on the settings dialog's menu page: the levels of its list,
// the entry and favourite dialogs, and the menu files written after OK.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "accounting/user_table.h"
#include "app/data_folders.h"
#include "app/menu_command_field.h"
#include "app/menu_files.h"
#include "app/settings_dialog.h"
#include "app/settings_page_menus.h"
#include "app/shell_options.h"
#include "app/typical_operation_chooser.h"
#include "blanks/dialogs/library_routine_chooser.h"
#include "blanks/dialogs/source_name_field.h"
#include "core/path_names.h"
#include "core/std_fonts.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "reports/table_view.h"
#include "ui/file_dialogs.h"
#include "script/runtime/compiled_program.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/label_fit.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "ui/tab_page_list.h"

using namespace menu_test;

namespace {

// The button AnswerBox reports as pressed. SetUp puts it back to IDYES, so a test that sets IDNO
// doesn't affect the next one.
int g_answer = IDYES;
// Replaces the real message box: it records the text in Boxes, a null text as an empty string, and
// returns at once, so a question can't block a test.
int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text ? text : "");
  return g_answer;
}

// Takes the keyword from the resources, so the menu lines written by the tests don't hard-code its
// spelling.
std::string Kw(uint8_t kind) { return LoadResString(MenuKindKeywordId(kind)).Str(); }
std::string Cell(TTableView* view, int column, int row) { return TableViewShownCellText(view, column, row).Str(); }

// CB_SETCURSEL doesn't send the parent a selection change notification, so UpdateControls is
// called by hand. The kind serves directly as the combo index, so the list order has to match the
// kind values.
void SelectKind(TMenuEntryDialog& dialog, int kind) {
  SendMessageA(dialog.Kind->HWnd, CB_SETCURSEL, WPARAM(kind), 0);
  dialog.UpdateControls();
}

// Runs a list command whose dialog the step answers.
void RunWithAnswer(TMenuSetupList* list, uint16_t command, int answer, DialogAnswer::Step step) {
  // Has to exist before the command runs, because the command opens the dialog that this step
  // answers. Seen then proves that the dialog really came up.
  DialogAnswer dialog(answer, std::move(step));
  list->DoCommand(command);
  EXPECT_TRUE(dialog.Seen);
}

// Gives each test its own user, an emptied menu folder and a recorded message box, and puts the
// replaced globals back afterwards.
class MenuSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    saved = BoxFunction;
    BoxFunction = &AnswerBox;
    Boxes.clear();
    g_answer = IDYES;
    ShellSettings = TShellSettings{};
    folder = TempFolder("lv_menu_setup");
    savedUi = Folders.UiConfig;
    Folders.UiConfig = ShortStr(folder);
    // The temporary folder has a fixed name, so menu files from an earlier run could still be
    // there and would change the row counts.
    for (const char* name : {"LVUSRMNU.INI", "LVFAVOR.INI", "LVHLPMNU.INI", "LVDEVMNU.INI", "LVMENU.INI"})
      DeleteFileA((folder + "\\" + name).c_str());
    users = std::make_unique<TUserTable>(0, 0);
    users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
    users->CurrentUser->UserFlags = 0x10005;
    // A plain pointer to the table owned by the fixture. TearDown clears it before the fixture
    // destroys the table.
    UsersTable = users.get();
    FreeUserMenus();
    ReloadMenuLayout();
  }
  void TearDown() override {
    UsersTable = nullptr;
    FreeUserMenus();
    // The folder is put back before the reload, just as SetUp reloads only after switching the
    // folder.
    Folders.UiConfig = savedUi;
    ReloadMenuLayout();
    BoxFunction = saved;
  }
  std::string File(const char* name) { return folder + "\\" + name; }
  std::unique_ptr<TUserTable> users;
  MessageBoxFunction saved = nullptr;
  std::string folder;
  ShortStr savedUi;
};

// Returns null when the current page isn't the menu page or its window doesn't exist, so callers
// check the result. A dialog of another type throws std::bad_cast, because that cast is to a
// reference.
TMenuSetupList* SetupList(TDialog& settings) {
  auto* page = dynamic_cast<TUserMenusPage*>(dynamic_cast<TSettingsDialog&>(settings).Pages->CurrentPage);
  return page && page->Window ? page->Window->List() : nullptr;
}

}  // namespace

TEST_F(MenuSetupTest, LevelsDialogsAndTheMenuFilesAfterOk) {
  // The bracket of the first entry stays open over the next three lines and is closed by the
  // double bracket after BANK.BLW. The file thus holds two top entries: a submenu with three
  // blanks and a command line.
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVUSRMNU.INI")),
                                 {A("[\"Отчёты\",") + Kw(kMenuSubmenu) + ",",
                                  A(" [\"Сальдо\",") + Kw(kMenuOpenBlank) + ",\"SALDO.BLW\"]",
                                  A(" [\"Касса\",") + Kw(kMenuOpenBlank) + ",\"KASSA.BLW\"]",
                                  A(" [\"Банк\",") + Kw(kMenuOpenBlank) + ",\"BANK.BLW\"]]",
                                  A("[\"Блокнот\",") + Kw(kMenuCommandLine) + ",\"notepad.exe\"]"}));
  // 40 characters long, so the favourite dialog has to cut it to the 30 checked below.
  const std::string longCaption = A("Очень длинное название избранного бланка");
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVFAVOR.INI")), {"[\"" + longCaption + "\",\"KASSA.BLW\"]"}));

  // Only registers the step; it runs inside RunSettingsDialog further down. A failed ASSERT in
  // here leaves the step, not the whole test, so Seen is checked separately afterwards.
  DialogAnswer settings(IDOK, [&](TDialog& d) {
    TMenuSetupList* list = SetupList(d);
    ASSERT_NE(list, nullptr);
    // Without custom menus: the user, favourites, help and developer menus.
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(Cell(list, 0, 1), LoadResString(14866).Str());

    ASSERT_TRUE(TableViewEnterLevel(list, 0));
    EXPECT_EQ(list->MenuLevel, kSetupEntries);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_TRUE(list->IsFolderRow(0));
    EXPECT_EQ(Cell(list, 2, 0), "");

    // A new separator has no texts and shows "---".
    RunWithAnswer(list, cmNewRow, IDOK, [](TDialog& e) {
      auto& entry = dynamic_cast<TMenuEntryDialog&>(e);
      // Gives the switch to a separator a caption to clear; otherwise the empty check would prove
      // nothing.
      entry.Caption->SetText(ShortStr("x"));
      SaveDialogPictureIfAsked(e.HWnd, "menu_entry_dialog.bmp");
      SelectKind(entry, kMenuSeparator);
      EXPECT_TRUE(entry.Caption->GetText().Empty());
    });
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(Cell(list, 0, 2), "---");
    EXPECT_EQ(Cell(list, 2, 2), "");
    EXPECT_TRUE(list->Changed);
    SaveDialogPictureIfAsked(d.HWnd, "menu_setup_entries.bmp");

    // An entry without a caption is refused and the dialog stays.
    RunWithAnswer(list, cmNewRow, IDCANCEL, [](TDialog& e) {
      auto& entry = dynamic_cast<TMenuEntryDialog&>(e);
      // StoreRecord is called directly to see the refusal. The dialog is then cancelled, so the
      // list keeps its three rows.
      EXPECT_FALSE(entry.StoreRecord());
    });
    // Boxes hasn't been cleared since SetUp, so a count of one also shows that adding the
    // separator raised no message.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], LoadResString(14888).Str());
    EXPECT_EQ(list->RowCount(), 3);

    // Changing the submenu to a blank asks; No keeps it with its entries.
    Boxes.clear();
    g_answer = IDNO;
    // The edit command works on the current row, so the submenu in row 0 is made current first.
    TableViewGoTo(list, 0, 0);
    RunWithAnswer(list, cmEditRow, IDOK, [](TDialog& e) {
      SelectKind(dynamic_cast<TMenuEntryDialog&>(e), kMenuOpenBlank);
    });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find(A("\"Отчёты\"")), std::string::npos);
    ASSERT_EQ(UserMenus().User[0].Kind, kMenuSubmenu);
    EXPECT_EQ(UserMenus().User[0].Items.size(), 3u);

    // The submenu is entered, then back to the menus and on to the favourites.
    ASSERT_TRUE(TableViewEnterLevel(list, 0));
    EXPECT_EQ(list->RowCount(), 3);
    // Two levels up: from the submenu to the entries of the user menu, then to the list of menus.
    TableViewLeaveLevel(list);
    TableViewLeaveLevel(list);
    EXPECT_EQ(list->MenuLevel, kSetupMenus);
    EXPECT_EQ(list->RowCount(), 4);
    ASSERT_TRUE(TableViewEnterLevel(list, 1));
    EXPECT_EQ(list->MenuLevel, kSetupFavourites);
    ASSERT_EQ(list->RowCount(), 1);
    // The mode column: not the archive ("Нет") for a blank favourite.
    EXPECT_EQ(Cell(list, 1, 0), LoadResString(14000).Str());
    TableViewGoTo(list, 0, 0);
    RunWithAnswer(list, cmEditRow, IDCANCEL, [&](TDialog& e) {
      SaveDialogPictureIfAsked(e.HWnd, "favourite_dialog.bmp");
      EXPECT_EQ(dynamic_cast<TFavouriteDialog&>(e).Caption->GetText().Str(), longCaption.substr(0, 30));
    });
  });
  // Page indexes start at 0, so 9 is the tenth page. The step above has run by the time this call
  // returns.
  EXPECT_TRUE(RunSettingsDialog(9, nullptr));
  ASSERT_TRUE(settings.Seen);

  TUserMenu written;
  // Reads the file back from disk instead of asking UserMenus(), so it checks what OK wrote: the
  // submenu, the command line and the new separator at index 2.
  LoadUserMenuFile(ShortStr(File("LVUSRMNU.INI")), written, kUserMenuBase);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].Items.size(), 3u);
  EXPECT_EQ(written[2].Kind, kMenuSeparator);
}

namespace {

// What the browse seams were asked and answer.
struct BrowseSeams {
  static inline std::string Title, Start, Pick, Library;
  static inline int Calls = 0, Mode = 0;
  static bool File(TWindowBase*, const ShortStr& title, TStringNode* filters, int mode, ShortStr& name) {
    ++Calls;
    Mode = mode;
    TListNode* list = filters;
    // The chooser is handed the filter list and has to free it, so this replacement does so too.
    ListFreeAll(list);
    Title = title.Str();
    // name carries the starting path in and the chosen path out, so it is copied before being
    // overwritten.
    Start = name.Str();
    name = ShortStr(Pick);
    return true;
  }
  static bool LibraryFile(TWindowBase*, std::string& path) {
    ++Calls;
    path = Pick;
    return true;
  }
  static bool Routine(TWindowBase*, const std::string& library, uint32_t, TLibraryRoutineInfo& info, uint16_t,
                      const std::string&) {
    ++Calls;
    Library = library;
    // The fixed routine name explains both the ".Start" at the end of the expected command and the
    // caption "Start" filled in when the caption was empty.
    info.Name = "Start";
    return true;
  }
};

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size is compared first; with a longer tail the subtraction would wrap around and compare
  // would throw. An empty tail matches any text.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The command field's button by the kind: a routine of a chosen library, a
// compiled program below its folder, a program below the current folder,
// an operation of the program's list; a chosen name fills only an empty
// caption; kinds without a browse leave the field.
TEST_F(MenuSetupTest, CommandFieldBrowsesByTheEntryKind) {
  const auto savedFile = MenuCommandFileChooser;
  const auto savedLibrary = LibrarySourceFileChooser;
  const auto savedRoutine = ChooseLibraryRoutine;
  MenuCommandFileChooser = &BrowseSeams::File;
  LibrarySourceFileChooser = &BrowseSeams::LibraryFile;
  ChooseLibraryRoutine = &BrowseSeams::Routine;
  const ShortStr savedCompiled = CompiledFolderSetting.Folder;
  // Set before GetCompiledProgramFolder is asked, so the expected paths below are built from the
  // folder it returns.
  CompiledFolderSetting.Folder = ShortStr(folder + "\\EXE");
  ShortStr compiled;
  GetCompiledProgramFolder(compiled);
  const std::string here = CurrentFolder();
  const std::string topFolder = TempFolder("lv_menu_browse_top");
  CreateDirectoryA(topFolder.c_str(), nullptr);
  std::string operations = A("ОПЕРАЦИЯ Склад : Приход товара\r\nКОНЕЦ\r\n");
  // Converts the text in place to the OEM code page before it is written. The ANSI form of this
  // call allows the same buffer for source and target.
  CharToOemBuffA(operations.data(), operations.data(), DWORD(operations.size()));
  WriteText(topFolder + "\\MENU.TOP", operations);
  LoadTypicalOperationsFromFolder(topFolder);
  using Steps = TDialogSteps<TDialog>;
  TypicalOperationChooserShownHook = &Steps::Shown;

  // Command is compared only as an ending. An empty ShownCaption means that Caption should be
  // unchanged. Title, Start and Mode are what the file chooser receives, and stay empty or 0 for
  // kinds that don't open it.
  const struct {
    int Kind;
    std::string Pick, Caption;
    std::string Command, ShownCaption, Title, Start;
    int Mode;  // of the file dialog: a compiled program may be named before it is built
  } cases[] = {
      {kMenuProgramByName, folder + "\\TOOLS.LVL", "", "TOOLS.LVL\"].Start", "Start", "", "", 0},
      {kMenuProgramByName, folder + "\\TOOLS.LVL", "Mine", "TOOLS.LVL\"].Start", "Mine", "", "", 0},
      {kMenuSourceProgram, compiled.Str() + "\\sub\\prog.lvx", "", "SUB\\PROG.LVX", "", LoadResString(14937).Str(),
       compiled.Str() + "\\*.LVX", fdOpenOrCreate},
      {kMenuCommandLine, here + "\\tools\\run.exe", "", "TOOLS\\RUN.EXE", "", LoadResString(14936).Str(), "",
       fdOpenExisting},
      {kMenuCommandLine, "C:\\other\\run.exe", "", "C:\\OTHER\\RUN.EXE", "", LoadResString(14936).Str(), "",
       fdOpenExisting},
      {kMenuTypicalOperation, "", "", A("Склад : Приход товара"), A("Приход товара"), "", "", 0},
      {kMenuBlankEvent, "", "", "kept", "", "", "", 0},
  };
  DialogAnswer settings(IDCANCEL, [&](TDialog& d) {
    TMenuSetupList* list = SetupList(d);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(TableViewEnterLevel(list, 0));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Command);
      // Cleared for each case, so a kind that opens no file dialog is compared with empty values
      // and not with those of the case before.
      BrowseSeams::Calls = 0;
      BrowseSeams::Pick = c.Pick;
      BrowseSeams::Title = BrowseSeams::Start = BrowseSeams::Library = "";
      BrowseSeams::Mode = 0;
      // The operation chooser: into the folder, then the operation.
      Steps::Start({[](TDialog& chooser) {
                      SendMessageA(TypicalOperationChooserTable(chooser)->HWnd, WM_KEYDOWN, VK_RETURN, 0);
                    },
                    [](TDialog& chooser) {
                      SendMessageA(TypicalOperationChooserTable(chooser)->HWnd, WM_KEYDOWN, VK_RETURN, 0);
                    }});
      // Copied out of the dialog's fields inside the step, so the checks can run after the dialog
      // has been closed.
      std::string command, caption;
      RunWithAnswer(list, cmNewRow, IDCANCEL, [&](TDialog& e) {
        auto& entry = dynamic_cast<TMenuEntryDialog&>(e);
        // The kind comes before the texts, since a change of kind can clear them, as the separator
        // does with its caption.
        SelectKind(entry, c.Kind);
        ASSERT_NE(entry.Command->Button, nullptr);
        // Reads the button's own style bit. IsWindowVisible would also depend on whether its
        // parent windows are shown.
        const LONG style = GetWindowLongA(entry.Command->Button->HWnd, GWL_STYLE);
        EXPECT_EQ((style & WS_VISIBLE) != 0, c.Kind != kMenuBlankEvent);
        entry.Caption->SetText(ShortStr(c.Caption));
        // A marker: the blank event case expects to find it untouched, while the other kinds
        // replace it.
        entry.Command->SetText(ShortStr("kept"));
        entry.Command->RunButton();
        command = entry.Command->GetText().Str();
        caption = entry.Caption->GetText().Str();
      });
      // Only the ending is compared, because a library command begins with a path that depends on
      // the temporary folder. Its opening bracket and quote are checked separately below.
      EXPECT_TRUE(EndsWith(command, c.Command)) << "[" << command << "]";
      EXPECT_EQ(caption, c.ShownCaption.empty() ? c.Caption : c.ShownCaption);
      EXPECT_EQ(BrowseSeams::Title, c.Title);
      EXPECT_EQ(BrowseSeams::Start, c.Start);
      EXPECT_EQ(BrowseSeams::Mode, c.Mode);
      if (c.Kind == kMenuProgramByName) {
        EXPECT_EQ(command.rfind("[\"", 0), 0u) << command;
        EXPECT_NE(BrowseSeams::Library.find("TOOLS"), std::string::npos) << BrowseSeams::Library;
        // One call picks the library file and one picks the routine in it.
        EXPECT_EQ(BrowseSeams::Calls, 2);
      }
      if (c.Kind == kMenuBlankEvent) EXPECT_EQ(BrowseSeams::Calls, 0);
    }
  });
  RunSettingsDialog(9, nullptr);
  EXPECT_TRUE(settings.Seen);
  TypicalOperationChooserShownHook = nullptr;
  Steps::Start({});
  DeleteFileA((topFolder + "\\MENU.TOP").c_str());
  // Loading again after the file is deleted takes the test's operation out of the program's list.
  // The folder can be removed only once it is empty.
  LoadTypicalOperationsFromFolder(topFolder);
  RemoveDirectoryA(topFolder.c_str());
  MenuCommandFileChooser = savedFile;
  LibrarySourceFileChooser = savedLibrary;
  ChooseLibraryRoutine = savedRoutine;
  CompiledFolderSetting.Folder = savedCompiled;
}

// Every label of the settings pages and of the menu entry and favourite
// dialogs fits beside or above its control in the dialog's font, with the
// default dialog font and with others the fonts page can choose: larger and
// bold, italic, other faces.
TEST_F(MenuSetupTest, EveryLabelOfTheSettingsAndMenuDialogsFits) {
  StdFont(sfDialogs);  // the standard records are filled on first use
  const LOGFONTA savedFont = StdFontRecs[sfDialogs];
  // Zero scaled by any percentage stays zero, so the size variants wouldn't differ. This stops the
  // test before any font record is changed.
  ASSERT_NE(savedFont.lfHeight, 0) << "the variants scale the default height";
  const struct {
    const char* Name;
    const char* Face;  // nil: the default face
    int Percent;       // of the default height
    int Weight;
    bool Italic;
  } fonts[] = {
      {"", nullptr, 100, 0, false},
      {"large bold font, ", nullptr, 150, FW_BOLD, false},
      {"large bold italic font, ", nullptr, 175, FW_BOLD, true},
      {"Times New Roman, ", "Times New Roman", 125, FW_NORMAL, false},
      {"Courier New bold, ", "Courier New", 125, FW_BOLD, false},
  };
  // Collects the cut labels of all fonts, so one run reports them together, after the font has
  // been restored.
  std::vector<std::string> cut;
  for (const auto& f : fonts) {
    // Starts each variant from the saved record, so a face or weight set for the previous one
    // doesn't carry over.
    StdFontRecs[sfDialogs] = savedFont;
    // Integer arithmetic that rounds toward zero and keeps the sign: a height of -13 at 150
    // percent becomes -19.
    StdFontRecs[sfDialogs].lfHeight = savedFont.lfHeight * f.Percent / 100;
    if (f.Weight) StdFontRecs[sfDialogs].lfWeight = f.Weight;
    StdFontRecs[sfDialogs].lfItalic = f.Italic;
    if (f.Face) lstrcpynA(StdFontRecs[sfDialogs].lfFaceName, f.Face, LF_FACESIZE);
    // Makes the font from the changed record before the dialogs open, so they are laid out and
    // measured with it.
    CreateStdFont(sfDialogs);
    const std::string font = f.Name;
    auto measure = [&](HWND dialog, const std::string& where) {
      for (const std::string& label : label_fit::CutLabels(dialog)) cut.push_back(font + where + ": " + label);
    };
    DialogAnswer settings(IDCANCEL, [&](TDialog& d) {
      TTabPageList& pages = *dynamic_cast<TSettingsDialog&>(d).Pages;
      for (int i = 0; i < kSettingsPageCount; ++i) {
        // Each page is made current before it is measured; the message counts from 1, so index 0
        // is reported as page 1.
        pages.SelectPage(i);
        measure(d.HWnd, "settings page " + std::to_string(i + 1));
      }
      // SetupList looks only at the current page, and the loop above ends on the last one.
      pages.SelectPage(9);
      TMenuSetupList* list = SetupList(d);
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(TableViewEnterLevel(list, 0));
      RunWithAnswer(list, cmNewRow, IDCANCEL, [&](TDialog& e) { measure(e.HWnd, "menu entry"); });
      // Back to the list of menus, where row 1 is the favourites; inside the user menu, row 1
      // would be an ordinary entry.
      TableViewLeaveLevel(list);
      ASSERT_TRUE(TableViewEnterLevel(list, 1));
      RunWithAnswer(list, cmNewRow, IDCANCEL, [&](TDialog& e) { measure(e.HWnd, "favourite"); });
    });
    RunSettingsDialog(0, nullptr);
    EXPECT_TRUE(settings.Seen);
  }
  StdFontRecs[sfDialogs] = savedFont;
  CreateStdFont(sfDialogs);
  // ADD_FAILURE doesn't end the test, so each cut label gets its own message with its font and
  // dialog.
  for (const std::string& label : cut) ADD_FAILURE() << label;
}
