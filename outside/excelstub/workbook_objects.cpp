// Workbook, its Windows and Window, Worksheets and Worksheet: the sheet
// list, saving by format or extension, the PDF export and closing.
#include <algorithm>

#include "outside/excelstub/excel_objects.h"
#include "outside/excelstub/sheet_edits.h"
#include "outside/excelstub/helper_requests.h"

namespace lvexcel {

namespace {

// Returns the extension with its dot in lower case, so callers can compare it directly with
// L".xls" and the like; empty when there is none.
std::wstring LowerExtension(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  size_t dot = path.find_last_of(L'.');
  // A dot before the last separator belongs to a folder: "C:\v1.2\book" has no extension.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(towlower(c));
  return ext;
}

// Reads digits up to the first other character, so "12.0" gives 12 and a text without leading
// digits gives 0.
int LeadingNumber(const std::wstring& text) {
  int n = 0;
  for (wchar_t c : text) {
    // Stopping once n passes 1000 keeps a long run of digits from overflowing the int.
    if (c < L'0' || c > L'9' || n > 1000) break;
    n = n * 10 + (c - L'0');
  }
  return n;
}

// Reads and writes state kept in the shared Workbook and its sheets, so separate Window objects
// over one book agree with each other.
class Window final : public DispatchObject {
 public:
  Window(const AppRef& app, std::shared_ptr<Workbook> book)
      : DispatchObject(L"Window", kMembers, std::size(kMembers)), app_(app), book_(std::move(book)) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    if (book_->closed) Refuse(L"The workbook is closed");
    if (id == 396) {
      if (kind == kGet) return SetInt(result, book_->windowState);
      int32_t state = args.ValueInt();
      if (state != -4143 && state != -4140 && state != -4137)
        Refuse(L"Unable to set the WindowState property of the Window class");
      book_->windowState = state;
      return;
    }
    // FreezePanes: above and left of the active sheet's selection.
    std::shared_ptr<Sheet> sheet = book_->activeSheet ? book_->activeSheet : book_->sheets.front();
    if (args.ValueBool()) {
      // The selection's own row and column stay scrollable: a selection starting at row 3, column
      // 2 freezes 2 rows and 1 column, and one starting at row 1, column 1 freezes nothing.
      sheet->frozenRows = sheet->selection.top - 1;
      sheet->frozenColumns = sheet->selection.left - 1;
    } else {
      sheet->frozenRows = sheet->frozenColumns = 0;
    }
  }

 private:
  // Call treats every id but 396 as FreezePanes, so a member added here needs its own branch there
  // first.
  static constexpr Member kMembers[] = {{396, L"WindowState", kGet | kPut}, {650, L"FreezePanes", kPut}};
  AppRef app_;
  std::shared_ptr<Workbook> book_;
};

class Windows final : public DispatchObject {
 public:
  Windows(const AppRef& app, std::shared_ptr<Workbook> book)
      : DispatchObject(L"Windows", kMembers, std::size(kMembers)), app_(app), book_(std::move(book)) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT* result) override {
    args.Expect(1, 1);
    // A book has a single window here, so 1 is the one index accepted.
    if (args.Int(0) != 1) throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
    SetObject(result, new Window(app_, book_));
  }

 private:
  static constexpr Member kMembers[] = {{170, L"Item", kGet}};
  AppRef app_;
  std::shared_ptr<Workbook> book_;
};

