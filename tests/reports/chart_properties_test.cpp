// The chart property keys read into a description and read back through
// lvsheet's chart task model: the defaults without keys, yes/no words,
// type keywords, Russian key words, default fonts that leave an axis out.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/chart_properties.h"
#include "sheet/tasks/chart.h"
#include "tests/reports/ansi_text.h"

namespace {

// Takes the tags through the whole way: ReadChartProperties fills a description, the description
// is flattened into a record, and the chart model loads that record. The tests therefore check
// what the model understands, not the fields of the description.
std::unique_ptr<tblx::IChart> Read(const std::map<std::string, std::string> &tags)
{
    // The key words and yes/no words come from the locale library, so it is loaded before the
    // first reading; later calls skip this once LocaleModule is set.
    if (!LocaleModule) {
        LoadLibraryA(LVLOCALE_FILE_NAME);
        InitLocaleModule();
    }
    TChartDescription description;
    // A missing tag returns false and leaves value untouched, which is how a default survives. The
    // map compares exactly, so a tag in another case is not found.
    ReadChartProperties(description, [&](const std::string &tag, std::string &value) {
        const auto found = tags.find(tag);
        if (found == tags.end())
            return false;
        value = found->second;
        return true;
    });
    auto chart = tblx::CreateChart();
    chart->LoadRecordA(&description.Flatten());
    return chart;
}

} // namespace

TEST(ChartPropertiesTest, NoKeysGiveTheDefaultChart)
{
    auto chart = Read({});
    EXPECT_EQ(chart->Type(), 0);
    // 140 is 128 + 8 + 4, the starting point for the flag values in the next test.
    EXPECT_EQ(chart->Flags(), 140);
    EXPECT_EQ(chart->Title(), nullptr);
    EXPECT_EQ(chart->Values(), nullptr);
    ASSERT_EQ(chart->AxisCount(), 3);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(chart->Axis(axis)->Title(), nullptr);
        EXPECT_NE(chart->Axis(axis)->Font(), nullptr);
    }
    ASSERT_NE(chart->LegendFont(), nullptr);
    EXPECT_NE(chart->DataFont(), nullptr);
}

TEST(ChartPropertiesTest, KeysAndTheirValues)
{
    // Flags are compared with the default 140. A legend switched off takes away 8, giving 132, and
    // 3D adds 1, giving 133. The pie case with percent on and markers off loses 128 and gains 64,
    // giving 76. An unknown word such as "maybe" changes nothing, and neither does the lower-case
    // tag. Both default Z fonts together reduce the axes from 3 to 2.
    struct Case {
        const char *what;
        std::map<std::string, std::string> tags;
        int type, flags, axes;
    } const cases[] = {
        {"legend maybe", {{"LEGEND", "maybe"}}, 0, 140, 3},
        {"legend no", {{"LEGEND", "no"}, {"3D", "On"}}, 0, 133, 3},
        {"pie", {{"TYPE", "pie"}, {"DATA.PERCENT", "yes"}, {"MARKERS", "FALSE"}}, 1, 76, 3},
        {"lower-case tag", {{"type", "PIE"}}, 0, 140, 3},
        {"russian words", {{A("ТИП"), A("круговая")}, {A("ЛЕГЕНДА"), A("ЛОЖЬ")}}, 1, 132, 3},
        {"z fonts default",
         {{"AXIS.Z.TITLE.FONT.default", "yes"}, {"AXIS.Z.FONT.default", "YES"}, {"AXIS.Y.GRID", "yes"}},
         0,
         140,
         2},
    };
    for (const Case &c : cases) {
        auto chart = Read(c.tags);
        EXPECT_EQ(chart->Type(), c.type) << c.what;
        EXPECT_EQ(chart->Flags(), c.flags) << c.what;
        EXPECT_EQ(chart->AxisCount(), c.axes) << c.what;
    }
    auto chart = Read({{"TITLE", A("Итоги\r\nгода")},
                       {"TITLE.FONT.size", "14"},
                       {"TITLE.FONT.bold", "yes"},
                       {"TITLE.FONT.facename", "Arial"},
                       {"AXIS.X.GRID.SECONDARY", "yes"},
                       {"AXIS.X.TITLE", A("Месяцы")}});
    ASSERT_NE(chart->Title(), nullptr);
    // The carriage return and the line feed each come back as a line feed, so one line break in
    // the key gives two in the model.
    EXPECT_EQ(chart->Title()->Text(), L"Итоги\n\nгода");
    ASSERT_NE(chart->Title()->Font(), nullptr);
    EXPECT_EQ(chart->Title()->Font()->Height(), 14);
    EXPECT_EQ(chart->Title()->Font()->Bold(), 1);
    EXPECT_EQ(chart->Title()->Font()->FaceName(), L"Arial");
    // The secondary grid shows up in the flags of the X axis itself, not in those of the chart.
    EXPECT_EQ(chart->Axis(0)->Flags(), 2);
    ASSERT_NE(chart->Axis(0)->Title(), nullptr);
    EXPECT_EQ(chart->Axis(0)->Title()->Text(), L"Месяцы");
}
