// Table printout and print preview: pagination with titles, selection-only
// printing, title placeholders, the real queue and the preview's keys.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/app_ini.h"
#include "core/day_number.h"
#include "core/period_steps.h"
#include "core/res_text.h"
#include "core/message_box.h"
#include "demo_list_fixture.h"
#include "reports/page_setup.h"
#include "reports/print_job.h"
#include "reports/print_preview.h"
#include "reports/print_titles.h"
#include "reports/table_printout.h"
#include "script/builtins/builtin_host.h"
#include "script/runtime/script_host.h"
#include "test_printer.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog.h"

namespace {

// Takes the place of TitleRequisiteText. For an unknown name it returns false and leaves out
// untouched; the value of "Hash" holds a placeholder itself, to show whether inserted text gets
// expanded.
bool KnownRequisites(std::string_view name, ShortStr& out) {
  if (name == "Org") out = ShortStr("Acme Ltd");
  else if (name == "Hash") out = ShortStr("x#Org#");
  else return false;
  return true;
}

// BeepFunction is a plain function pointer with no room for an object, so the count is a global
// that SetUp clears before each test.
int g_beeps = 0;
void CountBeep(UINT) { ++g_beeps; }

// Points the program's global hooks and page setup at test values and puts the page setup and the
// two text hooks back afterwards. Titles are written to a private ini file, which the code under
// test finds through AppPrivateIniNameQuery.
class TablePrinting : public ::testing::Test {
 protected:
  // The printer is installed once for the whole suite; SetUp checks the result, so a failed
  // installation fails each test at its start.
  static void SetUpTestSuite() { Installed = test_printer::Install(); }
  void SetUp() override {
    ASSERT_TRUE(Installed);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    Ini = std::string(folder) + "lv_titles_test.ini";
    // Titles left in the file by an earlier test would change the page counts of this one.
    DeleteFileA(Ini.c_str());
    savedQuery = AppPrivateIniNameQuery;
    // The hook takes no captures, which is why Ini is a static member and not an ordinary one.
    AppPrivateIniNameQuery = [](ShortStr& name) { name = ShortStr(Ini); };
    savedRequisites = TitleRequisiteText;
    TitleRequisiteText = &KnownRequisites;
    // The copy must be taken before the defaults overwrite the setup. Flags are then cleared, so a
    // test gets only the titles and page numbers it asks for.
    savedSetup = ProgramPageSetup;
    PageSetupDefault(ProgramPageSetup, true);
    ProgramPageSetup.Flags = 0;
    PrinterSettings().SetDefaultState();
    BeepFunction = &CountBeep;
    g_beeps = 0;
  }
  void TearDown() override {
    AppPrivateIniNameQuery = savedQuery;
    TitleRequisiteText = savedRequisites;
    ProgramPageSetup = savedSetup;
    BeepFunction = nullptr;
    DeleteFileA(Ini.c_str());
  }
  void Title(const char* key, const std::string& text) { IniWriteString(ShortStr(Ini), "Titles", key, ShortStr(text)); }
  // A printout with the printer's context, paginated.
  static int CountPages(TTablePrintout& printout, HDC& dc) {
    dc = PrinterSettings().GetDC(nullptr, false, printout.PageSetup);
    printout.SetPrinterDC(dc);
    return printout.PageCount();
  }
  static inline std::string Ini;
  static inline bool Installed = false;
  IniNameQuery savedQuery = nullptr;
  bool (*savedRequisites)(std::string_view, ShortStr&) = nullptr;
  TPageSetup savedSetup;
};

}  // namespace

