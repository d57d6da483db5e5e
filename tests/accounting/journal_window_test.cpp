// The journal window over a fresh journal: its rows and status, the mark,
// duplicate and the deletions with their questions and refusals, driven
// through the view's commands in a real window.
#include <gtest/gtest.h>

#include <windows.h>

#include "accounting/journal_cells.h"
#include "accounting/program_tables.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/account_chooser.h"
#include "reports/journal_actions.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/postings_view.h"
#include "reports/account_chooser.h"
#include "accounting/record_clipboard.h"
#include "core/clipboard_stream.h"
#include "reports/posting_cell_editor.h"
#include "ui/field_services.h"
#include "tests/ui/window_picture.h"
#include <cstdlib>
#include "reports/view_cell_editor.h"
#include "ui/field_items.h"
#include "ui/overlay_editors.h"
#include "core/app_ini.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/runtime/app_hooks.h"
#include "script/runtime/direct_execution.h"
#include <cstring>
#include "tests/accounting/edit_before_lock.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/input_fields.h"
#include "reports/table_editing_options.h"
#include "reports/transaction_dialog.h"
#include "reports/posting_dialog.h"
#include "ui/message.h"

namespace {

// Drives the journal view's commands inside a real window and checks three results: the rows
// stored in the database, the cells and rows the view shows, and the message boxes recorded in
// db_test::Boxes. SetUp publishes the fixture's journal through the global HozOpTable and creates
// a host window. A test first appends its transactions and sets any options, then calls Open,
// which builds the split journal window inside the host, loads it and paints it once. Commands go
// through ExecuteCommand, and Rows reads back what was really written. TearDown disposes of the
// windows before it clears the globals and the base fixture.
class JournalWindowTest : public journal_test::JournalTest {
 protected:
  void SetUp() override
  {
      JournalTest::SetUp();
      HozOpTable = journal.get();
      host = new TWindow(nullptr, "host");
      host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
      host->X = 10;
      host->Y = 10;
      host->W = 800;
      host->H = 400;
      ASSERT_TRUE(host->CreateHandle());
      SetForegroundWindow(host->HWnd);
  }
  void TearDown() override
  {
      // The host goes first, while HozOpTable still points to a live journal; only then are the
      // globals cleared and the base fixture taken down.
      DisposeObject(host);
      // Tests put their own ClosedPeriodDate and WorkingDate functions here. A fresh TJournalHost
      // drops them, so that a closed period set by one test does not refuse the writes of the
      // next.
      JournalHost = TJournalHost{};
      HozOpTable = nullptr;
      JournalTest::TearDown();
  }
  TJournalView* Open()
  {
      // paneRows is read here, so a test that needs the postings pane must set it before calling
      // Open. The tests that use window->LowerView set it to 3.
      window = TTableWindow::Create<TJournalWindow>(host, twSplit, nullptr, "journal", paneRows);
      // EXPECT and not ASSERT: a fatal Google Test assertion returns without a value, so it cannot
      // stand in a function that returns the view.
      EXPECT_TRUE(window && window->CreateHandle());
      RECT client{};
      GetClientRect(host->HWnd, &client);
      // The window is given the whole client area of the host, so the rows in sight depend on the
      // 800 by 400 host made in SetUp.
      MoveWindow(window->HWnd, 0, 0, client.right, client.bottom, TRUE);
      ShowWindow(window->HWnd, SW_SHOW);
      TJournalView* view = window->JournalView();
      TableViewReload(view);
      // The first paint moves to the last row.
      RedrawWindow(window->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      return view;
  }
  std::string Cell(TTableView* view, int column, int row)
  {
      // Returns the text as the view shows it, with rows counted from 0 and kHeaderRow standing
      // for the column title. A failure here may therefore lie in the formatting while the stored
      // value is right.
      return TableViewShownCellText(view, column, row).Str();
  }
  void Command(TJournalView* view, uint16_t command)
  {
      ExecuteCommand(view, command, true);
  }
  TWindow* host = nullptr;
  TJournalWindow* window = nullptr;
  // Rows asked for the lower pane, handed to the window by Open. The default of -1 stays in the
  // tests that do not touch the pane.
  int paneRows = -1;
};

}  // namespace

TEST_F(JournalWindowTest, RowsStatusAndTheMark)
{
    // The three transactions share one date, so they keep the order in which they were written,
    // and "second" is row 1 of the view.
    for (const char* text : {"first", "second", "third"})
        ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 1234}}, text).get()), kInsertOk);
    TJournalView* view = Open();
    ASSERT_EQ(view->RowCount(), 3);
    EXPECT_EQ(window->WindowKind(), kJournalWindowKind);
    EXPECT_EQ(window->HelpId(), kJournalHelpContext);
    EXPECT_EQ(Cell(view, 0, kHeaderRow), LoadResString(14219).Str());
    // The first column counts from 1 while rows count from 0, so row 1 shows "2".
    EXPECT_EQ(Cell(view, 0, 1), "2");
    ShortStr date;
    DayNumberToDateText(day, date);
    EXPECT_EQ(Cell(view, 1, 1), date.Str());
    EXPECT_EQ(Cell(view, 2, 2), "third");
    const std::vector<std::string> status = view->StatusItems();
    ASSERT_FALSE(status.empty());
    // The first status item is the period the journal covers. With one date in the table its first
    // and last day are the same.
    EXPECT_EQ(status[0], FormatPeriodText(day, day).Str());

    // The mark goes into HOZFLAGS and shows the row in navy.
    TableViewGoTo(view, 0, 1);
    Command(view, cmJournalMarkToggle);
    // RowItems hands over a linked list of cell nodes that the caller has to free. The colour is a
    // bit within the node's Value, so it is tested with a mask and not by equality.
    TStringValueNode* row = view->RowItems(1);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->Value & tcBlue);
    TListNode* list = row;
    ListFreeAll(list);
    // Rows reads the database itself, so this proves that the mark was stored and not merely
    // drawn.
    EXPECT_EQ(Rows("SELECT HOZFLAGS FROM HOZOP WHERE MCOMMENT = 'second'"), std::vector<std::string>{"1"});
    Command(view, cmJournalMarkClear);
    EXPECT_EQ(Rows("SELECT HOZFLAGS FROM HOZOP WHERE MCOMMENT = 'second'"), std::vector<std::string>{"0"});

    // Hints of the commands, and no sorting of transactions.
    char hint[kHintBufferSize] = {};
    const std::pair<uint16_t, uint16_t> hints[] = {{cmJournalEditDialog, 14796}, {cmDeleteSelection, 14797},
                                                   {cmJournalNew, 14798}};
    for (auto [command, text] : hints) {
        // The view copies the hint into the buffer passed as LPARAM and returns its length. Both
        // are compared, so the buffer must hold kHintBufferSize characters.
        EXPECT_EQ(SendMessageA(view->HWnd, kMsgHintText, command, LPARAM(hint)), LoadResString(text).Length());
        EXPECT_EQ(std::string(hint), LoadResString(text).Str());
    }
    EXPECT_FALSE(view->CommandEnabled(cmSortAscending));

    // With the sums column both sums show, in exact hundredths.
    const std::uint16_t saved = JournalDisplayOptions();
    JournalDisplayOptions() = kJournalSumsColumn | kJournalBothSums;
    TableViewReload(view);
    // Sums are whole hundredths, so 1234 means 12.34. The transaction has a single posting, which
    // is why the same amount appears on both sides of the separator.
    EXPECT_EQ(Cell(view, 3, 0), FormatMoney(1234).Str() + "\r/ " + FormatMoney(1234).Str());
    JournalDisplayOptions() = saved;
    EXPECT_TRUE(db_test::Boxes.empty());
}

