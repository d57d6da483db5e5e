// The Calc back end: making and closing it, documents, sheets, the used
// area, frozen panes, column widths, row heights, inserted and deleted
// columns and rows.
#include "sheet/spreadsheet/calc_policy.h"

#include <algorithm>

#include "sheet/exporters/office_helpers.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {
namespace {

// Centimetres to the suite's hundredths of a millimetre: below 0 fits the
// extent to the content, 0 hides the column or row.
bool SetExtent(const otk::XPropertySet& entry, double centimetres, const wchar_t* optimal,
               const wchar_t* size) {
  // The branch is picked on the converted whole number, not on the centimetres, so any extent that
  // converts to 0 hides the entry. For example 2.5 cm becomes 2500 and goes to the size property,
  // while -1 switches on the optimal flag and leaves the size to the suite.
  const int hmm = otk::CentimetresToHmm(centimetres);
  if (hmm < 0)
    otk::SetBoolProperty(entry, optimal, true);
  else if (hmm == 0)
    otk::SetBoolProperty(entry, L"IsVisible", false);
  else
    otk::SetIntProperty(entry, size, hmm);
  return true;
}

// Runs change on the current sheet; false without one.
template <typename Change>
bool OnCurrentSheet(const CalcSession& session, Change&& change) {
  // The sheet is fetched anew for each call, and change runs at once, before the return, so
  // callers may capture their arguments by reference.
  otk::Spreadsheet sheet = session.CurrentSheet();
  if (!sheet.IsValid()) return false;
  change(sheet);
  return true;
}

}  // namespace

OOoCalcSpreadSheetPolicy::OOoCalcSpreadSheetPolicy()
    : serviceManager_(otk::CreateServiceManager()) {
  // The service manager must exist first, since both the desktop and the session are made from it.
  // The members are declared in the same order, so they are released in reverse: session, desktop,
  // service manager.
  desktop_.Create(serviceManager_);
  session_ = NewCalcSession(serviceManager_);
}

OOoCalcSpreadSheetPolicy::~OOoCalcSpreadSheetPolicy() {
  try {
    // The destructor's body runs before the members are released, so the session can still reach
    // the suite here. The catch keeps an exception from leaving a destructor, which would end the
    // program.
    if (session_->Document().IsValid()) session_->CloseDocument();
  } catch (...) {  // a suite that has gone away: nothing left to close
  }
}

std::unique_ptr<ISpreadSheetPolicy> NewOOoCalcSpreadSheetPolicy() {
  return std::make_unique<OOoCalcSpreadSheetPolicy>();
}

// Callers of this method throw without a document. Methods that only look for a current sheet
// return false instead, so the two kinds of failure reach the caller differently.
void OOoCalcSpreadSheetPolicy::RequireDocument() const {
  if (!session_->Document().IsValid()) throw export_error(kResultFailed, "document not opened");
}

bool OOoCalcSpreadSheetPolicy::CreateDoc(const std::wstring&) {
  // One back end holds one document at a time: the old one is closed, without a store, before the
  // new one is made.
  if (session_->Document().IsValid()) session_->CloseDocument();
  session_->CreateDocument(desktop_, OpenHidden);
  // New spreadsheets may come with several sheets; one is kept.
  for (int count = session_->Sheets().getCount(); count != 1; count = session_->Sheets().getCount())
    session_->Sheets().removeByName(session_->SheetAt(count - 1).getName());
  // The count is read again after each removal and the last sheet goes first: with three sheets,
  // index 2 and then 1 are removed, so the first sheet survives and is selected here.
  session_->SelectSheet(0, false);
  return true;
}

bool OOoCalcSpreadSheetPolicy::OpenDoc(const std::wstring& path, const std::wstring& options) {
  if (session_->Document().IsValid()) session_->CloseDocument();
  unsigned flags = OpenHidden;
  if (IsInOptionList(options, L"readonly")) flags |= OpenReadOnly;
  session_->OpenDocument(desktop_, path, flags);
  // False here means that the first sheet could not be selected; the document itself stays loaded
  // until the next open, create or destruction.
  return session_->SelectSheet(0, false);
}

bool OOoCalcSpreadSheetPolicy::SaveDoc(const std::wstring& path, const std::wstring&) {
  RequireDocument();
  // The format argument is ignored: the path is all the session gets to choose the file type by.
  session_->StoreByExtension(path);
  return true;
}

const wchar_t* OOoCalcSpreadSheetPolicy::GetAppName() { return L"OPENOFFICE CALC"; }

int OOoCalcSpreadSheetPolicy::GetSheetCount() { return session_->SheetCount(); }

int OOoCalcSpreadSheetPolicy::GetSheetIndex(const std::wstring& name) {
  return session_->SheetIndexByName(name);
}

bool OOoCalcSpreadSheetPolicy::GetSheetName(int index, std::wstring* name) {
  otk::Spreadsheet sheet = session_->SheetAt(index);
  if (!sheet.IsValid()) return false;
  *name = sheet.getName();
  return true;
}

