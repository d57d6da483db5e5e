// One Writer document and its view for the Writer exporter.
#include "sheet/exporters/writer_session.h"

#include "sheet/exporters/office_helpers.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"

namespace tblx {
namespace {

// The suite's factory address for a new, empty Writer document. CreateDocument loads it the way
// OpenDocument loads a file, so both go through the same checks in LoadDocument.
const wchar_t kWriterFactoryUrl[] = L"private:factory/swriter";

// The store filter for each extension of the Writer row of the application
// table: each file is written in the format its extension names.
const ExtensionFilter kStoreFilters[] = {
    {L".doc|", L"MS Word 97"},
    {L".dot|", L"MS Word 97 Vorlage"},
    {L".docx|", L"MS Word 2007 XML"},
    {L".docm|", L"MS Word 2007 XML VBA"},
    {L".dotx|", L"MS Word 2007 XML Template"},
    // The suite has no filter of its own for macro-enabled templates.
    {L".dotm|", L"MS Word 2007 XML Template"},
    {L".ott|", L"writer8_template"},
};

otk::Variant NamedInt(int value) { return otk::VI4(value); }

}  // namespace

// Turns the false of LoadDocument into an exception, so a caller that gets past this call has a
// text document in the session.
void WriterSession::CreateDocument(const otk::Desktop& desktop, unsigned flags) {
  if (!LoadDocument(desktop, kWriterFactoryUrl, flags))
    throw export_error(kResultFailed, "export failed");
}

// Takes a file system path and makes the file URL here, because LoadDocument hands its address to
// the suite as it stands. A failed load throws, as in CreateDocument.
void WriterSession::OpenDocument(const otk::Desktop& desktop, const std::wstring& path,
                                 unsigned flags) {
  if (!LoadDocument(desktop, otk::PathToFileURL(path), flags))
    throw export_error(kResultFailed, "export failed");
}

// Works on a local document until the checks below have passed. A false return therefore leaves
// document_, view_ and hidden_ as they were before the call.
bool WriterSession::LoadDocument(const otk::Desktop& desktop, const std::wstring& url,
                                 unsigned flags) {
  // A file the suite refuses to load (damaged, of no kind it knows) is a
  // failed load like one that yields nothing.
  otk::TextDocument loaded;
  try {
    loaded = otk::TextDocument(LoadComponent(desktop, url, flags));
  } catch (...) {
    return false;
  }
  if (!loaded.IsValid()) return false;
  // A component that is not a text document (a spreadsheet, a drawing the
  // suite recognised in a damaged file) has no text: it is closed again and
  // the load counts as failed, instead of failing later half-way.
  try {
    loaded.getText();
  } catch (...) {
    // The load already counts as failed, so an error while closing must not turn the false result
    // into an exception.
    try {
      loaded.close();
    } catch (...) {
    }
    return false;
  }
  // The members are replaced together: view_ comes from the controller of this same document, and
  // Dispatch, Select and ViewCursor act on whatever view_ holds.
  document_ = loaded;
  hidden_ = (flags & OpenHidden) != 0;
  view_ = otk::TextDocumentView(document_.getCurrentController());
  return true;
}

void WriterSession::CloseDocument() {
  // Closing comes first: if it throws, the session still holds the document, its view and the
  // hidden mark. The references are dropped only once the document is closed.
  document_.close();
  hidden_ = false;
  view_ = {};
  document_ = {};
}

void WriterSession::StoreByExtension(const std::wstring& path) {
  // PDF is taken out first because kStoreFilters has no row for it. Other paths get their filter
  // from that table: report.docx is stored with "MS Word 2007 XML".
  if (ExtensionInList(path, L".pdf|")) {
    StorePdf(path);
    return;
  }
  StoreDocument(otk::PathToFileURL(path), document_, FilterForExtension(path, kStoreFilters));
}

void WriterSession::StorePdf(const std::wstring& path) {
  otk::PropertyValues arguments;
  arguments.emplace_back(L"FilterName", otk::VStr(L"writer_pdf_Export"));
  arguments.emplace_back(L"FilterData", MakePropertyValueArray({}));
  // storeToURL writes a copy, so the open document keeps its own location instead of taking the
  // PDF as its file.
  document_.storeToURL(otk::PathToFileURL(path), arguments);
}

otk::Text WriterSession::Text() const { return document_.getText(); }

otk::TextEmbeddedObjects WriterSession::EmbeddedObjects() const {
  return document_.getEmbeddedObjects();
}

otk::TextGraphicObjects WriterSession::GraphicObjects() const {
  return document_.getGraphicObjects();
}

otk::TextCursor WriterSession::ViewCursor() const { return view_.getViewCursor(); }

otk::ReplaceDescriptor WriterSession::CreateReplaceDescriptor() const {
  return document_.createReplaceDescriptor();
}

otk::TextRange WriterSession::FindFirst(const otk::ReplaceDescriptor& descriptor,
                                        const std::wstring& text) const {
  // Changes the caller's descriptor in place: the search string of an earlier call is overwritten,
  // the other settings stay. The search starts at the beginning of the document each time, so a
  // loop over matches must change the text it finds or it gets the same place again.
  descriptor.setSearchString(text);
  otk::DispatchRef found = document_.findFirst(descriptor);
  return otk::TextRange(found.get(), *this);
}

void WriterSession::Select(const otk::XInterface& object) const {
  // Held in a local until select returns, since only the bare pointer is passed on.
  otk::DispatchRef held = object.getDispatch();
  view_.select(held.get());
}

otk::Variant WriterSession::Dispatch(const std::wstring& command,
                                     const otk::PropertyValues& arguments) const {
  // Each call makes its own helper from this session's service manager. The command goes to view_,
  // so a document must be loaded first.
  otk::DispatchHelper helper;
  helper.Create(*this);
  return helper.executeDispatch(view_, command, L"", arguments);
}

void WriterSession::ExecuteSearch(const std::wstring& search,
                                  const std::wstring& replacement) const {
  // Only the two strings vary between calls; the options are fixed here. The result of Dispatch is
  // dropped, so the caller does not learn whether anything was replaced.
  otk::PropertyValues arguments;
  arguments.emplace_back(L"SearchItem.StyleFamily", NamedInt(2));
  arguments.emplace_back(L"SearchItem.CellType", NamedInt(0));
  arguments.emplace_back(L"SearchItem.RowDirection", otk::VBool(true));
  arguments.emplace_back(L"SearchItem.AllTables", otk::VBool(false));
  arguments.emplace_back(L"SearchItem.SearchFiltered", otk::VBool(false));
  arguments.emplace_back(L"SearchItem.Backward", otk::VBool(false));
  arguments.emplace_back(L"SearchItem.Pattern", otk::VBool(false));
  arguments.emplace_back(L"SearchItem.Content", otk::VBool(false));
  arguments.emplace_back(L"SearchItem.AsianOptions", otk::VBool(false));
  arguments.emplace_back(L"SearchItem.AlgorithmType", NamedInt(0));
  arguments.emplace_back(L"SearchItem.SearchFlags", NamedInt(71680));
  arguments.emplace_back(L"SearchItem.SearchString", otk::VStr(search));
  arguments.emplace_back(L"SearchItem.ReplaceString", otk::VStr(replacement));
  arguments.emplace_back(L"SearchItem.Locale", NamedInt(255));
  arguments.emplace_back(L"SearchItem.ChangedChars", NamedInt(2));
  arguments.emplace_back(L"SearchItem.DeletedChars", NamedInt(2));
  arguments.emplace_back(L"SearchItem.InsertedChars", NamedInt(2));
  arguments.emplace_back(L"SearchItem.TransliterateFlags", NamedInt(1024));
  arguments.emplace_back(L"SearchItem.Command", NamedInt(3));
  arguments.emplace_back(L"SearchItem.SearchFormatted", otk::VBool(false));
  arguments.emplace_back(L"SearchItem.AlgorithmType2", NamedInt(1));
  arguments.emplace_back(L"Quiet", otk::VBool(true));
  Dispatch(L".uno:ExecuteSearch", arguments);
}

void WriterSession::SetTableNumberRecognition(bool on) const {
  otk::PropertyValues arguments;
  arguments.emplace_back(L"TableNumberRecognition", otk::VBool(on));
  Dispatch(L".uno:TableNumberRecognition", arguments);
}

void WriterSession::StepToNextRow(const otk::TextCursor& cursor) const {
  otk::DispatchRef cell;
  otk::GetObjectProperty(cursor, L"Cell", cell);
  if (!cell) return;
  // The name is kept as a string because the loop overwrites cell with the cell of each new
  // position.
  const std::wstring start = otk::GetStringProperty(otk::PropertySet(cell.get(), *this), L"CellName");
  for (;;) {
    // One step down moves by a line, not by a row, so a cell with several lines needs several
    // steps. From the first of three lines in B2, two steps stay in B2 and the third reaches B3,
    // where the changed name ends the loop. The false argument moves the cursor without extending
    // the selection.
    if (!otk::VariantToBool(otk::detail::Call(cursor, L"goDown", {otk::VI2(1), otk::VBool(false)})))
      return;
    otk::GetObjectProperty(cursor, L"Cell", cell);
    if (!cell) return;
    if (otk::GetStringProperty(otk::PropertySet(cell.get(), *this), L"CellName") != start) return;
  }
}

}  // namespace tblx
