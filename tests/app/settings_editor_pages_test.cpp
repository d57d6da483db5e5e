// The editors, folders and syntax colours pages of the settings dialog:
// their data in and out of the record, their rules, the small dialog of the
// editor window menu and the Docs font's fixed-pitch choice.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "accounting/user_table.h"
#include "app/data_folders.h"
#include "app/settings_dialog.h"
#include "app/settings_editor_pages.h"
#include "app/settings_fonts_page.h"
#include "app/settings_record.h"
#include "app/shell_options.h"
#include "blanks/dialogs/folder_list_edit.h"
#include "blanks/dialogs/string_list_view.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "reports/table_window.h"
#include "settings_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/color_chooser.h"
#include "ui/grid_controls.h"
#include "ui/select_dialog.h"
#include "ui/tab_page_list.h"
#include "tests/ui/window_picture.h"

namespace {

// Opens the settings dialog modally and works its pages from inside, then checks the record, the
// live options and the text shown. A DialogAnswer is set up first with a callback;
// RunSettingsDialog then runs the dialog, so the callback's steps are over before the checks that
// follow it. Inside a callback the order is to show the page, set its controls, have the page
// refresh itself, and leave the page so that its data reaches SettingsRecord. The fixture puts
// back the hooks and shell options after a test, but font records changed by a test are its own to
// restore.
class SettingsEditorPagesTest : public SettingsFixture {};

// Selecting page 1 makes the dialog leave the page under test, which moves the control data into
// SettingsRecord. It works because the tests using it show pages 2, 4 and 5, so the selection is a
// real change.
void LeavePage(TDialog& d) { dynamic_cast<TSettingsDialog&>(d).Pages->SelectPage(1); }

TEST_F(SettingsEditorPagesTest, FixedPitchBitOfTheEditorsPageDecidesTheDocsFontFaces) {
  // The option is set before the dialog opens, so that the page is filled from it and shows bit
  // 0x04 in its Editing group.
  ShellSettings.ProgramOptions.OptionFlags |= kOptionFixedPitchFonts;
  EXPECT_TRUE(DocsFontFixedPitchOnly());
  // The Docs font takes 0x4000 on top of 3 while the option is on and goes back to plain 3 once it
  // is off. The other two indexes keep their flags although the option is on.
  EXPECT_EQ(SettingsFontDialogFlags(sfDocs), DWORD(0x4003));
  EXPECT_EQ(SettingsFontDialogFlags(0), DWORD(1));
  EXPECT_EQ(SettingsFontDialogFlags(5), DWORD(3));
  DialogAnswer answer(IDOK, [](TDialog& d) {
    auto* shown = ShowPage<TEditorPage>(d, 2);
    // ASSERT_NE returns from this callback only, not from the test, so the checks after
    // RunSettingsDialog can still run.
    ASSERT_NE(shown, nullptr);
    auto& page = *shown;
    ASSERT_NE(page.Editing, nullptr);
    EXPECT_EQ(page.Editing->GetData() & 0x04, 0x04);
    // No outside editor control here: only the program's own editor.
    EXPECT_FALSE(IsWindowEnabled(page.EditorChoice->HWnd));
    EXPECT_FALSE(IsWindowEnabled(page.ControlSetup->HWnd));
    // Only bit 0x04 is cleared and the other choices of the group stay. The cast is needed because
    // the operands are promoted to int.
    page.Editing->SetData(uint16_t(page.Editing->GetData() & ~0x04));
    LeavePage(d);
    // The answer has to change as soon as the page is left, with the dialog still open, because
    // the font dialog can be reached before OK.
    EXPECT_FALSE(DocsFontFixedPitchOnly());
    EXPECT_EQ(SettingsFontDialogFlags(sfDocs), DWORD(3));
  });
  EXPECT_TRUE(RunSettingsDialog(2, nullptr));
  EXPECT_TRUE(answer.Seen);
  EXPECT_EQ(ShellSettings.ProgramOptions.OptionFlags & kOptionFixedPitchFonts, 0);
  EXPECT_FALSE(DocsFontFixedPitchOnly());
}

TEST_F(SettingsEditorPagesTest, EditorMenuDialogChangesTheWordOnlyOnOk) {
  // The group's value sits one bit higher in the word. 0x05 for items 0 and 2 becomes 0x0A, bit 0
  // is cleared because positions are shown, and the high byte 0x01 stays, which gives 0x010A.
  const struct {
    int Answer;
    uint16_t Before, After;
  } cases[] = {
      {IDOK, 0x0101, 0x010A},  // submenu items 0 and 2, positions shown
      {IDCANCEL, 0x0101, 0x0101},
  };
  for (const auto& c : cases) {
    uint16_t word = c.Before;
    // The same edits are made for both answers, so the IDCANCEL case proves that they are dropped
    // and not merely absent.
    DialogAnswer answer(c.Answer, [](TDialog& d) {
      TButtonGroup* items = nullptr;
      TGridCheckBox* positions = nullptr;
      // The controls are found by their type. If the dialog had several of one type, the last one
      // visited would be used.
      d.ForEachChild([&](TWindowBase* child) {
        if (auto* g = dynamic_cast<TButtonGroup*>(child)) items = g;
        if (auto* b = dynamic_cast<TGridCheckBox*>(child)) positions = b;
      });
      ASSERT_TRUE(items && positions);
      EXPECT_EQ(SendMessageA(positions->HWnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // bit 0 set: hidden
      items->SetData(0x05);
      SendMessageA(positions->HWnd, BM_SETCHECK, BST_CHECKED, 0);
    });
    EXPECT_EQ(EditorOptionsDialog(nullptr, word), c.Answer == IDOK);
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(answer.Title, LoadResString(15387).Str());
    EXPECT_EQ(word, c.After) << c.Answer;
  }
}

TEST_F(SettingsEditorPagesTest, FoldersPageBaseListsFollowRelativeTexts) {
  // The dialog is cancelled, so the record is examined inside the callback, after the page is left
  // and while the dialog is still open.
  DialogAnswer answer(IDCANCEL, [](TDialog& d) {
    auto* shown = ShowPage<TFoldersPage>(d, 4);
    ASSERT_NE(shown, nullptr);
    auto& page = *shown;
    // The base lists stand in column 58 of the page's grid.
    RECT cell{}, placed{};
    page.GridRect(58, 3, 1, 1, false, cell);
    GetWindowRect(page.Bases[0]->HWnd, &placed);
    // GridRect answers in the page's coordinates and GetWindowRect in the screen's. The rectangle
    // is converted as two points before the left edges are compared.
    MapWindowPoints(nullptr, page.HWnd, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, cell.left);
    const struct {
      int Row;
      const char* Text;
      bool BaseEnabled;
    } cases[] = {
        {3, "PROJECT", true},
        {3, "C:\\LV\\PROJECT", false},
        {1, "C:\\LV\\BLANKS;BLANKS2", true},  // a list may hold relative entries
        {1, "C:\\LV\\BLANKS", false},
        {0, "C:\\LV\\DATA", true},  // the DBF row keeps its base
    };
    for (const auto& c : cases) {
      page.Fields[c.Row]->SetText(ShortStr(c.Text));
      // The text was set by code, so the page is told to work out its enabled lists again before
      // the check.
      page.UpdateControls();
      EXPECT_EQ(IsWindowEnabled(page.Bases[c.Row]->HWnd) != 0, c.BaseEnabled) << c.Text;
    }
    page.Fields[7]->SetText(ShortStr("TOP2"));
    // CB_SETCURSEL sends no change notification. The new base has to be picked up from the list
    // itself when the page is left.
    SendMessageA(page.Bases[7]->HWnd, CB_SETCURSEL, 1, 0);
    LeavePage(d);
    ASSERT_NE(SettingsRecord, nullptr);
    EXPECT_EQ(FolderEntryText(SettingsRecord->Folders.Entries[kFolderTypicalOps]).Str(), "TOP2");
    EXPECT_EQ(SettingsRecord->Folders.Entries[kFolderTypicalOps].Base, 1);
    // Row 3 still holds the absolute text that its last case above put there, so a different order
    // of the cases would change this expectation.
    EXPECT_EQ(FolderEntryText(SettingsRecord->Folders.Entries[kFolderLibraries]).Str(), "C:\\LV\\PROJECT");
  });
  RunSettingsDialog(4, nullptr);
  EXPECT_TRUE(answer.Seen);
}

// Every row's field browses from the folder its base list names.
TEST_F(SettingsEditorPagesTest, FoldersPageFieldsBrowseFromTheirBase) {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  ShortStr database, full;
  GetDatabasePath(database);
  ExpandPath(database, full);
  const std::string here = UpperShort(ShortStr(current)).Str() + "\\";
  const std::string data = UpperShort(full).Str() + (full.Str().back() == '\\' ? "" : "\\");
  DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
    auto* shown = ShowPage<TFoldersPage>(d, 4);
    ASSERT_NE(shown, nullptr);
    auto& page = *shown;
    // Base 1 stands for the database folder and base 0 for the current one. Row 3 is tried with
    // both in turn, which shows that the browse folder follows the list and is not set just once.
    const struct {
      int Row, Base;
      std::string Expected;
    } cases[] = {{0, 1, data}, {3, 0, here}, {3, 1, data}, {7, 1, data}, {1, 0, here}};
    for (const auto& c : cases) {
      ASSERT_NE(page.Fields[c.Row]->Button, nullptr) << c.Row;
      SendMessageA(page.Bases[c.Row]->HWnd, CB_SETCURSEL, c.Base, 0);
      page.UpdateControls();
      EXPECT_EQ(page.Fields[c.Row]->BaseFolder, c.Expected) << c.Row << " " << c.Base;
    }
  });
  RunSettingsDialog(4, nullptr);
  EXPECT_TRUE(answer.Seen);
}

namespace {
// A global counter, because a message box function receives no context of its own. The test sets
// it to zero before use.
int refusals = 0;
// Answers at once without showing a box, so the refusal cannot stop the test to wait for a user.
int WINAPI CountRefusal(HWND, LPCSTR, LPCSTR, UINT) {
  ++refusals;
  return IDOK;
}
}  // namespace

// The "..." of a list row edits the row's folders as lines; the list
// field browses from the folder its base names.
TEST_F(SettingsEditorPagesTest, FoldersPageListButtonsEditTheFoldersAsLines) {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  std::string text, title, base, longText;
  int rows = 0;
  bool focused = false;
  refusals = 0;
  DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
    auto* shown = ShowPage<TFoldersPage>(d, 4);
    ASSERT_NE(shown, nullptr);
    auto& page = *shown;
    auto* archives = dynamic_cast<TFolderListEdit*>(page.Fields[2]);
    ASSERT_NE(archives, nullptr);
    // The plain row 3 must not get the list editor, which is for rows that may hold several
    // folders.
    EXPECT_EQ(dynamic_cast<TFolderListEdit*>(page.Fields[3]), nullptr);
    SendMessageA(page.Bases[2]->HWnd, CB_SETCURSEL, 0, 0);
    page.UpdateControls();
    base = archives->BaseFolder;
    page.Fields[2]->SetText(ShortStr("ARHIV; D:\\OLD"));
    // The second answer is set up while the settings dialog is still running, and it waits for the
    // line editor that the command below opens.
    DialogAnswer list(IDOK, [&](TDialog& l) {
      auto* window = dynamic_cast<TTableWindow*>(static_cast<TSelectDialog&>(l).List);
      auto* view = window ? dynamic_cast<TStringListView*>(window->View) : nullptr;
      ASSERT_NE(view, nullptr);
      rows = view->RowCount();
      SaveDialogPictureIfAsked(l.HWnd, "folder_list_editor.bmp");
      // The field text splits at the semicolon into rows 0 and 1. Row 1, D:\OLD, is deleted, so OK
      // has to bring back ARHIV alone.
      TableViewGoTo(view, 0, 1);
      ExecuteCommand(view, cmDeleteSelection, false);
    });
    // SendMessageA returns only after the line editor has closed, so title, text and focus can be
    // read straight away.
    SendMessageA(page.HWnd, WM_COMMAND, kCmEditArchiveFolders, 0);
    title = list.Title;
    text = page.Fields[2]->GetText().Str();
    focused = GetFocus() == page.Fields[2]->HWnd;
    SaveDialogPictureIfAsked(d.HWnd, "folders_page.bmp");
    // A list past the setting's 255 characters is refused, not cut.
    DialogAnswer longer(IDOK, [&](TDialog& l) {
      auto* window = dynamic_cast<TTableWindow*>(static_cast<TSelectDialog&>(l).List);
      auto* view = window ? dynamic_cast<TStringListView*>(window->View) : nullptr;
      ASSERT_NE(view, nullptr);
      view->StoreLine(1, std::string(255, 'X'));
    });
    const MessageBoxFunction savedBox = BoxFunction;
    // The counter replaces the fixture's box function for this one command only, so that refusals
    // counts nothing else.
    BoxFunction = &CountRefusal;
    SendMessageA(page.HWnd, WM_COMMAND, kCmEditArchiveFolders, 0);
    BoxFunction = savedBox;
    longText = page.Fields[2]->GetText().Str();
  });
  RunSettingsDialog(4, nullptr);
  ASSERT_TRUE(answer.Seen);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(text, "ARHIV");
  EXPECT_TRUE(focused);
  std::string caption = LoadResString(14588).Str();
  // The resource text carries '~' marks that the window title does not show.
  std::erase(caption, '~');
  EXPECT_EQ(title, caption);
  EXPECT_EQ(base, UpperShort(ShortStr(current)).Str() + "\\");
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(longText, "ARHIV");
}