// A handle on one sheet of a book. Several may exist for the same sheet, because Worksheets makes
// a new one for each lookup; to tell sheets apart, compare the Sheet pointers as the code here
// does, not these objects.
class Worksheet final : public DispatchObject {
 public:
  Worksheet(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet)
      : DispatchObject(L"Worksheet", kMembers, std::size(kMembers)),
        app_(app), book_(std::move(book)), sheet_(std::move(sheet)) {}
  const std::shared_ptr<Sheet>& sheet() const { return sheet_; }
  const std::shared_ptr<Workbook>& book() const { return book_; }

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    if (book_->closed) Refuse(L"The workbook is closed");
    auto& sheets = book_->sheets;
    // The handle keeps its Sheet alive after a Delete, so membership in the book's list is what
    // shows that the sheet still exists. Delete below reuses this iterator, so the list must not
    // change in between.
    auto at = std::find(sheets.begin(), sheets.end(), sheet_);
    if (at == sheets.end()) Refuse(L"The worksheet was deleted");
    // Any call that is not a get counts as a change to the book, Activate and Select included.
    if (kind != kGet) book_->saved = false;
    switch (id) {
      case 304: {  // its workbook becomes the one used last
        args.Expect(0, 0);
        book_->activeSheet = sheet_;
        auto& books = app_.instance().workbooks;
        auto found = std::find(books.begin(), books.end(), book_);
        // Moves this book to the end and keeps the order of the others: activating A in A, B, C
        // gives B, C, A.
        if (found != books.end()) std::rotate(found, found + 1, books.end());
        return;
      }
      case 197: return SetObject(result, RangeOver(args));
      case 412: return SetObject(result, NewRange(app_, book_, sheet_, UsedRect(*sheet_)));
      case 110: {
        if (kind == kGet) return SetText(result, sheet_->name);
        std::wstring name = args.ValueText();
        // Names are compared without regard to case. The sheet itself is left out, so a rename
        // that changes only the case of its own name goes through.
        bool taken = std::any_of(sheets.begin(), sheets.end(), [&](const auto& other) {
          return other != sheet_ && _wcsicmp(other->name.c_str(), name.c_str()) == 0;
        });
        if (!AcceptableSheetName(name) || taken)
          Refuse(L"Cannot rename a sheet to the same name as another sheet or an unacceptable name");
        sheet_->name = name;
        return;
      }
      case 117:
        args.Expect(0, 0);
        if (sheets.size() == 1) Refuse(L"A workbook must contain at least one visible worksheet");
        // The active sheet must not point at one outside the list. With it null, FreezePanes falls
        // back to the first sheet and Add inserts at the front; the refusal above makes sure a
        // first sheet remains.
        if (book_->activeSheet == sheet_) book_->activeSheet = nullptr;
        sheets.erase(at);
        return SetBool(result, true);
      case 551: return Copy(args);
      case 238: return SetObject(result, NewRange(app_, book_, sheet_, {1, 1, kMaxRows, kMaxColumns}));
      case 1060:
        args.Expect(0, 1);
        if (args.Given(0)) Refuse(L"ChartObjects takes no index here");
        return SetObject(result, NewChartObjects(app_, book_, sheet_));
      case 235:
        args.Expect(0, 1);
        book_->activeSheet = sheet_;
        return SetBool(result, true);
      case 1377: return SetObject(result, NewShapes(app_, book_, sheet_));
      case 771:
        args.Expect(0, 1);
        if (args.Given(0)) Refuse(L"Pictures takes no index here");
        return SetObject(result, NewPictures(app_, book_, sheet_));
      case 1418: return SetObject(result, NewPageBreaks(app_, sheet_, true));
      case 1419: return SetObject(result, NewPageBreaks(app_, sheet_, false));
      case 998: return SetObject(result, NewPageSetup(app_, sheet_));
    }
  }

 private:
  // Each id needs a case in Call: one without would drop out of the switch and leave the result
  // unset.
  static constexpr Member kMembers[] = {{110, L"Name", kGet | kPut}, {117, L"Delete", kMethod},
                                        {412, L"UsedRange", kGet},
                                        {551, L"Copy", kMethod},      {238, L"Cells", kGet},
                                        {1060, L"ChartObjects", kMethod}, {235, L"Select", kMethod},
                                        {1377, L"Shapes", kGet},      {771, L"Pictures", kMethod},
                                        {1418, L"HPageBreaks", kGet}, {1419, L"VPageBreaks", kGet},
                                        {998, L"PageSetup", kGet},    {304, L"Activate", kMethod},
                                        {197, L"Range", kGet}};

  // Range(Cell1, Cell2): the area both ranges span on this sheet.
  DispatchObject* RangeOver(const Args& args) const {
    args.Expect(1, 2);
    CellRect area;
    for (size_t i = 0; i < args.count(); ++i) {
      // Only the second range may be left out; the first is always read, and alone it is the whole
      // answer.
      if (i > 0 && !args.Given(i)) continue;
      std::shared_ptr<Sheet> sheet;
      CellRect rect;
      if (!RangeOf(args.Object(i), &sheet, &rect) || sheet != sheet_)
        throw Refusal{kExcelRefused, L"Method 'Range' of object '_Worksheet' failed", args.position(i)};
      // Takes the smallest rectangle around both, whichever comes first: rows 1 to 2, columns 1 to
      // 2 with the cell at row 5, column 4 gives rows 1 to 5, columns 1 to 4.
      area = i == 0 ? rect
                    : CellRect{std::min(area.top, rect.top), std::min(area.left, rect.left),
                               std::max(area.bottom, rect.bottom), std::max(area.right, rect.right)};
    }
    return NewRange(app_, book_, sheet_, area);
  }

  // Copy(Before, After): into this or another open workbook, the copy
  // named as Excel names it ("Sheet1 (2)").
  void Copy(const Args& args) {
    args.Expect(0, 2);
    // Before wins when both are given. The choice also decides the side of the anchor on which the
    // copy lands.
    size_t which = args.Given(0) ? 0 : 1;
    if (!args.Given(which)) Refuse(L"Copy needs Before or After");
    auto* anchor = dynamic_cast<Worksheet*>(DispatchObject::From(args.Object(which)));
    if (!anchor) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(which)};
    auto& target = anchor->book()->sheets;
    auto place = std::find(target.begin(), target.end(), anchor->sheet());
    // The anchor may belong to another book than the one Call has checked, so its sheet and its
    // book are tested here as well.
    if (place == target.end() || anchor->book()->closed) Refuse(L"Copy method of Worksheet class failed");
    auto copy = std::make_shared<Sheet>(*sheet_);
    std::wstring base = sheet_->name;
    // The plain name is tried first, so a copy into a book without that name keeps it. Otherwise n
    // counts up from 2 until a name is free. The base is cut to leave room for the suffix: for n =
    // 2 it keeps at most 31 - 1 - 3 = 27 characters, and " (2)" brings the name to the limit of
    // 31.
    for (int n = 2; std::any_of(target.begin(), target.end(), [&](const auto& s) {
           return _wcsicmp(s->name.c_str(), copy->name.c_str()) == 0;
         }); ++n)
      copy->name = base.substr(0, 31 - std::to_wstring(n).size() - 3) + L" (" + std::to_wstring(n) + L")";
    // Inserting may move the list's storage, so place must not be used after this.
    target.insert(which == 0 ? place : place + 1, copy);
    anchor->book()->activeSheet = copy;
  }

  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Sheet> sheet_;
};