TEST_F(TablePrinting, PlaceholdersOfTitleLines) {
  // A "#" without a partner stays as text, while a pair with an unknown or empty key turns into
  // ten blanks.
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"#Org#", "Acme Ltd"},
      {"To #Nope#!", "To           !"},  // ten blanks for a key that gives nothing
      {"a # b", "a # b"},
      {"#Org# #", "Acme Ltd #"},
      {"#Hash#", "x#Org#"},  // an inserted value is not scanned again
      {"##", "          "},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTitlePlaceholders(c.line), c.expected) << c.line;

  // Lines are numbered from 0 and reading stops at the first missing number: TopLine2 is absent,
  // so TopLine3 is not reached.
  Title("TopLine0", "#Org#");
  Title("TopLine1", "second");
  Title("TopLine3", "after a gap: not read");
  Title("BottomLine0", "foot");
  Title("TopAlign", "1");
  const TPrintTitles titles = ReadPrintTitles();
  // The placeholders are already expanded in the lines that come back.
  EXPECT_EQ(titles.TopLines, (std::vector<std::string>{"Acme Ltd", "second"}));
  EXPECT_EQ(titles.BottomLines, (std::vector<std::string>{"foot"}));
  EXPECT_TRUE(titles.LogoAbove);
  // With no height in the ini file the value is -1, not 0.
  EXPECT_EQ(titles.LogoHeight, -1);
}

TEST_F(TablePrinting, DemoListReachesTheQueueWithItsRowsAndTitles) {
  DemoList list(std::make_unique<CountingSource>(200), 0);
  ProgramPageSetup.Flags = psShowPages | psShowTopTitle | psShowTitle;
  Title("TopLine0", "Firm #Org#");
  // This printout only counts the pages, to give the number that the job must match.
  TTablePrintout counted(list.View);
  HDC dc = nullptr;
  const int pages = CountPages(counted, dc);
  // The printout lives until the end of the test, so it must let go of the context before that is
  // deleted.
  counted.SetPrinterDC(nullptr);
  DeleteDC(dc);
  EXPECT_GT(pages, 1);

  DeleteFileA(test_printer::QueueFile().c_str());
  // SendMessageA returns only after the view has handled the command, so the queue file is read
  // after the print call and not beside it.
  SendMessageA(list.View->HWnd, WM_COMMAND, cmPrintNow, 0);  // 65313
  const test_printer::TPdfFacts facts = test_printer::ReadPostScript(test_printer::QueueFile());
  EXPECT_EQ(facts.Pages, pages);
  // A4 in points.
  EXPECT_EQ(facts.PageSize, "595 x 842");
  // The text is compared without blanks, so "Firm Acme Ltd" appears as one word and the cells of a
  // row run together: row 199, the last of 200, reads "row199", "398", "x", the middle cell being
  // twice the row number.
  for (const char* text : {"FirmAcmeLtd", "row00x", "row199398x", "C0C1C2"})
    EXPECT_NE(facts.Text.find(text), std::string::npos) << text;
}

TEST_F(TablePrinting, BottomTitlesPushRowsOntoOneMorePage) {
  // Rows per page without any titles, from a long list.
  int perPage = 0;
  {
    DemoList probe(std::make_unique<CountingSource>(500), 0);
    TTablePrintout printout(probe.View);
    HDC dc = nullptr;
    ASSERT_GT(CountPages(printout, dc), 1);
    // Rows count from 0, so the first row of the second page equals the number of rows on the
    // first.
    perPage = printout.Pages[1].TopRow;
    printout.SetPrinterDC(nullptr);
    DeleteDC(dc);
  }
  // Twice that number fills two pages to the last line. If 50 rows fit, 100 rows leave no space at
  // the foot of page two, and the three bottom lines push some rows onto a third page.
  DemoList list(std::make_unique<CountingSource>(2 * perPage), 0);
  struct Case {
    uint32_t flags;
    int pages;
  } cases[] = {{0, 2}, {psShowBottomTitle, 3}};
  Title("BottomLine0", "one");
  Title("BottomLine1", "two");
  Title("BottomLine2", "three");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ProgramPageSetup.Flags = c.flags;
    TTablePrintout printout(list.View);
    HDC dc = nullptr;
    EXPECT_EQ(CountPages(printout, dc), c.pages);
    // The mark is set on the last page even with flags 0, so it tells where the foot belongs and
    // not whether any titles are printed.
    EXPECT_TRUE(printout.Pages.back().BottomTitles);
    EXPECT_TRUE(printout.Pages.back().LastOfBand);
    printout.SetPrinterDC(nullptr);
    DeleteDC(dc);
  }
}

