// The Excel calls of the exporters against the Excel stand-in: what goes
// out (DISPIDs, kinds, argument types and order, read from the stand-in's
// call journal) and what comes back (errors with Excel's own texts).
#include <windows.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheet/exporters/excel_borders.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/tasks/chart_values.h"
#include "tests/sheet/office_servers.h"

namespace {

using tblx::DispatchRef;

// Fixed answers the font test relies on: underline is on while italic and strikeout are off, so
// swapped properties would show up in the journal.
class TestFont : public tblx::IFont {
 public:
  TestFont(std::wstring face, double height, bool bold) : face_(std::move(face)), height_(height), bold_(bold) {}
  const std::wstring& FaceName() const override { return face_; }
  double Height() const override { return height_; }
  uint8_t Bold() const override { return bold_; }
  uint8_t Italic() const override { return 0; }
  uint8_t Underline() const override { return 1; }
  uint8_t Strikeout() const override { return 0; }
  int Charset() const override { return 204; }
  void WriteXml(int, pugi::xml_node) const override {}

 private:
  std::wstring face_;
  double height_;
  bool bold_;
};

class ExcelAutomationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    IDispatch* app = nullptr;
    ASSERT_EQ(CoCreateInstance(kExcelClsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK)
        << "the test set-up registers the Excel stand-in";
    // Kept behind a pointer so that TearDownTestSuite decides when the reference is released,
    // rather than the destruction of statics at process exit.
    app_ = new DispatchRef(DispatchRef::Adopt(app));
    // The handle is found without loading anything, so this must follow CoCreateInstance, which
    // brought the DLL into the process.
    HMODULE module = GetModuleHandleW(L"lvexcel.dll");
    journal_ = reinterpret_cast<void(WINAPI*)(BOOL)>(GetProcAddress(module, "LvExcelJournal"));
    take_ = reinterpret_cast<BSTR(WINAPI*)()>(GetProcAddress(module, "LvExcelTakeJournal"));
    setVersion_ = reinterpret_cast<void(WINAPI*)(const wchar_t*)>(GetProcAddress(module, "LvExcelSetVersion"));
    ASSERT_TRUE(journal_ && take_ && setVersion_);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    DispatchRef books = tblx::ExcelGetObject(app_->get(), 572);
    book_ = tblx::ExcelCallObject(books.get(), 181, {otk::VI4(-4167)});
    DispatchRef sheets = tblx::ExcelGetObject(book_.get(), 494);
    DispatchRef sheet = tblx::ExcelGetObject(sheets.get(), 170, {otk::VI4(1)});
    cells_ = tblx::ExcelGetObject(sheet.get(), 238);
    // Started last, so the calls that made the workbook and fetched its cells are not recorded.
    journal_(TRUE);
  }
  void TearDown() override {
    journal_(FALSE);
    setVersion_(L"16.0");
    tblx::ExcelCall(book_.get(), 277, DISPATCH_METHOD, {otk::VBool(false)});
  }
  // Taking the journal also empties it. Tests therefore call this once just before the step under
  // test and drop the result, which discards the calls made while fetching their objects.
  static std::vector<std::wstring> Journal() {
    BSTR text = take_();
    std::vector<std::wstring> lines;
    std::wstring all(text ? text : L"", text ? SysStringLen(text) : 0);
    SysFreeString(text);
    // Each call ends in a newline, so "a\nb\n" gives a and b; text after the last newline would be
    // dropped.
    for (size_t start = 0, end; (end = all.find(L'\n', start)) != std::wstring::npos; start = end + 1)
      lines.push_back(all.substr(start, end - start));
    return lines;
  }

  static DispatchRef* app_;
  static void(WINAPI* journal_)(BOOL);
  static BSTR(WINAPI* take_)();
  static void(WINAPI* setVersion_)(const wchar_t*);
  DispatchRef book_, cells_;
};

DispatchRef* ExcelAutomationTest::app_ = nullptr;
void(WINAPI* ExcelAutomationTest::journal_)(BOOL) = nullptr;
BSTR(WINAPI* ExcelAutomationTest::take_)() = nullptr;
void(WINAPI* ExcelAutomationTest::setVersion_)(const wchar_t*) = nullptr;