TEST_F(JournalWindowTest, DeletingOneAsksWithItsTextAndABlockAsksOnce)
{
    // Two postings for each of four transactions make eight in PROVOD, so the counts below show
    // whether the postings go along with their transaction.
    for (const char* text : {"a", "b", "c", "d"})
        ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}, {"51", "52", 200}}, text).get()), kInsertOk);
    TJournalView* view = Open();
    TableViewGoTo(view, 0, 0);
    // The first round answers No and has to leave four rows. The same command is then repeated
    // with Yes on the same row.
    db_test::BoxAnswers = {IDNO};
    Command(view, cmDeleteSelection);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14246), "a").Str());
    EXPECT_TRUE(db_test::Boxes[0].DefaultsToSecond()) << "Enter keeps it";
    EXPECT_EQ(view->RowCount(), 4);

    db_test::Boxes.clear();
    db_test::BoxAnswers = {IDYES};
    Command(view, cmDeleteSelection);
    EXPECT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY MCOMMENT"), (std::vector<std::string>{"b", "c", "d"}));
    // Eight postings less the two of "a" leave six: deleting a transaction removes its postings as
    // well.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"6"});

    // Three rows: one question, 14247 with the count, never 14246.
    db_test::Boxes.clear();
    // The view is loaded again after the deletion, so that selecting everything covers exactly the
    // three rows left and the question carries "3".
    TableViewReload(view);
    TableViewSelectAll(view);
    db_test::BoxAnswers = {IDYES};
    Command(view, cmDeleteSelection);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14247), "3").Str());
    EXPECT_TRUE(db_test::Boxes[0].DefaultsToSecond()) << "Enter keeps them";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP"), std::vector<std::string>{"0"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"0"});
}

TEST_F(JournalWindowTest, TheClosedPeriodRefusesDeletingAndDuplicating)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "old").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day + 10, {{"50", "51", 100}}, "new").get()), kInsertOk);
    static DayNumber closed;
    // The bound lies between the two transactions: "old" at day is closed, and "new" at day + 10
    // is open.
    closed = day + 5;
    // The lambda captures nothing. It can still read closed because that variable is static, and a
    // test can move the bound later by assigning to it.
    JournalHost.ClosedPeriodDate = [](DayNumber& date) {
        date = closed;
        return true;
    };
    TJournalView* view = Open();
    TableViewSelectAll(view);
    db_test::BoxAnswers = {IDYES};
    Command(view, cmDeleteSelection);
    // The block question, then the refusal of the old one: nothing goes.
    ASSERT_EQ(db_test::Boxes.size(), 2u);
    ShortStr dayText, closedText;
    DayNumberToDateText(day, dayText);
    DayNumberToDateText(closed, closedText);
    // Only the beginning of the box is compared, since the message may go on after the two dates.
    EXPECT_EQ(db_test::Boxes[1].Text.substr(0, FormatShort2(LoadResString(15177), dayText, closedText).Length()),
              FormatShort2(LoadResString(15177), dayText, closedText).Str());
    // The block is refused as a whole: "new" lies in the open period and could be deleted alone,
    // yet it stays because "old" was selected with it.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP"), std::vector<std::string>{"2"});

    db_test::Boxes.clear();
    TableViewGoTo(view, 0, 0);
    // Duplicating a transaction of the closed period gives one box, the refusal, and writes
    // nothing.
    Command(view, cmJournalDuplicate);
    EXPECT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP"), std::vector<std::string>{"2"});

    // The open date duplicates with its postings, at the end of its date.
    db_test::Boxes.clear();
    TableViewGoTo(view, 0, 1);
    Command(view, cmJournalDuplicate);
    EXPECT_TRUE(db_test::Boxes.empty());
    // The copy keeps the date and takes the next number within it, so the pair reads 0 and 1.
    EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM HOZOP WHERE MCOMMENT = 'new' ORDER BY NUMINDATE"),
              (std::vector<std::string>{"new|0", "new|1"}));
    // Two postings were there before, and the duplicate brings its own copy of one, which makes
    // three.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"3"});
}

namespace {

// Replaces the text of the open overlay editor. The whole text is selected first, so the first
// character typed overwrites it. A failed ASSERT leaves only this helper, and the calling test
// goes on.
void TypeInto(TViewCellEditor* editor, const std::string& text)
{
    auto* control = static_cast<TTextOverlayEditor*>(editor->Editor);
    ASSERT_TRUE(control && control->Edit);
    SendMessageA(control->Edit->HWnd, EM_SETSEL, 0, -1);
    for (char c : text)
        SendMessageA(control->Edit->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
}

// Sends one key to the overlay editor with the modifiers given. A WM_KEYDOWN message does not
// carry Shift or Ctrl, so they are set in the thread's keyboard state for the time of the call and
// the former state is put back.
void Press(TViewCellEditor* editor, int key, bool shift = false, bool ctrl = false)
{
    ASSERT_TRUE(editor->Editor);
    BYTE state[256] = {}, saved[256] = {};
    GetKeyboardState(state);
    std::copy(state, state + 256, saved);
    // 0x80 is the bit that marks a key as down. Both modifiers are written each time, also as up,
    // so a key really held during the run cannot change the result.
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(state);
    // SendMessage returns after the key has been handled, and by then the editor may be gone, as
    // after Esc. The control is therefore not used again below this line.
    SendMessageA(editor->Editor->HWnd, WM_KEYDOWN, WPARAM(key), 1);
    SetKeyboardState(saved);
}

}  // namespace

TEST_F(JournalWindowTest, InPlaceEnterStoresEscDropsTabCircles)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "old text").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "other").get()), kInsertOk);
    const std::uint16_t saved = JournalDisplayOptions();
    // With the document shown, the date column has two lines, so the cells are walked as (1, 0)
    // date, (1, 1) document and (2, -1) content.
    JournalDisplayOptions() = kJournalShowPostingsPane | kJournalShowDocument;
    TJournalView* view = Open();
    TViewCellEditor* editor = view->CellEditor;
    ASSERT_TRUE(editor);
    TableViewGoTo(view, 0, 0);
    // The current cell is column 0, which has no field here, and the editor opens on the date
    // instead.
    Command(view, cmJournalOpen);
    ASSERT_TRUE(editor->Editor);
    EXPECT_EQ(std::make_pair(editor->Column, editor->Line), std::make_pair(1, 0));  // the date
    Press(editor, VK_TAB);
    Press(editor, VK_TAB);
    EXPECT_EQ(editor->Column, 2);
    TypeInto(editor, "dropped");
    // Esc closes the editor and drops what was typed, which the unchanged rows prove.
    Press(editor, VK_ESCAPE);
    EXPECT_FALSE(editor->Editor);
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY NUMINDATE"), (std::vector<std::string>{"old text", "other"}));

    // Tab: the date, the document under it, the content, round to the date.
    Command(view, cmJournalOpen);
    Press(editor, VK_TAB);
    Press(editor, VK_TAB);
    TypeInto(editor, "kept");
    // The walk starts from the content cell, so three Tabs pass the date and the document and come
    // back to the content.
    const std::pair<int, int> walk[] = {{1, 0}, {1, 1}, {2, -1}};
    for (const auto& cell : walk) {
        Press(editor, VK_TAB);
        ASSERT_TRUE(editor->Editor);
        EXPECT_EQ(std::make_pair(editor->Column, editor->Line), cell);
    }
    // Moving between the fields of a row stores nothing: "kept" is still only in the editor after
    // a full round.
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY NUMINDATE"), (std::vector<std::string>{"old text", "other"}));
    TypeInto(editor, "new text");
    // Return with Shift and Ctrl both down stores the row. "new text" has replaced "kept", because
    // TypeInto selects the old text first.
    Press(editor, VK_RETURN, true, true);
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY NUMINDATE"), (std::vector<std::string>{"new text", "other"}));
    EXPECT_EQ(view->CurRow, 0);
    JournalDisplayOptions() = saved;
    EXPECT_TRUE(db_test::Boxes.empty());
}

