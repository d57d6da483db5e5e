// The Calc exporter's life cycle, its common saving step and the table
// export: defaults on the whole range, columns, single-cell borders, header
// and footer rows, values typed by their hints, page breaks and page setup.
#include "sheet/exporters/calc_exporter.h"

#include <algorithm>

#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/office_helpers.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/temp_clipboard.h"

namespace tblx {
namespace {

// Ids of the status and title texts used only here; they go to SetStatusText or LoadResourceText
// as they are, so they must agree with the string table.
enum TextId : unsigned {
  kCalcTitleText = 1013,
  kCalcStartingText = 1014,
  kCalcPreparingText = 1015,
  kPageSetupText = 1020,
};

// The index is the side number that IBorder lookups use: 0 left, 1 top, 2 right, 3 bottom.
// SetBorderSide and the Border(2) and Border(3) calls in ExportTable depend on this order.
const wchar_t* const kBorderProperties[4] = {L"LeftBorder", L"TopBorder", L"RightBorder",
                                             L"BottomBorder"};

// Text cells get the suite's text format; 256 is its number-format type.
constexpr short kTextFormatType = 256;

// Rows whose values go to the suite in one data array.
constexpr int kRowBand = 64;

// The colours a cell's own colours are compared with: black text and a
// white background where the table gives none.
uint32_t DefaultTextColor(const TableDefaults& defaults) {
  return defaults.textColorSet ? static_cast<uint32_t>(defaults.textColor) : 0;
}
uint32_t DefaultBackColor(const TableDefaults& defaults) {
  // White is the same value with red and blue swapped, so it can be compared before ColorRefToRgb
  // is applied.
  return defaults.backColorSet ? static_cast<uint32_t>(defaults.backColor) : 0x00FFFFFFu;
}

int ColumnWidthHmm(double pixels) { return otk::PixelsToHmm(pixels + 2); }

// A border is a structure rather than a plain value, so it is first made as an object by the
// service manager the properties came from, and that object is then assigned.
void SetBorderLine(const otk::XPropertySet& properties, const wchar_t* name,
                   const otk::BorderLine& line) {
  otk::DispatchRef made = otk::MakeBorderLineStruct(properties.getServiceManager(), line);
  otk::SetObjectProperty(properties, name, made.get());
}

// Stores the text as a string, without letting the suite read a number into it. The caller's text
// is const, so a copy is made, but only when there is a tab or carriage return to normalise.
void WriteText(const otk::SheetCell& cell, const std::wstring& text) {
  if (HasTabOrCr(text)) {
    std::wstring normalized = text;
    NormalizeLineBreaks(normalized);
    cell.setString(normalized);
  } else {
    cell.setString(text);
  }
}

}  // namespace

otk::BorderLine BorderLineFromTask(const IBorder& border) {
  otk::BorderLine line;
  line.Color = static_cast<int>(otk::ColorRefToRgb(border.Color()));
  line.OuterLineWidth = static_cast<short>(otk::BorderLineWidth(border.Width()));
  return line;
}

void SetAllBorders(const otk::CellProperties& properties, const otk::BorderLine& line) {
  for (const wchar_t* name : kBorderProperties) SetBorderLine(properties, name, line);
}

void SetBorderSide(const otk::CellProperties& properties, int side, const otk::BorderLine& line) {
  // A side outside 0 to 3 is ignored, which keeps the array index in range.
  if (side >= 0 && side < 4) SetBorderLine(properties, kBorderProperties[side], line);
}

// --- life cycle ---------------------------------------------------------------

void OOoCalcExporter::Start(IStatus* status) {
  ExporterStatus::Lease lease(status_, status);
  SetStatusText(kCalcStartingText);
  serviceManager_.Create();
  desktop_.Create(serviceManager_);
  CheckCancel();
}

void OOoCalcExporter::Finish() {
  // The two try blocks are separate so that a failure while showing the document still lets the
  // references go. Errors end here and do not reach the caller.
  try {
    if (session_) session_->FlushView(true, false);
  } catch (...) {
  }
  try {
    // Released in the reverse of the order in which they were obtained: the session uses the
    // desktop, and the desktop came from the service manager.
    session_.reset();
    desktop_ = {};
    serviceManager_.Reset();
  } catch (...) {
  }
}

// Accepts whatever it is given; a kind of task that Calc cannot do is reported only by Run.
void OOoCalcExporter::Check(HWND, ITask*) {}

// Kind decides the static_cast, so a task must report the kind of the interface it implements;
// nothing checks the cast. The task must not be null, since its status is read first.
void OOoCalcExporter::Run(ITask* task) {
  ExporterStatus::Lease lease(status_, task->Status());
  switch (task->Kind()) {
    case kTaskTable:
      ExportTable(*static_cast<ITableTask*>(task));
      break;
    case kTaskFillDoc:
      FillTemplate(*static_cast<IFillDocTask*>(task));
      break;
    case kTaskChart:
      ExportChart(*static_cast<IChartTask*>(task));
      break;
    case kTaskFillChart:
      FillChartTemplate(*static_cast<IFillChartTask*>(task));
      break;
    default:
      throw export_error(kResultTaskNotSupported, "Task not supported by OpenOffice Calc");
  }
}

std::wstring OOoCalcExporter::Title() const { return LoadResourceText(kCalcTitleText); }

void OOoCalcExporter::SetStatusText(unsigned id) { status_.SetText(id); }
void OOoCalcExporter::SetStatusPosition(int percent) { status_.SetPosition(percent); }
void OOoCalcExporter::CheckCancel() { status_.CheckCancel(); }

// --- documents ----------------------------------------------------------------

void OOoCalcExporter::MakeSession() {
  session_ = NewCalcSession(serviceManager_);
  // Number format keys belong to one document, so a new session forgets them; -1 means not looked
  // up yet. Keeping the old keys would give cells of the next document unrelated formats.
  textFormatKey_ = twoDecimalsKey_ = -1;
}

void OOoCalcExporter::LockDocumentControllers(CalcSession& session) {
  CheckCancel();
  session.LockControllers();
  CheckCancel();
}

void OOoCalcExporter::NewDocument(CalcSession& session, const std::wstring& sheetName) {
  session.CreateDocument(desktop_, OpenHidden);
  CheckCancel();
  KeepOneSheet(session, sheetName);
  session.SelectSheet(0, true);
  session.LockControllers();
  CheckCancel();
}

void OOoCalcExporter::KeepOneSheet(CalcSession& session, const std::wstring& name) {
  // Leaves exactly one sheet with the given name. A document without sheets gets a new one;
  // otherwise sheets are removed from the front until one is left, so with three sheets the third
  // survives and is renamed.
  if (!session.Sheets().IsValid() || session.SheetCount() <= 0) {
    session.InsertSheet(name, 0);
    return;
  }
  while (session.SheetCount() >= 2) session.RemoveFirstSheet();
  session.RenameFirstSheet(name);
}

void OOoCalcExporter::OpenTemplate(CalcSession& session, const std::wstring& path, bool hide) {
  unsigned flags = hide ? OpenHidden : 0;
  // The extension picks the template flag; hide only adds OpenHidden. FillChartTemplate passes
  // false when it has nothing to fill, so such a template opens without that flag.
  if (ExtensionInList(path, L".ots|.xlt|")) flags |= OpenAsTemplate;
  session.OpenDocument(desktop_, path, flags);
  if (!session.SelectSheet(0, false)) throw export_error(kResultFailed, "export failed");
  LockDocumentControllers(session);
}

void OOoCalcExporter::Save(const ITaskOptions& options) {
  const std::wstring output = options.GetOutputPath();
  // Without an output path nothing is stored, and the session stays open for Finish.
  if (output.empty()) return;
  const bool close = options.GetClose();
  // Adding to another file takes two documents in turn: the built one is stored to a temporary
  // file and closed, then the output is opened or created and a sheet in it is linked to that
  // temporary file.
  if (options.GetAdd()) {
    std::wstring sheetName = options.GetAddValue();
    // Read before the session is dropped: the link below must name the sheet as it is called in
    // the temporary file, while sheetName is its name in the output. An empty sheetName falls back
    // to this one.
    const std::wstring builtName = session_->SheetAt(0).getName();
    session_->FlushView(false, true);
    TempFile temp;
    const std::wstring tempPath = temp.Create();
    session_->StoreWithFilter(tempPath, L"");
    session_->CloseDocument();
    DropSession();
    if (sheetName.empty()) sheetName = builtName;
    MakeSession();
    // An existing file is opened and gets the sheet after its last one: with three sheets the new
    // index is 3. When the path is no existing file, a new document is created and its single
    // sheet is used, so last is 0.
    DWORD attributes = GetFileAttributesW(output.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      session_->OpenDocument(desktop_, output, OpenHidden | OpenInDefaultFrame);
      session_->InsertSheet(sheetName, session_->SheetCount());
    } else {
      session_->CreateDocument(desktop_, OpenHidden);
      KeepOneSheet(*session_, sheetName);
    }
    const int last = session_->SheetCount() - 1;
    otk::Spreadsheet target = session_->SheetAt(last);
    // The temporary file must still exist here, which is why temp is declared in this block and
    // not in a smaller one.
    target.link(otk::PathToFileURL(tempPath), builtName, L"", L"");
    target.setLinkMode();
    if (!close) session_->SelectSheet(last, true);
  }
  // Both ways meet here: session_ is now either the document as built or the output with the sheet
  // added.
  session_->FlushView(false, close);
  session_->StoreByExtension(output);
  if (close) {
    session_->CloseDocument();
    // With the session gone, Finish has no document left to show.
    DropSession();
  }
}

// --- cells --------------------------------------------------------------------

otk::TableColumn OOoCalcExporter::ColumnAt(const otk::XColumnRowRange& range, int index) {
  return otk::TableColumn(range.getColumns().getByIndex(index).get(), range.getServiceManager());
}

otk::TableRow OOoCalcExporter::RowAt(const otk::XColumnRowRange& range, int index) {
  return otk::TableRow(range.getRows().getByIndex(index).get(), range.getServiceManager());
}

void OOoCalcExporter::ApplyTextFormat(const otk::XPropertySet& cell) {
  // Looked up once per document and then reused, since each lookup is a call into the suite. It
  // needs a session, so MakeSession must have run.
  if (textFormatKey_ < 0) textFormatKey_ = session_->StandardFormatKey(kTextFormatType);
  otk::SetIntProperty(cell, L"NumberFormat", textFormatKey_);
}

void OOoCalcExporter::ApplyTwoDecimalsFormat(const otk::XPropertySet& cell) {
  if (twoDecimalsKey_ < 0) twoDecimalsKey_ = session_->TwoDecimalsFormatKey();
  // A lookup that still gives -1 ends the export, so that -1 is never written as a format key.
  if (twoDecimalsKey_ == -1) throw export_error(kResultFailed, "export failed");
  otk::SetIntProperty(cell, L"NumberFormat", twoDecimalsKey_);
}

void OOoCalcExporter::ApplyCellFormat(const otk::XPropertySet& cell, const TableDefaults& defaults,
                                      const CellFormat& format, bool numeric) {
  // Only differences from the table's defaults are written, because ExportTable has already put
  // the defaults on the whole range. CellFormatNeeded and RangeFormatOf repeat these conditions
  // and must change together with them.
  if (format.horzAlignment != defaults.horzAlignment) SetHoriJustify(cell, format.horzAlignment);
  if (format.vertAlignment != defaults.vertAlignment) SetVertJustify(cell, format.vertAlignment);
  // RotateAngle is in hundredths of a degree and turns the opposite way to the table's angle: 90
  // becomes 36000 - 9000 = 27000. A rotated cell is not wrapped, and neither is a number or a cell
  // with flag bit 1 set.
  if (format.angle != 0)
    otk::SetIntProperty(cell, L"RotateAngle", 36000 - format.angle * 100);
  else if (!numeric && !(format.flags & 1))
    otk::SetBoolProperty(cell, L"IsTextWrapped", true);
  const uint32_t defaultText = DefaultTextColor(defaults);
  const uint32_t defaultBack = DefaultBackColor(defaults);
  if (format.textColor != defaultText)
    otk::SetIntProperty(cell, L"CharColor", static_cast<int>(otk::ColorRefToRgb(format.textColor)));
  if (format.backColor != defaultBack)
    otk::SetIntProperty(cell, L"CellBackColor",
                        static_cast<int>(otk::ColorRefToRgb(format.backColor)));
}

bool OOoCalcExporter::CellFormatNeeded(const TableDefaults& defaults, const CellFormat& format,
                                       bool numeric) {
  const uint32_t defaultText = DefaultTextColor(defaults);
  const uint32_t defaultBack = DefaultBackColor(defaults);
  // True when at least one branch of ApplyCellFormat would act. A condition missing here would
  // leave the cell unformatted, because ExportTable skips the cell when this is false.
  return format.horzAlignment != defaults.horzAlignment ||
         format.vertAlignment != defaults.vertAlignment || format.angle != 0 ||
         (!numeric && !(format.flags & 1)) || format.textColor != defaultText ||
         format.backColor != defaultBack;
}

bool OOoCalcExporter::RangeFormatOf(const TableDefaults& defaults, const CellFormat& format,
                                    bool numeric, RangeFormat& out) {
  const uint32_t defaultText = DefaultTextColor(defaults);
  const uint32_t defaultBack = DefaultBackColor(defaults);
  // RangeFormat has no place for rotation or colours, so such a cell is refused before out is
  // touched; out.used stays false and the caller formats the cell by itself.
  if (format.angle != 0 || format.textColor != defaultText || format.backColor != defaultBack)
    return false;
  // Alignments outside 1 to 3 become 0, so that -1 is free to mean "leave the default". With a
  // default of 1, a cell with 2 gives 2, a cell with 0 gives 0 and a cell with 1 gives -1.
  auto code = [](int alignment) { return alignment >= 1 && alignment <= 3 ? alignment : 0; };
  out.used = true;
  out.hori = format.horzAlignment != defaults.horzAlignment ? code(format.horzAlignment) : -1;
  out.vert = format.vertAlignment != defaults.vertAlignment ? code(format.vertAlignment) : -1;
  out.wrap = !numeric && !(format.flags & 1);
  return true;
}

void OOoCalcExporter::ApplyRowHeightMode(const otk::TableRow& row, int height, int mode) {
  // Modes other than 0 and 1 leave the row at the height set before the call.
  if (mode == 0) {
    otk::SetBoolProperty(row, L"OptimalHeight", true);
  } else if (mode == 1) {
    otk::SetBoolProperty(row, L"OptimalHeight", true);
    // Mode 1 makes the height a minimum: the optimal height is switched on, then read back. With a
    // height of 1000, an optimal 800 is raised to 1000, while 1400 stays.
    if (otk::GetIntProperty(row, L"Height") < height) otk::SetIntProperty(row, L"Height", height);
  }
}

TypedValue TypeValue(const std::wstring& text, int typeHint, bool textIsDefault) {
  TypedValue typed;
  int integer = 0;
  double real = 0;
  auto asText = [&] {
    std::wstring written = text;
    if (HasTabOrCr(written)) NormalizeLineBreaks(written);
    typed.value = otk::VStr(written);
  };
  switch (typeHint) {
    case 1:
      // When text is the table's default, ExportTable has already put the text format on the whole
      // range, so the cell needs none of its own.
      typed.textFormat = !textIsDefault;
      asText();
      break;
    case 2:
      // A text that is no number after all is kept as text instead of failing the export; hint 3
      // does the same.
      if (ParseIntLenient(text, integer)) {
        // Integers are written as doubles too, the numeric type a data array takes; only
        // twoDecimals tells the two kinds apart later.
        typed.value = otk::VR8(integer);
        typed.numeric = true;
      } else {
        asText();
      }
      break;
    case 3:
      if (ParseDoubleLenient(text, real)) {
        typed.value = otk::VR8(real);
        typed.numeric = typed.twoDecimals = true;
      } else {
        asText();
      }
      break;
    case 0:
      // Without a hint the order matters: the integer is tried before the real number, so that a
      // whole number is not shown with two decimals. Digits that both parsers refuse reach the
      // IsAllDigits branch.
      if (ParseIntGuarded(text, integer)) {
        typed.value = otk::VR8(integer);
        typed.numeric = true;
      } else if (ParseDoubleGuarded(text, real)) {
        typed.value = otk::VR8(real);
        typed.numeric = typed.twoDecimals = true;
      } else if (IsAllDigits(text)) {
        // An account number or a code: kept as the text it is.
        typed.textFormat = true;
        typed.value = otk::VStr(text);
      } else {
        asText();
      }
      break;
    default:
      asText();
      break;
  }
  return typed;
}

void OOoCalcExporter::ApplyValueFormat(const otk::XPropertySet& cell, const TypedValue& typed) {
  if (typed.textFormat) ApplyTextFormat(cell);
  if (typed.twoDecimals) ApplyTwoDecimalsFormat(cell);
}

void OOoCalcExporter::WriteHeaderRow(const otk::Spreadsheet& sheet, int first, int last, int row,
                                     const TableDefaults& defaults, const ITableHeader& header) {
  // Writes the merged row of a header or a footer. The caller makes sure there is at least one
  // column, and header.Format() must not be null.
  const int height = otk::PixelsToHmm(header.Height());
  otk::TableRow sheetRow = RowAt(sheet, row);
  otk::SetIntProperty(sheetRow, L"Height", height);
  otk::SheetCellRange(sheet.getCellRangeByPosition(first, row, last, row)).merge();
  otk::SheetCell cell(sheet.getCellByPosition(first, row));
  if (!header.Text().empty()) {
    // Skipped when the hint is 1, because the whole range then has the text format already.
    if (defaults.typeHint != 1) ApplyTextFormat(cell);
    WriteText(cell, header.Text());
  }
  ApplyCellFormat(cell, defaults, *header.Format(), false);
  // Fonts are compared by address: the same object as the default font is already on the range.
  if (header.Font() && header.Font() != defaults.font) ApplyFont(*header.Font(), cell);
  ApplyRowHeightMode(sheetRow, height, header.HeightMode());
  // The indent is added last, to the height the row has after its mode was applied. A row that
  // grew from 1000 to 1400 with an indent of 200 ends at 1600; added earlier, the optimal height
  // could swallow it.
  const int extra = otk::PixelsToHmm(header.Indent());
  if (extra > 0)
    otk::SetIntProperty(sheetRow, L"Height", otk::GetIntProperty(sheetRow, L"Height") + extra);
}

void OOoCalcExporter::ApplyPageSetup(const TablePageSetup& setup) {
  SetStatusText(kPageSetupText);
  otk::TablePageStyle style = session_->PageStyle(L"Default");
  // A document without this page style keeps its own page settings, and the export goes on.
  if (!style.IsValid()) return;
  if (setup.flags & 1) {
    otk::SetBoolProperty(style, L"IsLandscape", setup.landscape != 0);
    // IsLandscape does not turn the paper itself, so the sides are exchanged here: 21000 by 29700
    // becomes 29700 by 21000. A page that is already wider than high is left alone, or it would be
    // turned back.
    if (setup.landscape) {
      int width = otk::GetIntProperty(style, L"Width");
      int height = otk::GetIntProperty(style, L"Height");
      if (height > width) {
        otk::SetIntProperty(style, L"Width", height);
        otk::SetIntProperty(style, L"Height", width);
      }
    }
  }
  // The scale is cut to a whole number, not rounded.
  if (setup.flags & 2)
    otk::SetShortProperty(style, L"PageScale", static_cast<short>(static_cast<int>(setup.scale)));
  if (setup.flags & 4) {
    otk::SetIntProperty(style, L"LeftMargin", otk::CentimetresToHmm(setup.leftMargin));
    otk::SetIntProperty(style, L"TopMargin", otk::CentimetresToHmm(setup.topMargin));
    otk::SetIntProperty(style, L"RightMargin", otk::CentimetresToHmm(setup.rightMargin));
    otk::SetIntProperty(style, L"BottomMargin", otk::CentimetresToHmm(setup.bottomMargin));
  }
  if (setup.flags & 8) {
    otk::SetShortProperty(style, L"ScaleToPagesX", static_cast<short>(setup.pagesAcross));
    otk::SetShortProperty(style, L"ScaleToPagesY", static_cast<short>(setup.pagesDown));
  }
}

// --- the table ----------------------------------------------------------------

void OOoCalcExporter::ExportTable(ITableTask& task) {
  // The order is defaults on the whole range first, then columns, borders, rows, shapes and
  // breaks. Each later step writes only what differs, so moving the defaults down would overwrite
  // the cells' own formats.
  SetStatusText(kCalcPreparingText);
  const ITable& table = *task.Table();
  MakeSession();
  NewDocument(*session_, table.Title());

  const ITableHeader* header = table.TopHeader();
  const ITableHeader* footer = table.BottomHeader();
  // H shifts table rows to sheet rows: table row r is sheet row H + r. Borders, merges, shape
  // anchors and row breaks all have to add it.
  const int H = header ? 1 : 0;
  // The header is frozen together with the fixed rows: 2 fixed rows under a header freeze 3. With
  // no fixed rows the header is not frozen either.
  const int frozenRows = table.FixedRows() > 0 ? table.FixedRows() + H : 0;
  if (table.FixedColumns() > 0 || frozenRows > 0) session_->FreezeAt(table.FixedColumns(), frozenRows);

  const int C = table.ColumnCount();
  const int R = table.RowCount();
  // Index of the last used row. Ten rows with header and footer give 10 + 1 + 1 - 1 = 11: header
  // 0, data 1 to 10, footer 11. An empty table without both gives -1, which the test below turns
  // away.
  const int L = R + H + (footer ? 1 : 0) - 1;
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) throw export_error(kResultFailed, "export failed");

