// The control's window: painting in the colouring callback's codes,
// scrolling, the caret, keys, mouse selection and the parent's notices.
#include <windowsx.h>

#include <algorithm>

#include "outside/textpane3/textpane3_colours.h"
#include "outside/textpane3/textpane_state.h"

namespace {

// Draws a pane and turns window messages into calls on its text. PaneProc finds the pane through
// PaneOf and passes keys, characters, scroll requests and mouse positions to handlers; those that
// edit or move the caret lead to AfterEdit, which scrolls, repaints and notifies the parent. Plain
// scrolling goes through ScrollTo, which keeps the top line, the scroll bars and the caret in
// step. Painting, hit testing and caret placement share the cell size measured by ApplyTune and
// the same tab stops, so a change to one must be made in the others.
constexpr int kMargin = 4;

// Whether a line ends inside a block comment, given where it starts: the
// control's own reading of "/* */", "//" and strings, for the state bit.
bool EndsInBlockComment(const std::wstring& line, bool inBlock) {
  bool inString = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const wchar_t c = line[i], next = i + 1 < line.size() ? line[i + 1] : L'\0';
    if (inBlock) {
      if (c == L'*' && next == L'/') inBlock = false, ++i;
    } else if (inString) {
      if (c == L'"') inString = false;
    } else if (c == L'"') {
      inString = true;
    } else if (c == L'/' && next == L'/') {
      return false;
    } else if (c == L'/' && next == L'*') {
      inBlock = true, ++i;
    }
  }
  return inBlock;
}

// No state is stored per line, so the lines from the top down to this one are read again, and an
// edit above needs no bookkeeping. The cost grows with the line number.
bool StartsInBlockComment(const TTextPane& pane, int line) {
  bool inBlock = false;
  for (int i = 0; i < line; ++i) inBlock = EndsInBlockComment(pane.Text.Line(i), inBlock);
  return inBlock;
}

int VisibleRows(const TTextPane& pane) {
  RECT client;
  GetClientRect(pane.Window, &client);
  // At least one row is reported, so a window without height still gives callers a usable page
  // size. LineHeight must not be zero, which ApplyTune sees to.
  return std::max(1, int(client.bottom) / pane.LineHeight);
}

int VisibleColumns(const TTextPane& pane) {
  RECT client;
  GetClientRect(pane.Window, &client);
  return std::max(1, (int(client.right) - kMargin) / pane.CellWidth);
}

int LongestDisplayLine(const TTextPane& pane) {
  int longest = 0;
  for (int i = 0; i < pane.Text.LineCount(); ++i) {
    const std::wstring& line = pane.Text.Line(i);
    longest = std::max(longest, DisplayColumn(pane, line, int(line.size())));
  }
  return longest;
}

void UpdateScrollBars(TTextPane& pane) {
  // The bars are disabled and not hidden when everything fits, so the client area keeps its size.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  // The range is inclusive. With 100 lines and 20 rows it is 0 to 99 with a page of 20, so the
  // thumb stops at 80, the same limit that ScrollTo uses for the top line.
  info.nMax = pane.Text.LineCount() - 1;
  info.nPage = UINT(VisibleRows(pane));
  info.nPos = pane.TopLine;
  SetScrollInfo(pane.Window, SB_VERT, &info, TRUE);
  info.nMax = LongestDisplayLine(pane) + 1;
  info.nPage = UINT(VisibleColumns(pane));
  info.nPos = pane.LeftColumn;
  SetScrollInfo(pane.Window, SB_HORZ, &info, TRUE);
}

void PlaceCaret(TTextPane& pane) {
  // The system caret is shared by the thread's windows, so it is left alone unless this one has
  // the focus.
  if (GetFocus() != pane.Window) return;
  const TTextPoint caret = pane.Text.Caret();
  const int x = kMargin + (DisplayColumn(pane, pane.Text.Line(caret.Line), caret.Column) - pane.LeftColumn) * pane.CellWidth;
  const int y = (caret.Line - pane.TopLine) * pane.LineHeight;
  SetCaretPos(x, y);
}

