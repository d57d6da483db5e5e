// The chart object: settings, titles, data, methods and the stored form.
#include "blanks/model/chart_variable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/res_text.h"
#include "core/stream_base.h"

namespace {

// Properties in registration order: main, bottom, left, right title, then
// the decimals.
constexpr int kPropertyCount = 5;
constexpr int kDecimalsProperty = 4;
constexpr int kDefaultDecimals = 2;

// Title index to its property.
int TitleProperty(int index)
{
    // Title indices run left, right, main, bottom, but the properties run main, bottom, left,
    // right, so the two orders need this mapping: title 0 (left) is property 2. Callers test for
    // -1 before they build a name from it.
    switch (index) {
    case kChartTitleMain: return 0;
    case kChartTitleBottom: return 1;
    case kChartTitleLeft: return 2;
    case kChartTitleRight: return 3;
    default: return -1;
    }
}

// Registration, reading and writing share this name, so a property is found by its text in the
// string table: the decimals under string 10296 + 4 = 10300.
ShortStr PropertyName(int property) { return LoadResString(std::uint16_t(kTextChartPropertyFirst + property)); }

// A number rounded half to even, as the interpreter rounds.
long double Rounded(long double x) { return std::nearbyint(x); }

const ShortStr& BlockText(void* block)
{
    return *static_cast<const ShortStr*>(block);
}

long double BlockNumber(void* block)
{
    long double x = 0;
    CopyNumberStorage(&x, block);
    return x;
}

// False for NaN as well, since both comparisons fail. Callers test here before they convert to
// int, which is undefined for a value int cannot hold.
bool InRange(long double x, long double low, long double high) { return x >= low && x <= high; }

}  // namespace

bool TChartVariable::RegisterProperties()
{
    for (int i = 0; i < kPropertyCount; ++i)
        if (!AddNamedProperty(this, PropertyName(i).View(), i == kDecimalsProperty ? TypeNumber : TypeString))
            return false;
    return true;
}

bool TChartVariable::Clear()
{
    // The base goes first because it clears the properties: decimals set before it would be lost.
    // When it fails, the data and settings here are left as they were.
    if (!TObjectVariable::Clear())
        return false;
    Series.clear();
    SeriesNames.clear();
    PointLabels.clear();
    Gallery = 1;
    Style = 0;
    ReservedStyle = 0;
    Scale = 1.0;
    PointType = 2;
    Grid = 0;
    Overlay = 0;
    Steps = 5;
    return SetChartDecimals(*this, kDefaultDecimals);
}

std::uint16_t TChartVariable::MapMethodNumber(std::uint16_t number)
{
    return number >= kChartMethodFirstKey && number < kChartMethodFirstKey + kChartMethodCount
               ? std::uint16_t(number - kChartMethodFirstKey + 1)
               : TObjectVariable::MapMethodNumber(number);
}

bool TChartVariable::CallMethod(TScriptContext* run, void* block, TTypedValue* result, std::uint16_t index)
{
    switch (index) {
    case 1:
        Series.clear();
        PointLabels.clear();
        SeriesNames.clear();
        return true;
    case 2: {
        std::int32_t series = 0;
        float value = 0;
        if (block == nullptr)
            return false;
        // The block holds a 32-bit series index at offset 0 and a 32-bit float at offset 4; memcpy
        // reads them without needing alignment.
        std::memcpy(&series, block, 4);
        std::memcpy(&value, static_cast<std::uint8_t*>(block) + 4, 4);
        return ChartAddValue(*this, series, value);
    }
    case 3: {
        // A null block becomes 0, which is below the range and so fails. Rounding comes before the
        // test: 0.5 rounds to 0 and is refused, 100.5 rounds to the even 100 and is taken.
        const long double steps = block != nullptr ? Rounded(BlockNumber(block)) : 0;
        return InRange(steps, 1, 100) && SetChartSteps(*this, int(steps));
    }
    case 4: {
        // Here 0 is a valid value, so a null block becomes -1 to fail the range test.
        const long double overlay = block != nullptr ? Rounded(BlockNumber(block)) : -1;
        return InRange(overlay, 0, 2) && SetChartOverlay(*this, int(overlay));
    }
    case 5:
        if (block == nullptr)
            return false;
        ChartAddSeriesName(*this, BlockText(block).View());
        return true;
    case 6:
        if (block == nullptr)
            return false;
        ChartAddPointLabel(*this, BlockText(block).View());
        return true;
    case 7: return block != nullptr && SetChartScale(*this, double(BlockNumber(block)));
    default: return TObjectVariable::CallMethod(run, block, result, index);
    }
}

