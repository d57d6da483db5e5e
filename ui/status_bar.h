// The status bar of the main window and of the document frames: a row of
// sunken panes whose texts are asked for at every paint.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A pane: its text and a width code whose low 16 bits are the least width
// in average character widths (the pane grows to its text, cut at the end
// of the bar) and whose high bits are flags.
struct TStatusPane {
    std::string Text;
    std::uint32_t WidthCode = 0;
};
enum : std::uint32_t {
    spFillRest = 0x10000,  // the pane takes what is left of the bar
    spAtRight = 0x20000,   // stands at the right end; the first such pane rightmost
};

inline constexpr const char* kStatusBarClass = "LvStatusBar";
using TStatusPaneSource = std::function<std::vector<TStatusPane>()>;

HWND CreateStatusBar(HWND parent, TStatusPaneSource panes);
int StatusBarHeight(HWND statusBar);
// The pane rectangles the bar draws for these panes in a bar of that width
// (panes too narrow to show a character are left out: empty rectangles).
std::vector<RECT> StatusPaneRects(HWND statusBar, const std::vector<TStatusPane>& panes);
