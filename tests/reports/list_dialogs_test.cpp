// Record lists and the dialogs over them under Xvfb: report topics, the
// option list view's commands, the choice dialog, the keyed list view and
// a record dialog run through a dialog link over a table window.
#include <functional>
#include <map>
#include <memory>

#include "core/date_text.h"
#include "core/day_number.h"
#include "core/message_box.h"
#include "db/tables/db_record.h"
#include "demo_list_fixture.h"
#include "reports/choice_dialog.h"
#include "reports/dialog_link.h"
#include "reports/option_list_view.h"
#include "reports/dde_export.h"
#include "reports/report_window.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/dialog_steps.h"
#include "ui/dialog_utils.h"
#include "ui/message.h"
#include "ui/record_item.h"

namespace {

// Drives list views, report windows and record dialogs through real window handles and messages
// and checks what reaches the overridden methods. Small subclasses count calls or feed rows.
// ListHost and the LinkedRecords fixture build the host window, the view and its data in the order
// these need. Modal dialogs are handled from inside: a DialogAnswer set up before the dialog runs
// carries a step that inspects or drives it, then the answer that closes it. Process-wide hooks
// and remembered state are put back at the end of a test, since later tests share them.
void LoadLocale() {
  static bool loaded = false;
  if (loaded) return;
  // The module handle is not kept, so nothing here unloads the library and it stays mapped until
  // the process ends.
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  loaded = true;
}

// ---- topics ----

TEST(ReportTopics, KindOfTitleFoldsLatinLettersOnly) {
  LoadLocale();
  struct Case {
    const char* Title;
    int Kind;
  } cases[] = {
      {"", 0},
      {"Оборотная ведомость 51", 1},
      {"Оборотная", 1},          // shorter than the title, equal to its beginning
      {"оборотная ведомость", 0},  // a Cyrillic letter in another case
      {"Сальдовая ведомость 60", 2},
      {"Журнал-ордер <01:01:24-31:01:24> касса", 4},
      {"Главная книга", 6},
      {"Движение средств", 7},
      {"Ведомость", 8},
      {"Отчёт", 0},
  };
  // The literals are UTF-8 and are converted to the ANSI code page before the comparison; the
  // failure text prints the unconverted title. Text after a known title does not matter, so
  // "Оборотная ведомость 51" still gives 1.
  for (const Case& c : cases) EXPECT_EQ(ReportKindOfTitle(ShortStr(Utf8ToAnsi(c.Title))), c.Kind) << c.Title;
  // 9 is one past the highest kind in the table above and has no title, which is reported as 0.
  EXPECT_EQ(KindTitleId(9), 0);
}

TEST(ReportTopics, ParametersAndPeriodOfATopic) {
  const DayNumber first = EncodeDayNumber(1, 1, 2024), last = EncodeDayNumber(31, 1, 2024);
  EXPECT_EQ(FormatPeriodTag(first, last).Str(), "<01:01:24-31:01:24> ");
  // Builds "Движение средств <01:01:24-31:01:24> 51(60)". The tag brings its own trailing blank,
  // so the account follows directly. Parameter 0 is the part before the parenthesis, 51, and
  // parameter 1 the part inside it, 60; the period is not counted as a parameter.
  const ShortStr topic(Utf8ToAnsi("Движение средств ") + FormatPeriodTag(first, last).Str() + "51(60)");
  EXPECT_EQ(TopicParameter(topic, 0).Str(), "51");
  EXPECT_EQ(TopicParameter(topic, 1).Str(), "60");
  // The index runs against the order in the text: 1 asks for the first day of the period and 0 for
  // the last.
  EXPECT_EQ(TopicDate(topic, 1), first);
  EXPECT_EQ(TopicDate(topic, 0), last);
  EXPECT_EQ(TopicParameter(ShortStr("51"), 0).Str(), "") << "no blank";
  EXPECT_EQ(TopicParameter(ShortStr("abc "), 0).Str(), "") << "blank at the end";
  EXPECT_EQ(TopicParameter(ShortStr("a 51"), 1).Str(), "") << "no parenthesis";
  // Without the angle brackets the same dates are not taken for a period, and both ends come back
  // as day number 0.
  EXPECT_EQ(TopicDate(ShortStr("a 01:01:24-31:01:24"), 0), 0);
  EXPECT_EQ(TopicDate(ShortStr("a 01:01:24-31:01:24"), 1), 0);
}

// A report window names its topic after its frame's kind and its account
// when it is set up, and takes it back when it goes; export stays enabled
// on an empty table (and asks for its options), copy does not.
TEST(ReportTopics, RegisteredAtSetUpAndRemovedAtDestroy) {
  LoadLocale();
  struct Server : TReportTopicServer {
    std::vector<std::string> Added;
    int Removed = 0, Advised = 0;
    void* AddTopic(const ShortStr& name, TTableView*) override {
      Added.push_back(name.Str());
      // The server's own address serves as a non-null topic handle; RemoveTopic ignores which
      // handle it gets and just counts.
      return this;
    }
    void RemoveTopic(void*) override { ++Removed; }
    void PostAdvise(void*) override { ++Advised; }
  } server;
  class EmptyReport : public TReportWindow {
   public:
    using TReportWindow::TReportWindow;
    int RowCount() override { return 0; }
  };
  ReportTopicServer = &server;
  {
    TWindow host(nullptr, Utf8ToAnsi("Оборотная ведомость").c_str());
    host.Style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(host.CreateHandle());
    auto* report = new EmptyReport(&host, tvsVertLines);
    // Must be set before CreateHandle, which registers the topic: the name "Оборотная ведомость
    // 51" is put together from the host's caption and this account at that moment.
    report->TopicAccount = ShortStr("51");
    ASSERT_TRUE(report->CreateHandle());
    ASSERT_EQ(server.Added.size(), 1u);
    EXPECT_EQ(server.Added[0], Utf8ToAnsi("Оборотная ведомость 51"));
    EXPECT_TRUE(RegisterReportWindow(report));
    EXPECT_EQ(server.Removed, 1) << "registering again replaces the old topic";
    // The count covers set-up and the second registration together, so the two make a single
    // advise between them.
    EXPECT_EQ(server.Advised, 1);
    EXPECT_TRUE(report->CommandEnabled(cmReportExport));
    EXPECT_FALSE(report->CommandEnabled(cmCopy));
    // The export asks for its options first; cancelled, nothing is sent.
    static bool optionsShown;
    optionsShown = false;
    DdeExportOptionsShownHook = [](TDialog& dialog) {
      optionsShown = true;
      // Posted and not sent, so the Cancel waits in the message queue until the hook has returned
      // instead of closing the dialog in the middle of the call.
      PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
    };
    // DoCommand takes the command by reference and sets it to 0 once handled, so the variable is
    // needed here; a cancelled export still counts as handled.
    uint16_t command = cmReportExport;
    {
      TModalDeadline limit(60000);
      report->DoCommand(command);
    }
    DdeExportOptionsShownHook = nullptr;
    EXPECT_TRUE(optionsShown);
    EXPECT_EQ(command, 0);
  }
  // The report is never deleted here. The host's end of scope takes it along, which raises the
  // count from 1 to 2.
  EXPECT_EQ(server.Removed, 2);
  // Cleared after the scope above has closed, because the dying report still makes its RemoveTopic
  // call through this pointer.
  ReportTopicServer = nullptr;
}

// ---- the option list view ----

class TestListView : public TOptionListView {
 public:
  using TOptionListView::TOptionListView;
  // Counts calls by name. Reading with [] inserts a zero entry, so a check that nothing ran has to
  // use empty() or count() before any such read.
  std::map<std::string, int> Calls;
  TStringValueNode* RowItems(int row) override {
    if (row != kHeaderRow && (row < 0 || row >= RowCount())) return nullptr;
    const std::string text = row == kHeaderRow ? Utf8ToAnsi("Запись") : Utf8ToAnsi("Запись ") + std::to_string(row);
    return NewStringValueNode(ShortStr(text), 20, nullptr);
  }
  int ColumnCount() override { return 1; }
  void EditCurrent(bool add) override { ++Calls[add ? "add" : "edit"]; }
  void DeleteRecords() override { ++Calls["delete"]; }
  void CopyRecords() override {
    ++Calls["copy"];
    // Leaves a marker when records are copied before the cells were copied as text. The tests look
    // for this key to verify the order within a copy or cut.
    if (Calls["cells"] == 0) ++Calls["records before cells"];
  }
  void CopyLink() override { ++Calls["cells"]; }
  void PasteRecords() override { ++Calls["paste"]; }
  void SelectRows(bool select) override { ++Calls[select ? "select" : "unselect"]; }
  void Command175() override { ++Calls["175"]; }
  void Command176() override { ++Calls["176"]; }
  bool CanCut() override { return true; }
  bool CanPaste() override { return true; }
  // Ignores its argument and builds the text from CurRow, so the item text remembered by the view
  // shows which row was current.
  ShortStr ItemText(int) override { return ShortStr(Utf8ToAnsi("Запись ") + std::to_string(CurRow)); }
};

// A visible host window with a TestListView over its own list of records. The destructor body
// deletes Host before the members go, so Items is still alive while the view that points to it is
// torn down.
struct ListHost {
  ListHost(uint32_t options, int rows) : Items(10, 10) {
    LoadLocale();
    for (int i = 0; i < rows; ++i) Items.InsertAt(Items.Count, new TRecordItem(i, 0, ShortStr("r")));
    Host = new TWindow(nullptr, "host");
    Host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    Host->W = 400;
    Host->H = 300;
    // EXPECT and not ASSERT: the fatal macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(Host->CreateHandle());
    View = new TestListView(Host, options);
    View->W = 380;
    View->H = 260;
    EXPECT_TRUE(View->CreateHandle());
    View->SetList(&Items, 0);
  }
  ~ListHost() { delete Host; }
  bool Enabled(uint16_t command) { return SendMessageA(View->HWnd, kMsgCommandEnabled, command, 0) != 0; }
  // SendMessage returns after the command has been handled, so Calls can be checked at once,
  // except for work the view itself posts.
  void Command(uint16_t command) { SendMessageA(View->HWnd, WM_COMMAND, command, 0); }
  TItemCollection Items;
  TWindow* Host = nullptr;
  TestListView* View = nullptr;
};

// Each case pairs an option set with one command and the one call it should cause. cmCut stands
// twice because a case names a single call. A nullptr call fits a disabled command as well as
// olToggle, which is enabled but changes only the view's own state.
TEST(OptionListView, OptionsSwitchCommandsOnAndEveryOptionCommandIsConsumed) {
  struct Case {
    uint32_t Options;
    uint16_t Command;
    bool Enabled;
    const char* Call;  // what the command runs, nullptr for nothing
  } cases[] = {
      {olModify, cmListModify, true, "edit"},
      {0, cmListModify, false, nullptr},
      {olAdd, cmListAdd, true, "add"},
      {0, cmListAdd, false, nullptr},
      {olAdd, cmListPaste, true, "paste"},
      {olDelete, cmListDelete, true, "delete"},
      {olDelete, cmCut, true, "copy"},  // cut = copy, then delete
      {olDelete, cmCut, true, "cells"},  // the cells as text first
      {0, cmCopy, true, "cells"},
      {0, cmListDelete, false, nullptr},
      {olSelect, cmListSelectAll, true, "select"},
      {olSelect, cmListUnselect, true, "unselect"},
      {0, cmListSelectAll, false, nullptr},
      {olCommand175, cmList175, true, "175"},
      {0, cmList175, false, nullptr},
      {olCommand176, cmList176, true, "176"},
      {olToggle, cmListToggle, true, nullptr},
      {0, cmListToggle, false, nullptr},
      {olToggleOn | olModify, cmListChoose, true, "edit"},
  };
  for (const Case& c : cases) {
    // A new host for each case keeps the counters of one command out of the next. The command is
    // sent even when it is reported as disabled, to show that it then runs nothing.
    ListHost list(c.Options, 3);
    EXPECT_EQ(list.Enabled(c.Command), c.Enabled) << c.Options << " " << c.Command;
    list.Command(c.Command);
    // count() does not insert the key; Calls[...] would add a zero entry here and make the empty()
    // check below fail for commands that run nothing.
    EXPECT_EQ(list.View->Calls.count("records before cells"), 0u) << c.Command;
    if (c.Call)
      EXPECT_EQ(list.View->Calls[c.Call], 1) << c.Options << " " << c.Command;
    else
      EXPECT_TRUE(list.View->Calls.empty()) << c.Options << " " << c.Command;
  }
  // Printing is always there; delete and cut need rows.
  ListHost empty(olDelete, 0);
  EXPECT_TRUE(empty.Enabled(cmPrint));
  EXPECT_FALSE(empty.Enabled(cmListDelete));
  EXPECT_FALSE(empty.Enabled(cmCut));
}

TEST(OptionListView, TheSavedLevelPositionKeepsTheFirstVisibleColumn) {
  ListHost list(0, 3);
  list.View->CurRow = 2;
  list.View->CurColumn = 3;
  list.View->FirstColumn = 1;
  list.View->TopRow = 1;
  TTablePosition* position = list.View->SaveLevelPosition();
  ASSERT_NE(position, nullptr);
  // Column comes back as 1, the first visible column, although the current column was set to 3;
  // the row is saved as it stood.
  EXPECT_EQ(position->Column, 1);
  EXPECT_EQ(position->FirstColumn, 1);
  EXPECT_EQ(position->Row, 2);
  EXPECT_EQ(position->TopRow, 1);
  // The saved position belongs to the caller, which has to dispose of it.
  DisposeObject(position);
}

TEST(OptionListView, StyleAndToggleFollowTheOptions) {
  EXPECT_EQ(OptionListStyle(0), tvsVertLines | tvsHorzLines | tvsRowCursor);
  // Compared with no options, the row cursor is gone and the append row has come in; the line
  // styles stay in both cases.
  EXPECT_EQ(OptionListStyle(olKeepColumn | olAdd), tvsVertLines | tvsHorzLines | tvsAppendRow);
  {
    ListHost list(olToggle, 2);
    list.Command(cmListToggle);
    EXPECT_TRUE(list.View->Options & olToggleOn);
  }
  EXPECT_TRUE(RememberedToggle()) << "the toggle's state is remembered when the view goes";
  // The remembered state lives outside the view, so it is reset to keep later lists from starting
  // with the toggle on.
  SetRememberedToggle(false);
}

// A row transferred in posts add, modify and delete in this order, each
// only with its own option.
TEST(OptionListView, RowTransferredInPostsTheChosenCommands) {
  // Adding is allowed by olAdd, but no option to post it is given, so the edit and the delete
  // arrive once each and the add count stays 0.
  ListHost list(olModify | olAdd | olDelete | olPostModify | olPostDelete | olNoHost | olKeepColumn, 5);
  int32_t row = 3;
  // The result is the number of bytes transferred: 4 for one int32_t row number.
  EXPECT_EQ(list.View->TransferData(&row, tdSetData), 4);
  EXPECT_EQ(list.View->CurRow, 3);
  // The commands are posted, so none has run yet when TransferData returns; the counters are right
  // after the queue has been pumped.
  PumpMessages();
  EXPECT_EQ(list.View->Calls["edit"], 1);
  EXPECT_EQ(list.View->Calls["delete"], 1);
  EXPECT_EQ(list.View->Calls["add"], 0);
  // The odd start value differs from both expected results, 3 and -1, so a transfer that writes
  // nothing is noticed.
  int32_t out = -7;
  list.View->TransferData(&out, tdGetData);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(std::string(RememberedItemText()), Utf8ToAnsi("Запись 3"));

  ListHost none(0, 0);
  none.View->TransferData(&out, tdGetData);
  EXPECT_EQ(out, -1) << "a view without rows gives -1";
}

// The plain list view transfers the list and the current row (8 bytes).
TEST(ListTableView, TransfersTheListAndTheRow) {
  class PlainList : public TListTableView {
   public:
    using TListTableView::TListTableView;
    TStringValueNode* RowItems(int row) override {
      if (row != kHeaderRow && (row < 0 || row >= RowCount())) return nullptr;
      return NewStringValueNode(ShortStr("r"), 5, nullptr);
    }
    int ColumnCount() override { return 1; }
  };
  ListHost host(0, 0);
  TItemCollection items(4, 4);
  for (int i = 0; i < 4; ++i) items.InsertAt(items.Count, new TRecordItem(i, 0, ShortStr("r")));
  auto* view = new PlainList(host.Host, tvsVertLines);
  view->W = 200;
  view->H = 200;
  ASSERT_TRUE(view->CreateHandle());
  TListTransfer in{&items, 2};
  // 8 is a four-byte list pointer plus a four-byte row, which holds for a 32-bit build.
  EXPECT_EQ(view->TransferData(&in, tdSetData), 8);
  EXPECT_EQ(view->RowCount(), 4);
  EXPECT_EQ(view->ItemAt(4), nullptr);
  TListTransfer out{nullptr, -1};
  view->TransferData(&out, tdGetData);
  EXPECT_EQ(out.List, &items);
  EXPECT_EQ(out.Row, 2);
}

TEST(RecordItems, RightsKeywordsAndOwnedObject) {
  uint32_t rights = 0;
  for (const char* word : {"ADD", "EDIT", "delete", "VIEW", "DELETE"}) ParseEditRightsKeyword(word, rights);
  // The keywords gather in one mask. VIEW and the repeated delete add nothing beyond the three
  // bits.
  EXPECT_EQ(rights, kRightAdd | kRightEdit | kRightDelete);
  TRecordItem item(7, 8, ShortStr("caption"));
  item.SetTexts(ShortStr("one"), ShortStr("two"));
  item.SetObject(new TRecordItem(1, 1, ShortStr("inner")));
  item.SetObject(new TRecordItem(2, 1, ShortStr("second")));  // the first is freed
  EXPECT_EQ(static_cast<TRecordItem*>(item.Object())->Data(), 2);
  EXPECT_EQ(item.Text2(), "two");
}

// ---- the choice dialog ----

class DemoChoice : public TChoiceDialog {
 public:
  using TChoiceDialog::TChoiceDialog;
  // Puts a TestListView into the dialog's list. The items are assigned while the view has no
  // window yet, unlike in ListHost, where SetList follows CreateHandle.
  TTableView* MakeListView(TTableWindow* list, uint32_t options, TItemCollection* items) override {
    auto* view = new TestListView(list, options);
    view->List = items;
    return view;
  }
};

TEST(ChoiceDialog, ExtraButtonsFollowTheStandardOnes) {
  LoadLocale();
  TItemCollection items(4, 4);
  for (int i = 0; i < 8; ++i) items.InsertAt(items.Count, new TRecordItem(i, 0, ShortStr("r")));
  std::vector<std::string> captions;
  std::string title;
  DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
    // Walks the direct children in Z order, so the indexes checked below rely on the 175 and 176
    // buttons coming after OK and Cancel. Captions and title are copied out because the dialog is
    // not available after it has run.
    for (HWND child = GetWindow(d.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char text[128] = {};
      GetWindowTextA(child, text, sizeof text);
      char cls[32] = {};
      GetClassNameA(child, cls, sizeof cls);
      if (std::string(cls) == "Button") captions.push_back(text);
    }
    auto& choice = dynamic_cast<DemoChoice&>(d);
    title = dynamic_cast<TOptionListView*>(choice.List->View)->ListTitle().Str();
  });
  const std::string dialogTitle = Utf8ToAnsi("Выбор записи");
  auto* dialog = TChoiceDialog::Create<DemoChoice>(nullptr, nullptr, dialogTitle.c_str(), 6, sbOk | sbCancel,
                                                   olCommand175 | olCommand176 | olListTitle, &items,
                                                   Utf8ToAnsi("Записи списка:").c_str(), "", 0);
  ASSERT_NE(dialog, nullptr);
  ExecDialogConfirmed(dialog, nullptr);
  ASSERT_TRUE(answer.Seen);
  ASSERT_EQ(captions.size(), 4u);
  EXPECT_EQ(captions[2], LoadResString(kTextChoice175).Str());
  EXPECT_EQ(captions[3], LoadResString(kTextChoice176).Str());
  // With olListTitle the list takes the dialog's caption as its title and not the label text
  // "Записи списка:".
  EXPECT_EQ(title, dialogTitle);
}

