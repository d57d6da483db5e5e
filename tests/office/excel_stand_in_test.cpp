// The Excel stand-in (lvexcel.dll) under Wine, driven by DISPID as the
// exporters drive Excel: the members it answers and the calls it refuses,
// its life cycle in the running object table, Excel's rules on values,
// widths and names, and workbooks stored by LibreOffice and read back.
#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "tests/office/dispatch_client.h"

using officetest::CallFailure;
using officetest::Invoke;
using officetest::Var;

namespace {

// SetUpTestSuite checks that the ProgID Excel.Application resolves to this class id. The tests
// then use it both to create instances and to look them up with GetActiveObject, so a change here
// has to match the registration.
const CLSID kExcelClsid = {0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr HRESULT kExcelRefused = static_cast<HRESULT>(0x800A03EC);

// DISPIDs the exporters use.
enum : DISPID {
  // A DISPID means something only together with the object it is sent to. kAdd goes to the
  // workbooks, the page breaks and the chart objects, and kItem to the worksheets and the cells.
  // The enum is unscoped with DISPID as its underlying type, so the names pass to Invoke without a
  // cast.
  kValue = 6, kWidth = 122, kFont = 146, kItem = 170, kAdd = 181, kRange = 197, kAddress = 236,
  kCells = 238, kColumnWidth = 242, kEntireColumn = 246, kRowHeight = 272, kClose = 277,
  kSaveAs = 284, kQuit = 302, kDisplayAlerts = 343, kScreenUpdating = 382, kVersion = 392, kAppVisible = 558,
  kWindowState = 396, kWorksheets = 494, kWorkbooks = 572, kOpen = 682, kName = 110,
  kNumberFormat = 193, kCount = 118, kExportAsFixedFormat = 2493, kBold = 96, kMerge = 564,
  kShapes = 1377, kAddLine = 1722, kAddShape = 1727, kAddTextbox = 1734, kLine = 817, kFill = 1663,
  kVisible = 112, kTransparency = 111, kShapeSelect = 235, kSelection = 147, kCharacters = 603, kText = 138,
  kHPageBreaks = 1418, kVPageBreaks = 1419, kPageSetup = 998, kOrientation = 134, kZoom = 663,
  kLeftMargin = 999, kFitToPagesWide = 1014, kFitToPagesTall = 1013, kEndArrowheadStyle = 106,
  kChartObjects = 1060, kChart = 7, kSetSourceData = 1413, kHasTitle = 54, kChartTitle = 81, kCaption = 139
};
constexpr WORD kGet = DISPATCH_PROPERTYGET, kPut = DISPATCH_PROPERTYPUT, kCall = DISPATCH_METHOD;

using SetVersionFn = void(WINAPI*)(const wchar_t*);
using InspectFn = HRESULT(WINAPI*)(IDispatch*, const wchar_t*, VARIANT*);

// The caller owns the one reference returned. A failure is recorded with EXPECT, since ASSERT
// cannot be used in a function that returns a value, so the result may be null and a caller that
// goes on has to allow for that.
IDispatch* NewExcel() {
  IDispatch* app = nullptr;
  EXPECT_EQ(CoCreateInstance(kExcelClsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&app)),
            S_OK)
      << "the test set-up registers the stand-in as Excel.Application";
  return app;
}

// GetTempPathW gives a folder that ends in a backslash, so the prefix follows it directly:
// "out.pdf" becomes "lvexcel-test-out.pdf" in that folder.
std::wstring TempPath(const std::wstring& name) {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"lvexcel-test-" + name;
}

// A file that cannot be opened gives the same empty string as an empty file. The signature checks
// below fail on either, because an empty string starts with none of the signatures.
std::string ReadFile(const std::wstring& path) {
  std::string bytes;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return bytes;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

// The tests share one instance through App() and separate themselves by workbook: a test that uses
// the shared instance makes its own workbook and closes it at the end. The life-cycle, thread and
// record tests make instances of their own instead.
class ExcelStandInTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // COM has to be initialised on this thread before the ProgID lookup and the first
    // CoCreateInstance.
    CoInitialize(nullptr);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), S_OK);
    ASSERT_TRUE(IsEqualCLSID(clsid, kExcelClsid));
    // Loads the module; the instance ends at once.
    NewExcel()->Release();
    // GetModuleHandleW finds a module but does not load one, so this works only after the instance
    // above has brought the library in. Its two exports are fetched by name because they are not
    // reachable through IDispatch.
    HMODULE module = GetModuleHandleW(L"lvexcel.dll");
    ASSERT_NE(module, nullptr);
    setVersion_ = reinterpret_cast<SetVersionFn>(GetProcAddress(module, "LvExcelSetVersion"));
    inspect_ = reinterpret_cast<InspectFn>(GetProcAddress(module, "LvExcelInspect"));
    ASSERT_TRUE(setVersion_ && inspect_);
  }
  static void TearDownTestSuite() {
    if (app_) app_->Release();
    // Cleared so that a repeated run of the suite in one process starts with no kept instance,
    // which the life-cycle test relies on.
    app_ = nullptr;
  }
  // The instance the tests share, made on first use (the life-cycle test
  // runs first, while no instance is kept).
  static IDispatch* App() {
    if (!app_) app_ = NewExcel();
    return app_;
  }
  // LvExcelSetVersion takes no instance, so a version set by one test would stay in force for the
  // next. Resetting it here also covers a test that leaves early through a failed ASSERT.
  void TearDown() override { setVersion_(L"16.0"); }

  // The template argument decides the number of sheets: left out, the workbook has three; with
  // -4167 it has one, as NewWorkbooksAndSheetNames checks.
  static Var NewWorkbook(const Var& templateArg = Var::Missing()) {
    Var books = Invoke(App(), kWorkbooks, kGet);
    return Invoke(books.object(), kAdd, kCall, {templateArg});
  }
  static Var Sheet(IDispatch* book, int index) {
    Var sheets = Invoke(book, kWorksheets, kGet);
    return Invoke(sheets.object(), kItem, kGet, {Var::I4(index)});
  }
  // Row comes first, then column, both counted from 1: Cell(sheet, 3, 2) is B3.
  static Var Cell(IDispatch* sheet, int row, int column) {
    Var cells = Invoke(sheet, kCells, kGet);
    return Invoke(cells.object(), kItem, kGet, {Var::I4(row), Var::I4(column)});
  }
  static Var Inspect(IDispatch* range, const wchar_t* what) {
    Var out;
    inspect_(range, what, &out);
    return out;
  }

  static IDispatch* app_;
  static SetVersionFn setVersion_;
  static InspectFn inspect_;
};

