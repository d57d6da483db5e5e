// The print job: runs a printout on the printer with an abort window and an
// abort procedure that keeps the program responsive, with copies collated
// or not, a page range and an output file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/root_object.h"

class TPrintout;
class TWindowBase;
class TPrintAbortWindow;

// A print request of the blank viewer and the preview.
struct TPrintOptions {
  std::string PrinterName;  // empty: the current printer
  // A file to print into, or "*" and the document name to use; empty: none.
  std::string OutputName;
  int Copies = 0;
  int FirstPage = -1, LastPage = -1;
};

// The abort mark: nil, the device context of the job to cancel, or
// kAbortAnyJob.
extern HDC PrintAbortMark;
inline HDC const kAbortAnyJob = reinterpret_cast<HDC>(-1);
BOOL CALLBACK PrintAbortProc(HDC dc, int error);

inline constexpr uint16_t kTextPrintTitle = 13000;
inline constexpr uint16_t kTextPageOfPages = 13002;

class TPrintJob : public TRootObject {
 public:
  int32_t Status = 0;  // the last spooler result; above 0 while all goes well

  ~TPrintJob() noexcept(false) override = default;
  // Prepares the printer (dialog, range, copies) and runs the job; counts
  // of 0 or less ask the printout.
  bool Print(TWindowBase* owner, TPrintout* printout, const TPrintOptions* options, int firstPage, int lastPage,
             int pageCount, bool showDialog);
  bool Print(TWindowBase* owner, TPrintout* printout, bool showDialog) {
    return Print(owner, printout, nullptr, -1, -1, -1, showDialog);
  }
  // The page loop on the printout's printer context.
  bool Run(TWindowBase* owner, TPrintout* printout, const char* outputName, int lastPage, int firstPage);

  virtual TPrintAbortWindow* CreateAbortWindow(TWindowBase* owner, const std::string& documentName, int pages,
                                               HDC dc);
  virtual void ReportError() {}
};

// Seen by tests: the pages a job sent, in order (page numbers, one entry per
// printed page including repetitions), kept for the last job only.
struct TPrintJobTrace {
  int Documents = 0;
  std::string Pages;
};
extern TPrintJobTrace LastPrintJobTrace;
