// A chart definition turned into numbers: the X axis points, one value per
// series and point from the series' script expressions, the series shown and
// the scaled value axis. The values are drawing numbers only; nothing goes
// back into the accounting data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/day_number.h"
#include "core/grid_record_store.h"
#include "reports/chart_definitions.h"

class TRootObject;
class TScriptModule;

// What the computation needs of the shell: the working period (its first
// day and the day after it), read and set while the points of a date axis
// are evaluated.
struct TChartHost {
    void (*WorkingPeriod)(DayNumber &first, DayNumber &after) = nullptr;
    void (*SetWorkingPeriod)(DayNumber first, DayNumber after) = nullptr;
};
extern TChartHost ChartHost;

inline constexpr std::uint16_t kTextUnitThousands = 12139; // .. 12142
inline constexpr std::uint16_t kTextInSeries = 14703;
inline constexpr std::uint16_t kTextSeriesNotANumber = 14704;
inline constexpr std::uint16_t kTextInXRange = 14705;
inline constexpr std::uint16_t kTextXRangeType = 14706;
inline constexpr std::uint16_t kTextComputingChart = 14707;

// Holds its own copy of a definition, so computing never touches the list.
class TChartDefRef {
public:
    static std::unique_ptr<TChartDefRef> Create(const TChartDefinition *definition);
    const TChartDefinition &Definition() const { return *Copy; }
    // 0 points by series; single charts: 1 series by one row, 2 a pie.
    int Orientation() const;

private:
    std::unique_ptr<TChartDefinition> Copy;
};

class TChartDoc {
public:
    // nullptr without a reference or when the chart's script module cannot be made.
    static std::unique_ptr<TChartDoc> Create(TRootObject *owner, std::unique_ptr<TChartDefRef> reference);
    ~TChartDoc();

    // True when computed without error; a new run replaces the results.
    bool Compute();

    const std::string &Name() const { return Reference->Definition().Name; }
    bool Single() const { return Reference->Definition().Single; }
    int Orientation() const { return Reference->Orientation(); }
    const TChartDefinition &Definition() const { return Reference->Definition(); }
    int ItemCount() const { return int(ShownFlags.size()); }
    int ShownCount() const;
    bool Shown(int item) const { return item >= 0 && item < ItemCount() && ShownFlags[std::size_t(item)]; }
    std::string ItemName(int item) const;
    // The stored value times the multiplier; false outside the values.
    bool Value(int point, int item, double &value) const;
    int PointCount() const { return int(Points.size()); }
    std::string PointLabel(int point) const;
    TScriptModule *Module() const { return ScriptModule; }

    enum : std::uint8_t { kXNumber = 1, kXDate = 3 };
    std::uint8_t XType = kXDate;
    std::uint8_t StepKind = 5;
    double Minimum = 0, Maximum = 0, Step = 0, Factor = 1, Multiplier = 1;
    std::string UnitText;
    bool Error = false;

    struct TPoint {
        double X = 0;
        DayNumber Date = 0, Next = 0;
    };
    std::vector<TPoint> Points;

private:
    TChartDoc() = default;
    struct TStoreDisposer {
        void operator()(TIntBuffer *store) const;
    };
    bool XRange(double &from, double &to);
    bool MakePoints(double from, double to);
    bool EvaluatePoints();
    bool EvaluateItems(int point);
    void ScaleAxis();
    void Report(const std::string &text);

    std::unique_ptr<TChartDefRef> Reference;
    TScriptModule *ScriptModule = nullptr;
    std::vector<bool> ShownFlags;
    std::unique_ptr<TIntBuffer, TStoreDisposer> Values; // items by points, 8-byte values
};

// The number axis points from..to: steps of 1, 10, 100 ... keeping at most
// 30 points below to, then to itself.
std::vector<double> NumberAxisPoints(double from, double to);
// Minimum, maximum, step, factor, multiplier and unit text of a value range.
void ScaleChartAxis(TChartDoc &chart);
