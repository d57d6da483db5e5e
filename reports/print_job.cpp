// The print job and its abort window.
#include "reports/print_job.h"

#include <commdlg.h>

#include <algorithm>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/page_setup.h"
#include "reports/printer_settings.h"
#include "reports/printout.h"
#include "ui/application_base.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"

// Prints a document page by page while a small window shows progress and offers to cancel. Print
// chooses the printer, settles the page range and obtains a device context; Run then drives the
// Windows print calls on it. Cancelling works through the shared PrintAbortMark: the abort window
// stores its job's context there, and PrintAbortProc, which Windows calls during printing, finds
// it and tells Windows to stop. That procedure also pumps messages, without which the Cancel
// button would not react. Run handles one job at a time, as the mark and the trace are global.
HDC PrintAbortMark = nullptr;
TPrintJobTrace LastPrintJobTrace;

namespace {

constexpr int kProgressLength = 30;
constexpr int kDocumentNameShown = 31;
constexpr int kProgressTextLimit = 63;
// Stands for an open end when the page count is unknown; Print later cuts it to the real count.
constexpr int kAllPages = 32767;

}  // namespace

// The window that shows the job's progress and lets the user cancel it.
class TPrintAbortWindow : public TDialog {
 public:
  TPrintAbortWindow(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                    uint8_t barKind, std::string documentName, HDC dc, int pages)
      : TDialog(parent, templateName, width, height, title, barKind), DocumentName(std::move(documentName)),
        DC(dc), Pages(pages) {}

  std::string DocumentName;
  HDC DC;
  int Pages;
  TDisplayField* Progress = nullptr;

  bool BuildControls() override {
    const TPrinterSettings& settings = PrinterSettings();
    const ShortStr on = LoadResString(kTextPrinterOn);
    // "%s %s %s %s": the word, the device, the word again, the port.
    ShortStr device = on;
    device += " ";
    device += settings.DeviceName();
    device += " ";
    device += on;
    device += " ";
    device += settings.PortName();
    // Long names are cut to 31 characters to suit the narrow window; the job itself gets the full
    // name.
    const std::string name = DocumentName.substr(0, kDocumentNameShown);
    auto* nameLabel = TTextLabel::Create(this, name.c_str(), 2, 1);
    const std::string deviceText(device.View());
    auto* deviceLabel = TTextLabel::Create(this, deviceText.c_str(), 2, 2);
    Progress = TDisplayField::Create(this, "", 2, 3, kProgressLength);
    return nameLabel && deviceLabel && Progress && AddControl(nameLabel, nullptr) &&
           AddControl(deviceLabel, nullptr) && AddControl(Progress, nullptr) && AddStandardButtons(sbCancel);
  }
  void AfterCreate() override {
    TDialog::AfterCreate();
    // With Close greyed out, the window cannot be shut from its system menu while Run still uses
    // it.
    EnableMenuItem(GetSystemMenu(HWnd, FALSE), SC_CLOSE, MF_GRAYED);
  }
  // Cancel, or any command the window gets, cancels the job.
  void OnCommand(TMessage&) override { PrintAbortMark = DC; }
  void Cancel(TMessage&) override { PrintAbortMark = DC; }
  void ShowProgress(const ShortStr& text) {
    if (Progress) Progress->SetText(std::string(text.View()).c_str());
  }
};

// Empties the message queue on each call, then decides whether printing goes on: FALSE cancels the
// job. The mark counts if it names this context or any job, and is cleared once used so it cannot
// cancel a later job. Being out of spool space is not treated as a reason to stop, since Windows
// may still free some.
BOOL CALLBACK PrintAbortProc(HDC dc, int error) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (Application && Application->FilterMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (PrintAbortMark != nullptr && (PrintAbortMark == dc || PrintAbortMark == kAbortAnyJob)) {
    PrintAbortMark = nullptr;
    return FALSE;
  }
  return error == 0 || error == SP_OUTOFDISK;
}

// Run takes a null result as failure and prints nothing, so no job runs without a way to cancel
// it.
TPrintAbortWindow* TPrintJob::CreateAbortWindow(TWindowBase* owner, const std::string& documentName, int pages,
                                                HDC dc) {
  const std::string title(LoadResString(kTextPrintTitle).View());
  auto* window = TDialog::CreateBuilt<TPrintAbortWindow>(owner, 40, 5, title.c_str(), bkBottom, documentName, dc,
                                                          pages);
  if (window && !window->CreateHandle()) DisposeObject(window);
  if (window) ShowWindow(window->HWnd, SW_SHOWNORMAL);
  return window;
}