IDispatch* ExcelStandInTest::app_ = nullptr;
SetVersionFn ExcelStandInTest::setVersion_ = nullptr;
InspectFn ExcelStandInTest::inspect_ = nullptr;

TEST_F(ExcelStandInTest, ApplicationLivesInTheRunningObjectTableUntilQuitOrLastRelease) {
  // Gives the registered instance with a reference the caller must release, or null when the table
  // has none. The table hands out IUnknown, so the IDispatch interface is asked for to allow a
  // direct comparison with what NewExcel returned.
  auto running = []() -> IDispatch* {
    IUnknown* unknown = nullptr;
    if (FAILED(GetActiveObject(kExcelClsid, nullptr, &unknown))) return nullptr;
    IDispatch* dispatch = nullptr;
    unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    unknown->Release();
    return dispatch;
  };
  // This holds only while App() has not been called, since a kept instance would be found here. A
  // test placed before this one must therefore not use the shared instance.
  ASSERT_EQ(running(), nullptr);
  IDispatch* second = NewExcel();
  IDispatch* found = running();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, second);
  found->Release();
  // The workbook is held across Quit on purpose. The object behind it is still referenced
  // afterwards, so the call below reaches it and shows that it answers with an exception.
  Var book = Invoke(Invoke(second, kWorkbooks, kGet).object(), kAdd, kCall, {Var::Missing()});
  Invoke(second, kQuit, kCall);
  CallFailure failure;
  Invoke(book.object(), kWorksheets, kGet, {}, &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION) << "a workbook of a quit instance is closed";
  EXPECT_EQ(running(), nullptr) << "Quit leaves the table";
  second->Release();

  IDispatch* third = NewExcel();
  ASSERT_NE(third, nullptr);
  IDispatch* again = running();
  EXPECT_EQ(again, third);
  // This reference has to go before the instance's own. If it were still held, the instance would
  // live past third->Release() and the last check would fail for the wrong reason.
  if (again) again->Release();
  third->Release();
  EXPECT_EQ(running(), nullptr) << "the table holds no reference that keeps it alive";
}

