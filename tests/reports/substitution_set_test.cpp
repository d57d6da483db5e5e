// Substitution sets: replacing, table rows and columns, letter case, type
// hints, the flattened record read back through lvsheet's substitution
// model and through a template fill to XML; table substitutions as chart
// data; the chart of a set and the charts of a template fill read back
// through lvsheet's chart models.
#include <gtest/gtest.h>

#include <windows.h>

#include <pugixml.hpp>

#include <string>

#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/chart_data_from_table.h"
#include "reports/substitution_exports.h"
#include "reports/substitution_set.h"
#include "sheet/tasks/chart.h"
#include "sheet/tasks/chart_subst.h"
#include "sheet/tasks/subst.h"
#include "tests/reports/ansi_text.h"

namespace {

// Does nothing once LocaleModule is set, so a test may call it without knowing whether another has
// done so. The DLL is loaded by its file name before InitLocaleModule runs.
void LoadLocale()
{
    if (!LocaleModule) {
        LoadLibraryA(LVLOCALE_FILE_NAME);
        InitLocaleModule();
    }
}

// Converts with code page 1251 whatever the system's own code page, so the expected texts are the
// same on each machine. A byte of 1251 gives at most one wide character, so a buffer of
// ansi.size() is enough, and the second resize cuts it to the count returned. An empty string
// makes the call return 0 and comes back empty.
std::wstring W(const std::string &ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(std::size_t(MultiByteToWideChar(1251, 0, ansi.data(), int(ansi.size()), wide.data(), int(wide.size()))));
    return wide;
}

// A set with every case the template fill must keep apart.
std::unique_ptr<TSubstitutionSet> SampleSet()
{
    auto set = NewSubstitutionSet();
    // The last argument is a value type, not the hint: the set stores what SubstHintOfType makes
    // of it, so type 1 ends up as hint 3 and type 3 as hint 5.
    SetSimpleSubst(*set, "Name", "first", 2);
    SetSimpleSubst(*set, "Name", A("Второе"), 2); // replaces
    SetSimpleSubst(*set, "name", "1.5", 1);       // another tag
    SetSimpleSubst(*set, "Date", "01.02.2024", 3);
    // The cells come out of order on purpose. B is named first and gets index 0, A gets 1 and C
    // gets 2, while by name A stands before B. Writing row 2 first also makes rows 0 and 1 exist,
    // and row 1 never gets a cell.
    SetTableCell(*set, "Rows", "B", 2, "b3", 2);
    SetTableCell(*set, "Rows", "A", 0, "a1", 1);
    SetTableCell(*set, "Rows", "B", 0, "b1", 4);
    SetTableCell(*set, "Rows", "B", 0, "b1'", 4); // replaces the cell
    SetTableCell(*set, "Rows", "C", -1, "none", 2); // a column, no cell
    SetTableCell(*set, "Empty", "X", -1, "", 2);
    return set;
}

} // namespace