bool TPrintJob::Print(TWindowBase* owner, TPrintout* printout, const TPrintOptions* options, int firstPage,
                      int lastPage, int pageCount, bool showDialog) {
  if (!printout || !owner) return false;
  TPrinterSettings& settings = PrinterSettings();
  bool result = false;
  // An unknown printer name ends the job instead of printing on whichever printer was selected
  // before.
  if (options && !options->PrinterName.empty() && !settings.SelectByName(ShortStr(options->PrinterName))) {
    settings.RestoreSaved();
    return false;
  }
  int minimum = firstPage, maximum = lastPage;
  // A missing bound on either side makes the printout supply its own range.
  if (firstPage <= 0 || lastPage <= 0) printout->GetPageRange(minimum, maximum);
  // The two flags exclude each other, so setting one clears the other.
  if (printout->SelectionOnly) settings.Flags = (settings.Flags | PD_SELECTION) & ~PD_NOSELECTION;
  else settings.Flags = (settings.Flags | PD_NOSELECTION) & ~PD_SELECTION;
  settings.MinPage = static_cast<uint16_t>(minimum);
  settings.MaxPage = static_cast<uint16_t>(maximum);
  bool pagesAsked = false;
  // A minimum of 0 means the printout has no page numbers, and choosing pages is then switched
  // off.
  if (minimum != 0) {
    settings.Flags &= ~PD_NOPAGENUMS;
    if (options && options->FirstPage > 0 && options->LastPage > 0) {
      settings.FromPage = static_cast<uint16_t>(options->FirstPage);
      settings.ToPage = static_cast<uint16_t>(options->LastPage);
      settings.Flags |= PD_PAGENUMS;
      pagesAsked = true;
    } else if (printout->CurrentPage() > 0) {
      settings.FromPage = static_cast<uint16_t>(printout->CurrentPage());
      settings.ToPage = settings.MaxPage;
      settings.Flags |= PD_PAGENUMS;
    }
    // Keeps the proposal inside the printout's range: with pages 1 to 5, a current page of 7
    // becomes 5. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp does not allow.
    settings.FromPage = std::clamp(settings.FromPage, settings.MinPage, std::max(settings.MinPage, settings.MaxPage));
    settings.ToPage = std::clamp(settings.ToPage, settings.MinPage, std::max(settings.MinPage, settings.MaxPage));
  } else {
    settings.Flags |= PD_NOPAGENUMS;
  }
  if (options && options->Copies > 0) settings.SetCopies(static_cast<uint16_t>(options->Copies));

  HWND ownerWindow = owner->HWnd;
  HDC dc = settings.GetDC(ownerWindow, showDialog, printout->PageSetup);
  if (dc) {
    printout->SetPrinterDC(dc);
    const int count = pageCount > 0 ? pageCount : std::max(1, printout->PageCount());
    // The user may have switched from the selection to pages in the dialog, so the printout is
    // told to print more than its selection.
    if (showDialog && !(settings.Flags & PD_SELECTION)) printout->SelectionOnly = false;
    int first, last;
    // The chosen pages count only if the user or the options could choose them; a range merely
    // proposed from the current page is ignored when no dialog was shown.
    if ((showDialog || pagesAsked) && (settings.Flags & PD_PAGENUMS)) {
      first = settings.FromPage, last = settings.ToPage;
    } else if (settings.MaxPage == kUnknownPage) {
      first = 1, last = kAllPages;
    } else {
      first = settings.MinPage, last = settings.MaxPage;
    }
    // With 12 pages, an open range of 1 to 32767 becomes 1 to 12, and a start beyond the end falls
    // back to page 12.
    first = std::min(first, count), last = std::min(last, count);
    // Run takes the last page before the first.
    result = Run(owner, printout, options && !options->OutputName.empty() ? options->OutputName.c_str() : nullptr,
                 last, first);
    // The printout must let go of the context before it is deleted.
    printout->SetPrinterDC(nullptr);
    DeleteDC(dc);
  }
  settings.RestoreSaved();
  return result;
}

