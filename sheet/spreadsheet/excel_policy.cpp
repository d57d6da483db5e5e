// The Excel back end: finding or starting the shared Excel, documents,
// sheets, the used area, frozen panes, column widths, row heights and
// inserted or deleted columns and rows.
#include "sheet/spreadsheet/excel_policy.h"

#include <comdef.h>

#include <algorithm>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {
namespace {

// Drives Excel through late-bound IDispatch calls for one document per object, while all objects
// in the process share a user count. Construction joins a running Excel or starts one; the first
// user saves and switches off alerts and screen updating, and the last one restores them or quits
// the Excel started here. Opening or creating a document sets the workbook and current sheet that
// the later operations need, and without these most of them answer false or -1. Callers count
// sheets, columns and rows from 0, Excel from 1, so the conversion happens at each call into
// Excel.
const CLSID kExcelApplication = {0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Shared by every back end of the process; the lock lives with the module.
class ExcelLock {
 public:
  ExcelLock() { InitializeCriticalSectionAndSpinCount(&section_, 4000); }
  ~ExcelLock() { DeleteCriticalSection(&section_); }
  // Enter and Leave are paired by hand without a guard object, so code between them must neither
  // throw nor return early.
  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

ExcelLock g_excelLock;
int32_t g_excelUsers = 0;       // guarded by g_excelLock
bool g_excelStarted = false;    // guarded by g_excelLock
// The settings found by the first user. Detach writes them back only to an Excel that was already
// running; one that was started here is quit instead.
VARIANT_BOOL g_savedDisplayAlerts = VARIANT_TRUE;
VARIANT_BOOL g_savedScreenUpdating = VARIANT_TRUE;

Variant BoolOf(VARIANT_BOOL value) {
  Variant v;
  v.vt = VT_BOOL;
  v.boolVal = value;
  return v;
}

// A failure leaves as export_error 1 with the system text of its code.
template <typename Call>
auto Strict(Call&& call) {
  try {
    return call();
  } catch (const _com_error& error) {
    // Throws for a failure code, so the rethrow below is reached only if the code does not count
    // as a failure.
    ThrowIfFailed(error.Error());
    throw;
  }
}

// Item(position) of a collection; null when it answers no IDispatch.
DispatchRef ItemAt(const DispatchRef& collection, int position) {
  // Positions count from 1, as in Excel's own collections.
  Variant item = ExcelCall(collection.get(), kItem, kGet, {otk::VI4(position)});
  if (item.vt != VT_DISPATCH && item.vt != VT_UNKNOWN) return {};
  IUnknown* unknown = item.vt == VT_DISPATCH ? item.pdispVal : item.punkVal;
  IDispatch* object = nullptr;
  // QueryInterface adds a reference of its own, which Adopt takes over; the one held by item is
  // released separately.
  if (!unknown || FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)))) return {};
  return DispatchRef::Adopt(object);
}

int CountOf(IDispatch* collection) { return ExcelGetAs(collection, kCount, VT_I4).lVal; }

std::wstring TextUpToNul(const Variant& value) {
  // SysStringLen bounds the search for the NUL, so the scan cannot run past the end of the string.
  return value.bstrVal ? std::wstring(value.bstrVal, wcsnlen(value.bstrVal, SysStringLen(value.bstrVal)))
                       : std::wstring();
}

std::wstring NameOf(const DispatchRef& sheet) { return TextUpToNul(ExcelGetAs(sheet.get(), kName, VT_BSTR)); }

// Grows cx, cy to the last column and row of the range.
void Measure(IDispatch* range, int* cx, int* cy) {
  // Excel's column and row numbers start at 1, so the last line number is also a count from the
  // sheet's edge: a range starting at column 2 and 3 wide ends at 2 + 3 - 1 = 4.
  const int column = ExcelGetAs(range, kColumn, VT_I4).lVal;
  const int row = ExcelGetAs(range, kRow, VT_I4).lVal;
  const int width = CountOf(ExcelGetObject(range, kColumns).get());
  const int height = CountOf(ExcelGetObject(range, kRows).get());
  *cx = std::max(*cx, column + width - 1);
  *cy = std::max(*cy, row + height - 1);
}

// The cells of the used range of one kind; null when there are none.
DispatchRef SpecialCells(const DispatchRef& used, int type) {
  // Having no matching cells is an ordinary case here, so the failure becomes a null reference
  // that GetUsedSize skips.
  try {
    return ExcelCallObject(used.get(), kSpecialCells, {otk::VI4(type), otk::VI4(23)});
  } catch (...) {  // Excel fails when no cell is of that kind
    return {};
  }
}

}  // namespace

