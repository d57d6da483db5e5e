// The in-place field editors over the demo table: one column per editor
// kind, a small owner that logs what the editors ask of it, keys and
// timer ticks delivered as messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/day_number.h"
#include "core/number_text.h"
#include "demo_list_fixture.h"
#include "tests/ui/window_picture.h"
#include "ui/field_items.h"
#include "ui/field_services.h"
#include "ui/overlay_editors.h"
#include "ui/two_face_button.h"

namespace {

// One column per editor kind, with Cyrillic headers and texts.
class KindsSource : public TRowSource {
 public:
  // Columns 0 to 8 carry the number of the editor kind they are meant for, so the tests pass the
  // same number twice, as in Open(4, 4). The last column has no editor.
  int RowCount() override { return 6; }
  int ColumnCount() override { return 10; }
  std::string HeaderText(int column) override {
    static const char* names[] = {"Текст", "Число", "Сумма", "Счёт", "Дата", "Время", "Выбор", "Список", "Выбор из",
                                  "Нет"};
    return Utf8ToAnsi(names[column]);
  }
  int32_t HeaderValue(int) override { return 11; }
  // The rows differ in column 8 only, where row 0 reads "Склад №1" and row 5 "Склад №6". The texts
  // are ANSI because the view's windows are.
  void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) override {
    texts = {Utf8ToAnsi("Поставка"), "12.5", "1 000.00", "60.1", "01.03.2024", "09:30:00",
             Utf8ToAnsi("Приход"), Utf8ToAnsi("Расход"), Utf8ToAnsi("Склад №") + std::to_string(row + 1), "-"};
    values.assign(10, 0);
  }
};

// Timers the test fires itself.
std::set<std::pair<HWND, UINT_PTR>> g_timers;
// Replaces the timer functions with entries in a set, keyed by window and id so that the timers of
// different editors stay apart. No real timer runs, and an editor sees a tick only when a test
// calls Tick, however long the test takes.
void OwnTheTimers() {
  g_timers.clear();
  OverlayTimers.Start = [](HWND w, UINT_PTR id, UINT) -> UINT_PTR {
    g_timers.insert({w, id});
    return id;
  };
  OverlayTimers.Stop = [](HWND w, UINT_PTR id) { g_timers.erase({w, id}); };
}
// Delivers a tick when the timer still runs; false when it does not.
bool Tick(HWND window, UINT_PTR id) {
  // The set is asked first, so a test can also prove that a timer was stopped. SendMessageA
  // returns after the handler is done, and by then the editor may already be destroyed.
  if (!g_timers.count({window, id})) return false;
  SendMessageA(window, WM_TIMER, id, 0);
  return true;
}

// Plays the part of the table that owns the editor. Requests are logged as words with a trailing
// space, so a test compares their order as one string, such as "store destroy next(1) ". Reading a
// cell and storing its binary value leave no word in the log.
class TestOwner : public TCellEditor {
 public:
  explicit TestOwner(TTableView* view) : view_(view) {}
  // An editor a test left open is disposed here. The destructor's body runs before the members are
  // destroyed, so the Item the editor points to still exists at that moment.
  ~TestOwner() override { DisposeObject(Editor); }

  std::string Log;
  ShortStr Text;
  TCellValue Value;
  bool CommitAnswer = true;
  ShortStr Chosen;  // what the owner's text chooser answers (empty: no answer)
  std::unique_ptr<TFieldItem> Item;
  int Column = 0;

