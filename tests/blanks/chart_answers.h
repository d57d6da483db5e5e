// What the chart control lvchart32 answers about what it was given: a text
// item, a number item, a scalar, asked through its own cfxGetProp.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "outside/lvchart32/lvchart32.h"
#include "reports/chart_control.h"

namespace chart_answers {

using TGetProp = std::uint32_t(__stdcall*)(std::uint32_t, std::int32_t, std::uint32_t, void*);

inline TGetProp GetProp()
{
    EXPECT_TRUE(LoadChartLibrary());
    return reinterpret_cast<TGetProp>(reinterpret_cast<void*>(GetProcAddress(ChartLibrary, "cfxGetProp")));
}

inline std::string TextItem(std::uint32_t control, std::int32_t property, std::int32_t index)
{
    TChartTextQuery query{index, {}};
    EXPECT_EQ(GetProp()(control, property, kChartTypeText, &query), 1u);
    return query.Text;
}
inline double NumberItem(std::uint32_t control, std::int32_t property, std::int32_t index)
{
    TChartNumberQuery query{index, -1};
    EXPECT_EQ(GetProp()(control, property, kChartTypeNumberItem, &query), 1u);
    return query.Value;
}
inline std::int32_t Scalar(std::uint32_t control, std::int32_t property)
{
    std::int32_t value = -1;
    EXPECT_EQ(GetProp()(control, property, kChartTypeLong, &value), 1u);
    return value;
}

}  // namespace chart_answers
