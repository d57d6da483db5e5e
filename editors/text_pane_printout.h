// Printing an outside editor's text: the control cuts the text (or the
// selection) into pages of the printout's page and draws each one; the
// page number heads every page when the page setup shows pages.
#pragma once

#include "reports/page_setup.h"
#include "reports/printout.h"

class TTextPaneEditor;

class TTextPanePrintout : public TPrintout {
 public:
  TTextPanePrintout(TTextPaneEditor& editor, const char* documentName);
  ~TTextPanePrintout() noexcept(false) override;

  int PageCount() override;
  bool HasPage(int page) override { return page >= 1 && page <= PageCount(); }
  void PrintPage(HDC dc, int page, uint32_t flags, const RECT& band) override;
  void PageSetupChanged() override { Finish(); }

 private:
  void Finish();
  int HeaderHeight(HDC dc) const;
  TTextPaneEditor& editor_;
  TPageSetup setup_;
  int pages_ = -1;  // -1: not prepared
};

// Commands 65310 (with the printer dialog), 65313 (without) and 65312
// (preview).
void PrintTextPane(TTextPaneEditor& editor, TWindowBase* owner, bool withDialog);
void PreviewTextPane(TTextPaneEditor& editor, TWindowBase* owner);