// Each export makes its instance on a thread of its own. Under Wine a
// process hangs once 65 apartments have exported an object, so the table's
// entry must not export the instance from the thread that made it.
TEST_F(ExcelStandInTest, InstancesOfManyThreadsEnterTheTableOneAfterTheOther) {
  // Eighty rounds go past the limit of 65 apartments, so an entry that exported the instance would
  // hang the test before its end. Each thread is joined before the next starts, which leaves one
  // of these instances at a time in the table.
  for (int round = 0; round < 80; ++round) {
    bool found = false;
    std::thread worker([&] {
      CoInitialize(nullptr);
      IDispatch* app = NewExcel();
      IUnknown* running = nullptr;
      if (app && SUCCEEDED(GetActiveObject(kExcelClsid, nullptr, &running)) && running) {
        IDispatch* dispatch = nullptr;
        running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        // Equal pointers show that the table led to the instance itself and not to a proxy for it.
        found = dispatch == app;
        if (dispatch) dispatch->Release();
        running->Release();
      }
      if (app) {
        // Quit and the release come before CoUninitialize, because the instance belongs to the
        // apartment that ends there. The next round then finds no entry left from this one.
        Invoke(app, kQuit, kCall);
        app->Release();
      }
      CoUninitialize();
    });
    worker.join();
    ASSERT_TRUE(found) << "round " << round;
  }
}

// What the table keeps may come from any program of the user: a record cut
// short or changed is refused, or names an instance that lives; never more.
TEST_F(ExcelStandInTest, TableRecordsCutOrChangedAreRefused) {
  IDispatch* app = NewExcel();
  ASSERT_NE(app, nullptr);
  IUnknown* running = nullptr;
  ASSERT_EQ(GetActiveObject(kExcelClsid, nullptr, &running), S_OK);
  IMarshal* face = nullptr;
  ASSERT_EQ(running->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&face)), S_OK);
  running->Release();
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // The test writes the same kind of record the table would hold. TABLEWEAK asks for one that can
  // be read repeatedly and does not keep the instance alive, which is why take() can use the same
  // bytes many times.
  ASSERT_EQ(face->MarshalInterface(stream, IID_IUnknown, face, MSHCTX_LOCAL, nullptr, MSHLFLAGS_TABLEWEAK), S_OK);
  face->Release();
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  std::string record(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  LARGE_INTEGER start{};
  // Marshalling leaves the stream position behind the record; without going back to the start, the
  // read would find nothing.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  ASSERT_EQ(stream->Read(record.data(), static_cast<ULONG>(record.size()), &read), S_OK);
  stream->Release();

  IMarshal* unmarshaler = nullptr;
  ASSERT_EQ(CoCreateInstance(kExcelClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IMarshal,
                             reinterpret_cast<void**>(&unmarshaler)), S_OK);
  // The instance a record names, or null when it is refused.
  auto take = [&](const std::string& bytes) -> IDispatch* {
    IStream* in = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &in), S_OK);
    ULONG written = 0;
    if (!bytes.empty()) in->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    in->Seek(start, STREAM_SEEK_SET, nullptr);
    IDispatch* found = nullptr;
    // The pointer is cleared on failure, so the comparisons below do not depend on what a refused
    // call left in it.
    if (FAILED(unmarshaler->UnmarshalInterface(in, IID_IDispatch, reinterpret_cast<void**>(&found))))
      found = nullptr;
    in->Release();
    return found;
  };
  IDispatch* same = take(record);
  EXPECT_EQ(same, app) << "the record as written leads to its instance";
  if (same) same->Release();
  // Tries each proper prefix, from no bytes at all up to one byte short of the full record.
  for (size_t size = 0; size < record.size(); ++size) EXPECT_EQ(take(record.substr(0, size)), nullptr) << size;
  for (size_t at = 0; at < record.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = record;
      // Flips one bit at a time, so a byte 0x41 with bit 1 flipped becomes 0x43. A changed record
      // may still read as valid, and then it has to lead to a living instance: the one made here
      // or the shared one. app_ may be null at this point, which adds nothing to what is accepted.
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      IDispatch* found = take(changed);
      EXPECT_TRUE(found == nullptr || found == app || found == app_) << at << ":" << bit;
      if (found) found->Release();
    }
  }
  Invoke(app, kQuit, kCall);
  // The test still holds its reference to app, so the object exists. The refusal therefore has to
  // come from Quit and not from the object being gone.
  EXPECT_EQ(take(record), nullptr) << "a quit instance is no longer named";
  unmarshaler->Release();
  app->Release();
}