TEST_F(SettingsEditorPagesTest, ColoursPageKeepsEachElementsStyle) {
  DialogAnswer answer(IDCANCEL, [](TDialog& d) {
    auto* shown = ShowPage<TSyntaxColoursPage>(d, 5);
    ASSERT_NE(shown, nullptr);
    auto& page = *shown;
    EXPECT_EQ(SendMessageA(page.Elements->HWnd, LB_GETCOUNT, 0, 0), kSyntaxElements);
    // Numbers (class 3): bold, then a text colour clicked in the chooser.
    SendMessageA(page.Elements->HWnd, LB_SETCURSEL, 2, 0);
    page.UpdateControls();
    page.FontBits->SetData(0x01);
    page.UpdateControls();
    const RECT cell = page.Chooser->CellRect(TPaletteCell{1, 3});
    // The click lands two pixels inside the cell, clear of its edge, in the chooser's own
    // coordinates.
    SendMessageA(page.Chooser->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 2, cell.top + 2));
    EXPECT_EQ(page.DefaultBits->GetData() & 0x01, 0);  // the text colour is no longer the default
    // Another element shows its own style; the first keeps what was set.
    SendMessageA(page.Elements->HWnd, LB_SETCURSEL, 0, 0);
    page.UpdateControls();
    EXPECT_EQ(page.FontBits->GetData(), page.Scheme.Styles[1].Bold ? 0x01 : 0x00);
    // Copied before the page is left, to be compared with what the record's bytes decode to.
    const THighlightStyle numbers = page.Scheme.Styles[3];
    EXPECT_TRUE(numbers.Bold);
    EXPECT_FALSE(numbers.DefaultText);
    EXPECT_EQ(numbers.TextColor, PaletteColor(TPaletteCell{1, 3}));
    LeavePage(d);
    ASSERT_NE(SettingsRecord, nullptr);
    const THighlightScheme stored = SchemeFromBytes(SettingsRecord->SyntaxColours.ColourSet);
    EXPECT_EQ(stored.Styles[3], numbers);
    // The record keeps the list index, not the style number: index 0 was selected last.
    EXPECT_EQ(SettingsRecord->SyntaxColours.ShownElement, 0);
  });
  RunSettingsDialog(5, nullptr);
  EXPECT_TRUE(answer.Seen);
}

