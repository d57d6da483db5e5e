// Recognising the tables and frames of a DOS blank: the text's box-drawing
// characters (code page 866) become horizontal and vertical lines, runs
// that continue each other are joined and closed rectangles found. Single
// and double strokes are scanned in two passes; the result with fewer
// objects wins (rectangles with the lines left over, or the lines alone).
//
// Coordinates are doubled: the character in column c, row r (from 0) has
// its centre at x = 2c + 1, y = 2r + 1; even values are cell borders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One line. Along the line run X1 to X2; Y1 (= Y2) is the fixed
// coordinate: the row of a horizontal line, the column of a vertical one.
struct TGraphLine {
    std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    std::int32_t Style = 1;  // 1 single, 2 double
    void SetEnd(std::int32_t value) { X2 = value; }
};

struct TGraphRectangle {
    std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // corner, right side, bottom side
    std::int32_t Style = 1;
    // Index ranges of the sides' chains in the line lists at the search.
    std::int32_t Left[2] = {}, Top[2] = {}, Right[2] = {}, Bottom[2] = {};
};

// A list whose freed entries leave empty slots until it is packed.
class TGraphLineList {
public:
    std::vector<std::optional<TGraphLine>> Items;

    int Count() const { return static_cast<int>(Items.size()); }
    void Clear() { Items.clear(); }
    void FreeAt(int index) { Items[static_cast<std::size_t>(index)].reset(); }
    void Pack();
    void Sort();
    bool Crawl(std::int32_t& position, std::int32_t fixed, int& index, int style) const;
    bool IsConnected(std::int32_t start, std::int32_t fixed, int& last, int& first, int style, std::int32_t target) const;
    void Merge(int style);
};

// The box code of a code page 866 character: bit 0 left single, 1 left
// double, 2 up single, 3 up double, 4 right single, 5 right double, 6 down
// single, 7 down double; 0 for any other character.
std::uint8_t BoxCode(unsigned char c);

class TGraph {
public:
    TGraphLineList HLines;
    TGraphLineList VLines;  // stored with X and Y exchanged (see TGraphLine)
    std::vector<TGraphRectangle> Rects;

    // Scans the lines (code page 866) in both passes.
    void Load(const std::vector<std::string>& lines);
    void Analyze();
    int ObjectCount() const { return HLines.Count() + VLines.Count() + static_cast<int>(Rects.size()); }

private:
    const std::vector<std::string>* lines_ = nullptr;
    std::uint8_t left_ = 1, up_ = 4, right_ = 16, down_ = 64;

    void ScanLines(int style);
    void ScanAll();
    void SortAndMerge();
    void FindRectangleAt(std::int32_t x, std::int32_t y);
    void FindRectangles();
};
