// Record and selection dialogs: the navigation buttons follow the browsed
// row, a failed store keeps the dialog on its record, Cancel always ends
// it, the single mode's apply button begins the next record; the selection
// dialog's list gets at least five rows and the bar commands.
#include <gtest/gtest.h>

#include "core/res_text.h"
#include "dialog_fixtures.h"
#include "outside/lvlocale/lvlocale.h"
#include "ui/record_dialog.h"
#include "ui/select_dialog.h"

namespace {

// Runs record dialogs for real, through Execute, with a script of steps, and checks a selection
// dialog without running it modally. Each script step is started by a posted message, checks the
// state the dialog has reached and posts the click or command that the next step examines. The row
// source is a plain counter, and the load and store results are switches that a step can flip. The
// selection tests replace the list with a static control that records the commands passed on to
// it.
class RecordDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
  }
};

class FakeRows : public TRecordView {
 public:
  explicit FakeRows(int rows) : Rows(rows) {}
  int Rows = 0, Current = 0;
  int CurrentRow() override { return Current; }
  int RowCount() override { return Rows; }
  void GoToRow(int row) override { Current = row; }
  // Clamped to the existing rows: with 3 rows, a step of 1 from row 2 stays at 2. GoToRow above
  // does no such check.
  void StepRows(int step) override { Current = std::max(0, std::min(Rows - 1, Current + step)); }
  void Reload() override {}
};

// A record dialog that runs its steps once it is shown and writes down
// what it was asked.
class StepRecordDialog : public TRecordDialog {
 public:
  using TRecordDialog::TRecordDialog;
  using Step = std::function<void(StepRecordDialog&)>;
  std::vector<Step> Steps;
  // Index of the step to run next; it only grows, so each step runs once.
  size_t NextStep = 0;
  bool StoreOk = true;
  bool LoadOk = true;
  int Loads = 0, Stores = 0, News = 0, LoadedRow = -1;

  bool LoadRecord() override {
    ++Loads;
    // Kept apart from the view's current row, so a test can tell that the dialog really loaded the
    // row it moved to.
    LoadedRow = View->CurrentRow();
    return LoadOk;
  }
  bool StoreRecord() override {
    ++Stores;
    return StoreOk;
  }
  bool NewRecord() override {
    ++News;
    return true;
  }
  ShortStr Caption(bool newRecord) override {
    return ShortStr(newRecord ? std::string("new") : "row " + std::to_string(View->CurrentRow()));
  }
  void SetupControls() override {
    TRecordDialog::SetupControls();
    // Posted rather than called, so the first step runs from the message loop, after the setup has
    // finished.
    if (!Steps.empty()) PostMessageA(HWnd, kMsgNextStep, 0, 0);
  }
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == kMsgNextStep) {
      if (NextStep < Steps.size()) {
        // The index advances before the step is called, so messages handled inside the step cannot
        // start it again.
        Steps[NextStep++](*this);
        // The step may have ended the dialog, hence the test of HWnd. The next step is posted
        // behind any click the step posted itself, so that click is handled first.
        if (HWnd && NextStep < Steps.size()) PostMessageA(HWnd, kMsgNextStep, 0, 0);
      }
      return true;
    }
    return TRecordDialog::Dispatch(msg);
  }
  // False also when the bar has no such button or its window does not exist yet.
  bool Enabled(uint16_t command) {
    TDialogButton* button = BarButtonWithCommand(command);
    return button != nullptr && button->HWnd != nullptr && IsWindowEnabled(button->HWnd);
  }
  void Click(uint16_t command) {
    if (TDialogButton* button = BarButtonWithCommand(command)) PostMessageA(button->HWnd, BM_CLICK, 0, 0);
  }
};

