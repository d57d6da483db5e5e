// The outside editor's printout.
#include "editors/text_pane_printout.h"

#include <string>

#include "core/path_names.h"
#include "core/res_text.h"
#include "editors/text_pane_editor.h"
#include "reports/print_job.h"
#include "reports/print_preview.h"

namespace {

// Prints or previews an editor's text by letting the editor's control split it into pages and draw
// them, while this code adds the page heading. PageCount prepares the control once and caches the
// answer in pages_, and PrintPage draws only pages that HasPage admits through that count. Finish
// closes the preparation and drops the cache, so a changed page setup leads to a new count. The
// editor is held by reference and may close first, hence the IsLive tests before it is used.
HFONT HeaderFont() {
  return CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

std::string NameOnly(const std::string& path) {
  ShortStr name;
  ExtractNamePart(ShortStr(path), name);
  return std::string(name.View());
}

}  // namespace

TTextPanePrintout::TTextPanePrintout(TTextPaneEditor& editor, const char* documentName)
    : TPrintout(nullptr, nullptr, documentName), editor_(editor), setup_(ProgramPageSetup) {
  PageSetup = &setup_;
  SelectionOnly = editor.HasSelection();
}

TTextPanePrintout::~TTextPanePrintout() noexcept(false) { Finish(); }

void TTextPanePrintout::Finish() {
  // PrintingOver is sent only after a preparation; the reset to -1 makes a repeated Finish
  // harmless.
  if (pages_ >= 0 && TTextPaneEditor::IsLive(&editor_)) editor_.PrintingOver();
  pages_ = -1;
}

int TTextPanePrintout::HeaderHeight(HDC dc) const {
  if (!(setup_.Flags & psShowPages)) return 0;
  HFONT font = HeaderFont();
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  DeleteObject(font);
  return metrics.tmHeight;
}

int TTextPanePrintout::PageCount() {
  if (pages_ >= 0) return pages_;
  // The 1 is not cached, so a later call with a printer DC still prepares the pages.
  if (PrinterDC == nullptr || !TTextPaneEditor::IsLive(&editor_)) return 1;
  BeginPageDC(PrinterDC, PageSizePixels());
  // The body starts below the heading: a 40-pixel heading gives a top of 40.
  const RECT page{0, HeaderHeight(PrinterDC), PageExtent.cx, PageExtent.cy};
  pages_ = editor_.PreparePrinting(PrinterDC, page, SelectionOnly);
  EndPageDC(PrinterDC);
  return pages_;
}

void TTextPanePrintout::PrintPage(HDC dc, int page, uint32_t, const RECT&) {
  if (!TTextPaneEditor::IsLive(&editor_) || !HasPage(page)) return;
  if (setup_.Flags & psShowPages) {
    const std::string text = std::string(LoadResString(kTextPageNumber).View()) + " " + std::to_string(page);
    HFONT font = HeaderFont();
    HGDIOBJ old = SelectObject(dc, font);
    // With TA_RIGHT the x coordinate is the text's right edge; left alignment is restored before
    // the control draws.
    SetTextAlign(dc, TA_TOP | TA_RIGHT);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, PageExtent.cx, 0, text.c_str(), int(text.size()));
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  editor_.PrintPage(dc, page);
}

void PrintTextPane(TTextPaneEditor& editor, TWindowBase* owner, bool withDialog) {
  const std::string name = NameOnly(editor.FileName());
  TTextPanePrintout printout(editor, name.c_str());
  printout.Owner = owner;
  TPrintJob job;
  job.Print(owner, &printout, withDialog);
  if (editor.ControlWindow()) SetFocus(editor.ControlWindow());
}

void PreviewTextPane(TTextPaneEditor& editor, TWindowBase* owner) {
  const std::string name = NameOnly(editor.FileName());
  auto* printout = new TTextPanePrintout(editor, name.c_str());
  printout->Owner = owner;
  ShowPrintPreview(owner, printout);
}