TEST_F(JournalWindowTest, ANewDateMovesTheRowToThatDatesEndUnlessItWasClosed)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "moving").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day + 3, {{"50", "51", 100}}, "there").get()), kInsertOk);
    TJournalView* view = Open();
    TViewCellEditor* editor = view->CellEditor;
    // Gives row 0 a new date without typing it: the overlay control is removed, the day number
    // goes straight into item 0 of the row's fields, and the change is flagged by hand because no
    // keystroke did so. The ASSERT inside leaves only the lambda.
    auto setDate = [&](DayNumber date) {
        TableViewGoTo(view, 1, 0);
        Command(view, cmJournalOpen);
        ASSERT_TRUE(editor->Editor);
        editor->DestroyControl();
        static_cast<TWordItem*>(editor->RecordEdit->Items[0])->Value = std::uint16_t(date);
        editor->ChangesPending = true;
        editor->CommitRow(false, true);
    };
    static DayNumber closed;
    closed = day + 1;
    JournalHost.ClosedPeriodDate = [](DayNumber& date) {
        date = closed;
        return true;
    };
    // From the closed period nothing moves: the row is not even edited.
    TableViewGoTo(view, 1, 0);
    Command(view, cmJournalOpen);
    EXPECT_FALSE(editor->Editor);

    // A row dated exactly on the bound is still open. With closed at day the row at day can be
    // edited, while at day + 1 it could not be opened above. Only dates before the bound are
    // closed.
    closed = day;
    setDate(day + 3);
    // The moved row goes behind those already on its new date: "there" keeps number 0 and "moving"
    // gets 1. The cursor follows it from row 0 to row 1.
    EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM HOZOP ORDER BY MDATE, NUMINDATE"),
              (std::vector<std::string>{"there|0", "moving|1"}));
    EXPECT_EQ(view->CurRow, 1);

    // Back into the closed period: refused by the new date, nothing written.
    closed = day + 2;
    // The row itself, at day + 3, is open under the bound of day + 2, so the editor opens. It is
    // the new date, day, that gets refused at the commit. The steps are written out because
    // setDate works on row 0 and the transaction now stands in row 1.
    db_test::Boxes.clear();
    TableViewGoTo(view, 1, 1);
    Command(view, cmJournalOpen);
    ASSERT_TRUE(editor->Editor);
    editor->DestroyControl();
    static_cast<TWordItem*>(editor->RecordEdit->Items[0])->Value = std::uint16_t(day);
    editor->ChangesPending = true;
    editor->CommitRow(false, true);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_NE(db_test::Boxes[0].Text.find(LoadResString(15179).Str()), std::string::npos);
    EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM HOZOP ORDER BY MDATE, NUMINDATE"),
              (std::vector<std::string>{"there|0", "moving|1"}));
}

// Another work place saves the row between its read and its lock: the edit
// starts from what was saved there (and says so), and the date moved here
// keeps that work place's content instead of writing the older copy over it.
TEST_F(JournalWindowTest, AnInPlaceEditStartsFromTheRowAsSavedElsewhereBeforeItsLock)
{
    // This record is kept in a variable because AppendRecord gives it the Id by which the peer is
    // told what to edit.
    auto mine = Make(day, {{"50", "51", 100}}, "mine");
    ASSERT_EQ(journal->AppendRecord(mine.get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day + 1, {{"50", "51", 100}}, "there").get()), kInsertOk);
    TJournalView* view = Open();
    TViewCellEditor* editor = view->CellEditor;
    db_test::Peer peer;
    ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("cell_edit_peer_tmp")), "0 ready");
    {
        // The object lives for this block only. It makes the peer save the transaction between the
        // view's read and its lock, and it is gone before the commit further down.
        const edit_before_lock::TEditBeforeLock elsewhere(peer, "edit " + std::to_string(mine->Id) + " elsewhere");
        TableViewGoTo(view, 1, 0);
        Command(view, cmJournalOpen);
        EXPECT_EQ(elsewhere.Answer(), "0 asread");
    }
    ASSERT_TRUE(editor->Editor);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(16034).Str());
    // Item 3 is the content. It already shows the peer's text, so the editor was filled from the
    // row as read again under the lock and not from the copy read before.
    EXPECT_EQ(static_cast<TTextItem*>(editor->RecordEdit->Items[3])->Text.Str(), "elsewhere");
    editor->DestroyControl();
    static_cast<TWordItem*>(editor->RecordEdit->Items[0])->Value = std::uint16_t(day + 1);
    editor->ChangesPending = true;
    editor->CommitRow(false, true);
    // Only the date was changed here. The row lands behind "there" with the text "elsewhere";
    // "mine" at this place would mean that the older copy had been written back.
    EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM HOZOP ORDER BY MDATE, NUMINDATE"),
              (std::vector<std::string>{"there|0", "elsewhere|1"}));
}

namespace {

// The path passes through a global because HookIni is installed as a plain function that receives
// nothing but the name to fill.
std::string g_hookIni;
void HookIni(ShortStr& name) { name = ShortStr(g_hookIni); }
// Row numbers the two script functions were called with, in the order of the calls. A test clears
// them before each round it wants to check.
std::vector<int> g_asked, g_told;

// Parses the parenthesised number of a script call into the argument block that RowOf later reads.
// The value takes 10 bytes, the size of an x87 extended number, and form.BlockSize must stay equal
// to that count. On a parse error the block is left untouched.
bool ParseRow(TScriptContext* module, void* block)
{
    long double x = 0;
    if (!ExpectParenNumber(module, x))
        return false;
    std::memcpy(block, &x, 10);
    return true;
}
long double RowOf(void* block)
{
    // Starts from zero because only 10 bytes are copied and a long double may be wider in memory.
    long double x = 0;
    std::memcpy(&x, block, 10);
    return x;
}
// DelOperDlg: the script keeps the second row's transaction.
bool KeepSecond(TScriptContext*, void* block, ValueBuffer& value, ValueType& type)
{
    g_asked.push_back(int(RowOf(block)));
    // True tells the journal that the script has dealt with the deletion, so the transaction
    // stays. Rows reach the script counted from 1: 2 is the second row.
    value.SetLogical(RowOf(block) == 2);
    type = TypeLogical;
    return true;
}
// DelOper: told of a row that goes.
bool Told(TScriptContext*, void* block, ValueBuffer& value, ValueType& type)
{
    g_told.push_back(int(RowOf(block)));
    value.SetLogical(true);
    type = TypeLogical;
    return true;
}

}  // namespace

