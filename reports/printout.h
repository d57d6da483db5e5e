// The printout: a document that knows its pages and draws one page into a
// device context. Print jobs and the preview drive it; the table printout,
// the page view and the page bitmap derive from it.
//
// Logical units are 1/96 inch, enlarged by the page setup's scale (200 %
// draws everything twice as large); the margins move the viewport origin.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/root_object.h"

struct TPageSetup;
class TWindowBase;

// Page flags handed to BeginDocument and PrintPage.
enum : uint32_t {
  pfText = 0x01,
  pfGraphics = 0x02,
  pfBanding = 0x04,
  pfSelectionOnly = 0x08,
};

class TPrintout : public TRootObject {
 public:
  TWindowBase* Owner = nullptr;
  std::string DocumentName;
  SIZE PageExtent{0, 0};         // the printable area in logical units, set for each page
  HDC PrinterDC = nullptr;
  TPageSetup* PageSetup = nullptr;
  bool SelectionOnly = false;
  bool BandingAllowed = false;
  bool FirstBandFix = true;
  int PrinterState = 0, TargetState = 0;

  // Nil page setup: natural size, no margins.
  TPrintout(TWindowBase* owner, TPageSetup* pageSetup, const char* documentName);
  ~TPrintout() noexcept(false) override = default;

  virtual void SetPrinterDC(HDC dc) { PrinterDC = dc; }
  // Maps the page; target is the printer context or another one (the
  // preview) drawn at pageSize pixels.
  virtual void BeginPageDC(HDC target, SIZE pageSize);
  virtual void EndPageDC(HDC target);
  virtual void BeginDocument(int /*first*/, int /*last*/, uint32_t /*flags*/) {}
  virtual void EndDocument() {}
  // Minimum 1, maximum -1 (unknown).
  virtual bool GetPageRange(int& minimum, int& maximum);
  virtual void ResetPages() {}
  virtual int PageCount() { return 1; }
  // The page offered as the first of the print range; -1 for none.
  virtual int CurrentPage() { return -1; }
  virtual bool HasPage(int page) { return page == 1; }
  virtual void PrintPage(HDC /*dc*/, int /*page*/, uint32_t /*flags*/, const RECT& /*band*/) {}
  virtual void PageSetupChanged() {}
  // Asks a pagination that runs to stop; false when none runs.
  virtual bool StopPaginating() { return false; }
  virtual SIZE PageSizePixels();
  virtual SIZE PageSizeMm();
  virtual SIZE Resolution();
};