TEST_F(SettingsEditorPagesTest, FontDescriptionsNameFaceSizeAndStyle) {
  LOGFONTA font{};
  std::strcpy(font.lfFaceName, "Arial");
  // Sizes are given in tenths of a point, so 100 must read back as 10 in the description.
  font.lfHeight = PointTenthsToScreenHeight(100);
  font.lfWeight = FW_BOLD;
  font.lfItalic = 1;
  LOGFONTA unended = font;
  std::memset(unended.lfFaceName, 'W', sizeof unended.lfFaceName);  // no nul
  // INT_MIN has no positive counterpart in an int. The expected 1610612736 is 2147483648 * 72 /
  // 96, the size in points at 96 dots per inch, so the conversion needs wider arithmetic.
  unended.lfHeight = INT_MIN;
  const std::string bold = LoadResString(15018).Str(), italic = LoadResString(15019).Str();
  const struct {
    int Index;
    const LOGFONTA* Font;
    std::string Text;
  } cases[] = {
      {sfDocs, &font, "Arial, 10, " + bold + ", " + italic},
      {sfDialogs, &font, "Arial, 10, " + bold + ", " + italic},
      {sfChartHdr, &font, "Arial, 10"},  // the chart and report fonts name no style
      {sfTableColon, &unended, std::string(LF_FACESIZE, 'W') + ", 1610612736"},
  };
  for (const auto& c : cases) EXPECT_EQ(FontDescription(c.Index, *c.Font), c.Text) << c.Index;
}

