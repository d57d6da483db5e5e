// The journal-order forms list window, its properties dialog, the kind
// dialogs of the record windows' default forms and the chooser, in a real
// MDI frame under Xvfb; dialogs are answered from inside their modal loops.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "demo_list_fixture.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/account_window_shell.h"
#include "reports/record_window.h"
#include "reports/table_window.h"
#include "reports/zo_form_window.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/mdi_windows.h"
#include "ui/message.h"
#include "ui/select_dialog.h"

namespace {

// The modal box never shows: AnswerBox returns this value at once. SetUp resets it to IDYES and
// Boxes to 0, but LastBoxText and LastBoxStyle keep what the previous box left, so read them only
// after a box has been counted.
int BoxAnswer = IDYES;
int Boxes = 0;
std::string LastBoxText;
UINT LastBoxStyle = 0;
// Stands in for the real message box through BoxFunction. A null text is stored as an empty
// string, because std::string must not be built from a null pointer.
int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT style) {
  ++Boxes;
  LastBoxText = text ? text : "";
  LastBoxStyle = style;
  return BoxAnswer;
}

std::string Ansi(const char* utf8) { return Utf8ToAnsi(utf8); }

// Puts a form straight into the global list without a dialog. The insertion leaves
// ZOFormList.Modified false, and the delete test counts on that when it checks that a refused
// deletion changed nothing.
void AddForm(const std::string& name, uint8_t kind, const std::string& accounts) {
  auto entry = TZOForm::CreateNew(kind);
  entry->Name = ShortStr(name);
  entry->Accounts = ShortStr(accounts);
  ZOFormList.Insert(std::move(entry));
}

// The column comes before the row and both count from 0, so Cell(view, 2, 0) is the third column
// of the first row.
std::string Cell(TTableView* view, int column, int row) { return TableViewShownCellText(view, column, row).Str(); }

// Sends the key to the view's own window, so the test needs no keyboard focus, then handles
// whatever messages the key press posted before the caller looks at the view.
void Key(TTableView* view, WPARAM key) {
  SendMessageA(view->HWnd, WM_KEYDOWN, key, 0);
  PumpMessages();
}

class ZOFormWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale module stays loaded for the whole process, so only the first test loads it.
    static bool localeLoaded = false;
    if (!localeLoaded) {
      LoadLibraryA(LVLOCALE_FILE_NAME);
      InitLocaleModule();
      localeLoaded = true;
    }
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The view settings go to a scratch file that is deleted first, so nothing saved by an earlier
    // run can change what the tests see.
    TTableView::SettingsFile = std::string(folder) + "zoform_test.ini";
    DeleteFileA(TTableView::SettingsFile.c_str());
    saved = BoxFunction;
    BoxFunction = &AnswerBox;
    Boxes = 0;
    BoxAnswer = IDYES;
    // The list is a program-wide object shared by the tests; without this, forms left by one would
    // appear as rows in the next.
    ZOFormList.Clear();
    ZOFormList.Modified = false;
    frame = new TMdiFrameWindow(Ansi("Рамка").c_str(), nullptr);
    frame->X = 0;
    frame->Y = 0;
    frame->W = 900;
    frame->H = 600;
    // A failed assertion here skips the test body, but TearDown still runs.
    ASSERT_TRUE(frame->CreateHandle());
    ShowWindow(frame->HWnd, SW_SHOW);
  }
  void TearDown() override {
    // The frame goes first, while the list, the box replacement and the settings path are still in
    // place for its child windows. The settings file is deleted only afterwards.
    DisposeObject(frame);
    BoxFunction = saved;
    ZOFormList.Clear();
    ZOFormList.Modified = false;
    DeleteFileA(TTableView::SettingsFile.c_str());
    TTableView::SettingsFile.clear();
  }
  // Shows the forms that are in ZOFormList at this moment, so tests add theirs before calling it.
  // The result is null if the window was not made or its view has another type; callers assert on
  // that before using it.
  TZOFormTable* OpenList() {
    TTableWindow* window = MakeZOFormListWindow(frame->ClientWnd);
    if (!window) return nullptr;
    MoveWindow(window->HWnd, 0, 0, 700, 300, TRUE);
    PumpMessages();
    return dynamic_cast<TZOFormTable*>(window->View);
  }
  // Pictures are taken only when LV_SCREENSHOT_DIR names a folder; otherwise this returns before
  // touching the window, so a normal run is unaffected.
  void Save(HWND window, const char* name) {
    const char* folder = std::getenv("LV_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    // A dialog is asked while it is being activated, before it shows.
    ShowWindow(window, SW_SHOWNA);
    // Raised above other windows so that nothing covers it in the picture, but not moved, resized
    // or activated, since activation could disturb the dialog being answered.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    SaveWindowPicture(window, std::string(folder) + "/" + name + ".bmp");
  }
  bool Run(TTableView* view, uint16_t command) { return ExecuteCommand(view, command, false); }

  MessageBoxFunction saved = nullptr;
  TMdiFrameWindow* frame = nullptr;
};

