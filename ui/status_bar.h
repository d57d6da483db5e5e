// The status bar of the main window and of the document frames: a row of
// sunken panes whose texts are asked for at every paint.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A pane: its text (or bitmap name) and a width code whose low 16 bits are the least width
// in average character widths (the pane grows to its text, cut at the end
// of the bar) and whose high bits are flags.
struct TStatusPane {
    std::string Text;
    std::uint32_t WidthCode = 0;
};
enum : std::uint32_t {
    spFillRest = 0x10000,  // the pane takes what is left of the bar
    spAtRight = 0x20000,   // stands at the right end; the first such pane rightmost
    spBitmap = 0x400000,   // the text names a bitmap resource of the program, drawn instead
};

inline constexpr const char* kStatusBarClass = "LvStatusBar";
using TStatusPaneSource = std::function<std::vector<TStatusPane>()>;

// A bar whose parent holds an MDI client lies in the frame; any other
// draws a black line along its top and is 4 pixels higher.
HWND CreateStatusBar(HWND parent, TStatusPaneSource panes);
bool StatusBarInFrame(HWND statusBar);
// The status font's text height + 4 (+ 4 more outside a frame), at least 16.
int StatusBarHeight(HWND statusBar);
// The pane rectangles the bar draws for these panes in a bar of that width
// (panes too narrow to show a character are left out: empty rectangles).
std::vector<RECT> StatusPaneRects(HWND statusBar, const std::vector<TStatusPane>& panes);