void MakeCaret(TTextPane& pane) {
  // A new caret replaces the old one and starts hidden, so it is placed before it is shown.
  // Overwrite mode makes it a full cell wide.
  CreateCaret(pane.Window, nullptr, pane.Overwrite ? pane.CellWidth : 2, pane.LineHeight);
  PlaceCaret(pane);
  ShowCaret(pane.Window);
}

void ScrollTo(TTextPane& pane, int top, int left) {
  // The last line may not rise above the bottom row while there are lines enough to fill the
  // window. A text shorter than the window stays at the top.
  const int maxTop = std::max(0, pane.Text.LineCount() - VisibleRows(pane));
  pane.TopLine = std::clamp(top, 0, maxTop);
  pane.LeftColumn = std::max(0, left);
  UpdateScrollBars(pane);
  InvalidateRect(pane.Window, nullptr, FALSE);
  PlaceCaret(pane);
}

void ScrollCaretIntoView(TTextPane& pane) {
  const TTextPoint caret = pane.Text.Caret();
  int top = pane.TopLine, left = pane.LeftColumn;
  const int rows = VisibleRows(pane), columns = VisibleColumns(pane);
  if (caret.Line < top) top = caret.Line;
  if (caret.Line >= top + rows) top = caret.Line - rows + 1;
  const int column = DisplayColumn(pane, pane.Text.Line(caret.Line), caret.Column);
  // Sideways scrolling leaves some columns to spare, so that it does not happen again at the next
  // character. With 80 columns from 0, a caret at column 80 moves left to 4; going back, a caret
  // at 40 with left 50 moves it to 36.
  if (column < left) left = std::max(0, column - 4);
  if (column >= left + columns) left = column - columns + 4;
  ScrollTo(pane, top, left);
}

void NotifyParent(TTextPane& pane) {
  const bool changed = pane.Text.ChangeCount() != pane.NotifiedChanges;
  // The counter is brought up to date before the message goes out: the parent may call back into
  // the control while handling it, and the same change must not be reported again.
  pane.NotifiedChanges = pane.Text.ChangeCount();
  const TTextPoint caret = pane.Text.Caret();
  if (pane.Parent != nullptr)
    SendMessageW(pane.Parent, kTextPaneCaretNotice, changed ? 1 : 0, MAKELPARAM(caret.Line, caret.Column));
}

TTextPoint PointAt(const TTextPane& pane, int x, int y) {
  // A point above the window counts as the line before the top one, so dragging the mouse upwards
  // scrolls the text.
  const int line = std::clamp(pane.TopLine + (y < 0 ? -1 : y / pane.LineHeight), 0, pane.Text.LineCount() - 1);
  // Half a cell is added so that a click goes to the nearer gap between characters. With cells 8
  // wide, x = 23 gives cell 2 and x = 25 gives cell 3.
  const int target = pane.LeftColumn + std::max(0, (x - kMargin + pane.CellWidth / 2)) / pane.CellWidth;
  const std::wstring& text = pane.Text.Line(line);
  int column = 0;
  while (column < int(text.size()) && DisplayColumn(pane, text, column + 1) <= target) ++column;
  return TTextPoint{line, column};
}