TEST_F(ZOFormWindows, EmptyListMakesANewFormOfKindZero) {
  TZOFormTable* view = OpenList();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->RowCount(), 0);
  EXPECT_EQ(view->GetTitle(), LoadResString(14490));
  // The answer has to exist before the command runs: Run does not return until the modal dialog
  // closes, so the checks and the typing happen in this callback, from inside the dialog's loop.
  DialogAnswer answer(IDOK, [&](TDialog& dialog) {
    auto& form = dynamic_cast<TZOFormDialog&>(dialog);
    // Starts at a value the check would refuse, so a transfer that writes nothing is caught
    // instead of passing as kind 0.
    uint16_t kind = 9;
    form.Kind->TransferData(&kind, tdGetData);
    EXPECT_EQ(kind, 0);
    form.Name->SetText(ShortStr(Ansi("Касса за год")));
    form.Accounts->SetText(ShortStr("50"));
    Save(dialog.HWnd, "zoform-properties");
  });
  EXPECT_TRUE(Run(view, cmNewRow));
  EXPECT_TRUE(answer.Seen);
  EXPECT_EQ(answer.Title, LoadResString(14492).Str());
  EXPECT_EQ(answer.HelpContext, kZOFormDialogHelp);
  ASSERT_EQ(ZOFormList.Count(), 1);
  const TZOForm& made = *ZOFormList.At(0);
  EXPECT_EQ(made.Name.Str(), Ansi("Касса за год"));
  EXPECT_EQ(made.Kind, 0);
  EXPECT_EQ(made.Accounts, "50");
  // 0x0C is 0x04 | 0x08: a new form starts with the third and fourth boxes ticked, and nothing in
  // the callback changed them.
  EXPECT_EQ(made.Options, 0x0C);
  EXPECT_TRUE(ZOFormList.Modified);
  // The list hears the program-wide notice and shows the new kind.
  uint16_t notice = cmZOFormsChanged;
  // DoCommand takes the command by reference, and a handler that uses it up sets it to 0. This
  // notice has to survive, or the other open lists would never reload.
  view->DoCommand(notice);
  EXPECT_NE(notice, 0) << "the notice stays for the other lists";
  ASSERT_EQ(view->RowCount(), 1);
  EXPECT_EQ(Cell(view, 0, 0), LoadResString(14516).Str());
}