bool TChartVariable::Assign(TObjectVariable* other)
{
    // The pointer is checked before dynamic_cast looks at the object. Null or an object that is no
    // chart changes nothing and still counts as success.
    auto* source = IsValidPointer(other) ? dynamic_cast<TChartVariable*>(other) : nullptr;
    if (source == nullptr)
        return true;
    // Must come before the clearing below, which would empty the source as well.
    if (source == this)
        return true;
    Series.clear();
    for (int j = 0; j < ChartSeriesCount(*source); ++j)
        for (float value : source->Series[j])
            ChartAddValue(*this, j, value);
    SeriesNames = source->SeriesNames;
    PointLabels = source->PointLabels;
    Gallery = source->Gallery;
    Style = source->Style;
    ReservedStyle = source->ReservedStyle;
    Scale = source->Scale;
    PointType = source->PointType;
    Grid = source->Grid;
    Overlay = source->Overlay;
    Steps = source->Steps;
    return true;
}

TChartVariable* CreateChartVariable(std::string_view name)
{
    auto* chart = new (std::nothrow) TChartVariable;
    if (chart == nullptr)
        return nullptr;
    if (!ConstructObjectVariable(chart, name, TypeChart)) {
        DisposeObject(chart);
        return nullptr;
    }
    return chart;
}

void ChartVarName(const TChartVariable& chart, std::string& name) { name.assign(chart.NameView()); }

void SetChartVarName(TChartVariable& chart, std::string_view name)
{
    if (!name.empty())
        AssignHeapStr(chart.Name, name.substr(0, ShortStr::MaxLength));
}

std::string ChartTitle(const TChartVariable& chart, int index)
{
    const int property = TitleProperty(index);
    ValueBuffer value;
    ValueType type = TypeNone;
    // The index test comes first, so no name is looked up for property -1. A missing property, or
    // one that is not a string, reads as an empty title.
    if (property < 0 ||
        !FindObjectProperty(const_cast<TChartVariable*>(&chart), PropertyName(property).View(), value, type) ||
        !IsStringKind(type))
        return {};
    return value.Text.Str();
}

void SetChartTitle(TChartVariable& chart, std::string_view text, int index)
{
    const int property = TitleProperty(index);
    if (property < 0)
        return;
    ValueBuffer value;
    value.SetText(text.substr(0, ShortStr::MaxLength));
    SetPropertyByName(&chart, PropertyName(property).View(), value);
}

void CopyChartContents(TChartVariable& target, TChartVariable& source)
{
    if (&target == &source)
        return;
    // Assign leaves the properties out, so titles and decimals are carried over here. An empty
    // title is written too and replaces the target's.
    for (int index = 0; index < 4; ++index)
        SetChartTitle(target, ChartTitle(source, index), index);
    SetChartDecimals(target, ChartDecimals(source));
    target.Assign(&source);
}

int ChartDecimals(TChartVariable& chart)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    // A missing or non-numeric property answers 2 without being written, while a number out of
    // range is also corrected in the chart: 10.4 reads as 10, 11 is replaced by 2.
    if (!FindObjectProperty(&chart, PropertyName(kDecimalsProperty).View(), value, type) || type != TypeNumber)
        return kDefaultDecimals;
    const long double decimals = Rounded(value.Number());
    if (!InRange(decimals, 0, 10)) {
        SetChartDecimals(chart, kDefaultDecimals);
        return kDefaultDecimals;
    }
    return int(decimals);
}

