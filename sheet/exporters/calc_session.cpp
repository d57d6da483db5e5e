// One Calc document and its view state for the Calc exporter.
#include "sheet/exporters/calc_session.h"

#include <cwctype>

#include "sheet/exporters/office_helpers.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"

namespace tblx {
namespace {

// Keeps one Calc document open for an export and remembers its sheets, view and working sheet.
// LoadDocument fills this state for both a new and an existing document, so it has to succeed
// before the other methods are of use. View changes asked for while the window is hidden wait in a
// queue, which FlushView runs once the window is shown. CloseDocument sets everything back, ready
// for another load. The free functions at the end set cell alignment and read the document's
// separators.
const wchar_t kCalcFactoryUrl[] = L"private:factory/scalc";

// The store filter for each extension the Calc row of the application
// table offers; empty: the suite's own format.
const ExtensionFilter kStoreFilters[] = {
    {L".xls|", L"MS Excel 97"},
    {L".xlt|", L"MS Excel 97 Vorlage/Template"},
    {L".xlsx|", L"Calc MS Excel 2007 XML"},
    {L".xlsm|", L"Calc MS Excel 2007 VBA XML"},
    {L".xltx|", L"Calc MS Excel 2007 XML Template"},
    // The suite has no filter for macro-enabled templates; the nearest one.
    {L".xltm|", L"Calc MS Excel 2007 XML Template"},
    {L".ots|", L"calc8_template"},
};

otk::Locale EmptyLocale() { return {}; }

}  // namespace

std::unique_ptr<CalcSession> NewCalcSession(const otk::ServiceManager& serviceManager) {
  return std::make_unique<CalcSession>(serviceManager);
}

void CalcSession::CreateDocument(const otk::Desktop& desktop, unsigned flags) {
  if (!LoadDocument(desktop, kCalcFactoryUrl, flags))
    throw export_error(kResultFailed, "export failed");
}

void CalcSession::OpenDocument(const otk::Desktop& desktop, const std::wstring& path,
                               unsigned flags) {
  if (!LoadDocument(desktop, otk::PathToFileURL(path), flags))
    throw export_error(kResultFailed, "export failed");
}

// The current sheet and its index are not reset here but in CloseDocument, so close one document
// before loading the next into the same session.
bool CalcSession::LoadDocument(const otk::Desktop& desktop, const std::wstring& url,
                               unsigned flags) {
  otk::Document loaded = LoadComponent(desktop, url, flags);
  document_ = otk::SpreadsheetDocument(loaded);
  if (!document_.IsValid()) return false;
  // A component that is not a spreadsheet (a text file, a drawing) has no
  // sheets: it is closed again and the load counts as failed.
  otk::Spreadsheets sheets;
  try {
    sheets = document_.getSheets();
  } catch (...) {  // the bridge's error or the COM error of an unknown member
    // An error while closing is swallowed so that the caller still gets false and not an
    // exception.
    try {
      document_.close();
    } catch (...) {
    }
    document_ = {};
    return false;
  }
  // Set only after the sheets could be read: a failed load leaves the hidden flag, the sheets and
  // the view as they were, though document_ has been replaced.
  hidden_ = (flags & OpenHidden) != 0;
  sheets_ = sheets;
  view_ = otk::SpreadsheetView(document_.getCurrentController());
  return true;
}

void CalcSession::CloseDocument() {
  document_.close();
  hidden_ = controllersLocked_ = false;
  // With -1 no real index matches, so SelectSheet fetches the sheet anew. A leftover 0 would make
  // it hand out the first sheet of the closed document.
  currentIndex_ = -1;
  currentSheet_ = {};
  sheets_ = {};
  view_ = {};
  document_ = {};
  // Waiting actions are dropped unrun; each holds its own copy of the closed document's view.
  deferredViewActions_.clear();
}

void CalcSession::StoreByExtension(const std::wstring& path) {
  // PDF is handled apart because its store call also passes "FilterData", which the filter table
  // has no place for.
  if (ExtensionInList(path, L".pdf|")) {
    StorePdf(path);
    return;
  }
  StoreDocument(otk::PathToFileURL(path), document_, FilterForExtension(path, kStoreFilters));
}

void CalcSession::StoreWithFilter(const std::wstring& path, const std::wstring& filterName) {
  StoreDocument(otk::PathToFileURL(path), document_, filterName);
}

void CalcSession::StorePdf(const std::wstring& path) {
  otk::PropertyValues arguments;
  arguments.emplace_back(L"FilterName", otk::VStr(L"calc_pdf_Export"));
  arguments.emplace_back(L"FilterData", MakePropertyValueArray({}));
  document_.storeToURL(otk::PathToFileURL(path), arguments);
}

// Without a document the count is -1, which makes the loop in SheetIndexByName run zero times and
// report "not found".
int CalcSession::SheetCount() const { return sheets_.IsValid() ? sheets_.getCount() : -1; }

otk::Spreadsheet CalcSession::SheetAt(int index) const {
  otk::Variant value = sheets_.getValueByIndex(index);
  otk::DispatchRef object = otk::VariantToObjectOrNull(value);
  return otk::Spreadsheet(object.get(), *this);
}

int CalcSession::SheetIndexByName(const std::wstring& name) const {
  int count = SheetCount();
  for (int i = 0; i < count; ++i)
    if (SheetAt(i).getName() == name) return i;
  return -1;
}

// The sheet is fetched only when the index changes, and an invalid one leaves the former selection
// in place. Without activate only the working sheet changes, while the view goes on showing its
// own active sheet.
bool CalcSession::SelectSheet(int index, bool activate) {
  if (index != currentIndex_) {
    otk::Spreadsheet sheet = SheetAt(index);
    if (!sheet.IsValid()) return false;
    currentSheet_ = sheet;
    currentIndex_ = index;
  }
  if (activate) view_.setActiveSheet(currentSheet_);
  return true;
}

otk::Spreadsheet CalcSession::ActiveSheet() const { return view_.getActiveSheet(); }

void CalcSession::MakeUniqueSheetName(std::wstring& name) const {
  if (name.empty()) name = L"new";
  // The numbers pile up on the name instead of replacing each other: if "Data" and "Data1" are
  // taken, the next try is "Data12", then "Data123".
  for (int n = 1; sheets_.hasByName(name); ++n) name += std::to_wstring(n);
}

// Each refused name loses its last character; an emptied name becomes a
// fresh "new..." name. When even that one is refused, the suite objects to
// something other than the name, and its error is let through instead of
// trying for ever.
void CalcSession::PlaceSheetName(std::wstring name,
                                 const std::function<void(const std::wstring&)>& place) {
  for (;;) {
    // Has to be read before MakeUniqueSheetName, which fills an empty name.
    const bool fresh = name.empty();
    MakeUniqueSheetName(name);
    for (;;) {
      try {
        place(name);
        return;
      } catch (const std::exception&) {
        if (fresh) throw;
      }
      // If the suite refuses "A?B" and "A?", the sheet becomes "A". Shortened names are not made
      // unique again; one refused for being taken simply loses another character.
      name.pop_back();
      if (name.empty()) break;
    }
  }
}

// The sheet may end up with another name than the one asked for, so look it up by position rather
// than by that name.
void CalcSession::InsertSheet(std::wstring name, int position) {
  PlaceSheetName(std::move(name), [&](const std::wstring& candidate) {
    sheets_.insertNewByName(candidate, static_cast<short>(position));
  });
}

void CalcSession::RemoveFirstSheet() { sheets_.removeByName(SheetAt(0).getName()); }

// The first sheet's present name counts as taken too: renaming "Sheet1" to "Sheet1" gives
// "Sheet11".
void CalcSession::RenameFirstSheet(std::wstring name) {
  PlaceSheetName(std::move(name),
                 [&](const std::wstring& candidate) { SheetAt(0).setName(candidate); });
}

otk::TablePageStyle CalcSession::PageStyle(const std::wstring& name) const {
  otk::NameAccess families = document_.getStyleFamilies();
  // Both names are checked before they are fetched, because getByName raises an error for an
  // unknown one; the caller gets an empty style instead.
  if (!families.hasByName(L"PageStyles")) return {};
  otk::NameAccess styles(families.getByName(L"PageStyles").get(), *this);
  if (!styles.hasByName(name)) return {};
  return otk::TablePageStyle(styles.getByName(name).get(), *this);
}

void CalcSession::FreezeAt(int column, int row) {
  if (hidden_) {
    // The action captures a copy of the view and not the session, so it does not depend on view_
    // at the time it runs.
    otk::SpreadsheetView view = view_;
    deferredViewActions_.push_back([view, column, row] { view.freezeAtPosition(column, row); });
    return;
  }
  view_.freezeAtPosition(column, row);
}

void CalcSession::LockControllers() {
  document_.lockControllers();
  controllersLocked_ = true;
}

void CalcSession::UnlockControllers() {
  if (!controllersLocked_) return;
  // Cleared before the call, so a second UnlockControllers does nothing even if this one throws.
  // It is a flag and not a count: pair each lock with one unlock.
  controllersLocked_ = false;
  if (document_.IsValid()) document_.unLockControllers();
}

// With show the window is opened for good. Without it, the window is opened only if actions are
// waiting, and is hidden again afterwards when rehide is set. With neither show nor waiting
// actions, only the controllers are unlocked.
void CalcSession::FlushView(bool show, bool rehide) {
  UnlockControllers();
  if (show && hidden_) {
    hidden_ = false;
    ShowDocumentWindow(view_, true, true);
  }
  if (deferredViewActions_.empty()) return;
  if (!show && hidden_) {
    hidden_ = false;
    ShowDocumentWindow(view_, true, true);
  }
  std::vector<std::function<void()>> actions;
  // Emptying the queue before the run means that no action is run twice, even if one of them
  // throws; those after it are then lost.
  actions.swap(deferredViewActions_);
  for (const auto& action : actions) action();
  if (!show && rehide && !hidden_) {
    ShowDocumentWindow(view_, false, true);
    hidden_ = true;
  }
}

otk::Variant CalcSession::ExecuteDispatch(const std::wstring& command,
                                          const otk::PropertyValues& arguments) {
  otk::DispatchHelper helper;
  helper.Create(*this);
  // The command goes to the view and so works on the active sheet, which need not be
  // currentSheet_.
  return helper.executeDispatch(view_, command, L"", arguments);
}

int CalcSession::StandardFormatKey(short type) const {
  return document_.getNumberFormats().getStandardFormat(type, EmptyLocale());
}

std::vector<int> CalcSession::FormatKeys(short type) const {
  return document_.getNumberFormats().queryKeys(type, EmptyLocale());
}

int CalcSession::TwoDecimalsFormatKey() const {
  // The pattern is written in US notation and converted to the default locale, so the decimal sign
  // comes out as that locale writes it.
  return document_.getNumberFormats().addNewConverted(L"0.00", otk::Locale(L"en", L"US", L""),
                                                      EmptyLocale());
}

void SetHoriJustify(const otk::XPropertySet& cell, int alignment) {
  otk::SetIntProperty(cell, L"HoriJustify", alignment >= 1 && alignment <= 3 ? alignment : 0);
}

void SetVertJustify(const otk::XPropertySet& cell, int alignment) {
  otk::SetIntProperty(cell, L"VertJustify", alignment >= 1 && alignment <= 3 ? alignment : 0);
}

// Finds the separators by looking at formatted output and format codes. What cannot be found keeps
// the value the caller put into formats.
void OOCalcDataFormatsProvider::Fill(DataFormats& formats) const {
  otk::NumberFormats numberFormats = document_.getNumberFormats();
  otk::NumberFormatter formatter;
  formatter.Create(document_.getServiceManager());
  formatter.attachNumberFormatsSupplier(document_);
  std::wstring number =
      formatter.convertNumberToString(numberFormats.getStandardFormat(16, EmptyLocale()), 3.14);
  // The decimal separator is the character right after the 3: "3,14" gives a comma.
  size_t three = number.find(L'3');
  if (three != std::wstring::npos && three + 1 < number.size())
    formats.decimalSeparator = number[three + 1];
  auto separatorOf = [&](short type, wchar_t& separator) {
    int key = numberFormats.getStandardFormat(type, EmptyLocale());
    otk::NumberFormatProperties properties = numberFormats.getByKey(key);
    if (!properties.IsValid()) return;
    // The first character that is neither blank, letter nor digit counts as the separator:
    // "DD.MM.YY" gives a full stop, "HH:MM" a colon.
    for (wchar_t c : otk::GetStringProperty(properties, L"FormatString"))
      if (!std::iswspace(c) && !std::iswalnum(c)) {
        separator = c;
        return;
      }
  };
  separatorOf(2, formats.dateSeparator);
  separatorOf(4, formats.timeSeparator);
}

DataFormats CalcDataFormats(otk::SpreadsheetDocument document) {
  DataFormats formats;
  // The provider keeps only a reference to the document; the by-value parameter outlives it here.
  OOCalcDataFormatsProvider(document).Fill(formats);
  return formats;
}

}  // namespace tblx