TEST_F(ExcelAutomationTest, BorderResetSendsBordersItemAndANoneLineStyle) {
  // Column comes before row: 2, 3 is cell B3.
  DispatchRef cell = tblx::GetCell(cells_, 2, 3);
  Journal();
  tblx::ExcelBorderReset reset(cell, tblx::kEdgeRight);
  reset.Apply();
  // The edge goes out as index 10 into the borders, and line style -4142 then clears that one
  // border.
  EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"Range.Borders get", L"Borders.Item get I4:10",
                                                  L"Border.LineStyle put I4:-4142"}));

  // Null objects fail before anything goes out.
  for (auto call : {+[] { tblx::ExcelBorderReset(DispatchRef(), 7).Apply(); },
                    +[] { tblx::SetExcelBorderColor(DispatchRef(), otk::VStr(L"kept nowhere")); },
                    +[] { tblx::SetExcelBorderLineStyle(DispatchRef(), otk::VI4(1)); },
                    +[] { tblx::SetExcelBorderWeight(DispatchRef(), otk::VI4(2)); }}) {
    // The unary plus made each captureless lambda a plain function pointer, which gives the loop's
    // list one element type.
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_POINTER);
    }
  }
  EXPECT_TRUE(Journal().empty());
}

TEST_F(ExcelAutomationTest, BorderSettersPutOnBordersAndExcelsRefusalKeepsItsText) {
  // Here the styles go to the whole Borders collection, not to one edge taken from it, which is
  // why the lines read Borders and not Border.
  DispatchRef borders = tblx::ExcelGetObject(tblx::GetCellRange(cells_, 1, 1, 2, 2).get(), 435);
  Journal();
  tblx::SetExcelBorderLineStyle(borders, otk::VI4(-4115));
  tblx::SetExcelBorderWeight(borders, otk::VI4(-4138));
  tblx::SetExcelBorderColor(borders, otk::VI4(0x0000FF));
  EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"Borders.LineStyle put I4:-4115", L"Borders.Weight put I4:-4138",
                                                  L"Borders.Color put I4:255"}));
  try {
    tblx::SetExcelBorderLineStyle(borders, otk::VI4(77));
    ADD_FAILURE() << "an unknown line style was taken";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), static_cast<HRESULT>(0x800A03EC));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(e.Description())),
              L"Unable to set the LineStyle property of the Border class");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(e.Source())), L"Microsoft Excel");
  }
}

TEST_F(ExcelAutomationTest, AlignmentFontsAndAddresses) {
  DispatchRef cell = tblx::GetCell(cells_, 3, 2);
  Journal();
  // 2 is centred and 3 is right; 0 and the unknown 7 both send -4131, so an unlisted code falls
  // back to left.
  for (int code : {2, 3, 0, 7}) tblx::SetHorizontalAlignment(cell, code);
  for (int code : {2, 3, 1}) tblx::SetVerticalAlignment(cell, code);
  // 10.9 must arrive as 10: the height is cut to whole points, and rounding would send 11.
  TestFont font(L"Arial Cyr", 10.9, true);
  // The font object is fetched once and all six properties are put, the false ones too, so that
  // formatting already in the cell does not remain.
  tblx::ApplyRangeFont(cell, font);
  EXPECT_EQ(Journal(), (std::vector<std::wstring>{
                           L"Range.HorizontalAlignment put I4:-4108", L"Range.HorizontalAlignment put I4:-4152",
                           L"Range.HorizontalAlignment put I4:-4131", L"Range.HorizontalAlignment put I4:-4131",
                           L"Range.VerticalAlignment put I4:-4108", L"Range.VerticalAlignment put I4:-4107",
                           L"Range.VerticalAlignment put I4:-4160", L"Range.Font get",
                           L"Font.Name put BSTR:Arial Cyr", L"Font.Size put I4:10", L"Font.Bold put BOOL:true",
                           L"Font.Italic put BOOL:false", L"Font.Underline put BOOL:true",
                           L"Font.Strikethrough put BOOL:false"}));

  EXPECT_EQ(tblx::GetAbsoluteAddress(cell), L"$C$2");
  // Column and row of one corner, then of the other: 2, 2, 4, 5 spans columns B to D and rows 2 to
  // 5.
  EXPECT_EQ(tblx::GetAbsoluteAddress(tblx::GetCellRange(cells_, 2, 2, 4, 5)), L"$B$2:$D$5");
  EXPECT_EQ(tblx::GetAbsoluteAddress(tblx::GetColumn(cells_, 3)), L"$C:$C");
  EXPECT_EQ(tblx::GetAbsoluteAddress(tblx::GetRow(cells_, 4)), L"$4:$4");
}

