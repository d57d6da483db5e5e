// The Word exporter: its replace-all pieces against a recording range whose
// Find carries the replacements out on a text; DEFAULT choosing Word for
// text documents where Word is registered; and the real exports on the Word
// stand-in, whose stored files are read back on the Linux side.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recording_dispatch.h"
#include "sheet/exporters/word_calls.h"
#include "sheet/exporters/word_exporter.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/records.h"
#include "sheet_library.h"
#include "tests/sheet/calc_office.h"

using calctest::ClipboardText;
using calctest::SetClipboardText;
using calctest::Utf8;

namespace {

using otktest::RecordedCall;
using otktest::RecordingObject;

std::wstring Text(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
                                              : std::wstring();
}

// A range over text: Find.Execute with Replace 2 replaces every occurrence
// of FindText by ReplaceWith, as Word does (each replacement is not looked
// at again), and refuses a replacement over 255 characters, as Word does.
struct TextRange {
  otktest::Suite suite;
  RecordingObject* range = suite.New(L"range");
  RecordingObject* find = suite.New(L"find");
  RecordingObject* replacement = suite.New(L"replacement");
  std::wstring text;
  std::vector<std::wstring> replacements;

  TextRange() {
    range->Answer(L"Find", otktest::VObjOf(find));
    find->Answer(L"ClearFormatting", otk::Variant());
    find->Answer(L"Replacement", otktest::VObjOf(replacement));
    replacement->Answer(L"ClearFormatting", otk::Variant());
    find->Handle(L"Execute", [this](const RecordedCall& call, VARIANT* result) {
      const std::wstring what = Text(call.args[0]), with = Text(call.args[9]);
      if (what.empty() || what.size() > 255 || with.size() > 255) return E_INVALIDARG;
      replacements.push_back(with);
      for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_TRUE;
      return S_OK;
    });
  }
  otk::DispatchRef Ref() { return otk::DispatchRef::Share(range); }
};

// Values over 250 characters go in pieces of 250 minus the tag's length;
// every occurrence receives the whole value and no tag is left behind. A
// tag too long to leave room goes through a short marker.
TEST(WordExporterText, LongValuesArePutInPiecesAtEveryOccurrence) {
  auto run = [](size_t tagLength, size_t valueLength) {
    std::wstring tag = L"[" + std::wstring(tagLength - 2, L'T') + L"]";
    std::wstring value;
    for (size_t i = 0; i < valueLength; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
    TextRange r;
    r.text = L"A " + tag + L" B " + tag + L" C " + tag + L".";
    tblx::WordExporter::ReplaceText(r.Ref(), tag, value);
    EXPECT_EQ(r.text, L"A " + value + L" B " + value + L" C " + value + L".") << tagLength << "/" << valueLength;
    std::vector<size_t> sizes;
    for (const std::wstring& piece : r.replacements) sizes.push_back(piece.size());
    return sizes;
  };
  EXPECT_EQ(run(10, 250), (std::vector<size_t>{250}));
  EXPECT_EQ(run(10, 251), (std::vector<size_t>{250, 11}));
  EXPECT_EQ(run(10, 480), (std::vector<size_t>{250, 240}));
  EXPECT_EQ(run(10, 0), (std::vector<size_t>{0}));
  EXPECT_EQ(run(250, 300), (std::vector<size_t>{3, 250, 53}));
  EXPECT_EQ(run(255, 100), (std::vector<size_t>{100}));
}

TEST(WordExporterText, ReplaceAllSendsWordsArgumentTypes) {
  TextRange r;
  r.text = L"x";
  tblx::WordExporter::ReplaceAll(r.Ref(), L"x", L"y");
  ASSERT_EQ(r.find->calls.size(), 3u);
  EXPECT_EQ(otktest::DescribeCall(r.find->calls[2]),
            L"Execute(BSTR:x, I2:-1, I2:0, I2:0, I2:0, I2:0, I2:-1, I4:0, I2:0, BSTR:y, I4:2)");
  EXPECT_EQ(r.text, L"y");
  r.find->ClearLog();
  EXPECT_TRUE(tblx::WordExporter::FindTag(r.Ref(), L"y"));
  EXPECT_EQ(otktest::DescribeCall(r.find->calls.back()).rfind(L"Execute(BSTR:y, I2:-1, I2:0, I2:0, I2:0, I2:0, "
                                                               L"I2:-1, I4:1, I2:0, ",
                                                               0),
            0u);
}

// DEFAULT with the registration probe: Word first for text documents where
// it is registered, unless the template's extension is not Word's (-1: no
// application fits).
const wchar_t* g_registered[4] = {};
bool Probe(const wchar_t* progId) {
  for (const wchar_t* known : g_registered)
    if (known && std::wstring(known) == progId) return true;
  return false;
}

TEST(WordExporterDefault, DefaultPicksWordForTextDocumentsWhereRegistered) {
  struct Case {
    bool word, office;
    uint32_t mask;
    const wchar_t* path;
    int app;
  } cases[] = {
      {true, true, tblx::kTextDocumentApp, L"", tblx::kAppWord},
      {true, true, tblx::kTextDocumentApp, L"report.DOCX", tblx::kAppWord},
      {true, true, tblx::kTextDocumentApp, L"report.odt", tblx::kAppWriter},
      {false, true, tblx::kTextDocumentApp, L"report.docx", tblx::kAppWriter},
      {true, false, tblx::kTextDocumentApp, L"report.odt", -1},
      {true, true, tblx::kSpreadsheetApp, L"", tblx::kAppCalc},
  };
  for (const Case& c : cases) {
    g_registered[0] = c.word ? L"Word.Application" : nullptr;
    g_registered[1] = c.office ? L"com.sun.star.ServiceManager" : nullptr;
    tblx::SetProgIdProbe(Probe);
    const tblx::AppRow* chosen = nullptr;
    try {
      chosen = &tblx::SelectDefaultApp(c.mask, c.path);
    } catch (...) {
    }
    tblx::SetProgIdProbe(nullptr);
    EXPECT_EQ(chosen ? chosen->id : -1, c.app) << c.word << c.office << " " << c.mask;
  }
}

// --- the real exports on the Word stand-in ---------------------------------

using calctest::Fact;
using calctest::Facts;

const wchar_t kWord[] = L"WORD";

std::wstring Pattern(size_t length) {
  std::wstring value;
  for (size_t i = 0; i < length; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
  return value;
}

// The fill's substitutions in lvmain's W record form: [ORG], the long
// values, the first inline picture and the floating "Seal", the [ROWS]
// table with the first rowCount of three records (the second without
// [NOTE]) and the table tag [LOOSE] that stands outside any table.
struct WordSubst {
  std::wstring org = L"ООО \"Ромашка\"", v251 = Pattern(251), v480 = Pattern(480), picture;
  const wchar_t* names[3] = {L"[DATE]", L"[SUM]", L"[NOTE]"};
  tblx::SubstRecordSimpleW simples[5] = {};
  tblx::SubstRecordCellW cells[3][3] = {{{0, L"01.01.2024", 5}, {1, L"100,50", 3}, {2, L"аванс", 1}},
                                        {{0, L"02.01.2024", 5}, {1, L"200", 3}, {-1, nullptr, 0}},
                                        {{0, L"03.01.2024", 5}, {1, L"300", 3}, {2, L"расчёт", 1}}};
  tblx::SubstRecordRowW rows[3] = {{3, cells[0]}, {2, cells[1]}, {3, cells[2]}};
  tblx::SubstRecordTableW tables[2] = {};
  tblx::SubstRecordW record = {};

  WordSubst(int rowCount, std::wstring picturePath) : picture(std::move(picturePath)) {
    simples[0] = {L"[ORG]", org.c_str(), 1};
    simples[1] = {L"@#1", picture.c_str(), 0};
    simples[2] = {L"[LONG_251]", v251.c_str(), 1};
    simples[3] = {L"@Seal", picture.c_str(), 0};
    simples[4] = {L"[LONG_480]", v480.c_str(), 1};
    tables[0] = {L"[ROWS]", 3, names, rowCount, rows};
    tables[1] = {L"[LOOSE]", 3, names, 1, rows};
    record = {5, simples, 2, tables};
  }
  WordSubst(const WordSubst&) = delete;
};

class WordExport : public testing::Test {
 protected:
  void SetUp() override {
    LV_REQUIRE_SERVER(WordRegistered(), "Word stand-in");
    picture_ = calctest::TempPath(L"word_green.png");
    template_ = calctest::TempPath(L"word_template.odt");
    ASSERT_TRUE(calctest::RunScript(LV_WORD_TEMPLATE, {template_, picture_}));
  }
  static Facts Read(const std::wstring& path) { return calctest::ReadFacts(LV_WRITER_READER, path); }
  std::wstring picture_, template_;
};

// Three records into every stored format: the tag three times, the long
// values whole at both their places, the header left alone, rows in data
// order (a missing value clears its tag), the loose table tag visible,
// "@#1" and "@Seal" exchanged, the charts untouched, the clipboard back.
TEST_F(WordExport, TemplateFillReachesEveryStoredFormat) {
  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  SetClipboardText(L"буфер пользователя");
  WordSubst subst(3, picture_);
  const std::string org = Utf8(subst.org);
  const std::string text = "Организация: " + org + " / Руководитель " + org + ", главный бухгалтер " + org +
                           ". / " + Utf8(subst.v251 + L"|" + subst.v480 + L"|" + subst.v251 + L"|" + subst.v480) +
                           " / Вне таблицы [LOOSE]";
  const char kRows[] =
      "Дата,Сумма,Примечание;01.01.2024,100,50,аванс;02.01.2024,200,;03.01.2024,300,расчёт;Итого,,";
  for (const wchar_t* extension : {L".odt", L".docx", L".doc", L".PDF"}) {
    const std::wstring out = calctest::TempPath(std::wstring(L"word_fill") + extension);
    DeleteFileW(out.c_str());
    ASSERT_EQ(fillW(kWord, template_.c_str(), nullptr, &subst.record, (out + L">CLOSE").c_str()), 0)
        << Utf8(extension);
    Facts facts = Read(out);
    ASSERT_EQ(Fact(facts, "error"), "-") << Utf8(extension);
    const std::wstring kind = extension;
    if (kind == L".odt" || kind == L".docx") {
      EXPECT_EQ(Fact(facts, "text").rfind(text, 0), 0u) << Fact(facts, "text");
      EXPECT_EQ(Fact(facts, "table.0"), kRows);
      EXPECT_EQ(Fact(facts, "header"), "Шапка [ORG]");
      EXPECT_EQ(Fact(facts, "picture.#1"), "2x2") << "\"@#1\" is the first inline picture";
      EXPECT_EQ(Fact(facts, "picture.#2"), "1x1");
      EXPECT_EQ(Fact(facts, "picture.#3"), "2x2") << "the floating picture by its name";
      EXPECT_EQ(Fact(facts, "pictures"), "3");
      EXPECT_EQ(Fact(facts, "chart.0.data"), "Plan,Fact;Q1:1,2;Q2:3,4");
      if (kind == L".odt") {
        EXPECT_EQ(Fact(facts, "zip.mimetype"), "application/vnd.oasis.opendocument.text");
        EXPECT_EQ(Fact(facts, "picture.Seal"), "2x2") << "the new picture keeps the name";
      }
    } else if (kind == L".doc") {
      EXPECT_EQ(Fact(facts, "doc.compound"), "1");
      const std::string words = Fact(facts, "doc.text");
      const size_t first = words.find("01.01.2024"), second = words.find("02.01.2024"),
                   third = words.find("03.01.2024");
      EXPECT_NE(third, std::string::npos) << words;
      EXPECT_LT(first, second);
      EXPECT_LT(second, third);
      EXPECT_NE(words.find(Utf8(subst.v480)), std::string::npos) << words;
    } else {
      const std::string words = Fact(facts, "text");
      EXPECT_NE(words.find("Организация: " + org), std::string::npos) << words;
      EXPECT_NE(words.find("01.01.2024 100,50 аванс 02.01.2024 200 03.01.2024 300 расчёт Итого"),
                std::string::npos)
          << words;
    }
  }
  EXPECT_EQ(ClipboardText(), L"буфер пользователя");
}

// No record deletes the template row, one fills it in place.
TEST_F(WordExport, TableOfNoneOrOneRecord) {
  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  struct Case {
    int rows;
    const char* table;
  } cases[] = {{0, "Дата,Сумма,Примечание;Итого,,"}, {1, "Дата,Сумма,Примечание;01.01.2024,100,50,аванс;Итого,,"}};
  for (const Case& c : cases) {
    WordSubst subst(c.rows, picture_);
    const std::wstring out = calctest::TempPath(L"word_rows.odt");
    DeleteFileW(out.c_str());
    ASSERT_EQ(fillW(kWord, template_.c_str(), nullptr, &subst.record, (out + L">CLOSE").c_str()), 0);
    EXPECT_EQ(Fact(Read(out), "table.0"), c.table) << c.rows;
  }
}

// A new document with one embedded chart; its data reach .odt and .docx.
TEST_F(WordExport, ChartExportEmbedsOneChart) {
  auto chartW = SHEET_EXPORT(tblx_ExportChartW);
  const wchar_t* columns[] = {L"План", L"Факт"};
  const wchar_t* rows[] = {L"Январь", L"Февраль"};
  const double values[] = {1, 2, 3, 4};
  tblx::ChartDataRecordW data = {2, 2, columns, rows, values};
  tblx::ChartRecordW chart = {1, 0, 0, nullptr, -1, -1, nullptr, 0, nullptr, &data};
  for (const wchar_t* extension : {L".odt", L".docx"}) {
    const std::wstring out = calctest::TempPath(std::wstring(L"word_chart") + extension);
    DeleteFileW(out.c_str());
    ASSERT_EQ(chartW(kWord, nullptr, &chart, (out + L">CLOSE").c_str()), 0) << Utf8(extension);
    Facts facts = Read(out);
    EXPECT_EQ(Fact(facts, "chart.0.data"), "План,Факт;Январь:1,2;Февраль:3,4") << Utf8(extension);
    EXPECT_EQ(Fact(facts, "chart.1.class"), "-") << Utf8(extension);
  }
  // A path without an extension is exported as PDF.
  const std::wstring bare = calctest::TempPath(L"word_chart_bare");
  DeleteFileW(bare.c_str());
  ASSERT_EQ(chartW(kWord, nullptr, &chart, (bare + L">CLOSE").c_str()), 0);
  EXPECT_EQ(calctest::FileBytes(bare).rfind("%PDF", 0), 0u);
}

// A Word the user runs is used, keeps running after CLOSE and gets its
// settings back; the window state is the one it had.
TEST_F(WordExport, RunningWordKeepsRunningWithItsSettingsBack) {
  CoInitialize(nullptr);
  CLSID word;
  ASSERT_EQ(CLSIDFromProgID(L"Word.Application", &word), S_OK);
  IDispatch* app = nullptr;
  ASSERT_EQ(CoCreateInstance(word, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
  tblx::DispatchRef user = tblx::DispatchRef::Adopt(app);
  tblx::WordPut(user.get(), L"DisplayAlerts", otk::VI4(-2));
  tblx::WordPut(user.get(), L"WindowState", otk::VI4(1));
  auto chartW = SHEET_EXPORT(tblx_ExportChartW);
  tblx::ChartRecordW chart = {1, 0, 0, nullptr, -1, -1, nullptr, 0, nullptr, nullptr};
  const std::wstring out = calctest::TempPath(L"word_user.odt");
  DeleteFileW(out.c_str());
  ASSERT_EQ(chartW(kWord, nullptr, &chart, (out + L">CLOSE").c_str()), 0);
  EXPECT_NE(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(tblx::WordGetAs(user.get(), L"DisplayAlerts", VT_I4).lVal, -2);
  EXPECT_EQ(tblx::WordGetAs(user.get(), L"WindowState", VT_I4).lVal, 1);
  EXPECT_NE(tblx::WordGetAs(user.get(), L"ScreenUpdating", VT_BOOL).boolVal, VARIANT_FALSE);
  EXPECT_NE(tblx::WordGetAs(user.get(), L"Visible", VT_BOOL).boolVal, VARIANT_FALSE);
  tblx::WordCall(user.get(), L"Quit", DISPATCH_METHOD, {tblx::VMissing(), tblx::VMissing(), tblx::VMissing()});
  user.Reset();
  CoUninitialize();
}

// "#1" is the first embedded chart (the formula before it is passed over);
// a name finds nothing, and "#2" in a template with one chart and one
// picture finds nothing: the document is saved all the same.
TEST_F(WordExport, ChartTemplateFillFindsChartsByNumberOnly) {
  auto fillChartW = SHEET_EXPORT(tblx_FillChartTemplateW);
  const std::wstring oneChart = calctest::TempPath(L"word_one_chart.odt");
  ASSERT_TRUE(calctest::RunScript(LV_WORD_TEMPLATE, {oneChart}, "one-chart"));
  const wchar_t* columns[] = {L"A"};
  const wchar_t* rows[] = {L"r1", L"r2", L"r3"};
  const double values[] = {7, 8, 9};
  tblx::ChartDataRecordW data = {1, 3, columns, rows, values};
  struct Case {
    const wchar_t* tag;
    const std::wstring* path;
    const char* first;
  } cases[] = {
      {L"#1", &template_, "A;r1:7;r2:8;r3:9"},
      {L"Sales", &template_, "Plan,Fact;Q1:1,2;Q2:3,4"},
      {L"#2", &oneChart, "Plan,Fact;Q1:1,2;Q2:3,4"},
  };
  for (const Case& c : cases) {
    tblx::ChartSubstItemRecordW item = {c.tag, &data};
    tblx::ChartSubstRecordW record = {1, &item};
    const std::wstring out = calctest::TempPath(L"word_charts.docx");
    DeleteFileW(out.c_str());
    ASSERT_EQ(fillChartW(kWord, c.path->c_str(), nullptr, &record, (out + L">CLOSE").c_str()), 0) << Utf8(c.tag);
    Facts facts = Read(out);
    EXPECT_EQ(Fact(facts, "chart.0.data"), c.first) << Utf8(c.tag);
    if (c.path == &template_) {
      EXPECT_EQ(Fact(facts, "chart.1.data"), "Costs;Jan:5;Feb:6") << Utf8(c.tag);
    }
  }
}

TEST_F(WordExport, TableTaskIsRefusedAndCloseWithoutPathSavesNothing) {
  auto tableW = SHEET_EXPORT(tblx_ExportTableW);
  tblx::TableRecordW table = {};
  table.title = L"T";
  EXPECT_EQ(tableW(kWord, nullptr, &table, nullptr), 5);

  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  const std::string before = calctest::FileBytes(template_);
  std::wstring org = L"Несохранённый документ";
  tblx::SubstRecordSimpleW simple = {L"[ORG]", org.c_str(), 0};
  tblx::SubstRecordW record = {1, &simple, 0, nullptr};
  ASSERT_EQ(fillW(kWord, template_.c_str(), nullptr, &record, L">CLOSE"), 0);
  EXPECT_EQ(calctest::FileBytes(template_), before) << "the template is not written";
}

// Cut and damaged templates: an error code, never a crash or a hang; the
// template stays as it was and the clipboard text comes back.
TEST_F(WordExport, DamagedTemplatesGiveTheExportsCode) {
  const std::string seed = calctest::FileBytes(template_);
  ASSERT_GT(seed.size(), 1000u);
  std::vector<std::string> mutants = {seed.substr(0, seed.size() / 2), std::string()};
  std::string flipped = seed;
  for (size_t i = 40; i < flipped.size(); i += 97) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  mutants.push_back(flipped);
  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  WordSubst subst(3, picture_);
  SetClipboardText(L"до заполнения");
  const std::wstring path = calctest::TempPath(L"word_mutant.odt");
  const std::wstring out = calctest::TempPath(L"word_mutant_out.odt");
  for (size_t i = 0; i < mutants.size(); ++i) {
    calctest::WriteBytes(path, mutants[i]);
    const int code = fillW(kWord, path.c_str(), nullptr, &subst.record, (out + L">CLOSE").c_str());
    EXPECT_TRUE(code == 0 || code == 1) << "mutant " << i << " gave " << code;
    EXPECT_EQ(ClipboardText(), L"до заполнения") << "mutant " << i;
    EXPECT_EQ(calctest::FileBytes(path), mutants[i]) << "mutant " << i;
  }
  DeleteFileW(path.c_str());
  DeleteFileW(out.c_str());
}

}  // namespace
