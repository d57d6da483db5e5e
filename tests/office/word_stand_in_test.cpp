// The Word stand-in (lvword.dll) under Wine, called by name as the Word
// exporter calls it: the members it answers and refuses, a template filled
// (tags in the main text only, table rows through the clipboard, pictures
// inline and floating, an embedded chart's data), and the files it stored
// read back on the Linux side.
#include <windows.h>
#include <oaidl.h>
#include <oleidl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "outside/wordstub/word_requests.h"
#include "tests/office/dispatch_client.h"
#include "tests/unix_shell.h"

using officetest::Call;
using officetest::CallFailure;
using officetest::Get;
using officetest::Invoke;
using officetest::Put;
using officetest::Var;

namespace {

const CLSID kWordClsid = {0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr WORD kGet = DISPATCH_PROPERTYGET, kPut = DISPATCH_PROPERTYPUT, kCall = DISPATCH_METHOD;
// The Excel members the exporter uses on an embedded chart's workbook.
enum : DISPID { kValue = 6, kItem = 170, kRange = 197, kCells = 238, kClear = 111, kSelect = 235,
                kSheets = 485, kActiveChart = 183, kChartArea = 80, kChartType = 1400, kSetSourceData = 1413 };

// Owns one running instance for a test. Each test declares it first, so it is destroyed after the
// locals that follow it, and Quit runs even when an ASSERT returns early.
struct App {
  IDispatch* word = nullptr;
  App() {
    // A fatal assertion cannot be used in a constructor, so a failure here only leaves the pointer
    // null. That is why every test asserts app.word before its first call.
    EXPECT_EQ(CoCreateInstance(kWordClsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&word)), S_OK)
        << "the test set-up registers the stand-in as Word.Application";
  }
  ~App() {
    if (!word) return;
    Call(word, L"Quit", {Var::Missing(), Var::Missing(), Var::Missing()});
    word->Release();
  }
  IDispatch* operator->() const { return word; }
};

// GetTempPathW ends the folder with a backslash, so the name is appended directly. The fixed
// prefix keeps these files apart from others in the folder; a name used twice gives the same file.
std::wstring TempPath(const std::wstring& name) {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"lvword-test-" + name;
}

std::string Unix(const std::wstring& path) { return unix_shell::UnixPath(std::string(path.begin(), path.end())); }

// Each path goes in single quotes, so one with spaces stays a single argument. The scripts take
// their paths by position, so the order of the vector matters.
bool RunScript(const char* script, const std::vector<std::wstring>& paths) {
  std::string command = std::string("/usr/bin/python3 '") + script + "'";
  for (const std::wstring& path : paths) command += " '" + Unix(path) + "'";
  return unix_shell::RunUnixShell(command);
}

using Facts = std::map<std::string, std::string>;

// Runs the reader script on a stored file and loads the key and value lines it writes beside it.
// If the script fails, the expectation is recorded and the map stays empty, so the later
// comparisons fail too instead of crashing.
Facts ReadBack(const std::wstring& path) {
  const std::wstring out = path + L".facts";
  // Removed first, so that facts left by an earlier run cannot stand in for those of a script that
  // wrote nothing.
  DeleteFileW(out.c_str());
  Facts facts;
  EXPECT_TRUE(RunScript(LV_WRITER_READER, {path, out}));
  std::ifstream in(out.c_str(), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Only the first tab separates key from value; later ones stay in the value. A line without a
    // tab is ignored, and a repeated key keeps its last value.
    size_t tab = line.find('\t');
    if (tab != std::string::npos) facts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  DeleteFileW(out.c_str());
  return facts;
}

// A missing key gives "-", so a failed comparison shows that the fact was absent and not merely
// empty.
std::string Fact(const Facts& facts, const std::string& key) {
  auto found = facts.find(key);
  return found == facts.end() ? "-" : found->second;
}

// Returns the raw result so that refusals can be compared by code. The cast is needed because
// GetIDsOfNames takes non-const strings.
HRESULT Lookup(IDispatch* object, const wchar_t* name, DISPID* id) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, 0x0400, id);
}

// True is -1, the value of VARIANT_TRUE, but carried as a 16-bit integer rather than a Boolean.
Var Flag(bool on) { return Var::I2(on ? -1 : 0); }

