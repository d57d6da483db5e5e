// The print script LVPRINT.TXT (code page 1251) as the print program reads
// it: the page settings, the texts at their columns and lines, frames and
// page breaks. Every number and text is bounds-checked; the first fault
// ends the reading with its line number and reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPrintText {
    int Column = 1;
    int Line = 1;
    std::string Text;
    bool Bold = false;
};

// Width + 1 columns from Column, Height lines from Line.
struct TPrintFrame {
    int Column = 1;
    int Line = 1;
    int Width = 0;
    int Height = 0;
    int LineWidth = 1;
};

struct TPrintScript {
    std::string Description;
    bool Landscape = false;
    double Margins[4] = {0, 0, 0, 0};  // left, top, right, bottom in centimetres
    double Scale = 1;
    std::vector<TPrintText> Texts;
    std::vector<TPrintFrame> Frames;
    std::vector<int> PageBreaks;  // a new page starts at each of these lines
};

// Bounds of what the reader takes.
constexpr int kMostColumn = 1000;
constexpr int kMostLine = 10000;
constexpr std::size_t kMostScriptBytes = 8u << 20;
constexpr std::size_t kMostStatements = 200000;
// The edge cells of all frames together (a frame is drawn by its edges): a
// few hundred page-sized frames, never hours of drawing.
constexpr std::size_t kMostFrameEdgeCells = 20000000;

struct TPrintScriptError {
    int Line = 0;  // 0: the file as a whole
    std::string Reason;  // Russian, UTF-8
};

// False with the error when the text is not a print script.
bool ReadPrintScript(const std::string& text, TPrintScript& script, TPrintScriptError& error);
