// Charts exported to "OPENOFFICE CALC" and charts of a Calc template filled
// with new data, through the real exports and a real LibreOffice; the
// stored files are read back on the Linux side.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/exporters/calc_shapes.h"
#include "sheet/exporters/office_helpers.h"
#include "sheet/otk/chart_document.h"
#include "sheet/tasks/chart.h"
#include "sheet/tasks/records.h"
#include "sheet_library.h"
#include "tests/sheet/calc_office.h"

using calctest::Fact;
using calctest::Facts;

namespace {

// Two columns of three rows; every number shows in the stored data table.
struct ChartData {
  const wchar_t* columns[2];
  const wchar_t* rows[3] = {L"Q1", L"Q2", L"Q3"};
  double values[6];
  // The record points into this object's own arrays, so the object has to stay alive and in place
  // during an export; a copy's record would still point to the arrays of the source.
  tblx::ChartDataRecordW record = {2, 3, columns, rows, values};

  ChartData(const wchar_t* first, const wchar_t* second, double start)
      : columns{first, second}, values{start, start + 1, start + 2, start + 3, start + 4, start + 5.25} {}
  // Writes the values row by row in the form the stored file is reported in: blanks between
  // columns, bars between rows. A start of 1.5 gives "1.5 2.5|3.5 4.5|5.5 6.75".
  std::string Values() const {
    auto text = [](double v) {
      std::string s = std::to_string(v);
      // to_string writes six decimals, and the trailing zeros go first: 6.750000 becomes 6.75. For
      // 10.000000 the cut stops at the point, so the zero of 10 survives, and the next line drops
      // the point.
      s.erase(s.find_last_not_of('0') + 1);
      if (s.back() == '.') s.pop_back();
      return s;
    };
    return text(values[0]) + " " + text(values[1]) + "|" + text(values[2]) + " " + text(values[3]) +
           "|" + text(values[4]) + " " + text(values[5]);
  }
};

class CalcChart : public calctest::OfficeTest {};

TEST_F(CalcChart, EveryTypeReachesTheFileWithDataTitleLegendAndAxisTitles) {
  auto exportW = SHEET_EXPORT(tblx_ExportChartW);
  ChartData data(L"Plan", L"Fact", 1.5);
  tblx::ChartTitleRecordW title = {L"Продажи", -1, 0};
  tblx::ChartTitleRecordW xTitle = {L"Квартал", -1, 0}, yTitle = {L"Сумма", -1, 0};
  // The third axis has no title. The records hold pointers to the titles above, which must outlive
  // the exports.
  tblx::ChartAxisRecordW axes[3] = {{&xTitle, 1, -1}, {&yTitle, 0, -1}, {nullptr, 0, -1}};
  // Both axis titles are passed for every type, and the flags tell which of them the file keeps:
  // circle and ring charts keep none, the radar chart keeps that of the y axis alone.
  struct Case {
    int type;
    const char* diagramClass;
    bool xTitle, yTitle;
  } cases[] = {
      {0, "chart:bar", true, true},    {1, "chart:circle", false, false}, {2, "chart:scatter", true, true},
      {3, "chart:area", true, true},   {4, "chart:ring", false, false},   {5, "chart:line", true, true},
      {6, "chart:radar", false, true},
  };
  const std::wstring path = calctest::TempPath(L"calc_chart.ods");
  for (const Case& c : cases) {
    tblx::ChartRecordW chart = {c.type, tblx::kChartLegend, 0, nullptr, -1, -1, &title, 3, axes, &data.record};
    // The types share one path. Without the deletion, an export that stored nothing would be
    // judged by the file of the previous type.
    DeleteFileW(path.c_str());
    ASSERT_EQ(exportW(L"OPENOFFICE CALC", nullptr, &chart, (path + L">CLOSE").c_str()), 0) << c.type;
    Facts facts = calctest::ReadStoredFile(path);
    EXPECT_EQ(Fact(facts, "sheets"), "Диаграмма") << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.kind"), "chart") << c.type;
    const std::string box = Fact(facts, "shape.1.box");
    // Only the size is compared, 150 x 90 mm in 1/100 mm; the leading blank keeps a longer number
    // ending in 15000 from matching.
    EXPECT_NE(box.find(" 15000 9000"), std::string::npos) << c.type << ": " << box;
    EXPECT_EQ(Fact(facts, "shape.1.class"), c.diagramClass) << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.title"), "Продажи") << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.legend"), "1") << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.axis.x.title"), c.xTitle ? "Квартал" : "-") << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.axis.y.title"), c.yTitle ? "Сумма" : "-") << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.columns"), "Plan|Fact") << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.rows"), "Q1|Q2|Q3") << c.type;
    EXPECT_EQ(Fact(facts, "shape.1.values"), data.Values()) << c.type;
  }
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Диаграмма"), 0) << "CLOSE leaves nothing open";

  // The 8-bit form as lvmain calls it: no title, no legend.
  auto exportA = SHEET_EXPORT(tblx_ExportChartA);
  const char* columnsA[1] = {"Total"};
  const char* rowsA[2] = {"Jan", "Feb"};
  double valuesA[2] = {10, 20};
  tblx::ChartDataRecordA dataA = {1, 2, columnsA, rowsA, valuesA};
  tblx::ChartRecordA chartA = {0, 0, 0, nullptr, -1, -1, nullptr, 0, nullptr, &dataA};
  // Each wide character is narrowed by itself, which keeps the path intact as long as it is plain
  // ASCII.
  const std::string pathA(path.begin(), path.end());
  ASSERT_EQ(exportA("OPENOFFICE CALC", nullptr, &chartA, (pathA + ">CLOSE").c_str()), 0);
  Facts facts = calctest::ReadStoredFile(path);
  EXPECT_EQ(Fact(facts, "shape.1.class"), "chart:bar");
  // Fact answers "-" for something the stored file does not have.
  EXPECT_EQ(Fact(facts, "shape.1.title"), "-");
  EXPECT_EQ(Fact(facts, "shape.1.legend"), "-");
  EXPECT_EQ(Fact(facts, "shape.1.values"), "10|20");
  DeleteFileW(path.c_str());
}

