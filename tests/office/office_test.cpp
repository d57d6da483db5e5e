// The office automation server under Wine, driven through IDispatch only:
// documents made, filled and stored by a real LibreOffice, the exact
// variant types of results, and the errors a client must see. LibreOffice
// starts once for the whole program (the service manager is shared).
#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/office/dispatch_client.h"
#include "accounting/typed_value.h"
#include "script/builtins/automation_object.h"
#include "script/builtins/script_arguments.h"
#include "tests/office/office_process.h"

using officetest::CallFailure;
using officetest::Var;
using officetest::Call;
using officetest::Get;
using officetest::Put;
using officetest::Items;

namespace {

std::wstring CurrentFolderUrl() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  std::wstring url = L"file:///";
  for (const wchar_t* p = folder; *p; ++p) url += *p == L'\\' ? L'/' : *p;
  return url + L"/";
}

std::string Narrow(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// A zero-based one-dimensional array of plain doubles (not of variants).
Var DoublesRow(const std::vector<double>& values) {
  Var row;
  SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), 0};
  row.vt = VT_ARRAY | VT_R8;
  row.parray = SafeArrayCreate(VT_R8, 1, &bound);
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
    SafeArrayPutElement(row.parray, &i, const_cast<double*>(&values[static_cast<size_t>(i)]));
  return row;
}

class OfficeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    CLSID classId;
    ASSERT_EQ(CLSIDFromProgID(L"com.sun.star.ServiceManager", &classId), S_OK)
        << "the set-up registers the server in the Wine prefix";
    HRESULT hr = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER |
                                  CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                  IID_IDispatch, reinterpret_cast<void**>(&manager_));
    ASSERT_EQ(hr, S_OK);
    Var desktop = Call(manager_, L"createInstance", {Var::Str(L"com.sun.star.frame.Desktop")});
    ASSERT_EQ(desktop.vt, VT_DISPATCH);
    desktop_ = desktop.object();
    desktop_->AddRef();
  }
  static void TearDownTestSuite() {
    if (desktop_) desktop_->Release();
    if (manager_) manager_->Release();
    desktop_ = manager_ = nullptr;
  }

  static Var NewDocument(const wchar_t* factory) {
    Var args = officetest::PropertyValues(manager_, {{L"Hidden", Var::Bool(true)}});
    Var doc = Call(desktop_, L"loadComponentFromURL",
                   {Var::Str(factory), Var::Str(L"_blank"), Var::I4(0), args});
    EXPECT_EQ(doc.vt, VT_DISPATCH);
    EXPECT_NE(doc.object(), nullptr);
    return doc;
  }
  static void Store(IDispatch* doc, const std::wstring& url, const wchar_t* filter) {
    Call(doc, L"storeToURL",
         {Var::Str(url), officetest::PropertyValues(manager_, {{L"FilterName", Var::Str(filter)},
                                                                {L"Overwrite", Var::Bool(true)}})});
  }

  static IDispatch* manager_;
  static IDispatch* desktop_;
};

IDispatch* OfficeTest::manager_ = nullptr;
IDispatch* OfficeTest::desktop_ = nullptr;