TEST_F(ExcelStandInTest, AnswersOnlyItsMembersWithTheirCallKindsAndArguments) {
  Var book = NewWorkbook();
  Var cell = Cell(Sheet(book.object(), 1).object(), 1, 1);
  Var cells = Invoke(Sheet(book.object(), 1).object(), kCells, kGet);
  DISPID id = 0;
  // The name is written in lower case on purpose, since Automation names are looked up without
  // regard to case.
  LPOLESTR known[] = {const_cast<LPOLESTR>(L"version")};
  EXPECT_EQ(App()->GetIDsOfNames(IID_NULL, known, 1, 1033, &id), S_OK);
  EXPECT_EQ(id, kVersion);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Calculate")};
  EXPECT_EQ(App()->GetIDsOfNames(IID_NULL, unknown, 1, 1033, &id), DISP_E_UNKNOWNNAME);

  struct Case {
    const char* what;
    IDispatch* object;
    DISPID id;
    WORD kind;
    // An initializer_list only refers to its elements. They live as long as the array below
    // because it is initialised in place; a Case copied elsewhere would not keep them alive.
    std::initializer_list<Var> args;
    HRESULT code;
    int argError;  // index in the reversed array, -1 not looked at
  };
  // Arguments travel in reverse order, and argError counts in that order. In the text row the bad
  // argument is the first of two and so has index 1; in the object row it is the last and has
  // index 0.
  const Case cases[] = {
      {"unknown DISPID", App(), 9999, kGet, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"put of a get-only member", App(), kVersion, kPut, {Var::Str(L"9.0")}, DISP_E_MEMBERNOTFOUND, -1},
      {"get of a put-only member", App(), kAppVisible, kGet, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"a member of another object", App(), kCells, kGet, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"property called as a method", cell.object(), kFont, kCall, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"too many arguments", App(), kQuit, kCall, {Var::I4(1)}, DISP_E_BADPARAMCOUNT, -1},
      {"text where a number goes", cells.object(), kItem, kGet, {Var::Str(L"x"), Var::I4(1)},
       DISP_E_TYPEMISMATCH, 1},
      {"object where a number goes", cells.object(), kItem, kGet, {Var::I4(1), Var::Obj(App())},
       DISP_E_TYPEMISMATCH, 0},
      {"window state outside the three", App(), kWindowState, kPut, {Var::I4(7)}, DISP_E_EXCEPTION, -1},
  };
  for (const Case& c : cases) {
    CallFailure failure;
    if (c.kind == kPut) {
      // A put carries exactly one value, so the first argument is passed alone. A put row in the
      // table must therefore have at least one argument.
      Invoke(c.object, c.id, c.kind, {*c.args.begin()}, &failure);
    } else {
      Invoke(c.object, c.id, c.kind, c.args, &failure);
    }
    EXPECT_EQ(failure.code, c.code) << c.what;
    if (c.argError >= 0) {
      EXPECT_EQ(failure.argError, c.argError) << c.what;
    }
  }
  Invoke(book.object(), kClose, kCall, {Var::Bool(false)});
}

