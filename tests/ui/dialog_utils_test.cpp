// Dialog and window utilities: modal runs over a record, one document
// window per kind, line marks, cursor zones and the UTF-16 conversions.
#include <gtest/gtest.h>

#include "dialog_fixtures.h"
#include "ui/application_base.h"
#include "ui/dialog_utils.h"
#include "ui/doc_window.h"
#include "ui/mdi_windows.h"

namespace {

// Checks the dialog and window helpers against real windows and plain values. The dialog tests run
// scripted steps inside a modal loop, then look at the result code, the record and who disposes of
// the dialog. The window tests open documents in the client window of an MDI frame; the list, zone
// and conversion tests need neither. Destructors raise the shared counters, so a test that reads
// one sets it to zero first.
int DialogsGone = 0;

class CountedDialog : public ScriptedDialog {
 public:
  using ScriptedDialog::ScriptedDialog;
  ~CountedDialog() override { ++DialogsGone; }
};

TEST(ExecDialog, NilGivesCancelAndConfirmedDisposesAlsoOnCancel) {
  EXPECT_EQ(ExecDialogWithData(nullptr, nullptr), IDCANCEL);
  DialogsGone = 0;
  auto* d = TDialog::CreateBuilt<CountedDialog>(nullptr, 20, 2, "c", bkBottom);
  d->Steps = {[](ScriptedDialog& self) { self.EndModal(IDCANCEL); }};
  // The helper takes the dialog over: the test never disposes of d, yet the count goes from 0 to 1
  // although the step cancelled. Do not use d after this line.
  EXPECT_FALSE(ExecDialogConfirmed(d, nullptr));
  EXPECT_EQ(DialogsGone, 1);

  auto* yes = TDialog::CreateBuilt<CountedDialog>(nullptr, 20, 2, "y", bkBottom);
  uint8_t record[2] = {};
  auto* box = new TCheckBoxControl(yes, kAutoControlId, "x", 5, 5, 50, 20, nullptr);
  box->EnableTransfer();
  yes->AddControl(box, nullptr);
  yes->Steps = {[box](ScriptedDialog& self) {
    // The record starts zeroed and the box is ticked during the run, so the 1 in record[0] must
    // have been copied out on closing.
    box->SetCheck(1);
    self.CloseDialog();
  }};
  EXPECT_TRUE(ExecDialogConfirmed(yes, record));
  EXPECT_EQ(record[0], 1);
  EXPECT_EQ(DialogsGone, 2);
}

TEST(ExecDialog, DialogThatCannotRunIsReportedAndGivesCancel) {
  // A local class cannot use automatic variables of the function around it, so the counter has to
  // be static.
  static int reported = 0;
  class ReportingApp : public TApplicationBase {
   public:
    ReportingApp() : TApplicationBase("report") {}
    void ReportError(int32_t) override { ++reported; }
  };
  ReportingApp app;
  auto* d = new TDialog(nullptr, "NO_SUCH_TEMPLATE", 10, 2, "x", bkNone);
  EXPECT_EQ(ExecDialogWithData(d, nullptr), IDCANCEL);
  EXPECT_EQ(reported, 1);
  // ExecDialogWithData leaves the dialog to its caller, even when it could not run, unlike
  // ExecDialogConfirmed.
  DisposeObject(d);
}

// ---- one window per kind -------------------------------------------------------

int DocumentsGone = 0;

class KindWindow : public TDocWindow {
 public:
  KindWindow(TWindowBase* client, uint16_t kind) : TDocWindow(client, "doc") {
    Kind = kind;
    Style |= WS_VISIBLE;
  }
  ~KindWindow() override { ++DocumentsGone; }
  uint16_t WindowKind() override { return Kind; }
};

class OneWindowPerKind : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new TApplicationBase("once");
    frame = new TMdiFrameWindow("frame", nullptr);
    frame->Style |= WS_VISIBLE;
    bool cancelled = false;
    ASSERT_NE(app->CreateWindowObject(frame, cancelled), nullptr);
    app->MainWindow = frame;
  }
  void TearDown() override { DisposeObject(app); }
  TApplicationBase* app = nullptr;
  TMdiFrameWindow* frame = nullptr;
};