TEST_F(JournalWindowTest, AHookThatHandlesADeletionKeepsItsTransaction)
{
    for (const char* text : {"a", "b", "c"})
        ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, text).get()), kInsertOk);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    g_hookIni = std::string(temp) + "lv_journal_hooks.ini";
    // Removes what an interrupted earlier run may have left, since old entries in the file would
    // be loaded as hooks.
    DeleteFileA(g_hookIni.c_str());
    auto savedQuery = AppPrivateIniNameQuery;
    AppPrivateIniNameQuery = HookIni;
    InstallScriptRunServices();
    auto* table = new TBuiltinList;
    TArgumentForm form;
    form.ParseConstants = ParseRow;
    form.BlockSize = 10;
    // The form has to be registered before the descriptors below, which look it up by its number
    // with FormById(9).
    ASSERT_TRUE(RegisterArgumentForm(9, form));
    table->AddItem(TBuiltinDescriptor::Create("KEEPSECOND", nullptr, KeepSecond, FormById(9), TypeLogical, 90, 0));
    table->AddItem(TBuiltinDescriptor::Create("TOLD", nullptr, Told, FormById(9), TypeLogical, 91, 0));
    BuiltinFunctions = table;
    // The table is loaded twice. The first load provides the entries from which FindAppHook takes
    // the keys, and the second reads the routine names just written under those keys.
    LoadAppHookTable();
    for (auto [hook, routine] : {std::pair{HookDelOperDlg, "KEEPSECOND"}, std::pair{HookDelOper, "TOLD"}})
        IniWriteString(ShortStr(g_hookIni), "AppFunctions", FindAppHook(hook)->Key, ShortStr(routine));
    LoadAppHookTable();
    g_asked.clear();
    g_told.clear();

    TJournalView* view = Open();
    TableViewSelectAll(view);
    db_test::BoxAnswers = {IDYES};
    Command(view, cmDeleteSelection);
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), std::vector<std::string>{"b"});
    // The first function is asked about each selected row, and the second is told only of rows 1
    // and 3, which really go.
    EXPECT_EQ(g_asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g_told, (std::vector<int>{1, 3}));  // never the kept one
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    // The question counts the selected rows, so it says 3 although the script then keeps one of
    // them.
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14247), "3").Str());
    EXPECT_TRUE(db_test::Boxes[0].DefaultsToSecond()) << "Enter keeps them";

    // Postings mode deletes the current row's transaction, asking the
    // DelOperDlg hook before anything else: "d" (row 2) is the script's to
    // keep even in the closed period, where "b" (row 1) is refused; out of
    // it "b" is asked about by its text and goes, DelOper told.
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "d").get()), kInsertOk);
    const std::uint16_t savedOptions = JournalDisplayOptions();
    // The mode bit is added to the options already set. Each of the two remaining transactions has
    // one posting, so postings mode also shows two rows.
    JournalDisplayOptions() = std::uint16_t(JournalDisplayOptions() | kJournalPostingsMode);
    TableViewReload(view);
    ASSERT_TRUE(view->PostingsMode);
    ASSERT_EQ(view->RowCount(), 2);
    static DayNumber closed;
    closed = day + 1;
    JournalHost.ClosedPeriodDate = [](DayNumber& date) {
        date = closed;
        return true;
    };
    g_asked.clear();
    g_told.clear();
    db_test::Boxes.clear();
    // The view's rows 1 and 0 reach the script as 2 and 1. Row 1 is kept by the script without a
    // box; row 0 passes the script and then meets the closed period.
    for (int row : {1, 0}) {
        TableViewGoTo(view, 0, row);
        Command(view, cmDeleteSelection);
    }
    EXPECT_EQ(g_asked, (std::vector<int>{2, 1}));
    EXPECT_TRUE(g_told.empty());
    ASSERT_EQ(db_test::Boxes.size(), 1u) << "only the refusal of b";
    EXPECT_NE(db_test::Boxes[0].Text.find(LoadResString(15180).Str()), std::string::npos);
    JournalHost.ClosedPeriodDate = nullptr;
    db_test::Boxes.clear();
    db_test::BoxAnswers = {IDYES};
    TableViewGoTo(view, 0, 0);
    Command(view, cmDeleteSelection);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14246), "b").Str());
    EXPECT_EQ(g_told, std::vector<int>{1});
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), std::vector<std::string>{"d"});
    JournalDisplayOptions() = savedOptions;

    // Taken down from the users to the used: the hooks first, then the global pointer to the
    // function table, the table itself, and last the argument forms its descriptors were created
    // with.
    UnloadAppHooks();
    BuiltinFunctions = nullptr;
    DisposeObject(table);
    FreeArgumentForms();
    AppPrivateIniNameQuery = savedQuery;
    DeleteFileA(g_hookIni.c_str());
}

TEST_F(JournalWindowTest, ThePaneFollowsTheJournalAndRemovesPostingsWithOneQuestion)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "one").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}, {"51", "52", 250}, {"52", "50", -5}}, "three").get()),
              kInsertOk);
    paneRows = 3;
    TJournalView* view = Open();
    auto* pane = static_cast<TPostingsView*>(window->LowerView);
    ASSERT_TRUE(pane);
    ASSERT_EQ(view->Postings, pane);
    EXPECT_TRUE(pane->HintsEnabled()) << "the account names over its codes";
    EXPECT_EQ(pane->RowCount(), 3);  // the journal opened on its last row
    // The pane follows the journal's cursor: one posting for the first transaction, three for the
    // second.
    TableViewGoTo(view, 0, 0);
    EXPECT_EQ(pane->RowCount(), 1);
    TableViewGoTo(view, 0, 1);
    ASSERT_EQ(pane->RowCount(), 3);
    EXPECT_EQ(Cell(pane, 0, 1), "51");
    EXPECT_EQ(Cell(pane, 3, 1), FormatMoney(250).Str());
    const std::vector<std::string> status = pane->StatusItems();
    ASSERT_EQ(status.size(), 2u);
    // The total of the pane's sums: 100 + 250 - 5 = 345, with the negative posting counted by its
    // sign.
    EXPECT_EQ(status[0], LoadResString(14227).Str() + ": " + FormatMoneyWidth(23, 345).Str());
    TStringValueNode* row = pane->RowItems(2);
    ASSERT_TRUE(row);
    // Three steps from the head of the list lead to the fourth cell, the sum, which is -5 in this
    // row.
    EXPECT_TRUE(static_cast<TStringValueNode*>(row->Next->Next->Next)->Value & tcRed);  // the negative sum
    TListNode* list = row;
    ListFreeAll(list);

    // Two of three, one question; the transaction is written at once.
    TableViewGoTo(pane, 0, 0);
    // Selects rows 0 to 1 by setting the corners of the block directly. One column is enough,
    // because deletion takes whole postings.
    pane->AnchorRow = 0;
    pane->EndRow = 1;
    pane->AnchorColumn = 0;
    pane->EndColumn = 0;
    db_test::BoxAnswers = {IDYES};
    ExecuteCommand(pane, cmDeleteSelection, true);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14249), "2").Str());
    EXPECT_TRUE(db_test::Boxes[0].DefaultsToSecond());
    // The second row is the posting left of the three. The first belongs to transaction "one" and
    // shows that the other transaction was not touched.
    EXPECT_EQ(Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY DEBIT"), (std::vector<std::string>{"50|51", "52|50"}));
    EXPECT_EQ(pane->RowCount(), 1);

    // One posting is asked about by its accounts; Enter (No) keeps it.
    db_test::Boxes.clear();
    // No answer is queued this time, so the box gets the recorder's own reply, which is No, and
    // the posting stays.
    ExecuteCommand(pane, cmDeleteSelection, true);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    // rfind with position 0 tests whether the box begins with text 14248; the accounts that follow
    // are not compared.
    EXPECT_EQ(db_test::Boxes[0].Text.rfind(LoadResString(14248).Str(), 0), 0u) << db_test::Boxes[0].Text;
    EXPECT_TRUE(db_test::Boxes[0].DefaultsToSecond());
    EXPECT_EQ(pane->RowCount(), 1);
}

