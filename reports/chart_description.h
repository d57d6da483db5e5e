// The office chart description: what a chart carries to lvsheet (type,
// flags, title, fonts, axes and the data table) collected as objects and
// flattened into the 40-byte chart record whose pointers stay valid until
// the description is disposed or flattened again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "reports/sheet_binding.h"

using TExportChartTitle = tblx::ChartTitleRecordT<char>;
using TExportChartAxis = tblx::ChartAxisRecordT<char>;
using TExportChartValues = tblx::ChartDataRecordT<char>;
using TExportChartFont = tblx::FontRecordT<char>;

class TChartDataTable {
public:
    // nullptr for negative counts or when memory is short.
    static std::unique_ptr<TChartDataTable> Create(int columns, int rows);
    // Outside the table nothing happens; CR in names becomes LF.
    void SetColumnName(int column, const std::string &name);
    void SetRowName(int row, const std::string &name);
    void SetValue(int column, int row, double value);
    void Flatten(TExportChartValues &out) const;
    int Columns() const { return int(ColumnNames.size()); }
    int Rows() const { return int(RowNames.size()); }

private:
    std::deque<std::string> Texts;
    std::vector<const char *> ColumnNames, RowNames;
    std::vector<double> Values;
};

class TChartDescription {
public:
    TChartDescription();
    void SetType(int code) { Record.type = code; }
    void AddFlags(int bits) { Record.flags |= bits; }
    void SetTitle(const std::string &text);
    void SetTitleFont(const LOGFONTA &font) { TitleFont = AddFont(font); }
    void SetLegendFont(const LOGFONTA &font) { Record.legendFont = AddFont(font); }
    void SetDataFont(const LOGFONTA &font) { Record.dataFont = AddFont(font); }
    void SetAxisTitle(int axis, const std::string &text);
    void SetAxisTitleFont(int axis, const LOGFONTA &font);
    void AddAxisFlags(int axis, int bits);
    void SetAxisFont(int axis, const LOGFONTA &font);
    // The font's index in the record.
    int AddFont(const LOGFONTA &font);
    void SetData(std::unique_ptr<TChartDataTable> data) { Data = std::move(data); }
    const TChartDataTable *DataTable() const { return Data.get(); }
    // The record, valid until the next Flatten or the description's end.
    const TExportChart &Flatten();

private:
    struct TAxis {
        const char *Title = nullptr;
        int TitleFont = -1;
        int Flags = 0;
        int Font = -1;
    };
    TAxis *AxisAt(int axis);
    const char *Keep(const std::string &text);

    std::deque<std::string> Texts;
    std::deque<std::string> FaceNames;
    std::vector<TExportChartFont> Fonts;
    std::vector<TAxis> Axes;
    std::unique_ptr<TChartDataTable> Data;
    const char *Title = nullptr;
    int TitleFont = -1;
    // What the record points into.
    std::vector<TExportChartTitle> FlatAxisTitles;
    std::vector<TExportChartAxis> FlatAxes;
    TExportChartTitle FlatTitle{};
    TExportChartValues FlatValues{};
    TExportChart Record{};
};