bool TPrintJob::Run(TWindowBase* owner, TPrintout* printout, const char* outputName, int lastPage, int firstPage) {
  if (!printout || !owner) return false;
  // Clears a cancel left over from an earlier job, which would otherwise stop this one.
  PrintAbortMark = nullptr;
  Status = 1;
  LastPrintJobTrace = TPrintJobTrace{};
  HDC dc = printout->PrinterDC;
  if (!dc) return false;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int last = std::max(firstPage, lastPage);
  // The page total counts both ends: pages 3 to 7 give 5. The max above keeps it at 1 or more.
  TPrintAbortWindow* abortWindow = CreateAbortWindow(owner, printout->DocumentName, last - firstPage + 1, dc);
  SetCursor(cursor);
  if (!abortWindow) return false;
  HWND main = MainWindowHandle();
  const bool mainWasEnabled = main && IsWindowEnabled(main);
  // The main window is disabled because the abort procedure dispatches messages, and the user
  // could otherwise change data or start another print in mid-job.
  if (main) EnableWindow(main, FALSE);

  if (SetAbortProc(dc, &PrintAbortProc) > 0) {
    TPrinterSettings& settings = PrinterSettings();
    const int copies = std::max<int>(1, settings.Copies);
    const bool uncollated = copies > 1 && !(settings.Flags & PD_COLLATE);
    // Collated copies repeat the whole document, others repeat each page. Two pages in 3 copies
    // come out as 1 2 1 2 1 2 in three documents, or as 1 1 1 2 2 2 in one.
    const int passes = uncollated ? 1 : copies, repeats = uncollated ? copies : 1;
    const SIZE pixels{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    for (int pass = 0; pass < passes && Status > 0; ++pass) {
      std::string documentName = printout->DocumentName, output;
      // A leading asterisk makes the rest a document name: "*Report" prints to the device under
      // the name Report, while "Report" is taken as the output.
      if (outputName && outputName[0] == '*') documentName = outputName + 1;
      else if (outputName) output = outputName;
      DOCINFOA info{};
      info.cbSize = sizeof info;
      info.lpszDocName = documentName.c_str();
      info.lpszOutput = output.empty() ? nullptr : output.c_str();
      char folder[MAX_PATH] = {};
      // The directory is put back after StartDoc, because a file prompt shown by the driver can
      // change it.
      GetCurrentDirectoryA(MAX_PATH, folder);
      Status = StartDocA(dc, &info);
      SetCurrentDirectoryA(folder);
      // No document was opened, so neither EndDoc nor AbortDoc may follow.
      if (Status < 1) break;
      ++LastPrintJobTrace.Documents;
      uint32_t flags = pfText | pfGraphics;
      if (settings.Flags & PD_SELECTION) flags |= pfSelectionOnly;
      printout->BeginDocument(firstPage, lastPage, flags);
      for (int page = firstPage; page <= lastPage && Status > 0 && printout->HasPage(page); ++page) {
        ShortStr text = FormatShort2(LoadResString(kTextPageOfPages), IntToShort(page),
                                     IntToShort(std::max(1, abortWindow->Pages)));
        abortWindow->ShowProgress(ShortStr(text.View().substr(0, kProgressTextLimit)));
        for (int repeat = 0; repeat < repeats && Status > 0; ++repeat) {
          Status = StartPage(dc);
          if (Status <= 0) break;
          POINT band[2] = {{0, 0}, {pixels.cx, pixels.cy}};
          printout->BeginPageDC(dc, pixels);
          // Converted after BeginPageDC, so the rectangle is in the logical units that apply when
          // the page is drawn.
          DPtoLP(dc, band, 2);
          printout->PrintPage(dc, page, flags, RECT{band[0].x, band[0].y, band[1].x, band[1].y});
          printout->EndPageDC(dc);
          LastPrintJobTrace.Pages += std::to_string(page) + " ";
          Status = EndPage(dc);
        }
      }
      // A job that failed or was cancelled is discarded rather than finished; EndDocument runs
      // either way, so each BeginDocument has its match.
      if (Status > 0) EndDoc(dc);
      else AbortDoc(dc);
      printout->EndDocument();
    }
  } else {
    Status = -1;
  }

  // Restored before the abort window goes, so Windows can activate the main window instead of
  // another program's. It may have been destroyed while messages were pumped, hence the check, and
  // it stays disabled if it was so before.
  if (main && IsWindow(main)) EnableWindow(main, mainWasEnabled);
  DisposeObject(abortWindow);
  if (PrintAbortMark == dc) PrintAbortMark = nullptr;
  // A negative status is reported; a status of 0 returns false without a message.
  if (Status < 0) ReportError();
  return Status > 0;
}