  TableDefaults defaults;
  ReadTableDefaults(defaults, table);
  const bool textIsDefault = defaults.typeHint == 1;
  if (C > 0 && L >= 0) {
    otk::CellRange all = sheet.getCellRangeByPosition(0, 0, C - 1, L);
    if (defaults.textColorSet && defaults.textColor != 0)
      otk::SetIntProperty(all, L"CharColor", static_cast<int>(otk::ColorRefToRgb(defaults.textColor)));
    if (defaults.backColorSet && static_cast<uint32_t>(defaults.backColor) != 0x00FFFFFFu)
      otk::SetIntProperty(all, L"CellBackColor",
                          static_cast<int>(otk::ColorRefToRgb(defaults.backColor)));
    if (defaults.horzAlignment != 0) SetHoriJustify(all, defaults.horzAlignment);
    if (defaults.vertAlignment != 0) SetVertJustify(all, defaults.vertAlignment);
    if (textIsDefault) ApplyTextFormat(all);
    if (defaults.font) ApplyFont(*defaults.font, all);
    if (defaults.border) {
      otk::BorderLine line = BorderLineFromTask(*defaults.border);
      // The default border belongs to the data rows only; a header or footer row has to be left
      // out of the range, and with no data rows there is nothing to frame.
      if (!header && !footer)
        SetAllBorders(all, line);
      else if (R > 0)
        SetAllBorders(sheet.getCellRangeByPosition(0, H, C - 1, H + R - 1), line);
    }
  }