void Paint(TTextPane& pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane.Window, &ps);
  RECT client;
  GetClientRect(pane.Window, &client);
  // Everything is drawn into a bitmap and copied in one go, so the background does not flash
  // between the rows.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HGDIOBJ oldFont = SelectObject(memory, pane.Font);
  FillRect(memory, &client, GetSysColorBrush(pane.ReadOnly ? COLOR_BTNFACE : COLOR_WINDOW));
  SetBkMode(memory, TRANSPARENT);
  const TTextPoint selFrom = pane.Text.SelectionStart(), selTo = pane.Text.SelectionEnd();
  // One row more than fits whole, for the line cut off at the bottom edge.
  const int rows = VisibleRows(pane) + 1;
  for (int row = 0; row < rows; ++row) {
    const int line = pane.TopLine + row;
    if (line >= pane.Text.LineCount()) break;
    const std::wstring& text = pane.Text.Line(line);
    const std::vector<uint16_t> codes = LineCodes(pane, line);
    const int y = row * pane.LineHeight;
    int displayColumn = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // The tab arithmetic must match DisplayColumn, or the caret and mouse clicks would drift
      // away from the painted text.
      const int width = text[i] == L'\t' ? pane.Tune.TabWidth - displayColumn % pane.Tune.TabWidth : 1;
      const int x = kMargin + (displayColumn - pane.LeftColumn) * pane.CellWidth;
      displayColumn += width;
      // Characters left of the window are skipped but still counted in displayColumn, since later
      // tab stops depend on them.
      if (x + width * pane.CellWidth < 0) continue;
      if (x > client.right) break;
      const TTextPoint at{line, int(i)};
      // The selection's end is exclusive: from column 2 to 5 the characters 2, 3 and 4 are marked.
      const bool selected = selFrom <= at && at < selTo;
      if (selected) {
        RECT cell{x, y, x + width * pane.CellWidth, y + pane.LineHeight};
        FillRect(memory, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      if (text[i] == L'\t' || text[i] == L' ') continue;
      SetTextColor(memory, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : TextPaneCodeColour(codes[i]));
      TextOutW(memory, x, y, &text[i], 1);
    }
    // A selected line end shows as one cell.
    if (selFrom <= TTextPoint{line, int(text.size())} && TTextPoint{line, int(text.size())} < selTo) {
      const int x = kMargin + (displayColumn - pane.LeftColumn) * pane.CellWidth;
      RECT cell{x, y, x + pane.CellWidth, y + pane.LineHeight};
      FillRect(memory, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  // The old objects go back first, because a bitmap can't be deleted while it is selected, and the
  // pane's font must stay free for ApplyTune to delete.
  SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(pane.Window, &ps);
}

void MoveBy(TTextPane& pane, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  TTextDocument& text = pane.Text;
  TTextPoint at = text.Caret();
  // A page is one row less than the window shows, so one line stays in view as a guide.
  const int page = std::max(1, VisibleRows(pane) - 1);
  const int length = int(text.Line(at.Line).size());
  switch (key) {
    case VK_LEFT:
      // Without Shift the arrow gives up the selection and goes to its near end instead of moving
      // on by a character.
      if (!shift && text.HasSelection()) at = text.SelectionStart();
      else if (at.Column > 0) at = control ? text.WordStart({at.Line, at.Column - 1}) : TTextPoint{at.Line, at.Column - 1};
      else if (at.Line > 0) at = TTextPoint{at.Line - 1, int(text.Line(at.Line - 1).size())};
      break;
    case VK_RIGHT:
      // With Control the scan starts one character further on, which steps over a gap: in "ab cd"
      // it takes column 2 to 3 and then to the word's end at 5.
      if (!shift && text.HasSelection()) at = text.SelectionEnd();
      else if (at.Column < length) at = control ? text.WordEnd({at.Line, at.Column + 1}) : TTextPoint{at.Line, at.Column + 1};
      else if (at.Line + 1 < text.LineCount()) at = TTextPoint{at.Line + 1, 0};
      break;
    case VK_UP: at.Line -= 1; break;
    case VK_DOWN: at.Line += 1; break;
    case VK_PRIOR: at.Line -= page, pane.TopLine = std::max(0, pane.TopLine - page); break;
    // The top line may pass its limit here; ScrollTo corrects it when AfterEdit runs.
    case VK_NEXT: at.Line += page, pane.TopLine += page; break;
    case VK_HOME: at = control ? TTextPoint{} : TTextPoint{at.Line, 0}; break;
    case VK_END: at = control ? TTextPoint{text.LineCount() - 1, int(text.Line(text.LineCount() - 1).size())}
                              : TTextPoint{at.Line, length};
      break;
  }
  text.MoveCaret(at, shift);
}

bool HandleKeyDown(TTextPane& pane, WPARAM key) {
  switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      MoveBy(pane, key);
      break;
    case VK_DELETE:
      if (pane.ReadOnly) return true;
      if (GetKeyState(VK_SHIFT) < 0) RunCommand(pane, kTextPaneCut);
      else pane.Text.Delete();
      break;
    case VK_INSERT:
      if (GetKeyState(VK_CONTROL) < 0) return RunCommand(pane, kTextPaneCopy), true;
      if (GetKeyState(VK_SHIFT) < 0) return RunCommand(pane, kTextPanePaste), true;
      pane.Overwrite = !pane.Overwrite;
      // The caret's width depends on the mode, so it has to be made anew.
      DestroyCaret();
      MakeCaret(pane);
      break;
    case VK_BACK:
      if (!pane.ReadOnly) pane.Text.Backspace();
      break;
    case VK_F3:
      FindNext(pane);
      return true;
    default:
      // Keys not handled here go on to DefWindowProcW.
      return false;
  }
  AfterEdit(pane);
  return true;
}

void HandleChar(TTextPane& pane, wchar_t c) {
  const bool control = GetKeyState(VK_CONTROL) < 0;
  // The control codes are what Ctrl with a letter sends as a character: 0x01 is Ctrl+A, 0x03
  // Ctrl+C, 0x1A Ctrl+Z.
  switch (c) {
    case 0x01: RunCommand(pane, kTextPaneSelectAll); return;
    case 0x03: RunCommand(pane, kTextPaneCopy); return;
    case 0x06: RunCommand(pane, kTextPaneFind); return;
    case 0x16: RunCommand(pane, kTextPanePaste); return;
    case 0x18: RunCommand(pane, kTextPaneCut); return;
    case 0x19: RunCommand(pane, kTextPaneRedo); return;
    case 0x1A: RunCommand(pane, GetKeyState(VK_SHIFT) < 0 ? kTextPaneRedo : kTextPaneUndo); return;
    case 0x08:
      if (control) RunCommand(pane, kTextPaneReplace);
      return;  // a plain backspace was the key-down's
    default: break;
  }
  if (pane.ReadOnly) return;
  if (c == L'\r' || c == L'\t' || c >= L' ') {
    // The beep tells that the line has reached its length limit and the character was not taken.
    if (!pane.Text.Type(c, pane.Overwrite, pane.LineLimit)) MessageBeep(MB_OK);
    AfterEdit(pane);
  }
}

void HandleScroll(TTextPane& pane, int bar, WPARAM request) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(pane.Window, bar, &info);
  int pos = info.nPos;
  const int page = std::max(1, int(info.nPage));
  switch (LOWORD(request)) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    // The position is read from the scroll bar and not from the message, which carries just 16
    // bits of it.
    case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = info.nMax; break;
  }
  // ScrollTo limits the top line itself, but for the left column it stops only at 0, so the
  // right-hand limit is applied here.
  if (bar == SB_VERT) ScrollTo(pane, pos, pane.LeftColumn);
  else ScrollTo(pane, pane.TopLine, std::clamp(pos, 0, std::max(0, info.nMax - page + 1)));
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TTextPane* pane = PaneOf(window);
  if (pane == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: Paint(*pane); return 0;
    // Reports the background as erased, since Paint covers the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: ScrollTo(*pane, pane->TopLine, pane->LeftColumn); return 0;
    case WM_SETFOCUS: MakeCaret(*pane); return 0;
    case WM_KILLFOCUS: DestroyCaret(); return 0;
    // In a dialog, Tab, Enter and the arrows would otherwise move between controls instead of
    // reaching the text.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (HandleKeyDown(*pane, wParam)) return 0;
      break;
    case WM_CHAR: HandleChar(*pane, wchar_t(wParam)); return 0;
    case WM_VSCROLL: HandleScroll(*pane, SB_VERT, wParam); return 0;
    case WM_HSCROLL: HandleScroll(*pane, SB_HORZ, wParam); return 0;
    case WM_MOUSEWHEEL:
      // One notch up (120) scrolls three lines up, and -240 scrolls six down.
      ScrollTo(*pane, pane->TopLine - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3, pane->LeftColumn);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      // With the mouse captured, moves outside the window still arrive, so a selection can be
      // dragged past its edge and the button's release is seen.
      SetCapture(window);
      pane->Selecting = true;
      pane->Text.MoveCaret(PointAt(*pane, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), (wParam & MK_SHIFT) != 0);
      AfterEdit(*pane);
      return 0;
    case WM_MOUSEMOVE:
      if (pane->Selecting) {
        pane->Text.MoveCaret(PointAt(*pane, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
        AfterEdit(*pane);
      }
      return 0;
    case WM_LBUTTONUP:
      pane->Selecting = false;
      ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK: {
      const TTextPoint at = PointAt(*pane, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // Selecting is off during the second press, so mouse moves leave the marked word as it is. A
      // double click just after a word marks that word.
      pane->Text.Select(pane->Text.WordStart(at), pane->Text.WordEnd(at));
      AfterEdit(*pane);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool RegisterPaneClass() {
  WNDCLASSW existing;
  // The class is shared by the panes, so later creations find it registered and succeed at once.
  if (GetClassInfoW(TextPaneModule(), TEXTPANE3_CLASS, &existing)) return true;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PaneProc;
  wc.cbWndExtra = sizeof(void*);  // the pane: user data stays the program's
  wc.hInstance = TextPaneModule();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513));
  wc.lpszClassName = TEXTPANE3_CLASS;
  return RegisterClassW(&wc) != 0;
}

void UnregisterPaneClass() { UnregisterClassW(TEXTPANE3_CLASS, TextPaneModule()); }

TTextPane* PaneOf(HWND window) {
  // The slot is zero until edCreateCtrl fills it, and the address is checked against the live
  // panes before use.
  auto* pane = reinterpret_cast<TTextPane*>(GetWindowLongPtrW(window, 0));
  return IsLivePane(pane) ? pane : nullptr;
}

void ApplyTune(TTextPane& pane, const TTextPaneBlock* block) {
  ReadTextPaneTune(block ? block->Data : nullptr, block ? block->Size : 0, pane.Tune);
  // The old font can go because Paint selects it only while it draws.
  if (pane.Font) DeleteObject(pane.Font);
  HDC dc = GetDC(pane.Window);
  pane.Font = CreateFontW(-MulDiv(pane.Tune.PointSize, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                          FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          FIXED_PITCH | FF_MODERN, pane.Tune.FontFace);
  HGDIOBJ old = SelectObject(dc, pane.Font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE cell{};
  GetTextExtentPoint32W(dc, L"W", 1, &cell);
  SelectObject(dc, old);
  ReleaseDC(pane.Window, dc);
  // Cell sizes are divisors in scrolling and hit testing, so they are kept at 1 or more even if
  // measuring fails.
  pane.CellWidth = std::max<int>(1, cell.cx);
  pane.LineHeight = std::max<int>(1, metrics.tmHeight);
  // A caret on screen still has the old cell's size, so it is rebuilt.
  if (GetFocus() == pane.Window) {
    DestroyCaret();
    MakeCaret(pane);
  }
  ScrollTo(pane, pane.TopLine, pane.LeftColumn);
}

void AfterEdit(TTextPane& pane) {
  // Scrolling comes before the notice, so a parent that asks for the state on receiving it finds
  // the view already settled.
  ScrollCaretIntoView(pane);
  UpdateScrollBars(pane);
  InvalidateRect(pane.Window, nullptr, FALSE);
  NotifyParent(pane);
}

// A tab reaches to the next multiple of TabWidth, which must not be zero. With stops of 8, column
// 3 of "ab\tc" is 2 + 6 = 8. A column past the end counts as the end.
int DisplayColumn(const TTextPane& pane, const std::wstring& line, int column) {
  int display = 0;
  for (int i = 0; i < column && i < int(line.size()); ++i)
    display += line[size_t(i)] == L'\t' ? pane.Tune.TabWidth - display % pane.Tune.TabWidth : 1;
  return display;
}

std::vector<uint16_t> LineCodes(const TTextPane& pane, int line) {
  const std::wstring& text = pane.Text.Line(line);
  std::vector<uint16_t> codes(text.size(), 1);
  if (pane.Colouring.Callback == nullptr || text.empty()) return codes;
  std::wstring buffer = text;  // the callback writes its codes over it
  // The callback sees one line at a time, so the last argument tells it whether the line starts
  // inside a block comment.
  pane.Colouring.Callback(pane.Colouring.Context, buffer.data(), StartsInBlockComment(pane, line) ? 1 : 0);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint16_t(buffer[i]);
  return codes;
}
