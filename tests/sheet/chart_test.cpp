// The chart model and chart substitutions, loaded from lvmain's records.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sheet/tasks/chart.h"
#include "sheet/tasks/chart_subst.h"

namespace {

// 2 columns and 3 rows of values 1 to 6, with a null column name.
template <typename C>
struct SampleData {
  using S = std::basic_string<C>;
  // Widening char by char through the iterator pair gives the same text in both forms, since the
  // sample names are plain ASCII.
  static S T(const char* ascii) { return S(ascii, ascii + std::char_traits<char>::length(ascii)); }
  S texts[4] = {T("Plan"), T("Q1"), T("Q2"), T("Q3")};
  // These pointers, like those in record, refer to members of the same object, so texts must be
  // declared first, and a copy of the struct would still point into the original.
  const C* columns[2] = {texts[0].c_str(), nullptr};
  const C* rows[3] = {texts[1].c_str(), texts[2].c_str(), texts[3].c_str()};
  // Stored row by row: column c of row r is values[r * 2 + c], so column 1 of row 2 is values[5] =
  // 6.
  double values[6] = {1, 2, 3, 4, 5, 6};
  tblx::ChartDataRecordT<C> record = {2, 3, columns, rows, values};
};

}  // namespace

TEST(ChartModel, RecordLoadsTitleFontsAxesAndData) {
  std::wstring face = L"Arial", title = L"Sales", axisTitle = L"Months";
  // The negative height comes back as 8.0 below, while 9.0 is kept as given.
  tblx::FontRecordW fonts[2] = {{face.c_str(), 0xAAAAAAAA, -10.0, 1, 0, 0, 0, 204},
                                {nullptr, 0xAAAAAAAA, 9.0, 0, 0, 0, 0, 0}};
  tblx::ChartTitleRecordW chartTitle = {title.c_str(), -1, 0};
  tblx::ChartTitleRecordW xTitle = {axisTitle.c_str(), 0, 7};
  // The last number is an index into fonts: 1 is the font the legend uses, -1 means none, and 2 is
  // one past the end, which also gives no font.
  tblx::ChartAxisRecordW axes[3] = {{&xTitle, 1, 1}, {nullptr, 3, -1}, {nullptr, 0, 2}};
  SampleData<wchar_t> data;
  tblx::ChartRecordW record = {5, 8 | 32, 2, fonts, 1, 5, &chartTitle, 3, axes, &data.record};

  auto chart = tblx::CreateChart();
  EXPECT_EQ(chart->Type(), -1);
  chart->LoadRecordW(&record);
  EXPECT_EQ(chart->Type(), 5);
  EXPECT_EQ(chart->Flags(), 40);
  ASSERT_NE(chart->Title(), nullptr);
  EXPECT_EQ(chart->Title()->Text(), L"Sales");
  EXPECT_EQ(chart->Title()->Font(), nullptr);
  ASSERT_NE(chart->LegendFont(), nullptr);
  EXPECT_DOUBLE_EQ(chart->LegendFont()->Height(), 9.0) << "the second font";
  EXPECT_EQ(chart->DataFont(), nullptr) << "index 5 is outside the two fonts";

  ASSERT_EQ(chart->AxisCount(), 3);
  EXPECT_EQ(chart->Axis(0)->Title()->Text(), L"Months");
  EXPECT_EQ(chart->Axis(0)->Title()->Flags(), 7);
  EXPECT_EQ(chart->Axis(0)->Title()->Font()->FaceName(), L"Arial");
  EXPECT_DOUBLE_EQ(chart->Axis(0)->Title()->Font()->Height(), 8.0);
  // Compares pointers: both use index 1, so they must share one font object, not hold equal
  // copies.
  EXPECT_EQ(chart->Axis(0)->Font(), chart->LegendFont());
  EXPECT_EQ(chart->Axis(1)->Title(), nullptr);
  EXPECT_EQ(chart->Axis(1)->Flags(), 3);
  EXPECT_EQ(chart->Axis(1)->Font(), nullptr);
  EXPECT_EQ(chart->Axis(2)->Font(), nullptr);
  EXPECT_EQ(chart->Axis(3), nullptr);
  EXPECT_EQ(chart->Axis(-1), nullptr);

  tblx::IChartValues* values = chart->Values();
  ASSERT_NE(values, nullptr);
  struct Expect {
    int column, row;
    double value;
  } expected[] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 2, 6}, {2, 0, 0}, {0, 3, 0}, {-1, 0, 0}};
  // Four places inside the 2 x 3 table, then column 2, row 3 and column -1, each just outside;
  // those read as 0 and do not throw.
  for (const Expect& e : expected) EXPECT_DOUBLE_EQ(values->Value(e.column, e.row), e.value);
  EXPECT_EQ(values->ColumnName(0), L"Plan");
  EXPECT_EQ(values->ColumnName(1), L"") << "a null name entry";
  EXPECT_EQ(values->RowName(2), L"Q3");
  EXPECT_EQ(values->RowName(3), L"");
}