TEST_F(ZOFormWindows, KindsThenFormsSortedByNameWithEqualNames) {
  AddForm("B", 0, "51");
  AddForm("A", 0, "50");
  AddForm(Ansi("Книга"), 3, "01;02");
  AddForm("A", 0, "52");
  TZOFormTable* view = OpenList();
  ASSERT_NE(view, nullptr);
  // Four forms but only two kinds in use, 0 and 3, so the first level has two rows; kinds without
  // forms get none.
  ASSERT_EQ(view->RowCount(), 2);
  EXPECT_EQ(Cell(view, 0, 0), LoadResString(14516).Str());
  EXPECT_EQ(Cell(view, 0, 1), LoadResString(14518).Str());
  EXPECT_TRUE(view->IsFolderRow(0));
  EXPECT_FALSE(Run(view, cmEditRow)) << "no properties at the kind level";
  Key(view, VK_RETURN);
  ASSERT_EQ(TableViewLevel(view), 1);
  EXPECT_EQ(view->GetTitle().Str(), LoadResString(14490).Str() + " / " + LoadResString(14516).Str());
  ASSERT_EQ(view->RowCount(), 3);
  EXPECT_EQ(Cell(view, 0, 0), "A");
  EXPECT_EQ(Cell(view, 0, 1), "A");
  EXPECT_EQ(Cell(view, 0, 2), "B");
  EXPECT_EQ(Cell(view, 1, 2), ZOFormPeriodKindName(4).Str());
  EXPECT_EQ(Cell(view, 2, 2), "51");
  Save(frame->HWnd, "zoform-list");

  // Renaming "B" to "0" keeps its place in the list; the rows sort again.
  TableViewGoTo(view, 0, 2);
  // Rows are sorted and list positions are not: "B" was added first but stands on row 2. The index
  // is taken before the rename so that the same entry can be found again afterwards.
  const int index = view->CurrentEntryIndex();
  ASSERT_EQ(ZOFormList.At(index)->Name, "B");
  DialogAnswer rename(IDOK, [](TDialog& dialog) { dynamic_cast<TZOFormDialog&>(dialog).Name->SetText(ShortStr("0")); });
  EXPECT_TRUE(Run(view, cmEditRow));
  PumpMessages();
  EXPECT_EQ(ZOFormList.At(index)->Name, "0");
  // "0" sorts before "A", so after the reload the form moves from row 2 to row 0 and its accounts
  // "51" move with it.
  TableViewReload(view);
  EXPECT_EQ(Cell(view, 0, 0), "0");
  EXPECT_EQ(Cell(view, 2, 0), "51");

  // Escape returns to the kinds.
  Key(view, VK_ESCAPE);
  EXPECT_EQ(TableViewLevel(view), 0);
}

TEST_F(ZOFormWindows, DeleteAsksAtFormsAndRefusesAtKinds) {
  AddForm("A", 1, "10");
  AddForm("B", 1, "41");
  TZOFormTable* view = OpenList();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->CommandEnabled(cmDeleteSelection));
  // The command is disabled at the kind level, but a direct DoCommand still reaches the handler,
  // which must explain itself in a box and remove nothing.
  uint16_t command = cmDeleteSelection;
  view->DoCommand(command);
  EXPECT_EQ(Boxes, 1);
  EXPECT_EQ(LastBoxText, LoadResString(14495).Str());
  EXPECT_EQ(ZOFormList.Count(), 2);

  Key(view, VK_RETURN);
  ASSERT_EQ(TableViewLevel(view), 1);
  TableViewGoTo(view, 0, 1);
  BoxAnswer = IDNO;
  EXPECT_TRUE(Run(view, cmDeleteSelection));
  // A search with rfind from position 0 can match only at the very start, so this is a prefix
  // test; the rest of the text is left open.
  EXPECT_EQ(LastBoxText.rfind(LoadResString(14494).Str(), 0), 0u) << LastBoxText;
  EXPECT_EQ(LastBoxStyle & MB_DEFMASK, UINT(MB_DEFBUTTON2)) << "Enter keeps the form";
  EXPECT_EQ(ZOFormList.Count(), 2) << "no keeps the form";
  EXPECT_FALSE(ZOFormList.Modified);
  BoxAnswer = IDYES;
  // The row is not chosen again: after the refusal the cursor must still be on "B", so the second
  // attempt deletes that form and leaves "A".
  EXPECT_TRUE(Run(view, cmDeleteSelection));
  ASSERT_EQ(ZOFormList.Count(), 1);
  EXPECT_EQ(ZOFormList.At(0)->Name, "A");
  EXPECT_TRUE(ZOFormList.Modified);
  EXPECT_EQ(view->RowCount(), 1);
}

