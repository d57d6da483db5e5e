// Dialogs: built dialogs on the grid (sizes, automatic ids, the button bar,
// captions), the modal run of the demo dialog with every control kind
// (filling, refusing invalid contents, OK and Escape, the transfer record),
// Enter moving to the next field, standard buttons and help, read-only
// colours, results of derived handlers and the quit message.
#include <gtest/gtest.h>

#include <cstring>

#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "dialog_fixtures.h"
#include "ui/application_base.h"

namespace {

// Checks dialogs built in code, both in their laid-out state before a window exists and while they
// run in Execute or RunModal. The modal tests queue steps that run inside the dialog's own loop.
// Most expectations follow after that loop has returned, so the steps store what they see in
// locals captured by reference. This fixture sets the process-wide options, help callbacks and key
// table that the dialogs read, and DemoDialog and ThreeFields add ready-made dialogs to it. A step
// list needs something in it that ends the dialog, or the modal call does not return.
class Dialogs : public ::testing::Test {
 protected:
  // Every test starts with Enter moving the focus and with fields checked when they lose it; a
  // test that needs another setting overrides it in its body.
  void SetUp() override {
    // The button captions come from the locale module, as in the program.
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
    // Read before the next line overwrites the flags, so that TearDown can put the earlier value
    // back.
    savedOptions = InterfaceOptionFlags();
    InterfaceOptionFlags() = ioEnterMovesFocus;
    ValidateOnFocusLoss = true;
  }
  // Runs after a failed ASSERT too, so the shared state is reset even when a test body returns
  // early.
  void TearDown() override {
    InterfaceOptionFlags() = savedOptions;
    // Drops the callbacks a test installed, so that later dialogs do not call into its counters.
    DialogHelp = DialogHelpServices{};
    // Zero for every key means up and untoggled. SetKeyboardState changes the table of this
    // thread, and a Shift left down there would alter how later tests see Enter.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
  }
  uint8_t savedOptions = 0;
};

// Height of one grid line, one and a half character heights. The multiplication comes first: a
// CharHeight of 13 gives 156 / 8 = 19, while 12 / 8 on its own would truncate to 1.
int Pitch(const TDialog& d) { return d.CharHeight * 12 / 8; }

// The expected size counts only the left and top margins; nothing is added on the right or at the
// bottom while the dialog is empty.
TEST_F(Dialogs, EmptyBuiltDialogIsThirtyCharactersByFiveLines) {
  auto* d = TDialog::CreateBuiltDefault(nullptr, "x", bkNone);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ClientWidth, d->LeftMargin + 30 * d->CharWidth);
  EXPECT_EQ(d->ClientHeight, d->TopMargin + 5 * Pitch(*d));
  // A wider control grows the width to its right edge and a half character.
  auto* edit = new TEditControl(d, kAutoControlId, "", 10, 10, 60 * d->CharWidth, 20, 10, false);
  d->AddControlEx(edit, nullptr, false, 0, false);
  // The control's right edge plus one and a half characters, the half rounded down. With a
  // CharWidth of 7 that is 10 + 420 + 7 + 3 = 440.
  EXPECT_EQ(d->ClientWidth, 10 + 60 * d->CharWidth + d->CharWidth + d->CharWidth / 2);
  DisposeObject(d);
}

// A caption's label draws its id from the same counter as the controls, right after the control it
// belongs to. The first edit therefore gets 301, its label 302 and the second edit 303.
TEST_F(Dialogs, AutomaticIdsStartAt301AndTheFirstControlTakesTheFocus) {
  ScriptedDialog* d = TDialog::CreateBuilt<ScriptedDialog>(nullptr, 30, 3, "ids", bkBottom);
  ASSERT_NE(d, nullptr);
  auto* first = new TEditControl(d, kAutoControlId, "", 10, 10, 100, 20, 10, false);
  auto* second = new TEditControl(d, kAutoControlId, "", 10, 40, 100, 20, 10, false);
  d->AddControl(first, Cp1251("~Первое").c_str());
  d->AddControl(second, nullptr);
  EXPECT_EQ(first->Id(), 301u);
  ASSERT_NE(first->Label, nullptr);
  EXPECT_EQ(first->Label->Id(), 302u);
  EXPECT_EQ(second->Id(), 303u);
  // The edit is the first focus target, not its label.
  EXPECT_EQ(d->FirstFocusId, 301);
  d->AddStandardButtons(sbOk);
  bool firstFocused = false;
  // Focus can only be checked once the dialog is shown, hence a step; it then ends the loop
  // itself, and its code comes back from Execute.
  d->Steps = {[&](ScriptedDialog& self) {
    firstFocused = GetFocus() == first->HWnd;
    self.EndModal(IDCANCEL);
  }};
  EXPECT_EQ(d->Execute(), IDCANCEL);
  EXPECT_TRUE(firstFocused);
  DisposeObject(d);
}

