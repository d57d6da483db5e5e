// Template fills and office charts from a substitution set.
#include "reports/substitution_exports.h"

#include "reports/chart_data_from_table.h"
#include "reports/chart_properties.h"

namespace {

// Turns a substitution set into the records the Sheet calls take and reports a zero result as
// true. A template fill flattens the set, passes the record on and then releases the storage,
// while the chart paths build their own objects, which live until the call returns. An empty
// options string goes out as a null pointer.
const char *OptionsOrNil(const std::string &options) { return options.empty() ? nullptr : options.c_str(); }

} // namespace

bool FillTemplateFromSet(TSubstitutionSet *set, HWND parent, const std::string &application,
                         const std::string &options, const std::string &templatePath)
{
    TExportSubst record{};
    if (set)
        FlattenSubstitutions(*set, record);
    const int result = SheetFillTemplate(application.c_str(), templatePath.c_str(), parent, &record,
                                         OptionsOrNil(options));
    // The record is a shallow copy whose pointers lead into the set's flattened storage, so the
    // release has to come after the call.
    if (set)
        set->ReleaseFlattened();
    return result == 0;
}

std::unique_ptr<TChartDescription> DescribeChartOfSet(const TSubstitutionSet *set)
{
    auto description = std::make_unique<TChartDescription>();
    if (!set)
        return description;
    // A missing tag answers false and leaves value untouched.
    ReadChartProperties(*description, [set](const std::string &tag, std::string &value) {
        const TSimpleSubst *simple = set->FindSimple(tag);
        if (simple)
            value = simple->Value;
        return simple != nullptr;
    });
    // Tables are sorted by tag, so with tables B and A the chart shows A, whichever was filled
    // first.
    if (!set->Tables().empty())
        description->SetData(ChartDataFromTable(set->Tables().front()));
    return description;
}

TChartSubstitutions::TChartSubstitutions(const TSubstitutionSet *set)
{
    if (set)
        for (const TTableSubst &table : set->Tables())
            if (auto data = ChartDataFromTable(table))
                Items.emplace_back(table.Tag, std::move(data));
    // Sized once before any address is taken: FlatItems points at these elements and at the tag
    // strings in Items, so neither vector may grow afterwards.
    Values.resize(Items.size());
    for (std::size_t i = 0; i < Items.size(); ++i) {
        Items[i].second->Flatten(Values[i]);
        FlatItems.push_back({Items[i].first.c_str(), &Values[i]});
    }
    Flat.count = std::int32_t(FlatItems.size());
    Flat.items = FlatItems.empty() ? nullptr : FlatItems.data();
}

bool ChartFromSet(TSubstitutionSet *set, HWND parent, const std::string &application, const std::string &options,
                  const std::string &templatePath)
{
    int result = -1;
    if (templatePath.empty()) {
        auto description = DescribeChartOfSet(set);
        result = SheetExportChart(application.c_str(), parent, &description->Flatten(), OptionsOrNil(options));
    } else {
        const TChartSubstitutions charts(set);
        result = SheetFillChartTemplate(application.c_str(), templatePath.c_str(), parent, &charts.Record(),
                                        OptionsOrNil(options));
    }
    return result == 0;
}