// The destructor does not run when a constructor throws, so a failed Attach is undone here.
MsExcelSpreadSheetPolicy::MsExcelSpreadSheetPolicy() {
  try {
    Attach();
  } catch (...) {
    // A set application_ means that Attach got as far as taking its place in the user count, which
    // must be given back before the reference goes.
    if (application_) Detach();
    currentCell_.Reset();
    currentSheet_.Reset();
    workbook_.Reset();
    application_.Reset();
    throw;
  }
}

std::unique_ptr<ISpreadSheetPolicy> NewMsExcelSpreadSheetPolicy() {
  return std::make_unique<MsExcelSpreadSheetPolicy>();
}

// Joins the registered running Excel if it offers IDispatch and starts a new one otherwise. COM
// must already be initialised on the calling thread.
void MsExcelSpreadSheetPolicy::Attach() {
  application_.Reset();
  IUnknown* unknown = nullptr;
  if (SUCCEEDED(GetActiveObject(kExcelApplication, nullptr, &unknown)) && unknown) {
    IDispatch* running = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&running))))
      application_ = DispatchRef::Adopt(running);
    // The IDispatch from QueryInterface holds its own reference, so this one is released whether
    // or not the query worked.
    unknown->Release();
  }
  bool first = true;
  if (application_) {
    g_excelLock.Enter();
    // Tested and raised under one lock, so two objects attaching together cannot both count as the
    // first user.
    first = g_excelUsers == 0;
    ++g_excelUsers;
    g_excelLock.Leave();
  } else {
    unknown = nullptr;
    ThrowIfFailed(CoCreateInstance(kExcelApplication, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&unknown)));
    // Puts the new server into the running state before its IDispatch is requested.
    HRESULT hr = OleRun(unknown);
    IDispatch* started = nullptr;
    if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&started));
    // Released before the check below, so a failure does not leak the new object.
    unknown->Release();
    ThrowIfFailed(hr);
    application_ = DispatchRef::Adopt(started);
    g_excelLock.Enter();
    // Marks this Excel as the process's own, which makes the last Detach quit it and not restore
    // its settings.
    g_excelStarted = true;
    g_excelUsers = 1;
    g_excelLock.Leave();
  }
  // A later user would read the values already switched off and overwrite the saved originals with
  // them.
  if (!first) return;
  g_savedDisplayAlerts = ExcelGetAs(application_.get(), kDisplayAlerts, VT_BOOL).boolVal;
  g_savedScreenUpdating = ExcelGetAs(application_.get(), kScreenUpdating, VT_BOOL).boolVal;
  // With alerts off, Excel deletes sheets without stopping for a confirmation that nobody may be
  // there to answer.
  ExcelPut(application_.get(), kDisplayAlerts, otk::VBool(false));
  ExcelPut(application_.get(), kScreenUpdating, otk::VBool(false));
}

// Gives back one place in the user count. The decision is made under the lock, but the Excel calls
// follow after it, so other threads do not wait on them. It needs application_ still set and
// swallows failures, as it runs from the destructor and from the constructor's cleanup.
void MsExcelSpreadSheetPolicy::Detach() noexcept {
  bool quit = false, restore = false;
  g_excelLock.Enter();
  --g_excelUsers;
  if (g_excelStarted) {
    if (g_excelUsers == 0) {
      g_excelStarted = false;
      quit = true;
    }
  } else {
    // An Excel that was running before is left open and gets its settings back once its last user
    // here leaves.
    restore = g_excelUsers == 0;
  }
  g_excelLock.Leave();
  if (restore) {
    try {
      ExcelPut(application_.get(), kScreenUpdating, BoolOf(g_savedScreenUpdating));
    } catch (...) {  // each setting on its own; Excel may be gone
    }
    try {
      ExcelPut(application_.get(), kDisplayAlerts, BoolOf(g_savedDisplayAlerts));
    } catch (...) {
    }
  }
  if (quit) {
    try {
      // Alerts are still off at this point, so Excel does not ask about unsaved workbooks.
      ExcelCall(application_.get(), kQuit, kMethod);
    } catch (...) {
    }
  }
}