TEST_F(Dialogs, FourthButtonKeepsTheBottomRowCentred) {
  auto* d = TDialog::CreateBuilt(nullptr, 60, 4, "bar", bkBottom);
  ASSERT_NE(d, nullptr);
  TDialogButton* b[4] = {};
  for (int i = 0; i < 3; ++i) b[i] = d->AddBarButton("b", uint16_t(200 + i), 0);
  // Positions are copied because adding the fourth button moves the three already placed.
  int before[3] = {b[0]->X, b[1]->X, b[2]->X};
  int rowLeft = b[0]->X, rowRight = b[2]->X + b[2]->W;
  // The centre may be off by up to one character width.
  EXPECT_NEAR((rowLeft + rowRight) / 2, d->ClientWidth / 2, d->CharWidth);
  b[3] = d->AddBarButton("b", 203, 0);
  int shift = b[0]->X - before[0];
  EXPECT_LT(shift, 0);
  // The older buttons move left as one block, so the gaps between them stay as they were.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i]->X - before[i], shift) << i;
  EXPECT_EQ(b[3]->X, b[2]->X + b[2]->W + d->CharWidth);
  EXPECT_NEAR((b[0]->X + b[3]->X + b[3]->W) / 2, d->ClientWidth / 2, d->CharWidth);
  for (auto* button : b) EXPECT_EQ(button->Y, b[0]->Y);
  DisposeObject(d);
}

// In a right-hand bar the buttons share one X and are stacked downwards, with half a character
// height above each.
TEST_F(Dialogs, RightBarStacksButtonsAndComboGrowsOnlyByOneLine) {
  auto* d = TDialog::CreateBuilt(nullptr, 20, 2, "right", bkRight);
  ASSERT_NE(d, nullptr);
  auto* first = d->AddBarButton("a", 10, 0);
  auto* second = d->AddBarButton("b", 11, 0);
  EXPECT_EQ(first->X, second->X);
  EXPECT_EQ(first->Y, d->CharHeight / 2);
  EXPECT_EQ(second->Y, first->Y + first->H + d->CharHeight / 2);
  // A combo box whose height holds its list counts only one character.
  class Combo : public TControl {
   public:
    using TControl::TControl;
    // The window class name is what marks this control as a combo box; the height of 400 passed
    // below includes the drop-down list.
    const char* ClassName() override { return "ComboBox"; }
  };
  int height = d->ClientHeight;
  auto* combo = new Combo(d, kAutoControlId, "", 10, height - 10, 50, 400);
  d->AddControlEx(combo, nullptr, false, 0, false);
  // Counted as one character high plus half a character of margin. With a client height of 60 and
  // a CharHeight of 16 that is 8 + 50 + 16 = 74, far less than the full 400 would need. The max
  // covers a font so small that no growth is needed.
  EXPECT_EQ(d->ClientHeight, std::max(height, d->CharHeight / 2 + height - 10 + d->CharHeight));
  DisposeObject(d);
}