TEST(ChartModel, NullPartsAndTheAnsiForm) {
  auto empty = tblx::CreateChart();
  empty->LoadRecordA(nullptr);
  EXPECT_EQ(empty->Type(), -1);
  EXPECT_EQ(empty->Title(), nullptr);
  EXPECT_EQ(empty->AxisCount(), 0);
  EXPECT_EQ(empty->Values(), nullptr);

  std::string title = "\xC8\xF2\xEE\xE3";  // "Итог" in code page 1251
  tblx::ChartTitleRecordA chartTitle = {title.c_str(), -1, 0};
  SampleData<char> data;
  // With no columns there are no values to read, yet the five rows must still count.
  data.record.columnCount = 0;
  data.record.rowCount = 5;
  data.record.rowNames = nullptr;  // names missing: left empty, nothing read
  // The axis count of -1 comes with a null array and must load without an error.
  tblx::ChartRecordA record = {1, 0, 0, nullptr, -1, -1, &chartTitle, -1, nullptr, &data.record};
  auto chart = tblx::CreateChart();
  chart->LoadRecordA(&record);
  EXPECT_EQ(chart->Title()->Text(), L"\u0418\u0442\u043E\u0433");
  EXPECT_EQ(chart->Values()->RowCount(), 5);
  EXPECT_EQ(chart->Values()->ColumnCount(), 0);
  EXPECT_EQ(chart->Values()->RowName(4), L"");
  EXPECT_DOUBLE_EQ(chart->Values()->Value(0, 0), 0.0);

  // record points at data.record, so changing the data here changes what the next load sees.
  data.record.rowCount = -1;
  EXPECT_THROW(tblx::CreateChart()->LoadRecordA(&record), std::length_error) << "reported as code 8";
  // The product is 2^32, which wraps to 0 in 32 bits and would then pass for an empty table.
  data.record.columnCount = 0x10000;
  data.record.rowCount = 0x10000;  // more values than memory can hold
  EXPECT_THROW(tblx::CreateChart()->LoadRecordA(&record), std::length_error);
}

TEST(ChartSubstitutions, ItemsKeepTheirTagsAndOrder) {
  SampleData<wchar_t> data;
  std::wstring tag = L"#1:@chart";
  // The middle item has neither tag nor data but keeps its place, so the third stays at index 2.
  tblx::ChartSubstItemRecordW items[3] = {{tag.c_str(), &data.record}, {nullptr, nullptr}, {tag.c_str(), nullptr}};
  tblx::ChartSubstRecordW record = {3, items};
  auto set = tblx::CreateChartSubstSet();
  set->LoadRecordW(&record);
  ASSERT_EQ(set->Count(), 3);
  EXPECT_EQ(set->Item(0)->Tag(), L"#1:@chart") << "the tag is kept whole";
  EXPECT_DOUBLE_EQ(set->Item(0)->Values()->Value(1, 2), 6.0);
  EXPECT_EQ(set->Item(1)->Tag(), L"");
  EXPECT_EQ(set->Item(1)->Values(), nullptr);
  EXPECT_EQ(set->Item(2)->Tag(), L"#1:@chart");
  EXPECT_EQ(set->Item(3), nullptr);

  tblx::ChartSubstRecordA none = {0, nullptr};
  auto empty = tblx::CreateChartSubstSet();
  empty->LoadRecordA(&none);
  empty->LoadRecordA(nullptr);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(empty->Item(0), nullptr);
}