  TWindow* View() override { return view_; }
  int EditedRow() override { return row_; }
  int ViewCurrentRow() override { return view_->CurRow; }
  int RowCount() override { return view_->RowCount(); }
  // Translates the field column and the view's current row into displayed positions and asks for
  // the rectangle only if that worked. A cell that is not displayed answers false.
  bool CellRect(RECT& rect) override {
    int shownColumn = 0, shownRow = 0;
    return TableViewCellToDisplay(view_, Column, view_->CurRow, shownColumn, shownRow) &&
           TableViewCellRect(view_, shownColumn, shownRow, rect);
  }
  HFONT ViewFont() override { return view_->GetFont(false); }
  bool ChooseText(HWND, ShortStr& text) override {
    Log += "choose ";
    if (Chosen.Empty()) return false;
    text = Chosen;
    return true;
  }
  ShortStr GetCellText() override { return Text; }
  void SetCellText(const ShortStr& text) override {
    Text = text;
    Log += "store ";
  }
  TCellValue GetCellValue() override { return Value; }
  void SetCellValue(const TCellValue& value) override { Value = value; }
  // The way out without saving: the log shows "end destroy " and no "store ".
  void End() override {
    Log += "end ";
    DestroyControl();
  }
  // An accepted commit makes the editor store its value, which gives "commit(0) store " in the
  // log. A refused one stores nothing and leaves the editor open.
  bool Commit(bool moveOn) override {
    Log += moveOn ? "commit(1) " : "commit(0) ";
    if (CommitAnswer && Editor) Editor->StoreValue();
    return CommitAnswer;
  }
  void NextCell(bool wrap) override { Log += wrap ? "next(1) " : "next(0) "; }
  void PrevCell() override { Log += "prev "; }
  void Begin(int, int) override { Log += "begin "; }
  void DestroyControl() override {
    Log += "destroy ";
    TOverlayEditor* editor = Editor;
    // Cleared before the disposal, so that a call coming back while the window is being destroyed
    // finds no editor and cannot dispose it a second time.
    Editor = nullptr;
    DisposeObject(editor);
    SetFocus(view_->HWnd);
  }

  // Opens the editor of a kind over the column's current cell.
  TOverlayEditor* Open(int kind, int column) {
    // Column and row_ have to name the cell before the editor is made, since CellRect and
    // EditedRow answer from them. row_ keeps the row the editing began on, even if the view moves
    // later.
    Column = column;
    row_ = view_->CurRow;
    TOverlayEditor* editor = MakeOverlayEditor(kind, view_, this);
    if (!editor) return nullptr;
    // Only borrowed: the owner keeps the item. A test must not replace owner->Item while an editor
    // opened with it is still in use.
    editor->Item = Item.get();
    if (!editor->CreateHandle() || editor->NoRoom) {
      DisposeObject(editor);
      return nullptr;
    }
    // Showing and focusing come before the pump, so messages posted by either are handled before
    // the test sends its first key or tick.
    ShowWindow(editor->HWnd, SW_SHOW);
    SetFocus(editor->HWnd);
    PumpMessages();
    return editor;
  }

 private:
  TTableView* view_;
  int row_ = 0;
};

// Looks at direct children only. The names are put into upper case because window class names
// ignore case and may come back as "Edit" or "EDIT".
std::vector<std::string> ChildClasses(HWND window) {
  std::vector<std::string> classes;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    classes.push_back(CharUpperA(name));
  }
  return classes;
}

HWND ButtonOf(HWND window) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::string(name) == "Tabcal") return child;
  }
  return nullptr;
}

// Sends the key and then its character, as a keyboard would. Sent messages do not pass through
// TranslateMessage, so the character is not produced twice. The low byte of VkKeyScanA is the
// virtual key; the cast to unsigned char keeps bytes above 127 from turning into negative values.
void TypeInto(HWND window, const std::string& text) {
  for (char c : text) {
    SendMessageA(window, WM_KEYDOWN, WPARAM(VkKeyScanA(c) & 0xFF), 1);
    SendMessageA(window, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
  }
}

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Bit n of the mask enables option n: 0xF enables all four, 0x5 (binary 0101) only Приход and
// Перемещение, and 0 none.
std::unique_ptr<TChoiceItem> FourChoices(uint16_t enabled) {
  auto item = std::make_unique<TChoiceItem>(0, 0, 0);
  const char* names[] = {"Приход", "Расход", "Перемещение", "Списание"};
  for (const char* name : names) item->AddOption(ShortStr(Utf8ToAnsi(name)), ShortStr(Utf8ToAnsi(name)));
  item->EnabledMask = enabled;
  return item;
}

class OverlayEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The timers are replaced before the first window is made, so no editor can start a real one.
    OwnTheTimers();
    demo = std::make_unique<DemoList>(std::make_unique<KindsSource>(), 0, "OverlayDemo", 1000, 260);
    owner = std::make_unique<TestOwner>(demo->View);
  }
  void TearDown() override {
    // The owner goes first, because its destructor disposes an editor that lies over the demo's
    // view.
    owner.reset();
    demo.reset();
    OverlayTimers = TOverlayTimerSeam{};
  }
  std::unique_ptr<DemoList> demo;
  std::unique_ptr<TestOwner> owner;
};

}  // namespace

