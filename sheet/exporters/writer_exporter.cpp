// The Writer exporter's life cycle, template fill with its table road of
// view commands, chart export, chart template fill and saving.
#include "sheet/exporters/writer_exporter.h"

#include <cwctype>

#include "sheet/exporters/chart_filler.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/office_helpers.h"
#include "sheet/otk/configuration.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/temp_clipboard.h"

namespace tblx {

// Files with these extensions are opened as templates, giving a new document based on them; any
// other file is opened as itself.
const wchar_t kWriterTemplateExtensions[] = L".ott|.dot|.dotx|.dotm|";

namespace {

enum TextId : unsigned {
  kWriterStartingText = 1014,
  kWriterTitleText = 1016,
};

const wchar_t kEmbeddedObjectService[] = L"com.sun.star.text.TextEmbeddedObject";
const wchar_t kChartClassId[] = L"12dcae26-281f-416f-a234-c3086127382e";
const wchar_t kTableInputNode[] = L"/org.openoffice.Office.Writer/Table/Input";
const wchar_t kNumberRecognition[] = L"NumberRecognition";
const wchar_t kVisibleProduct[] = L"LibreOffice";

// Class ids are hexadecimal text that may come in either letter case. The length check comes
// first, so one index is valid in both strings.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Keeps the running Writer's own copy of number recognition off while the
// fill writes into the document's tables, and sets it to the user's setting
// afterwards. The configuration alone does not reach a Writer that started
// while recognition was on: it would turn "01.01.2024" into a date cell.
class WriterRecognitionOff {
 public:
  // The user's setting is passed in and not read here, because NumberRecognitionGuard may already
  // have turned the configuration off by now.
  WriterRecognitionOff(const WriterSession& session, bool userSetting)
      : session_(session), userSetting_(userSetting) {
    session_.SetTableNumberRecognition(false);
  }
  ~WriterRecognitionOff() {
    // An exception must not leave a destructor: during unwinding it would end the program.
    try {
      session_.SetTableNumberRecognition(userSetting_);
    } catch (...) {
    }
  }
  WriterRecognitionOff(const WriterRecognitionOff&) = delete;
  WriterRecognitionOff& operator=(const WriterRecognitionOff&) = delete;

 private:
  // Held by reference, so the session must outlive this object.
  const WriterSession& session_;
  bool userSetting_;
};

bool IsChartObject(const otk::ServiceManager& serviceManager, const otk::DispatchRef& object) {
  if (!object) return false;
  otk::PropertySet properties(object.get(), serviceManager);
  otk::Variant value = properties.getPropertyValue(L"CLSID");
  if (value.vt != VT_BSTR || !value.bstrVal) return false;
  return SameTextIgnoringCase(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)),
                              kChartClassId);
}

// "#n" of an object name: n when it parses, false otherwise.
bool ObjectNumber(const std::wstring& name, int& number) {
  // The name must not be empty, since substr(1) would throw on it; both callers test for a leading
  // "#" first. The range of the number is theirs to check too.
  return ParseIntLenient(name.substr(1), number);
}

// The result may hold no chart, so callers ask IsValid before they use it.
otk::ChartDocument EmbeddedChart(const otk::ServiceManager& serviceManager, IDispatch* frame) {
  otk::DispatchRef model = ::DispatchCallObjectOrNull(frame, L"getEmbeddedObject", nullptr, 0);
  return otk::ChartDocument(model.get(), serviceManager);
}

}  // namespace

// --- number recognition -------------------------------------------------------