// Finds sheets by name or position and adds new ones. The list itself lives in the Workbook, so
// changes made through any handle show up here at once.
class Worksheets final : public DispatchObject {
 public:
  Worksheets(const AppRef& app, std::shared_ptr<Workbook> book)
      : DispatchObject(L"Worksheets", kMembers, std::size(kMembers)), app_(app), book_(std::move(book)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    if (book_->closed) Refuse(L"The workbook is closed");
    auto& sheets = book_->sheets;
    if (id == 118) return SetInt(result, static_cast<int32_t>(sheets.size()));
    if (id == 181) {
      book_->saved = false;
      return Add(args, result);
    }
    args.Expect(1, 1);
    // A string is always taken as a name, even when it holds digits: "2" looks for a sheet called
    // 2, while the number 2 picks the second sheet.
    if (V_VT(&args.Raw(0)) == VT_BSTR) {
      std::wstring name = args.Text(0);
      for (auto& sheet : sheets)
        if (_wcsicmp(sheet->name.c_str(), name.c_str()) == 0)
          return SetObject(result, new Worksheet(app_, book_, sheet));
      throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
    }
    int32_t index = args.Int(0);
    // Positions count from 1, hence the check against both ends before index - 1 is used on the
    // vector.
    if (index < 1 || index > static_cast<int32_t>(sheets.size()))
      throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
    SetObject(result, new Worksheet(app_, book_, sheets[index - 1]));
  }

