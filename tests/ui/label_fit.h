// Labels that do not fit: every text of a dialog's statics, check boxes,
// radio buttons and group frames measured in the font the dialog gives it
// (GetTextExtentPoint32) against the room its control has, and a label
// beside its control against the distance to that control, which covers
// the label's tail. The answer names each label that is cut.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/window_base.h"

namespace label_fit {

inline std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The lines of a control's text as they are drawn ("&" marks a mnemonic).
inline std::vector<std::string> ShownLines(HWND window, bool prefix) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  std::vector<std::string> lines(1);
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') continue;
    if (*p == '\n') {
      lines.emplace_back();
      continue;
    }
    if (prefix && *p == '&') {
      if (p[1] != '&') continue;
      ++p;
    }
    lines.back() += *p;
  }
  return lines;
}

inline SIZE Extent(HWND window, const std::string& text) {
  // A control never given a font draws its text in the system font.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  HDC dc = GetDC(window);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

inline RECT RectIn(HWND window, HWND parent) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The cut labels among the visible children of a dialog (and of the pages
// inside it), each as "text: needs N, has M".
inline void CollectCut(HWND dialog, std::vector<std::string>& cut) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Its own style: the dialog itself may not be shown yet.
    if (!(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
    const std::string cls = ClassOf(child);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (cls == "#32770") {
      CollectCut(child, cut);
      continue;
    }
    if (cls == "LvTabl01") {
      continue;
    }
    int margin = 0;  // what the control keeps beside its text
    if (_stricmp(cls.c_str(), "Static") == 0) {
      const LONG kind = style & SS_TYPEMASK;
      if (kind != SS_LEFT && kind != SS_LEFTNOWORDWRAP && kind != SS_CENTER && kind != SS_RIGHT &&
          kind != SS_SIMPLE)
        continue;
    } else if (_stricmp(cls.c_str(), "Button") == 0) {
      const LONG kind = style & BS_TYPEMASK;
      if (kind == BS_GROUPBOX)
        margin = 2 * GetSystemMetrics(SM_CXEDGE) + 8;
      else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
               kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE)
        margin = GetSystemMetrics(SM_CXMENUCHECK) + 4;
      else
        continue;  // push buttons size themselves by the bar
      if (style & BS_MULTILINE) continue;
    } else {
      continue;
    }
    const bool prefix = _stricmp(cls.c_str(), "Static") != 0 || !(style & SS_NOPREFIX);
    RECT own{};
    GetClientRect(child, &own);
    int room = own.right - margin;
    // A label beside its control ends where the control begins.
    if (auto* label = dynamic_cast<TControlLabel*>(WindowObjectFromHandle(child)))
      if (IsValidPointer(label->LabelledControl) && label->LabelledControl->HWnd) {
        const RECT mine = RectIn(child, dialog), theirs = RectIn(label->LabelledControl->HWnd, dialog);
        const bool sameBand = mine.top < theirs.bottom && theirs.top < mine.bottom;
        if (sameBand && theirs.left >= mine.left) room = std::min<int>(room, theirs.left - mine.left);
      }
    for (const std::string& line : ShownLines(child, prefix)) {
      if (line.empty()) continue;
      const int need = Extent(child, line).cx;
      if (need > room)
        cut.push_back(line + ": needs " + std::to_string(need) + ", has " + std::to_string(room));
    }
  }
}

inline std::vector<std::string> CutLabels(HWND dialog) {
  std::vector<std::string> cut;
  CollectCut(dialog, cut);
  return cut;
}

}  // namespace label_fit