TEST_F(TablePrinting, SelectionOnlyPrintsTheBlock) {
  DemoList list(std::make_unique<CountingSource>(200), tvsBlocks);
  // Both ends belong to the block: rows 10 to 19 and columns 0 to 2.
  list.View->AnchorColumn = 0, list.View->AnchorRow = 10;
  list.View->EndColumn = 2, list.View->EndRow = 19;
  ASSERT_TRUE(TableViewHasBlock(list.View));
  // SelectionOnly is settled when the printout is made, so the block has to be in place before
  // this line.
  TTablePrintout printout(list.View);
  EXPECT_TRUE(printout.SelectionOnly);
  HDC dc = nullptr;
  EXPECT_EQ(CountPages(printout, dc), 1);
  EXPECT_EQ(printout.Pages[0].TopRow, 10);
  printout.SetPrinterDC(nullptr);
  DeleteDC(dc);

  DeleteFileA(test_printer::QueueFile().c_str());
  ASSERT_TRUE(PrintTableView(list.View, false));
  const test_printer::TPdfFacts facts = test_printer::ReadPostScript(test_printer::QueueFile());
  EXPECT_EQ(facts.Pages, 1);
  // The first and last rows of the block must be there, and their neighbours, rows 9 and 20, must
  // not.
  EXPECT_NE(facts.Text.find("row1020x"), std::string::npos);
  EXPECT_NE(facts.Text.find("row1938x"), std::string::npos);
  EXPECT_EQ(facts.Text.find("row918x"), std::string::npos);
  EXPECT_EQ(facts.Text.find("row2040x"), std::string::npos);
}

