// Members of Excel's automation objects by their DISPIDs (as Excel's type
// library has them), and the kinds of call, for the calls by DISPID of the
// exporters and the spreadsheet policy.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace tblx {

// kFormatVisible is Visible of a fill or line format; kVisible that of the
// application, a workbook, a sheet or a shape.
enum : DISPID {
  kRgb = 0, kEvaluate = 1, kValue = 6, kChart = 7, kSolid = 15, kAxes = 23, kHasMajorGridlines = 24,
  kHasMinorGridlines = 25, kHasLegend = 53, kHasTitle = 54, kSeriesCollection = 68, kChartArea = 80,
  kChartTitle = 81, kAxisTitle = 82, kLegend = 84, kPlotArea = 85, kTickLabels = 91, kBold = 96,
  kColorIndex = 97, kColor = 99, kForeColorOfFill = 101, kItalic = 101, kBeginArrowhead = 102, kShadow = 103,
  kDashStyle = 104, kSize = 104, kStrikethrough = 105, kEndArrowhead = 106, kUnderline = 106,
  kForeColorOfLine = 108, kName = 110, kClear = 111, kTransparency = 111, kFormatVisible = 112,
  kLineWeight = 113, kDelete = 117, kCount = 118, kLineStyle = 119, kWeight = 120, kWidth = 122, kHeight = 123,
  kTop = 126, kLeft = 127, kBorder = 128, kInterior = 129, kOrientation = 134, kHorizontalAlignment = 136,
  kVerticalAlignment = 137, kText = 138, kCaption = 139, kFont = 146, kSelection = 147, kApplication = 148,
  kApplyDataLabels = 151, kDataLabels = 157, kItem = 170, kAdd = 181, kActiveChart = 183, kNumberFormat = 193,
  kRange = 197, kReplace = 226, kSelect = 235, kAddress = 236, kAutoFit = 237, kCells = 238, kColumn = 240,
  kColumns = 241, kColumnWidth = 242, kEntireColumn = 246, kEntireRow = 247, kInsert = 252, kRow = 257,
  kRows = 258, kFormula = 261, kHasFormula = 267, kHidden = 268, kRowHeight = 272, kWrapText = 276,
  kClose = 277, kSaveAs = 284, kSaved = 298, kQuit = 302, kActivate = 304, kDisplayAlerts = 343,
  kScreenUpdating = 382, kVersion = 392, kWindowState = 396, kFind = 398, kSpecialCells = 410,
  kUsedRange = 412, kWindows = 430, kBorders = 435, kSheets = 485, kWorksheets = 494, kCopy = 551,
  kVisible = 558, kMerge = 564, kAreas = 568, kWorkbooks = 572, kCharacters = 603, kPlacement = 617,
  kPrintObject = 618, kFreezePanes = 650, kZoom = 663, kOpen = 682, kPictures = 771, kLine = 817,
  kPageSetup = 998, kLeftMargin = 999, kRightMargin = 1000, kTopMargin = 1001, kBottomMargin = 1002,
  kFitToPagesTall = 1013, kFitToPagesWide = 1014, kPrintTitleColumns = 1023, kPrintTitleRows = 1024,
  kChartObjects = 1060, kCentimetersToPoints = 1086, kNumberFormatLocal = 1097, kEnableEvents = 1212,
  kShapes = 1377, kUnMerge = 1384, kMergeArea = 1385, kChartType = 1400, kSetSourceData = 1413,
  kHPageBreaks = 1418, kVPageBreaks = 1419, kShapeRange = 1528, kFill = 1663, kLockAspectRatio = 1700,
  kAddLine = 1722, kAddShape = 1727, kAddTextbox = 1734, kExportAsFixedFormat = 2493
};

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kMethod = DISPATCH_METHOD;

}  // namespace tblx