// The boxes' dependencies and the breakdown choice; bits no dialog edits
// pass through.
TEST_F(ZOFormWindows, PropertiesDialogEnablingAndOptions) {
  AddForm("A", 2, "60");
  // The low four bits belong to the four check boxes. 0x4000 has no control in the dialog and is
  // there to show that OK does not lose it.
  ZOFormList.At(0)->Options = 0x4000 | 0x0F;
  TZOFormTable* view = OpenList();
  ASSERT_NE(view, nullptr);
  Key(view, VK_RETURN);
  DialogAnswer answer(IDOK, [](TDialog& dialog) {
    auto& form = dynamic_cast<TZOFormDialog&>(dialog);
    EXPECT_EQ(form.Boxes->GetData(), 0x0F);
    EXPECT_TRUE(IsWindowEnabled(form.Boxes->ItemHandle(1)));
    EXPECT_TRUE(IsWindowEnabled(form.Period->HWnd));
    // Unticking 0x01 clears and disables 0x02; 0x04 the same for 0x08.
    SendMessageA(form.Boxes->ItemHandle(0), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Boxes->GetData(), 0x0C);
    EXPECT_FALSE(IsWindowEnabled(form.Boxes->ItemHandle(1)));
    SendMessageA(form.Boxes->ItemHandle(2), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Boxes->GetData(), 0x00);
    EXPECT_FALSE(IsWindowEnabled(form.Boxes->ItemHandle(3)));
    // Ticking the third box again enables the fourth but does not restore its tick, so the boxes
    // now hold 0x04 and not 0x0C.
    SendMessageA(form.Boxes->ItemHandle(2), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(form.Boxes->ItemHandle(3)));
    // No breakdown disables the period kind.
    SendMessageA(form.Breakdown->HWnd, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL changes the choice without notifying the parent, so the notification a user's
    // click would cause is sent by hand; the dialog reacts to that, not to the new selection
    // itself.
    SendMessageA(dialog.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(form.Breakdown->HWnd), CBN_SELCHANGE),
                 LPARAM(form.Breakdown->HWnd));
    EXPECT_FALSE(IsWindowEnabled(form.Period->HWnd));
    uint16_t level = 7;
    form.Level2->TransferData(&level, tdSetData);
  });
  EXPECT_TRUE(Run(view, cmOpenRow)) << "Enter on a form opens its properties";
  ASSERT_TRUE(answer.Seen);
  const TZOForm& edited = *ZOFormList.At(0);
  // 0x4000 came through untouched, 0x1000 records the choice of no breakdown, and 0x04 is the only
  // box still ticked.
  EXPECT_EQ(edited.Options, 0x4000 | 0x1000 | 0x04);
  EXPECT_EQ(edited.Level2, 7);
  EXPECT_EQ(edited.Kind, 2);
}