MsExcelSpreadSheetPolicy::~MsExcelSpreadSheetPolicy() {
  if (application_) {
    if (workbook_) {
      try {
        // The workbook is closed before Detach, which may quit Excel. The false argument declines
        // to save changes, and an exception must not leave the destructor.
        ExcelCall(workbook_.get(), kClose, kMethod, {otk::VBool(false), VMissing(), VMissing()});
      } catch (...) {  // unsaved changes go either way
      }
    }
    Detach();
  }
  currentCell_.Reset();
  currentSheet_.Reset();
  workbook_.Reset();
  application_.Reset();
}

// Drops the references from the cell outwards to the workbook and makes no Excel call of its own.
// Afterwards the sheet operations see null references and answer that no document is open.
void MsExcelSpreadSheetPolicy::ReleaseDocument() {
  currentCell_.Reset();
  currentSheet_.Reset();
  workbook_.Reset();
}

DispatchRef MsExcelSpreadSheetPolicy::Worksheets() const { return ExcelGetObject(workbook_.get(), kWorksheets); }

bool MsExcelSpreadSheetPolicy::CreateDoc(const std::wstring&) {
  ReleaseDocument();
  DispatchRef books = ExcelGetObject(application_.get(), kWorkbooks);
  workbook_ = ExcelCallObject(books.get(), kAdd, {VMissing()});
  // Excel's default template may bring several sheets; one is kept.
  for (int last = -1;;) {
    // The collection is fetched and counted again after each deletion. From three sheets the loop
    // deletes the third, then the second, and keeps the first.
    DispatchRef sheets = Worksheets();
    const int count = CountOf(sheets.get());
    if (count == 1) {
      currentSheet_ = ItemAt(sheets, 1);
      return true;
    }
    // An unchanged count means that the last deletion had no effect; without this test the loop
    // would never end.
    if (count < 1 || count == last) throw export_error(kResultComFailure, "the new workbook keeps its sheets");
    last = count;
    DispatchRef sheet = ItemAt(sheets, count);
    Strict([&] { return ExcelCall(sheet.get(), kDelete, kMethod); });
  }
}

bool MsExcelSpreadSheetPolicy::OpenDoc(const std::wstring& path, const std::wstring& options) {
  ReleaseDocument();
  DispatchRef books = ExcelGetObject(application_.get(), kWorkbooks);
  // Without the option the argument is left out, so Excel applies its own default.
  Variant readOnly = IsInOptionList(options, L"readonly") ? otk::VBool(true) : VMissing();
  workbook_ = ExcelCallObject(books.get(), kOpen,
                              {otk::VStr(path), VMissing(), readOnly, VMissing(), VMissing(), VMissing(),
                               VMissing(), VMissing(), VMissing(), VMissing(), VMissing(), VMissing(),
                               VMissing()});
  // The first sheet becomes the current one, whichever sheet was active when the file was saved.
  currentSheet_ = ItemAt(Worksheets(), 1);
  return true;
}

bool MsExcelSpreadSheetPolicy::SaveDoc(const std::wstring& path, const std::wstring&) {
  // Saving without a document is an export_error, unlike the sheet operations, which answer false.
  if (!workbook_) throw export_error(kResultFailed, "document not opened");
  SaveWorkbook(workbook_, path);
  return true;
}

const wchar_t* MsExcelSpreadSheetPolicy::GetAppName() { return L"EXCEL"; }

int MsExcelSpreadSheetPolicy::GetSheetCount() {
  if (!workbook_) return -1;
  return CountOf(Worksheets().get());
}

// Answers the position counted from 1, or 0 when no sheet has the name; the sheet itself is handed
// over only if the caller passes a place for it. Names are compared exactly, including upper and
// lower case.
int MsExcelSpreadSheetPolicy::FindSheet(const std::wstring& name, DispatchRef* sheet) const {
  DispatchRef sheets = Worksheets();
  const int count = CountOf(sheets.get());
  for (int i = 1; i <= count; ++i) {
    DispatchRef item = ItemAt(sheets, i);
    if (item && NameOf(item) == name) {
      if (sheet) *sheet = std::move(item);
      return i;
    }
  }
  return 0;
}

int MsExcelSpreadSheetPolicy::GetSheetIndex(const std::wstring& name) {
  if (!workbook_) return -1;
  // Maps Excel's first position to 0 and the "not found" 0 to -1, the same answer as without a
  // document.
  return FindSheet(name, nullptr) - 1;
}

bool MsExcelSpreadSheetPolicy::GetSheetName(int index, std::wstring* name) {
  if (!workbook_) return false;
  DispatchRef sheet = ItemAt(Worksheets(), index + 1);
  if (!sheet) return false;
  *name = NameOf(sheet);
  return true;
}