TEST_F(OverlayEditorTest, EveryKindOpensWithItsControls) {
  struct Case {
    int kind;
    int edits;
    bool button;
  } const cases[] = {{0, 1, false}, {1, 1, true}, {2, 1, true}, {3, 1, true}, {4, 3, true},
                     {5, 3, false}, {6, 0, false}, {7, 0, true}, {8, 1, true}};
  EXPECT_EQ(OverlayButtonWidth(), 20);  // Xvfb's 96 dots per inch
  for (const Case& c : cases) {
    // The two choice kinds take their options from a TChoiceItem, while the other kinds open here
    // without an item.
    if (c.kind == 6 || c.kind == 7) owner->Item = FourChoices(0xF);
    else owner->Item.reset();
    owner->Value = TCellValue{};
    TOverlayEditor* editor = owner->Open(c.kind, c.kind);
    ASSERT_NE(editor, nullptr) << c.kind;
    EXPECT_STREQ(editor->ClassName(), "PeiteIkkuna");
    const std::vector<std::string> classes = ChildClasses(editor->HWnd);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "EDIT"), c.edits) << c.kind;
    HWND button = ButtonOf(editor->HWnd);
    EXPECT_EQ(button != nullptr, c.button) << c.kind;
    if (button) {
      RECT r{};
      GetWindowRect(button, &r);
      EXPECT_EQ(r.right - r.left, 20) << c.kind;
      EXPECT_EQ(GetDlgCtrlID(button), kOverlayButtonId);
    }
    // Paints at once, so that GetPixel reads a finished window. The two points lie on the left and
    // the top side, and both must show the red frame.
    UpdateWindow(editor->HWnd);
    HDC dc = GetDC(editor->HWnd);
    RECT client{};
    GetClientRect(editor->HWnd, &client);
    EXPECT_EQ(GetPixel(dc, 0, client.bottom / 2), RGB(255, 0, 0)) << c.kind;
    EXPECT_EQ(GetPixel(dc, client.right / 3, 0), RGB(255, 0, 0)) << c.kind;
    ReleaseDC(editor->HWnd, dc);
    // Escape must close the editor before the next kind is opened over the same view.
    PressKeyIn(editor->HWnd, VK_ESCAPE);
    EXPECT_EQ(owner->Editor, nullptr) << c.kind;
  }
  EXPECT_EQ(MakeOverlayEditor(9, demo->View, owner.get()), nullptr);
}

TEST_F(OverlayEditorTest, DatePartsOfNumberItemsStandAtTheLeft) {
  struct Case {
    int Item;  // 0 none, 1 a 16-bit item, 2 a 32-bit item
    bool Left;
  } const cases[] = {{0, false}, {1, true}, {2, true}};
  for (const Case& c : cases) {
    if (c.Item == 1) owner->Item = std::make_unique<TWordItem>(0, 0);
    else if (c.Item == 2) owner->Item = std::make_unique<TLongItem>(0, 0);
    else owner->Item.reset();
    owner->Value = TCellValue{};
    auto* editor = dynamic_cast<TPartsOverlayEditor*>(owner->Open(4, 4));
    ASSERT_NE(editor, nullptr) << c.Item;
    // The first part stands at the left when it begins right behind the frame; without a number
    // item it must begin somewhere else.
    EXPECT_EQ(editor->PartLeft[0] == editor->FrameWidth, c.Left) << c.Item << " " << editor->PartLeft[0];
    PressKeyIn(editor->HWnd, VK_ESCAPE);
  }
}