TEST_F(OneWindowPerKind, SecondWindowOfAKindActivatesAndRestoresTheFirst) {
  DocumentsGone = 0;
  TWindowBase* first = OpenWindow(new KindWindow(frame->ClientWnd, 5));
  ASSERT_NE(first, nullptr);
  TWindowBase* other = OpenWindow(new KindWindow(frame->ClientWnd, 6));
  ASSERT_NE(other, nullptr);
  ShowWindow(first->HWnd, SW_MINIMIZE);
  bool refused = true;
  // Kind 5 is already open, so the new window is thrown away, which raises DocumentsGone to 1, and
  // the first one comes back. refused starts as true so that the false must come from the call.
  TWindowBase* again = OpenWindowOnce(new KindWindow(frame->ClientWnd, 5), false, refused);
  EXPECT_EQ(again, first);
  EXPECT_FALSE(refused);
  EXPECT_EQ(DocumentsGone, 1);
  EXPECT_FALSE(IsIconic(first->HWnd));
  EXPECT_EQ(frame->ClientWnd->ActiveChildHandle(), first->HWnd);
  EXPECT_EQ(FindMdiChildByKind(6, false), other);
  EXPECT_EQ(FindMdiChildByKind(0, false), nullptr);
  EXPECT_EQ(FindMdiChildByKind(7, false), nullptr);
  // Duplicates allowed: a second window of kind 5.
  TWindowBase* duplicate = OpenWindowEx(new KindWindow(frame->ClientWnd, 5), true);
  EXPECT_NE(duplicate, first);
  EXPECT_EQ(frame->ClientWnd->CountMdiChildren(), 3);
}

// ---- lists and zones ------------------------------------------------------------

TEST(LineMarks, EqualMarksAreBothKeptInOrderOfTheirNumbers) {
  TLineMarkList list;
  TLineMark a, b, c, d;
  a.First = 1, a.Second = 5;
  b.First = 1, b.Second = 5;
  c.First = 9, c.Second = 2;
  d.First = 0, d.Second = 5;
  for (TLineMark* m : {&a, &b, &c, &d}) list.AddItem(m);
  ASSERT_EQ(list.Count, 4);
  // Second is compared before First: c (9, 2) leads because 2 < 5, then d (0, 5) comes before a
  // and b (1, 5).
  EXPECT_EQ(list.At(0), &c);
  EXPECT_EQ(list.At(1), &d);
  EXPECT_EQ(list.FindIndex(&b) >= 2, true);
  EXPECT_EQ(list.FindIndex(&a) >= 2, true);
  // Equal marks are told apart by address; which of the two comes first is left open.
  EXPECT_NE(list.FindIndex(&a), list.FindIndex(&b));
  list.RemoveAll();  // the marks live on the stack
}

TEST(CursorZones, InactiveListSetsNothingUntilActivated) {
  TCursorZoneList zones;
  auto* zone = new TCursorZone(MAKEINTRESOURCEA(32512), nullptr);  // not in the program: nil cursors
  zone->SetRect(RECT{10, 10, 20, 20});
  zones.AddZone(zone);
  EXPECT_EQ(zones.SetCursorAt(15, 15), 0);
  EXPECT_FALSE(zones.HitTest(15, 15));
  EXPECT_EQ(zones.HitZone, -1);
  zones.Inactive = false;
  EXPECT_TRUE(zones.HitTest(15, 15));
  EXPECT_EQ(zones.HitZone, 0);
  EXPECT_FALSE(zones.HitTest(20, 15));  // right edge is outside
  EXPECT_EQ(zones.HitZone, -1);
  // The left edge belongs to the zone and the right one does not: x 10 is in, x 20 is out.
  EXPECT_TRUE(zone->Contains(10, 19));
  EXPECT_EQ(zone->SecondCursor, zone->Cursor);
}

TEST(WideText, ConversionsKeepCyrillic) {
  ShortStr text(Cp1251("Счёт 41"));
  wchar_t wide[kWideBufferLength];
  ShortStrToWide(text, wide);
  EXPECT_EQ(wide[0], L'\x0421');
  EXPECT_EQ(wide[text.Length()], 0);
  EXPECT_EQ(WideToShortStr(wide), text);
  EXPECT_EQ(CharToWide(Cp1251("ё")[0]), L'\x0451');
  EXPECT_EQ(WideToChar(L'\x0416'), Cp1251("Ж")[0]);
  EXPECT_EQ(BitOfIndex(0), 0u);
  // Indices count from 1: index 3 gives 1 << 2 = 4, while 0 gives no bit.
  EXPECT_EQ(BitOfIndex(3), 4u);
  EXPECT_EQ(NonNegative(-5), 0);
  EXPECT_EQ(ColourSquareSum(RGB(1, 2, 3)), 14);
}

}  // namespace