bool SetChartDecimals(TChartVariable& chart, int decimals)
{
    if (decimals < 0 || decimals > 10)
        return false;
    ValueBuffer value;
    value.SetNumber(decimals);
    return SetPropertyByName(&chart, PropertyName(kDecimalsProperty).View(), value);
}

bool SetChartGallery(TChartVariable& chart, int gallery)
{
    if (gallery < 1 || gallery > 9)
        return false;
    chart.Gallery = std::uint16_t(gallery);
    return true;
}

bool ChartHasStyle(const TChartVariable& chart, std::uint32_t bit) { return (chart.Style & bit) != 0; }

void SetChartStyle(TChartVariable& chart, std::uint32_t bit, bool on)
{
    chart.Style = on ? chart.Style | bit : chart.Style & ~bit;
}

bool SetChartScale(TChartVariable& chart, double scale)
{
    // The negated comparison refuses NaN, for which scale > 0 is false, together with 0 and
    // negative values; infinity needs the second test.
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    chart.Scale = scale;
    return true;
}

bool SetChartPointType(TChartVariable& chart, int type)
{
    if (type < 0 || type > 6)
        return false;
    chart.PointType = std::uint16_t(type);
    return true;
}

void ChartGridFlags(const TChartVariable& chart, bool& vertical, bool& horizontal)
{
    // Bit 1 is vertical and bit 2 horizontal, so 3 shows both. LoadChart keeps a stored grid
    // unchecked: higher bits are ignored here and dropped by SetChartGridFlags.
    vertical = (chart.Grid & 1) != 0;
    horizontal = (chart.Grid & 2) != 0;
}

void SetChartGridFlags(TChartVariable& chart, bool vertical, bool horizontal)
{
    chart.Grid = std::uint16_t((vertical ? 1 : 0) + (horizontal ? 2 : 0));
}

bool SetChartSteps(TChartVariable& chart, int steps)
{
    if (steps < 1 || steps > 100)
        return false;
    chart.Steps = std::uint16_t(steps);
    return true;
}

bool SetChartOverlay(TChartVariable& chart, int overlay)
{
    if (overlay < 0 || overlay > 2)
        return false;
    chart.Overlay = std::uint16_t(overlay);
    return true;
}

int ChartSeriesCount(const TChartVariable& chart) { return int(chart.Series.size()); }

int ChartPointCount(const TChartVariable& chart)
{
    std::size_t most = 0;
    for (const auto& series : chart.Series)
        most = std::max(most, series.size());
    return int(most);
}

double ChartValue(const TChartVariable& chart, int series, int point)
{
    if (series < 0 || series >= ChartSeriesCount(chart) || point < 0 ||
        std::size_t(point) >= chart.Series[series].size())
        return 0;
    return chart.Series[series][point];
}

double ChartXValue(const TChartVariable&, int, int point) { return point; }

bool ChartAddValue(TChartVariable& chart, int series, float value)
{
    // Series are filled from the front: with 2 series, index 2 creates the third and stores the
    // value, while index 5 adds an empty third, leaves it in place and fails.
    if (series >= ChartSeriesCount(chart))
        chart.Series.emplace_back();
    if (series < 0 || series >= ChartSeriesCount(chart))
        return false;
    chart.Series[series].push_back(value);
    return true;
}

std::string ChartPointLabel(const TChartVariable& chart, int point)
{
    if (point >= 0 && std::size_t(point) < chart.PointLabels.size())
        return chart.PointLabels[point];
    return std::to_string(point + 1);
}

std::string ChartSeriesName(const TChartVariable& chart, int series, bool pointLabels)
{
    if (pointLabels)
        return ChartPointLabel(chart, series);
    if (series >= 0 && std::size_t(series) < chart.SeriesNames.size())
        return chart.SeriesNames[series];
    return LoadResString(kTextSeriesPrefix).Str() + std::to_string(series + 1);
}