TEST_F(OfficeTest, SpreadsheetIsFilledFormattedMergedAndStored) {
  Var doc = NewDocument(L"private:factory/scalc");
  ASSERT_NE(doc.object(), nullptr);
  Var sheets = Call(doc.object(), L"getSheets");
  Var sheet = Call(sheets.object(), L"getByIndex", {Var::I4(0)});
  ASSERT_NE(sheet.object(), nullptr);

  Var a1 = Call(sheet.object(), L"getCellByPosition", {Var::I4(0), Var::I4(0)});
  Call(a1.object(), L"setString", {Var::Str(L"Оборотная ведомость")});
  Var b2 = Call(sheet.object(), L"getCellByPosition", {Var::I4(1), Var::I4(1)});
  Call(b2.object(), L"setValue", {Var::R8(1234.5)});
  // A date: the serial of 14.12.2026 with the locale's standard date format.
  Var c2 = Call(sheet.object(), L"getCellByPosition", {Var::I4(2), Var::I4(1)});
  Call(c2.object(), L"setValue", {Var::R8(46370.0)});
  Var locale = officetest::Struct(manager_, L"com.sun.star.lang.Locale");
  Put(locale.object(), L"Language", Var::Str(L"ru"));
  Put(locale.object(), L"Country", Var::Str(L"RU"));
  Var formats = Call(doc.object(), L"getNumberFormats");
  Var dateKey = Call(formats.object(), L"getStandardFormat", {Var::I2(2), locale});
  ASSERT_EQ(dateKey.vt, VT_I4);
  Call(c2.object(), L"setPropertyValue", {Var::Str(L"NumberFormat"), dateKey});

  // Results keep their declared types: enum and long as VT_I4, short as VT_I2.
  Var type = Call(a1.object(), L"getType");
  EXPECT_EQ(type.vt, VT_I4);
  EXPECT_EQ(type.lVal, 2);  // CellContentType TEXT
  Var text = Call(a1.object(), L"getString");
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(text.bstrVal), L"Оборотная ведомость");
  Var value = Call(b2.object(), L"getValue");
  ASSERT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 1234.5);
  Var address = Call(c2.object(), L"getCellAddress");
  ASSERT_EQ(address.vt, VT_DISPATCH);
  Var sheetIndex = Get(address.object(), L"Sheet");
  EXPECT_EQ(sheetIndex.vt, VT_I2);
  Var column = Get(address.object(), L"Column");
  EXPECT_EQ(column.vt, VT_I4);
  EXPECT_EQ(column.lVal, 2);

  // Background and a border (a struct inside a struct, put by reference).
  Call(b2.object(), L"setPropertyValue", {Var::Str(L"CellBackColor"), Var::I4(0xFFFF00)});
  // An "any" argument takes its UNO type from the variant: a 16-bit
  // property accepts VT_I2 and reads back as VT_I2.
  Call(b2.object(), L"setPropertyValue", {Var::Str(L"ParaIndent"), Var::I2(300)});
  Var indent = Call(b2.object(), L"getPropertyValue", {Var::Str(L"ParaIndent")});
  ASSERT_EQ(indent.vt, VT_I2);
  EXPECT_GT(indent.iVal, 0);
  Var back = Call(b2.object(), L"getPropertyValue", {Var::Str(L"CellBackColor")});
  ASSERT_EQ(back.vt, VT_I4);
  EXPECT_EQ(back.lVal, 0xFFFF00);
  Var line = officetest::Struct(manager_, L"com.sun.star.table.BorderLine");
  Put(line.object(), L"Color", Var::I4(0x0000FF));
  Put(line.object(), L"OuterLineWidth", Var::I2(35));
  Var border = officetest::Struct(manager_, L"com.sun.star.table.TableBorder");
  Put(border.object(), L"TopLine", line);
  Put(border.object(), L"IsTopLineValid", Var::Bool(true));
  Put(border.object(), L"BottomLine", line);
  Put(border.object(), L"IsBottomLineValid", Var::Bool(true));
  Var range = Call(sheet.object(), L"getCellRangeByName", {Var::Str(L"A2:C2")});
  Call(range.object(), L"setPropertyValue", {Var::Str(L"TableBorder"), border});
  Var readBorder = Call(range.object(), L"getPropertyValue", {Var::Str(L"TableBorder")});
  ASSERT_EQ(readBorder.vt, VT_DISPATCH);
  Var topLine = Get(readBorder.object(), L"TopLine");
  ASSERT_EQ(topLine.vt, VT_DISPATCH);
  Var color = Get(topLine.object(), L"Color");
  ASSERT_EQ(color.vt, VT_I4);
  EXPECT_EQ(color.lVal, 0x0000FF);
  Var width = Get(topLine.object(), L"OuterLineWidth");
  ASSERT_EQ(width.vt, VT_I2);
  EXPECT_GT(width.iVal, 0);
  Var valid = Get(readBorder.object(), L"IsTopLineValid");
  ASSERT_EQ(valid.vt, VT_BOOL);
  EXPECT_EQ(valid.boolVal, VARIANT_TRUE);

  // Merge, and a block through setDataArray read back as rows of cells.
  Var title = Call(sheet.object(), L"getCellRangeByName", {Var::Str(L"A1:C1")});
  Call(title.object(), L"merge", {Var::Bool(true)});
  Var merged = Call(title.object(), L"getIsMerged");
  ASSERT_EQ(merged.vt, VT_BOOL);
  EXPECT_EQ(merged.boolVal, VARIANT_TRUE);
  Var block = Call(sheet.object(), L"getCellRangeByName", {Var::Str(L"A4:B5")});
  Call(block.object(), L"setDataArray",
       {Var::Array({Var::Array({Var::Str(L"Счёт"), Var::R8(1.5)}),
                    Var::Array({Var::Str(L"51"), Var::R8(-2)})})});
  std::vector<Var> rows = Items(Call(block.object(), L"getDataArray"));
  ASSERT_EQ(rows.size(), 2u);
  std::vector<Var> first = Items(rows[0]);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(first[0].vt, VT_BSTR);
  EXPECT_EQ(std::wstring(first[0].bstrVal), L"Счёт");
  ASSERT_EQ(first[1].vt, VT_R8);
  EXPECT_EQ(first[1].dblVal, 1.5);
  // Rows of nothing but numbers, as variants and as a typed array of
  // doubles (the forms a block of figures travels in), read back exactly.
  Var figures = Call(sheet.object(), L"getCellRangeByName", {Var::Str(L"A7:C8")});
  Call(figures.object(), L"setDataArray",
       {Var::Array({Var::Array({Var::R8(0.1), Var::R8(-3), Var::R8(1e300)}), DoublesRow({4, 5.5, -0.0})})});
  std::vector<Var> figureRows = Items(Call(figures.object(), L"getDataArray"));
  ASSERT_EQ(figureRows.size(), 2u);
  const double expected[2][3] = {{0.1, -3, 1e300}, {4, 5.5, 0}};
  for (size_t r = 0; r < 2; ++r) {
    std::vector<Var> cells = Items(figureRows[r]);
    ASSERT_EQ(cells.size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(cells[c].vt, VT_R8) << r << "," << c;
      EXPECT_EQ(cells[c].dblVal, expected[r][c]) << r << "," << c;
    }
  }

  // Stored by Wine paths: unescaped with a blank, escaped, and plain.
  const std::wstring folder = CurrentFolderUrl();
  Store(doc.object(), folder + L"office sample.ods", L"calc8");
  Store(doc.object(), folder + L"office%20sample.xls", L"MS Excel 97");
  Store(doc.object(), folder + L"office_sample.pdf", L"calc_pdf_Export");
  Call(doc.object(), L"close", {Var::Bool(true)});
}

