// A filled blank handed to an office program as a table: one cell per
// character column and one row per text line, the text runs and the fields
// as merged areas with their values, frames as cell borders, images as
// picture shapes and page breaks as row breaks. The viewing machine also
// writes its blank as framed text or a page picture through the text
// exchange (commands 50019 and 24334).
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "reports/page_setup.h"
#include "reports/sheet_binding.h"

class TViewingMachine;

// The viewing machine's framed text for the outside balance program.
inline constexpr std::uint16_t cmBalanceText = 50019;

using TExportCell = tblx::CellRecordT<char>;
using TExportFont = tblx::FontRecordT<char>;
using TExportImage = tblx::ImageShapeRecordT<char>;

class TBlankTableBuilder {
public:
    // Cell size in pixels; columns and rows at least 1.
    TBlankTableBuilder(double columnWidth, double rowHeight, int columns, int rows);

    double ColumnWidth, RowHeight;
    int Columns, Rows;
    std::int32_t DefaultFont = -1, BoldFont = -1;

    // Kept for the call; every CR becomes LF.
    const char* StoreText(const std::string& text);
    // A new font record (fonts are not shared).
    std::int32_t AddFont(const LOGFONTA& font);
    void SetTitle(const std::string& title) { table_.title = StoreText(title); }
    void SetPageSetup(const TPageSetup& setup);

    // Nil outside the table.
    TExportCell* Cell(int row, int column);
    void ResetRow(int row);
    // The text (font, angle) into every cell of the area, merged when it
    // spans more than one cell; the area is clipped to the table.
    void FillArea(int column, int row, int columns, int rows, const char* text, std::int32_t font, std::int32_t angle);
    void AddMerge(int column, int row, int columns, int rows);
    // A border line between rows boundary - 1 and boundary over the columns,
    // or between columns boundary - 1 and boundary over the rows; an index
    // is only raised.
    void HorizontalBorder(int boundary, int firstColumn, int lastColumn, std::int32_t border);
    void VerticalBorder(int boundary, int firstRow, int lastRow, std::int32_t border);
    // Borders of a frame at 1-based column x, line y, width w, height h.
    void FrameBorders(int x, int y, int w, int h, std::int32_t border);
    void AddPageBreak(int row);
    void AddImage(int column, int row, std::int32_t width, std::int32_t height, const std::string& file,
                  bool keepProportions);

    // The record for the call, valid while the builder lives.
    const TExportTable& Build();

    std::vector<std::vector<TExportCell>> Cells;
    std::vector<tblx::UnionRecord> Merges;
    std::vector<tblx::PagebreakRecord> PageBreaks;
    std::deque<TExportImage> Images;
    std::vector<tblx::TableShapeRecord> Shapes;
    std::vector<TExportFont> Fonts;
    tblx::TablePageSetup Page{};

private:
    std::deque<std::string> texts_;
    std::vector<double> columnWidths_;
    std::vector<tblx::TableRowRecordT<char>> rows_;
    tblx::BorderRecord borders_[3]{};
    tblx::TableDefaultsRecord defaults_{};
    TExportTable table_{};
};

// The blank of the viewing machine laid into the builder (title, page,
// fonts, text, elements); the cell size is the screen's character cell.
void FillBlankTable(TViewingMachine& viewer, TBlankTableBuilder& builder);

// The export call's result: 0 success, -1 without lvsheet, else lvsheet's code.
int ExportBlank(TViewingMachine& viewer, const std::string& applicationWord, const std::string& options);
// ExportBlank; a result other than 0 and 7 (cancelled) is shown.
int ExportBlankReport(TViewingMachine& viewer, const std::string& applicationWord, const std::string& options);
// 0 "WORD ", 1 "EXCEL ", 2 "OPENOFFICE CALC ", 3 "XML ", 4 "OPENOFFICE WRITER ".
int ExportBlankKind(TViewingMachine& viewer, int kind);
bool ExportBlankFailed(TViewingMachine& viewer, const std::string& applicationWord, const std::string& options);

// Command 50019: the framed text for the outside balance program, when
// [ALTBAL] EnableBalance2 is on; true when written.
bool ExportBalanceText(TViewingMachine& viewer);
bool BalanceTextEnabled();
// Command 24334: text (Windows or DOS code page) or a page picture under a
// chosen name; true when written.
bool SaveAsTextOrPicture(TViewingMachine& viewer);
// The save dialog of 24334 over its filters (descriptions and patterns,
// each followed by a nul); the chosen path, empty when cancelled. Tests put
// their own here.
extern std::string (*ExportFileChooser)(HWND owner, const std::string& initialName, const std::string& filter,
                                        int& filterIndex);