void ChartAddSeriesName(TChartVariable& chart, std::string_view name) { chart.SeriesNames.emplace_back(name); }

void ChartAddPointLabel(TChartVariable& chart, std::string_view label) { chart.PointLabels.emplace_back(label); }

void ChartValueRange(const TChartVariable& chart, bool xAxis, double& maximum, double& minimum)
{
    // The start values lie beyond any float, so the first value seen replaces both. Series {3, 5}
    // and {4} give 2 points and the values 3, 4, 5 and 0 for the missing one, thus 0 to 5; over x
    // the range is 0 to 1.
    minimum = 1.7e308;
    maximum = -1.7e308;
    const int points = ChartPointCount(chart), series = ChartSeriesCount(chart);
    for (int i = 0; i < points; ++i)
        for (int j = 0; j < series; ++j) {
            const double v = xAxis ? ChartXValue(chart, j, i) : ChartValue(chart, j, i);
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    // The last condition catches series without points, where the start values still stand; both
    // limits then become 0. With the from-zero style, 3 to 5 becomes 0 to 5, and -5 to -3 becomes
    // -5 to 0.
    if (ChartHasStyle(chart, kChartStyleFromZero) || (series == 0 && points == 0) || minimum > maximum) {
        minimum = std::min(0.0, minimum);
        maximum = std::max(0.0, maximum);
    }
    // One point gives x from 0 to 0, widened to 0 to 1. A y range is not widened, so a single
    // value 4 answers 4 to 4 and the caller has to expect zero width.
    if (xAxis && minimum == maximum)
        maximum = minimum + 1;
}

bool StoreChart(TChartVariable& chart, TBaseStream& stream)
{
    stream.WriteShort(ShortStr(chart.NameView()));
    // This is the stored order, not the index order; LoadChart must go through the same list.
    for (int index : {kChartTitleMain, kChartTitleBottom, kChartTitleLeft, kChartTitleRight})
        stream.WriteShort(ShortStr(ChartTitle(chart, index)));
    stream.WriteWord(chart.Gallery);
    stream.WriteDWord(chart.Style);
    stream.WriteDWord(chart.ReservedStyle);
    stream.WriteInt16(std::int16_t(ChartDecimals(chart)));
    stream.WriteDouble(chart.Scale);
    stream.WriteWord(chart.PointType);
    stream.WriteWord(chart.Grid);
    return stream.Status == StreamOk;
}

bool LoadChart(TChartVariable& chart, TBaseStream& stream)
{
    ShortStr text;
    if (!stream.ReadShort(text, ShortStr::MaxLength))
        return false;
    SetChartVarName(chart, text.View());
    for (int index : {kChartTitleMain, kChartTitleBottom, kChartTitleLeft, kChartTitleRight}) {
        if (!stream.ReadShort(text, ShortStr::MaxLength))
            return false;
        // An empty stored title leaves the chart's own title, so loading over a filled chart does
        // not clear it.
        if (!text.Empty())
            SetChartTitle(chart, text.View(), index);
    }
    // The numbers are read in full before one is applied, so a cut record leaves the settings
    // unchanged, though the name and titles read so far are already set. The order of the reads is
    // the stored layout.
    const std::uint16_t gallery = stream.ReadWord();
    const std::uint32_t style = stream.ReadDWord(), reserved = stream.ReadDWord();
    const std::int16_t decimals = stream.ReadInt16();
    const double scale = stream.ReadDouble();
    const std::uint16_t pointType = stream.ReadWord(), grid = stream.ReadWord();
    if (stream.Status != StreamOk)
        return false;
    // Kept as stored: the view and the chart control take any value.
    chart.Gallery = gallery;
    chart.Style = style;
    chart.ReservedStyle = reserved;
    chart.Grid = grid;
    // Out of range: the defaults stay.
    SetChartDecimals(chart, decimals);
    SetChartScale(chart, scale);
    SetChartPointType(chart, pointType);
    return true;
}