TEST_F(Dialogs, StandardButtonsComeInMaskOrderWithLocaleCaptions) {
  auto* d = TDialog::CreateBuilt(nullptr, 40, 2, "std", bkBottom);
  ASSERT_NE(d, nullptr);
  // The bits are named in reverse on purpose: the order of the buttons must not depend on how the
  // mask is written.
  ASSERT_TRUE(d->AddStandardButtons(sbHelp | sbCancel | sbOk));
  ASSERT_EQ(d->ButtonList->Count, 3);
  auto* ok = static_cast<TDialogButton*>(d->ButtonList->ItemAt(0));
  auto* cancel = static_cast<TDialogButton*>(d->ButtonList->ItemAt(1));
  auto* help = static_cast<TDialogButton*>(d->ButtonList->ItemAt(2));
  EXPECT_EQ(ok->Command, IDOK);
  EXPECT_TRUE(ok->IsDefault);
  EXPECT_EQ(ok->Id(), 1u);
  EXPECT_EQ(cancel->Command, IDCANCEL);
  EXPECT_FALSE(cancel->IsDefault);
  EXPECT_EQ(help->Command, kCmDialogHelp);
  EXPECT_EQ(ok->Title, LoadResString(12130).Str());
  EXPECT_EQ(cancel->Title, Cp1251("Отмена"));
  EXPECT_LT(ok->X, cancel->X);
  EXPECT_LT(cancel->X, help->X);

  // Help: the contents without a help context, the topic with one.
  static int contents = 0, topic = 0;
  // Statics can be used by lambdas without captures. They keep their values when the test is
  // repeated in one process, so they are reset here.
  contents = topic = 0;
  DialogHelp.ShowContents = [] { ++contents; };
  DialogHelp.ShowTopic = [](int16_t id) { topic = id; };
  ASSERT_TRUE(d->CreateHandle());
  // Shaped like the notification a real button sends: command and BN_CLICKED in wParam, the
  // button's handle in lParam. No modal loop is needed, as the message is sent straight to the
  // window.
  SendMessageA(d->HWnd, WM_COMMAND, MAKEWPARAM(kCmDialogHelp, BN_CLICKED), reinterpret_cast<LPARAM>(help->HWnd));
  EXPECT_EQ(contents, 1);
  d->HelpContext = 77;
  SendMessageA(d->HWnd, WM_COMMAND, MAKEWPARAM(kCmDialogHelp, BN_CLICKED), reinterpret_cast<LPARAM>(help->HWnd));
  EXPECT_EQ(topic, 77);
  int16_t asked = 0;
  // The context is answered twice, as the return value and through the pointer in lParam, and both
  // must agree.
  EXPECT_EQ(SendMessageA(d->HWnd, kMsgHelpContext, 0, reinterpret_cast<LPARAM>(&asked)), 77);
  EXPECT_EQ(asked, 77);
  DisposeObject(d);
}

TEST_F(Dialogs, ReadOnlyEditIsLightGreyUnlessDisabled) {
  auto* d = TDialog::CreateBuiltDefault(nullptr, "ro", bkNone);
  ASSERT_NE(d, nullptr);
  auto* readOnly = new TEditControl(d, kAutoControlId, "a", 10, 10, 80, 20, 10, false);
  // Styles are changed before CreateHandle, so that the windows are created with them.
  readOnly->Style |= ES_READONLY;
  auto* disabled = new TEditControl(d, kAutoControlId, "b", 10, 40, 80, 20, 10, false);
  disabled->Style |= ES_READONLY | WS_DISABLED;
  d->AddControl(readOnly, nullptr);
  d->AddControl(disabled, nullptr);
  ASSERT_TRUE(d->CreateHandle());
  HDC dc = GetDC(d->HWnd);
  // A colour no handler would choose by chance, so that the grey found afterwards must have been
  // set by the dialog.
  SetBkColor(dc, RGB(1, 2, 3));
  // Windows sends WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT, for edits that are read-only or
  // disabled, so the dialog has to tell the two apart by the control's handle.
  LRESULT brush = SendMessageA(d->HWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(readOnly->HWnd));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(d->ReadOnlyBrush));
  EXPECT_EQ(GetBkColor(dc), RGB(220, 220, 220));
  SetBkColor(dc, RGB(1, 2, 3));
  brush = SendMessageA(d->HWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(disabled->HWnd));
  EXPECT_NE(brush, reinterpret_cast<LRESULT>(d->ReadOnlyBrush));
  ReleaseDC(d->HWnd, dc);
  DisposeObject(d);
}

// ---- the demo dialog, run modally -----------------------------------------------

class DemoDialog : public Dialogs {
 protected:
  // Builder has to be set before Build runs, because BuildControls calls it; that is why the
  // object is made with new here. The starting size of 30 by 2 is smaller than the demo controls
  // need, so the dialog grows as they are added.
  ScriptedDialog* Make() {
    auto* d = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 30, 2, Cp1251("Операция").c_str(), bkBottom);
    d->Builder = [this](ScriptedDialog& self) { return BuildDemoDialog(self, c, &errors); };
    if (!d->Build()) DisposeObject(d);
    return d;
  }
  // Filled by Builder during Make; the pointers are for use only while the dialog exists.
  DemoControls c;
  // Counts the validator's Error calls; its address is handed to the Amount field's
  // NumberValidator.
  int errors = 0;
};