  SetStatusText(kColumnsText);
  for (int i = 0; i < C; ++i) {
    otk::TableColumn column = ColumnAt(sheet, i);
    const int width = ColumnWidthHmm(table.ColumnWidth(i));
    if (width == 0)
      otk::SetBoolProperty(column, L"IsVisible", false);
    else
      otk::SetIntProperty(column, L"Width", width);
    SetStatusPosition((i + 1) * 100 / C);
  }

  SetStatusText(kBordersText);
  const otk::BorderLine emptyLine;
  for (int r = 0; r < R; ++r) {
    SetStatusPosition((r + 1) * 100 / R);
    for (int c = 0; c < C; ++c) {
      const ICell* cell = table.Cell(c, r);
      if (!cell) continue;
      std::unique_ptr<otk::SheetCell> sheetCell;
      // Fetches the sheet cell at the first side that needs it, so a cell whose borders all match
      // the default costs no call into the suite.
      auto target = [&]() -> const otk::SheetCell& {
        if (!sheetCell) sheetCell = std::make_unique<otk::SheetCell>(sheet.getCellByPosition(c, H + r));
        return *sheetCell;
      };
      for (int side = 0; side < 4; ++side) {
        const IBorder* border = cell->Border(side);
        // A side without a border must be cleared where the default drew one, hence the empty
        // line. A border that is the same object as the default is already there and is skipped.
        if (!border && defaults.border)
          SetBorderSide(target(), side, emptyLine);
        else if (border && border != defaults.border)
          SetBorderSide(target(), side, BorderLineFromTask(*border));
      }
      if (cell->IsUnited()) {
        // Calc hides the borders of covered cells: the merged area's outer
        // edge at the table's right and bottom is drawn by the neighbour.
        if (c == C - 1 && cell->Border(2)) {
          otk::SheetCell right(sheet.getCellByPosition(c + 1, H + r));
          SetBorderLine(right, L"LeftBorder", BorderLineFromTask(*cell->Border(2)));
        }
        if (r == R - 1 && cell->Border(3)) {
          // This is the footer's row when there is one, otherwise the first row under the table.
          otk::SheetCell below(sheet.getCellByPosition(c, H + r + 1));
          SetBorderLine(below, L"TopBorder", BorderLineFromTask(*cell->Border(3)));
        }
      }
    }
  }

