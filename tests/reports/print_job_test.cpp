// Printers, printouts and print jobs on a real queue: the PostScript the
// spooler writes is turned into PDF on the Linux side and read back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/page_setup.h"
#include "reports/print_job.h"
#include "reports/printer_settings.h"
#include "reports/printout.h"
#include "test_printer.h"
#include "ui/window.h"

namespace {

constexpr int kRowsPerPage = 40;  // 18 units each: fits a landscape A4 too

// Rows "Row0001" ... drawn kRowsPerPage to a page, one line each.
class RowsPrintout : public TPrintout {
 public:
  RowsPrintout(TPageSetup* setup, int rows) : TPrintout(nullptr, setup, "Demo rows"), Rows(rows) {}
  int Rows;
  // Rounds up, so a started page counts: 200 rows give 5 pages, 120 give 3 and a single row gives
  // 1.
  int PageCount() override { return (Rows + kRowsPerPage - 1) / kRowsPerPage; }
  // Pages count from 1; for 200 rows the range is 1 to 5.
  bool GetPageRange(int& minimum, int& maximum) override {
    minimum = 1;
    maximum = PageCount();
    return true;
  }
  bool HasPage(int page) override { return page >= 1 && page <= PageCount(); }
  void PrintPage(HDC dc, int page, uint32_t, const RECT&) override {
    for (int i = 0; i < kRowsPerPage; ++i) {
      // Page 2 starts with row 41, as (2 - 1) * 40 + 0 + 1. The last page stops early once the
      // rows run out.
      const int row = (page - 1) * kRowsPerPage + i + 1;
      if (row > Rows) break;
      char text[32];
      std::snprintf(text, sizeof text, "Row %04d", row);
      // The 40th line starts at 39 * 18 = 702 units, so a full page takes 720 units in height.
      TextOutA(dc, 0, i * 18, text, static_cast<int>(std::strlen(text)));
    }
  }
};

class PrintJobs : public ::testing::Test {
 protected:
  // Installing the printer is done once for the suite. Its result is kept in a static and checked
  // in SetUp, so each test fails there if no printer could be installed.
  static void SetUpTestSuite() { Installed = test_printer::Install(); }
  void SetUp() override {
    ASSERT_TRUE(Installed);
    Owner = new TWindow(nullptr, "print owner");
    ASSERT_TRUE(Owner->CreateHandle());
    // A file left from an earlier job would otherwise be read as the result of this one.
    DeleteFileA(test_printer::QueueFile().c_str());
    // The settings are shared by the tests, so what one changes has to be undone before the next.
    PrinterSettings().SetDefaultState();
  }
  void TearDown() override { DisposeObject(Owner); }
  static inline bool Installed = false;
  TWindow* Owner = nullptr;
};

}  // namespace

TEST(PaperSizes, FromTheModeTheTableOrA4) {
  struct Case {
    DWORD fields;
    short paper, width, length, orientation;
    LONG cx, cy;
  } cases[] = {
      {DM_PAPERSIZE, DMPAPER_A4, 0, 0, 0, 210, 297},
      {DM_PAPERSIZE, DMPAPER_A3, 0, 0, 0, 297, 420},
      {DM_PAPERSIZE, DMPAPER_A5, 0, 0, 0, 148, 210},
      {DM_PAPERSIZE, DMPAPER_LETTER, 0, 0, 0, 213, 275},  // 17/2 x 11 inches, 25 mm to the inch
      {DM_PAPERSIZE | DM_PAPERWIDTH, DMPAPER_A4, 1000, 0, 0, 100, 297},
      {DM_PAPERSIZE | DM_ORIENTATION, DMPAPER_A4, 0, 0, DMORIENT_LANDSCAPE, 297, 210},
      {DM_PAPERSIZE, 999, 0, 0, 0, 210, 297},  // unknown to the table and the driver
      {0, 0, 0, 0, 0, 210, 297},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    // The tested function takes a global memory handle, not a pointer. The block is zeroed, so the
    // members the case does not set are 0, and it is unlocked again before the call.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(block));
    // dmFields says which members count. A width is in tenths of a millimetre, so A4 with width
    // 1000 gives 100 x 297.
    mode->dmFields = c.fields, mode->dmPaperSize = c.paper, mode->dmPaperWidth = c.width;
    mode->dmPaperLength = c.length, mode->dmOrientation = c.orientation;
    GlobalUnlock(block);
    const SIZE size = PaperSizeOfDevMode(block, "", "");
    EXPECT_EQ(size.cx, c.cx);
    EXPECT_EQ(size.cy, c.cy);
    GlobalFree(block);
  }
  // With no mode at all the answer is A4, as for a mode with no fields set.
  const SIZE none = PaperSizeOfDevMode(nullptr, "", "");
  EXPECT_EQ(none.cx, 210);
  EXPECT_EQ(none.cy, 297);
}

