// The unit list.
#include "accounting/unit_list.h"

#include <algorithm>
#include <memory>

#include "accounting/chart_of_accounts.h"
#include "accounting/program_tables.h"
#include "core/text_ops.h"

namespace {

// Keeps one shared, sorted list of unit texts. UnitList fills it in a single scan of the chart and
// then returns the same object on later calls; AddAccountUnit and UnitNames both go through it.
// ResetUnitList destroys the object, which ends the life of pointers handed out before.
std::unique_ptr<TUnitList> g_units;

}  // namespace

void TUnitList::Add(std::string_view unit)
{
    const ShortStr trimmed = TrimShort(ShortStr(unit));
    // Units that agree in their first three bytes share one entry: "pieces" and "pie" both become
    // "pie".
    const std::string_view text = trimmed.View().substr(0, 3);
    if (text.empty())
        return;
    const auto at = std::lower_bound(units_.begin(), units_.end(), text);
    if (at == units_.end() || *at != text)
        units_.insert(at, std::string(text));
}

TUnitList* UnitList(TPlScetTable* chart)
{
    // Once the list exists, the chart argument has no effect.
    if (g_units)
        return g_units.get();
    if (chart == nullptr)
        chart = PlScetTable;
    if (chart == nullptr)
        return nullptr;
    auto units = std::make_unique<TUnitList>();
    units->LastUnit.clear();
    chart->ScanRecords([&](TDbRecord& record) {
        const auto& account = static_cast<const TAccountRecord&>(record);
        if (AccountIsQuantityLeaf(account))
            units->Add(account.Unit.View());
        return false;
    });
    g_units = std::move(units);
    return g_units.get();
}

void AddAccountUnit(std::string_view unit)
{
    if (TUnitList* units = UnitList())
        units->Add(unit);
}

std::vector<std::string> UnitNames()
{
    TUnitList* units = UnitList();
    return units ? units->Units() : std::vector<std::string>();
}

void ResetUnitList() { g_units.reset(); }