TEST_F(OverlayEditorTest, AnUntouchedEditorIsCancelledWhenIdle) {
  owner->Text = ShortStr("abc");
  TOverlayEditor* editor = owner->Open(0, 0);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(Tick(editor->HWnd, kIdleTimer));
  EXPECT_EQ(owner->Editor, nullptr);
  // The idle tick cancels: the log has "end " and no "store ", so the cell's text is not written
  // again.
  EXPECT_EQ(owner->Log, "end destroy ");

  owner->Log.clear();
  editor = owner->Open(0, 0);
  ASSERT_TRUE(editor);
  auto* text = static_cast<TTextOverlayEditor*>(editor);
  TypeInto(text->Edit->HWnd, "x");
  EXPECT_FALSE(Tick(editor->HWnd, kIdleTimer));  // the key stopped it
  EXPECT_EQ(owner->Editor, editor);
  // A key stops the idle timer but not this one. Its tick must leave the editor open and ask
  // nothing of the owner, hence the empty log.
  EXPECT_TRUE(Tick(editor->HWnd, kFollowTimer));
  EXPECT_EQ(owner->Log, "");
}

TEST_F(OverlayEditorTest, KeyRouting) {
  // A value no real step can have in a table of six rows. It marks Page Down, whose step is left
  // unchecked.
  constexpr int kAnyStep = 99;
  struct Case {
    const char* name;
    int key;
    bool shift, ctrl, commitBefore, editAgain, commitAnswer;
    const char* log;
    int rowStep;  // how far the view moved (kAnyStep: not looked at)
  } const cases[] = {
      {"Tab", VK_TAB, false, false, false, false, true, "store destroy next(1) ", 0},
      {"Shift+Tab", VK_TAB, true, false, false, false, true, "store destroy prev ", 0},
      {"Enter", VK_RETURN, false, false, false, false, true, "store destroy next(0) ", 0},
      {"Ctrl+Enter", VK_RETURN, false, true, false, false, true, "store destroy commit(1) ", 0},
      {"Ctrl+Shift+Enter", VK_RETURN, true, true, false, false, true, "store destroy commit(0) ", 0},
      {"Esc", VK_ESCAPE, false, false, false, false, true, "end destroy ", 0},
      {"Down", VK_DOWN, false, false, false, false, true, "", 1},
      {"Down, commit first", VK_DOWN, false, false, true, false, true, "commit(0) store destroy ", 1},
      {"Down, commit and edit again", VK_DOWN, false, false, true, true, true, "commit(0) store destroy begin ", 1},
      {"Up, edit again without commit", VK_UP, false, false, false, true, true, "", -1},
      {"Page Down, edit again", VK_NEXT, false, false, true, true, true, "commit(0) store destroy ", kAnyStep},
      {"Down, commit refused", VK_DOWN, false, false, true, true, false, "commit(0) ", 0},
  };
  // The flags work together. Plain Down moves the view and leaves the log empty. With commitBefore
  // the value is committed and the editor goes first, and with editAgain a "begin " follows for Up
  // and Down but not for Page Down. When the commit is refused, the log ends at "commit(0) " and
  // the row stays.
  for (const Case& c : cases) {
    // Row 1 is the start of each case, so that both Up and Down have a row to go to.
    TableViewSetCurrent(demo->View, 0, 1, false);
    owner->Log.clear();
    owner->CommitBeforeRowChange = c.commitBefore;
    owner->EditAgainAfterUpDown = c.editAgain;
    owner->CommitAnswer = c.commitAnswer;
    auto* editor = static_cast<TTextOverlayEditor*>(owner->Open(0, 0));
    ASSERT_TRUE(editor) << c.name;
    const int row = demo->View->CurRow;
    // Keys reach the inner edit, which leaves them to the editor.
    PressKeyIn(editor->Edit->HWnd, c.key, c.shift, c.ctrl);
    EXPECT_EQ(owner->Log, c.log) << c.name;
    if (c.rowStep != kAnyStep) {
      EXPECT_EQ(demo->View->CurRow - row, c.rowStep) << c.name;
    }
    // Some cases leave the editor open, for example the refused commit. It is closed after the log
    // was compared, so its "destroy " does not count, and the next Open begins without an editor.
    if (owner->Editor) owner->DestroyControl();
  }
}