// Takes one record through the whole cycle: shown in the controls, refused twice while Amount is
// invalid, then corrected and read back by the second OK.
TEST_F(DemoDialog, FilledRefusedWhileInvalidAndReadBackOnOk) {
  ScriptedDialog* d = Make();
  ASSERT_NE(d, nullptr);
  DemoRecord record{};
  std::strcpy(record.Name, Cp1251("Исходное").c_str());
  std::strcpy(record.Code, "41.1");
  // The upper limit of the scroll bar; the lower limit and position stay 0 from the
  // initialisation.
  record.Share[1] = 100;
  // The dialog works on this record itself, so it must outlive Execute.
  d->TransferBuffer = &record;
  std::string shownName;
  bool tabKeptFocus = false, okKeptFocus = false;
  bool openAfterOk = false;
  int errorsAfterTab = 0, errorsAfterOk = 0;
  d->Steps = {
      [&](ScriptedDialog&) {
        // Already holds the record's text, which shows that the transfer into the controls happens
        // before the first step.
        shownName = WindowText(c.Name->HWnd);
        SetWindowTextA(c.Name->HWnd, Cp1251("Склад").c_str());
        SetFocus(c.Amount->HWnd);
        // Three digits pass IsValidInput while typing, but IsValid refuses 250 as a complete
        // value.
        TypeChars(c.Amount->HWnd, "250");  // typed, but above 100
        PostKey(VK_TAB);
      },
      [&](ScriptedDialog&) {
        // Looked at one step later, because the posted Tab is handled only after the previous step
        // has returned.
        tabKeptFocus = GetFocus() == c.Amount->HWnd;
        errorsAfterTab = errors;
        // A click on OK: the button takes the focus, then the dialog checks.
        SendMessageA(GetDlgItem(d->HWnd, IDOK), BM_CLICK, 0, 0);
      },
      [&](ScriptedDialog& self) {
        openAfterOk = IsWindow(self.HWnd) != FALSE;
        okKeptFocus = GetFocus() == c.Amount->HWnd;
        errorsAfterOk = errors;
        SetWindowTextA(c.Amount->HWnd, "75");
        SetWindowTextA(c.Memo->HWnd, "line 1\r\nline 2");
        SendMessageA(c.Counted->HWnd, BM_CLICK, 0, 0);
        SendMessageA(c.Expense->HWnd, BM_CLICK, 0, 0);
        c.Share->SetPosition(30);
        SendMessageA(GetDlgItem(self.HWnd, IDOK), BM_CLICK, 0, 0);
      },
  };
  EXPECT_EQ(d->Execute(), IDOK);
  EXPECT_EQ(shownName, Cp1251("Исходное"));
  EXPECT_TRUE(tabKeptFocus);
  EXPECT_EQ(errorsAfterTab, 1);   // Tab was refused with the error
  EXPECT_TRUE(openAfterOk);       // OK was refused ...
  EXPECT_EQ(errorsAfterOk, 2);    // ... with the error shown again
  EXPECT_TRUE(okKeptFocus);
  EXPECT_EQ(std::string(record.Name), Cp1251("Склад"));
  EXPECT_STREQ(record.Amount, "75");
  EXPECT_STREQ(record.Code, "41.1");
  EXPECT_STREQ(record.Memo, "line 1\r\nline 2");
  EXPECT_EQ(record.Counted, 1);
  EXPECT_EQ(record.Income, 0);
  EXPECT_EQ(record.Expense, 1);
  // The limits come back unchanged beside the new position.
  EXPECT_EQ(record.Share[0], 0);
  EXPECT_EQ(record.Share[1], 100);
  EXPECT_EQ(record.Share[2], 30);
  // The controls' transfer sizes add up to the packed record, 31 + 4 + 16 + 81 + 6 + 12 = 150
  // bytes. A control added or resized in the demo dialog must be matched in DemoRecord.
  EXPECT_EQ(d->DataSize(), sizeof(DemoRecord));
  DisposeObject(d);
}

