// Chart definitions: defaults, the office conversion, copies and the list.
#include "reports/chart_definitions.h"

#include <algorithm>

std::unique_ptr<TChartDefinitionList> ChartDefinitionList;

// Only the style word depends on the flag: 0x1D401 normally, 0x1D502 for a single chart. The other
// fields keep the block's initial values.
TChartStyleBlock DefaultChartStyle(bool single)
{
    TChartStyleBlock style;
    style.Style = (single ? 0x102u : 1u) | kChartStyleDefaults;
    return style;
}

TChartDefinition::TChartDefinition(std::string name, bool single, bool fromExpressions)
    : Name(std::move(name)), Single(single), FromExpressions(fromExpressions), Style(DefaultChartStyle(single))
{
}

void ConvertStyleForOffice(TChartStyleBlock &style)
{
    std::uint8_t type = kOfficeChartLine, flags = 0;
    switch (style.Style & kChartGalleryMask) {
    case 1:
    case 3: flags = kOfficeFlagLines; break;
    case 2: type = kOfficeChartBar; break;
    case 4: flags = kOfficeFlagMarkers; break;
    case 5: type = kOfficeChartPie; break;
    case 6: type = kOfficeChartArea; break;
    case 8: type = kOfficeChartXY; break;
    default: break;
    }
    if (style.Style & kChartStyle3D)
        flags |= kOfficeFlag3D;
    if (style.Style & kChartStyleLegend)
        flags |= kOfficeFlagLegend;
    if (style.Style & kChartStyleMarkers)
        flags |= kOfficeFlagMarkers;
    // Pies have their own values bit, and a pie without it shows percentages; other types without
    // theirs show no data labels.
    const std::uint32_t valuesBit = type == kOfficeChartPie ? kChartStylePieValues : kChartStyleValues;
    flags |= (style.Style & valuesBit) ? kOfficeFlagDataValue : type == kOfficeChartPie ? kOfficeFlagDataPercent : 0;
    style.OfficeType = type;
    style.OfficeFlags = flags;
    style.XAxisFlags = (style.WordB & kChartGridCategory) ? 1 : 0;
    style.YAxisFlags = (style.WordB & kChartGridValue) ? 1 : 0;
}

void SetChartTarget(TChartDefinition &definition, std::uint8_t target)
{
    // The old target must be read before it is overwritten. A move from one office target to
    // another keeps the office fields as they are.
    if (definition.Style.Target == kChartTargetWindow && target != kChartTargetWindow)
        ConvertStyleForOffice(definition.Style);
    definition.Style.Target = target;
}

std::unique_ptr<TChartDefinition> CopyChartDefinition(const TChartDefinition &definition)
{
    return std::make_unique<TChartDefinition>(definition);
}

namespace {

bool NameBefore(const TChartDefinitionList::Entry &entry, const std::string &name) { return entry->Name < name; }

} // namespace

bool TChartDefinitionList::Insert(Entry definition)
{
    if (!definition)
        return false;
    // The binary search relies on the list being sorted, and it finds both the place to insert and
    // a duplicate name.
    const auto at = std::lower_bound(List.begin(), List.end(), definition->Name, NameBefore);
    if (at != List.end() && (*at)->Name == definition->Name)
        return false;
    List.insert(at, std::move(definition));
    return true;
}

int TChartDefinitionList::IndexOf(const TChartDefinition *definition) const
{
    // The search goes by identity, not by name, because a renamed definition may stand out of
    // order, where a binary search would miss it.
    for (std::size_t i = 0; i < List.size(); ++i)
        if (List[i].get() == definition)
            return int(i);
    return -1;
}

TChartDefinitionList::Entry TChartDefinitionList::Find(const std::string &name) const
{
    const auto at = std::lower_bound(List.begin(), List.end(), name, NameBefore);
    return at != List.end() && (*at)->Name == name ? *at : nullptr;
}

bool TChartDefinitionList::Remove(const TChartDefinition *definition)
{
    const int index = IndexOf(definition);
    if (index < 0)
        return false;
    List.erase(List.begin() + index);
    return true;
}

bool TChartDefinitionList::Reorder(const TChartDefinition *definition)
{
    const int index = IndexOf(definition);
    if (index < 0)
        return false;
    // This reference keeps the definition alive while it is out of the list. It must come out
    // first, or Insert would search an unsorted list and could meet the definition's own name: in
    // A, C, E with C renamed to F, the result is A, E, F.
    Entry entry = List[std::size_t(index)];
    List.erase(List.begin() + index);
    if (Insert(entry))
        return true;
    // The old position is used again, so the order holds once the caller restores the old name.
    List.insert(List.begin() + index, entry);
    return false;
}

TChartDefinitionList &ChartDefinitions()
{
    if (!ChartDefinitionList)
        ChartDefinitionList = std::make_unique<TChartDefinitionList>();
    return *ChartDefinitionList;
}