TEST_F(PrintJobs, PrinterNamesComeThroughThePlugin) {
  EXPECT_EQ(std::string(PrinterSysDefaultName().View()), test_printer::kPrinterName);
  EXPECT_EQ(std::string(PrinterAppDefaultName().View()), test_printer::kPrinterName);
  bool listed = false;
  // The list may hold other printers as well, so it is enough that one of the names matches.
  for (const std::string& name : PrinterAllNames()) listed |= name == test_printer::kPrinterName;
  EXPECT_TRUE(listed);
  EXPECT_EQ(std::string(PrinterSettings().PortName().View()), test_printer::kPortName);

  // A named printer for one job; a second selection waits for the restore.
  EXPECT_TRUE(PrinterSettings().SelectByName(test_printer::kPrinterName));
  EXPECT_FALSE(PrinterSettings().SelectByName(test_printer::kPrinterName));
  PrinterSettings().RestoreSaved();
  EXPECT_FALSE(PrinterSettings().SelectByName("No such printer"));
  // The restore follows the refused selection too; afterwards the installed printer must be the
  // current one again.
  PrinterSettings().RestoreSaved();
  EXPECT_EQ(std::string(PrinterSettings().DeviceName().View()), test_printer::kPrinterName);
}

TEST_F(PrintJobs, RowsReachTheQueueOnA4InBothOrientations) {
  struct Case {
    bool landscape;
    const char* size;
  } cases[] = {  // landscape: the text runs along the long side
      {false, "595 x 842 0"}, {true, "595 x 842 90"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.landscape);
    TPageSetup setup;
    PageSetupDefault(setup, true);
    // The default set-up is used as it is for the portrait case, so the flag is the one difference
    // between the two.
    if (c.landscape) setup.Flags |= psLandscape;
    RowsPrintout printout(&setup, 200);
    TPrintJob job;
    ASSERT_TRUE(job.Print(Owner, &printout, false));
    // The trace holds each page number followed by a blank; 200 rows at 40 to a page make these
    // five.
    EXPECT_EQ(LastPrintJobTrace.Pages, "1 2 3 4 5 ");
    const test_printer::TPdfFacts facts = test_printer::ReadPostScript(test_printer::QueueFile());
    EXPECT_EQ(facts.Pages, printout.PageCount());
    // Size and rotation are joined into one text for comparison. The sheet stays 595 x 842 points
    // in both cases, and landscape shows as a rotation of 90.
    EXPECT_EQ(facts.PageSize + " " + std::to_string(facts.Rotation), c.size);
    EXPECT_NE(facts.Text.find("Row0001"), std::string::npos);
    EXPECT_NE(facts.Text.find("Row0200"), std::string::npos);
  }
}