  SetStatusText(kRowsText);
  otk::TableRows rows = sheet.getRows();
  if (header && C > 0) {
    // The header text starts after the fixed columns: with 2 fixed of 5 it is merged over columns
    // 2 to 4. When all columns are fixed it starts at 0, so the range is never empty.
    const int first = table.FixedColumns() < C ? table.FixedColumns() : 0;
    WriteHeaderRow(sheet, first, C - 1, 0, defaults, *header);
  }
  // Values go to the suite a band of rows at a time through the range's
  // data array (strings stay text, numbers values, absent cells empty: the
  // same cells as written one by one); merges, formats and fonts go cell by
  // cell, and the rows take their height mode once their values are in.
  for (int bandStart = 0; bandStart < R; bandStart += kRowBand) {
    // The last band may be shorter: 130 rows give 0 to 63, 64 to 127 and 128 to 129.
    const int bandEnd = std::min(R, bandStart + kRowBand);
    // The array must have exactly the shape of the range it is written to, so it is sized to this
    // band and a cell without text keeps an empty entry.
    otk::DataArray values(static_cast<size_t>(bandEnd - bandStart), std::vector<otk::Variant>(C));
    std::vector<otk::TableRow> bandRows;
    std::vector<RangeFormat> rangeFormats(static_cast<size_t>(bandEnd - bandStart) * C);
    bool anyValue = false;
    for (int r = bandStart; r < bandEnd; ++r) {
      const int S = H + r;
      SetStatusPosition((r + 1) * 100 / R);
      bandRows.push_back(otk::TableRow(rows.getByIndex(S).get(), sheet.getServiceManager()));
      otk::SetIntProperty(bandRows.back(), L"Height", otk::PixelsToHmm(table.RowHeight(r)));
      for (int c = 0; c < C; ++c) {
        const ICell* cell = table.Cell(c, r);
        // Cells covered by a merge are skipped; their area is merged when its origin cell is
        // reached.
        if (!cell || cell->IsUnited()) continue;
        if (cell->IsUnionOrigin()) {
          int columns = 1, spanRows = 1;
          // The spans count the origin itself, hence the - 1: 2 columns and 3 rows from column 1,
          // row 4 merge columns 1 to 2 and rows 4 to 6.
          if (cell->GetUnion(&columns, &spanRows) && columns >= 1 && spanRows >= 1)
            otk::SheetCellRange(sheet.getCellRangeByPosition(c, S, c + columns - 1, S + spanRows - 1))
                .merge();
        }
        TypedValue typed;
        if (!cell->Text().empty()) {
          typed = TypeValue(cell->Text(), cell->TypeHint(), textIsDefault);
          values[r - bandStart][c] = typed.value;
          anyValue = true;
        }
        const bool ownFont = cell->Font() && cell->Font() != defaults.font;
        // A plain cell needs no number format or font of its own. It is then either finished, or
        // left in rangeFormats for the column runs below; other cells are formatted here at once.
        const bool plainCell = !typed.textFormat && !typed.twoDecimals && !ownFont;
        if (plainCell && !CellFormatNeeded(defaults, *cell->Format(), typed.numeric)) continue;
        if (plainCell && RangeFormatOf(defaults, *cell->Format(), typed.numeric,
                                       rangeFormats[(r - bandStart) * C + c]))
          continue;
        otk::SheetCell sheetCell(sheet.getCellByPosition(c, S));
        ApplyValueFormat(sheetCell, typed);
        ApplyCellFormat(sheetCell, defaults, *cell->Format(), typed.numeric);
        if (ownFont) ApplyFont(*cell->Font(), sheetCell);
      }
    }
    if (anyValue && C > 0)
      otk::SheetCellRange(sheet.getCellRangeByPosition(0, H + bandStart, C - 1, H + bandEnd - 1))
          .setDataArray(values);
    // Cells whose formats are only alignments and wrapping: one range per
    // run of equal formats down a column.
    for (int c = 0; c < C; ++c) {
      // Equal neighbours form one run, and r jumps past its end. Entries never filled in are equal
      // too, so they form runs that are passed over. A run stops at the band's end even if the
      // next band continues it.
      for (int r = bandStart; r < bandEnd;) {
        const RangeFormat& format = rangeFormats[(r - bandStart) * C + c];
        int last = r;
        while (last + 1 < bandEnd && rangeFormats[(last + 1 - bandStart) * C + c] == format) ++last;
        if (format.used) {
          otk::CellRange range = sheet.getCellRangeByPosition(c, H + r, c, H + last);
          if (format.hori >= 0) SetHoriJustify(range, format.hori);
          if (format.vert >= 0) SetVertJustify(range, format.vert);
          if (format.wrap) otk::SetBoolProperty(range, L"IsTextWrapped", true);
        }
        r = last + 1;
      }
    }
    for (int r = bandStart; r < bandEnd; ++r)
      ApplyRowHeightMode(bandRows[r - bandStart], otk::PixelsToHmm(table.RowHeight(r)),
                         table.RowHeightMode(r));
  }
  if (footer && C > 0) {
    const int first = table.FixedColumns() < C ? table.FixedColumns() : 0;
    WriteHeaderRow(sheet, first, C - 1, L, defaults, *footer);
  }

