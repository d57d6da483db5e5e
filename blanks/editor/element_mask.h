// The element mask of one text line: which screen columns positioned
// elements cover. Text flows around elements, so a covered cell holds no
// character of the line; text indexes and screen columns (both from 1) are
// converted through the mask.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blanks/model/blank_element.h"

class TTextLine;

using TElementList = std::vector<std::unique_ptr<TBlankElement>>;

class TElementMask {
public:
    static constexpr int Columns = 254;   // columns 1..254 carry a mark
    static constexpr std::uint8_t Covered = 0xFF;

    TElementMask() { Cells.fill(0); Cells[0] = Columns; }
    // The cells of line that the elements cover.
    TElementMask(const TElementList& elements, int line);

    bool IsCovered(int column) const { return column >= 1 && column <= Columns && Cells[column] == Covered; }
    // The screen column of the k-th character (k from 1): the k-th free cell.
    int TextIndexToColumn(int index) const;
    // How many free cells columns 1..column hold.
    int ColumnToTextIndex(int column) const;
    // The screen column just past the text of that length.
    int EndColumn(int length) const { return TextIndexToColumn(length + 1); }

    // Byte 0 is the length (254); byte c the mark of column c.
    std::array<std::uint8_t, 256> Cells;
};

// The line as it looks on the screen: a blank for every covered cell, so
// that each character stands at its screen column. A covered run right
// after the last character is filled too, runs further right are not.
void InsertCoveredBlanks(TTextLine& line, const TElementMask& mask);

// The text with the fill character inserted at each covered column (from
// the left; at the end where the text is shorter): its characters move
// towards their screen columns. Exports mark or blank the covered cells so.
std::string SpreadOverMask(std::string text, const TElementMask& mask, char fill);