// One replace-all or find in the range, with the argument types Word declares.
bool Execute(IDispatch* range, const std::wstring& tag, const Var& with, const Var& replace, int wrap) {
  Var find = Get(range, L"Find");
  // Formatting set on the search or its replacement would otherwise narrow a later search or
  // restyle its result, so both are cleared before each one.
  Call(find.object(), L"ClearFormatting");
  Call(Get(find.object(), L"Replacement").object(), L"ClearFormatting");
  // The arguments are positional: the first true flag asks for matching case, the second for
  // searching forward. With and replace come last; passing both as missing makes this a plain
  // find.
  Var found = Call(find.object(), L"Execute",
                   {Var::Str(tag), Flag(true), Flag(false), Flag(false), Flag(false), Flag(false), Flag(true),
                    Var::I4(wrap), Flag(false), with, replace});
  // An answer of another type counts as not found, so a caller asserting on the result fails
  // instead of reading the wrong union member.
  return found.vt == VT_BOOL && found.boolVal != VARIANT_FALSE;
}

// The result is dropped on purpose: a tag absent from the range is no error. Wrap 0 stops at the
// end of the range, which keeps a replacement inside one table row.
void ReplaceAll(IDispatch* range, const std::wstring& tag, const std::wstring& text) {
  Execute(range, tag, Var::Str(text), Var::I4(2), 0);
}

// A null BSTR is a valid empty string in COM, so it is tested before it is converted.
std::wstring Text(const Var& v) { return v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : L""; }

std::wstring ClipboardText() {
  std::wstring text;
  // An unopened clipboard gives an empty text, as does one without Unicode text; the comparison in
  // the test then fails.
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    // The text is copied while the handle is locked and the clipboard open, because the data
    // belongs to the clipboard and not to the caller.
    if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) text = chars;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// The chart's data as FillChartData writes them: names in row 1 and
// column 1, the chart bound to them.
void FillChart(IDispatch* workbook) {
  // Sheets are counted from 1: the first is the chart, the second holds its data.
  Var sheets = Invoke(workbook, kSheets, kGet);
  Var chartSheet = Invoke(sheets.object(), kItem, kGet, {Var::I4(1)});
  Var dataSheet = Invoke(sheets.object(), kItem, kGet, {Var::I4(2)});
  Var cells = Invoke(dataSheet.object(), kCells, kGet);
  // Cleared first, so that cells of the template's old data outside the 3 by 3 block do not
  // survive.
  Invoke(cells.object(), kClear, kCall);
  // ActiveChart on the next line depends on the selected sheet, so the chart sheet has to be
  // selected before it.
  Invoke(chartSheet.object(), kSelect, kCall, {Var::Missing()});
  Var chart = Invoke(workbook, kActiveChart, kGet);
  // Type 4 is a line chart, which the read-back expects as class "line".
  Invoke(chart.object(), kChartType, kPut, {Var::I4(4)});
  // A null entry means a number is to be written, an empty string means the cell is left blank.
  // Only the corner cell is blank.
  const wchar_t* texts[3][3] = {{L"", L"План", L"Факт"}, {L"Янв", nullptr, nullptr}, {L"Фев", nullptr, nullptr}};
  for (int row = 1; row <= 3; ++row)
    for (int column = 1; column <= 3; ++column) {
      // Rows and columns count from 1, the array from 0. A number is row * 10 + column, so row 2
      // gives 22 and 23 and row 3 gives 32 and 33, and a swapped row and column would show in the
      // result.
      Var cell = Invoke(cells.object(), kItem, kGet, {Var::I4(row), Var::I4(column)});
      const wchar_t* text = texts[row - 1][column - 1];
      if (text && *text) Invoke(cell.object(), kValue, kPut, {Var::Str(text)});
      else if (!text) Invoke(cell.object(), kValue, kPut, {Var::R8(row * 10 + column)});
    }
  Var first = Invoke(cells.object(), kItem, kGet, {Var::I4(1), Var::I4(1)});
  Var last = Invoke(cells.object(), kItem, kGet, {Var::I4(3), Var::I4(3)});
  // The range is given by its two corner cells, (1,1) and (3,3), so it takes in the names as well
  // as the numbers.
  Var source = Invoke(cells.object(), kRange, kGet, {Var::Obj(first.object()), Var::Obj(last.object())});
  // The 2 plots by columns: План and Факт become the series, Янв and Фев the categories. Plotting
  // by rows would exchange them and no longer match kChartData.
  Invoke(chart.object(), kSetSourceData, kCall, {Var::Obj(source.object()), Var::I4(2)});
  Invoke(Invoke(chart.object(), kChartArea, kGet).object(), kSelect, kCall);
}