bool OOoCalcSpreadSheetPolicy::GetCurSheetName(std::wstring* name) {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return false;
  *name = sheet.getName();
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetCurSheet(const std::wstring& name) {
  const int index = session_->SheetIndexByName(name);
  // An unknown name leaves both the selected sheet and the current cell as they were.
  if (index < 0 || !session_->SelectSheet(index, false)) return false;
  // The held cell belongs to the sheet selected before, so it is dropped. Cell methods then fail
  // until SetCurCell is called, even if the same sheet was selected again.
  currentCell_ = {};
  return true;
}

// The sheet is found again by its name, because its index may have moved. With the current sheet
// at index 1, inserting one at 0 moves it to 2, and 2 is selected. Unlike SetCurSheet this keeps
// the current cell, as the sheet is still the same one.
void OOoCalcSpreadSheetPolicy::FollowCurrentSheet() {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return;
  const int index = session_->SheetIndexByName(sheet.getName());
  if (index >= 0) session_->SelectSheet(index, false);
}

bool OOoCalcSpreadSheetPolicy::InsertSheet(const std::wstring& name, int position) {
  RequireDocument();
  session_->Sheets().insertNewByName(name, static_cast<short>(position));
  FollowCurrentSheet();
  return true;
}

bool OOoCalcSpreadSheetPolicy::RemoveSheet(const std::wstring& name) {
  RequireDocument();
  otk::Spreadsheet current = session_->CurrentSheet();
  // The current sheet is refused before anything is removed, because the session's selection and
  // the current cell rest on it.
  if (current.IsValid() && current.getName() == name) return false;
  session_->Sheets().removeByName(name);
  FollowCurrentSheet();
  return true;
}

bool OOoCalcSpreadSheetPolicy::RenameCurSheet(const std::wstring& name) {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return false;
  sheet.setName(name);
  return true;
}

bool OOoCalcSpreadSheetPolicy::GetUsedSize(int* cx, int* cy) {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return false;
  // Values, dates and times, texts and formulas count; formatting does not.
  otk::SheetCellRanges ranges = sheet.queryContentCells();
  // Starting at -1 makes an empty sheet come out as 0 by 0. The size counts from cell A1, not from
  // the first filled cell: content in A1:B3 and D2 has end columns 1 and 3 and end rows 2 and 1,
  // which gives cx 4 and cy 3.
  int lastColumn = -1, lastRow = -1;
  for (const otk::CellRangeAddress& address : ranges.getRangeAddresses()) {
    lastColumn = std::max(lastColumn, address.EndColumn);
    lastRow = std::max(lastRow, address.EndRow);
  }
  *cx = lastColumn + 1;
  *cy = lastRow + 1;
  return true;
}

bool OOoCalcSpreadSheetPolicy::FreezePanes(int x, int y) {
  RequireDocument();
  if (!session_->CurrentSheet().IsValid()) return false;
  otk::SpreadsheetView view = session_->View();
  ShowDocumentWindow(view, true, false);
  // x and y are the numbers of columns and rows that stay in place, so 1 and 2 freeze column A and
  // rows 1 and 2. Negative numbers count as 0.
  view.freezeAtPosition(std::max(x, 0), std::max(y, 0));
  ShowDocumentWindow(view, false, false);
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetColumnWidth(int column, double width) {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return false;
  // The column comes back as a bare object and is wrapped so that SetExtent can set its
  // properties. The index is zero-based.
  otk::TableColumn entry(sheet.getColumns().getByIndex(column).get(), sheet.getServiceManager());
  if (!entry.IsValid()) return false;
  return SetExtent(entry, width, L"OptimalWidth", L"Width");
}

bool OOoCalcSpreadSheetPolicy::SetRowHeight(int row, double height) {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return false;
  otk::TableRow entry(sheet.getRows().getByIndex(row).get(), sheet.getServiceManager());
  if (!entry.IsValid()) return false;
  return SetExtent(entry, height, L"OptimalHeight", L"Height");
}

// The count goes to the suite unchanged, also when it is 0 or negative.
bool OOoCalcSpreadSheetPolicy::InsertColumns(int column, int count) {
  // The column now at the index moves right: InsertColumns(1, 2) puts two empty columns before B,
  // and the old B becomes D.
  return OnCurrentSheet(*session_,
                        [&](const otk::Spreadsheet& sheet) { sheet.getColumns().insertByIndex(column, count); });
}

bool OOoCalcSpreadSheetPolicy::InsertRows(int row, int count) {
  return OnCurrentSheet(*session_, [&](const otk::Spreadsheet& sheet) { sheet.getRows().insertByIndex(row, count); });
}

bool OOoCalcSpreadSheetPolicy::DeleteColumns(int column, int count) {
  return OnCurrentSheet(*session_,
                        [&](const otk::Spreadsheet& sheet) { sheet.getColumns().removeByIndex(column, count); });
}

bool OOoCalcSpreadSheetPolicy::DeleteRows(int row, int count) {
  // Removal starts at the index itself, so DeleteRows(4, 2) takes out rows 5 and 6 and the rows
  // below move up.
  return OnCurrentSheet(*session_, [&](const otk::Spreadsheet& sheet) { sheet.getRows().removeByIndex(row, count); });
}

}  // namespace tblx