TEST_F(DemoDialog, FocusStaysOnTheInvalidFieldAndTheAmountKeepsItsFocusWhenLeft) {
  ScriptedDialog* d = Make();
  ASSERT_NE(d, nullptr);
  DemoRecord record{};
  d->TransferBuffer = &record;
  bool focusCameBack = false, cancelTookFocus = false;
  int errorsAfterLeaving = 0, errorsAfterCancelFocus = 0;
  d->Steps = {
      [&](ScriptedDialog&) {
        SetFocus(c.Amount->HWnd);
        // A digit, so it can be typed, but below the lowest valid value of 1.
        TypeChars(c.Amount->HWnd, "0");
        SetFocus(c.Name->HWnd);  // leaves the invalid field for another one
      },
      [&](ScriptedDialog&) {
        focusCameBack = GetFocus() == c.Amount->HWnd;
        errorsAfterLeaving = errors;
        SetFocus(GetDlgItem(d->HWnd, IDCANCEL));  // leaving for Cancel is not checked
      },
      [&](ScriptedDialog& self) {
        cancelTookFocus = GetFocus() == GetDlgItem(self.HWnd, IDCANCEL);
        errorsAfterCancelFocus = errors;
        PostKey(VK_ESCAPE);
        (void)self;
      },
  };
  EXPECT_EQ(d->Execute(), IDCANCEL);
  EXPECT_TRUE(focusCameBack);
  EXPECT_TRUE(cancelTookFocus);
  EXPECT_EQ(errorsAfterLeaving, 1);
  // Still 1: neither moving to Cancel nor Escape ran the check again.
  EXPECT_EQ(errorsAfterCancelFocus, 1);
  // The global flag must be as SetUp left it once the dialog has ended.
  EXPECT_TRUE(ValidateOnFocusLoss);
  EXPECT_STREQ(record.Amount, "");  // Escape reads nothing back
  DisposeObject(d);
}

TEST_F(DemoDialog, EscapeCancelsAndLeavesTheRecordAlone) {
  ScriptedDialog* d = Make();
  ASSERT_NE(d, nullptr);
  DemoRecord record{};
  std::strcpy(record.Name, "keep");
  d->TransferBuffer = &record;
  d->Steps = {[&](ScriptedDialog&) {
    SetWindowTextA(c.Name->HWnd, "changed");
    // PostKey posts to the focused window, so the focus is put inside the dialog first.
    SetFocus(c.Name->HWnd);
    PostKey(VK_ESCAPE);
  }};
  EXPECT_EQ(d->Execute(), IDCANCEL);
  EXPECT_STREQ(record.Name, "keep");
  DisposeObject(d);
}

// ---- Enter ------------------------------------------------------------------------

class ThreeFields : public Dialogs {
 protected:
  ScriptedDialog* Make() {
    auto* d = TDialog::CreateBuilt<ScriptedDialog>(nullptr, 30, 6, "enter", bkBottom);
    RECT r{};
    for (int i = 0; i < 3; ++i) {
      d->GridRect(2, 1 + 2 * i, 20, 1, false, r);
      fields[i] = new TEditControl(d, kAutoControlId, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 20, false);
      d->AddControl(fields[i], nullptr);
    }
    d->AddStandardButtons(sbOk | sbCancel);
    return d;
  }
  TEditControl* fields[3] = {};
};

TEST_F(ThreeFields, EnterMovesToTheNextFieldAndClosesBeforeOk) {
  ScriptedDialog* d = Make();
  bool movedToSecond = false;
  d->Steps = {
      [&](ScriptedDialog&) {
        SetFocus(fields[0]->HWnd);
        PostKey(VK_RETURN);
      },
      [](ScriptedDialog&) {},  // the focus moves by a message the key posted
      [&](ScriptedDialog&) {
        movedToSecond = GetFocus() == fields[1]->HWnd;
        SetFocus(fields[2]->HWnd);  // the next tab item is OK: Enter closes
        PostKey(VK_RETURN);
      },
  };
  int result = d->Execute();
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(movedToSecond);
  // All three steps ran, so the first Enter did not close the dialog.
  EXPECT_EQ(d->NextStep, 3u);
  DisposeObject(d);
}