TEST_F(ZOFormWindows, KindDialogsResetWhatTheirKindFixes) {
  // The three flags tell which fields the dialog of that kind has. A field that is absent has a
  // null pointer in the dialog object, which is why the callback tests pointers before using them.
  struct Case {
    int Kind;
    bool Accounts, Period, Level2;
    int16_t HelpContext;
  } cases[] = {{0, true, true, false, 606}, {1, true, true, false, 607}, {2, true, true, false, 605},
               {3, true, false, true, 608}, {4, false, false, false, 604}};
  TZOFormTable* view = OpenList();
  ASSERT_NE(view, nullptr);
  TWindowBase* parent = WindowObjectFromHandle(TableViewFrame(view));
  for (const Case& c : cases) {
    // A local copy that is never put into ZOFormList: EditObjectByKind works on the object it is
    // given. The old name, accounts and level below are there to be visibly replaced.
    TZOForm entry = *TZOForm::CreateNew(uint8_t(c.Kind));
    entry.Name = ShortStr("OLD");
    entry.Accounts = ShortStr("OLD");
    entry.Level2 = 5;
    entry.Options = 0x2000;
    DialogAnswer answer(IDOK, [&](TDialog& dialog) {
      auto& form = dynamic_cast<TZOFormDialog&>(dialog);
      EXPECT_EQ(form.Name, nullptr);
      EXPECT_EQ(form.Accounts != nullptr, c.Accounts) << c.Kind;
      EXPECT_EQ(form.Period != nullptr, c.Period) << c.Kind;
      EXPECT_EQ(form.Level2 != nullptr, c.Level2) << c.Kind;
      if (form.Accounts) form.Accounts->SetText(ShortStr("50;51"));
      form.Boxes->SetData(0x21);
      uint16_t level = 3;
      form.Level1->TransferData(&level, tdSetData);
      if (form.Level2) form.Level2->TransferData(&level, tdSetData);
      if (c.Kind == 3) Save(dialog.HWnd, "zoform-kind3");
    });
    ASSERT_TRUE(EditObjectByKind(parent, &entry, c.Kind, false)) << c.Kind;
    EXPECT_EQ(answer.HelpContext, c.HelpContext);
    EXPECT_EQ(answer.Title, LoadResString(ZOFormDefaultNameId(c.Kind)).Str());
    EXPECT_EQ(entry.Name, LoadResString(ZOFormDefaultNameId(c.Kind))) << c.Kind;
    EXPECT_EQ(entry.Kind, c.Kind);
    EXPECT_EQ(entry.Level1, 3);
    // Kind 4 has no accounts field, so its old accounts must be emptied rather than kept.
    EXPECT_EQ(entry.Accounts.Str(), c.Kind == 4 ? "" : "50;51");
    // Kinds 0 to 2 have no Level2 field and the old 5 becomes 10. Kind 3 takes the 3 set in its
    // field. Kind 4 has no field either, yet ends with 3, the same value as its Level1.
    const int16_t level2 = c.Kind <= 2 ? 10 : 3;
    EXPECT_EQ(entry.Level2, level2) << c.Kind;
    // Kinds 3 and 4 have no period field and get the no-breakdown bit, so kind 3 ends with 0x2000
    // | 0x21 | 0x1000 = 0x3021, while kind 0 ends with 0x2021.
    const uint16_t breakdown = c.Kind >= 3 ? 0x1000 : 0;
    EXPECT_EQ(entry.Options, 0x2000 | 0x21 | breakdown) << c.Kind;
  }
  TZOForm entry;
  // A null object and a kind past 4 are both refused. No DialogAnswer is alive here, so the
  // refusal has to come before a dialog opens.
  EXPECT_FALSE(EditObjectByKind(frame, nullptr, 0, false));
  EXPECT_FALSE(EditObjectByKind(frame, &entry, 5, false));
  // Cancel changes nothing; fixed accounts cannot be edited.
  entry.Name = ShortStr("KEEP");
  entry.Accounts = ShortStr("60");
  DialogAnswer cancel(IDCANCEL, [](TDialog& dialog) {
    auto& form = dynamic_cast<TZOFormDialog&>(dialog);
    EXPECT_FALSE(IsWindowEnabled(form.Accounts->HWnd));
    EXPECT_EQ(form.Accounts->GetText(), "60");
  });
  // The last argument fixes the accounts: the field shows "60" but is disabled.
  EXPECT_FALSE(EditObjectByKind(frame, &entry, 1, true));
  EXPECT_TRUE(cancel.Seen);
  EXPECT_EQ(entry.Name, "KEEP");
}