// ---- the keyed list view ----

class KeyedView : public TKeyedListView {
 public:
  // The finder holds a reference to Keys, so assigning a new vector in a test is seen by the next
  // lookup. Keys has to stay declared before finder_, which is initialised from it.
  KeyedView(TWindowBase* parent) : TKeyedListView(parent, tvsVertLines), finder_(Keys) {}
  std::vector<int32_t> Keys;
  TStringValueNode* RowItems(int row) override {
    if (row != kHeaderRow && (row < 0 || row >= int(Keys.size()))) return nullptr;
    return NewStringValueNode(ShortStr(row == kHeaderRow ? "key" : std::to_string(Keys[size_t(row)])), 10, nullptr);
  }
  int RowCount() override { return int(Keys.size()); }
  int ColumnCount() override { return 1; }
  TKeyedRowFinder* ListObject() override { return &finder_; }
  // the row's record: its ID is the item number
  TRootObject* RowObject(int, int row, bool) override {
    if (row < 0 || row >= int(Keys.size())) return nullptr;
    // A new record for each call; the view keeps no pointer to it, so whoever asked has to free
    // it.
    auto* record = new TDbRecord;
    record->Id = Keys[size_t(row)];
    return record;
  }

 private:
  struct Finder : TKeyedRowFinder {
    explicit Finder(std::vector<int32_t>& keys) : Keys(keys) {}
    std::vector<int32_t>& Keys;
    int RowOfKey(int32_t key) override {
      for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i] == key) return int(i);
      return -1;
    }
  } finder_;
};