TEST_F(TablePrinting, PreviewMovesBetweenPagesAndPrintsTheCurrentOne) {
  DemoList list(std::make_unique<CountingSource>(200), 0);
  ProgramPageSetup.Flags = psShowPages | psShowTopTitle | psShowTitle;
  Title("TopLine0", Utf8ToAnsi("Организация: #Org#"));
  Title("TopLine1", Utf8ToAnsi("Отчёт за период"));
  // The zoom is remembered in a global between previews; clearing it frees this test from what ran
  // before.
  LastPreviewZoom = 0;
  HWND frame = ShowPrintPreview(nullptr, new TTablePrintout(list.View));
  ASSERT_TRUE(frame);
  const TPreviewState* state = PreviewStateOf(frame);
  ASSERT_TRUE(state);
  const int count = state->PageCount;
  // With at least three pages, page 2 is neither the first nor the last, which the steps below
  // rely on.
  ASSERT_GT(count, 2);
  // A picture is saved only when the variable is set. The window is painted in full beforehand,
  // since the picture is taken from what is on the screen.
  if (const char* shots = std::getenv("LV_SCREENSHOT_DIR")) {
    PumpMessages();
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    SaveWindowPicture(frame, std::string(shots) + "\\print-preview.bmp");
  }
  // The beeps add up over the steps. A key that cannot move keeps the page and beeps once: Page Up
  // and Home on page 1 bring the count to 2, and Page Down on the last page makes it 3. The last
  // step leaves the preview on page 2.
  struct Step {
    WPARAM key;
    int page, beeps;
  } steps[] = {
      {VK_PRIOR, 1, 1}, {VK_HOME, 1, 2}, {VK_NEXT, 2, 2}, {VK_END, count, 2},
      {VK_NEXT, count, 3}, {VK_HOME, 1, 3}, {VK_NEXT, 2, 3},
  };
  for (const Step& s : steps) {
    SendMessageA(frame, WM_KEYDOWN, s.key, 1);
    EXPECT_EQ(state->CurrentPage, s.page) << s.key;
    EXPECT_EQ(g_beeps, s.beeps) << s.key;
  }
  SendMessageA(frame, WM_COMMAND, cmPreviewPrintCurrent, 0);
  // Page 2 is where the last key stopped; the trace puts a blank after the page number.
  EXPECT_EQ(LastPrintJobTrace.Pages, "2 ");
  // The help button asks for the preview's own help.
  static int16_t askedHelp = 0;
  const DialogHelpServices savedHelp = DialogHelp;
  DialogHelp.ShowTopic = [](int16_t context) { askedHelp = context; };
  SendMessageA(frame, WM_COMMAND, cmPreviewHelp, 0);
  DialogHelp = savedHelp;
  EXPECT_EQ(askedHelp, kHelpPrintPreview);

  // The zoom chosen last opens the next preview.
  SendMessageA(state->ZoomBox, CB_SETCURSEL, 3, 0);
  SendMessageA(frame, WM_COMMAND, MAKEWPARAM(cmPreviewZoom, CBN_SELCHANGE), reinterpret_cast<LPARAM>(state->ZoomBox));
  EXPECT_EQ(state->ZoomIndex, 3);
  SendMessageA(frame, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(IsWindow(frame));
  HWND second = ShowPrintPreview(nullptr, new TTablePrintout(list.View));
  ASSERT_TRUE(second);
  EXPECT_EQ(PreviewStateOf(second)->ZoomIndex, 3);
  // Both the state and the box must show the remembered zoom, or the list would name another zoom
  // than the page has.
  EXPECT_EQ(SendMessageA(PreviewStateOf(second)->ZoomBox, CB_GETCURSEL, 0, 0), 3);
  SendMessageA(second, WM_COMMAND, cmPreviewClose, 0);
  EXPECT_FALSE(IsWindow(second));
}

namespace {

// A printout of three empty pages that knocks at the preview's close while
// it prints or paginates, as a user's click dispatched meanwhile would.
class KnockingPrintout : public TPrintout {
 public:
  explicit KnockingPrintout(TWindowBase* owner) : TPrintout(owner, &ProgramPageSetup, "knock") {}
  // CloseWhilePaginating works once and clears itself; CloseWhilePrinting holds until the test
  // turns it off.
  bool CloseWhilePaginating = false, CloseWhilePrinting = false;
  int Resets = 0, Stops = 0;
  void ResetPages() override { ++Resets; }
  int PageCount() override {
    if (CloseWhilePaginating) {
      // Cleared before the message goes out, so that a further PageCount does not knock again. The
      // paginating mark is up only while the close is being handled.
      CloseWhilePaginating = false;
      paginating_ = true;
      SendMessageA(Frame(), WM_COMMAND, cmPreviewClose, 0);
      paginating_ = false;
    }
    return 3;
  }
  bool HasPage(int page) override { return page >= 1 && page <= 3; }
  // Counts just the calls that arrive during a pagination, and answers whether one is running.
  bool StopPaginating() override {
    if (paginating_) ++Stops;
    return paginating_;
  }
  void BeginDocument(int, int, uint32_t) override { printing_ = true; }
  void EndDocument() override { printing_ = false; }
  void PrintPage(HDC, int, uint32_t, const RECT&) override {
    // Pages may be asked for outside a print job too; only those between BeginDocument and
    // EndDocument try to close the preview.
    if (!printing_ || !CloseWhilePrinting) return;
    // Three ways to close are tried in turn: the toolbar's command, Escape and the window's own
    // close.
    SendMessageA(Frame(), WM_COMMAND, cmPreviewClose, 0);
    SendMessageA(Frame(), WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessageA(Frame(), WM_CLOSE, 0, 0);
  }
  // The frame is looked up by its class because the first pagination runs before ShowPrintPreview
  // has returned a handle. It relies on a single preview being open at a time.
  static HWND Frame() { return FindWindowA("LvPrintPrevFrame", nullptr); }

 private:
  bool paginating_ = false, printing_ = false;
};

}  // namespace

// Closing the preview while it prints waits for the job (the job still uses
// the printout); a close during a pagination stops it and closes after it.
TEST_F(TablePrinting, ThePreviewClosesOnlyWhenNothingRunsInIt) {
  DemoList list(std::make_unique<CountingSource>(5), 0);
  LastPreviewZoom = 0;
  auto* printing = new KnockingPrintout(list.View);
  printing->CloseWhilePrinting = true;
  HWND frame = ShowPrintPreview(nullptr, printing);
  ASSERT_TRUE(frame);
  SendMessageA(frame, WM_COMMAND, cmPreviewPrintCurrent, 0);
  // The page is finished although three closes arrived while it was printing.
  EXPECT_EQ(LastPrintJobTrace.Pages, "1 ");
  ASSERT_TRUE(IsWindow(frame)) << "closed under the running job";
  printing->CloseWhilePrinting = false;
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame));

  auto* paginating = new KnockingPrintout(list.View);
  paginating->CloseWhilePaginating = true;
  frame = ShowPrintPreview(nullptr, paginating);
  ASSERT_TRUE(frame);
  // Read before the messages are pumped, while the preview is still open; the one close asked
  // exactly once for the pagination to stop.
  EXPECT_EQ(paginating->Stops, 1);
  ASSERT_TRUE(IsWindow(frame)) << "closed under the running pagination";
  // The postponed close waits in the message queue, so the frame goes away only when messages are
  // dispatched.
  PumpMessages();
  EXPECT_FALSE(IsWindow(frame)) << "the close comes again after the pagination";
}