// The focus is on the first of three fields, so an OK result cannot come from Enter having reached
// the last one.
TEST_F(ThreeFields, ShiftEnterOrTheSettingOffCloses) {
  for (bool shift : {true, false}) {
    ScriptedDialog* d = Make();
    InterfaceOptionFlags() = shift ? ioEnterMovesFocus : 0;
    d->Steps = {[&](ScriptedDialog&) {
      SetFocus(fields[0]->HWnd);
      BYTE keys[256] = {};
      GetKeyboardState(keys);
      // The high bit, 0x80, marks a key as held down. The setting stays on in the Shift pass, so
      // Shift alone must make the difference there.
      keys[VK_SHIFT] = shift ? 0x80 : 0;
      SetKeyboardState(keys);
      PostKey(VK_RETURN);
    }};
    EXPECT_EQ(d->Execute(), IDOK) << shift;
    // The key table outlives the dialog, so Shift is released before the next pass.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    DisposeObject(d);
  }
}

// ---- results ----------------------------------------------------------------------

class AnswersNo : public ScriptedDialog {
 public:
  using ScriptedDialog::ScriptedDialog;
  // Ends the dialog from a derived class for IDNO alone; other commands pass through unchanged.
  void OnBarButton(uint16_t& command) override {
    if (command == IDNO) EndWithNo();
  }
};

TEST_F(Dialogs, DerivedHandlerEndingWithNoGivesSevenFromRunModal) {
  TApplicationBase app("dialogs");
  auto* d = TDialog::CreateBuilt<AnswersNo>(nullptr, 30, 2, "no", bkBottom);
  ASSERT_NE(d, nullptr);
  d->AddStandardButtons(sbYes | sbNo);
  d->Steps = {[](ScriptedDialog& self) {
    SendMessageA(GetDlgItem(self.HWnd, IDNO), BM_CLICK, 0, 0);
  }};
  EXPECT_EQ(app.RunModal(d), IDNO);
}

TEST_F(Dialogs, BarButtonThatEndsTheDialogAnswersItsCommand) {
  auto* d = TDialog::CreateBuilt<ScriptedDialog>(nullptr, 30, 2, "ends", bkBottom);
  // With dbEndsDialog the button's own command, 42, becomes the result of Execute without any
  // handler.
  auto* button = d->AddBarButton("end", 42, dbEndsDialog);
  ASSERT_NE(button, nullptr);
  d->Steps = {[button](ScriptedDialog&) { SendMessageA(button->HWnd, BM_CLICK, 0, 0); }};
  EXPECT_EQ(d->Execute(), 42);
  // The same object runs again; a menu command or an accelerator naming the
  // button acts as its click.
  for (WORD code : {0, 1}) {
    // NextStep is still 1 from the run before; without the reset the single new step would be
    // skipped and the dialog would stay open.
    d->NextStep = 0;
    d->Steps = {[button, code](ScriptedDialog& self) {
      // The high word tells the source, 0 for a menu and 1 for an accelerator, and lParam is 0
      // because no control sent it. The id is read from the handle of the current run.
      PostMessageA(self.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button->HWnd), code), 0);
    }};
    EXPECT_EQ(d->Execute(), 42) << code;
  }
  DisposeObject(d);
}

TEST_F(Dialogs, QuitMessageEndsTheModalLoopAndIsPostedAgain) {
  auto* d = TDialog::CreateBuilt<ScriptedDialog>(nullptr, 30, 2, "quit", bkBottom);
  d->Steps = {[](ScriptedDialog&) { PostQuitMessage(5); }};
  d->Execute();
  MSG msg{};
  // The modal loop consumes WM_QUIT to end itself, so it has to post it again for the outer loop,
  // exit code included. Removing it here also keeps it from ending the loop of a later test.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
  DisposeObject(d);
}

TEST_F(Dialogs, ArrowKeysMoveBetweenBarButtonsAndHotKeysPressThem) {
  auto* d = TDialog::CreateBuilt<ScriptedDialog>(nullptr, 30, 2, "keys", bkBottom);
  auto* first = d->AddBarButton("1", 50, dbEndsDialog);
  auto* second = d->AddBarButton("2", 51, dbEndsDialog);
  second->HotKey = VK_F5;
  bool movedRight = false;
  d->Steps = {
      [&](ScriptedDialog&) {
        SetFocus(first->HWnd);
        PostKey(VK_RIGHT);
      },
      [&](ScriptedDialog&) {
        movedRight = GetFocus() == second->HWnd;
        // Back on the first button, so that a result of 51 can only come from the hot key and not
        // from the focused button.
        SetFocus(first->HWnd);
        PostKey(VK_F5);
      },
  };
  EXPECT_EQ(d->Execute(), 51);
  EXPECT_TRUE(movedRight);
  DisposeObject(d);
}