TEST(KeyedListView, KeepsItsItemAcrossReloads) {
  LoadLocale();
  TWindow host(nullptr, "host");
  host.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  host.W = 300;
  host.H = 300;
  ASSERT_TRUE(host.CreateHandle());
  auto* view = new KeyedView(&host);
  view->Keys = {10, 20, 30, 40};
  view->W = 280;
  view->H = 260;
  ASSERT_TRUE(view->CreateHandle());
  TableViewReload(view);
  TableViewGoTo(view, 0, 2);
  EXPECT_EQ(view->CurrentItem(), 30);
  view->Keys = {5, 30, 40};  // rows above went away
  TableViewReload(view);
  // Item 30 stood in row 2 of {10, 20, 30, 40} and is looked up again by its key, which gives row
  // 1 of {5, 30, 40}. Once the key is missing, as further below, the current item is -1.
  EXPECT_EQ(view->CurRow, 1);
  EXPECT_EQ(view->CurrentItem(), 30);
  view->Keys = {5, 40};  // the item itself went away
  TableViewReload(view);
  EXPECT_EQ(view->CurrentItem(), -1);

  // Back from a folder level the item is found again, also when rows came
  // above it meanwhile.
  view->Keys = {10, 20, 30, 40};
  TableViewReload(view);
  TableViewGoTo(view, 0, 2);
  ASSERT_TRUE(TableViewEnterLevel(view, 2));
  EXPECT_EQ(view->CurrentItem(), -1);
  // Changed inside the level and without a reload, so leaving the level has to find item 30 by
  // itself: it moved from row 2 to row 3.
  view->Keys = {5, 10, 20, 30, 40};
  TableViewLeaveLevel(view);
  EXPECT_EQ(view->CurrentItem(), 30);
  EXPECT_EQ(view->CurRow, 3);
}