 private:
  static constexpr Member kMembers[] = {{170, L"Item", kGet}, {118, L"Count", kGet}, {181, L"Add", kMethod}};

  // Add(Before, After): a new sheet named "SheetN" with the next free N.
  void Add(const Args& args, VARIANT* result) {
    args.Expect(0, 4);
    auto& sheets = book_->sheets;
    auto place = sheets.begin();  // Excel's default: before the active sheet
    if (book_->activeSheet) place = std::find(sheets.begin(), sheets.end(), book_->activeSheet);
    // After is handled second, so it overrides Before when both are given, the opposite of
    // Worksheet's Copy.
    for (size_t which : {size_t{0}, size_t{1}}) {
      if (!args.Given(which)) continue;
      auto* anchor = dynamic_cast<Worksheet*>(DispatchObject::From(args.Object(which)));
      // The anchor must be a sheet of this very book, since place has to be an iterator into this
      // list.
      if (!anchor || anchor->book() != book_) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(which)};
      place = std::find(sheets.begin(), sheets.end(), anchor->sheet());
      if (place == sheets.end()) Refuse(L"Add method of Sheets class failed");
      if (which == 1) ++place;
    }
    auto sheet = std::make_shared<Sheet>();
    // Takes the lowest free number rather than the count plus one: beside Sheet1 and Sheet3 the
    // new sheet becomes Sheet2. The list is finite, so the search ends.
    for (int n = 1;; ++n) {
      sheet->name = L"Sheet" + std::to_wstring(n);
      if (std::none_of(sheets.begin(), sheets.end(), [&](const auto& s) {
            return _wcsicmp(s->name.c_str(), sheet->name.c_str()) == 0;
          }))
        break;
    }
    sheets.insert(place, sheet);
    book_->activeSheet = sheet;
    SetObject(result, new Worksheet(app_, book_, sheet));
  }

  AppRef app_;
  std::shared_ptr<Workbook> book_;
};

// The entry point to one book: it hands out Worksheets and Windows over the same shared Workbook
// and does the saving, export and closing. Once Close has set the closed flag, calls through this
// object are refused, as they are on the Window, Worksheets and Worksheet objects of that book.
class WorkbookObject final : public DispatchObject {
 public:
  WorkbookObject(const AppRef& app, std::shared_ptr<Workbook> book)
      : DispatchObject(L"Workbook", kMembers, std::size(kMembers)), app_(app), book_(std::move(book)) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    if (book_->closed) Refuse(L"The workbook is closed");
    switch (id) {
      case 298:
        if (kind == kGet) return SetBool(result, book_->saved);
        book_->saved = args.ValueBool();
        return;
      case 494: return SetObject(result, new Worksheets(app_, book_));
      case 430: return SetObject(result, new Windows(app_, book_));
      case 148: {
        Application* app = app_.get();
        // The application object already exists and is shared, unlike the newly made objects of
        // the other branches, so the caller's reference has to be added here.
        app->AddRef();
        return SetObject(result, app);
      }
      case 284: return SaveAs(args);
      case 2493: return ExportFixed(args);
      case 277: return Close(args);
      case 304:
        args.Expect(0, 0);
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {494, L"Worksheets", kGet}, {430, L"Windows", kGet},  {148, L"Application", kGet},
      {284, L"SaveAs", kMethod},  {2493, L"ExportAsFixedFormat", kMethod},
      {277, L"Close", kMethod},   {304, L"Activate", kMethod}, {298, L"Saved", kGet | kPut}};