namespace {

// Pumps until the window shows on the screen (X maps it late), with a limit.
void ShowOnScreen(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r{};
    GetWindowRect(window, &r);
    HDC screen = GetDC(nullptr);
    // Runs at least 20 rounds, and up to 2000 while the probed pixel, 40 below the top edge in the
    // middle, is still black. If the pixel gains colour in round 5, the loop still goes on to
    // round 20. When the limit is reached it simply ends without failing the test.
    for (int i = 0; i < 2000 && (i < 20 || GetPixel(screen, (r.left + r.right) / 2, r.top + 40) == RGB(0, 0, 0)); ++i) {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    ReleaseDC(nullptr, screen);
}

}  // namespace

// While the text of a transaction is edited in place, the lower pane
// keeps showing that transaction's postings. The window is pictured for a
// person to look at when LV_SCREENSHOT_DIR names a folder.
TEST_F(JournalWindowTest, InPlaceEditingKeepsTheTransactionsPostingsBelow)
{
    // This local name hides the fixture's folder within the test. When the variable is unset or
    // empty, the pictures are skipped and the checks still run.
    const char* folder = std::getenv("LV_SCREENSHOT_DIR");
    const bool pictures = folder && *folder;
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 150000}, {"51", "52", 2500}},
                                         "\xCF\xEE\xF1\xF2\xE0\xE2\xEA\xE0 \xF2\xEE\xE2\xE0\xF0\xE0").get()),
              kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day + 1, {{"52", "50", -700}}, "\xC2\xEE\xE7\xE2\xF0\xE0\xF2").get()),
              kInsertOk);
    paneRows = 3;
    TJournalView* view = Open();
    if (pictures) {
        ShowOnScreen(host->HWnd);
        SaveWindowPicture(host->HWnd, std::string(folder) + "/journal_window.bmp");
    }
    // The journal opened on its last row, which has one posting. Row 0 has two, so the count
    // checked below can only come from the transaction being edited.
    TableViewGoTo(view, 0, 0);
    Command(view, cmJournalOpen);
    ASSERT_TRUE(view->CellEditor->Editor);
    Press(view->CellEditor, VK_TAB);
    Press(view->CellEditor, VK_TAB);
    TypeInto(view->CellEditor, "\xCD\xEE\xE2\xFB\xE9 \xF2\xE5\xEA\xF1\xF2");
    EXPECT_EQ(static_cast<TPostingsView*>(window->LowerView)->RowCount(), 2);
    if (pictures) {
        ShowOnScreen(host->HWnd);
        SaveWindowPicture(host->HWnd, std::string(folder) + "/journal_in_place.bmp");
    }
    Press(view->CellEditor, VK_ESCAPE);
}

namespace {

// Prepares typing in the postings pane: a chart of accounts with an ordinary account, one of type
// 0 and one that keeps quantities, and an open journal whose single transaction has one posting.
// The chart is published through PlScetTable and the account lookup through FieldHelpers, and both
// are process-wide, so TearDown clears them. AddPosting then enters a whole new posting by
// keystrokes.
class PostingsInPlace : public JournalWindowTest {
 protected:
  void SetUp() override
  {
      JournalWindowTest::SetUp();
      chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(chart->Construct());
      // The second argument carries the type together with the flags. Accounts 50 and 10 are of
      // type 1, 00 is of type 0, and only 10 has the quantity flag, which decides the fields a
      // posting offers.
      TAccountRecord cash("50", 1, "cash"), none("00", 0, "off"), stock("10", 1 | kAccountQuantities, "stock");
      stock.Unit = "kg";
      for (TAccountRecord* account : {&cash, &none, &stock})
          ASSERT_TRUE(AddAccountWithParents(*chart, *account));
      PlScetTable = chart.get();
      FieldHelpers.FindAccount = FindAccountForField;
      ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "10", 100}}, "goods").get()), kInsertOk);
      // Set before Open, which passes it on to the window; LowerView is read right after.
      paneRows = 3;
      view = Open();
      pane = static_cast<TPostingsView*>(window->LowerView);
  }
  void TearDown() override
  {
      FieldHelpers.FindAccount = nullptr;
      // Cleared before chart.reset() below, so that the global does not point to a destroyed
      // table.
      PlScetTable = nullptr;
      DisposeObject(host);
      chart.reset();
      JournalWindowTest::TearDown();
  }
  // A new posting typed field by field (Tab between them), stored by Ctrl+Enter.
  void AddPosting(const std::vector<std::string>& fields)
  {
      // Starts a new posting with the cursor in its first field. Tab is pressed only between the
      // fields, so the list must match the fields offered for the accounts typed; an empty string
      // passes over a field without changing it.
      ExecuteCommand(pane, cmJournalNew, true);
      TViewCellEditor* editor = pane->CellEditor;
      ASSERT_TRUE(editor->Editor);
      for (size_t i = 0; i < fields.size(); ++i) {
          if (i)
              Press(editor, VK_TAB);
          if (!fields[i].empty())
              TypeInto(editor, fields[i]);
      }
      Press(editor, VK_RETURN, true, true);
  }
  std::unique_ptr<TPlScetTable> chart;
  TJournalView* view = nullptr;
  TPostingsView* pane = nullptr;
};

}  // namespace

