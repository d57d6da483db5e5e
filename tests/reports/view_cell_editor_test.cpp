// The in-place row editor over a small list: a record edit of four items
// (a text, a sum, a two-line cell; one column without an item), keys
// delivered to the overlay editors as the user's would be.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/list_nodes.h"
#include "demo_list_fixture.h"
#include "reports/view_cell_editor.h"
#include "ui/overlay_editors.h"

namespace {

class RowEditor;

// Rows of four cells: name, sum in hundredths, nothing, two lines.
struct Rows {
  struct Row {
    std::string Name;
    int64_t Sum = 0;
    std::string Notes;
  };
  std::vector<Row> Data;
  int Stores = 0;
  RowEditor* Editor = nullptr;
};

class RowsSource : public TRowSource {
 public:
  explicit RowsSource(Rows& rows) : rows_(rows) {}
  int RowCount() override;
  int ColumnCount() override { return 4; }
  std::string HeaderText(int column) override { return std::string(1, char('A' + column)); }
  int32_t HeaderValue(int) override { return 14; }
  void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) override {
    texts.assign(4, "");
    values.assign(4, 0);
    if (row < 0 || row >= int(rows_.Data.size())) return;
    const Rows::Row& r = rows_.Data[size_t(row)];
    texts = {r.Name, std::to_string(r.Sum), "-", r.Notes};
  }

 private:
  Rows& rows_;
};

// A text item that refuses "bad" as if it had told the user.
class CheckedText : public TTextItem {
 public:
  using TTextItem::TTextItem;
  int Check(bool) override { return Text == ShortStr("bad") ? kItemReported : kItemValid; }
};

class RowPage : public TItemPage {
 public:
  RowPage(Rows& rows, int row) : rows_(rows), row_(row) {}
  bool BuildItems() override {
    Items[0] = new TTextItem(0, -1, 30);
    Items[1] = new TCurrencyItem(1, -1, 12, 2, -1e12, 1e12, 0, false);
    Items[2] = new CheckedText(3, 0, 30);
    Items[3] = new CheckedText(3, 1, 30);
    if (row_ >= 0 && row_ < int(rows_.Data.size())) {
      const Rows::Row& r = rows_.Data[size_t(row_)];
      static_cast<TTextItem*>(Items[0])->SetText(ShortStr(r.Name));
      static_cast<TCurrencyItem*>(Items[1])->Value = r.Sum;
      const size_t cr = r.Notes.find('\r');
      static_cast<TTextItem*>(Items[2])->SetText(ShortStr(r.Notes.substr(0, cr)));
      if (cr != std::string::npos) static_cast<TTextItem*>(Items[3])->SetText(ShortStr(r.Notes.substr(cr + 1)));
    }
    return true;
  }
  bool LoadData() override { return true; }
  bool StoreData() override {
    Rows::Row r;
    r.Name = static_cast<TTextItem*>(Items[0])->Text.Str();
    r.Sum = static_cast<TCurrencyItem*>(Items[1])->Value;
    r.Notes = static_cast<TTextItem*>(Items[2])->Text.Str() + "\r" + static_cast<TTextItem*>(Items[3])->Text.Str();
    if (row_ >= int(rows_.Data.size())) rows_.Data.push_back(r);
    else rows_.Data[size_t(row_)] = r;
    ++rows_.Stores;
    return true;
  }
  bool BuildControls() override { return true; }
  ShortStr Title(bool) override { return ShortStr(); }

 private:
  Rows& rows_;
  int row_;
};

class RowEditor : public TViewCellEditor {
 public:
  RowEditor(TTableView* view, Rows& rows) : TViewCellEditor(view), rows_(rows) {}
  void BuildRecordEdit() override {
    DisposeObject(RecordEdit);
    RecordEdit = TItemPage::Create<RowPage>(0, nullptr, rows_, Appending ? int(rows_.Data.size()) : Row);
  }

 private:
  Rows& rows_;
};

int RowsSource::RowCount() {
  return int(rows_.Data.size()) + (rows_.Editor && rows_.Editor->IsAppending() ? 1 : 0);
}

class ViewCellEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rows.Data = {{"alpha", 100, "a1\ra2"}, {"beta", 200, "b1\rb2"}, {"gamma", 300, "c1\rc2"}};
    demo = std::make_unique<DemoList>(std::make_unique<RowsSource>(rows), tvsAppendRow, "CellEditorDemo", 800, 300);
    editor = new RowEditor(demo->View, rows);
    rows.Editor = editor;
    demo->View->CellEditor = editor;
    OverlayTimers.Start = [](HWND, UINT_PTR id, UINT) -> UINT_PTR { return id; };
    OverlayTimers.Stop = [](HWND, UINT_PTR) {};
  }
  void TearDown() override {
    rows.Editor = nullptr;
    demo.reset();
    OverlayTimers = TOverlayTimerSeam{};
  }
  HWND Control() { return editor->Editor ? editor->Editor->HWnd : nullptr; }
  // Replaces the text of the open text editor as typing would.
  void Type(const std::string& text) {
    auto* control = static_cast<TTextOverlayEditor*>(editor->Editor);
    ASSERT_TRUE(control && control->Edit);
    SendMessageA(control->Edit->HWnd, EM_SETSEL, 0, -1);
    for (char c : text) SendMessageA(control->Edit->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
  }
  void Key(int key, bool shift = false, bool ctrl = false) {
    ASSERT_TRUE(Control());
    PressKeyIn(Control(), key, shift, ctrl);
    PumpMessages();
  }
  std::pair<int, int> Cell() const { return {editor->Column, editor->Line}; }

  Rows rows;
  std::unique_ptr<DemoList> demo;
  RowEditor* editor = nullptr;
};

}  // namespace

TEST_F(ViewCellEditorTest, FieldIndexForColumnsAndLines) {
  editor->Row = 0;
  editor->BuildRecordEdit();
  struct Case {
    int column, line;
    bool nearest;
    int index, lineAfter;
  } const cases[] = {
      {0, 0, false, 0, -1}, {0, 2, false, -1, 2}, {0, 2, true, 0, -1}, {3, 1, false, 3, 1},
      {3, 2, false, -1, 2}, {3, 2, true, 3, 1},   {2, 0, true, -1, 0}, {1, 0, false, 1, -1},
  };
  for (const Case& c : cases) {
    int line = c.line;
    EXPECT_EQ(editor->FieldIndexFor(c.column, line, c.nearest), c.index) << c.column << "/" << c.line;
    EXPECT_EQ(line, c.lineAfter) << c.column << "/" << c.line;
  }
  int line = 0;
  EXPECT_EQ(editor->CheckCell(0, 2, true, line), ccOutside);
  line = 0;
  EXPECT_EQ(editor->CheckCell(7, 0, true, line), ccOutside);
  editor->RecordEdit->Items[0]->Enabled = 0;
  line = 0;
  EXPECT_EQ(editor->CheckCell(0, 0, true, line), ccNoEditor);
}

TEST_F(ViewCellEditorTest, StoringACellLine) {
  // The lines 0 to 2 of the cell afterwards, joined by "|".
  struct Case {
    const char* before;
    const char* text;
    int line;
    bool append, keep;
    const char* after;
  } const cases[] = {
      {"a1\ra2", "x", 1, false, false, "a1|x|"},
      {"a1", "x", 2, false, false, "a1||x"},
      {"a1", "x", 1, true, false, "a1|x|"},
      {"a1\ra2", "x", 1, false, true, "a1|a2|"},  // keep: a filled line stays
      {"a1\r", "x", 1, false, true, "a1|x|"},
      {"a1\ra2\ra3", "", 1, false, false, "a1||"},  // an empty text ends the cell there
      {"single", "x", 0, false, false, "x||"},
  };
  editor->Row = 0;
  editor->BuildRecordEdit();
  editor->Column = 3;
  editor->Line = 0;
  editor->SyncField();
  for (const Case& c : cases) {
    editor->LoadItems();
    editor->StoreCellText(ShortStr(c.before), 3, false, false, -1);  // the whole cell
    editor->StoreCellText(ShortStr(c.text), 3, c.append, c.keep, c.line);
    const std::string lines =
        editor->CellLine(3, 0).Str() + "|" + editor->CellLine(3, 1).Str() + "|" + editor->CellLine(3, 2).Str();
    EXPECT_EQ(lines, c.after) << c.before << " <- " << c.text << " @" << c.line;
  }
  // One-line cells take the whole text.
  editor->Options2 |= ceOneLineCells;
  editor->StoreCellText(ShortStr("whole"), 3, false, false, 1);
  EXPECT_EQ(editor->CellLine(3, 0).Str(), "whole");
  EXPECT_EQ(editor->CellLine(3, 1).Str(), "");
}