// A chart named as given with the title "Template" and the data 100, 101, ...
void AddTemplateChart(const otk::SpreadsheetDocument& document, const otk::Spreadsheet& sheet,
                      const wchar_t* name) {
  otk::ServiceManager& office = calctest::Office();
  otk::OLE2Shape shape = otk::OLE2Shape::Create(office, document);
  // The shape joins the page before anything is set on it: the suite creates the embedded object,
  // and with it the model asked for below, for a shape that is part of a document.
  sheet.getDrawPage().add(shape);
  shape.setSize({8000, 5000});
  // The class id makes the embedded object a chart, so it has to be set before getModel is wrapped
  // as a ChartDocument.
  shape.setCLSID(L"12DCAE26-281F-416F-A234-C3086127382E");  // the suite keeps some capitals
  otk::SetStringProperty(shape, L"Name", name);
  otk::ChartDocument chart(shape.getModel().get(), office);
  // The suite keeps the data of a new chart only once it has a diagram.
  otk::DispatchRef bars = chart.ServiceCreateInstance(L"com.sun.star.chart.BarDiagram");
  chart.setDiagram(otk::Diagram(bars.get(), office));
  otk::SetBoolProperty(chart, L"HasMainTitle", true);
  otk::SetStringProperty(chart.getTitle(), L"String", L"Template");
  otk::ChartDataArray array(chart.getData().get(), office);
  array.setColumnDescriptions({L"A", L"B"});
  array.setRowDescriptions({L"Q1", L"Q2", L"Q3"});
  // Three rows of two columns, the same numbers that ChartData builds from a start of 100, so its
  // Values text can serve as the expectation for an untouched template.
  array.setData({{100, 101}, {102, 103}, {104, 105.25}});
}

// The first sheet holds the charts "Sales" and "Other", the second sheet
// the chart "Elsewhere".
void MakeChartTemplate(const std::wstring& path, const std::wstring& sheetName) {
  otk::ServiceManager& office = calctest::Office();
  otk::SpreadsheetDocument document = calctest::NewDocument();
  otk::Spreadsheets sheets = document.getSheets();
  otk::Spreadsheet first(sheets.getByIndex(0).get(), office);
  // The sheet name is how the tests later find and count open documents made from this template.
  first.setName(sheetName);
  // The order of insertion gives the numbers: "Sales" is chart #1 and "Other" is chart #2 of the
  // first sheet.
  AddTemplateChart(document, first, L"Sales");
  AddTemplateChart(document, first, L"Other");
  sheets.insertNewByName(L"Second", 1);
  AddTemplateChart(document, otk::Spreadsheet(sheets.getByIndex(1).get(), office), L"Elsewhere");
  tblx::StoreDocument(otk::PathToFileURL(path), document, L"");
  // Closed here, so the fill has to load the template from the file, and a later count of open
  // documents does not include this one.
  document.close();
}