TEST_F(PostingsInPlace, QuantityAndPriceGiveTheSumAndAnIncompatiblePairIsRefused)
{
    ASSERT_EQ(pane->RowCount(), 1);
    // Account 10 keeps quantities, so after debit and credit come quantity and price. The sum is
    // worked out: 3 x 2.5 = 7.50, stored as 750 hundredths.
    AddPosting({"10", "50", "3", "2.5"});
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
    ASSERT_EQ(pane->RowCount(), 2);
    EXPECT_EQ(pane->PostingAt(1)->Sum, 750);
    EXPECT_DOUBLE_EQ(pane->PostingAt(1)->Quantity, 3);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"2"});

    // A type-0 account against a typed one: refused with 14208, nothing
    // written. Neither keeps quantities: Tab passes from credit to the sum.
    AddPosting({"00", "50", "5"});
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort2(LoadResString(14208), "00", "50").Str());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"2"});
    pane->CellEditor->End();
}

namespace {

int WINAPI RecordBoxSayingYes(HWND parent, LPCSTR text, LPCSTR caption, UINT style)
{
    const int answer = db_test::RecordBox(parent, text, caption, style);
    // Turns the recorder's No into Yes and leaves other replies as they are. It serves a deletion
    // whose question is not the first box, because the notice of the refreshed transaction comes
    // before it.
    return answer == IDNO ? IDYES : answer;
}

}  // namespace

// Another work place saves the pane's transaction after the pane read it:
// each write of the pane (in-place edit, delete, paste) starts from the
// transaction as saved there, said with 16034, and keeps that work place's
// change instead of writing the pane's older copy over it.
TEST_F(PostingsInPlace, EachWriteOfThePaneKeepsWhatAnotherWorkPlaceSavedSinceItsRead)
{
    RegisterRecordClipboardFormats();
    AddPosting({"10", "50", "3", "2.5"});
    ASSERT_EQ(pane->RowCount(), 2);
    // The number is copied because the checks have to outlive the pane's own record, which is read
    // again when the peer has changed the transaction.
    const int32_t id = pane->Transaction->Id;
    db_test::Peer peer;
    ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("pane_writes_peer_tmp")), "0 ready");
    const auto storedPostings = [&] {
        std::vector<std::string> out;
        // Reads the transaction afresh from the table, so the result shows what is stored and not
        // what the pane holds. A transaction that is not found gives an empty list.
        if (std::unique_ptr<TTransactionRecord> t = journal->FindTransaction(id))
            for (const auto& p : t->Postings)
                out.push_back(p->Debit.Str() + " " + p->Credit.Str() + " " + std::to_string(p->Sum));
        return out;
    };
    // That many boxes, the first saying the transaction was refreshed.
    const auto toldRefreshed = [](size_t boxes) {
        return db_test::Boxes.size() == boxes && db_test::Boxes[0].Text == LoadResString(16034).Str();
    };
    const auto editElsewhere = [&](const std::string& comment) {
        // Boxes and answers are cleared before each save of the peer, so that toldRefreshed counts
        // only the boxes of the write that follows.
        db_test::Boxes.clear();
        db_test::BoxAnswers.clear();
        EXPECT_EQ(peer.Ask("edit " + std::to_string(id) + " " + comment).substr(0, 1), "0");
    };

    // The in-place editor's sum goes onto the transaction as saved there.
    editElsewhere("first");
    TableViewGoTo(pane, 0, 0);
    ExecuteCommand(pane, cmJournalOpen, true);
    TViewCellEditor* editor = pane->CellEditor;
    ASSERT_TRUE(editor->Editor);
    editor->DestroyControl();
    // Item 4 is the sum, here 2.50 as 250 hundredths. As nothing was typed, the change is flagged
    // by hand before the commit.
    static_cast<TCurrencyItem*>(editor->RecordEdit->Items[4])->Value = 250;
    editor->ChangesPending = true;
    editor->CommitRow(false, true);
    editor->End();
    EXPECT_TRUE(toldRefreshed(1));
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), std::vector<std::string>{"first"});
    // The edited posting has its new sum and the other one is intact, while the comment above is
    // the peer's: both changes survive.
    EXPECT_EQ(storedPostings(), (std::vector<std::string>{"50 10 250", "10 50 750"}));

    // A delete, Yes to its question: the lock comes before the question.
    editElsewhere("second");
    TableViewGoTo(pane, 0, 1);
    BoxFunction = &RecordBoxSayingYes;
    ExecuteCommand(pane, cmDeleteSelection, true);
    BoxFunction = &db_test::RecordBox;
    // Two boxes in this order: the notice that the transaction was refreshed, then the question
    // about the deletion.
    EXPECT_TRUE(toldRefreshed(2));
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), std::vector<std::string>{"second"});
    EXPECT_EQ(storedPostings(), std::vector<std::string>{"50 10 250"});

    // A paste.
    TableViewGoTo(pane, 0, 0);
    // The copy is taken before the peer saves, so that the paste is the first write after the
    // change and has to notice it.
    ExecuteCommand(pane, cmCopy, true);
    editElsewhere("third");
    ExecuteCommand(pane, cmPaste, true);
    EXPECT_TRUE(toldRefreshed(1));
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), std::vector<std::string>{"third"});
    EXPECT_EQ(storedPostings(), (std::vector<std::string>{"50 10 250", "50 10 250"}));
    // The pane's own record has to be the refreshed one as well, or its next write would start
    // from the old comment.
    ASSERT_TRUE(pane->Transaction);
    EXPECT_EQ(pane->Transaction->Comment, "third");
}

TEST_F(JournalWindowTest, ANewTransactionIsEnteredOnTheAppendRow)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "first").get()), kInsertOk);
    TJournalView* view = Open();
    TViewCellEditor* editor = view->CellEditor;
    // Enter on the append row (F7 opens the dialog instead).
    TableViewGoTo(view, 1, view->RowCount());
    Command(view, cmJournalOpen);
    ASSERT_TRUE(editor->Editor);
    EXPECT_TRUE(editor->IsAppending());
    EXPECT_EQ(view->RowCount(), 2);
    EXPECT_EQ(editor->Row, 1);
    Press(editor, VK_TAB);
    Press(editor, VK_TAB);
    EXPECT_EQ(editor->Column, 2);
    TypeInto(editor, "second");
    Press(editor, VK_RETURN, true, true);
    // Storing ends the append state. The row count stays at 2, since the row being entered has
    // become a stored one.
    EXPECT_FALSE(editor->IsAppending());
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY OPER_NUMB"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(view->RowCount(), 2);
}

namespace {

DayNumber g_workingDate = 0;

}  // namespace

// The new row in place and the dialog of F7 both start on the working date,
// not today.
TEST_F(JournalWindowTest, NewTransactionsStartOnTheWorkingDate)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "first").get()), kInsertOk);
    // Forty days back, so a new transaction that started on today's date could not pass.
    g_workingDate = DayNumber(Today() - 40);
    JournalHost.WorkingDate = [] { return g_workingDate; };
    TJournalView* view = Open();
    TViewCellEditor* editor = view->CellEditor;
    TableViewGoTo(view, 1, view->RowCount());
    Command(view, cmJournalOpen);
    ASSERT_TRUE(editor->Editor);
    EXPECT_EQ(CellEditorGetDate(editor, 0), g_workingDate);
    Press(editor, VK_TAB);
    Press(editor, VK_TAB);
    TypeInto(editor, "in place");
    Press(editor, VK_RETURN, true, true);
    // Ordered by number, the second entry is the transaction just added, whatever its date and
    // place in the view.
    const std::vector<std::string> numbers = Rows("SELECT OPER_NUMB FROM HOZOP ORDER BY OPER_NUMB");
    ASSERT_EQ(numbers.size(), 2u);
    std::unique_ptr<TTransactionRecord> added = journal->FindTransaction(std::stoi(numbers[1]));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Comment, "in place");
    EXPECT_EQ(added->Date, g_workingDate);

    DayNumber offered = 0;
    // The callback reads the date while the dialog exists, and the dialog is then cancelled. Seen
    // is checked too, because without a dialog offered would merely stay 0.
    DialogAnswer answer(IDCANCEL, [&](TDialog& d) { offered = static_cast<TTransactionDialogLink&>(d).Date->GetDate(); });
    Command(view, cmJournalNew);
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(offered, g_workingDate);
}