TEST_F(OfficeTest, TextDocumentWithTableIsStored) {
  Var doc = NewDocument(L"private:factory/swriter");
  ASSERT_NE(doc.object(), nullptr);
  Var text = Call(doc.object(), L"getText");
  Call(text.object(), L"setString", {Var::Str(L"Акт сверки")});
  Var cursor = Call(text.object(), L"createTextCursor");
  // Outside a table the cursor's table is a null object, not an empty value.
  Var noTable = Call(cursor.object(), L"getPropertyValue", {Var::Str(L"TextTable")});
  EXPECT_EQ(noTable.vt, VT_DISPATCH);
  EXPECT_EQ(noTable.object(), nullptr);

  Var table = Call(doc.object(), L"createInstance", {Var::Str(L"com.sun.star.text.TextTable")});
  Call(table.object(), L"initialize", {Var::I4(2), Var::I4(3)});
  Call(cursor.object(), L"gotoEnd", {Var::Bool(false)});
  Call(text.object(), L"insertTextContent", {cursor, table, Var::Bool(false)});
  Var cell = Call(table.object(), L"getCellByName", {Var::Str(L"A1")});
  Call(cell.object(), L"setString", {Var::Str(L"Дебет")});
  Var number = Call(table.object(), L"getCellByName", {Var::Str(L"B2")});
  Call(number.object(), L"setValue", {Var::R8(42)});
  Var rows = Call(table.object(), L"getRows");
  Var count = Call(rows.object(), L"getCount");
  ASSERT_EQ(count.vt, VT_I4);
  EXPECT_EQ(count.lVal, 2);

  const std::wstring folder = CurrentFolderUrl();
  Store(doc.object(), folder + L"office_sample.odt", L"writer8");
  Store(doc.object(), folder + L"office_sample.doc", L"MS Word 97");
  Call(doc.object(), L"close", {Var::Bool(true)});
}