bool GetNumberRecognition(const otk::ServiceManager& serviceManager) {
  otk::ConfigurationProvider provider = otk::ConfigurationProvider::Create(serviceManager);
  otk::NameAccess node = provider.createConfigurationAccess(kTableInputNode);
  // A missing entry, like a value that is not a boolean, reads as off; the guard then leaves the
  // configuration alone.
  if (!node.hasByName(kNumberRecognition)) return false;
  otk::Variant value = node.getValueByName(kNumberRecognition);
  return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

void SetNumberRecognition(const otk::ServiceManager& serviceManager, bool value) {
  otk::ConfigurationProvider provider = otk::ConfigurationProvider::Create(serviceManager);
  otk::ConfigurationUpdateAccess node = provider.createConfigurationUpdateAccess(kTableInputNode);
  otk::SetBoolProperty(node, kNumberRecognition, value);
  // Without the commit the new value stays in the update access and does not reach the
  // configuration.
  node.commitChanges();
}

// Writes to the configuration only if recognition was on, and remembers that in wasOn_. The
// destructor then turns it back on, or does nothing where nothing was changed.
NumberRecognitionGuard::NumberRecognitionGuard(const otk::ServiceManager& serviceManager)
    : serviceManager_(serviceManager) {
  wasOn_ = GetNumberRecognition(serviceManager_);
  if (wasOn_) SetNumberRecognition(serviceManager_, false);
}

NumberRecognitionGuard::~NumberRecognitionGuard() {
  if (!wasOn_) return;
  try {
    SetNumberRecognition(serviceManager_, true);
  } catch (...) {
  }
}

// --- life cycle ---------------------------------------------------------------

OOoWriterExporter::~OOoWriterExporter() = default;

// The desktop is created from the service manager, so the order is fixed. Finish gives them up the
// other way round, after the session.
void OOoWriterExporter::Start(IStatus* status) {
  ExporterStatus::Lease lease(status_, status);
  status_.SetText(kWriterStartingText);
  serviceManager_.Create();
  desktop_.Create(serviceManager_);
  status_.CheckCancel();
}

// Two separate attempts: a window that refuses to show must not keep the references from being
// released. A hidden document that Save has not shown or closed becomes visible here, so it is not
// left open out of sight.
void OOoWriterExporter::Finish() {
  try {
    if (session_ && session_->IsHidden()) {
      ShowDocumentWindow(session_->View(), true, true);
      session_->MarkShown();
    }
  } catch (...) {
  }
  try {
    session_.reset();
    desktop_ = {};
    serviceManager_.Reset();
  } catch (...) {
  }
}

void OOoWriterExporter::Check(HWND, ITask*) {}

// As the casts are static, Kind() has to agree with the interface the task implements.
void OOoWriterExporter::Run(ITask* task) {
  ExporterStatus::Lease lease(status_, task->Status());
  switch (task->Kind()) {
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
      throw export_error(kResultTaskNotSupported, "Task not supported by OpenOffice Writer");
  }
}

std::wstring OOoWriterExporter::Title() const { return LoadResourceText(kWriterTitleText); }

// --- documents ----------------------------------------------------------------

void OOoWriterExporter::OpenTemplate(const std::wstring& path, bool hide) {
  unsigned flags = hide ? OpenHidden : 0;
  if (ExtensionInList(path, kWriterTemplateExtensions)) flags |= OpenAsTemplate;
  session_ = std::make_unique<WriterSession>(serviceManager_);
  session_->OpenDocument(desktop_, path, flags);
  status_.CheckCancel();
  status_.CheckCancel();
}

// Without an output path nothing is stored and a hidden document stays hidden until Finish shows
// it. With the close option session_ is null afterwards, so callers make Save their last step.
void OOoWriterExporter::Save(const ITaskOptions& options) {
  const std::wstring output = options.GetOutputPath();
  if (output.empty()) return;
  session_->StoreByExtension(output);
  if (options.GetClose()) {
    session_->CloseDocument();
    session_.reset();
  } else if (session_->IsHidden()) {
    ShowDocumentWindow(session_->View(), true, true);
    session_->MarkShown();
  }
}

// --- template fill ------------------------------------------------------------

void OOoWriterExporter::FillTemplate(IFillDocTask& task) {
  ClipboardGuard clipboard;
  // Created before the document is opened, so recognition is already off in the configuration when
  // Writer loads it, and put back only after Save when the function ends.
  NumberRecognitionGuard recognition(serviceManager_);
  const ISubstSet* substs = task.SubstSet();
  const int total = substs ? SubstSetStepCount(*substs) : 0;
  // Works out of sight only when there is something to fill and the product name is not exactly
  // the one above.
  const bool hide = total > 0 && ProductName(serviceManager_) != kVisibleProduct;
  OpenTemplate(task.TemplatePath(), hide);
  if (total == 0) {
    status_.SetPosition(100);
  } else {
    // Ends before Save, which may close the document and its session.
    WriterRecognitionOff writerRecognition(*session_, recognition.WasOn());
    status_.SetText(kFillingText);
    otk::ReplaceDescriptor descriptor = session_->CreateReplaceDescriptor();
    descriptor.setSearchWords();
    descriptor.setSearchCaseSensitive();
    int done = 0;
    for (int j = 0; j < substs->SimpleCount(); ++j) {
      ++done;
      // The total cannot be 0 in this branch. The division rounds down: step 3 of 8 shows 37.
      status_.SetPosition(100 * done / total);
      const ISubst* subst = substs->Simple(j);
      if (!subst) continue;
      const std::wstring& tag = subst->TagText();
      if (!tag.empty() && tag[0] == L'@') {
        // Without its "@" the tag names a graphic object, by name or as "#n", and the value is the
        // path of the image file.
        ReplaceImage(tag.substr(1), subst->Value());
        continue;
      }
      // One descriptor serves all tags; search and replacement text are overwritten each time,
      // while whole words and case sensitivity stay set.
      descriptor.setSearchString(tag);
      descriptor.setReplaceString(subst->Value());
      session_->Document().replaceAll(descriptor);
    }
    for (int t = 0; t < substs->TableCount(); ++t) {
      const ITableSubst* table = substs->Table(t);
      if (table) FillTable(descriptor, *table, done, total);
    }
  }
  Save(*task.Options());
}

// The tag marks the template row of a table; the row is copied once per
// record and each column's placeholder in it replaced by the record's value.
void OOoWriterExporter::FillTable(const otk::ReplaceDescriptor& descriptor,
                                  const ITableSubst& table, int& done, int total) {
  // Drives the view as a user would: find the tag, copy its row, paste one row for each further
  // record, then go down the rows and replace the column tags. The cell that held the tag is the
  // fixed point that Select returns to between these stages.
  const int rows = table.RowCount();
  const int columns = table.ColumnCount();
  auto countWhole = [&] {
    done += rows * columns;
    status_.SetPosition(100 * done / total);
  };
  WriterSession& session = *session_;
  otk::TextRange found = session.FindFirst(descriptor, table.TagText());
  if (!found.IsValid()) return countWhole();
  otk::TextCursor cursor = found.getText().createTextCursorByRange(found);
  otk::DispatchRef textTable;
  // TextTable and Cell on a cursor at the tag tell whether it stands in a table. If either is
  // missing, the table is skipped and its steps are counted at once.
  otk::GetObjectProperty(cursor, L"TextTable", textTable);
  otk::DispatchRef cellObject;
  if (textTable) otk::GetObjectProperty(cursor, L"Cell", cellObject);
  if (!textTable || !cellObject) return countWhole();
  const otk::PropertySet cell(cellObject.get(), serviceManager_);

  session.Select(cell);
  session.Dispatch(L".uno:EntireCell");
  if (rows == 0) {
    session.Dispatch(L".uno:DeleteRows");
    // The tag's cell went with its row; selecting it again is harmless at
    // best, and a refusal must not fail a fill that is done.
    try {
      session.Select(cell);
    } catch (...) {
    }
    return countWhole();
  }
  // Removes the table's tag before the row is copied, or each pasted row would bring it along.
  session.ExecuteSearch(table.TagText(), L"");
  session.Dispatch(L".uno:EntireRow");
  session.Dispatch(L".uno:Copy");
  session.Select(cell);
  session.Dispatch(L".uno:EntireRow");
  otk::TextCursor viewCursor = session.ViewCursor();
  // Starts at 1 because the template row itself takes the first record: three records need two
  // inserted rows.
  for (int r = 1; r < rows; ++r) {
    session.Dispatch(L".uno:InsertRows");
    session.Dispatch(L".uno:EntireRow");
    session.StepToNextRow(viewCursor);
    session.Dispatch(L".uno:Paste");
  }
  // Inserting has moved the view down to the last row; filling starts again from the first.
  session.Select(cell);
  session.Dispatch(L".uno:EntireRow");
  for (int r = 0; r < rows; ++r) {
    session.Dispatch(L".uno:EntireRow");
    // The first record is filled where the cursor stands, later ones one row further down each
    // time.
    if (r > 0) session.StepToNextRow(viewCursor);
    for (int c = 0; c < columns; ++c) {
      if (const std::wstring* name = table.ColumnName(c)) {
        // The row is selected afresh for each column, so a search does not depend on where the one
        // before it left the selection.
        session.Dispatch(L".uno:EntireRow");
        const SubstCellValue* value = table.Cell(r, *name);
        // A record without a value for the column empties the placeholder.
        session.ExecuteSearch(*name, value ? value->value : std::wstring());
      }
      // done grows only at the end of a row, so the column is added here: with done 4, c 1 and a
      // total of 20, the position is 100 * 6 / 20 = 30.
      status_.SetPosition(100 * (done + c + 1) / total);
    }
    done += columns;
  }
  session.Select(cell);
}

otk::DispatchRef OOoWriterExporter::FindGraphicObject(const std::wstring& name) const {
  otk::TextGraphicObjects objects = session_->GraphicObjects();
  if (!name.empty() && name[0] == L'#') {
    int number = 0;
    if (!ObjectNumber(name, number) || number <= 0 || number > objects.getCount()) return {};
    // Names count from 1, the collection from 0: "#3" reads index 2.
    return objects.getByIndex(number - 1);
  }
  // Asked first because getByName raises an exception for an unknown name.
  if (!objects.hasByName(name)) return {};
  return objects.getByName(name);
}

void OOoWriterExporter::ReplaceImage(const std::wstring& name, const std::wstring& imagePath) const {
  // Loaded before the object is looked up, so a missing or unreadable image leaves the old picture
  // in the document.
  otk::Graphic graphic = LoadGraphic(serviceManager_, imagePath);
  if (!graphic.IsValid()) return;
  otk::DispatchRef object = FindGraphicObject(name);
  if (!object) return;
  // Holds the graphic's dispatch while its raw pointer is passed on the next line.
  otk::DispatchRef held = graphic.getDispatch();
  otk::SetObjectProperty(otk::PropertySet(object.get(), serviceManager_), L"Graphic", held.get());
}

// --- charts -------------------------------------------------------------------

otk::DispatchRef OOoWriterExporter::FindChartObject(const std::wstring& name) const {
  otk::TextEmbeddedObjects objects = session_->EmbeddedObjects();
  if (!name.empty() && name[0] == L'#') {
    int number = 0;
    const int count = objects.getCount();
    // The count covers embedded objects of any kind, so this only rules out numbers that cannot
    // match.
    if (!ObjectNumber(name, number) || number <= 0 || number > count) return {};
    for (int i = 0; i < count; ++i) {
      otk::DispatchRef object = objects.getByIndex(i);
      // The number goes down for charts only. With formula, chart, chart and "#2", index 1 brings
      // it to 1 and index 2 to 0, so the object at index 2 is returned.
      if (IsChartObject(serviceManager_, object) && --number == 0) return object;
    }
    return {};
  }
  if (!objects.hasByName(name)) return {};
  otk::DispatchRef object = objects.getByName(name);
  // An object that has the name but is no chart counts as not found.
  return IsChartObject(serviceManager_, object) ? object : otk::DispatchRef();
}

void OOoWriterExporter::ExportChart(IChartTask& task) {
  session_ = std::make_unique<WriterSession>(serviceManager_);
  session_->CreateDocument(desktop_, OpenHidden);
  status_.CheckCancel();
  status_.CheckCancel();
  otk::TextEmbeddedObject frame =
      otk::TextEmbeddedObject::Create(serviceManager_, session_->Document());
  // The class id must be set before the frame is inserted, as it decides which kind of object is
  // made; the chart can be asked for only after the insertion.
  otk::SetStringProperty(frame, L"CLSID", kChartClassId);
  otk::Text text = session_->Text();
  text.insertTextContent(text.createTextCursor(), frame);
  otk::ChartDocument chart = EmbeddedChart(serviceManager_, frame.getDispatch().get());
  if (!chart.IsValid()) throw export_error(kResultFailed, "export failed");
  ChartFiller(serviceManager_, chart).Setup(*task.Chart());
  // Sizes are in hundredths of a millimetre: 15 cm by 9 cm.
  otk::SetIntProperty(frame, L"Width", 15000);
  otk::SetIntProperty(frame, L"Height", 9000);
  otk::SetShortProperty(frame, L"RelativeWidth", 100);
  otk::SetBoolProperty(frame, L"IsSyncHeightToWidth", true);
  session_->Select(frame);
  Save(*task.Options());
}

void OOoWriterExporter::FillChartTemplate(IFillChartTask& task) {
  const IChartSubstSet* substs = task.ChartSubstSet();
  const int count = substs ? substs->Count() : 0;
  // Opened hidden only when there are charts to fill; Save or Finish shows it again.
  OpenTemplate(task.TemplatePath(), count > 0);
  if (count > 0) {
    status_.SetText(kFillingText);
    for (int i = 0; i < count; ++i) {
      const IChartSubst* subst = substs->Item(i);
      if (!subst || !subst->Values()) continue;
      otk::DispatchRef object = FindChartObject(subst->Tag());
      if (!object) continue;
      otk::ChartDocument chart = EmbeddedChart(serviceManager_, object.get());
      // A tag that finds no chart is passed over, but a chart object that gives no chart document
      // fails the whole export.
      if (!chart.IsValid()) throw export_error(kResultFailed, "export failed");
      ChartFiller(serviceManager_, chart).UpdateData(*subst->Values());
    }
  }
  Save(*task.Options());
}

}  // namespace tblx
