// The exporter for the office suite's Calc. Every task builds or opens one
// hidden Calc document through a CalcSession, with the controllers locked
// while it writes, and ends in Save, which stores the document by the task
// options, adds it as a sheet to another file on request, and closes it or
// leaves it for Finish to show.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "sheet/exporters/calc_session.h"
#include "sheet/exporters/exporter_status.h"
#include "sheet/otk/shapes.h"
#include "sheet/tasks/exporter.h"
#include "sheet/tasks/table.h"

namespace tblx {

class IBaseSubst;
class IFillDocTask;
class ITableTask;
class ITaskOptions;
class IShape;
class ILineShape;
class IFrameShape;
class ITextShape;
class IImageShape;
class IChartTask;
class IFillChartTask;
struct TableDefaults;

// A cell text typed by its hint: the value to write (a number or the text,
// line breaks normalised) and the number format it takes.
struct TypedValue {
  otk::Variant value;
  bool numeric = false;
  bool textFormat = false;   // the suite's text format
  bool twoDecimals = false;  // "0.00"
};
TypedValue TypeValue(const std::wstring& text, int typeHint, bool textIsDefault);

// What ApplyCellFormat sets on a cell when it sets only alignments and
// wrapping: equal ones are set on whole ranges of cells.
// One sheet of a template being filled: its replace descriptor (case
// sensitive, not whole words) serves every search on the sheet; touched
// sheets get tidied when the fill is done.
struct CalcSheetEntry {
  std::wstring name;
  otk::Spreadsheet sheet;
  otk::ReplaceDescriptor descriptor;
  bool touched = false;
};
using CalcSheetIndex = std::map<int, CalcSheetEntry>;

// The background that marks template cells whose filled text may take
// several lines (with wrapping on); the fill lays them out and whitens them.
constexpr int kMultiLineMarkerColor = 0xCC99FF;

struct RangeFormat {
  bool used = false;
  int hori = -1;  // "HoriJustify" to set, -1 none
  int vert = -1;
  bool wrap = false;
  bool operator==(const RangeFormat&) const = default;
};

class OOoCalcExporter : public IExporter {
 public:
  ~OOoCalcExporter() override = default;
  void Start(IStatus* status) override;
  void Finish() override;
  void Check(HWND parent, ITask* task) override;
  void Run(ITask* task) override;
  std::wstring Title() const override;

  void ExportTable(ITableTask& task);
  void FillTemplate(IFillDocTask& task);
  void ExportChart(IChartTask& task);
  void FillChartTemplate(IFillChartTask& task);
  void Save(const ITaskOptions& options);

  // Drawing shapes anchored at a cell of the current sheet; other kinds
  // than line, frame, text and picture are skipped.
  void AddShape(const otk::SheetCell& anchor, const IShape& shape);
  void AddLineShape(const otk::SheetCell& anchor, const ILineShape& line);
  void AddRectangleShape(const otk::SheetCell& anchor, const IFrameShape& frame);
  void AddTextShape(const otk::SheetCell& anchor, const ITextShape& box);
  void AddImageShape(const otk::SheetCell& anchor, const IImageShape& image);
  void AddToDrawPage(const otk::XShape& shape);
  // A picture of the sheet ("#n" or its name) takes the graphic of the
  // file, keeping its place and size; nothing happens when either is missing.
  void PlacePicture(const otk::Spreadsheet& sheet, const std::wstring& pictureName,
                    const std::wstring& imagePath);

  // Cell helpers of the table export, on the current sheet.
  static otk::TableColumn ColumnAt(const otk::XColumnRowRange& range, int index);
  static otk::TableRow RowAt(const otk::XColumnRowRange& range, int index);
  void ApplyTextFormat(const otk::XPropertySet& cell);
  void ApplyTwoDecimalsFormat(const otk::XPropertySet& cell);
  static void ApplyCellFormat(const otk::XPropertySet& cell, const TableDefaults& defaults,
                              const CellFormat& format, bool numeric);
  static void ApplyRowHeightMode(const otk::TableRow& row, int height, int mode);
  // Whether ApplyCellFormat would set anything.
  static bool CellFormatNeeded(const TableDefaults& defaults, const CellFormat& format, bool numeric);
  // The alignments and wrapping ApplyCellFormat would set, when that is all
  // it would set (false otherwise).
  static bool RangeFormatOf(const TableDefaults& defaults, const CellFormat& format, bool numeric,
                            RangeFormat& out);

  // Template fill steps, on the session's document.
  void BuildSheetIndex(CalcSheetIndex& index);
  CalcSheetEntry* FindSheetForTag(const IBaseSubst& tag, CalcSheetIndex& index);
  static otk::SheetCellRange FindText(const otk::ReplaceDescriptor& descriptor,
                                      const otk::Spreadsheet& sheet, const std::wstring& text);
  static void ReplaceText(const otk::ReplaceDescriptor& descriptor, const otk::XReplaceable& range,
                          const std::wstring& text, const std::wstring& replacement);
  static void CopyRange(const otk::Spreadsheet& sheet, const otk::CellRangeAddress& source,
                        const otk::CellRangeAddress& target);
  static void TidySheet(const otk::Spreadsheet& sheet);

  CalcSession* Session() const { return session_.get(); }

 private:
  void SetStatusText(unsigned id);
  void SetStatusPosition(int percent);
  void CheckCancel();
  void MakeSession();
  void DropSession() { session_.reset(); }
  void NewDocument(CalcSession& session, const std::wstring& sheetName);
  void KeepOneSheet(CalcSession& session, const std::wstring& name);
  void OpenTemplate(CalcSession& session, const std::wstring& path, bool hide);
  void LockDocumentControllers(CalcSession& session);

  void ApplyValueFormat(const otk::XPropertySet& cell, const TypedValue& typed);
  void WriteHeaderRow(const otk::Spreadsheet& sheet, int first, int last, int row,
                      const TableDefaults& defaults, const ITableHeader& header);
  void ApplyPageSetup(const TablePageSetup& setup);

  otk::ServiceManager serviceManager_;
  otk::Desktop desktop_;
  std::unique_ptr<CalcSession> session_;
  ExporterStatus status_;
  int textFormatKey_ = -1;
  int twoDecimalsKey_ = -1;
};

// The suite's border line for a task border: swapped colour, widths
// 35/70/88 by the width code (1 otherwise), always solid.
otk::BorderLine BorderLineFromTask(const IBorder& border);
void SetAllBorders(const otk::CellProperties& properties, const otk::BorderLine& line);
void SetBorderSide(const otk::CellProperties& properties, int side, const otk::BorderLine& line);

}  // namespace tblx