// Ends the editing of the embedded object, which is when the chart receives its new data, so it
// has to come before the document is saved. The queried interface carries its own reference and is
// released here.
void Deactivate(IDispatch* workbook) {
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(workbook->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
  inPlace->Release();
}

// What FillChart's cells look like when read back: the series names, then each category with its
// values in series order.
const char kChartData[] = "План,Факт;Янв:22,23;Фев:32,33";

// COM is initialised and the registration checked once for the suite, before the first App is
// created.
class WordStandIn : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Word.Application", &clsid), S_OK);
    ASSERT_TRUE(IsEqualCLSID(clsid, kWordClsid));
  }
};

TEST_F(WordStandIn, AnswersOnlyItsMembers) {
  App app;
  ASSERT_TRUE(app.word);
  DISPID id = 0;
  EXPECT_EQ(Lookup(app.word, L"Documents", &id), S_OK);
  EXPECT_EQ(Lookup(app.word, L"ActiveDocument", &id), DISP_E_UNKNOWNNAME);
  CallFailure failure;
  // Calling by number skips the name lookup, so Invoke itself must refuse an unknown id.
  Invoke(app.word, 9999, kGet, {}, &failure);
  EXPECT_EQ(failure.code, DISP_E_MEMBERNOTFOUND);

  Var doc = Call(Get(app.word, L"Documents").object(), L"Add", {Var::Missing(), Var::Missing()});
  ASSERT_TRUE(doc.object());
  EXPECT_EQ(Lookup(doc.object(), L"ExportAsFixedFormat", &id), S_OK);
  // The number matters because the PDF export in the next test calls this member by id, without
  // looking up its name.
  EXPECT_EQ(id, 552);
  EXPECT_EQ(Lookup(doc.object(), L"PrintOut", &id), DISP_E_UNKNOWNNAME);

  // Find's flags are 16-bit integers, AddPicture's place single reals.
  Var find = Get(Get(doc.object(), L"Content").object(), L"Find");
  failure = {};
  // The value is the one Flag(true) carries, so only the integer's width differs and the refusal
  // can be put down to the type.
  Call(find.object(), L"Execute", {Var::Str(L"x"), Var::I4(-1)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_TYPEMISMATCH);
  // COM numbers arguments from the last one back, so index 0 is the second of the two given here,
  // the flag.
  EXPECT_EQ(failure.argError, 0);
  const std::wstring picture = TempPath(L"members.png");
  // The script makes a real picture file, so that the AddPicture call below cannot fail merely for
  // want of one.
  ASSERT_TRUE(RunScript(LV_WORD_TEMPLATE, {TempPath(L"members.odt"), picture}));
  failure = {};
  Call(Get(doc.object(), L"Shapes").object(), L"AddPicture",
       {Var::Str(picture), Flag(false), Flag(true), Var::R8(1), Var::R8(1), Var::R8(10), Var::R8(10)}, &failure);
  EXPECT_EQ(failure.code, DISP_E_TYPEMISMATCH);
  Call(doc.object(), L"Close", {Var::I4(0), Var::Missing(), Var::Missing()});
}

TEST_F(WordStandIn, FillsATemplateAndStoresIt) {
  App app;
  ASSERT_TRUE(app.word);
  const std::wstring templatePath = TempPath(L"template.odt"), picture = TempPath(L"green.png");
  ASSERT_TRUE(RunScript(LV_WORD_TEMPLATE, {templatePath, picture}));
  Var doc = Call(Get(app.word, L"Documents").object(), L"Add", {Var::Str(templatePath), Var::Missing()});
  ASSERT_TRUE(doc.object());
  IDispatch* document = doc.object();

  // A value in pieces, the tag kept behind it until the last one.
  ReplaceAll(Get(document, L"Content").object(), L"[ORG]", L"ООО Ромашка[ORG]");
  // Each occurrence goes from "[ORG]" to "ООО Ромашка[ORG]" and now to "ООО Ромашка!". This works
  // only if a replace-all does not search the text it has just inserted, which still contains the
  // tag.
  ReplaceAll(Get(document, L"Content").object(), L"[ORG]", L"!");

  // The table row repeated three times through the clipboard.
  Var found = Get(document, L"Content");
  // A successful find moves the range onto the tag; selecting it then takes the selection into the
  // table row.
  ASSERT_TRUE(Execute(found.object(), L"[ROWS]", Var::Missing(), Var::Missing(), 1));
  Call(found.object(), L"Select");
  Var selection = Get(app.word, L"Selection");
  EXPECT_EQ(Call(selection.object(), L"Information", {Var::I4(12)}).boolVal, VARIANT_TRUE);
  // The marker goes before the row is copied, or every pasted row would bring it back. The
  // clipboard text below confirms it: two cells split by a tab, the row ended by a line break.
  ReplaceAll(found.object(), L"[ROWS]", L"");
  Call(selection.object(), L"SelectRow");
  Call(selection.object(), L"Copy");
  EXPECT_EQ(ClipboardText(), L"[A]\t[B]\r\n");
  const wchar_t* values[3][2] = {{L"первый", L"1"}, {L"второй", L"2"}, {L"третий", L"3"}};
  // The first pass fills the original row; the other two paste a copy. The copy was taken before
  // any filling, so each pasted row still has its [A] and [B].
  for (int r = 0; r < 3; ++r) {
    if (r > 0) {
      Call(selection.object(), L"SelectRow");
      // Collapsing to the end puts the insertion point behind the current row, so the rows keep
      // the order of the values. Selecting the pasted range afterwards makes the new row current.
      Call(selection.object(), L"Collapse", {Var::I4(0)});
      Var range = Get(selection.object(), L"Range");
      Call(range.object(), L"Paste");
      Call(range.object(), L"Select");
    }
    const wchar_t* names[2] = {L"[A]", L"[B]"};
    for (int c = 0; c < 2; ++c) {
      Call(selection.object(), L"SelectRow");
      Var row = Get(selection.object(), L"Range");
      // Searches this row only, so [A] outside the table and the tags of other rows stay
      // untouched.
      ReplaceAll(row.object(), names[c], values[r][c]);
      // Selected again after its text changed, so that SelectRow for the next column finds the
      // same row.
      Call(row.object(), L"Select");
    }
  }
  // A table tag outside a table is found but is not in a table.
  Var outside = Get(document, L"Content");
  // All the rows are filled by now, so the only [A] left to find in the main text is the one
  // outside the table.
  ASSERT_TRUE(Execute(outside.object(), L"[A]", Var::Missing(), Var::Missing(), 1));
  Call(outside.object(), L"Select");
  EXPECT_EQ(Call(selection.object(), L"Information", {Var::I4(12)}).boolVal, VARIANT_FALSE);

  // Inline shapes: the picture (type 3) and the chart (type 1).
  Var inlines = Get(document, L"InlineShapes");
  ASSERT_EQ(Get(inlines.object(), L"Count").lVal, 2);
  Var logo = Call(inlines.object(), L"Item", {Var::I4(1)});
  Var chartShape = Call(inlines.object(), L"Item", {Var::I4(2)});
  EXPECT_EQ(Get(logo.object(), L"Type").lVal, 3);
  EXPECT_EQ(Get(chartShape.object(), L"Type").lVal, 1);
  Var ole = Get(chartShape.object(), L"OLEFormat");
  // A starts-with test: the name may carry a version after "Excel.Chart".
  EXPECT_EQ(Text(Get(ole.object(), L"ProgID")).rfind(L"Excel.Chart", 0), 0u);
  // Size and place are read before Delete, since the shape cannot be asked for them afterwards.
  // The new picture then takes all three over.
  Var width = Get(logo.object(), L"Width"), height = Get(logo.object(), L"Height");
  Var place = Get(logo.object(), L"Range");
  Call(logo.object(), L"Select");
  Call(logo.object(), L"Delete");
  Var added = Call(inlines.object(), L"AddPicture", {Var::Str(picture), Flag(false), Flag(true), Var::Obj(place.object())});
  Put(added.object(), L"Width", width);
  Put(added.object(), L"Height", height);

  // The floating picture by name, replaced with its place and wrap.
  Var shapes = Get(document, L"Shapes");
  ASSERT_EQ(Get(shapes.object(), L"Count").lVal, 1);
  Var stamp = Call(shapes.object(), L"Item", {Var::I4(1)});
  EXPECT_EQ(Get(stamp.object(), L"Type").lVal, 13);
  EXPECT_EQ(Text(Get(stamp.object(), L"Name")), L"Stamp");
  Var wrap = Get(stamp.object(), L"WrapFormat");
  // Sets a known wrap on the old picture, so that the check for 4 on its replacement shows the
  // value was carried over.
  Put(wrap.object(), L"Type", Var::I4(4));
  // Turns a double read from a shape into the single real that AddPicture demands; the first test
  // shows a double refused. A value of another type becomes 0, which the check on left would
  // catch.
  auto single = [](const Var& v) {
    Var out;
    out.vt = VT_R4;
    out.fltVal = static_cast<float>(v.vt == VT_R8 ? v.dblVal : 0);
    return out;
  };
  Var left = single(Get(stamp.object(), L"Left")), top = single(Get(stamp.object(), L"Top"));
  Var w = single(Get(stamp.object(), L"Width")), h = single(Get(stamp.object(), L"Height"));
  EXPECT_GT(left.fltVal, 0);
  // The anchor and the wrap type are fetched while the old shape still exists, for use after its
  // deletion.
  Var anchor = Get(stamp.object(), L"Anchor");
  Var wrapType = Get(wrap.object(), L"Type");
  Call(stamp.object(), L"Select", {Var::Missing()});
  Call(stamp.object(), L"Delete");
  Var floating = Call(shapes.object(), L"AddPicture",
                      {Var::Str(picture), Flag(false), Flag(true), left, top, w, h, Var::Obj(anchor.object())});
  // The name is not an argument of AddPicture and has to be set again; the read-back looks the
  // picture up as "Stamp".
  Put(floating.object(), L"Name", Var::Str(L"Stamp"));
  Put(Get(floating.object(), L"WrapFormat").object(), L"Type", wrapType);
  EXPECT_EQ(Get(Get(floating.object(), L"WrapFormat").object(), L"Type").lVal, 4);
  EXPECT_NEAR(Get(floating.object(), L"Left").dblVal, left.fltVal, 0.1);

  // The template's chart gets new data.
  Call(ole.object(), L"Edit");
  Var workbook = Get(ole.object(), L"Object");
  ASSERT_TRUE(workbook.object());
  FillChart(workbook.object());
  Deactivate(workbook.object());

  Put(selection.object(), L"Start", Var::I4(0));
  Put(selection.object(), L"End", Var::I4(0));
  const std::wstring odt = TempPath(L"filled.odt"), docx = TempPath(L"filled.docx"), doc97 = TempPath(L"filled.doc"),
                     pdf = TempPath(L"filled.pdf");
  // Files from an earlier run are removed, so that a save that wrote nothing cannot pass on old
  // contents.
  for (const std::wstring* path : {&odt, &docx, &doc97, &pdf}) DeleteFileW(path->c_str());
  Call(document, L"SaveAs", {Var::Str(odt), Var::I4(23)});
  // This call and the next give no format, so it has to follow from the file name: the read-back
  // expects a readable document for .docx and a compound file for .doc.
  Call(document, L"SaveAs", {Var::Str(docx)});
  Call(document, L"SaveAs", {Var::Str(doc97)});
  Invoke(document, 552, kCall,
         {Var::Str(pdf), Var::I4(17), Var::Bool(false), Var::I4(0), Var::I4(0), Var::I4(1), Var::I4(1), Var::I4(0),
          Var::Bool(true), Var::Bool(true), Var::I4(0), Var::Bool(true), Var::Bool(true), Var::Bool(false),
          Var::Missing()});
  // The 0 closes without saving; the stored files are read only after this.
  Call(document, L"Close", {Var::I4(0), Var::Missing(), Var::Missing()});

  const std::string text = "Организация: ООО Ромашка! / Руководитель ООО Ромашка!, бухгалтер ООО Ромашка!. / "
                           "[A] вне таблицы / Печать";
  // Cells are joined by commas and rows by semicolons. The final row ends in a comma because its
  // second cell is empty.
  const std::string rows = "Имя,Сумма;первый,1;второй,2;третий,3;Итого,";
  Facts stored = ReadBack(odt);
  EXPECT_EQ(Fact(stored, "text"), text);
  EXPECT_EQ(Fact(stored, "table.0"), rows);
  EXPECT_EQ(Fact(stored, "picture.Stamp"), "2x2");
  // One inline and one floating picture: each was deleted and added once, so a count other than 2
  // means a leftover or a lost one.
  EXPECT_EQ(Fact(stored, "pictures"), "2");
  EXPECT_EQ(Fact(stored, "chart.0.class"), "line");
  EXPECT_EQ(Fact(stored, "chart.0.data"), kChartData);
  Facts word = ReadBack(docx);
  EXPECT_EQ(Fact(word, "text"), text);
  EXPECT_EQ(Fact(word, "table.0"), rows);
  EXPECT_EQ(Fact(word, "picture.#1"), "2x2");
  EXPECT_EQ(Fact(word, "chart.0.data"), kChartData);
  EXPECT_EQ(Fact(ReadBack(doc97), "doc.compound"), "1");
  // The page header keeps its tag: only the main text is searched.
  const std::string printed = Fact(ReadBack(pdf), "text");
  // A search rather than an equality, because the printed text also holds the page header.
  EXPECT_NE(printed.find("Шапка [ORG]"), std::string::npos) << printed;
  EXPECT_NE(printed.find("третий"), std::string::npos) << printed;
}

TEST_F(WordStandIn, ATemplateRowWithoutDataIsDeleted) {
  App app;
  ASSERT_TRUE(app.word);
  const std::wstring templatePath = TempPath(L"empty-rows.odt"), path = TempPath(L"empty-rows-out.odt");
  ASSERT_TRUE(RunScript(LV_WORD_TEMPLATE, {templatePath}));
  Var doc = Call(Get(app.word, L"Documents").object(), L"Add", {Var::Str(templatePath), Var::Missing()});
  ASSERT_TRUE(doc.object());
  Var found = Get(doc.object(), L"Content");
  ASSERT_TRUE(Execute(found.object(), L"[ROWS]", Var::Missing(), Var::Missing(), 1));
  Call(found.object(), L"Select");
  Var selection = Get(app.word, L"Selection");
  // Selecting the whole row takes its cells along with the marker, so the deletion leaves only the
  // heading and the total.
  Call(selection.object(), L"SelectRow");
  Call(selection.object(), L"Delete", {Var::Missing(), Var::Missing()});
  DeleteFileW(path.c_str());
  Call(doc.object(), L"SaveAs", {Var::Str(path), Var::I4(23)});
  EXPECT_EQ(Fact(ReadBack(path), "table.0"), "Имя,Сумма;Итого,");
}

TEST_F(WordStandIn, EmbedsANewChart) {
  App app;
  ASSERT_TRUE(app.word);
  Var doc = Call(Get(app.word, L"Documents").object(), L"Add", {Var::Missing(), Var::Missing()});
  ASSERT_TRUE(doc.object());
  Var inlines = Get(doc.object(), L"InlineShapes");
  // Only the class name is given, so the chart starts without a source file.
  Var shape = Call(inlines.object(), L"AddOLEObject",
                   {Var::Str(L"Excel.Chart"), Var::Missing(), Var::Missing(), Var::Missing(), Var::Missing(),
                    Var::Missing(), Var::Missing(), Var::Missing()});
  ASSERT_TRUE(shape.object());
  Var workbook = Get(Get(shape.object(), L"OLEFormat").object(), L"Object");
  ASSERT_TRUE(workbook.object());
  FillChart(workbook.object());
  // The object asked for again is the one filled: its deactivation puts the data.
  Var again = Get(Get(shape.object(), L"OLEFormat").object(), L"Object");
  // The same pointer is expected, not merely an equal object: a second workbook would not hold the
  // data just filled in.
  EXPECT_EQ(again.object(), workbook.object());
  Deactivate(again.object());
  Var width;
  width.vt = VT_R4;
  // Set as a single but read back as a double, hence the tolerance.
  width.fltVal = 425.19684f;
  Put(shape.object(), L"Width", width);
  EXPECT_NEAR(Get(shape.object(), L"Width").dblVal, 425.2, 0.1);
  const std::wstring path = TempPath(L"chart.docx");
  DeleteFileW(path.c_str());
  Call(doc.object(), L"SaveAs", {Var::Str(path), Var::Missing()});
  Facts stored = ReadBack(path);
  EXPECT_EQ(Fact(stored, "chart.0.class"), "line");
  EXPECT_EQ(Fact(stored, "chart.0.data"), kChartData);
}

TEST_F(WordStandIn, DamagedTemplatesAreRefused) {
  App app;
  ASSERT_TRUE(app.word);
  Var documents = Get(app.word, L"Documents");
  // The lengths are explicit because the bytes may include zeros. The sizes, 304, 23 and 608, all
  // differ, so the one printed on failure tells which case it was.
  const std::string damaged[] = {std::string("PK\x03\x04", 4) + std::string(300, '\x7f'), "plain text, no document",
                                 std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')};
  for (const std::string& bytes : damaged) {
    const std::wstring path = TempPath(L"damaged.docx");
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before Add opens the file.
    std::ofstream(path.c_str(), std::ios::binary) << bytes;
    CallFailure failure;
    Call(documents.object(), L"Add", {Var::Str(path), Var::Missing()}, &failure);
    EXPECT_TRUE(FAILED(failure.code)) << bytes.size();
    EXPECT_FALSE(failure.description.empty());
  }
  // This file was never created; a missing template has to fail as a damaged one does.
  CallFailure missing;
  Call(documents.object(), L"Add", {Var::Str(TempPath(L"nowhere.docx")), Var::Missing()}, &missing);
  EXPECT_TRUE(FAILED(missing.code));
  // Word goes on working.
  Var doc = Call(documents.object(), L"Add", {Var::Missing(), Var::Missing()});
  EXPECT_TRUE(doc.object());
}

}  // namespace

// The helper's answers are read as hostile input: every cut, mutation and
// nesting is refused or read within its bounds.
TEST(WordAnswers, MalformedAnswersAreRefusedNotTrusted) {
  using lvword::Value;
  // One value of each kind the test reads back, with an empty array inside the outer one to cover
  // nesting and a zero count.
  const Value sent = Value::Array({Value::Int(7), Value::Text(L"Ромашка"), Value::Real(2.5), Value::Array({})});
  // A request's bytes after its command and count are one value.
  const std::string valid = lvword::EncodeRequest(lvword::kFind, {sent}).substr(6);
  Value read;
  ASSERT_TRUE(lvword::DecodeAnswer(valid, &read));
  ASSERT_EQ(read.AsArray().size(), 4u);
  EXPECT_EQ(read.items[0].AsInt(), 7);
  EXPECT_EQ(read.items[1].AsText(), L"Ромашка");
  EXPECT_EQ(read.items[2].AsReal(), 2.5);
  EXPECT_TRUE(read.items[3].AsArray().empty());

  // Every proper prefix, the empty one included, must be refused, so no count or length may be
  // believed beyond the bytes present.
  for (size_t cut = 0; cut < valid.size(); ++cut) {
    Value partial;
    EXPECT_FALSE(lvword::DecodeAnswer(valid.substr(0, cut), &partial)) << cut;
  }
  std::string nested;
  // Twelve levels of six bytes and a two-byte end make 74 bytes. The explicit lengths are needed
  // because a plain literal would stop at its first zero byte.
  for (int depth = 0; depth < 12; ++depth) nested += std::string("\x0C\x20\x01\x00\x00\x00", 6);
  nested += std::string("\x00\x00", 2);
  // The first case is a whole value with one byte too many: decoding must use up the input, not
  // just find a value at its start.
  const std::string cases[] = {valid + "x", std::string("\x0C\x20\xFF\xFF\xFF\x7F", 6), nested,
                               std::string("\x42\x00", 2), std::string("\x08\x00\xFF\xFF\xFF\xFF", 6)};
  for (const std::string& bytes : cases) {
    Value bad;
    EXPECT_FALSE(lvword::DecodeAnswer(bytes, &bad)) << bytes.size();
  }
  // A fixed seed makes a failing run repeatable with the same C library.
  srand(62);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = valid;
    // Overwrites one to four bytes. The same place may be hit twice or get its old value back, so
    // the result can still be valid and is not checked.
    for (int n = 1 + rand() % 4; n > 0; --n) bytes[rand() % bytes.size()] = static_cast<char>(rand());
    Value any;
    lvword::DecodeAnswer(bytes, &any);  // refused or read, never past the bytes
  }
}
