/*
 * Runs table, template and chart exports in an Excel driven from outside. Start attaches to a
 * running Excel or launches one and silences its alerts and events, Run picks the route by task
 * kind, and Finish puts the saved settings back and releases the references. In between, the chart
 * routes prepare a workbook, fill it and end in SaveOutput. They share the application, workbook,
 * sheet and window references, so Start has to succeed before Run, and currentSheet_ has to be
 * reset whenever the workbook changes.
 */
#include "sheet/exporters/excel_exporter.h"

#include <comdef.h>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/chart.h"
#include "sheet/tasks/chart_subst.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/status.h"
#include "sheet/tasks/table.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/task_options.h"

namespace tblx {

namespace {

const CLSID kExcelClsid = {0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum : unsigned {
  kTitleText = 1001, kSearchingText = 1002, kStartingText = 1003, kPreparingText = 1004,
  kColumnLimitText = 1018, kChartSheetText = 1021, kDataSheetText = 1022, kTemplateDataText = 1023
};

constexpr int32_t kMinimised = -4140, kMaximised = -4137;

// The running Excel, or null.
DispatchRef RunningExcel() {
  // GetActiveObject hands out an IUnknown; it is released after the query, so only the dispatch
  // reference, adopted without another count, survives. Each failure on the way gives an empty
  // reference, which callers take as no running Excel.
  IUnknown* unknown = nullptr;
  if (FAILED(GetActiveObject(kExcelClsid, nullptr, &unknown)) || !unknown) return DispatchRef();
  IDispatch* dispatch = nullptr;
  HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  return SUCCEEDED(hr) ? DispatchRef::Adopt(dispatch) : DispatchRef();
}

// A new Excel, running.
DispatchRef StartExcel() {
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(kExcelClsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (FAILED(hr)) throw _com_error(hr);
  // The server has to be in the running state before its dispatch interface is used. The first
  // reference is released before the error check, so a failure does not leak it.
  hr = OleRun(unknown);
  IDispatch* dispatch = nullptr;
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr)) throw _com_error(hr);
  return DispatchRef::Adopt(dispatch);
}

VARIANT_BOOL ReadBool(IDispatch* object, DISPID id) { return ExcelGetAs(object, id, VT_BOOL).boolVal; }

void PutBool(IDispatch* object, DISPID id, bool value) { ExcelPut(object, id, otk::VBool(value)); }

// Each restoring put is tried on its own.
template <typename Put>
void TryPut(Put put) {
  // Swallows only COM errors; other exceptions still pass through to the caller.
  try {
    put();
  } catch (const _com_error&) {
  }
}

// A directory does not count as a file, so SaveOutput would not try to open one as a workbook.
bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

ExcelExporter::~ExcelExporter() { ReleaseAll(); }

// Lets go from the innermost object outwards, the application last. Resetting currentSheet_ makes
// the next SelectSheet fetch its references anew instead of trusting the old index.
void ExcelExporter::ReleaseAll() {
  searchRange_.Reset();
  cells_.Reset();
  window_.Reset();
  worksheet_.Reset();
  workbook_.Reset();
  application_.Reset();
  currentSheet_ = -1;
}

std::wstring ExcelExporter::Title() const { return LoadResourceText(kTitleText); }

// Reads the leading number of the version text, so "16.0" gives 16. Any failure gives -1, which
// Check treats as having no column limit and PrepareWorkbook as older than 15.
int ExcelExporter::ExcelVersion() {
  try {
    DispatchRef excel = RunningExcel();
    if (!excel) excel = StartExcel();
    Variant version = ExcelCall(excel.get(), kVersion, kGet);
    if (version.vt != VT_BSTR || !version.bstrVal) return -1;
    return _wtoi(version.bstrVal);
  } catch (...) {
    return -1;
  }
}

void ExcelExporter::ProgressText(unsigned id) {
  if (status_) status_->SetText(LoadResourceText(id));
}

void ExcelExporter::ProgressPosition(int percent) {
  if (status_) status_->SetPosition(percent);
}

void ExcelExporter::ProgressCheck() {
  if (status_) status_->CheckCancel();
}

void ExcelExporter::Start(IStatus* status) {
  status_ = status;
  // Clears status_ on every way out, exceptions included, because the caller's status object is
  // held only for the length of this call. Run uses the same guard.
  struct Drop {
    IStatus*& held;
    ~Drop() { held = nullptr; }
  } drop{status_};
  ProgressText(kSearchingText);
  application_.Reset();
  // SaveOutput quits Excel only when this is true, so an instance the user already had open is
  // left running.
  startedByExporter_ = false;
  application_ = RunningExcel();
  if (!application_) {
    ProgressText(kStartingText);
    application_ = StartExcel();
    startedByExporter_ = true;
  }
  ProgressText(kPreparingText);
  // Both settings are read before they are switched off, since RestoreApplication writes these
  // values back. Screen updating is not saved; it is simply turned on again at the end.
  savedDisplayAlerts_ = ReadBool(application_.get(), kDisplayAlerts);
  savedEnableEvents_ = ReadBool(application_.get(), kEnableEvents);
  PutBool(application_.get(), kDisplayAlerts, false);
  PutBool(application_.get(), kEnableEvents, false);
  PutBool(application_.get(), kScreenUpdating, false);
}

// Does nothing once the application reference is gone, as after a quit in SaveOutput. Each put
// stands alone, so one that Excel refuses does not keep the others from being restored. The window
// state is put back only when Excel is to be shown.
void ExcelExporter::RestoreApplication(bool show) {
  if (!application_) return;
  IDispatch* app = application_.get();
  TryPut([&] { PutBool(app, kScreenUpdating, true); });
  TryPut([&] { PutBool(app, kVisible, show); });
  TryPut([&] { ExcelPut(app, kEnableEvents, otk::VBool(savedEnableEvents_ != VARIANT_FALSE)); });
  TryPut([&] { ExcelPut(app, kDisplayAlerts, otk::VBool(savedDisplayAlerts_ != VARIANT_FALSE)); });
  if (show) TryPut([&] { ExcelPut(app, kWindowState, otk::VI4(savedApplicationState_)); });
}

// Copes with what SaveOutput has already closed: the workbook and window are touched only while
// their references are held. The application is made visible first, then the workbook is activated
// in it.
void ExcelExporter::Finish() {
  RestoreApplication(true);
  if (workbook_) TryPut([&] { ExcelCall(workbook_.get(), kActivate, kMethod); });
  if (window_) TryPut([&] { ExcelPut(window_.get(), kWindowState, otk::VI4(savedWindowState_)); });
  ReleaseAll();
}

void ExcelExporter::Check(HWND parent, ITask* task) {
  if (!task || task->Kind() != kTaskTable) return;
  const int columns = static_cast<ITableTask*>(task)->Table()->ColumnCount();
  // Tested before the version, because asking for the version may start Excel. 255 columns pass;
  // 256 are refused in versions 8 to 11, with a message box first and then the exception.
  if (columns <= 255) return;
  const int version = ExcelVersion();
  if (version < 8 || version > 11) return;
  std::wstring text = LoadResourceText(kColumnLimitText);
  // Only the first placeholder is replaced, and a text without one is shown as it is.
  size_t at = text.find(L"%N%");
  if (at != std::wstring::npos) text.replace(at, 3, std::to_wstring(columns));
  MessageBoxW(parent, text.c_str(), Title().c_str(), MB_ICONWARNING);
  throw export_error(kResultTaskNotSupported, "Out of Excel limit");
}

void ExcelExporter::Run(ITask* task) {
  struct Drop {
    IStatus*& held;
    ~Drop() { held = nullptr; }
  } drop{status_};
  status_ = task->Status();
  switch (task->Kind()) {
    case kTaskTable: return WriteTable(static_cast<ITableTask*>(task));
    case kTaskFillDoc: return FillTemplate(static_cast<IFillDocTask*>(task));
    case kTaskChart: return ExportChart(static_cast<IChartTask*>(task));
    case kTaskFillChart: return FillChartTemplate(static_cast<IFillChartTask*>(task));
    default: throw export_error(kResultTaskNotSupported, "Task not supported by Excel");
  }
}

// Creates the workbook from the given Add argument, selects its first sheet and records the window
// states that Finish restores. Cancelling is checked between the slow steps, so it can leave by
// exception with the workbook already open.
void ExcelExporter::PrepareWorkbook(const Variant& templateArg) {
  ProgressCheck();
  const int version = ExcelVersion();
  IDispatch* app = application_.get();
  // Has to be read before either version branch changes the state, or Finish would restore the
  // exporter's own setting.
  savedApplicationState_ = ExcelGetInt(app, kWindowState);
  // Before version 15 Excel is minimised and then made visible ahead of the workbook. From 15 on
  // its state is left alone until the workbook window exists, and it is maximised at the end.
  if (version < 15) {
    ExcelPut(app, kWindowState, otk::VI4(kMinimised));
    PutBool(app, kVisible, true);
  }
  ProgressCheck();
  DispatchRef books = ExcelGetObject(app, kWorkbooks);
  workbook_ = ExcelCallObject(books.get(), kAdd, {templateArg});
  // The cached index still refers to the previous workbook; with a 1 left here, the SelectSheet
  // below would return at once and keep the old sheet.
  currentSheet_ = -1;
  ProgressCheck();
  SelectSheet(1);
  ProgressCheck();
  DispatchRef windows = ExcelGetObject(workbook_.get(), kWindows);
  window_ = ExcelGetObject(windows.get(), kItem, {otk::VI4(1)});
  savedWindowState_ = ExcelGetInt(window_.get(), kWindowState);
  if (version >= 15) ExcelPut(app, kWindowState, otk::VI4(kMaximised));
}

void ExcelExporter::PrepareNewWorkbook() {
  PrepareWorkbook(otk::VI4(-4167));
  columnWidthDivisor_ = rowHeightDivisor_ = 4.0 / 3.0;
}

void ExcelExporter::PrepareTemplateWorkbook(const std::wstring& templatePath) {
  PrepareWorkbook(otk::VStr(templatePath));
}

// Sheet numbers start at 1. An index out of range returns false and leaves the current sheet
// selected; success replaces the sheet and its cells together, so the two always belong to one
// another.
bool ExcelExporter::SelectSheet(int index) {
  if (index == currentSheet_) return true;
  DispatchRef sheets = ExcelGetObject(workbook_.get(), kWorksheets);
  if (index < 1 || ExcelGetInt(sheets.get(), kCount) < index) return false;
  worksheet_ = ExcelGetObject(sheets.get(), kItem, {otk::VI4(index)});
  cells_ = ExcelGetObject(worksheet_.get(), kCells);
  currentSheet_ = index;
  return true;
}

// Without options or a path nothing is saved and the workbook stays open. In add mode the current
// sheet is first copied into the target workbook, which then takes the place of workbook_, so that
// the saving and closing below serve both modes.
void ExcelExporter::SaveOutput(ITaskOptions* options) {
  if (!options) return;
  const std::wstring path = options->GetOutputPath();
  if (path.empty()) return;
  if (options->GetAdd()) {
    const std::wstring sheetName = options->GetAddValue();
    // Renamed before the copy so that the copy carries the name; if Excel refuses it, the sheet
    // keeps its old one.
    if (!sheetName.empty()) TryPut([&] { ExcelPut(worksheet_.get(), kName, otk::VStr(sheetName)); });
    DispatchRef books = ExcelGetObject(application_.get(), kWorkbooks);
    const bool existing = IsFile(path);
    DispatchRef target = existing ? ExcelCallObject(books.get(), kOpen, {otk::VStr(path)})
                                  : ExcelCallObject(books.get(), kAdd, {VMissing()});
    DispatchRef targetSheets = ExcelGetObject(target.get(), kWorksheets);
    DispatchRef anchor;
    if (!existing) {
      // Deletes from the end so that the remaining numbers stay valid: with three sheets, 3 and
      // then 2 go, and sheet 1 is left as the anchor.
      for (int n = ExcelGetInt(targetSheets.get(), kCount); n > 1; --n)
        ExcelCall(ExcelGetObject(targetSheets.get(), kItem, {otk::VI4(n)}).get(), kDelete, kMethod);
      anchor = ExcelGetObject(targetSheets.get(), kItem, {otk::VI4(1)});
    } else {
      anchor = ExcelGetObject(targetSheets.get(), kItem, {otk::VI4(ExcelGetInt(targetSheets.get(), kCount))});
    }
    // The first argument is Before and the second After, so the copy lands behind the anchor, the
    // last sheet of the target.
    ExcelCall(worksheet_.get(), kCopy, kMethod, {VMissing(), otk::VObj(anchor.get())});
    // The blank sheet can go only now, because a workbook must keep at least one sheet.
    if (!existing) ExcelCall(anchor.get(), kDelete, kMethod);
    // References into the old workbook are dropped before it is closed unsaved. With window_
    // empty, Finish leaves the target's window state alone.
    cells_.Reset();
    window_.Reset();
    worksheet_.Reset();
    currentSheet_ = -1;
    ExcelCall(workbook_.get(), kClose, kMethod, {otk::VBool(false), VMissing(), VMissing()});
    workbook_ = target;
    if (!options->GetClose()) ExcelCall(workbook_.get(), kActivate, kMethod);
  }
  SaveWorkbook(workbook_, path);
  if (options->GetClose()) {
    ExcelCall(workbook_.get(), kClose, kMethod, {otk::VBool(false), VMissing(), VMissing()});
    workbook_.Reset();
    window_.Reset();
    cells_.Reset();
    // The settings go back, with Excel hidden, while the application can still be reached.
    // Clearing the reference after the quit makes the later RestoreApplication in Finish return at
    // once.
    if (startedByExporter_) {
      RestoreApplication(false);
      ExcelCall(application_.get(), kQuit, kMethod);
      application_.Reset();
    }
  }
}

// Adds the sheet directly after worksheet_, which itself stays the current one. Several calls
// therefore put the newest sheet nearest to it. A name Excel refuses, such as a duplicate or one
// over 31 characters, leaves the default name.
DispatchRef ExcelExporter::AddDataSheet(const std::wstring& name) {
  DispatchRef sheets = ExcelGetObject(workbook_.get(), kWorksheets);
  DispatchRef sheet = ExcelCallObject(sheets.get(), kAdd, {VMissing(), otk::VObj(worksheet_.get())});
  if (!name.empty()) TryPut([&] { ExcelPut(sheet.get(), kName, otk::VStr(name)); });
  return sheet;
}

// A tag such as "#2" picks the second chart of the current sheet; a number that does not parse or
// lies outside 1 to the count finds nothing. Other tags must equal the chart object's name
// exactly, case included, and the first match wins. An empty reference means no chart.
DispatchRef ExcelExporter::FindTemplateChart(const std::wstring& tag) {
  DispatchRef objects = ExcelCallObject(worksheet_.get(), kChartObjects, {VMissing()});
  const int count = ExcelGetInt(objects.get(), kCount);
  if (!tag.empty() && tag[0] == L'#') {
    int n = 0;
    if (!ParseIntLenient(tag.substr(1), n) || n < 1 || n > count) return DispatchRef();
    return ExcelGetObject(ExcelGetObject(objects.get(), kItem, {otk::VI4(n)}).get(), kChart);
  }
  for (int i = 1; i <= count; ++i) {
    DispatchRef object = ExcelGetObject(objects.get(), kItem, {otk::VI4(i)});
    Variant name = ExcelCall(object.get(), kName, kGet);
    if (name.vt == VT_BSTR && name.bstrVal && tag == std::wstring(name.bstrVal, SysStringLen(name.bstrVal)))
      return ExcelGetObject(object.get(), kChart);
  }
  return DispatchRef();
}

void ExcelExporter::ExportChart(IChartTask* task) {
  PrepareNewWorkbook();
  DispatchRef chartSheet = worksheet_;
  ExcelPut(chartSheet.get(), kName, otk::VStr(LoadResourceText(kChartSheetText)));
  DispatchRef objects = ExcelCallObject(chartSheet.get(), kChartObjects, {VMissing()});
  DispatchRef object = ExcelCallObject(objects.get(), kAdd, {otk::VR8(10.0), otk::VR8(10.0), otk::VR8(600.0), otk::VR8(400.0)});
  DispatchRef chart = ExcelGetObject(object.get(), kChart);
  IChart* description = task->Chart();
  DispatchRef dataSheet;
  // Without values there is no data sheet, and ApplyChart receives an empty reference for it.
  if (description->Values()) dataSheet = AddDataSheet(LoadResourceText(kDataSheetText));
  ApplyChart(*description, dataSheet, chart);
  // Adding the data sheet made that one active, so the chart sheet is selected again before
  // saving.
  ExcelCall(chartSheet.get(), kSelect, kMethod, {VMissing()});
  SaveOutput(task->Options());
}

void ExcelExporter::FillChartTemplate(IFillChartTask* task) {
  PrepareTemplateWorkbook(task->TemplatePath());
  ProgressText(kFillingText);
  IChartSubstSet* substitutions = task->ChartSubstSet();
  for (int i = 0; substitutions && i < substitutions->Count(); ++i) {
    IChartSubst* substitution = substitutions->Item(i);
    if (!substitution) continue;
    DispatchRef chart = FindTemplateChart(substitution->Tag());
    // A tag without a chart, or an entry without values, is skipped before a data sheet is added,
    // so no empty sheets are left behind.
    if (!chart || !substitution->Values()) continue;
    Variant name = ExcelCall(chart.get(), kName, kGet);
    std::wstring chartName = name.vt == VT_BSTR && name.bstrVal ? std::wstring(name.bstrVal) : std::wstring();
    DispatchRef dataSheet = AddDataSheet(LoadResourceText(kTemplateDataText) + chartName);
    FillChartData(*substitution->Values(), dataSheet, chart);
  }
  ExcelCall(worksheet_.get(), kSelect, kMethod, {VMissing()});
  SaveOutput(task->Options());
}

std::unique_ptr<IExporter> MakeExcelExporter() { return std::make_unique<ExcelExporter>(); }

}  // namespace tblx