TEST_F(JournalWindowTest, InsertBeforeShiftsTheNumbersOfTheDate)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "a").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "b").get()), kInsertOk);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    g_hookIni = std::string(temp) + "lv_journal_insert.ini";
    // Written and redirected before Open, so the journal finds the insert-before setting when it
    // looks.
    IniWriteString(ShortStr(g_hookIni), "HozOp", "InsBefore", "1");
    auto savedQuery = AppPrivateIniNameQuery;
    AppPrivateIniNameQuery = HookIni;
    TJournalView* view = Open();
    TableViewGoTo(view, 0, 0);
    {
        // The inserted transaction is filled in at once, in its dialog.
        DialogAnswer answer(IDOK, [](TDialog& d) {
            auto& dialog = static_cast<TTransactionDialogLink&>(d);
            SetWindowTextA(dialog.Content->HWnd, "inserted");
            // The text was set from outside the dialog, so its controls are brought up to date
            // before OK is given.
            dialog.UpdateControls();
        });
        Command(view, cmJournalInsert);
        EXPECT_EQ(answer.Title, LoadResString(14250).Str());
    }
    // The new one takes the first place of the date, the others move up one.
    EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM HOZOP ORDER BY NUMINDATE"),
              (std::vector<std::string>{"inserted|0", "a|1", "b|2"}));
    // The cursor stands on the inserted row, which took index 0, and no in-place editor opens
    // because the dialog has already filled in the transaction.
    EXPECT_EQ(view->CurRow, 0);
    EXPECT_FALSE(view->CellEditor->Editor);
    AppPrivateIniNameQuery = savedQuery;
    DeleteFileA(g_hookIni.c_str());
}

// The settings' in-place switches: with the journal's bit Enter opens the
// transaction's dialog, with the postings' bit the pane's Enter opens the
// posting's; the other grid still edits in place.
TEST_F(JournalWindowTest, TheInPlaceSwitchesSendRowsToTheirDialogs)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "a").get()), kInsertOk);
    paneRows = 3;
    TJournalView* view = Open();
    auto* pane = static_cast<TPostingsView*>(window->LowerView);
    ASSERT_TRUE(pane);
    const std::uint16_t saved = TableEditingOptions();
    struct Case {
        std::uint16_t options;
        bool journalInPlace, postingsInPlace;
    } cases[] = {{kNoInPlaceJournal, false, true}, {kNoInPlacePostings, true, false}, {0, true, true}};
    for (const Case& c : cases) {
        TableEditingOptions() = c.options;
        for (TTableView* grid : {static_cast<TTableView*>(view), static_cast<TTableView*>(pane)}) {
            const bool inPlace = grid == view ? c.journalInPlace : c.postingsInPlace;
            // The journal is placed on its transaction first, also when the pane is under test, so
            // the pane has postings to stand on.
            TableViewGoTo(view, 0, 0);
            TableViewGoTo(grid, 0, 0);
            DialogAnswer answer(IDCANCEL, nullptr);
            ExecuteCommand(grid, cmJournalOpen, true);
            // Dialog and in-place editor exclude each other: for each grid and setting exactly one
            // of them must appear on the same command.
            EXPECT_EQ(answer.Seen, !inPlace) << c.options;
            if (!inPlace)
                EXPECT_EQ(answer.Title, LoadResString(grid == view ? 14250 : 14252).Str()) << c.options;
            EXPECT_EQ(grid->CellEditor->Editor != nullptr, inPlace) << c.options;
            // Ends the edit before the next grid is tried, so that an editor left open cannot be
            // mistaken for a new one.
            grid->CellEditor->End();
        }
    }
    TableEditingOptions() = saved;
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), (std::vector<std::string>{"a"}));
}

// Enter on a cell the in-place editor has no field for (the sums) opens
// the dialog instead of doing nothing.
TEST_F(JournalWindowTest, AClickOnACellWithoutAnEditorOpensTheDialog)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "a").get()), kInsertOk);
    const std::uint16_t saved = JournalDisplayOptions();
    JournalDisplayOptions() = kJournalSumsColumn;
    TJournalView* view = Open();
    TableViewGoTo(view, 3, 0);
    // Sets by hand what a mouse click would leave in the view. Column 3 holds the sums, for which
    // the in-place editor has no field.
    view->OpeningByClick = true;
    view->ClickedColumn = 3;
    {
        DialogAnswer answer(IDCANCEL, nullptr);
        ExecuteCommand(view, cmJournalOpen, true);
        EXPECT_TRUE(answer.Seen);
        EXPECT_EQ(answer.Title, LoadResString(14250).Str());
        EXPECT_EQ(view->CellEditor->Editor, nullptr);
    }
    // Only the clicked column changes. Column 2, the content, has a field, so the same command now
    // edits in place and shows no dialog.
    view->ClickedColumn = 2;
    {
        DialogAnswer answer(IDCANCEL, nullptr);
        ExecuteCommand(view, cmJournalOpen, true);
        EXPECT_FALSE(answer.Seen);
        EXPECT_NE(view->CellEditor->Editor, nullptr);
        view->CellEditor->End();
    }
    view->OpeningByClick = false;
    JournalDisplayOptions() = saved;
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), (std::vector<std::string>{"a"}));
}

TEST_F(JournalWindowTest, APasteDatedBeforeTheRowAboveGoesRightAfterIt)
{
    RegisterRecordClipboardFormats();
    ASSERT_EQ(journal->AppendRecord(Make(day - 5, {{"50", "51", 100}, {"51", "52", 7}}, "x").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "a").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day + 2, {{"50", "51", 100}}, "b").get()), kInsertOk);
    TJournalView* view = Open();
    TableViewGoTo(view, 0, 0);
    Command(view, cmCopy);
    ASSERT_TRUE(view->CommandEnabled(cmPaste));
    TableViewGoTo(view, 0, 2);
    Command(view, cmPaste);
    // The copy of "x" was dated day - 5 but is pasted between "a" and "b". It takes the date of
    // "a", the row above, and number 1 within it, while the original keeps its place and "b" its
    // number.
    EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM HOZOP ORDER BY MDATE, NUMINDATE"),
              (std::vector<std::string>{"x|0", "a|0", "x|1", "b|0"}));
    // Four postings were there, and the pasted transaction brings its two.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"6"});
    EXPECT_EQ(view->RowCount(), 4);
    EXPECT_TRUE(db_test::Boxes.empty());
}