TEST_F(ExcelAutomationTest, ColumnWidthsInPointsAndRowHeights) {
  DispatchRef column = tblx::GetColumn(cells_, 2);
  auto width = [&] {
    // What gets set is ColumnWidth, counted in characters, while this reads the width in points;
    // that is why the setter has to approach the value in steps.
    otk::Variant v = tblx::ExcelCall(column.get(), 122, DISPATCH_PROPERTYGET);
    return v.dblVal;
  };
  // Zero and below give width 0, 5000 stops at the widest column, 1342.5 points, and 100 only has
  // to come within 0.75 points.
  struct { double asked; double least; double most; } cases[] = {
      {0, 0, 0}, {-5, 0, 0}, {56.25, 56.25, 56.25}, {100, 99.25, 100.75}, {5000, 1342.5, 1342.5}};
  for (const auto& c : cases) {
    Journal();
    tblx::SetColumnWidthPoints(column, c.asked);
    EXPECT_GE(width(), c.least) << c.asked;
    EXPECT_LE(width(), c.most) << c.asked;
    int puts = 0;
    // rfind with position 0 is a prefix test. The reads made by width() are in the journal too but
    // are not counted, since they are no puts.
    for (const auto& line : Journal()) puts += line.rfind(L"Range.ColumnWidth put", 0) == 0;
    EXPECT_LE(puts, 22) << "at most 20 adjustments after the two first puts";
  }
  DispatchRef row = tblx::GetRow(cells_, 3);
  Journal();
  tblx::SetRowHeightPoints(row, 500);
  tblx::SetRowHeightPoints(row, 12.75);
  EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"Range.RowHeight put R8:409", L"Range.RowHeight put R8:12.75"}));
}

// Which call and which FileFormat go out by extension and version; the
// stand-in really stores every file.
TEST_F(ExcelAutomationTest, SaveWorkbookChoosesTheCallAndFormat) {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  // An .xls name sends format 56 to version 16 but none to version 11, whose own format it is;
  // a.XLS shows that case does not matter. A name with .pdf or with no extension goes to the
  // fixed-format export instead.
  struct { const wchar_t* version; const wchar_t* name; const wchar_t* sent; } cases[] = {
      {L"16.0", L"a.XLS", L"I4:56"},  {L"11.0", L"b.xls", L"missing"}, {L"12.0", L"c.ods", L"I4:60"},
      {L"16.0", L"d.xlsx", L"missing"}, {L"16.0", L"e.pdf", nullptr},  {L"16.0", L"noextension", nullptr}};
  for (const auto& c : cases) {
    setVersion_(c.version);
    std::wstring path = std::wstring(folder) + L"lvexcel-save-" + c.name;
    DeleteFileW(path.c_str());
    Journal();
    tblx::SaveWorkbook(book_, path);
    std::vector<std::wstring> sent = Journal();
    ASSERT_FALSE(sent.empty());
    if (c.sent) {
      // Just the last line is compared, because other calls may precede the save. Optional
      // arguments go out as missing, which keeps I4:3 in seventh place.
      EXPECT_EQ(sent.back(), L"Workbook.SaveAs call BSTR:" + path + L" " + c.sent +
                                 L" missing missing missing missing I4:3 missing missing missing missing");
    } else {
      EXPECT_EQ(sent.back(), L"Workbook.ExportAsFixedFormat call I4:0 BSTR:" + path +
                                 L" missing missing missing missing missing missing missing");
    }
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << path.c_str();
  }
}

class TestTitle : public tblx::IChartTitle {
 public:
  // The font is borrowed and must outlive the title; null means the title has none.
  explicit TestTitle(std::wstring text, tblx::IFont* font = nullptr) : text_(std::move(text)), font_(font) {}
  const std::wstring& Text() const override { return text_; }
  tblx::IFont* Font() const override { return font_; }
  int Flags() const override { return 0; }