TEST(SubstitutionSetTest, TheSetKeepsTagsApartAndTablesInTheirOrder)
{
    // Types 0, 5 and 9 have no hint of their own and give 0; types 2, 6 and 17 share hint 1.
    const struct {
        int type;
        int hint;
    } hints[] = {{1, 3}, {2, 1}, {6, 1}, {17, 1}, {3, 5}, {4, 4}, {7, 6}, {0, 0}, {9, 0}, {5, 0}};
    for (const auto &h : hints)
        EXPECT_EQ(SubstHintOfType(h.type), h.hint) << h.type;

    auto set = SampleSet();
    // Four calls leave three entries because the second "Name" took the place of the first. They
    // are sorted by tag with case kept apart: capitals sort before small letters, so "Name"
    // precedes "name".
    ASSERT_EQ(set->Simple().size(), 3u);
    EXPECT_EQ(set->Simple()[0].Tag, "Date");
    EXPECT_EQ(set->Simple()[1].Tag, "Name");
    EXPECT_EQ(set->Simple()[2].Tag, "name");
    EXPECT_EQ(set->FindSimple("Name")->Value, A("Второе"));
    EXPECT_EQ(set->FindSimple("name")->Hint, 3);

    const TTableSubst *rows = set->FindTable("Rows");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->Columns.size(), 3u);
    // Columns are found in name order, but Index remembers the order in which they were first
    // used: A holds 1, B holds 0 and C holds 2.
    EXPECT_EQ(rows->Columns[0].Name, "A");
    EXPECT_EQ(rows->Columns[0].Index, 1);
    EXPECT_EQ(rows->Columns[1].Index, 0);
    EXPECT_EQ(rows->Columns[2].Index, 2);
    ASSERT_EQ(rows->Rows.size(), 3u);
    EXPECT_TRUE(rows->Rows[1].empty());

    // The record as lvsheet reads it.
    TExportSubst record{};
    // The flattened record is checked through lvsheet's own reader, so a layout on which the two
    // sides disagree shows up here and not only in a filled report.
    FlattenSubstitutions(*set, record);
    auto read = tblx::NewSubstSet();
    read->LoadRecordA(&record);
    ASSERT_EQ(read->SimpleCount(), 3);
    EXPECT_EQ(read->Simple(1)->Value(), W(A("Второе")));
    EXPECT_EQ(read->Simple(1)->Hint(), 1);
    ASSERT_EQ(read->TableCount(), 2);
    // Tables follow tag order as well, so "Empty" is table 0 and "Rows" table 1, although "Rows"
    // was filled first.
    const tblx::ITableSubst *empty = read->Table(0);
    EXPECT_EQ(empty->RowCount(), 0);
    EXPECT_EQ(record.tables[0].columnCount, 0) << "a table without rows has no arrays";
    EXPECT_EQ(record.tables[0].columnNames, nullptr);
    const tblx::ITableSubst *table = read->Table(1);
    ASSERT_EQ(table->ColumnCount(), 3);
    // In the record the columns return to index order, B, A, C, since each cell refers to its
    // column by that index.
    EXPECT_EQ(*table->ColumnName(0), L"B");
    EXPECT_EQ(*table->ColumnName(1), L"A");
    ASSERT_EQ(table->RowCount(), 3);
    EXPECT_EQ(record.tables[1].rows[1].cellCount, 0);
    EXPECT_EQ(record.tables[1].rows[0].cells[0].column, 0) << "cells in column-index order";
    ASSERT_NE(table->Cell(0, L"B"), nullptr);
    EXPECT_EQ(table->Cell(0, L"B")->value, L"b1'");
    EXPECT_EQ(table->Cell(0, L"B")->hint, 4);
    EXPECT_EQ(table->Cell(0, L"A")->value, L"a1");
    EXPECT_EQ(table->Cell(2, L"B")->value, L"b3");
    // A cell that was never set reads back as null and not as an empty text; a template can tell
    // the two apart.
    EXPECT_EQ(table->Cell(1, L"A"), nullptr);

    // A second flattening stands on its own.
    const TExportSubst &again = set->Flatten();
    EXPECT_EQ(again.simpleCount, 3);
    EXPECT_STREQ(again.simples[2].tag, "name");
}

TEST(SubstitutionSetTest, ATemplateFillToXmlReadsBackTheSame)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "substitution_fill.xml";
    // A file left by an earlier run is removed first, or it could pass for the output of this
    // fill.
    DeleteFileA(path.c_str());
    auto set = SampleSet();
    ASSERT_TRUE(FillTemplateFromSet(set.get(), nullptr, "XML", path, "report.odt"));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    auto read = tblx::NewSubstSet();
    read->LoadXml(document);
    ASSERT_EQ(read->SimpleCount(), 3);
    EXPECT_EQ(read->Simple(0)->TagText(), L"Date");
    // The hint survives the trip through XML: "Date" was set with type 3, which is hint 5.
    EXPECT_EQ(read->Simple(0)->Hint(), 5);
    EXPECT_EQ(read->Simple(1)->Value(), W(A("Второе")));
    EXPECT_EQ(read->Simple(2)->TagText(), L"name");
    ASSERT_EQ(read->TableCount(), 2);
    const tblx::ITableSubst *table = read->Table(1);
    ASSERT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->Cell(2, L"B")->value, L"b3");
    // Row 1 has no cells, yet it must still be written, or "b3" would move up from row 2 to row 1.
    EXPECT_EQ(table->Cell(1, L"B"), nullptr);
    DeleteFileA(path.c_str());

    // No set: an empty fill; a missing folder is a failure.
    ASSERT_TRUE(FillTemplateFromSet(nullptr, nullptr, "XML", path, "report.odt"));
    DeleteFileA(path.c_str());
    EXPECT_FALSE(FillTemplateFromSet(set.get(), nullptr, "XML", "Z:\\no\\such\\folder\\t.xml", "report.odt"));
}