// ---- a record dialog through a dialog link ----

struct PageRecord {
  int32_t Value;
};

// A page whose load and store results the tests switch through FailLoad and Valid, and which
// counts its calls. The load counter lies outside the page, so it can be read after the dialog has
// disposed of it.
class DemoPage : public TDialogLink {
 public:
  DemoPage(bool embedded, int* loads) : TDialogLink(embedded), Loads(loads) {}
  int* Loads;
  bool FailLoad = false;
  bool Valid = true;
  int Inits = 0;
  bool AddedControl = false, AddedButton = false;
  std::function<void()> WhileLoading;
  bool LoadData() override {
    ++*Loads;
    if (WhileLoading) WhileLoading();
    return !FailLoad;
  }
  bool InitData() override {
    ++Inits;
    return true;
  }
  bool StoreData() override {
    ++Stores;
    return Valid;
  }
  int Stores = 0;
  bool BuildItems() override {
    // Both results are stored and not returned, so a refused control does not make BuildItems
    // fail. On an embedded page the control is refused while the bar button is accepted.
    AddedControl = AddControl(nullptr, "x");
    AddedButton = AddBarButton("x", 300, 0);
    return true;
  }
  bool BuildControls() override {
    RECT r{};
    GridRect(1, 1, r, false, 1, 20);
    auto* label = new TStaticControl(Dialog, kAutoControlId, Utf8ToAnsi("Страница записи").c_str(), r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, 0);
    return AddControl(label, nullptr, 0) && AddStandardButtons(sbOk | sbCancel);
  }
  ShortStr Title(bool newRecord) override { return ShortStr(newRecord ? "new" : "record"); }
};