namespace {

std::string ClipboardBytes(UINT format)
{
    // Returns the raw bytes of one clipboard format, or an empty string when the stream cannot be
    // opened. The length is passed as 16 bits, so the data must stay below 64 KB. The deleter
    // disposes of the stream on each way out.
    std::unique_ptr<TClipboardStream, void (*)(TClipboardStream*)> in(
        TClipboardStream::Init(nullptr, format, ClipboardRead, false), [](TClipboardStream* s) { DisposeObject(s); });
    if (!in)
        return {};
    std::string bytes(size_t(in->Size()), '\0');
    in->Read(bytes.data(), std::uint16_t(bytes.size()));
    return bytes;
}

void PutClipboardBytes(UINT format, const std::string& bytes)
{
    // The stream is local, so it is closed when the function returns and before the caller pastes.
    // The same 16-bit limit on the length holds.
    std::unique_ptr<TClipboardStream, void (*)(TClipboardStream*)> out(
        TClipboardStream::Init(nullptr, format, ClipboardWrite, true), [](TClipboardStream* s) { DisposeObject(s); });
    ASSERT_TRUE(out);
    out->Write(bytes.data(), std::uint16_t(bytes.size()));
}

}  // namespace

TEST_F(JournalWindowTest, MutatedTransactionPastesPasteNothingPastTheFault)
{
    RegisterRecordClipboardFormats();
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}, {"51", "52", 7}}, "x").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 300}}, "y").get()), kInsertOk);
    TJournalView* view = Open();
    TableViewSelectAll(view);
    Command(view, cmCopy);
    const std::string valid = ClipboardBytes(RecordClipboardFormats.Transactions);
    ASSERT_GT(valid.size(), 10u);
    std::vector<std::string> mutants;
    // Two families of damage: the data cut at each fifth length, beginning with nothing at all,
    // and whole data with each third byte set to 0xFF.
    for (size_t cut = 0; cut < valid.size(); cut += 5)
        mutants.push_back(valid.substr(0, cut));
    for (size_t at = 0; at < valid.size(); at += 3) {
        std::string flipped = valid;
        flipped[at] = char(0xFF);
        mutants.push_back(flipped);
    }
    int transactions = 2;
    for (const std::string& mutant : mutants) {
        PutClipboardBytes(RecordClipboardFormats.Transactions, mutant);
        TableViewGoTo(view, 0, 0);
        Command(view, cmPaste);
        for (const auto& box : db_test::Boxes)
            (void)box;
        const int now = std::stoi(Rows("SELECT COUNT(*) FROM HOZOP")[0]);
        // The bound moves with the count, because some damaged data may still yield transactions.
        // A paste may add none, one or both of the two copied, and it may not remove what was
        // there.
        EXPECT_LE(now, transactions + 2) << "at most the two copied";
        EXPECT_GE(now, transactions) << "nothing lost";
        transactions = now;
    }
    // Every transaction kept its postings whole: none without one.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP WHERE OPER_NUMB NOT IN (SELECT OPER_NUMB FROM PROVOD)"),
              std::vector<std::string>{"0"});
}

TEST_F(JournalWindowTest, PostingsCopiedInThePanePasteBeforeTheCurrentRow)
{
    RegisterRecordClipboardFormats();
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}, {"51", "52", 250}}, "two").get()), kInsertOk);
    paneRows = 3;
    TJournalView* view = Open();
    auto* pane = static_cast<TPostingsView*>(window->LowerView);
    ASSERT_EQ(pane->RowCount(), 2);
    TableViewGoTo(pane, 0, 0);
    ExecuteCommand(pane, cmCopy, true);
    ASSERT_TRUE(pane->CommandEnabled(cmPaste));
    TableViewGoTo(pane, 0, 1);
    ExecuteCommand(pane, cmPaste, true);
    ASSERT_EQ(pane->RowCount(), 3);
    // The rows were 50 and 51. The copy of row 0, pasted with the cursor on row 1, goes in front
    // of it and gives 50, 50, 51.
    EXPECT_EQ(Cell(pane, 0, 1), "50");
    EXPECT_EQ(Cell(pane, 0, 2), "51");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"3"});
    // Cut takes the copied rows away without a question.
    TableViewGoTo(pane, 0, 2);
    ExecuteCommand(pane, cmCut, true);
    EXPECT_EQ(pane->RowCount(), 2);
    EXPECT_TRUE(db_test::Boxes.empty());
    (void)view;
}

TEST_F(JournalWindowTest, AfterAFilterChangeTheTransactionThatWasCurrentIsFoundAgain)
{
    const std::uint16_t saved = JournalDisplayOptions();
    JournalDisplayOptions() = kJournalKeepPosition;
    for (const char* text : {"a", "b", "c"})
        ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, text).get()), kInsertOk);
    TJournalView* view = Open();
    TableViewGoTo(view, 0, 1);
    // The command makes the view remember its current transaction, and the position is settled
    // only by the reload below, after another row has come in front.
    ExecuteCommand(view, cmPostingFilterChanged, true);
    // Another work place adds one in front of it meanwhile.
    ASSERT_EQ(journal->AppendRecord(Make(day - 1, {{"50", "51", 100}}, "earlier").get()), kInsertOk);
    TableViewReload(view);
    // "b" was row 1 and "earlier" pushes it to 2. A view that kept the row number would now stand
    // on "a".
    EXPECT_EQ(view->CurRow, 2);
    EXPECT_EQ(Cell(view, 2, view->CurRow), "b");
    JournalDisplayOptions() = saved;
}

TEST_F(JournalWindowTest, TheCurrentRowIsInSightAtOpeningAndAfterAMoveOverTallRows)
{
    // Rows of three lines (document under the date, a comment of three
    // lines), more than the window shows above the postings pane.
    const std::uint16_t saved = JournalDisplayOptions();
    JournalDisplayOptions() = kJournalShowPostingsPane | kJournalShowDocument;
    std::int32_t last = -1;
    for (int i = 0; i < 40; ++i) {
        auto t = Make(day, {{"50", "51", 100}}, "one\r\ntwo\r\nthree");
        TransactionSetDocument(*t, "D-" + std::to_string(i));
        ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
        // After the loop this is the number of the last transaction, since GoToTransaction takes a
        // number and not a row.
        last = t->Id;
    }
    paneRows = 3;
    TJournalView* view = Open();
    auto inSight = [&] {
        // The visible range is read only after a forced paint. Rows differ in height with their
        // text, so how many fit is known once they have been drawn.
        RedrawWindow(view->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return view->CurRow >= view->TopRow && view->CurRow <= view->LastRow;
    };
    EXPECT_EQ(view->CurRow, 39);
    EXPECT_TRUE(inSight()) << view->TopRow << ".." << view->LastRow;
    // Going to the top first makes the later jump to row 39 cross the whole journal, so the view
    // has to scroll to bring it in sight.
    TableViewGoTo(view, 0, 0);
    EXPECT_TRUE(inSight());
    // As after saving a transaction: the view goes to it.
    view->GoToTransaction(last);
    EXPECT_EQ(view->CurRow, 39);
    EXPECT_TRUE(inSight()) << view->TopRow << ".." << view->LastRow;
    JournalDisplayOptions() = saved;
}
