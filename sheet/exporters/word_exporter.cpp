// The Word exporter's life cycle, documents, saving and the two chart tasks.
#include "sheet/exporters/word_exporter.h"

#include <comdef.h>
#include <oleidl.h>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/exporters/word_calls.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/chart_subst.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/task_options.h"

namespace tblx {

namespace {

const CLSID kWordClsid = {0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum : unsigned {
  kWordSearchingText = 1009, kWordStartingText = 1010, kWordPreparingText = 1011, kWordTitleText = 1012
};

// Invoked by number, so SaveDocument passes it straight to ExcelCall and skips the lookup by name.
constexpr DISPID kWordExportAsFixedFormat = 552;

constexpr int32_t kNoAlerts = 0, kMinimized = 2, kDoNotSave = 0, kEmbeddedObject = 1;
constexpr int32_t kOpenDocumentText = 23, kPdf = 17;
// 15 cm by 9 cm in points.
constexpr float kChartWidth = 425.19684f, kChartHeight = 255.11811f;

// Every restoring step is tried on its own.
template <typename Step>
void TryStep(Step step) {
  // Swallows whatever the step throws, so that one refused property does not keep the following
  // steps from running.
  try {
    step();
  } catch (...) {
  }
}

// The embedded chart leaves in-place editing through the object its OLE
// format answers.
void Deactivate(const DispatchRef& ole) {
  DispatchRef object = WordGetObject(ole.get(), L"Object");
  IOleInPlaceObject* inPlace = nullptr;
  HRESULT hr = object.get()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
  if (FAILED(hr)) throw _com_error(hr);
  // The result is checked only after Release, so the interface is let go even when deactivation
  // fails.
  hr = inPlace->InPlaceDeactivate();
  inPlace->Release();
  if (FAILED(hr)) throw _com_error(hr);
}

DispatchRef SheetAt(const DispatchRef& sheets, int index) {
  return ExcelGetObject(sheets.get(), kItem, {otk::VI4(index)});
}

}  // namespace

WordExporter::~WordExporter() { ReleaseAll(); }

// Lets the references go from the inside out: window, document, application. Resetting them closes
// nothing by itself; closing and quitting are SaveAndClose's work.
void WordExporter::ReleaseAll() {
  window_.Reset();
  document_.Reset();
  application_.Reset();
}

std::wstring WordExporter::Title() const { return LoadResourceText(kWordTitleText); }

void WordExporter::Check(HWND, ITask*) {}

// Tries a running Word first and creates one only if that yields no IDispatch. startedHere_
// records the second case, and SaveAndClose reads it to decide whether to quit Word. The current
// alert level is saved before it is changed.
void WordExporter::Start(IStatus* status) {
  ExporterStatus::Lease lease(status_, status);
  status_.SetText(kWordSearchingText);
  application_.Reset();
  IUnknown* unknown = nullptr;
  // Fails in the ordinary case that no Word is running; that is no error here and leads to the
  // start below.
  if (SUCCEEDED(GetActiveObject(kWordClsid, nullptr, &unknown))) {
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
      application_ = DispatchRef::Adopt(dispatch);
    // QueryInterface took a reference of its own, now held by application_, so the one from
    // GetActiveObject is given back whether or not the query succeeded.
    unknown->Release();
  }
  if (!application_) {
    status_.SetText(kWordStartingText);
    ThrowIfFailed(CoCreateInstance(kWordClsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    // OleRun brings the server into its running state before IDispatch is asked for. The result
    // travels past the Release, so unknown is freed on failure too, and only then is it thrown.
    HRESULT hr = OleRun(unknown);
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    unknown->Release();
    ThrowIfFailed(hr);
    application_ = DispatchRef::Adopt(dispatch);
    startedHere_ = true;
  }
  status_.SetText(kWordPreparingText);
  IDispatch* app = application_.get();
  // Must be read before the next line overwrites it, since RestoreApplication writes this value
  // back.
  savedAlerts_ = WordGetInt(app, L"DisplayAlerts");
  WordPut(app, L"DisplayAlerts", otk::VI4(kNoAlerts));
  WordPut(app, L"ScreenUpdating", otk::VBool(false));
  WordPut(app, L"Visible", otk::VBool(true));
}

// Brings back the alert level saved by Start; ScreenUpdating and Visible have no saved value and
// are simply set to true. Both Finish and SaveAndClose call it, and it does nothing once
// application_ has been reset.
void WordExporter::RestoreApplication() {
  if (!application_) return;
  IDispatch* app = application_.get();
  TryStep([&] { WordPut(app, L"ScreenUpdating", otk::VBool(true)); });
  TryStep([&] { WordPut(app, L"Visible", otk::VBool(true)); });
  TryStep([&] { WordPut(app, L"DisplayAlerts", otk::VI4(savedAlerts_)); });
}

// Copes with whatever the run left behind. After SaveAndClose closed the document, window_ and
// document_ are null and their steps are skipped; after it quit Word, application_ is null as
// well. The references go last because the steps before need them.
void WordExporter::Finish() {
  RestoreApplication();
  if (window_) TryStep([&] { WordPut(window_.get(), L"WindowState", otk::VI4(savedWindowState_)); });
  if (application_)
    TryStep([&] { WordPut(application_.get(), L"WindowState", otk::VI4(savedApplicationState_)); });
  if (document_) TryStep([&] { WordCall(document_.get(), L"Activate", kMethod); });
  ReleaseAll();
}

// The casts are static, so Kind() must name the interface the task really implements; nothing
// checks it at run time.
void WordExporter::Run(ITask* task) {
  ExporterStatus::Lease lease(status_, task->Status());
  switch (task->Kind()) {
    case kTaskFillDoc: return FillTemplate(*static_cast<IFillDocTask*>(task));
    case kTaskChart: return ExportChart(*static_cast<IChartTask*>(task));
    case kTaskFillChart: return FillChartTemplate(*static_cast<IFillChartTask*>(task));
    default: throw export_error(kResultTaskNotSupported, "Task not supported by Word");
  }
}

// Shared by the new document and the template case. The application's window state is saved before
// Word is minimized and the document window's once that window exists; Finish writes both back.
// Start must have set application_ before.
void WordExporter::PrepareDocument(bool fromTemplate, const std::wstring& templatePath) {
  status_.CheckCancel();
  IDispatch* app = application_.get();
  savedApplicationState_ = WordGetInt(app, L"WindowState");
  WordPut(app, L"WindowState", otk::VI4(kMinimized));
  if (!fromTemplate) WordPut(app, L"Visible", otk::VBool(true));
  status_.CheckCancel();
  DispatchRef documents = WordGetObject(app, L"Documents");
  // Add with a path makes a new document based on that template, so the template file itself is
  // not the one edited or saved. A missing argument gives a document on Word's default template.
  document_ = WordCallObject(documents.get(), L"Add",
                             {fromTemplate ? otk::VStr(templatePath) : VMissing(), VMissing()});
  status_.CheckCancel();
  DispatchRef windows = WordGetObject(document_.get(), L"Windows");
  window_ = WordCallObject(windows.get(), L"Item", {otk::VI4(1)});
  savedWindowState_ = WordGetInt(window_.get(), L"WindowState");
}

void WordExporter::NewDocument() { PrepareDocument(false, std::wstring()); }

void WordExporter::DocumentFromTemplate(const std::wstring& templatePath) { PrepareDocument(true, templatePath); }

void WordExporter::SaveDocument(const std::wstring& path) {
  IDispatch* document = document_.get();
  if (ExtensionInList(path, L".pdf|")) {
    // The arguments go by position, so none can be dropped or moved. The third, false, keeps the
    // finished PDF from being opened in a viewer.
    ExcelCall(document, kWordExportAsFixedFormat, kMethod,
              {otk::VStr(path), otk::VI4(kPdf), otk::VBool(false), otk::VI4(0), otk::VI4(0), otk::VI4(1),
               otk::VI4(1), otk::VI4(0), otk::VBool(true), otk::VBool(true), otk::VI4(0), otk::VBool(true),
               otk::VBool(true), otk::VBool(false), VMissing()});
    return;
  }
  Variant format = ExtensionInList(path, L".odt|") ? otk::VI4(kOpenDocumentText) : VMissing();
  WordCall(document, L"SaveAs", kMethod,
           {otk::VStr(path), format, VMissing(), VMissing(), VMissing(), VMissing(), VMissing(), VMissing(),
            VMissing(), VMissing(), VMissing()});
}

// Without options or an output path the document stays open and unsaved, and without the close
// option it stays open after saving; Finish then restores its window and activates it. Quit
// happens only after a close, and only for a Word that Start created.
void WordExporter::SaveAndClose(ITaskOptions* options) {
  if (!options) return;
  const std::wstring path = options->GetOutputPath();
  if (path.empty()) return;
  SaveDocument(path);
  if (!options->GetClose()) return;
  // A PDF export leaves the Word document itself unsaved, so Close is told to discard the changes.
  WordCall(document_.get(), L"Close", kMethod, {otk::VI4(kDoNotSave), VMissing(), VMissing()});
  window_.Reset();
  document_.Reset();
  if (startedHere_) {
    // Has to happen before Quit: application_ is reset right after, and Finish then finds nothing
    // to restore.
    RestoreApplication();
    WordCall(application_.get(), L"Quit", kMethod, {VMissing(), VMissing(), VMissing()});
    application_.Reset();
  }
}

// Counts only embedded Excel charts. With the inline shapes picture, chart, worksheet, chart, the
// tag "#2" passes the range check (2 of 4), sees its first chart at shape 2 and its second at
// shape 4, and returns shape 4. The check against the count of all shapes is just an early way
// out; "#3" passes it here too and still ends in null.
DispatchRef WordExporter::FindEmbeddedChart(const std::wstring& tag) {
  int n = 0;
  if (tag.empty() || tag[0] != L'#' || !ParseIntLenient(tag.substr(1), n)) return DispatchRef();
  DispatchRef shapes = WordGetObject(document_.get(), L"InlineShapes");
  const int count = WordGetInt(shapes.get(), L"Count");
  if (n < 1 || n > count) return DispatchRef();
  for (int i = 1, seen = 0; i <= count; ++i) {
    DispatchRef shape = WordCallObject(shapes.get(), L"Item", {otk::VI4(i)});
    if (WordGetInt(shape.get(), L"Type") != kEmbeddedObject) continue;
    DispatchRef ole = WordGetObject(shape.get(), L"OLEFormat");
    // Compares the beginning only, so that a ProgID with a version behind it, such as
    // "Excel.Chart.8", counts as well.
    if (WordGetText(ole.get(), L"ProgID").rfind(L"Excel.Chart", 0) != 0) continue;
    if (++seen == n) return shape;
  }
  return DispatchRef();
}

void WordExporter::ExportChart(IChartTask& task) {
  NewDocument();
  DispatchRef shapes = WordGetObject(document_.get(), L"InlineShapes");
  DispatchRef shape = WordCallObject(shapes.get(), L"AddOLEObject",
                                     {otk::VStr(L"Excel.Chart"), VMissing(), VMissing(), VMissing(), VMissing(),
                                      VMissing(), VMissing(), VMissing()});
  DispatchRef ole = WordGetObject(shape.get(), L"OLEFormat");
  DispatchRef workbook = WordGetObject(ole.get(), L"Object");
  DispatchRef sheets = ExcelGetObject(workbook.get(), kSheets);
  DispatchRef chartSheet = SheetAt(sheets, 1);
  DispatchRef dataSheet = SheetAt(sheets, 2);
  // A new Excel chart object comes with sample data; it is cleared before ApplyChart writes the
  // task's own.
  ExcelCall(ExcelGetObject(dataSheet.get(), kCells).get(), kClear, kMethod);
  ExcelCall(chartSheet.get(), kSelect, kMethod, {VMissing()});
  // ActiveChart answers for the active sheet, which is why the chart sheet is selected first.
  DispatchRef chart = ExcelGetObject(workbook.get(), kActiveChart);
  ApplyChart(*task.Chart(), dataSheet, chart);
  ExcelCall(ExcelGetObject(chart.get(), kChartArea).get(), kSelect, kMethod);
  Deactivate(WordGetObject(shape.get(), L"OLEFormat"));
  // Sizes the shape in the document after in-place editing has ended. The width is 15 / 2.54 * 72
  // = 425.197 points.
  WordPut(shape.get(), L"Width", VR4(kChartWidth));
  WordPut(shape.get(), L"Height", VR4(kChartHeight));
  SaveAndClose(task.Options());
}

// Goes through the substitutions one by one: find the chart by tag, open it for editing, refill
// its data sheet, leave editing. A null substitution or a tag that finds no chart is passed over,
// and a null set goes straight to saving.
void WordExporter::FillChartTemplate(IFillChartTask& task) {
  DocumentFromTemplate(task.TemplatePath());
  status_.SetText(kFillingText);
  IChartSubstSet* substitutions = task.ChartSubstSet();
  for (int i = 0; substitutions && i < substitutions->Count(); ++i) {
    IChartSubst* substitution = substitutions->Item(i);
    if (!substitution) continue;
    DispatchRef shape = FindEmbeddedChart(substitution->Tag());
    if (!shape) continue;
    DispatchRef ole = WordGetObject(shape.get(), L"OLEFormat");
    WordCall(ole.get(), L"Edit", kMethod);
    DispatchRef workbook = WordGetObject(ole.get(), L"Object");
    DispatchRef sheets = ExcelGetObject(workbook.get(), kSheets);
    // A single-sheet chart keeps the data it has.
    if (ExcelGetAs(sheets.get(), kCount, VT_I4).lVal > 1) {
      DispatchRef chartSheet = SheetAt(sheets, 1);
      DispatchRef dataSheet = SheetAt(sheets, 2);
      ExcelCall(ExcelGetObject(dataSheet.get(), kCells).get(), kClear, kMethod);
      ExcelCall(chartSheet.get(), kSelect, kMethod, {VMissing()});
      DispatchRef chart = ExcelGetObject(workbook.get(), kActiveChart);
      if (substitution->Values()) FillChartData(*substitution->Values(), dataSheet, chart);
    }
    // Ends the editing that Edit began, for a single-sheet chart too, before the next chart is
    // opened.
    Deactivate(ole);
  }
  SaveAndClose(task.Options());
}

}  // namespace tblx