// A host window with an embedded table of five demo rows, 0 to 4, whose view the record dialogs
// move through. Deleting the host in TearDown takes the table with it.
class LinkedRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLocale();
    host = new TWindow(nullptr, "host");
    host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    host->W = 500;
    host->H = 300;
    ASSERT_TRUE(host->CreateHandle());
    table = TTableWindow::CreateEmbedded<TMadeTableWindow>(host, nullptr, [](TTableWindow& w, void*) {
      return static_cast<TTableView*>(new TRowSourceView(&w, tvsVertLines, MakeDemoRowSource(5),
                                                         Utf8ToAnsi("Записи"), "LinkedRecords"));
    });
    ASSERT_NE(table, nullptr);
    table->W = 480;
    table->H = 260;
    ASSERT_TRUE(table->CreateHandle());
  }
  void TearDown() override { delete host; }
  // Runs the page's dialog on the row; the step runs inside it.
  int Run(int row, std::function<void(TDialog&)> step, int answer = IDCANCEL, bool single = false) {
    TableViewGoTo(table->View, 0, row);
    auto* page = TDialogLink::Create<DemoPage>(false, host, "page", bkBottom, single, table->View, &loads);
    // -1 tells a page that could not be created from a dialog that ran, whose result is a button
    // ID.
    if (!page) return -1;
    DialogAnswer run(answer, std::move(step));
    return TDialogLink::Exec(page, nullptr);
  }
  static bool Enabled(TDialog& d, uint16_t command) {
    TDialogButton* button = d.BarButtonWithCommand(command);
    // A missing button counts as disabled.
    return button && IsWindowEnabled(button->HWnd);
  }

  TWindow* host = nullptr;
  TTableWindow* table = nullptr;
  int loads = 0;
};