TEST_F(ExcelStandInTest, NewWorkbooksAndSheetNames) {
  Var three = NewWorkbook();
  Var one = NewWorkbook(Var::I4(-4167));
  EXPECT_EQ(Invoke(Invoke(three.object(), kWorksheets, kGet).object(), kCount, kGet).lVal, 3);
  EXPECT_EQ(Invoke(Invoke(one.object(), kWorksheets, kGet).object(), kCount, kGet).lVal, 1);
  CallFailure failure;
  Invoke(Invoke(one.object(), kWorksheets, kGet).object(), kItem, kGet, {Var::I4(2)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_BADINDEX);

  Var sheet = Sheet(three.object(), 1);
  struct { const wchar_t* name; bool taken; } names[] = {
      {L"", false}, {L"Данные для отчёта за первый квартал 2026", false}, {L"a:b", false},
      {L"Sheet2", false}, {L"SHEET3", false}, {L"[x]", false},
      {L"Данные", true}, {L"Данные для графика", true}};
  for (const auto& n : names) {
    Invoke(sheet.object(), kName, kPut, {Var::Str(n.name)}, &failure);
    // failure still holds the refusal of the name before, so the accepted names at the end also
    // rely on Invoke setting the code on success. The length in the message tells which name
    // failed.
    EXPECT_EQ(SUCCEEDED(failure.code), n.taken) << std::wstring(n.name).size();
  }
  Invoke(three.object(), kClose, kCall, {Var::Bool(false)});
  Invoke(one.object(), kClose, kCall, {Var::Bool(false)});
}

TEST_F(ExcelStandInTest, ValuesAreConvertedAsExcelTakesThem) {
  Var book = NewWorkbook(Var::I4(-4167));
  Var sheet = Sheet(book.object(), 1);
  struct Case {
    const wchar_t* format;  // null: none put
    Var value;
    VARTYPE kept;
    double number;
    const wchar_t* text;
  };
  // The cell's format decides how text is kept. "007" stays text under "@" but becomes the number
  // 7 without a format, while "1 234" stays text because of its space. Integers are kept as
  // doubles.
  const Case cases[] = {
      {L"@", Var::Str(L"007"), VT_BSTR, 0, L"007"},
      {nullptr, Var::Str(L"007"), VT_R8, 7, nullptr},
      {L"0", Var::I4(7), VT_R8, 7, nullptr},
      {nullptr, Var::Str(L"1 234"), VT_BSTR, 0, L"1 234"},
      {L"0.00", Var::R8(3.5), VT_R8, 3.5, nullptr},
      {nullptr, Var::Str(L"Итого"), VT_BSTR, 0, L"Итого"},
      {nullptr, Var::Bool(true), VT_BOOL, 0, nullptr},
  };
  int row = 1;
  for (const Case& c : cases) {
    // row moves on here, so the messages below show one more than the row of the cell. The format
    // is put before the value because it has to be in force when the value is converted.
    Var cell = Cell(sheet.object(), row++, 1);
    if (c.format) Invoke(cell.object(), kNumberFormat, kPut, {Var::Str(c.format)});
    Invoke(cell.object(), kValue, kPut, {c.value});
    Var kept = Inspect(cell.object(), L"Value");
    // A wrong type ends the test here, since the lines below read the member of the variant that
    // belongs to the expected type.
    ASSERT_EQ(kept.vt, c.kept) << row;
    if (c.kept == VT_R8) {
      EXPECT_EQ(kept.dblVal, c.number) << row;
    } else if (c.kept == VT_BSTR) {
      EXPECT_EQ(std::wstring(kept.bstrVal), c.text) << row;
    }
  }
  // A cell takes 32767 characters and refuses one more, naming the value.
  Var cell = Cell(sheet.object(), row, 1);
  Invoke(cell.object(), kValue, kPut, {Var::Str(std::wstring(32767, L'ж'))});
  CallFailure failure;
  Invoke(cell.object(), kValue, kPut, {Var::Str(std::wstring(32768, L'ж'))}, &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION);
  EXPECT_EQ(Inspect(cell.object(), L"Value").vt, VT_BSTR);
  EXPECT_EQ(SysStringLen(Inspect(cell.object(), L"Value").bstrVal), 32767u) << "the refused put changed nothing";
  Invoke(book.object(), kClose, kCall, {Var::Bool(false)});
}

TEST_F(ExcelStandInTest, WidthsHeightsAndAddressesFollowFixedRules) {
  Var book = NewWorkbook(Var::I4(-4167));
  Var sheet = Sheet(book.object(), 1);
  Var cells = Invoke(sheet.object(), kCells, kGet);
  Var b3 = Invoke(cells.object(), kItem, kGet, {Var::I4(3), Var::I4(2)});
  Var column = Invoke(b3.object(), kEntireColumn, kGet);

  // Points = (7 pixels a character + 5) x 3/4; widths kept in 1/256 character.
  struct { double characters; double kept; double points; } widths[] = {
      {10, 10, 56.25}, {0, 0, 0}, {255, 255, 1342.5}, {10.3, 2637.0 / 256, 57.75}, {0.001, 0, 0}};
  // Traced: 10 characters are 75 pixels, or 56.25 points. 10.3 is 2636.8 units of 1/256, kept as
  // 2637, which gives 77 whole pixels or 57.75 points. 0.001 rounds to no units, and a width of
  // zero has no 5 pixels of padding. The expected values are exact in binary, so they can be
  // compared for equality.
  for (const auto& w : widths) {
    Invoke(column.object(), kColumnWidth, kPut, {Var::R8(w.characters)});
    EXPECT_EQ(Invoke(column.object(), kColumnWidth, kGet).dblVal, w.kept) << w.characters;
    EXPECT_EQ(Invoke(column.object(), kWidth, kGet).dblVal, w.points) << w.characters;
  }
  CallFailure failure;
  // The limits are 255 characters for a width and 409 points for a row height. Both refused values
  // lie half a unit above, and both limits themselves are accepted.
  Invoke(column.object(), kColumnWidth, kPut, {Var::R8(255.5)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION);
  Invoke(b3.object(), kRowHeight, kPut, {Var::R8(409.5)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION);
  Invoke(b3.object(), kRowHeight, kPut, {Var::R8(409)});
  EXPECT_EQ(Invoke(b3.object(), kRowHeight, kGet).dblVal, 409);

  // An answer that is not text becomes "?", so the comparison fails with a readable message and no
  // string pointer is read from another type.
  auto address = [&](IDispatch* range) {
    Var text = Invoke(range, kAddress, kGet, {Var::Bool(true), Var::Bool(true), Var::I4(1), Var::Missing(),
                                               Var::Missing()});
    return text.vt == VT_BSTR ? std::wstring(text.bstrVal) : L"?";
  };
  Var a1 = Invoke(cells.object(), kItem, kGet, {Var::I4(1), Var::I4(1)});
  Var area = Invoke(cells.object(), kRange, kGet, {a1, Var::Obj(Invoke(cells.object(), kItem, kGet,
                                                                       {Var::I4(2), Var::I4(28)}).object())});
  EXPECT_EQ(address(b3.object()), L"$B$3");
  // Column 28 is AB: 26 single letters, then AA and AB. The range spans the two corner cells
  // given.
  EXPECT_EQ(address(area.object()), L"$A$1:$AB$2");
  EXPECT_EQ(address(column.object()), L"$B:$B");
  Invoke(book.object(), kClose, kCall, {Var::Bool(false)});
}

// LibreOffice stores what the calls built and reads it back; saving picks
// the format by number or by extension; PDF is there from version 12.
TEST_F(ExcelStandInTest, WorkbooksAreStoredAndOpenedThroughLibreOffice) {
  Var book = NewWorkbook();
  Var sheet = Sheet(book.object(), 1);
  Invoke(sheet.object(), kName, kPut, {Var::Str(L"Остатки")});
  Var a1 = Cell(sheet.object(), 1, 1);
  Invoke(a1.object(), kNumberFormat, kPut, {Var::Str(L"@")});
  Invoke(a1.object(), kValue, kPut, {Var::Str(L"007")});
  Var b2 = Cell(sheet.object(), 2, 2);
  Invoke(b2.object(), kNumberFormat, kPut, {Var::Str(L"0.00")});
  Invoke(b2.object(), kValue, kPut, {Var::R8(3.5)});
  Invoke(Invoke(b2.object(), kFont, kGet).object(), kBold, kPut, {Var::Bool(true)});

  // Rows with a number choose the format by it; rows without one leave the choice to the file's
  // extension. The signatures are the first bytes of a compound file for .xls and of a ZIP archive
  // for .ods and .xlsx.
  struct { const wchar_t* name; Var format; const char* magic; } saves[] = {
      {L"56.xls", Var::I4(56), "\xD0\xCF\x11\xE0"},
      {L"60.ods", Var::I4(60), "PK"},
      {L"ext.xlsx", Var::Missing(), "PK"},
      {L"ext.xls", Var::Missing(), "\xD0\xCF\x11\xE0"},
  };
  for (const auto& s : saves) {
    std::wstring path = TempPath(s.name);
    // A file left by an earlier run would satisfy the signature check even if SaveAs wrote
    // nothing.
    DeleteFileW(path.c_str());
    Invoke(book.object(), kSaveAs, kCall, {Var::Str(path), s.format, Var::Missing(), Var::Missing(),
                                           Var::Missing(), Var::Missing(), Var::I4(3)});
    EXPECT_EQ(ReadFile(path).rfind(s.magic, 0), 0u) << std::string(s.magic);
  }
  std::wstring pdf = TempPath(L"out.pdf");
  DeleteFileW(pdf.c_str());
  Invoke(book.object(), kExportAsFixedFormat, kCall, {Var::I4(0), Var::Str(pdf)});
  EXPECT_EQ(ReadFile(pdf).rfind("%PDF", 0), 0u);
  // The version changes while the workbook is open, so the export must look at it on each call.
  // The same call succeeded just above, which leaves the version as the only difference.
  setVersion_(L"11.0");
  CallFailure failure;
  Invoke(book.object(), kExportAsFixedFormat, kCall, {Var::I4(0), Var::Str(pdf)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_MEMBERNOTFOUND) << "Excel 11 has no PDF export";
  Invoke(book.object(), kClose, kCall, {Var::Bool(false)});

  Var books = Invoke(App(), kWorkbooks, kGet);
  // Reads the file the first round of the loop stored. The workbook it came from is already
  // closed, so the values checked below can come only from the file.
  Var opened = Invoke(books.object(), kOpen, kCall, {Var::Str(TempPath(L"56.xls"))});
  ASSERT_NE(opened.object(), nullptr);
  Var back = Sheet(opened.object(), 1);
  Var kept = Inspect(Cell(back.object(), 1, 1).object(), L"Value");
  ASSERT_EQ(kept.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(kept.bstrVal), L"007");
  EXPECT_EQ(std::wstring(Inspect(Cell(back.object(), 1, 1).object(), L"1").bstrVal), L"@");
  Var number = Inspect(Cell(back.object(), 2, 2).object(), L"Value");
  ASSERT_EQ(number.vt, VT_R8);
  EXPECT_EQ(number.dblVal, 3.5);
  Var byName = Invoke(Invoke(opened.object(), kWorksheets, kGet).object(), kItem, kGet, {Var::Str(L"Остатки")});
  EXPECT_NE(byName.object(), nullptr);
  Invoke(opened.object(), kClose, kCall, {Var::Bool(false)});

  // A file that is no workbook, and one that is not there, are refused
  // and left as they were.
  std::wstring text = TempPath(L"not-a-book.xls");
  FILE* file = _wfopen(text.c_str(), L"wb");
  fputs("just some words, no workbook\n", file);
  fclose(file);
  for (const std::wstring& path : {text, TempPath(L"missing.xls")}) {
    Invoke(books.object(), kOpen, kCall, {Var::Str(path)}, &failure);
    EXPECT_EQ(failure.code, DISP_E_EXCEPTION);
    // The path is the only argument, so index 0 names it as the cause.
    EXPECT_EQ(failure.argError, 0);
  }
  EXPECT_EQ(ReadFile(text), "just some words, no workbook\n");
}

// What the table export's last stage builds, stored as .ods in the test
// folder; office_files_check reads it back on the Linux side.
TEST_F(ExcelStandInTest, ShapesPageSetupBreaksAndChartsReachTheFile) {
  Var book = NewWorkbook(Var::I4(-4167));
  Var sheet = Sheet(book.object(), 1);
  Var cells = Invoke(sheet.object(), kCells, kGet);
  Var a1 = Cell(sheet.object(), 1, 1);
  Invoke(a1.object(), kValue, kPut, {Var::Str(L"Месяц")});
  for (int row = 2; row <= 4; ++row) {
    Invoke(Cell(sheet.object(), row, 1).object(), kValue, kPut, {Var::Str(L"М" + std::to_wstring(row))});
    Invoke(Cell(sheet.object(), row, 2).object(), kValue, kPut, {Var::R8(row * 100)});
  }
  Var merged = Invoke(cells.object(), kRange, kGet, {Cell(sheet.object(), 6, 1), Cell(sheet.object(), 7, 3)});
  Invoke(merged.object(), kMerge, kCall, {Var::Missing()});

  Var shapes = Invoke(sheet.object(), kShapes, kGet);
  Var line = Invoke(shapes.object(), kAddLine, kCall, {Var::R8(10), Var::R8(10), Var::R8(200), Var::R8(80)});
  Invoke(Invoke(line.object(), kLine, kGet).object(), kEndArrowheadStyle, kPut, {Var::I4(2)});
  Var frame = Invoke(shapes.object(), kAddShape, kCall, {Var::I4(1), Var::R8(20), Var::R8(100), Var::R8(90), Var::R8(40)});
  // With its line hidden and its fill fully transparent, the frame has nothing visible left, but
  // it still has to be stored as a shape.
  Invoke(Invoke(frame.object(), kLine, kGet).object(), kVisible, kPut, {Var::I4(0)});
  Invoke(Invoke(frame.object(), kFill, kGet).object(), kTransparency, kPut, {Var::R8(1.0)});
  Var box = Invoke(shapes.object(), kAddTextbox, kCall, {Var::I4(3), Var::R8(150), Var::R8(100), Var::R8(40), Var::R8(120)});
  // The text is reached through the selection, so the box has to be selected before the
  // application is asked for Selection.
  Invoke(box.object(), kShapeSelect, kCall, {Var::Missing()});
  Var selection = Invoke(App(), kSelection, kGet);
  Var characters = Invoke(selection.object(), kCharacters, kCall, {Var::Missing(), Var::Missing()});
  Invoke(characters.object(), kText, kPut, {Var::Str(L"Подпись")});

  // A break is given by a cell: A6 starts a new page at row 6, and C1 below starts one at column
  // C.
  Invoke(Invoke(sheet.object(), kHPageBreaks, kGet).object(), kAdd, kCall, {Cell(sheet.object(), 6, 1)});
  Invoke(Invoke(sheet.object(), kVPageBreaks, kGet).object(), kAdd, kCall, {Cell(sheet.object(), 1, 3)});
  Var page = Invoke(sheet.object(), kPageSetup, kGet);
  Invoke(page.object(), kOrientation, kPut, {Var::I4(2)});
  CallFailure failure;
  Invoke(page.object(), kZoom, kPut, {Var::I4(5)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION) << "Excel takes 10 to 400";
  Invoke(page.object(), kLeftMargin, kPut, {Var::R8(72)});
  Invoke(page.object(), kFitToPagesWide, kPut, {Var::I4(1)});
  Invoke(page.object(), kFitToPagesTall, kPut, {Var::I4(2)});
  // In Excel the fit to pages counts only while Zoom is False, so this put is what brings the two
  // settings above into effect.
  Invoke(page.object(), kZoom, kPut, {Var::Bool(false)});

  Var objects = Invoke(sheet.object(), kChartObjects, kCall, {Var::Missing()});
  Var object = Invoke(objects.object(), kAdd, kCall, {Var::R8(10), Var::R8(200), Var::R8(300), Var::R8(200)});
  Var chart = Invoke(object.object(), kChart, kGet);
  // The source is A1:B4: the heading row and the three rows filled above, with names in the first
  // column and 200, 300 and 400 in the second.
  Var source = Invoke(cells.object(), kRange, kGet, {a1, Cell(sheet.object(), 4, 2)});
  Invoke(chart.object(), kSetSourceData, kCall, {source, Var::I4(2)});
  // In Excel a chart has a title object only once HasTitle is true, so this comes before the
  // caption.
  Invoke(chart.object(), kHasTitle, kPut, {Var::Bool(true)});
  Invoke(Invoke(chart.object(), kChartTitle, kGet).object(), kCaption, kPut, {Var::Str(L"Выручка")});

  wchar_t folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"\\excel stand-in.ods";
  Invoke(book.object(), kSaveAs, kCall, {Var::Str(path)});
  EXPECT_EQ(ReadFile(path).rfind("PK", 0), 0u);
  Invoke(book.object(), kClose, kCall, {Var::Bool(false)});
}

}  // namespace