TEST_F(CalcChart, TemplateChartsAreFoundByExactNameOrNumberAndTakeNewData) {
  auto fillW = SHEET_EXPORT(tblx_FillChartTemplateW);
  const std::wstring templatePath = calctest::TempPath(L"calc_chart_template.ods");
  const std::wstring path = calctest::TempPath(L"calc_chart_filled.ods");
  MakeChartTemplate(templatePath, L"ChartTemplate");
  const std::string templateValues = ChartData(L"A", L"B", 100).Values();
  // Makes sure that the template itself was stored with its data; otherwise the checks for
  // unchanged charts below would mean nothing.
  ASSERT_EQ(Fact(calctest::ReadStoredFile(templatePath), "shape.1.values"), templateValues);

  ChartData sales(L"S1", L"S2", 1), lower(L"L1", L"L2", 50), second(L"N1", L"N2", 7);
  // Only "Sales" and "#2" take effect. "sales" differs in case and would overwrite the first chart
  // with the 50s if it matched. "#0", "#x", "Nowhere" and the empty name find nothing. "Other"
  // names the same chart as "#2" but has no data, so the values set by "#2" must remain.
  tblx::ChartSubstItemRecordW items[] = {
      {L"Sales", &sales.record}, {L"sales", &lower.record}, {L"#2", &second.record},
      {L"#0", &lower.record},    {L"#x", &lower.record},    {L"Nowhere", &lower.record},
      {L"", &lower.record},      {L"Other", nullptr},       {L"Elsewhere", &lower.record},
  };
  tblx::ChartSubstRecordW substitutions = {static_cast<int32_t>(std::size(items)), items};
  DeleteFileW(path.c_str());
  // Names that match no chart are no error: the result is still 0.
  ASSERT_EQ(fillW(L"OPENOFFICE CALC", templatePath.c_str(), nullptr, &substitutions, (path + L">CLOSE").c_str()), 0);
  Facts facts = calctest::ReadStoredFile(path);
  EXPECT_EQ(Fact(facts, "shape.1.name"), "Sales");
  EXPECT_EQ(Fact(facts, "shape.1.values"), sales.Values()) << "Sales found, sales not";
  EXPECT_EQ(Fact(facts, "shape.1.columns"), "S1|S2");
  EXPECT_EQ(Fact(facts, "shape.1.title"), "Template") << "only the data is replaced";
  EXPECT_EQ(Fact(facts, "shape.2.values"), second.Values()) << "#2 is the second chart";
  EXPECT_EQ(Fact(facts, "shape.2.title"), "Template");
  // The sheet index counts from 0, so 1 reads the second sheet.
  Facts secondSheet = calctest::ReadStoredFile(path, 1);
  EXPECT_EQ(Fact(secondSheet, "shape.1.name"), "Elsewhere");
  EXPECT_EQ(Fact(secondSheet, "shape.1.values"), templateValues) << "tags look at the first sheet only";
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"ChartTemplate"), 0);

  // Without substitutions (the 8-bit form) the template is opened visibly,
  // stored as it is and left open.
  auto fillA = SHEET_EXPORT(tblx_FillChartTemplateA);
  tblx::ChartSubstRecordA none = {0, nullptr};
  const std::string templateA(templatePath.begin(), templatePath.end()), pathA(path.begin(), path.end());
  DeleteFileW(path.c_str());
  ASSERT_EQ(fillA("OPENOFFICE CALC", templateA.c_str(), nullptr, &none, pathA.c_str()), 0);
  EXPECT_EQ(Fact(calctest::ReadStoredFile(path), "shape.1.values"), templateValues);
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"ChartTemplate"), 1);
  // The output path had no CLOSE, so the test has to close the document itself before it removes
  // the files.
  calctest::CloseDocumentsWithSheet(L"ChartTemplate");
  DeleteFileW(path.c_str());
  DeleteFileW(templatePath.c_str());
}

}  // namespace
