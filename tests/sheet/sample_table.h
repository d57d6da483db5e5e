// A table record built in memory the way lvmain builds it: every part of the
// layout used once (fonts, borders, merged area, shapes, page breaks, header
// rows, page setup and defaults), in the A or W form.
#pragma once

#include <string>
#include <vector>

#include "sheet/tasks/records.h"

// Builds one fixed table record whose pointers all lead back into the same object. Member
// initialisers first create the strings and the plain records, then the constructor fills the
// cells, rows, shapes and header and finally hangs them on record. A test passes record on and
// must keep the object alive, with its strings unchanged, for as long as anything reads through
// those pointers.
template <typename C>
struct SampleTable {
  using S = std::basic_string<C>;
  // Converts char by char, which is right for plain ASCII only; a wide C gets one unit per char.
  static S T(const char* ascii) { return S(ascii, ascii + std::char_traits<char>::length(ascii)); }

  S title = T("Sales");
  S face = T("Arial");
  S cellTexts[6] = {T("A"), T("B"), T("C"), T("1"), T(""), T("3")};
  S shapeText = T("Note");
  S imageFile = T("C:\\pic.bmp");
  S headerText = T("Top line");
  double widths[3] = {64, 80.5, 100};
  tblx::FontRecordT<C> fonts[2] = {};
  tblx::BorderRecord borders[2] = {{1, 1, 0x000000FF}, {2, 3, 0x00FF0000}};
  tblx::CellRecordT<C> cells[2][3] = {};
  tblx::CellRecordT<C> blankCells[2] = {};
  tblx::TableRowRecordT<C> rows[3] = {};
  tblx::UnionRecord unions[2] = {{0, 0, 2, 1}, {5, 5, 2, 2}};  // the second has no origin cell
  tblx::LineShapeRecord line = {1, 2, 30, 40, 1, 2, 0x00112233, 1, 0, {}};
  tblx::FrameShapeRecord frame = {5, 6, 70, 80, 2, 1, 0x00010203, 0x00FFFFFF, 1, {}};
  tblx::TextShapeRecordT<C> text = {};
  tblx::ImageShapeRecordT<C> image = {};
  tblx::TableShapeRecord shapes[5] = {};
  tblx::PagebreakRecord vertBreaks[1] = {{2, 0xAAAAAAAA, 1.5}};
  tblx::PagebreakRecord horzBreaks[2] = {{1, 0xAAAAAAAA, 0}, {2, 0xAAAAAAAA, -0.25}};
  tblx::TableHeaderRecordT<C> top = {};
  tblx::TablePageSetup pageSetup = {};
  tblx::TableDefaultsRecord defaults = {};
  tblx::TableRecordT<C> record = {};

  SampleTable() {
    fonts[0] = {face.c_str(), 0xAAAAAAAA, -10.0, 1, 0, 1, 0, 204};
    fonts[1] = {nullptr, 0xAAAAAAAA, 12.0, 0, 1, 0, 1, 0};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) {
        tblx::CellRecordT<C>& cell = cells[r][c];
        // Texts are taken row by row: r = 1, c = 0 gives index 3, the text "1".
        cell = {cellTexts[r * 3 + c].c_str(), -1, 0x00000000, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0};
      }
    cells[0][0].fontIndex = 0;
    cells[0][0].horzAlignment = 2;
    cells[0][0].vertAlignment = 3;
    cells[0][0].flags = 1;
    cells[0][0].angle = 90;
    cells[0][0].typeHint = 1;
    cells[0][1].bottomBorder = 1;
    cells[0][1].fontIndex = 7;  // outside the pool: no font
    cells[1][0].typeHint = 2;
    // This cell uses both pool entries: borders[0] on the left and top, borders[1] on the right
    // and bottom.
    cells[1][0].leftBorder = 0;
    cells[1][0].topBorder = 0;
    cells[1][0].rightBorder = 1;
    cells[1][0].bottomBorder = 1;
    // Replaces the empty text of index 4, so this row holds a null text between two filled ones.
    cells[1][1].text = nullptr;
    for (auto& blank : blankCells) blank = {nullptr, -1, 0, 0, -1, -1, 0, -1, -1, -1, -1, 0, 0};
    blankCells[1].text = cellTexts[4].c_str();  // an empty text, not null

    rows[0] = {20.0, 1, 3, cells[0], 0};
    rows[1] = {18.5, 0, 3, cells[1], 0};
    // The count is 2 because blankCells has two entries, one fewer than columnCount.
    rows[2] = {30.0, 1, 2, blankCells, 0};  // no text at all: absolute height

    text = {10, 11, 120, 40, shapeText.c_str(), 1, 0x00000080, 3, 2, 45, 3, 1, 0x00000000, 0x00EEEEEE, 0, {}};
    image = {0, 0, 32, 32, imageFile.c_str(), 1, 0, {}};
    // The third value goes with the record type behind the pointer: 1 line, 2 frame, 3 text, 4
    // image.
    shapes[0] = {0, 0, 1, &line};
    shapes[1] = {1, 1, 2, &frame};
    shapes[2] = {-1, -1, -1, nullptr};  // as lvmain initialises an unused entry
    shapes[3] = {2, 0, 3, &text};
    shapes[4] = {1, 2, 4, &image};

    top = {headerText.c_str(), 0, 0x000000FF, 0x0000FF00, 2, 2, 1, 0xAAAAAAAA, 24.0, 2, 0xAAAAAAAA, 1.5};
    pageSetup = {1 | 2 | 4 | 8, 1, {0xAA, 0xAA, 0xAA}, 85.0, 1.0, 1.5, 1.0, 2.0, 1, 3};
    // The flags add up to 87, leaving bits 8 and 32 clear.
    defaults = {2 | 4 | 16 | 64 | 1, 1, 0x00102030, 0, 3, -1, 1, 3};

    record.title = title.c_str();
    record.columnCount = 3;
    record.columnWidths = widths;
    record.fixedColumns = 1;
    // The counts are written by hand and must match the arrays above; change both together.
    record.rowCount = 3;
    record.rows = rows;
    record.fixedRows = 1;
    record.unionCount = 2;
    record.unions = unions;
    record.fontCount = 2;
    record.fonts = fonts;
    record.borderCount = 2;
    record.borders = borders;
    record.shapeCount = 5;
    record.shapes = shapes;
    record.vertPagebreakCount = 1;
    record.vertPagebreaks = vertBreaks;
    record.horzPagebreakCount = 2;
    record.horzPagebreaks = horzBreaks;
    record.topHeader = &top;
    record.pageSetup = &pageSetup;
    record.defaults = &defaults;
  }
  // A copy would still point into the strings and arrays of its source.
  SampleTable(const SampleTable&) = delete;
};
