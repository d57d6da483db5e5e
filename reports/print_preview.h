// The print preview: any printout shown page by page at a chosen zoom in a
// window over the main window, printed from there. The main window is
// disabled while the preview is open.
#pragma once

#include <windows.h>

#include <cstdint>

class TPrintout;
class TWindowBase;

inline constexpr uint16_t cmPreviewClose = 3010, cmPreviewPrint = 3011, cmPreviewPrintCurrent = 3012,
                          cmPreviewHelp = 3013, cmPreviewSetup = 3014, cmPreviewZoom = 3015,
                          cmPreviewPrintDialog = 3016, cmPreviewFirst = 3021, cmPreviewPrevious = 3022,
                          cmPreviewNext = 3023, cmPreviewLast = 3024;
inline constexpr int16_t kHelpPrintPreview = 564;

// Zoom choices: 0 fits the page into the window, else percent.
inline constexpr int kPreviewZooms[] = {0, 100, 120, 150, 200};

struct TPreviewState {
  HWND Frame = nullptr, Pane = nullptr, Page = nullptr, Status = nullptr, ZoomBox = nullptr;
  int CurrentPage = 1, PageCount = 1;
  int ZoomIndex = 0;
};

// Opens the preview (the preview owns the printout from here on) and
// answers its frame window; nil when it cannot be made. Returns at once.
HWND ShowPrintPreview(TWindowBase* owner, TPrintout* printout);
// The state of an open preview, nil for another window.
const TPreviewState* PreviewStateOf(HWND frame);
// The zoom choice remembered for the next preview of the run.
extern int LastPreviewZoom;
