// The stand-in's own picture of its workbooks: sheets of cells with their
// values and formats, column widths and row heights. LibreOffice sees a
// workbook only when it is saved: the whole model goes to the helper in one
// request, which builds the document there and stores it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lvexcel {

// Excel's grid.
constexpr int32_t kMaxRows = 65536;
constexpr int32_t kMaxColumns = 256;
// Longest text a cell takes.
constexpr size_t kMaxCellText = 32767;
// Widest column in characters, highest row in points.
constexpr double kMaxColumnWidth = 255.0;
constexpr double kMaxRowHeight = 409.0;
constexpr double kStandardRowHeight = 12.75;
constexpr double kStandardColumnWidth = 8.43;
// The largest place or size Excel gives a shape, in points.
constexpr double kMaxChartPoints = 169056;

// A rectangle of cells, 1-based and inclusive.
struct CellRect {
  int32_t top = 1, left = 1, bottom = 1, right = 1;
  int64_t size() const { return int64_t{bottom - top + 1} * (right - left + 1); }
  bool Holds(int32_t row, int32_t column) const {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
};

// Formatting properties a cell takes, keyed as the helper knows them.
enum class Prop : uint16_t {
  kNumberFormat = 1, kHorizontal, kVertical, kOrientation, kWrap,
  kFontName, kFontSize, kFontBold, kFontItalic, kFontUnderline, kFontStrike, kFontColor,
  kInteriorColor,
  // Borders: kBorderBase + side * 3 + {0 style, 1 weight, 2 colour}; sides
  // 0 left, 1 top, 2 bottom, 3 right (Excel's indexes 7 to 10 less 7).
  kBorderBase = 32,
  kMergeGroup = 64,
};

struct PropValue {
  bool isText = false;
  double number = 0;
  std::wstring text;
  uint64_t stamp = 0;  // later puts win over earlier ones
};

// A formula keeps its text beside its result; a result that is an error
// leaves the kind empty with Excel's error number (2007 #DIV/0! ...).
struct CellValue {
  enum Kind : uint8_t { kEmpty, kNumber, kText, kBool } kind = kEmpty;
  double number = 0;
  std::wstring text;
  std::wstring formula;
  int32_t error = 0;
};

struct Cell {
  CellValue value;
  std::map<Prop, PropValue> props;
};

// A put over many cells at once is kept as one layer, not cell by cell.
struct Layer {
  CellRect rect;
  Prop prop;
  PropValue value;
};

// A chart object embedded in a sheet: where it sits (points), what it draws
// and the cells it draws from (a sheet of the same workbook).
struct ChartAxis {
  bool majorGrid = false, minorGrid = false, hasTitle = false;
  std::wstring title;
};

struct Chart {
  std::wstring name;
  double left = 0, top = 0, width = 0, height = 0;
  int32_t type = 51;  // clustered columns, Excel's default
  std::wstring sourceSheet;  // empty: no data bound
  CellRect source;
  bool hasTitle = false, hasLegend = true;
  std::wstring title;
  int32_t dataLabels = 0;  // 0 none, else Excel's label type
  ChartAxis axes[3][2];    // by type 1 to 3 and group 1 to 2
};

// A drawing shape: a line from (left, top) to (right, bottom), or a
// rectangle, text box or picture at (left, top) of width and height (points).
struct Shape {
  enum Kind : uint8_t { kLine = 1, kRectangle = 2, kTextBox = 3, kPicture = 4 } kind = kRectangle;
  double left = 0, top = 0, width = 0, height = 0;  // a line: end = left + width, top + height
  bool lineVisible = true;
  int32_t dashStyle = 1;
  double lineWeight = 0.75;
  int32_t lineColor = 0;
  bool beginArrow = false, endArrow = false;
  bool filled = true;
  int32_t fillColor = 0xFFFFFF;
  std::wstring text;
  int32_t orientation = 1;  // text boxes: 1 across, 2 upward, 3 downward
  int32_t horizontal = -4131, vertical = -4160;
  int32_t textColor = 0;
  double fontSize = 10;
  std::wstring picture;  // a picture's file
  bool lockAspect = false;
  // What Excel keeps of a picture beside its place.
  std::wstring name;
  int32_t placement = 2;  // 1 move and size, 2 move, 3 free floating
  bool shadow = false, visible = true, printObject = true;
  std::wstring formula;
  // The image of a picture read from a file, until it has a file of its own.
  std::string pictureData;
};

struct PageSetup {
  bool touched = false;
  int32_t orientation = 1;  // 1 portrait, 2 landscape
  int32_t zoom = 100;       // 0: fit to pages
  double margins[4] = {-1, -1, -1, -1};  // left, top, right, bottom in points; -1 not set
  int32_t fitWide = 1, fitTall = 1;
  std::wstring titleColumns, titleRows;  // "$B:$C", "$1:$2"; empty: none
};

struct Sheet {
  std::wstring name;
  std::map<std::pair<int32_t, int32_t>, Cell> cells;  // (row, column)
  std::vector<Layer> layers;
  std::map<int32_t, double> columnWidths;  // characters
  std::map<int32_t, double> rowHeights;    // points
  std::vector<CellRect> merges;
  int32_t frozenRows = 0, frozenColumns = 0;
  CellRect selection;
  std::vector<std::shared_ptr<Chart>> charts;
  int32_t chartsMade = 0;  // names "Chart 1", "Chart 2", ...
  std::vector<std::shared_ptr<Shape>> shapes;
  int32_t picturesMade = 0;  // names "Picture 1", "Picture 2", ...
  std::vector<int32_t> rowBreaks, columnBreaks;  // a new page starts at that row or column
  PageSetup pageSetup;

  // Where a cell's top-left corner lies, in points from the sheet's corner.
  double LeftOf(int32_t column) const;
  double TopOf(int32_t row) const;

  // The property in force at a cell: its own or the latest layer's.
  const PropValue* Effective(int32_t row, int32_t column, Prop prop) const;
  double ColumnWidth(int32_t column) const;
  double RowHeight(int32_t row) const;
};

struct Workbook {
  std::vector<std::shared_ptr<Sheet>> sheets;
  std::wstring path;  // where it was opened or last saved
  std::shared_ptr<Sheet> activeSheet;
  int32_t windowState = -4143;
  bool closed = false;
  bool readOnly = false;
  bool saved = false;  // no change since it was opened or saved
};

// The stamp of the next put.
uint64_t NextStamp();

// Width in points of a column of the given width in characters: 7 pixels
// a character plus 5 pixels of margin, at 3/4 of a point a pixel; 0 stays 0.
// Monotone, so a search over character widths converges on any point width.
double PointsOfColumnWidth(double characters);
// Excel keeps column widths in 1/256 of a character.
double RoundedColumnWidth(double characters);

// Chart types of the suite's families; 0 for a type not known.
enum class ChartFamily { kUnknown, kBar, kPie, kScatter, kArea, kDoughnut, kLine, kRadar };
ChartFamily FamilyOf(int32_t excelType);
bool IsThreeD(int32_t excelType);

// Sheet names Excel takes: 1 to 31 characters, none of : \ / ? * [ ].
bool AcceptableSheetName(const std::wstring& name);

}  // namespace lvexcel