TEST_F(RecordDialogs, NavigationFollowsTheRowAndAFailedStoreKeepsTheRecord) {
  // The steps capture this by reference and the dialog holds its address, so it must outlive the
  // dialog.
  FakeRows rows(3);
  auto* d = TDialog::CreateBuilt<StepRecordDialog>(nullptr, 30, 3, "rec", bkBottom, &rows, false);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->AddStandardButtons(sbOk | sbCancel), false);
  d->Steps = {
      [](StepRecordDialog& self) {
        // On row 0 only the way forward is open.
        EXPECT_EQ(self.LoadedRow, 0);
        EXPECT_FALSE(self.Enabled(kCmRecordFirst));
        EXPECT_FALSE(self.Enabled(kCmRecordPrevious));
        EXPECT_TRUE(self.Enabled(kCmRecordNext));
        EXPECT_TRUE(self.Enabled(kCmRecordLast));
        EXPECT_EQ(WindowText(self.HWnd), "row 0");
        self.Click(kCmRecordLast);
      },
      [&](StepRecordDialog& self) {
        EXPECT_EQ(rows.Current, 2);
        EXPECT_EQ(self.LoadedRow, 2);
        // Leaving row 0 stored it once before the move to row 2.
        EXPECT_EQ(self.Stores, 1);
        EXPECT_FALSE(self.Enabled(kCmRecordNext));
        EXPECT_FALSE(self.Enabled(kCmRecordLast));
        EXPECT_TRUE(self.Enabled(kCmRecordFirst));
        EXPECT_EQ(WindowText(self.HWnd), "row 2");
        // Page Up goes back one record.
        TMessage key{};
        key.Message = WM_KEYDOWN;
        key.WParam = VK_PRIOR;
        // Called directly, not posted, so the new row can be checked on the next line.
        self.OnKeyDown(key);
        EXPECT_EQ(rows.Current, 1);
        // From here each store fails. The click on Next must then leave the row at 1, and OK must
        // leave the dialog open.
        self.StoreOk = false;
        self.Click(kCmRecordNext);
      },
      [&](StepRecordDialog& self) {
        // The store failed: still on row 1; OK does not end the dialog.
        EXPECT_EQ(rows.Current, 1);
        EXPECT_EQ(self.LoadedRow, 1);
        PostMessageA(self.HWnd, WM_COMMAND, IDOK, 0);
      },
      [&](StepRecordDialog& self) {
        EXPECT_NE(self.HWnd, nullptr);
        // Cancel ends it all the same.
        PostMessageA(self.HWnd, WM_COMMAND, IDCANCEL, 0);
      },
  };
  // Cancel is the only way out left while stores fail, so this result shows that it does not
  // depend on a store.
  EXPECT_EQ(d->Execute(), IDCANCEL);
  DisposeObject(d);
}

TEST_F(RecordDialogs, AFailedLoadBeginsANewRecordWithNavigationOff) {
  FakeRows rows(3);
  rows.Current = 1;
  auto* d = TDialog::CreateBuilt<StepRecordDialog>(nullptr, 30, 3, "rec", bkBottom, &rows, false);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->AddStandardButtons(sbOk | sbCancel), false);
  d->LoadOk = false;
  d->Steps = {[](StepRecordDialog& self) {
    EXPECT_TRUE(self.NewMode);
    // The load of row 1 failed, so the dialog asked for a new record in its place, exactly once.
    EXPECT_EQ(self.News, 1);
    for (uint16_t command : {kCmRecordFirst, kCmRecordPrevious, kCmRecordNext, kCmRecordLast})
      EXPECT_FALSE(self.Enabled(command)) << command;
    EXPECT_EQ(WindowText(self.HWnd), "new");
    PostMessageA(self.HWnd, WM_COMMAND, IDCANCEL, 0);
  }};
  EXPECT_EQ(d->Execute(), IDCANCEL);
  EXPECT_EQ(d->Stores, 0);
  DisposeObject(d);
}