TEST_F(ViewCellEditorTest, TabCirclesWithoutStoringAndEnterStoresAndGoesOn) {
  editor->BeginAt(0, -1, true, false);
  ASSERT_TRUE(Control());
  EXPECT_EQ(Cell(), std::make_pair(0, -1));
  Type("omega");
  const std::vector<std::pair<int, int>> walk = {{1, -1}, {3, 0}, {3, 1}, {0, -1}};  // column 2 has no item
  for (const auto& cell : walk) {
    Key(VK_TAB);
    EXPECT_EQ(Cell(), cell);
  }
  EXPECT_EQ(rows.Stores, 0);
  EXPECT_TRUE(editor->ChangesPending);
  Key(VK_TAB, true);  // back
  EXPECT_EQ(Cell(), std::make_pair(3, 1));
  // The grid (and find, which reads what it shows) shows the edited copy.
  EXPECT_EQ(TableViewShownCellText(demo->View, 0, 0).Str(), "omega");
  EXPECT_EQ(TableViewShownCellText(demo->View, 0, 1).Str(), "beta");
  EXPECT_EQ(editor->CellLine(0, 0).Str(), "omega");

  Key(VK_RETURN);  // last field: the row is stored, editing goes on below
  EXPECT_EQ(rows.Stores, 1);
  EXPECT_EQ(rows.Data[0].Name, "omega");
  EXPECT_EQ(rows.Data[0].Notes, "a1\ra2");
  EXPECT_EQ(demo->View->CurRow, 1);
  EXPECT_EQ(editor->Row, 1);
  EXPECT_EQ(Cell(), std::make_pair(0, -1));
  EXPECT_FALSE(editor->ChangesPending);
}

TEST_F(ViewCellEditorTest, EscDropsAndCtrlShiftEnterStoresWithoutMoving) {
  editor->BeginAt(0, -1, true, false);
  Type("dropped");
  Key(VK_ESCAPE);
  EXPECT_EQ(Control(), nullptr);
  EXPECT_FALSE(editor->ChangesPending);
  EXPECT_EQ(rows.Data[0].Name, "alpha");
  EXPECT_EQ(rows.Stores, 0);

  editor->BeginAt(0, -1, true, false);
  Type("kept");
  Key(VK_RETURN, true, true);
  EXPECT_EQ(rows.Stores, 1);
  EXPECT_EQ(rows.Data[0].Name, "kept");
  EXPECT_EQ(demo->View->CurRow, 0);
}

TEST_F(ViewCellEditorTest, AFailedCheckReopensTheFailingLine) {
  editor->BeginAt(3, 1, true, false);
  ASSERT_TRUE(Control());
  Type("bad");
  Key(VK_RETURN, false, true);
  EXPECT_EQ(rows.Stores, 0);
  ASSERT_TRUE(Control());
  EXPECT_EQ(Cell(), std::make_pair(3, 1));
  EXPECT_TRUE(editor->ChangesPending);
  Type("good");
  Key(VK_RETURN, true, true);
  EXPECT_EQ(rows.Stores, 1);
  EXPECT_EQ(rows.Data[0].Notes, "a1\rgood");
}