TEST_F(Dialogs, ModelessDialogClosesWithOkAndCancel) {
  auto* d = TDialog::CreateBuiltDefault(nullptr, "modeless", bkBottom);
  d->AddStandardButtons(sbOk | sbCancel);
  ASSERT_TRUE(d->CreateHandle());
  // Kept apart because the object is gone after the click; d must not be used or disposed from
  // then on.
  HWND handle = d->HWnd;
  EXPECT_TRUE(IsWindowVisible(handle));
  // OK of a modeless dialog closes (and disposes) it.
  SetFocus(GetDlgItem(handle, IDOK));
  SendMessageA(GetDlgItem(handle, IDOK), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(handle));
}

TEST_F(Dialogs, TitleIsShownOnceTheHandleExists) {
  auto* d = TDialog::CreateBuiltDefault(nullptr, "before", bkNone);
  EXPECT_EQ(d->GetTitle(), "before");
  ASSERT_TRUE(d->CreateHandle());
  EXPECT_EQ(WindowText(d->HWnd), "before");
  // The stored title serves only until the window exists; afterwards the window holds the text,
  // and GetTitle still answers in both states.
  EXPECT_EQ(d->Title, nullptr);
  d->SetTitle("after");
  EXPECT_EQ(WindowText(d->HWnd), "after");
  EXPECT_EQ(d->GetTitle(), "after");
  DisposeObject(d);
}

}  // namespace

namespace {

TEST_F(Dialogs, PageLivesInsideItsParentFromTheChildTemplate) {
  auto* parent = new TWindow(nullptr, "host");
  parent->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  parent->X = parent->Y = 0;
  parent->W = 500;
  parent->H = 400;
  ASSERT_TRUE(parent->CreateHandle());
  auto* page = TDialog::CreateBuilt(parent, 20, 2, "", bkNone);
  ASSERT_NE(page, nullptr);
  auto* edit = new TEditControl(page, kAutoControlId, "x", 10, 10, 80, 20, 10, false);
  page->AddControl(edit, nullptr);
  // CreateChild makes the page a child window of its parent, in place of a modal run or a
  // top-level window.
  ASSERT_TRUE(page->CreateChild());
  EXPECT_TRUE(page->IsChild);
  EXPECT_EQ(GetParent(page->HWnd), parent->HWnd);
  LONG style = GetWindowLongA(page->HWnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  // This style lets Tab navigation of the surrounding window reach the controls inside the page.
  EXPECT_TRUE(GetWindowLongA(page->HWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  EXPECT_EQ(GetParent(edit->HWnd), page->HWnd);
  DisposeObject(parent);  // the page goes with its parent
}

TEST_F(Dialogs, GridAndMultiLineButtonsAreListedButNotInTheBar) {
  auto* d = TDialog::CreateBuilt(nullptr, 30, 6, "grid", bkBottom);
  TDialogButton* grid = d->AddGridButton(2, 2, 10, 1, "grid", 130);
  TDialogButton* multi = d->AddMultiLineButton(2, 4, "two\rlines", 131);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(grid->Id(), 130u);
  EXPECT_EQ(grid->Command, 130);
  EXPECT_FALSE(grid->InBar);
  // The multi-line button takes an automatic id, the first of the range, while the grid button
  // uses its command 130 as id.
  EXPECT_EQ(multi->Id(), 301u);
  // The \r in the caption splits it into two lines, each one character high.
  EXPECT_EQ(multi->H, 2 * d->CharHeight);
  EXPECT_EQ(multi->W, d->LeftMargin + 13 * d->CharWidth);
  // The lookup by command also finds buttons placed on the grid.
  EXPECT_EQ(d->BarButtonWithCommand(131), multi);
  EXPECT_EQ(d->ButtonList->Count, 2);
  DisposeObject(d);
}

}  // namespace