TEST_F(OfficeTest, FailuresReachTheClientAsTheyShould) {
  Var doc = NewDocument(L"private:factory/scalc");
  Var sheets = Call(doc.object(), L"getSheets");
  Var sheet = Call(sheets.object(), L"getByIndex", {Var::I4(0)});

  // An unknown member fails at the name lookup.
  DISPID id = 0;
  LPOLESTR name[1] = {const_cast<LPOLESTR>(L"getCellByPositon")};
  EXPECT_EQ(sheet.object()->GetIDsOfNames(IID_NULL, name, 1, 0x0400, &id), DISP_E_UNKNOWNNAME);

  // A text where a long is declared: the index counts in the reversed array,
  // so the client's "count minus index" names the first argument.
  CallFailure failure;
  Call(sheet.object(), L"getCellByPosition", {Var::Str(L"A"), Var::I4(0)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(failure.argError, 1);

  // A UNO exception with its message.
  Call(sheet.object(), L"getCellByPosition", {Var::I4(-1), Var::I4(0)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION);
  EXPECT_NE(failure.description.find(L"IndexOutOfBoundsException"), std::wstring::npos)
      << Narrow(failure.description);
  Call(desktop_, L"loadComponentFromURL",
       {Var::Str(L"file:///C:/no/such/file.ods"), Var::Str(L"_blank"), Var::I4(0),
        officetest::PropertyValues(manager_, {{L"Hidden", Var::Bool(true)}})},
       &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION);
  EXPECT_FALSE(failure.description.empty());

  // Wrong argument count, an unknown struct type, a struct field misspelt.
  Call(sheet.object(), L"getCellByPosition", {Var::I4(0)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_BADPARAMCOUNT);
  Call(manager_, L"Bridge_GetStruct", {Var::Str(L"com.sun.star.table.NoSuchStruct")}, &failure);
  EXPECT_EQ(failure.code, DISP_E_EXCEPTION);
  Var point = officetest::Struct(manager_, L"com.sun.star.awt.Point");
  Put(point.object(), L"Z", Var::I4(1), &failure);
  EXPECT_EQ(failure.code, DISP_E_UNKNOWNNAME);
  // A 16-bit value where a struct field is 32-bit is widened; a text is not.
  Put(point.object(), L"X", Var::I2(7));
  Var x = Get(point.object(), L"X");
  EXPECT_EQ(x.vt, VT_I4);
  EXPECT_EQ(x.lVal, 7);
  Put(point.object(), L"Y", Var::Str(L"seven"), &failure);
  EXPECT_EQ(failure.code, DISP_E_TYPEMISMATCH);
  // A struct of another type where a CellAddress is declared (first of two).
  Var source = officetest::Struct(manager_, L"com.sun.star.table.CellRangeAddress");
  Call(sheet.object(), L"copyRange", {point, source}, &failure);
  EXPECT_EQ(failure.code, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(failure.argError, 1);
  Call(doc.object(), L"close", {Var::Bool(true)});
}

TEST_F(OfficeTest, StructPassedForAnInoutParameterIsWrittenBack) {
  Var transformer =
      Call(manager_, L"createInstance", {Var::Str(L"com.sun.star.util.URLTransformer")});
  Var url = officetest::Struct(manager_, L"com.sun.star.util.URL");
  Put(url.object(), L"Complete", Var::Str(L"https://example.org/docs/report.html"));
  Var parsed = Call(transformer.object(), L"parseStrict", {url});
  ASSERT_EQ(parsed.vt, VT_BOOL);
  EXPECT_EQ(parsed.boolVal, VARIANT_TRUE);
  Var protocol = Get(url.object(), L"Protocol");
  ASSERT_EQ(protocol.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(protocol.bstrVal), L"https://");
  Var name = Get(url.object(), L"Name");
  ASSERT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(name.bstrVal), L"report.html");
}

// The objects describe themselves as dispatch interfaces, so that the
// script's automation objects (which read the type information and never
// ask GetIDsOfNames) reach the service manager's plain members.
TEST_F(OfficeTest, TypeInformationServesTheScriptsAutomationObjects) {
  ITypeInfo* info = nullptr;
  ASSERT_EQ(manager_->GetTypeInfo(0, 0x400, &info), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  EXPECT_GT(attributes->cFuncs, 2);
  // Every description reads, with the name its member goes by.
  for (UINT i = 0; i < attributes->cFuncs; ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK) << i;
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr), S_OK)
        << i << " " << function->memid;
    EXPECT_TRUE(name != nullptr && *name != 0) << i;
    SysFreeString(name);
    info->ReleaseFuncDesc(function);
  }
  info->ReleaseTypeAttr(attributes);
  info->Release();
  EXPECT_EQ(manager_->GetTypeInfo(1, 0x400, &info), DISP_E_BADINDEX);

  TAutomationObject server;
  TAutomationErrors errors{nullptr, 0};
  ASSERT_TRUE(server.Create(errors, ShortStr("com.sun.star.ServiceManager"), ShortStr(""), ShortStr(""),
                            ShortStr("")))
      << errors.Flags;
  const TMemberName& implementation = server.Members().at("getImplementationName");
  ASSERT_GE(implementation.Method, 0);
  EXPECT_EQ(server.Interface().Functions[implementation.Method].Result.Type, VT_BSTR);
  TTypedValue* name = TTypedValue::Create("name", TypeString);
  TTypedValue* supported = TTypedValue::Create("supported", TypeLogical);
  ASSERT_TRUE(server.CallMethod(errors, ShortStr("getImplementationName"), name, {})) << errors.Flags;
  ValueBuffer value;
  ValueType type = TypeNone;
  name->GetValue(value, type);
  EXPECT_EQ(type, TypeString);
  EXPECT_FALSE(value.Text.Empty());
  for (const char* service : {"com.sun.star.lang.ServiceManager", "com.sun.star.no.Such"}) {
    TConstArgument argument;
    argument.Value.SetText(service);
    argument.Type = TypeString;
    ASSERT_TRUE(server.CallMethod(errors, ShortStr("supportsService"), supported, {&argument})) << errors.Flags;
    supported->GetValue(value, type);
    EXPECT_EQ(value.Logical(), std::string(service) == "com.sun.star.lang.ServiceManager") << service;
  }
  // Members with object values are there but do not convert.
  EXPECT_FALSE(server.CallMethod(errors, ShortStr("getAvailableServiceNames"), name, {}));
  DisposeObject(name);
  DisposeObject(supported);
}

// --- a dead or hung LibreOffice ------------------------------------------------

void SignalOffice(const wchar_t* signal) {
  ASSERT_GT(officetest::OfficePid(), 0);
  ASSERT_TRUE(officetest::SignalOffice(signal));
}

using Clock = std::chrono::steady_clock;

// Runs last: it ends the shared LibreOffice.
TEST_F(OfficeTest, ZKilledAndHungOfficeGiveClearErrorsInTime) {
  Var doc = NewDocument(L"private:factory/scalc");
  Var sheets = Call(doc.object(), L"getSheets");
  Var sheet = Call(sheets.object(), L"getByIndex", {Var::I4(0)});
  ASSERT_NE(sheet.object(), nullptr);
  Call(sheet.object(), L"getName");
  // A second client of the same helper, with a call made while all is well.
  IDispatch* manager = nullptr;
  CLSID classId;
  ASSERT_EQ(CLSIDFromProgID(L"com.sun.star.ServiceManager", &classId), S_OK);
  ASSERT_EQ(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&manager)), S_OK);
  Call(manager, L"createInstance", {Var::Str(L"com.sun.star.frame.Desktop")});

  // Hung: the call ends at its time limit and the connection is given up.
  _wputenv(L"LV_OFFICE_CALL_TIMEOUT=5");
  SignalOffice(L"STOP");
  CallFailure hung;
  auto start = Clock::now();
  Call(sheet.object(), L"getCellByPosition", {Var::I4(0), Var::I4(0)}, &hung);
  auto waited = Clock::now() - start;
  _wputenv(L"LV_OFFICE_CALL_TIMEOUT=");
  EXPECT_EQ(hung.code, DISP_E_EXCEPTION);
  EXPECT_NE(hung.description.find(L"did not answer within 5 s"), std::wstring::npos)
      << Narrow(hung.description);
  EXPECT_GE(waited, std::chrono::seconds(4));
  EXPECT_LT(waited, std::chrono::seconds(60));
  // Later calls of that client fail at once: a name not seen before at the
  // lookup, a known one at the call, with the reason. (The sheet's names came
  // with it; one written in another case is asked for.)
  CallFailure later;
  Call(sheet.object(), L"GetColumns", {}, &later);
  EXPECT_EQ(later.code, RPC_E_DISCONNECTED);
  Call(sheet.object(), L"getName", {}, &later);
  EXPECT_EQ(later.code, DISP_E_EXCEPTION);
  EXPECT_NE(later.description.find(L"lost"), std::wstring::npos) << Narrow(later.description);

  // Killed while the other client's call waits on it (the office is still
  // stopped, so that call is in flight or about to be): a clear error, well
  // before the time limit.
  CallFailure killed;
  start = Clock::now();
  std::thread caller([&] {
    Call(manager, L"createInstance", {Var::Str(L"com.sun.star.frame.Desktop")}, &killed);
  });
  SignalOffice(L"KILL");
  caller.join();
  waited = Clock::now() - start;
  EXPECT_EQ(killed.code, DISP_E_EXCEPTION);
  EXPECT_FALSE(killed.description.empty());
  EXPECT_LT(waited, std::chrono::seconds(60)) << Narrow(killed.description);
  CallFailure afterwards;
  Call(manager, L"createInstance", {Var::Str(L"com.sun.star.frame.Desktop")}, &afterwards);
  EXPECT_EQ(afterwards.code, DISP_E_EXCEPTION);
  EXPECT_NE(afterwards.description.find(L"LibreOffice is not running"), std::wstring::npos)
      << Narrow(afterwards.description);
  manager->Release();
}

}  // namespace