TEST_F(RecordDialogs, SingleModeAppliesAndBeginsTheNextRecord) {
  FakeRows rows(2);
  auto* d = TDialog::CreateBuilt<StepRecordDialog>(nullptr, 30, 3, "one", bkBottom, &rows, true);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->AddStandardButtons(sbOk | sbCancel), false);
  // Set before Execute, so the dialog opens on a new record without trying a load; the first step
  // checks Loads for 0.
  d->NewMode = true;
  EXPECT_EQ(d->BarButtonWithCommand(kCmRecordNext), nullptr);
  ASSERT_NE(d->BarButtonWithCommand(kCmRecordApply), nullptr);
  EXPECT_EQ(d->BarButtonWithCommand(kCmRecordApply)->Title, LoadResString(kTextRecordApply).Str());
  d->Steps = {
      [](StepRecordDialog& self) {
        EXPECT_EQ(self.News, 1);
        EXPECT_EQ(self.Loads, 0);
        EXPECT_EQ(WindowText(self.HWnd), "new");
        self.Click(kCmRecordApply);
      },
      [](StepRecordDialog& self) {
        EXPECT_EQ(self.Stores, 1);
        // The second call: one at the opening and one after Apply stored the record and the dialog
        // stayed open.
        EXPECT_EQ(self.News, 2);
        // A new record cannot be left by navigation.
        EXPECT_FALSE(self.CanMoveEx(true));
        EXPECT_FALSE(self.Navigate(kMoveNext));
        PostMessageA(self.HWnd, WM_COMMAND, IDOK, 0);
      },
  };
  EXPECT_EQ(d->Execute(), IDOK);
  // One store from Apply and one from OK.
  EXPECT_EQ(d->Stores, 2);
  DisposeObject(d);
}

// A selection dialog whose list is a plain static window that notes the
// commands it hears.
class NoteList : public TStaticControl {
 public:
  NoteList(TWindowBase* parent) : TStaticControl(parent, kAutoControlId, "", 0, 0, 10, 10, 0) {}
  // Shared by all instances, because the dialog makes the list itself and the test has none of its
  // own to ask; it must be cleared before each use.
  static inline std::vector<uint16_t> Heard;
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == WM_COMMAND) Heard.push_back(LOWORD(msg.WParam));
    return TStaticControl::Dispatch(msg);
  }
};

class NoteSelectDialog : public TSelectDialog {
 public:
  using TSelectDialog::TSelectDialog;
  int AskedRows = 0;
  TWindow* MakeList(void*) override { return new NoteList(this); }
  int VisibleRows() override { return 3; }
  SIZE ListExtent(TWindow* list, int rows) override {
    // Notes the count the dialog asks for after applying its minimum, then leaves the measuring to
    // the base class.
    AskedRows = rows;
    return TSelectDialog::ListExtent(list, rows);
  }
};

TEST_F(RecordDialogs, SelectionDialogShowsFiveRowsAtLeastAndPassesBarCommandsToItsList) {
  auto* d = TSelectDialog::CreateWithButtons<NoteSelectDialog>(nullptr, nullptr, "sel");
  ASSERT_NE(d, nullptr);
  // VisibleRows answers 3, which is raised to 5. The list is measured while the dialog is built,
  // before any window exists.
  EXPECT_EQ(d->AskedRows, 5);
  ASSERT_NE(d->List, nullptr);
  EXPECT_EQ(d->List->H, 5 * d->LinePitch());
  ASSERT_EQ(d->ButtonList->Count, 3);
  auto* find = static_cast<TDialogButton*>(d->ButtonList->ItemAt(2));
  EXPECT_EQ(find->Command, kCmSelectFind);
  EXPECT_EQ(find->Title, LoadResString(kTextSelectFind).Str());
  ASSERT_TRUE(d->CreateHandle());
  // Drops whatever the list may have heard while the windows were created.
  NoteList::Heard.clear();
  SendMessageA(d->HWnd, WM_COMMAND, MAKEWPARAM(kCmSelectFind, BN_CLICKED), reinterpret_cast<LPARAM>(find->HWnd));
  // Exactly one entry: the command reaches the list once and is not sent round again.
  ASSERT_EQ(NoteList::Heard.size(), 1u);
  EXPECT_EQ(NoteList::Heard[0], kCmSelectFind);
  DisposeObject(d);
  // Without a list the dialog is not made.
  struct NoList : TSelectDialog {
    using TSelectDialog::TSelectDialog;
    TWindow* MakeList(void*) override { return nullptr; }
  };
  EXPECT_EQ(TSelectDialog::Create<NoList>(nullptr, nullptr, "none"), nullptr);
}

}  // namespace