// The system font dialog answered: a size typed in and OK, or Cancel.
struct FontDialogAnswer {
  // The members are static because a hook procedure gets no pointer to an object. A test sets
  // Answer and clears Seen before it installs the hook.
  static inline int Answer = IDOK;
  static inline const char* Size = "20";
  static inline int Seen = 0;
  static inline LRESULT Faces = 0;  // the face list's length
  static inline HHOOK Hook = nullptr;
  // A CBT hook sees windows about to be activated. The font dialog is known by having both a face
  // list, cmb1, and a size list, cmb3; other windows pass through untouched.
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && GetDlgItem(window, cmb3) && GetDlgItem(window, cmb1)) {
      ++Seen;
      Faces = SendDlgItemMessageA(window, cmb1, CB_GETCOUNT, 0, 0);
      const HWND sizes = GetDlgItem(window, cmb3);
      // The start index -1 searches the whole list from its first entry.
      const LRESULT at = SendMessageA(sizes, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(Size));
      SendMessageA(sizes, CB_SETCURSEL, WPARAM(at), 0);
      // Selecting by message notifies nobody, so the dialog is told by hand that its size has
      // changed.
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(cmb3, CBN_SELCHANGE), LPARAM(sizes));
      // Posted and not sent, so that the answer is handled by the dialog's own message loop once
      // its activation is over.
      PostMessageA(window, WM_COMMAND, WPARAM(Answer), 0);
      if (Answer == IDOK) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);  // never left open
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