TEST(ChartDataFromTableTest, CategoriesSeriesAndCellsThatAreNoNumbers)
{
    auto set = NewSubstitutionSet();
    // The column used first gives the categories, not the first by name: "Выручка" sorts before
    // "Месяц" but has index 1. The other two columns become series.
    SetTableCell(*set, "T", A("Месяц"), 0, A("Январь"), 2);
    SetTableCell(*set, "T", A("Выручка"), 0, "100.5", 1);
    SetTableCell(*set, "T", A("Расходы"), 0, "40", 1);
    SetTableCell(*set, "T", A("Месяц"), 1, A("Февраль\r\nвторой"), 2);
    SetTableCell(*set, "T", A("Расходы"), 1, "7", 1); // a row with a gap
    SetTableCell(*set, "T", A("Выручка"), 2, "abc", 2);
    auto data = ChartDataFromTable(*set->FindTable("T"));
    ASSERT_TRUE(data);
    TExportChartValues values{};
    data->Flatten(values);
    ASSERT_EQ(values.columnCount, 2);
    ASSERT_EQ(values.rowCount, 3);
    EXPECT_STREQ(values.columnNames[0], A("Выручка").c_str());
    EXPECT_STREQ(values.columnNames[1], A("Расходы").c_str());
    EXPECT_STREQ(values.rowNames[0], A("Январь").c_str());
    // CR and LF are each turned into a line feed, so one "\r\n" gives two of them.
    EXPECT_STREQ(values.rowNames[1], A("Февраль\n\nвторой").c_str());
    // Row 2 has no cell in the category column, so its name is null.
    EXPECT_EQ(values.rowNames[2], nullptr);
    // Values lie row by row, two series to a row: 100.5 and 40, then 0 for the gap and 7, then 0
    // for "abc" and 0 for the missing cell.
    const double expected[] = {100.5, 40, 0, 7, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values.values[i], expected[i]) << i;

    // Only the category column: no series, null arrays.
    auto categories = NewSubstitutionSet();
    SetTableCell(*categories, "C", "name", 0, "a", 2);
    SetTableCell(*categories, "C", "name", 1, "b", 2);
    auto none = ChartDataFromTable(*categories->FindTable("C"));
    ASSERT_TRUE(none);
    // The same record is filled again, so the pointers left by the first Flatten must be
    // overwritten with null.
    none->Flatten(values);
    EXPECT_EQ(values.columnCount, 0);
    EXPECT_EQ(values.rowCount, 2);
    EXPECT_EQ(values.columnNames, nullptr);
    EXPECT_EQ(values.values, nullptr);
}

TEST(ChartFromSetTest, TheChartOfASetAndTheChartsOfATemplate)
{
    LoadLocale();
    // No set: a bare chart.
    auto bare = tblx::CreateChart();
    bare->LoadRecordA(&DescribeChartOfSet(nullptr)->Flatten());
    EXPECT_EQ(bare->Type(), 0);
    EXPECT_EQ(bare->Flags(), 0);
    EXPECT_EQ(bare->AxisCount(), 0);
    EXPECT_EQ(bare->Title(), nullptr);
    EXPECT_EQ(bare->Values(), nullptr);

    // Keys and two tables: the data comes from the first in tag order.
    auto set = NewSubstitutionSet();
    // The simple substitutions TYPE and TITLE steer the chart: "pie" becomes type 1.
    SetSimpleSubst(*set, "TYPE", "pie", 2);
    SetSimpleSubst(*set, "TITLE", A("Затраты"), 2);
    // "Sales" is added before "Costs", so a chart that shows "Costs" proves that tag order decides
    // and not the order of adding. In each table "k" comes first and is the category column, which
    // leaves the column named after the tag as the one series.
    for (const char *tag : {"Sales", "Costs"}) {
        SetTableCell(*set, tag, "k", 0, "q1", 2);
        SetTableCell(*set, tag, tag, 0, std::string(tag) == "Costs" ? "3" : "9", 1);
    }
    SetTableCell(*set, "Only", "k", 0, "x", 2); // no series: still a chart
    auto chart = tblx::CreateChart();
    chart->LoadRecordA(&DescribeChartOfSet(set.get())->Flatten());
    EXPECT_EQ(chart->Type(), 1);
    ASSERT_NE(chart->Title(), nullptr);
    EXPECT_EQ(chart->Title()->Text(), L"Затраты");
    ASSERT_NE(chart->Values(), nullptr);
    EXPECT_EQ(chart->Values()->ColumnName(0), L"Costs");
    EXPECT_EQ(chart->Values()->Value(0, 0), 3.0);

    // A template fill: every table by its tag, in tag order.
    const TChartSubstitutions charts(set.get());
    auto read = tblx::CreateChartSubstSet();
    read->LoadRecordA(&charts.Record());
    ASSERT_EQ(read->Count(), 3);
    EXPECT_EQ(read->Item(0)->Tag(), L"Costs");
    EXPECT_EQ(read->Item(1)->Tag(), L"Only");
    EXPECT_EQ(read->Item(1)->Values()->ColumnCount(), 0);
    EXPECT_EQ(read->Item(2)->Tag(), L"Sales");
    EXPECT_EQ(read->Item(2)->Values()->Value(0, 0), 9.0);
    EXPECT_EQ(TChartSubstitutions(nullptr).Record().count, 0);

    // Without lvsheet both calls answer false.
    const std::string savedSheet = SheetLibraryName;
    SheetLibraryName = "nosheet.dll";
    EXPECT_FALSE(ChartFromSet(set.get(), nullptr, "EXCEL", "", ""));
    EXPECT_FALSE(ChartFromSet(nullptr, nullptr, "EXCEL", "", "report.xls"));
    SheetLibraryName = savedSheet;
}