TEST_F(LinkedRecords, NavigationButtonsFollowTheRow) {
  struct Case {
    int Row;
    bool Back, Forward;
  } cases[] = {{0, false, true}, {2, true, true}, {4, true, false}};
  for (const Case& c : cases) {
    bool back = true, forward = true, backEnd = true, forwardEnd = true;
    Run(c.Row, [&](TDialog& d) {
      d.Relayout();
      back = Enabled(d, kCmRecordPrevious);
      backEnd = Enabled(d, kCmRecordFirst);
      forward = Enabled(d, kCmRecordNext);
      forwardEnd = Enabled(d, kCmRecordLast);
    });
    EXPECT_EQ(back, c.Back) << c.Row;
    EXPECT_EQ(backEnd, c.Back) << c.Row;
    EXPECT_EQ(forward, c.Forward) << c.Row;
    EXPECT_EQ(forwardEnd, c.Forward) << c.Row;
  }
}

TEST_F(LinkedRecords, NewRecordDisablesNavigationAndPageKeysMove) {
  bool anyEnabled = true;
  std::string caption;
  Run(2, [&](TDialog& d) {
    auto& page = *dynamic_cast<TLinkRecordDialog&>(d).Link;
    // The dialog has already opened on a good record, so the failure is switched on here and hits
    // the LoadCurrent call below. Row 2 lies in the middle and would have all four buttons
    // enabled; the new record alone disables them.
    static_cast<DemoPage&>(page).FailLoad = true;
    auto& dialog = dynamic_cast<TLinkRecordDialog&>(d);
    dialog.LoadCurrent();  // the load fails: a new record begins
    dialog.UpdateControls();
    anyEnabled = Enabled(d, kCmRecordFirst) || Enabled(d, kCmRecordPrevious) || Enabled(d, kCmRecordNext) ||
                 Enabled(d, kCmRecordLast);
  });
  EXPECT_FALSE(anyEnabled);

  int rowAfter = -1;
  Run(2, [&](TDialog& d) {
    TMessage key{};
    key.Message = WM_KEYDOWN;
    key.WParam = VK_NEXT;
    dynamic_cast<TRecordDialog&>(d).OnKeyDown(key);
    dynamic_cast<TRecordDialog&>(d).OnKeyDown(key);
    key.WParam = VK_PRIOR;
    dynamic_cast<TRecordDialog&>(d).OnKeyDown(key);
    rowAfter = table->View->CurRow;
  });
  // Two Page Down keys and one Page Up from row 2 give 2 + 1 + 1 - 1 = 3. Row 4 is the last one,
  // so no step is cut short at the end.
  EXPECT_EQ(rowAfter, 3);
}