TEST_F(PrintJobs, CopiesRangesAndOutputNames) {
  TPageSetup setup;
  PageSetupDefault(setup, true);
  RowsPrintout printout(&setup, 120);  // 3 pages
  // Two copies of three pages come out differently: uncollated as one document of 6 pages,
  // collated as two documents of 3. The file read back holds the last document, so the collated
  // case finds 3 pages there and not 6.
  struct Case {
    const char* name;
    bool collate;
    int copies, first, last;
    int documents;
    const char* pages;
    int queuePages;  // of the last document, the one the port's file keeps
  } cases[] = {
      {"uncollated: each page twice", false, 2, -1, -1, 1, "1 1 2 2 3 3 ", 6},
      {"collated: the document twice", true, 2, -1, -1, 2, "1 2 3 1 2 3 ", 3},
      {"a page range", true, 1, 2, 3, 1, "2 3 ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies and Flags live in the shared settings, so each case starts from the defaults. The
    // collated cases rely on those defaults having PD_COLLATE set.
    PrinterSettings().SetDefaultState();
    if (!c.collate) PrinterSettings().Flags &= ~PD_COLLATE;
    PrinterSettings().Copies = static_cast<uint16_t>(c.copies);
    TPrintOptions options;
    // In these cases -1 for both ends stands for no limit, while 2 and 3 print just those two
    // pages.
    options.FirstPage = c.first, options.LastPage = c.last;
    TPrintJob job;
    ASSERT_TRUE(job.Print(Owner, &printout, &options, -1, -1, -1, false));
    EXPECT_EQ(LastPrintJobTrace.Documents, c.documents);
    EXPECT_EQ(LastPrintJobTrace.Pages, c.pages);
    EXPECT_EQ(test_printer::ReadPostScript(test_printer::QueueFile()).Pages, c.queuePages);
  }

  // An output name without "*" is a file; with "*" it names the document.
  PrinterSettings().SetDefaultState();
  const std::string file = test_printer::TempFolder() + "named.ps";
  DeleteFileA(file.c_str());
  TPrintOptions toFile;
  toFile.OutputName = file;
  TPrintJob job;
  ASSERT_TRUE(job.Print(Owner, &printout, &toFile, -1, -1, -1, false));
  const test_printer::TPdfFacts named = test_printer::ReadPostScript(file);
  EXPECT_EQ(named.Pages, 3);
  EXPECT_NE(named.Text.find("Row0120"), std::string::npos);
  // With the old file gone, the new name can be found only in what the next job writes.
  DeleteFileA(test_printer::QueueFile().c_str());
  TPrintOptions renamed;
  renamed.OutputName = "*Renamed";
  ASSERT_TRUE(job.Print(Owner, &printout, &renamed, -1, -1, -1, false));
  EXPECT_NE(test_printer::ReadText(test_printer::QueueFile()).find("Renamed"), std::string::npos);
}

TEST_F(PrintJobs, PageMappingFollowsScaleAndMargins) {
  TPageSetup setup;
  PageSetupDefault(setup, true);
  RowsPrintout printout(&setup, 1);
  HDC dc = PrinterSettings().GetDC(nullptr, false, &setup);
  ASSERT_TRUE(dc);
  printout.SetPrinterDC(dc);
  // Size and resolution depend on the printer DC, which must be set first.
  const SIZE pixels = printout.PageSizePixels(), dpi = printout.Resolution();
  printout.BeginPageDC(dc, pixels);
  // PageExtent is read between BeginPageDC and EndPageDC, while the page mapping is in force.
  const SIZE natural = printout.PageExtent;
  printout.EndPageDC(dc);
  // At scale 100 a page is measured in 96 units to the inch: 4960 pixels at 600 dpi make 794
  // units.
  EXPECT_EQ(natural.cx, MulDiv(pixels.cx, 96, dpi.cx));
  // The printout was given the address of this set-up, so the changes take effect at the next
  // BeginPageDC.
  setup.Scale = 200;
  setup.Left = 20;
  printout.BeginPageDC(dc, pixels);
  const SIZE scaled = printout.PageExtent;
  POINT origin{0, 0};
  // Logical (0, 0) converted to pixels shows where the left margin puts the drawing. It must be
  // done before EndPageDC.
  LPtoDP(dc, &origin, 1);
  printout.EndPageDC(dc);
  // Scale 200 halves the units that fit on the page, give or take rounding. The height shows just
  // that; the width is smaller still because the left margin takes its part.
  EXPECT_NEAR(scaled.cy, natural.cy / 2, 1);
  EXPECT_LT(scaled.cx, natural.cx / 2);
  EXPECT_NEAR(origin.x, MulDiv(20, pixels.cx, printout.PageSizeMm().cx), 1);
  // The printout lets go of the DC before it is deleted, so it keeps no dead handle.
  printout.SetPrinterDC(nullptr);
  DeleteDC(dc);
}