// F1 asks for the preview's help; the arrow keys and the wheel scroll the
// page without paginating again.
TEST_F(TablePrinting, PreviewHelpKeyAndScrollingKeepThePages) {
  LastPreviewZoom = 4;  // 200 %: the page is larger than the pane
  // With neither close flag set this is merely a printout of three pages, which needs no list.
  auto* printout = new KnockingPrintout(nullptr);
  HWND frame = ShowPrintPreview(nullptr, printout);
  ASSERT_TRUE(frame);
  const TPreviewState* state = PreviewStateOf(frame);
  ASSERT_TRUE(state);
  static int16_t askedHelp = 0;
  // The initializer of a static runs once, so a repeated run of this test would start with the old
  // answer.
  askedHelp = 0;
  const DialogHelpServices savedHelp = DialogHelp;
  DialogHelp.ShowTopic = [](int16_t context) { askedHelp = context; };
  SendMessageA(frame, WM_KEYDOWN, VK_F1, 1);
  DialogHelp = savedHelp;
  EXPECT_EQ(askedHelp, kHelpPrintPreview);

  // The toolbar's buttons say what they do in their tool tips; the moves
  // that cannot be made are greyed.
  HWND toolbar = FindWindowExA(frame, nullptr, TOOLBARCLASSNAMEA, nullptr);
  ASSERT_TRUE(toolbar);
  // The preview opens on page 1 of 3, so there is no way back but there is a next page.
  EXPECT_FALSE(SendMessageA(toolbar, TB_ISBUTTONENABLED, cmPreviewFirst, 0));
  EXPECT_TRUE(SendMessageA(toolbar, TB_ISBUTTONENABLED, cmPreviewNext, 0));
  struct Tip {
    uint16_t command, text;
  } tips[] = {{cmPreviewFirst, 13013}, {cmPreviewPrint, 13018}, {cmPreviewPrintDialog, 13039}, {cmPreviewHelp, 13025}};
  for (const Tip& t : tips) {
    // The request that a tool tip would send is built by hand: idFrom carries the button's
    // command, and the frame answers by setting lpszText to the resource string listed above.
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = toolbar;
    info.hdr.idFrom = t.command;
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(frame, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_TRUE(info.lpszText) << t.command;
    EXPECT_EQ(std::string(info.lpszText), LoadResString(t.text).Str()) << t.command;
  }

  // Taken after the preview has opened, so only resets caused by the scrolling can change it.
  const int resets = printout->Resets;
  RECT before{}, after{};
  GetWindowRect(state->Page, &before);
  SendMessageA(frame, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(frame, WM_KEYDOWN, VK_RIGHT, 1);
  // The wheel's movement travels in the high word; a negative value means rolling towards the
  // user, which scrolls down.
  SendMessageA(frame, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
  GetWindowRect(state->Page, &after);
  // Scrolling down and right moves the page's window up and left.
  EXPECT_LT(after.top, before.top);
  EXPECT_LT(after.left, before.left);
  EXPECT_EQ(printout->Resets, resets) << "scrolling paginated again";
  SendMessageA(frame, WM_COMMAND, cmPreviewClose, 0);
  EXPECT_FALSE(IsWindow(frame));
  // Puts the shared zoom back, so that the next preview does not open at 200 %.
  LastPreviewZoom = 0;
}

// The period key prints the period's caption (a quarter by its name); a
// logo name that is not found as given is the database folder's.
TEST_F(TablePrinting, PeriodCaptionAndTheLogoBelowTheDatabaseFolder) {
  // Static because the hook below cannot capture; assigned separately so that each run sets them
  // anew.
  static DayNumber first = 0, last = 0;
  first = EncodeDayNumber(1, 4, 2026);
  last = EncodeDayNumber(30, 6, 2026);
  const auto savedPeriod = BuiltinHost.ReportingPeriod;
  BuiltinHost.ReportingPeriod = [](DayNumber& f, DayNumber& l) { f = first, l = last; };
  ShortStr caption;
  // The reporting period includes its last day, while PeriodCaption is given the day after it: 30
  // June becomes 1 July, and the three months are recognised as a quarter.
  PeriodCaption(first, DayNumber(last + 1), caption);
  // The key's name is itself a resource string, so the placeholder is built from it and not
  // spelled out.
  EXPECT_EQ(ExpandTitlePlaceholders("#" + LoadResString(kTextPeriodKey).Str() + "#"), caption.Str());
  EXPECT_NE(caption.Str().find(Utf8ToAnsi("квартал")), std::string::npos) << caption.Str();
  BuiltinHost.ReportingPeriod = savedPeriod;

  const auto savedPath = ScriptHost.DatabasePath;
  ScriptHost.DatabasePath = [](ShortStr& out) { out = ShortStr("C:\\BASE"); };
  Title("Logo", "NOWHERE.BMP");
  // A bare file name gets the database folder and a backslash in front; the name with a drive and
  // folder below comes back unchanged.
  EXPECT_EQ(ReadPrintTitles().Logo, "C:\\BASE\\NOWHERE.BMP");
  Title("Logo", "D:\\PIC\\LOGO.BMP");
  EXPECT_EQ(ReadPrintTitles().Logo, "D:\\PIC\\LOGO.BMP");
  ScriptHost.DatabasePath = savedPath;
}

// The date, day and time belong to the bottom titles: without them the
// foot stays free for rows.
TEST_F(TablePrinting, TheDateStandsOnlyWithTheBottomTitles) {
  DemoList list(std::make_unique<CountingSource>(500), 0);
  // Paginates the same list under the given flags and returns how many rows the first page holds,
  // taken from where the second page starts. The list must therefore need more than one page.
  auto rowsOnFirstPage = [&](uint32_t flags) {
    ProgramPageSetup.Flags = flags;
    TTablePrintout printout(list.View);
    HDC dc = nullptr;
    EXPECT_GT(CountPages(printout, dc), 1);
    const int rows = printout.Pages[1].TopRow;
    printout.SetPrinterDC(nullptr);
    DeleteDC(dc);
    return rows;
  };
  // Titles on each page: the first page has its foot too.
  const int plain = rowsOnFirstPage(psShowPages | psTitlesOnEach);
  // Date and time alone take no space; once the bottom titles are on, fewer rows fit.
  EXPECT_EQ(rowsOnFirstPage(psShowPages | psTitlesOnEach | psShowDate | psShowTime), plain);
  EXPECT_LT(rowsOnFirstPage(psShowPages | psTitlesOnEach | psShowBottomTitle | psShowDate), plain);
  // Without any decoration the grid has the whole page.
  EXPECT_GT(rowsOnFirstPage(0), plain);
}