TEST_F(LinkedRecords, SingleModeAppliesAndCancelEndsAnInvalidRecord) {
  bool apply = false;
  EXPECT_EQ(Run(
                1, [&](TDialog& d) { apply = d.BarButtonWithCommand(kCmRecordApply) != nullptr; }, IDCANCEL, true),
            IDCANCEL);
  EXPECT_TRUE(apply);
  // OK on a record that does not store keeps the dialog; Cancel ends it.
  int stores = 0;
  EXPECT_EQ(Run(1,
                [&](TDialog& d) {
                  auto& page = static_cast<DemoPage&>(*dynamic_cast<TLinkRecordDialog&>(d).Link);
                  page.Valid = false;
                  // Valid is false, so StoreData refuses and the dialog stays open. The count is
                  // taken right after this, before the IDCANCEL of the answer ends the dialog and
                  // becomes the result of Run.
                  d.EndModal(IDOK);
                  stores = page.Stores;
                }),
            IDCANCEL);
  EXPECT_EQ(stores, 1);
}

class TablePage : public TTableLink {
 public:
  TablePage() : TTableLink(false) {}
  bool LoadData() override { return true; }
  bool InitData() override { return true; }
  bool StoreData() override { return true; }
  bool BuildControls() override { return true; }
  ShortStr Title(bool) override { return ShortStr(); }
};

TEST_F(LinkedRecords, ATableLinkPlacesItsTableForAtLeastFiveRowsAndEndsTheCentring) {
  // Both flags start opposite to what is expected, so the test also fails when the step is never
  // reached or its inner ASSERT leaves the lambda early.
  bool added = false, createdAfter = true;
  int height = 0, wanted = 0;
  Run(1, [&](TDialog& d) {
    auto& dialog = dynamic_cast<TLinkRecordDialog&>(d);
    auto* rows = TTableWindow::CreateEmbedded<TMadeTableWindow>(&dialog, nullptr, [](TTableWindow& w, void*) {
      return static_cast<TTableView*>(
          new TRowSourceView(&w, tvsVertLines, MakeDemoRowSource(8), Utf8ToAnsi("Строки"), "TableLink"));
    });
    ASSERT_NE(rows, nullptr);
    TablePage link;
    link.Dialog = &dialog;
    EXPECT_TRUE(dialog.Created);
    added = link.AddTableWindow(rows, 1, "rows", 3, 2);
    createdAfter = dialog.Created;
    // The dialog was lent to this local link and is detached before the link is destroyed at the
    // end of the step.
    link.Dialog = nullptr;
    height = rows->H;
    wanted = rows->EmbeddedSize(5).cy;
  });
  EXPECT_TRUE(added);
  EXPECT_FALSE(createdAfter);
  EXPECT_EQ(height, wanted);
}

TEST(DialogLinks, InvalidLinkAndEmbeddedPage) {
  // 2 is the same number as IDCANCEL, so a missing link reads like a cancelled dialog.
  EXPECT_EQ(TDialogLink::Exec(nullptr, nullptr), 2);
  EXPECT_FALSE(TDialogLink::ExecConfirmed(nullptr, nullptr));
  int loads = 0;
  auto* page = TDialogLink::Create<DemoPage>(true, nullptr, "page", bkBottom, false, nullptr, &loads);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->AddedControl);
  EXPECT_TRUE(page->AddedButton);
  page->FailLoad = true;
  // Create has not loaded anything yet. This call loads once, fails, runs InitData and switches to
  // single mode; the next Reload goes straight to InitData. That makes one load and two inits in
  // all.
  EXPECT_TRUE(page->Reload());
  EXPECT_TRUE(page->IsSingleMode()) << "a failed load falls back to new data, then single mode";
  EXPECT_TRUE(page->Reload());
  EXPECT_EQ(loads, 1) << "single mode initialises instead of loading";
  EXPECT_EQ(page->Inits, 2);
  DisposeObject(page);
}