  void SaveAs(const Args& args) {
    args.Expect(1, 12);
    std::wstring path = args.Text(0);
    if (path.empty()) throw Refusal{kExcelRefused, L"SaveAs needs a file name", args.position(0)};
    const std::wstring ext = LowerExtension(path);
    FileKind kind;
    // An explicit format outranks the extension: "a.ods" with format 56 is stored as kXls under
    // that name. The extension counts only when no format is given.
    if (args.Given(1)) {
      switch (args.Int(1)) {
        case 56: kind = FileKind::kXls; break;
        case 60: kind = FileKind::kOds; break;
        case 51: kind = FileKind::kXlsx; break;
        default: throw Refusal{kExcelRefused, L"SaveAs method of Workbook class failed", args.position(1)};
      }
    } else if (ext == L".xls") {
      kind = FileKind::kXls;
    } else if (ext == L".ods") {
      kind = FileKind::kOds;
    } else if (ext == L".xlsx") {
      kind = FileKind::kXlsx;
    } else {  // Excel's own default: the new format from version 12 on
      kind = LeadingNumber(CurrentVersion()) >= 12 ? FileKind::kXlsx : FileKind::kXls;
    }
    // Only the path the book already has is barred, compared without regard to case; a read-only
    // book may be saved elsewhere.
    if (book_->readOnly && _wcsicmp(path.c_str(), book_->path.c_str()) == 0)
      throw Refusal{kExcelRefused, L"The workbook is read-only; save it under another name", args.position(0)};
    StoreWorkbook(*book_, path, kind);
    // Set after the store, so that if it throws the book keeps its old path and its unsaved state.
    book_->path = path;
    book_->saved = true;
  }

  void ExportFixed(const Args& args) {
    // Excel learnt the member in version 12.
    if (LeadingNumber(CurrentVersion()) < 12) throw Refusal{DISP_E_MEMBERNOTFOUND, {}};
    args.Expect(1, 9);
    if (args.Int(0) != 0) throw Refusal{kExcelRefused, L"Only PDF is supported", args.position(0)};
    // Expect lets a call with the type alone through, so the missing file name is caught here.
    if (!args.Given(1)) throw Refusal{DISP_E_PARAMNOTFOUND, {}, args.position(1)};
    std::wstring path = args.Text(1);
    if (path.empty()) throw Refusal{kExcelRefused, L"ExportAsFixedFormat needs a file name", args.position(1)};
    // An export leaves path and saved as they were: the book still belongs to its own file and its
    // changes still count as unsaved.
    StoreWorkbook(*book_, path, FileKind::kPdf);
  }

  void Close(const Args& args) {
    args.Expect(0, 3);
    // Without a first argument nothing is stored and nobody is asked: changes since the last save
    // go with the book.
    bool save = args.Given(0) && args.Bool(0);
    if (save) {
      std::wstring path = args.Given(1) ? args.Text(1) : book_->path;
      if (path.empty()) Refuse(L"The workbook has no file name");
      std::wstring ext = LowerExtension(path);
      // Any extension other than .ods and .xlsx, or none, means kXls here, whatever the version;
      // SaveAs consults the version instead. If the store throws, the lines below are not reached
      // and the book stays open.
      StoreWorkbook(*book_, path, ext == L".ods" ? FileKind::kOds : ext == L".xlsx" ? FileKind::kXlsx : FileKind::kXls);
    }
    // Handles still held by the caller keep the Workbook alive after it leaves the list; this flag
    // is what makes them refuse further calls.
    book_->closed = true;
    auto& books = app_.instance().workbooks;
    books.erase(std::remove(books.begin(), books.end(), book_), books.end());
  }

  AppRef app_;
  std::shared_ptr<Workbook> book_;
};

}  // namespace

// The classes above sit in an unnamed namespace, so other source files create their objects
// through this function and NewWorksheet.
DispatchObject* NewWorkbook(const AppRef& app, std::shared_ptr<Workbook> book) {
  return new WorkbookObject(app, std::move(book));
}

DispatchObject* NewWorksheet(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet) {
  return new Worksheet(app, std::move(book), std::move(sheet));
}

}  // namespace lvexcel
