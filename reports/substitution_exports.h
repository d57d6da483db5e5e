// What a script's substitution set becomes in an office application: a
// filled template, an office chart made from the set's chart keys and its
// first table, or charts put into a template at the tags of the set's
// tables. Each call answers true when lvsheet answered 0; the result
// number itself is not shown.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reports/chart_description.h"
#include "reports/substitution_set.h"

bool FillTemplateFromSet(TSubstitutionSet *set, HWND parent, const std::string &application,
                         const std::string &options, const std::string &templatePath);
// An empty template path exports one chart; otherwise the template's chart
// tags are filled.
bool ChartFromSet(TSubstitutionSet *set, HWND parent, const std::string &application, const std::string &options,
                  const std::string &templatePath);

// The chart of a set: its chart keys and the data of its first table in tag
// order; without a set a bare chart.
std::unique_ptr<TChartDescription> DescribeChartOfSet(const TSubstitutionSet *set);

// The charts of a template fill: one per table the data could be made of,
// in tag order, flattened into the record lvsheet takes.
class TChartSubstitutions {
public:
    explicit TChartSubstitutions(const TSubstitutionSet *set);
    // Valid until the object ends.
    const TExportChartSubst &Record() const { return Flat; }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TChartDataTable>>> Items;
    std::vector<TExportChartValues> Values;
    std::vector<tblx::ChartSubstItemRecordT<char>> FlatItems;
    TExportChartSubst Flat{};
};
