// A small universal editor for the tests: a window of text lines drawn
// with one font, measured from that font's metrics.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/universal_editor.h"
#include "ui/window.h"

class TextLinesEditor : public TWindow, public IUniversalEditor {
 public:
  TextLinesEditor(TWindowBase* parent, std::vector<std::string> lines, int height = 40)
      : TWindow(parent, nullptr), Lines(std::move(lines)) {
    Style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL;
    X = 0;
    Y = 0;
    W = 300;
    H = height;
    TextFont = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, TextFont);
    GetTextMetricsA(screen, &Metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    LineSpacing = Metrics.tmHeight + TextLineGap;
    // Must follow GetTextMetricsA, since it copies the column width and text height out of
    // Metrics.
    MetricsChanged();
  }
  ~TextLinesEditor() override { DeleteObject(TextFont); }

  std::vector<std::string> Lines;
  HFONT TextFont = nullptr;
  int Prepared = 0, ScrollerUpdates = 0;

  HWND EditorWindow() override { return HWnd; }
  DWORD EditorStyle() override { return Style; }
  void SetEditorStyle(DWORD style) override {
    Style = style;
    if (HWnd) SetWindowLongA(HWnd, GWL_STYLE, LONG(style));
  }
  int32_t LineCount() override { return int32_t(Lines.size()); }
  void DrawLine(HDC dc, int32_t line) override {
    const POINT at = TextPosToPixels(*this, 0, line);
    HGDIOBJ old = SelectObject(dc, TextFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const std::string& text = Lines[size_t(line - 1)];
    TextOutA(dc, at.x, at.y, text.c_str(), int(text.size()));
    SelectObject(dc, old);
  }
  void PreparePaint(TEditorPaintRecord&) override { ++Prepared; }
  void MetricsChanged() override {
    ColumnWidth = Metrics.tmAveCharWidth;
    TextHeight = Metrics.tmHeight;
  }
  void UpdatePageScroller() override { ++ScrollerUpdates; }
  std::string LineText(int32_t line) override { return Lines[size_t(line - 1)]; }
  void TrimLineEnd(int32_t line, bool) override {
    std::string& text = Lines[size_t(line - 1)];
    // For "ab  " the last other character is at 1, so 2 characters stay. A line of spaces only
    // gives npos, and npos + 1 wraps to 0, which empties it.
    text.erase(text.find_last_not_of(' ') + 1);
  }
};
