// Chart definitions: a chart's series (script expressions), the range of its
// X axis, the chart control's style and where the chart is shown; and the
// program-wide list of them, sorted by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One series.
struct TChartItem {
    enum : std::uint8_t { kAlways = 0, kOff = 1, kWhenNotZero = 2 };
    std::string Name;
    std::string Expression;
    std::uint8_t Kind = kAlways;
};

// Where a chart is shown.
enum : std::uint8_t {
    kChartTargetWindow = 0,
    kChartTargetDefault = 1,
    kChartTargetExcel = 2,
    kChartTargetWord = 3,
    kChartTargetCalc = 4,
    kChartTargetWriter = 5,
};

// The office chart record's type codes and flag bits.
enum : std::uint8_t {
    kOfficeChartBar = 0,
    kOfficeChartPie = 1,
    kOfficeChartXY = 2,
    kOfficeChartArea = 3,
    kOfficeChartDonut = 4,
    kOfficeChartLine = 5,
    kOfficeChartNet = 6,
};
enum : std::uint8_t {
    kOfficeFlag3D = 1,
    kOfficeFlagStacked = 2,
    kOfficeFlagLines = 4,
    kOfficeFlagLegend = 8,
    kOfficeFlagDataText = 16,
    kOfficeFlagDataValue = 32,
    kOfficeFlagDataPercent = 64,
    kOfficeFlagMarkers = 128,
};

// Style word bits the program manages.
enum : std::uint32_t {
    kChartGalleryMask = 0xFF,
    kChartStyle3D = 0x100,
    kChartStyleLegend = 0x1000,
    kChartStyleMarkers = 0x4000,
    kChartStyleSingle = 0x10000,
    kChartStyleValues = 0x200000,
    kChartStylePieValues = 0x8000000,
    kChartStyleDefaults = 0x1D400,
};
// Word B: grid lines on the value axis and on the category axis.
enum : std::uint16_t { kChartGridValue = 1 << 1, kChartGridCategory = 1 << 2 };

#pragma pack(push, 1)
// Stored byte for byte in the graph file.
struct TChartStyleBlock {
    std::uint16_t Size = 46;
    std::uint32_t Style = 1 | kChartStyleDefaults;
    std::uint16_t WordA = 1;
    std::uint16_t WordB = 0;
    std::uint16_t WordC = 2;
    std::uint16_t WordD = 0;
    std::uint8_t Target = kChartTargetWindow;
    std::uint8_t OfficeType = 0;
    std::uint8_t OfficeFlags = 0;
    std::uint8_t XAxisFlags = 0;
    std::uint8_t YAxisFlags = 0;
    std::uint8_t Reserved[27] = {};
};
#pragma pack(pop)
static_assert(sizeof(TChartStyleBlock) == 46);

struct TChartDefinition {
    std::string Name;
    std::vector<TChartItem> Items;
    std::string FromExpression;
    std::string ToExpression;
    bool Single = false;
    bool FromExpressions = false;
    std::uint8_t StepKind = 5; // month starts
    TChartStyleBlock Style;

    TChartDefinition() = default;
    // A new definition's defaults for its single and from-expressions flags.
    TChartDefinition(std::string name, bool single, bool fromExpressions);
};

// The style block of a new definition with these flags.
TChartStyleBlock DefaultChartStyle(bool single);
// Fills the office fields from the control's style (when the target leaves
// the chart window).
void ConvertStyleForOffice(TChartStyleBlock &style);
// Sets the target, converting the style when it leaves the chart window.
void SetChartTarget(TChartDefinition &definition, std::uint8_t target);
std::unique_ptr<TChartDefinition> CopyChartDefinition(const TChartDefinition &definition);

// The sorted list (byte order of names, case-sensitive, names unique). The
// list shares its definitions: a chart window holding one keeps it valid
// after it left the list and notices by identity that it is gone.
class TChartDefinitionList {
public:
    using Entry = std::shared_ptr<TChartDefinition>;
    const std::vector<Entry> &Entries() const { return List; }
    std::size_t Count() const { return List.size(); }
    // False (and nothing kept) when the name is already there.
    bool Insert(Entry definition);
    // -1 when the definition is not in the list.
    int IndexOf(const TChartDefinition *definition) const;
    Entry Find(const std::string &name) const;
    bool Remove(const TChartDefinition *definition);
    // Puts a renamed definition back in order; false when its new name is
    // taken by another (the caller restores the name).
    bool Reorder(const TChartDefinition *definition);
    void Clear() { List.clear(); }

    bool Modified = false;

private:
    std::vector<Entry> List;
};

// Absent until the graph file is read or the chart list first needs it.
extern std::unique_ptr<TChartDefinitionList> ChartDefinitionList;
TChartDefinitionList &ChartDefinitions();