TEST_F(ZOFormWindows, ChooserAnswersTheChosenFormsIndex) {
  AddForm("B", 0, "51");
  AddForm("A", 0, "50");
  AddForm("A", 1, "10");
  DialogAnswer answer(IDOK, [&](TDialog& dialog) {
    auto& chooser = dynamic_cast<TSelectDialog&>(dialog);
    auto* list = dynamic_cast<TTableWindow*>(chooser.List);
    // An assertion inside the callback leaves only the callback; the test itself goes on, so the
    // chosen index is checked again below.
    ASSERT_NE(list, nullptr);
    auto* view = dynamic_cast<TZOFormTable*>(list->View);
    ASSERT_NE(view, nullptr);
    TableViewGoTo(view, 0, 0);
    Key(view, VK_RETURN);
    ASSERT_EQ(TableViewLevel(view), 1);
    ASSERT_EQ(view->RowCount(), 2);
    // In the chooser the first column joins name and accounts into one caption, unlike the list
    // window, where it holds the name alone.
    EXPECT_EQ(Cell(view, 0, 1), ZOFormCaption(ShortStr("B"), ShortStr("51")).Str());
    TableViewGoTo(view, 0, 1);
    Save(dialog.HWnd, "zoform-chooser");
  });
  const int chosen = RunZOFormChooser();
  EXPECT_TRUE(answer.Seen);
  EXPECT_EQ(answer.Title, LoadResString(14490).Str());
  ASSERT_GE(chosen, 0);
  // "B" was picked on row 1 of its kind but was added first, so the answer has to be a position in
  // ZOFormList and not a row number.
  EXPECT_EQ(ZOFormList.At(chosen)->Name, "B");

  // OK among the kinds chooses nothing.
  DialogAnswer atKinds(IDOK, nullptr);
  // With no callback OK is given at once, while the current row is still a kind and not a form,
  // hence -1.
  EXPECT_EQ(RunZOFormChooser(), -1);
}

}  // namespace

namespace {
// Kept outside the test because the beep replacement is a lambda without captures and can reach
// only objects like this one.
int ZOBeeps = 0;
}  // namespace

// OK in the properties dialog of a form that another list deleted meanwhile
// keeps the dialog open with what was typed (a beep says why) instead of
// closing it and dropping the values.
TEST_F(ZOFormWindows, AFormGoneWhileItsDialogRunsKeepsTheDialogOpen) {
  AddForm("A", 1, "10");
  TZOFormTable* view = OpenList();
  ASSERT_NE(view, nullptr);
  Key(view, VK_RETURN);
  ASSERT_EQ(TableViewLevel(view), 1);
  ZOBeeps = 0;
  BeepFunction = [](UINT) { ++ZOBeeps; };
  bool openAfterOk = false;
  // The callback itself tries OK, which must be refused. The IDCANCEL given here then closes the
  // dialog that stayed open, so Run can return.
  DialogAnswer answer(IDCANCEL, [&](TDialog& dialog) {
    auto& form = dynamic_cast<TZOFormDialog&>(dialog);
    form.Name->SetText(ShortStr("typed"));
    // Removes the form behind the dialog's back, the way a second list window would, and reloads
    // the view so that its rows no longer refer to it.
    ZOFormList.Remove(0);
    TableViewReload(view);
    form.EndModal(IDOK);
    // Exactly one beep and the typed name still in the field mean that EndModal(IDOK) was turned
    // down. The result is kept in a variable and checked after the dialog has closed.
    openAfterOk = ZOBeeps == 1 && form.Name->GetText() == ShortStr("typed");
  });
  Run(view, cmEditRow);
  BeepFunction = nullptr;
  EXPECT_TRUE(answer.Seen);
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(ZOFormList.Count(), 0);
}

// A caption the legal-reference system knows enables 50016, which opens it.
TEST_F(ZOFormWindows, ALegalReferenceInTheCaptionOpens) {
  // Static, so the replacement functions below can use it without capturing; it therefore outlives
  // the test and is emptied at the start.
  static std::vector<std::string> opened;
  opened.clear();
  // The shell is a global set of functions, so the whole of it is copied here and put back at the
  // end for the tests that follow.
  const TAccountWindowShell savedShell = AccountWindowShell;
  AccountWindowShell.LegalRefPresent = [](const ShortStr&) { return true; };
  AccountWindowShell.LegalRefOpen = [](const ShortStr& caption) { opened.push_back(caption.Str()); };
  TZOFormTable* view = OpenList();
  ASSERT_NE(view, nullptr);
  TableViewReload(view);
  EXPECT_TRUE(view->CommandEnabled(cmRecordWindowLegalRef));
  EXPECT_TRUE(Run(view, cmRecordWindowLegalRef));
  EXPECT_EQ(opened.size(), 1u);
  AccountWindowShell = savedShell;
}
