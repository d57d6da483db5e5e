// One control: its text, window, settings, colouring and printing state.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outside/textpane3/textpane3.h"
#include "outside/textpane3/textpane3_tune.h"
#include "outside/textpane3/textpane_document.h"

struct TTextPane {
  TTextDocument Text;
  HWND Window = nullptr;
  HWND Parent = nullptr;
  bool ReadOnly = false;
  bool Overwrite = false;
  int LineLimit = 512;
  TTextPaneTune Tune;
  TTextPaneColouring Colouring{nullptr, nullptr};
  HFONT Font = nullptr;
  int CellWidth = 8, LineHeight = 16;
  int TopLine = 0, LeftColumn = 0;
  bool Selecting = false;  // mouse button held over the text
  uint32_t NotifiedChanges = 0;
  // The last search, for "find next".
  std::wstring FindWhat, ReplaceWith;
  bool MatchCase = false;
  // Printing: the lines to print, their font and the page's rows.
  std::vector<std::wstring> PrintLines;
  int PrintRowsPerPage = 0;
  RECT PrintRect{};
};

HINSTANCE TextPaneModule();
bool IsLivePane(const void* handle);
TTextPane* PaneOf(HWND window);

// Window side (textpane_window.cpp).
bool RegisterPaneClass();
void UnregisterPaneClass();
void ApplyTune(TTextPane& pane, const TTextPaneBlock* block);
// After every change of text or caret: scrolls the caret into view,
// repaints and tells the parent.
void AfterEdit(TTextPane& pane);
// Display columns of a line up to a character (tabs expanded).
int DisplayColumn(const TTextPane& pane, const std::wstring& line, int column);
// The colour codes of one line (the colouring callback's, or all 1).
std::vector<uint16_t> LineCodes(const TTextPane& pane, int line);

// Commands (textpane_commands.cpp).
bool CanRunCommand(const TTextPane& pane, int32_t command);
bool RunCommand(TTextPane& pane, int32_t command);
// The next match after the caret; at the end the parent is asked whether
// to start again from the top.
bool FindNext(TTextPane& pane);

// Printing (textpane_print.cpp).
int PreparePrinting(TTextPane& pane, const TTextPanePrint& record);
bool PrintPage(TTextPane& pane, const TTextPanePage& page);
void EndPrinting(TTextPane& pane);