TEST_F(OverlayEditorTest, FocusLeavingStoresCommitsOrCancels) {
  struct Case {
    const char* name;
    bool toView, commitOnLeave, viewMoved;
    const char* log;
  } const cases[] = {
      {"to the view", true, false, false, "store destroy "},
      {"to the view, commit on leaving, same row", true, true, false, "store destroy "},
      {"to the view, commit on leaving, the view moved", true, true, true, "commit(0) store destroy "},
      {"elsewhere", false, false, false, "end destroy "},
      {"elsewhere, commit on leaving", false, true, false, "commit(0) store destroy "},
  };
  // Leaving to the view stores the text without a commit as long as the view is still on the
  // edited row. Leaving elsewhere cancels, unless committing on leaving is switched on.
  for (const Case& c : cases) {
    TableViewSetCurrent(demo->View, 0, 1, false);
    owner->Log.clear();
    owner->CommitOnFocusLeave = c.commitOnLeave;
    ASSERT_TRUE(owner->Open(0, 0)) << c.name;
    // Set directly, so the focus does not move yet. The edited row stays 1 while the view's
    // current row is 2, and that difference is what calls for the commit.
    if (c.viewMoved) demo->View->CurRow = 2;
    SetFocus(c.toView ? demo->View->HWnd : demo->Host->HWnd);
    PumpMessages();
    EXPECT_EQ(owner->Log, c.log) << c.name;
    EXPECT_EQ(owner->Editor, nullptr) << c.name;
    if (owner->Editor) owner->DestroyControl();
  }
}

TEST_F(OverlayEditorTest, TheOwnersChooserAnswersAndMovesOn) {
  TableViewSetCurrent(demo->View, 8, 1, false);
  owner->Chosen = ShortStr(Utf8ToAnsi("Склад №9"));
  owner->AdvanceAfterChooser = true;
  auto* editor = static_cast<TChooserOverlayEditor*>(owner->Open(8, 8));
  ASSERT_TRUE(editor);
  PressKeyIn(editor->Edit->HWnd, VK_F2);
  // Compared before the messages are pumped: the answer has been stored and the editor is gone,
  // while the move to the next row is still waiting in the queue.
  EXPECT_EQ(owner->Log, "choose store destroy ");
  EXPECT_EQ(owner->Text, owner->Chosen);
  // The view must be usable again after the chooser, so the counter is back at 0 and the window is
  // enabled.
  EXPECT_EQ(owner->ModalCounter, 0);
  EXPECT_TRUE(IsWindowEnabled(demo->View->HWnd));
  PumpMessages();  // the posted Down and Enter
  EXPECT_EQ(demo->View->CurRow, 2);

  // Without an answer the editor stays, usable.
  owner->Log.clear();
  // An empty Chosen makes ChooseText answer false, so "choose " is the only word in the log.
  owner->Chosen = ShortStr();
  editor = static_cast<TChooserOverlayEditor*>(owner->Open(8, 8));
  ASSERT_TRUE(editor);
  PressKeyIn(editor->Edit->HWnd, VK_F2);
  EXPECT_EQ(owner->Log, "choose ");
  EXPECT_EQ(owner->Editor, editor);
  EXPECT_TRUE(IsWindowEnabled(editor->HWnd));

  // An outside calculator's closing gives the editor back.
  editor->Busy = true;  // the focus leaves while a chooser runs: the editor stays
  SetFocus(demo->Host->HWnd);
  ASSERT_EQ(owner->Editor, editor);
  // RegisterWindowMessageA gives the same number for the same name throughout the session, so the
  // test reaches the editor's handler by the name alone. The handler clears Busy and takes the
  // focus back.
  SendMessageA(editor->HWnd, RegisterWindowMessageA("LVWM_CALCCLOSED"), 0, 0);
  EXPECT_FALSE(editor->Busy);
  EXPECT_EQ(GetFocus(), editor->Edit->HWnd);
}