bool MsExcelSpreadSheetPolicy::GetCurSheetName(std::wstring* name) {
  if (!currentSheet_) return false;
  *name = NameOf(currentSheet_);
  return true;
}

bool MsExcelSpreadSheetPolicy::SetCurSheet(const std::wstring& name) {
  if (!workbook_) return false;
  DispatchRef sheet;
  if (!FindSheet(name, &sheet)) return false;
  // The cached cell belongs to the sheet being left and must not serve the new one.
  currentCell_.Reset();
  currentSheet_ = sheet;
  // Frozen panes and the format probe work on Excel's active sheet.
  Strict([&] { return ExcelCall(currentSheet_.get(), kActivate, kMethod); });
  return true;
}

bool MsExcelSpreadSheetPolicy::InsertSheet(const std::wstring& name, int position) {
  if (!workbook_) return false;
  DispatchRef sheets = Worksheets();
  Variant before = VMissing();
  // For a position outside 0 to count - 1 the Before argument is left out, and Excel chooses the
  // place.
  if (position >= 0 && position < CountOf(sheets.get())) {
    DispatchRef anchor = ItemAt(sheets, position + 1);
    before = otk::VObj(anchor.get());
  }
  Variant added = ExcelCall(sheets.get(), kAdd, kMethod, {before, VMissing(), VMissing(), VMissing()});
  IDispatch* sheet = nullptr;
  // The added sheet may come back as either interface kind; another type gives null and the answer
  // false.
  IUnknown* unknown = added.vt == VT_DISPATCH ? added.pdispVal : added.vt == VT_UNKNOWN ? added.punkVal : nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sheet)))) return false;
  DispatchRef made = DispatchRef::Adopt(sheet);
  ExcelPut(made.get(), kName, otk::VStr(name));
  return true;
}

bool MsExcelSpreadSheetPolicy::RemoveSheet(const std::wstring& name) {
  if (!workbook_) return false;
  DispatchRef sheet;
  if (!FindSheet(name, &sheet)) return false;
  if (!currentSheet_) throw _com_error(E_POINTER);
  // The current sheet is refused, since deleting it would leave currentSheet_ pointing at a sheet
  // that no longer exists. Sheet names are unique within a workbook, so equal names mean the same
  // sheet.
  if (NameOf(sheet) == NameOf(currentSheet_)) return false;
  Strict([&] { return ExcelCall(sheet.get(), kDelete, kMethod); });
  return true;
}

bool MsExcelSpreadSheetPolicy::RenameCurSheet(const std::wstring& name) {
  if (!currentSheet_) return false;
  ExcelPut(currentSheet_.get(), kName, otk::VStr(name));
  return true;
}

// Measures from cell A1 to the furthest cell that one of the two special-cell queries reports, not
// simply the size of UsedRange, which may start further in or take in cells that are merely
// formatted. A sheet where neither query finds anything gives 0 by 0 and still answers true.
bool MsExcelSpreadSheetPolicy::GetUsedSize(int* cx, int* cy) {
  if (!currentSheet_) return false;
  Variant range = ExcelCall(currentSheet_.get(), kUsedRange, kGet);
  if (range.vt != VT_DISPATCH || !range.pdispVal) return false;
  DispatchRef used = DispatchRef::Share(range.pdispVal);
  int width = 0, height = 0;
  if (CountOf(ExcelGetObject(used.get(), kColumns).get()) >= 1 &&
      CountOf(ExcelGetObject(used.get(), kRows).get()) >= 1) {
    // Read before the queries, because they change this flag; a workbook that had real changes
    // must stay marked as changed.
    const bool wasSaved = ExcelGetAs(workbook_.get(), kSaved, VT_BOOL).boolVal == VARIANT_TRUE;
    DispatchRef constants = SpecialCells(used, 2);
    DispatchRef formulas = SpecialCells(used, -4123);
    // Asking for special cells marks the workbook as changed.
    if (wasSaved) ExcelPut(workbook_.get(), kSaved, otk::VBool(true));
    for (const DispatchRef* cells : {&constants, &formulas}) {
      if (!*cells) continue;
      DispatchRef areas = ExcelGetObject(cells->get(), kAreas);
      const int count = CountOf(areas.get());
      // A single area is the range itself; several areas are measured one by one, as Columns and
      // Rows of a multi-area range describe just the first area.
      if (count == 1) {
        Measure(cells->get(), &width, &height);
        continue;
      }
      for (int i = 1; i <= count; ++i) {
        DispatchRef area = ExcelGetObject(areas.get(), kItem, {otk::VI4(i)});
        Measure(area.get(), &width, &height);
      }
    }
  }
  *cx = width;
  *cy = height;
  return true;
}