 private:
  std::wstring text_;
  tblx::IFont* font_;
};

class TestAxis : public tblx::IChartAxis {
 public:
  TestAxis(tblx::IChartTitle* title, int flags) : title_(title), flags_(flags) {}
  tblx::IChartTitle* Title() const override { return title_; }
  int Flags() const override { return flags_; }
  tblx::IFont* Font() const override { return nullptr; }

 private:
  tblx::IChartTitle* title_;
  int flags_;
};

// A chart filled through public fields instead of a record: the Load calls do nothing, and the
// pointers are borrowed from the test's locals.
class TestChart : public tblx::IChart {
 public:
  void LoadRecordW(const tblx::ChartRecordW*) override {}
  void LoadRecordA(const tblx::ChartRecordA*) override {}
  int Type() const override { return type; }
  int Flags() const override { return flags; }
  tblx::IChartTitle* Title() const override { return title; }
  tblx::IFont* LegendFont() const override { return legendFont; }
  tblx::IFont* DataFont() const override { return dataFont; }
  int AxisCount() const override { return static_cast<int>(axes.size()); }
  // No range check here, unlike the chart from CreateChart, which answers null outside; the index
  // must stay below AxisCount().
  tblx::IChartAxis* Axis(int index) const override { return axes[static_cast<size_t>(index)]; }
  tblx::IChartValues* Values() const override { return values; }

  int type = 0, flags = 0;
  tblx::IChartTitle* title = nullptr;
  tblx::IFont* legendFont = nullptr;
  tblx::IFont* dataFont = nullptr;
  std::vector<tblx::IChartAxis*> axes;
  tblx::IChartValues* values = nullptr;
};

TEST(ExcelChartType, FollowsTypeAndFlags) {
  using namespace tblx;
  // Flags choose a variant within a type and can combine: for type 0, stacked sends 52, 3D sends
  // 54 and both send 55.
  struct { int type, flags, sent; } cases[] = {
      {0, 0, 51}, {0, kChartStacked, 52}, {0, kChart3D, 54}, {0, kChart3D | kChartStacked, 55},
      {1, 0, 5}, {1, kChart3D, -4102}, {2, 0, -4169}, {2, kChartLines | kChartMarkers, 74}, {2, kChartLines, 75},
      {3, 0, 1}, {3, kChartStacked, 76}, {3, kChart3D, -4098}, {3, kChart3D | kChartStacked, 78},
      {4, kChart3D, -4120}, {5, kChart3D, -4101}, {5, kChartStacked | kChartMarkers, 66}, {5, kChartStacked, 63},
      {5, kChartMarkers, 65}, {5, 0, 4}, {6, 0, 82}, {6, kChartLines | kChartMarkers, 81}, {6, kChartLines, -4151}};
  for (const auto& c : cases) {
    int32_t sent = 0;
    EXPECT_TRUE(ExcelChartType(c.type, c.flags, &sent));
    EXPECT_EQ(sent, c.sent) << c.type << " " << c.flags;
  }
  int32_t kept = 12345;
  // An unknown type leaves the output alone, so the caller can keep the type the chart already
  // has; ApplyChart is checked for that with type 7 below.
  EXPECT_FALSE(ExcelChartType(7, 0, &kept));
  EXPECT_EQ(kept, 12345);
}