TEST_F(OverlayEditorTest, TheCalculatorOpensAtOnceOnAnEmptyNumber) {
  FieldHelpers.OpenCalculatorForField = [](TWindowBase*, ShortStr& text, int) {
    text = ShortStr("1234.5");
    return true;
  };
  // Zero counts as empty and starts the open-at-once timer; with 7 there is no such timer and Tick
  // answers false.
  for (double value : {0.0, 7.0}) {
    auto item = std::make_unique<TRealItem>(0, 0, 10, 255, 0, 1e9, 0, false);
    item->HostFlags[kFlagOpenAtOnce] = 1;
    item->Value = value;
    owner->Item = std::move(item);
    owner->Value = TCellValue::FromDouble(value);
    auto* editor = static_cast<TNumberOverlayEditor*>(owner->Open(1, 1));
    ASSERT_TRUE(editor);
    const bool opens = value == 0;
    // Until the timer fires the edit is disabled, so nothing can be typed into a field the
    // calculator is about to fill.
    EXPECT_EQ(IsWindowEnabled(editor->Edit->HWnd) != 0, !opens) << value;
    EXPECT_EQ(Tick(editor->HWnd, kOpenAtOnceTimer), opens) << value;
    // The calculator's answer is shown, and the edit is usable again.
    EXPECT_EQ(WindowText(editor->Edit->HWnd), opens ? "1234.5" : "7") << value;
    EXPECT_TRUE(IsWindowEnabled(editor->Edit->HWnd)) << value;
    // The flag survives when the calculator was opened and is cleared when the field already had a
    // value.
    EXPECT_EQ(owner->Item->HostFlags[kFlagOpenAtOnce], opens ? 1 : 0) << value;
    // Closed before the next pass replaces owner->Item, to which this editor still points.
    owner->DestroyControl();
  }
  // TearDown puts back only the timer functions, so the test restores the field helpers itself.
  FieldHelpers = FieldServices{};
}

TEST_F(OverlayEditorTest, ImpossibleDateKeepsItsParts) {
  auto* editor = static_cast<TDateOverlayEditor*>(owner->Open(4, 4));
  ASSERT_TRUE(editor);
  const char* typed[] = {"31", "02", "2024"};
  for (int i = 0; i < 3; ++i) SetWindowTextA(editor->Parts[i]->HWnd, typed[i]);
  PressKeyIn(editor->Parts[2]->HWnd, VK_RETURN);
  EXPECT_EQ(owner->Text, ShortStr("31.02.2024"));
  EXPECT_EQ(owner->Value.First, Today());
  // The parts are packed under a set top bit: 31 << 24 is 0x1F000000, 2 << 16 is 0x20000 and 2024
  // is 0x7E8, together 0x9F0207E8. First holds today's day number, because 31 February has none of
  // its own.
  EXPECT_EQ(owner->Value.Second, 0x80000000u | 31u << 24 | 2u << 16 | 2024u);

  // The reopened editor has to show the parts kept in Second and not the current date from First.
  editor = static_cast<TDateOverlayEditor*>(owner->Open(4, 4));
  ASSERT_TRUE(editor);
  EXPECT_EQ(WindowText(editor->Parts[0]->HWnd) + "." + WindowText(editor->Parts[1]->HWnd) + "." +
                WindowText(editor->Parts[2]->HWnd),
            "31.02.2024");
}

TEST_F(OverlayEditorTest, DigitsRunOnAcrossTheParts) {
  owner->Value = TCellValue{EncodeDayNumber(1, 1, 2000), 0};
  auto* editor = static_cast<TDateOverlayEditor*>(owner->Open(4, 4));
  ASSERT_TRUE(editor);
  auto parts = [&] {
    return WindowText(editor->Parts[0]->HWnd) + "." + WindowText(editor->Parts[1]->HWnd) + "." +
           WindowText(editor->Parts[2]->HWnd);
  };
  // Keys go where the focus is, as typing does.
  auto type = [](const std::string& keys) {
    // The focus is asked for again at each character, since a full part passes it on in the middle
    // of the text.
    for (char c : keys) SendMessageA(GetFocus(), WM_CHAR, WPARAM(c), 1);
  };
  // "14" fills the day and moves the focus to the month, which takes "12". The focus then stays in
  // the month until the point typed next moves it to the year.
  type("1412");
  EXPECT_EQ(parts(), "14.12.2000");
  EXPECT_EQ(GetFocus(), editor->Parts[1]->HWnd);
  type(".1999");
  EXPECT_EQ(parts(), "14.12.1999");
  // Backspace in front of a part deletes the previous part's last digit.
  editor->Parts[2]->Select(0, 0);
  // The caret stands before the year's first digit, so Backspace goes to the month and turns 12
  // into 1. The year is left as it was.
  type("\b");
  EXPECT_EQ(parts(), "14.1.1999");
  EXPECT_EQ(GetFocus(), editor->Parts[1]->HWnd);
}

