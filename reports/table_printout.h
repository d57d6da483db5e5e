// The printout of a table view: cuts the grid into pages (bands of columns
// printed one after another, rows down each band), with title lines, a
// logo, the table title, page numbers, date and time around the grid.
#pragma once

#include <string>
#include <vector>

#include "reports/print_titles.h"
#include "reports/printout.h"

class TTableView;

struct TTablePage {
  int FirstColumn = 0, TopRow = 0;  // the view's scroll start for the page
  bool FirstRow = false;            // starts at the first row of the printed area
  bool BottomTitles = false;        // the bottom titles are placed on it
  bool FirstBandColumn = false;     // starts at the first column of the printed area
  bool LastOfBand = false;
};

class TTablePrintout : public TPrintout {
 public:
  // The program-wide page setup; selection only when the view has a block.
  explicit TTablePrintout(TTableView* view);
  ~TTablePrintout() noexcept(false) override;

  TTableView* View;
  std::vector<TTablePage> Pages;
  int SavedFirstColumn = 0, SavedTopRow = 0;
  std::string DateText, DayText, TimeText;
  // Set while paginating; a preview that closes meanwhile clears it.
  bool Paginating = false;
  bool StopPagination = false;

  void ResetPages() override { Pages.clear(); }
  bool StopPaginating() override {
    if (Paginating) StopPagination = true;
    return Paginating;
  }
  int PageCount() override;
  bool HasPage(int page) override;
  void PrintPage(HDC dc, int page, uint32_t flags, const RECT& band) override;

  // Lays one page out in dc (mapped already); draws only with draw set.
  void LayOutPage(HDC dc, int number, const TTablePage& page, bool draw);

 private:
  TPrintTitles titles_;
  int TopBlock(HDC dc, bool draw);
  int BottomBlock(HDC dc, bool draw);
  void MakeTimeTexts();
};

inline constexpr uint16_t kTextPaginating = 13012;

// The table view's print commands: the print job with or without the print
// dialog, and the print preview.
bool PrintTableView(TTableView* view, bool showDialog);
void PreviewTableView(TTableView* view);