  const int shapeCount = table.ShapeCount();
  if (shapeCount > 0) {
    SetStatusText(kShapesText);
    for (int i = 0; i < shapeCount; ++i) {
      SetStatusPosition((i + 1) * 100 / shapeCount);
      // Shape fills in the column and then the row of the anchor; the row counts table rows, so H
      // is added.
      int anchor[2] = {0, 0};
      const IShape* shape = table.Shape(i, anchor);
      // An anchor outside the sheet has no cell to place the shape at.
      if (!shape || anchor[0] < 0 || anchor[1] < 0) continue;
      otk::SheetCell cell(sheet.getCellByPosition(anchor[0], anchor[1] + H));
      if (cell.IsValid()) AddShape(cell, *shape);
    }
  }

  const int columnBreaks = table.VertPagebreakCount();
  const int rowBreaks = table.HorzPagebreakCount();
  if (columnBreaks > 0 || rowBreaks > 0) {
    SetStatusText(kBreaksText);
    for (int i = 0; i < columnBreaks; ++i)
      ColumnAt(sheet, table.VertPagebreak(i)->Position()).setIsStartOfNewPage();
    // Break positions count table rows and need the shift by H; column positions need none.
    for (int i = 0; i < rowBreaks; ++i)
      RowAt(sheet, table.HorzPagebreak(i)->Position() + H).setIsStartOfNewPage();
  }

  const TablePageSetup* setup = table.PageSetup();
  if (setup && setup->flags != 0) ApplyPageSetup(*setup);

  // Comes last because Save may close the document and drop the session.
  Save(*task.Options());
}

}  // namespace tblx