TEST_F(OverlayEditorTest, TypedNumbersAndPastedSums) {
  auto* number = static_cast<TNumberOverlayEditor*>(owner->Open(1, 1));
  ASSERT_TRUE(number);
  std::vector<std::string> shown;
  // a typed exponent letter is refused like any letter
  for (char c : std::string("12.5e0")) {
    SendMessageA(number->Edit->HWnd, WM_CHAR, WPARAM(c), 1);
    shown.push_back(WindowText(number->Edit->HWnd));
  }
  // One text per typed character. The fifth equals the fourth because "e" was refused, and the
  // zero after it is still accepted.
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "12", "12.", "12.5", "12.5", "12.50"}));
  PressKeyIn(number->Edit->HWnd, VK_RETURN);
  EXPECT_DOUBLE_EQ(owner->Value.AsDouble(), 12.5);

  struct Paste {
    const char* clipboard;
    const char* text;
    int64_t hundredths;
  } const pastes[] = {{"12 345,67", "12345.67", 1234567}, {"12a", "0", 0}};
  // The first sum loses its grouping space and its comma becomes a point, which makes 1234567
  // hundredths. "12a" is refused as a whole: the field stays at 0 and does not take the leading
  // 12.
  for (const Paste& p : pastes) {
    owner->Value = TCellValue::FromHundredths(0);
    auto* money = static_cast<TNumberOverlayEditor*>(owner->Open(2, 2));
    ASSERT_TRUE(money);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard needs movable memory. After SetClipboardData succeeds the block belongs to the
    // system, so the test does not free it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 32);
    strcpy(static_cast<char*>(GlobalLock(memory)), p.clipboard);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    money->Edit->Select(0, -1);
    SendMessageA(money->Edit->HWnd, WM_PASTE, 0, 0);
    std::string shownText = WindowText(money->Edit->HWnd);
    // The shown sum may be grouped with a character from the settings. Removing it keeps the
    // comparison independent of them.
    shownText.erase(std::remove(shownText.begin(), shownText.end(), GetDigitGroupChar()), shownText.end());
    EXPECT_EQ(shownText, p.text) << p.clipboard;
    PressKeyIn(money->Edit->HWnd, VK_RETURN);
    EXPECT_EQ(owner->Value.AsHundredths(), p.hundredths) << p.clipboard;
  }

  // A value that is no number opens as 0.
  owner->Value = TCellValue::FromDouble(std::numeric_limits<double>::quiet_NaN());
  number = static_cast<TNumberOverlayEditor*>(owner->Open(1, 1));
  ASSERT_TRUE(number);
  EXPECT_EQ(WindowText(number->Edit->HWnd), "0");
}

TEST_F(OverlayEditorTest, LineBreakRunsCollapse) {
  auto item = std::make_unique<TTextItem>(0, 0, 254);
  item->HostAttribute1 = 3;
  owner->Item = std::move(item);
  auto* editor = static_cast<TTextOverlayEditor*>(owner->Open(0, 0));
  ASSERT_TRUE(editor);
  EXPECT_TRUE(GetWindowLongA(editor->Edit->HWnd, GWL_STYLE) & ES_MULTILINE);
  SetWindowTextA(editor->Edit->HWnd, "a\r\n\r\nb");
  // Called directly, without a key, so the editor stays open and the owner's destructor disposes
  // it. Two line breaks in a row are stored as one.
  editor->StoreValue();
  EXPECT_EQ(owner->Text, ShortStr("a\r\nb"));
}