TEST_F(SettingsEditorPagesTest, FontsPageRunsTheFontDialogOnTheRecord) {
  InitStdFontRecs();
  const LOGFONTA before = StdFontRecs[sfTables];
  // The settings dialog is answered with OK in both cases; only the font dialog's answer differs.
  // The cancelled case runs first, while the record still has its old height.
  const struct {
    int Answer;
    int Height;
  } cases[] = {
      {IDCANCEL, before.lfHeight},
      {IDOK, PointTenthsToScreenHeight(200)},
  };
  for (const auto& c : cases) {
    std::string shown;
    DialogAnswer answer(IDOK, [&](TDialog& d) {
      auto* page = ShowPage<TFontsPage>(d, 8);
      ASSERT_NE(page, nullptr);
      char text[128] = {};
      GetWindowTextA(page->Descriptions[0]->Inner->HWnd, text, sizeof text);
      EXPECT_EQ(std::string(text), FontDescription(sfTables, StdFontRecs[sfTables]));
      SaveDialogPictureIfAsked(d.HWnd, "settings_fonts_page.bmp");
      FontDialogAnswer::Answer = c.Answer;
      FontDialogAnswer::Seen = 0;
      // The hook covers this thread only and stands just around the command, so the activation of
      // the settings dialog itself is not watched.
      FontDialogAnswer::Hook = SetWindowsHookExA(WH_CBT, &FontDialogAnswer::Watch, nullptr, GetCurrentThreadId());
      SendMessageA(page->HWnd, WM_COMMAND, kCmFirstFontButton, 0);
      UnhookWindowsHookEx(FontDialogAnswer::Hook);
      EXPECT_EQ(FontDialogAnswer::Seen, 1);
      GetWindowTextA(page->Descriptions[0]->Inner->HWnd, text, sizeof text);
      shown = text;
    });
    // Only a changed record is stored.
    EXPECT_EQ(RunSettingsDialog(8, nullptr), c.Answer == IDOK);
    ASSERT_TRUE(answer.Seen);
    EXPECT_EQ(StdFontRecs[sfTables].lfHeight, c.Height) << c.Answer;
    // The text read inside the dialog must already describe the font that was stored after it
    // closed.
    EXPECT_EQ(shown, FontDescription(sfTables, StdFontRecs[sfTables]));
  }
  // The font records are global and the fixture does not restore them.
  StdFontRecs[sfTables] = before;
}

// The Docs font's dialog offers fewer faces, fixed-pitch ones, only while
// the editors page asks for them.
TEST_F(SettingsEditorPagesTest, DocsFontDialogOffersFixedPitchFacesOnlyWhenAsked) {
  InitStdFontRecs();
  LRESULT faces[2] = {};
  for (const bool fixed : {false, true}) {
    // Set before the dialog opens, since the editors page is never shown here and the choice must
    // come from the stored option.
    ShellSettings.ProgramOptions.OptionFlags = fixed ? kOptionFixedPitchFonts : 0;
    DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
      auto* page = ShowPage<TFontsPage>(d, 8);
      ASSERT_NE(page, nullptr);
      FontDialogAnswer::Answer = IDCANCEL;
      FontDialogAnswer::Seen = 0;
      FontDialogAnswer::Hook = SetWindowsHookExA(WH_CBT, &FontDialogAnswer::Watch, nullptr, GetCurrentThreadId());
      SendMessageA(page->HWnd, WM_COMMAND, kCmFirstFontButton + 1, 0);  // the Docs row
      UnhookWindowsHookEx(FontDialogAnswer::Hook);
      EXPECT_EQ(FontDialogAnswer::Seen, 1);
      faces[fixed] = FontDialogAnswer::Faces;
    });
    RunSettingsDialog(8, nullptr);
    ASSERT_TRUE(answer.Seen);
  }
  // Without this check an empty face list would satisfy the comparison below.
  EXPECT_GT(faces[true], 0);
  EXPECT_LT(faces[true], faces[false]);
}

}  // namespace