// A chart laid out over its data sheet, formatted as far as the type
// allows, and stored with LibreOffice drawing it.
TEST_F(ExcelAutomationTest, ChartsGetDataTitlesAxesAndLabels) {
  DispatchRef sheets = tblx::ExcelGetObject(book_.get(), 494);
  DispatchRef chartSheet = tblx::ExcelGetObject(sheets.get(), 170, {otk::VI4(1)});
  // The first argument, the sheet to add before, is left out; the second places the new sheet
  // after the chart sheet.
  DispatchRef dataSheet = tblx::ExcelCallObject(sheets.get(), 181, {tblx::VMissing(), otk::VObj(chartSheet.get())});
  tblx::ExcelPut(dataSheet.get(), 110, otk::VStr(L"Данные"));

  tblx::ChartValues_impl_ values(2, 3);
  values.SetColumnName(0, L"План");  // column 1 keeps an empty name
  for (int row = 0; row < 3; ++row) {
    values.SetRowName(row, L"Месяц " + std::to_wstring(row + 1));
    // Each value tells its place: column 1 of row 2 is 2 * 10 + 1 = 21, looked for below as R8:21.
    for (int column = 0; column < 2; ++column) values.SetValue(column, row, row * 10 + column);
  }
  auto newChart = [&] {
    DispatchRef objects = tblx::ExcelCallObject(chartSheet.get(), 1060, {tblx::VMissing()});
    DispatchRef object = tblx::ExcelCallObject(objects.get(), 181,
                                               {otk::VR8(10), otk::VR8(10), otk::VR8(600), otk::VR8(400)});
    return tblx::ExcelGetObject(object.get(), 7);
  };
  auto seriesCount = [](const DispatchRef& chart) {
    DispatchRef series = tblx::ExcelCallObject(chart.get(), 68, {tblx::VMissing()});
    return tblx::ExcelCall(series.get(), 118, DISPATCH_PROPERTYGET).lVal;
  };

  TestFont font(L"Arial", 12, false);
  TestTitle title(L"Обороты", &font), axisTitle(L"Сумма");
  TestAxis x(nullptr, 1), y(&axisTitle, 3);
  TestChart pie;
  pie.type = 1;
  pie.flags = tblx::kChartLegend | tblx::kChartLabelPercent;
  pie.title = &title;
  pie.legendFont = pie.dataFont = &font;
  // A pie has no axes; giving it two checks that the refused request does not end ApplyChart.
  pie.axes = {&x, &y};
  pie.values = &values;
  DispatchRef pieChart = newChart();
  Journal();
  tblx::ApplyChart(pie, dataSheet, pieChart);
  std::vector<std::wstring> sent = Journal();
  // Captures sent by reference, so the same helper searches the second journal once sent is
  // assigned again.
  auto has = [&](const std::wstring& line) { return std::find(sent.begin(), sent.end(), line) != sent.end(); };
  EXPECT_TRUE(has(L"Chart.ChartType put I4:5"));
  EXPECT_TRUE(has(L"Range.Value put BSTR:План"));
  EXPECT_TRUE(has(L"Range.Value put R8:21"));
  EXPECT_TRUE(has(L"Border.LineStyle put I4:-4142")) << "a pie's plot area loses its frame";
  EXPECT_TRUE(has(L"Interior.Color put I4:16777215"));
  EXPECT_TRUE(has(L"ChartTitle.Caption put BSTR:Обороты"));
  EXPECT_TRUE(has(L"Chart.Axes call I4:1 I4:1")) << "asked for, refused, skipped";
  EXPECT_FALSE(has(L"Axis.HasMajorGridlines put BOOL:true"));
  EXPECT_TRUE(has(L"Chart.ApplyDataLabels call I4:3 missing missing missing"));
  EXPECT_TRUE(has(L"DataLabels.Font get"));
  EXPECT_EQ(seriesCount(pieChart), 2) << "one series a column, the empty name included";

  // Type 7 keeps the chart's type; a scatter binds from column 2.
  TestChart kept;
  kept.type = 7;
  kept.axes = {&x, &y};
  kept.values = &values;
  DispatchRef keptChart = newChart();
  Journal();
  tblx::ApplyChart(kept, dataSheet, keptChart);
  sent = Journal();
  EXPECT_FALSE(std::any_of(sent.begin(), sent.end(), [](const std::wstring& l) { return l.rfind(L"Chart.ChartType put", 0) == 0; }));
  EXPECT_TRUE(has(L"Axis.HasMajorGridlines put BOOL:true"));
  EXPECT_TRUE(has(L"AxisTitle.Caption put BSTR:Сумма"));
  EXPECT_TRUE(has(L"Chart.HasTitle put BOOL:false"));
  TestChart scatter;
  scatter.type = 2;
  scatter.values = &values;
  DispatchRef scatterChart = newChart();
  tblx::ApplyChart(scatter, dataSheet, scatterChart);
  EXPECT_EQ(seriesCount(scatterChart), 1) << "the first column gives the X values";

  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"lvexcel-charts.ods";
  DeleteFileW(path.c_str());
  tblx::SaveWorkbook(book_, path);
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