TEST_F(OverlayEditorTest, ATextWiderThanItsCellOpensAtItsStartAllSelected) {
  owner->Item = std::make_unique<TTextItem>(0, -1, 254);
  owner->Text = ShortStr(Utf8ToAnsi("Расчёты с поставщиками и подрядчиками по договорам поставки материалов"));
  auto* editor = static_cast<TTextOverlayEditor*>(owner->Open(0, 0));
  ASSERT_TRUE(editor);
  HWND edit = editor->Edit->HWnd;
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // a one-line edit: its first shown character
  // The start values differ from the expected ones, so the checks fail if EM_GETSEL writes
  // nothing.
  DWORD start = 1, end = 0;
  SendMessageA(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(int(end), GetWindowTextLengthA(edit));
}

TEST_F(OverlayEditorTest, SpaceStepsToTheNextEnabledChoice) {
  owner->Item = FourChoices(0x5);  // 0 and 2 enabled
  owner->Value = TCellValue{2, 0};
  auto* editor = static_cast<TChoiceOverlayEditor*>(owner->Open(6, 6));
  ASSERT_TRUE(editor);
  // From 2 the search passes the disabled 3 and wraps round to 0. The next Space passes the
  // disabled 1 and comes back to 2.
  PressKeyIn(editor->HWnd, VK_SPACE);
  EXPECT_EQ(editor->Chosen, 0);
  PressKeyIn(editor->HWnd, VK_SPACE);
  EXPECT_EQ(editor->Chosen, 2);

  // The menu grays the disabled items and checks the chosen one.
  static std::vector<UINT> states;
  states.clear();
  // Stands in for the shown menu: it notes the state of each item and answers the command of
  // option 3, as if the user had picked it.
  OverlayPopupMenu = [](HMENU menu, HWND, POINT) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) states.push_back(GetMenuState(menu, UINT(i), MF_BYPOSITION));
    return int(kFirstChoiceCommand + 3);
  };
  PressKeyIn(editor->HWnd, VK_F2);
  ASSERT_EQ(states.size(), 4u);
  EXPECT_TRUE(states[1] & MF_GRAYED);
  EXPECT_FALSE(states[2] & MF_GRAYED);
  EXPECT_TRUE(states[2] & MF_CHECKED);
  EXPECT_EQ(editor->Chosen, 3);
  PressKeyIn(editor->HWnd, VK_RETURN);
  // Enter stores the choice twice, its index as the value and its name as the text.
  EXPECT_EQ(owner->Value.First, 3u);
  EXPECT_EQ(owner->Text, ShortStr(Utf8ToAnsi("Списание")));

  // With nothing enabled Space does nothing.
  owner->Item = FourChoices(0);
  owner->Value = TCellValue{1, 0};
  editor = static_cast<TChoiceOverlayEditor*>(owner->Open(6, 6));
  ASSERT_TRUE(editor);
  // With an empty mask the search has nothing to stop at, so it must end by itself and leave the
  // choice at 1.
  PressKeyIn(editor->HWnd, VK_SPACE);
  EXPECT_EQ(editor->Chosen, 1);
}

TEST_F(OverlayEditorTest, GroupAccountAndEnterOpenTheSelection) {
  static std::string chosenFrom;
  // The stub answers 2 for "41" and 0 for other codes. With that answer Enter opens the selection
  // instead of storing the account.
  FieldHelpers.FindAccount = [](const ShortStr& code) { return code == "41" ? 2 : 0; };
  FieldHelpers.SelectAccount = [](TDialog*, const ShortStr&, ShortStr& code, bool) {
    chosenFrom = std::string(code.View());
    code = ShortStr("41/2");
    return true;
  };
  auto* editor = static_cast<TAccountOverlayEditor*>(owner->Open(3, 3));
  ASSERT_TRUE(editor);
  SetWindowTextA(editor->Edit->HWnd, "41");
  PressKeyIn(editor->Edit->HWnd, VK_RETURN);
  // The selection is given the group's code with a slash added, so it starts among the accounts
  // below 41.
  EXPECT_EQ(chosenFrom, "41/");
  EXPECT_EQ(WindowText(editor->Edit->HWnd), "41/2");
  // Enter has neither stored nor closed anything: the chosen 41/2 is shown in the edit, which
  // stays open.
  EXPECT_EQ(owner->Log, "");
  FieldHelpers = FieldServices{};
}