TEST_F(ViewCellEditorTest, LeavingTheRowStoresOrDrops) {
  for (bool storeOnLeave : {true, false}) {
    SCOPED_TRACE(storeOnLeave);
    rows.Data[0].Name = "alpha";
    rows.Stores = 0;
    TableViewGoTo(demo->View, 0, 0);
    editor->Options = storeOnLeave ? editor->Options | ceStoreOnLeave : editor->Options & ~ceStoreOnLeave;
    editor->BeginAt(0, -1, true, false);
    Type("moved");
    Key(VK_TAB);  // the value is in the row copy, the editor on the next field
    editor->End();
    editor->BeginAt(0, -1, true, false);
    Type("moved");
    // The view moves on while the row holds changes.
    SendMessageA(Control(), WM_KEYDOWN, VK_TAB, 1);
    PumpMessages();
    editor->DestroyControl();
    TableViewGoTo(demo->View, 0, 2);
    EXPECT_EQ(rows.Data[0].Name, storeOnLeave ? "moved" : "alpha");
    EXPECT_EQ(rows.Stores, storeOnLeave ? 1 : 0);
    EXPECT_EQ(editor->Row, 2);
  }
}

TEST_F(ViewCellEditorTest, AppendingARowShowsItUntilStoredOrDropped) {
  TableViewGoTo(demo->View, 0, 1);
  editor->Edit(0, -1, false, false, false, true);
  EXPECT_TRUE(editor->IsAppending());
  EXPECT_EQ(demo->View->RowCount(), 4);
  ASSERT_TRUE(Control());
  // The new empty row stands at the current one; the rows after it move down.
  EXPECT_EQ(editor->Row, 1);
  int read = 0;
  TStringValueNode* copy = editor->PaintItems(1, read);
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::string(HeapStrView(copy->Text)), "");
  TListNode* list = copy;
  ListFreeAll(list);
  editor->PaintItems(2, read);
  EXPECT_EQ(read, 1);
  Key(VK_ESCAPE);
  EXPECT_FALSE(editor->IsAppending());
  EXPECT_EQ(demo->View->RowCount(), 3);

  editor->Edit(0, -1, false, false, true, true);  // at the end
  EXPECT_EQ(editor->Row, 3);
  EXPECT_TRUE(editor->IsAppending());
  EXPECT_EQ(demo->View->CurRow, 3);
  EXPECT_EQ(editor->Column, 0);
  Type("delta");
  Key(VK_RETURN, true, true);
  EXPECT_FALSE(editor->IsAppending());
  ASSERT_EQ(rows.Data.size(), 4u);
  EXPECT_EQ(rows.Data[3].Name, "delta");
}

TEST_F(ViewCellEditorTest, TypedAccessorsReachOnlyItemsOfTheirKind) {
  editor->Row = 0;
  editor->BuildRecordEdit();
  CellEditorSetSum(editor, 1, 12345);
  EXPECT_EQ(CellEditorGetSum(editor, 1), 12345);
  EXPECT_EQ(CellEditorGetSum(editor, 0), 0);  // a text item
  CellEditorSetText(editor, 0, ShortStr(std::string(40, 'x')));
  EXPECT_EQ(CellEditorGetText(editor, 0).Length(), 30);  // cut to the item's length
  EXPECT_EQ(CellEditorGetText(editor, 1).Str(), "");
  CellEditorSetNumber(editor, 0, 2.5);  // wrong kind: nothing
  EXPECT_EQ(CellEditorGetNumber(editor, 0), 0);
  for (int index : {-1, 15, 99}) {
    EXPECT_EQ(editor->FieldOf(index, ~0u), nullptr) << index;
    EXPECT_EQ(CellEditorGetDate(editor, index), 0) << index;
  }
}

