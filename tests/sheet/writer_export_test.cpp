// Exports to "OPENOFFICE WRITER" through the real exports: a real
// LibreOffice fills a small template (made on the Linux side) or draws a
// chart, and the stored files are read back on the Linux side without it.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sheet/exporters/office_helpers.h"
#include "sheet/exporters/writer_exporter.h"
#include "sheet/exporters/writer_session.h"
#include "sheet/tasks/records.h"
#include "sheet_library.h"
#include "tests/sheet/calc_office.h"

using calctest::ClipboardText;
using calctest::SetClipboardText;
using calctest::Utf8;
using calctest::Fact;
using calctest::Facts;

namespace {

const wchar_t kApp[] = L"OPENOFFICE WRITER";

// The template: [ORG] three times; a table "header / [ROWS][DATE] [SUM]
// [NOTE] / total"; pictures "Logo" and "Stamp" (1 x 1); embedded objects
// "Formula", the bar chart "Sales" and the line chart "Costs".
std::wstring MakeTemplate(const std::wstring& name, const std::wstring& picture = {}) {
  const std::wstring path = calctest::TempPath(name);
  std::vector<std::wstring> paths{path};
  if (!picture.empty()) paths.push_back(picture);
  EXPECT_TRUE(calctest::RunScript(LV_WRITER_TEMPLATE, paths));
  return path;
}

Facts ReadWriterFile(const std::wstring& path) {
  return calctest::ReadFacts(LV_WRITER_READER, path);
}

// A substitution set in lvmain's W record form: [ORG], pictures by name and
// by number, and the [ROWS] table with the given number of the three
// sample records (the second has no [NOTE]).
struct WriterSubst {
  std::wstring picture, missing;
  std::wstring tags[3] = {L"[ORG]", L"@Logo", L"@#2"};
  std::wstring org = L"ООО \"Ромашка\"";
  const wchar_t* names[3] = {L"[DATE]", L"[SUM]", L"[NOTE]"};
  tblx::SubstRecordSimpleW simples[3] = {};
  tblx::SubstRecordCellW cells[3][3] = {{{0, L"01.01.2024", 5}, {1, L"100,50", 3}, {2, L"аванс", 1}},
                                        {{0, L"02.01.2024", 5}, {1, L"200", 3}, {-1, nullptr, 0}},
                                        {{0, L"03.01.2024", 5}, {1, L"300", 3}, {2, L"расчёт", 1}}};
  tblx::SubstRecordRowW rows[3] = {{3, cells[0]}, {2, cells[1]}, {3, cells[2]}};
  tblx::SubstRecordTableW table = {};
  tblx::SubstRecordW record = {};