// Here x and y are the numbers of columns and rows to freeze. Excel freezes above and to the left
// of the selected cell, so x = 2 and y = 1 select column 3, row 2, which is C2.
bool MsExcelSpreadSheetPolicy::FreezePanes(int x, int y) {
  if (!currentSheet_) return false;
  const int row = y < 1 ? 1 : y + 1, column = x < 1 ? 1 : x + 1;
  DispatchRef cells = ExcelGetObject(currentSheet_.get(), kCells);
  DispatchRef cell = GetCell(cells, column, row);
  DispatchRef range = ExcelGetObject(currentSheet_.get(), kRange, {otk::VObj(cell.get()), otk::VObj(cell.get())});
  // Select works only on the active sheet, which is why SetCurSheet activates the sheet it
  // chooses.
  ExcelCall(range.get(), kSelect, kMethod);
  DispatchRef windows = ExcelGetObject(workbook_.get(), kWindows);
  DispatchRef window = ItemAt(windows, 1);
  ExcelPut(window.get(), kFreezePanes, otk::VBool(true));
  return true;
}

// Takes a column counted from 0 and answers null without a current sheet, which SetExtent and
// ShiftLines turn into false.
DispatchRef MsExcelSpreadSheetPolicy::WholeColumn(int column) const {
  if (!currentSheet_) return {};
  return GetColumn(ExcelGetObject(currentSheet_.get(), kCells), column + 1);
}

DispatchRef MsExcelSpreadSheetPolicy::WholeRow(int row) const {
  if (!currentSheet_) return {};
  return GetRow(ExcelGetObject(currentSheet_.get(), kCells), row + 1);
}

// Shared by columns and rows: a negative size fits the line to its contents, zero hides it, and a
// positive size is in centimetres. An inch is 2.54 cm or 72 points, so 5.08 cm becomes 144 points.
bool MsExcelSpreadSheetPolicy::SetExtent(const DispatchRef& line, DISPID lines, double centimetres, bool column) {
  if (!line) return false;
  if (centimetres < 0) {
    DispatchRef all = ExcelGetObject(line.get(), lines);
    Strict([&] { return ExcelCall(all.get(), kAutoFit, kMethod); });
  } else if (centimetres == 0) {
    // As a 16-bit integer, -1 has the same bits as VARIANT_TRUE.
    ExcelPut(line.get(), kHidden, otk::VI2(-1));
  } else if (column) {
    SetColumnWidthPoints(line, centimetres / 2.54 * 72);
  } else {
    SetRowHeightPoints(line, centimetres / 2.54 * 72);
  }
  return true;
}

bool MsExcelSpreadSheetPolicy::SetColumnWidth(int column, double width) {
  if (!currentSheet_) return false;
  return SetExtent(WholeColumn(column), kColumns, width, true);
}

bool MsExcelSpreadSheetPolicy::SetRowHeight(int row, double height) {
  if (!currentSheet_) return false;
  return SetExtent(WholeRow(row), kRows, height, false);
}

// The member selects inserting or deleting, and shift is passed on to Excel unchanged. A count of
// zero or less makes no call and still answers true.
bool MsExcelSpreadSheetPolicy::ShiftLines(const DispatchRef& line, int count, DISPID member, int shift) {
  if (!line) return false;
  for (int i = 0; i < count; ++i)
    Strict([&] { return ExcelCall(line.get(), member, kMethod, {otk::VI4(shift)}); });
  return true;
}

bool MsExcelSpreadSheetPolicy::InsertColumns(int column, int count) {
  if (!currentSheet_) return false;
  // The line is looked up once, before the first insertion, so column refers to the sheet as it
  // was before the call.
  return ShiftLines(WholeColumn(column), count, kInsert, -4161);
}

bool MsExcelSpreadSheetPolicy::InsertRows(int row, int count) {
  if (!currentSheet_) return false;
  return ShiftLines(WholeRow(row), count, kInsert, -4121);
}

bool MsExcelSpreadSheetPolicy::DeleteColumns(int column, int count) {
  if (!currentSheet_) return false;
  return ShiftLines(WholeColumn(column), count, kDelete, -4159);
}

bool MsExcelSpreadSheetPolicy::DeleteRows(int row, int count) {
  if (!currentSheet_) return false;
  return ShiftLines(WholeRow(row), count, kDelete, -4162);
}

}  // namespace tblx