// One click on another row while a cell is edited stores the row and moves
// there at once (no second click).
TEST_F(ViewCellEditorTest, OneClickOnAnotherRowStoresAndMoves) {
  editor->BeginAt(0, -1, true, false);
  ASSERT_TRUE(Control());
  Type("clicked");
  TTableView* v = demo->View;
  RECT cell{};
  ASSERT_TRUE(TableViewCellRect(v, v->PointerColumns + 1, 2 - v->TopRow + 1, cell));
  SendMessageA(v->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 4, cell.top + 3));
  SendMessageA(v->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 4, cell.top + 3));
  PumpMessages();
  EXPECT_EQ(v->CurRow, 2);
  EXPECT_EQ(v->CurColumn, 1);
  EXPECT_EQ(rows.Data[0].Name, "clicked");
  EXPECT_EQ(rows.Stores, 1);
  EXPECT_EQ(Control(), nullptr);
}

// A block grown with Shift from an edited row stores the row as it leaves.
TEST_F(ViewCellEditorTest, ShiftWithAnArrowStoresTheEditedRowFirst) {
  demo->View->StyleWord |= tvsBlocks;
  editor->BeginAt(0, -1, true, false);
  Type("grown");
  Key(VK_TAB);
  editor->DestroyControl();
  SetFocus(demo->View->HWnd);
  PressKeyIn(demo->View->HWnd, VK_DOWN, true, false);
  PumpMessages();
  EXPECT_TRUE(TableViewHasBlock(demo->View));
  EXPECT_EQ(demo->View->CurRow, 1);
  EXPECT_EQ(rows.Data[0].Name, "grown");
  EXPECT_EQ(rows.Stores, 1);
  EXPECT_EQ(editor->Row, 1);
}

// The option bytes reach the controls: without 0x04 and 0x08 Down drops the
// row's changes; with 0x02 of the second byte Up and Down reopen the editor
// on the new row; the view closing ends the edit without storing.
TEST_F(ViewCellEditorTest, TheOptionBytesReachTheControls) {
  const std::uint8_t defaults = editor->Options;
  struct Case {
    std::uint8_t options, options2;
    bool stored, reopened;
  } const cases[] = {
      {defaults, 0, true, false},
      {std::uint8_t(defaults & ~(ceStoreOnLeave | ceStoreBeforeRowKeys)), 0, false, false},
      {defaults, ceReopenAfterUpDown, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.options) * 256 + c.options2);
    editor->End();
    rows.Data[0].Name = "alpha";
    rows.Stores = 0;
    TableViewGoTo(demo->View, 0, 0);
    editor->Options = c.options;
    editor->Options2 = c.options2;
    editor->BeginAt(0, -1, true, false);
    Type("down");
    Key(VK_DOWN);
    EXPECT_EQ(demo->View->CurRow, 1);
    EXPECT_EQ(rows.Data[0].Name, c.stored ? "down" : "alpha");
    EXPECT_EQ(Control() != nullptr, c.reopened);
    if (c.reopened) {
      EXPECT_EQ(editor->Row, 1);
    }
  }
  editor->End();
  editor->Options = defaults;
  editor->Options2 = ceChoiceMovesOn;
  rows.Data[0].Name = "alpha";
  TableViewGoTo(demo->View, 0, 0);
  editor->BeginAt(0, -1, true, false);
  Type("closing");
  EXPECT_TRUE(demo->View->CanClose());
  EXPECT_EQ(Control(), nullptr);
  EXPECT_FALSE(editor->ChangesPending);
  EXPECT_EQ(rows.Data[0].Name, "alpha");
}

// A walk to a column out of sight scrolls it into view and opens there.
TEST_F(ViewCellEditorTest, TabToAColumnOutOfSightScrollsToIt) {
  TTableView* v = demo->View;
  v->UserWidths[0] = 760;
  v->FullRepaint = true;
  TableViewInvalidate(v, true);
  UpdateWindow(v->HWnd);
  editor->BeginAt(0, -1, true, false);
  ASSERT_TRUE(Control());
  Key(VK_TAB);
  EXPECT_EQ(Cell(), std::make_pair(1, -1));
  ASSERT_TRUE(Control()) << "the control found no room for its cell";
  EXPECT_GT(v->FirstColumn, 0);
  EXPECT_EQ(v->CurRow, 0);
}