  WriterSubst(int rowCount, std::wstring picturePath, std::wstring stampPath)
      : picture(std::move(picturePath)), missing(std::move(stampPath)) {
    simples[0] = {tags[0].c_str(), org.c_str(), 1};
    simples[1] = {tags[1].c_str(), picture.c_str(), 0};
    simples[2] = {tags[2].c_str(), missing.c_str(), 0};
    table = {L"[ROWS]", 3, names, rowCount, rows};
    record = {3, simples, 1, &table};
  }
  WriterSubst(const WriterSubst&) = delete;
};

const char kOrgText[] =
    "Организация: ООО \"Ромашка\" / Руководитель ООО \"Ромашка\", главный бухгалтер ООО \"Ромашка\".";

// The Writer documents open in the shared suite whose text holds marker;
// closed when close is true.
int OpenTextDocumentsWith(const std::wstring& marker, bool close) {
  otk::Desktop desktop;
  desktop.Create(calctest::Office());
  otk::EnumerationAccess components(otk::detail::CallObject(desktop, L"getComponents").get(),
                                    calctest::Office());
  otk::Enumeration items = components.createEnumeration();
  int count = 0;
  while (items.hasMoreElements()) {
    otk::TextDocument document(items.nextElement().get(), calctest::Office());
    try {
      if (document.getText().getString().find(marker) == std::wstring::npos) continue;
    } catch (...) {
      continue;  // not a text document
    }
    ++count;
    if (close) document.close();
  }
  return count;
}

// Sets the running Writer's own copy of number recognition, as a Writer
// that started while the user's setting was on has it: the configuration
// no longer reaches that copy.
void SetRunningWriterRecognition(bool on) {
  otk::Desktop desktop;
  desktop.Create(calctest::Office());
  tblx::WriterSession session(calctest::Office());
  session.CreateDocument(desktop, tblx::OpenHidden);
  session.SetTableNumberRecognition(on);
  session.CloseDocument();
}

class WriterExport : public testing::Test {
 protected:
  void SetUp() override {
    LV_REQUIRE_SERVER(OfficeSuiteRegistered(), "office suite");
    ASSERT_TRUE(calctest::Office().IsValid());
    picture_ = calctest::TempPath(L"writer_green.png");
    template_ = MakeTemplate(L"writer_template.odt", picture_);
  }
  std::wstring picture_, template_;
};

// Three records into every stored format: texts, rows in data order (a
// missing value clears its placeholder), the pictures by name and by
// number, and the charts untouched; number recognition and the clipboard
// text as they were. Writer itself runs with recognition on, as one started
// while the setting was on does: the dates and sums stay texts all the same.
TEST_F(WriterExport, TemplateFillReachesEveryStoredFormat) {
  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  tblx::SetNumberRecognition(calctest::Office(), true);
  SetRunningWriterRecognition(true);
  SetClipboardText(L"буфер пользователя");
  WriterSubst subst(3, picture_, picture_);
  const char kRows[] =
      "Дата,Сумма,Примечание;01.01.2024,100,50,аванс;02.01.2024,200,;03.01.2024,300,расчёт;Итого,,";
  for (const wchar_t* extension : {L".odt", L".docx", L".doc", L".PDF"}) {
    const std::wstring out = calctest::TempPath(std::wstring(L"writer_fill") + extension);
    DeleteFileW(out.c_str());
    ASSERT_EQ(fillW(kApp, template_.c_str(), nullptr, &subst.record, (out + L">CLOSE").c_str()), 0) << extension;
    Facts facts = ReadWriterFile(out);
    ASSERT_EQ(Fact(facts, "error"), "-") << extension;
    const std::wstring kind = extension;
    if (kind == L".odt" || kind == L".docx") {
      EXPECT_EQ(Fact(facts, "text").rfind(kOrgText, 0), 0u) << extension;
      EXPECT_EQ(Fact(facts, "table.0"), kRows) << extension;
      const bool odt = kind == L".odt";
      EXPECT_EQ(Fact(facts, odt ? "picture.Logo" : "picture.#1"), "2x2") << extension;
      EXPECT_EQ(Fact(facts, odt ? "picture.Stamp" : "picture.#2"), "2x2") << extension;
      EXPECT_EQ(Fact(facts, "chart.0.data"), "Plan,Fact;Q1:1,2;Q2:3,4") << extension;
      if (odt) {
        EXPECT_EQ(Fact(facts, "zip.mimetype"), "application/vnd.oasis.opendocument.text");
      }
    } else if (kind == L".doc") {
      EXPECT_EQ(Fact(facts, "doc.compound"), "1");
      const std::string text = Fact(facts, "doc.text");
      const size_t first = text.find("01.01.2024"), second = text.find("02.01.2024"),
                   third = text.find("03.01.2024");
      EXPECT_NE(third, std::string::npos) << text;
      EXPECT_LT(first, second);
      EXPECT_LT(second, third);
      EXPECT_NE(text.find("Руководитель ООО \"Ромашка\""), std::string::npos) << text;
    } else {
      const std::string text = Fact(facts, "text");
      EXPECT_NE(text.find("Организация: ООО \"Ромашка\""), std::string::npos) << text;
      EXPECT_NE(text.find("01.01.2024 100,50 аванс 02.01.2024 200 03.01.2024 300 расчёт Итого"),
                std::string::npos)
          << text;
    }
  }
  // Every extension of the Writer row is stored in the format it names.
  struct Stored {
    const wchar_t* extension;
    const char* key;
    const char* value;
  } stored[] = {
      {L".ott", "zip.mimetype", "application/vnd.oasis.opendocument.text-template"},
      {L".dotx", "docx.main", "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"},
      {L".docm", "docx.main", "application/vnd.ms-word.document.macroEnabled.main+xml"},
      {L".dot", "doc.compound", "1"},
  };
  for (const Stored& s : stored) {
    const std::wstring out = calctest::TempPath(std::wstring(L"writer_fill") + s.extension);
    DeleteFileW(out.c_str());
    ASSERT_EQ(fillW(kApp, template_.c_str(), nullptr, &subst.record, (out + L">CLOSE").c_str()), 0);
    EXPECT_EQ(Fact(ReadWriterFile(out), s.key), s.value) << Utf8(s.extension);
  }
  EXPECT_EQ(OpenTextDocumentsWith(L"Ромашка", true), 0) << "CLOSE leaves nothing open";
  EXPECT_TRUE(tblx::GetNumberRecognition(calctest::Office()));
  EXPECT_EQ(ClipboardText(), L"буфер пользователя");
  tblx::SetNumberRecognition(calctest::Office(), false);
  SetRunningWriterRecognition(false);
}

// The XML form with no record row deletes the template row; one record
// fills it in place; an image file that does not exist changes nothing.
TEST_F(WriterExport, XmlFillWithNoneOrOneRecord) {
  auto fromXmlW = SHEET_EXPORT(tblx_FillTemplateFromXMLW);
  const std::wstring xmlPath = calctest::TempPath(L"writer_subst.xml");
  struct Case {
    const char* rows;
    const char* table;
  } cases[] = {
      {"", "Дата,Сумма,Примечание;Итого,,"},
      {"<row><cell column=\"[SUM]\">5</cell><cell column=\"[DATE]\">d</cell></row>",
       "Дата,Сумма,Примечание;d,5,;Итого,,"},
  };
  for (const Case& c : cases) {
    std::ofstream(xmlPath.c_str(), std::ios::binary)
        << "<subst><simple><data tag=\"[ORG]\">X</data><data tag=\"@Stamp\">C:\\no\\such.png</data></simple>"
           "<tables><table tag=\"[ROWS]\"><columns><column name=\"[DATE]\"/><column name=\"[SUM]\"/>"
           "<column name=\"[NOTE]\"/></columns><rows>"
        << c.rows << "</rows></table></tables></subst>";
    const std::wstring out = calctest::TempPath(L"writer_xml.odt");
    DeleteFileW(out.c_str());
    ASSERT_EQ(fromXmlW(kApp, template_.c_str(), nullptr, xmlPath.c_str(), (out + L">CLOSE").c_str()), 0);
    Facts facts = ReadWriterFile(out);
    EXPECT_EQ(Fact(facts, "table.0"), c.table);
    EXPECT_EQ(Fact(facts, "picture.Stamp"), "1x1") << "a missing image file changes nothing";
    EXPECT_EQ(Fact(facts, "text").rfind("Организация: X / ", 0), 0u);
  }
  DeleteFileW(xmlPath.c_str());
}

// A new document with one chart frame; the chart's type and data reach .odt
// and .docx.
TEST_F(WriterExport, ChartExportDrawsOneChartFrame) {
  auto chartW = SHEET_EXPORT(tblx_ExportChartW);
  const wchar_t* columns[] = {L"План", L"Факт"};
  const wchar_t* rows[] = {L"Январь", L"Февраль"};
  const double values[] = {1, 2, 3, 4};
  tblx::ChartDataRecordW data = {2, 2, columns, rows, values};
  tblx::ChartRecordW chart = {1, 0, 0, nullptr, -1, -1, nullptr, 0, nullptr, &data};
  for (const wchar_t* extension : {L".odt", L".docx"}) {
    const std::wstring out = calctest::TempPath(std::wstring(L"writer_chart") + extension);
    DeleteFileW(out.c_str());
    ASSERT_EQ(chartW(kApp, nullptr, &chart, (out + L">CLOSE").c_str()), 0) << extension;
    Facts facts = ReadWriterFile(out);
    EXPECT_EQ(Fact(facts, "chart.0.data"), "План,Факт;Январь:1,2;Февраль:3,4") << extension;
    EXPECT_NE(Fact(facts, "chart.0.class"), "-") << extension;
    EXPECT_EQ(Fact(facts, "chart.1.class"), "-") << extension;
  }
}

// "#1" is the first chart among the embedded objects (the formula before it
// is passed over); a name finds its chart; other charts keep their data.
TEST_F(WriterExport, ChartTemplateFillFindsChartsByNumberAndName) {
  auto fillChartW = SHEET_EXPORT(tblx_FillChartTemplateW);
  const wchar_t* columns[] = {L"A"};
  const wchar_t* rows[] = {L"r1", L"r2", L"r3"};
  const double values[] = {7, 8, 9};
  tblx::ChartDataRecordW data = {1, 3, columns, rows, values};
  struct Case {
    const wchar_t* tag;
    const char* sales;
    const char* costs;
  } cases[] = {
      {L"#1", "A;r1:7;r2:8;r3:9", "Costs;Jan:5;Feb:6"},
      {L"Costs", "Plan,Fact;Q1:1,2;Q2:3,4", "A;r1:7;r2:8;r3:9"},
      {L"Formula", "Plan,Fact;Q1:1,2;Q2:3,4", "Costs;Jan:5;Feb:6"},
      {L"#3", "Plan,Fact;Q1:1,2;Q2:3,4", "Costs;Jan:5;Feb:6"},
  };
  for (const Case& c : cases) {
    tblx::ChartSubstItemRecordW item = {c.tag, &data};
    tblx::ChartSubstRecordW record = {1, &item};
    const std::wstring out = calctest::TempPath(L"writer_charts.odt");
    DeleteFileW(out.c_str());
    ASSERT_EQ(fillChartW(kApp, template_.c_str(), nullptr, &record, (out + L">CLOSE").c_str()), 0);
    Facts facts = ReadWriterFile(out);
    EXPECT_EQ(Fact(facts, "chart.0.data"), c.sales) << Utf8(c.tag);
    EXPECT_EQ(Fact(facts, "chart.1.data"), c.costs) << Utf8(c.tag);
    EXPECT_EQ(Fact(facts, "chart.1.class"), "line") << Utf8(c.tag);
    EXPECT_EQ(Fact(facts, "objects"), "Logo,Stamp,Formula,Sales,Costs");
  }
}

TEST_F(WriterExport, TableTaskIsRefusedAndCloseWithoutPathKeepsTheDocument) {
  auto tableW = SHEET_EXPORT(tblx_ExportTableW);
  tblx::TableRecordW table = {};
  table.title = L"T";
  EXPECT_EQ(tableW(kApp, nullptr, &table, nullptr), 5);

  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  std::wstring org = L"Незакрытый документ";
  tblx::SubstRecordSimpleW simple = {L"[ORG]", org.c_str(), 0};
  tblx::SubstRecordW record = {1, &simple, 0, nullptr};
  ASSERT_EQ(fillW(kApp, template_.c_str(), nullptr, &record, L">CLOSE"), 0);
  EXPECT_EQ(OpenTextDocumentsWith(org, true), 1) << "nothing stored, nothing closed";
  Facts facts = ReadWriterFile(template_);
  EXPECT_EQ(Fact(facts, "text").rfind("Организация: [ORG]", 0), 0u) << "the template is unchanged";
}

TEST_F(WriterExport, NumberRecognitionIsOffWhileTheGuardLives) {
  for (bool before : {true, false}) {
    tblx::SetNumberRecognition(calctest::Office(), before);
    {
      tblx::NumberRecognitionGuard guard(calctest::Office());
      EXPECT_FALSE(tblx::GetNumberRecognition(calctest::Office()));
    }
    EXPECT_EQ(tblx::GetNumberRecognition(calctest::Office()), before);
  }
}

// Cut and damaged templates: the export's code, never a crash or a hang,
// the user's setting and clipboard text put back, the template untouched.
TEST_F(WriterExport, MutatedTemplatesGiveTheExportsCode) {
  std::ifstream in(template_.c_str(), std::ios::binary);
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(seed.size(), 1000u);
  std::vector<std::string> mutants = {seed.substr(0, seed.size() / 2), seed.substr(0, 60), std::string()};
  for (size_t step : {97u, 211u, 401u}) {
    std::string m = seed;
    for (size_t i = 40; i < m.size(); i += step) m[i] = static_cast<char>(m[i] ^ 0x5A);
    mutants.push_back(m);
  }
  std::string cutDirectory = seed;
  cutDirectory.resize(seed.size() - 30);
  mutants.push_back(cutDirectory);

  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  WriterSubst subst(3, picture_, picture_);
  tblx::SetNumberRecognition(calctest::Office(), true);
  SetClipboardText(L"до заполнения");
  const std::wstring path = calctest::TempPath(L"writer_mutant.odt");
  const std::wstring out = calctest::TempPath(L"writer_mutant_out.odt");
  for (size_t i = 0; i < mutants.size(); ++i) {
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << mutants[i];
    const int code = fillW(kApp, path.c_str(), nullptr, &subst.record, (out + L">CLOSE").c_str());
    EXPECT_TRUE(code == 0 || code == 8) << "mutant " << i << " gave " << code;
    EXPECT_TRUE(tblx::GetNumberRecognition(calctest::Office())) << "mutant " << i;
    EXPECT_EQ(ClipboardText(), L"до заполнения") << "mutant " << i;
    std::ifstream back(path.c_str(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>()),
              mutants[i])
        << "mutant " << i;
  }
  OpenTextDocumentsWith(L"", true);
  tblx::SetNumberRecognition(calctest::Office(), false);
  DeleteFileW(path.c_str());
  DeleteFileW(out.c_str());
}

}  // namespace