// At namespace scope so that the lambda without captures put into BoxWindows can return it.
HWND LinkMainWindow = nullptr;

TEST(DialogLinks, LoadingDisablesTheMainWindowAndLeavesItAsItWas) {
  LinkMainWindow = CreateWindowA("STATIC", "main", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(LinkMainWindow, nullptr);
  const auto savedMain = BoxWindows.MainWindowHandle;
  BoxWindows.MainWindowHandle = [] { return LinkMainWindow; };
  int loads = 0;
  auto* page = TDialogLink::Create<DemoPage>(true, nullptr, "page", bkBottom, false, nullptr, &loads);
  ASSERT_NE(page, nullptr);
  bool enabledWhileLoading = true;
  page->WhileLoading = [&] { enabledWhileLoading = IsWindowEnabled(LinkMainWindow) != FALSE; };
  // enabled, or disabled by an outer modal dialog: as it was afterwards
  for (bool enabled : {true, false}) {
    EnableWindow(LinkMainWindow, enabled);
    // Preset to true before each pass, so the false expected below can come only from the callback
    // during the load.
    enabledWhileLoading = true;
    EXPECT_TRUE(page->Reload());
    EXPECT_FALSE(enabledWhileLoading) << enabled;
    EXPECT_EQ(IsWindowEnabled(LinkMainWindow) != FALSE, enabled);
  }
  DisposeObject(page);
  BoxWindows.MainWindowHandle = savedMain;
  DestroyWindow(LinkMainWindow);
}

// Embedded items: currency stays in hundredths; a disabled item whose cell
// part is 0 changes only its flag; CheckAll reports the failing slot.
class RecordingHost : public TLinkHost {
 public:
  std::map<std::pair<int, int>, std::string> Parts;
  int Changed = 0;
  void ClearPage() override {}
  // Reading a part that was never set inserts and returns an empty text.
  ShortStr RowPart(int row, int part) override { return ShortStr(Parts[{row, part}]); }
  void SetRowPart(int row, int part, const ShortStr& text, int, int) override { Parts[{row, part}] = text.Str(); }
  void SetChanged() override { ++Changed; }
  void SetRecord(void*) override {}
  void GetRecord(void*) override {}
};

class ItemsPage : public TDialogLink {
 public:
  explicit ItemsPage(bool embedded) : TDialogLink(embedded) {}
  bool LoadData() override { return true; }
  bool InitData() override { return true; }
  bool StoreData() override { return true; }
  bool BuildItems() override {
    // The first two numbers are the item's slot and its cell part: this item shows its text in
    // part 2 of row 0, the next one has part 0 and so no cell, the third uses part 1 of row 2.
    Items[0] = new TCurrencyItem(0, 2, 12, 2, -1e12, 1e12, 0, false);
    Items[1] = new TTextItem(1, 0, 20);
    Items[2] = new TRequiredTextItem(2, 1, 20);
    return true;
  }
  bool BuildControls() override { return true; }
  ShortStr Title(bool) override { return {}; }
};

TEST(DialogLinks, EmbeddedItemsWorkOnCellParts) {
  RecordingHost host;
  auto* page = TDialogLink::Create<ItemsPage>(true, &host, "", 0, true, nullptr);
  ASSERT_NE(page, nullptr);
  const int64_t hundredths = 1234567;  // 12 345,67
  page->SetReal(0, &hundredths, true);
  EXPECT_EQ(static_cast<TCurrencyItem*>(page->Items[0])->Value, hundredths);
  int64_t back = 0;
  page->GetReal(0, &back);
  EXPECT_EQ(back, hundredths);
  // The text is searched for the two decimal digits alone, so the separators used in the display
  // do not matter.
  const std::string shown = host.Parts[{0, 2}];
  EXPECT_NE(shown.find("67"), std::string::npos) << shown;

  page->EnableControl(1, false);  // cell part 0: only the flag
  EXPECT_EQ(page->Items[1]->Enabled, 0);
  // Also shows that the SetReal above did not report a change to the host.
  EXPECT_EQ(host.Changed, 0);
  // Written straight into the map, past SetRowPart and SetChanged, so the one change counted below
  // comes from EnableControl emptying the part.
  host.Parts[{2, 1}] = "x";
  page->EnableControl(2, false);  // its part empties
  EXPECT_EQ(host.RowPart(2, 1).Str(), "");
  EXPECT_EQ(host.Changed, 1);

  EXPECT_EQ(page->CheckAll(false), csInvalid) << "the required text is empty";
  DisposeObject(page);
}

}  // namespace
