// Chart computation: X range, points, evaluation of the series per point
// and the scaling of the value axis.
#include "reports/chart_computation.h"

#include <cmath>

#include "accounting/typed_value.h"
#include "core/number_text.h"
#include "core/period_steps.h"
#include "core/res_text.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "ui/waiter.h"

// Turns a chart definition into a table of numbers, with items as columns and points as rows, plus
// a readable value axis. Compute clears the last run, then XRange finds the ends, MakePoints cuts
// them into points and EvaluatePoints runs EvaluateItems per point. ScaleAxis comes last because
// it needs the final Minimum and Maximum. The expressions take their input from shared state
// (FormulaValues, FormulaArgument and the working period behind ChartHost), which small guard
// classes set and then undo on every return.
TChartHost ChartHost;

namespace {

constexpr std::uint8_t kChartModuleKind = 3;
constexpr int kMostPointsBelowTo = 30;
// "ЭЛ" and "X" in code page 1251.
constexpr char kElementPrefix[] = "\xDD\xCB";
constexpr char kArgumentName[] = "X";

std::string Quoted(const std::string &name) { return "\"" + name + "\""; }

// The element variables of one point: "ЭЛ1", "ЭЛ2" ... visible to the
// expressions through FormulaValues until the point is done.
class TElementVariables {
public:
    // Only one such list may exist at a time: the destructor sets FormulaValues to null instead of
    // putting an earlier list back.
    TElementVariables() : List(new TTypedValueList(10, 5)) { FormulaValues = List; }
    ~TElementVariables()
    {
        FormulaValues = nullptr;
        DisposeObject(List);
    }
    void Add(int number, double value)
    {
        TTypedValue *variable = TTypedValue::Create(kElementPrefix + std::to_string(number), TypeNumber);
        if (!variable)
            return;
        ValueBuffer buffer;
        buffer.SetNumber(value);
        variable->SetValue(buffer, TypeNumber);
        List->AddItem(variable);
    }

private:
    TTypedValueList *List;
};

// The argument "X" while the points of an expression range are evaluated.
class TArgumentVariable {
public:
    explicit TArgumentVariable(std::uint8_t type)
        : Variable(TTypedValue::Create(kArgumentName, type))
    {
        FormulaArgument = Variable;
    }
    ~TArgumentVariable()
    {
        FormulaArgument = nullptr;
        DisposeObject(Variable);
    }
    void SetNumber(double x)
    {
        ValueBuffer buffer;
        buffer.SetNumber(x);
        if (Variable)
            Variable->SetValue(buffer, TypeNumber);
    }
    void SetDate(DayNumber day)
    {
        ValueBuffer buffer;
        buffer.SetDate(day);
        if (Variable)
            Variable->SetValue(buffer, TypeDate);
    }

private:
    TTypedValue *Variable;
};

// The working period of one point, restored on every way out.
class TPointPeriod {
public:
    TPointPeriod(DayNumber first, DayNumber after)
    {
        // Both hooks are needed, since a period that could be set but not read could not be put
        // back. Without them the points are evaluated under whatever period is current.
        if (!ChartHost.WorkingPeriod || !ChartHost.SetWorkingPeriod)
            return;
        ChartHost.WorkingPeriod(SavedFirst, SavedAfter);
        ChartHost.SetWorkingPeriod(first, after);
        Set = true;
    }
    ~TPointPeriod()
    {
        if (Set)
            ChartHost.SetWorkingPeriod(SavedFirst, SavedAfter);
    }

private:
    DayNumber SavedFirst = 0, SavedAfter = 0;
    bool Set = false;
};

} // namespace

std::unique_ptr<TChartDefRef> TChartDefRef::Create(const TChartDefinition *definition)
{
    if (!definition)
        return nullptr;
    auto reference = std::unique_ptr<TChartDefRef>(new TChartDefRef);
    reference->Copy = CopyChartDefinition(*definition);
    // A failed copy gives no reference at all, which is why Definition and Orientation use Copy
    // without a check.
    return reference->Copy ? std::move(reference) : nullptr;
}

int TChartDefRef::Orientation() const
{
    if (!Copy->Single)
        return 0;
    const TChartStyleBlock &style = Copy->Style;
    const bool pie = style.Target != kChartTargetWindow
                         ? style.OfficeType == kOfficeChartPie || style.OfficeType == kOfficeChartDonut
                         : (style.Style & kChartGalleryMask) == 5;
    return pie ? 2 : 1;
}

void TChartDoc::TStoreDisposer::operator()(TIntBuffer *store) const { DisposeObject(store); }

std::unique_ptr<TChartDoc> TChartDoc::Create(TRootObject *owner, std::unique_ptr<TChartDefRef> reference)
{
    if (!reference)
        return nullptr;
    auto chart = std::unique_ptr<TChartDoc>(new TChartDoc);
    chart->ScriptModule = CreateScriptModule(owner, reference->Definition().Name, kChartModuleKind, nullptr);
    if (!chart->ScriptModule)
        return nullptr;
    chart->Reference = std::move(reference);
    return chart;
}

TChartDoc::~TChartDoc() { DisposeObject(ScriptModule); }

int TChartDoc::ShownCount() const
{
    int n = 0;
    for (bool shown : ShownFlags)
        n += shown;
    return n;
}

std::string TChartDoc::ItemName(int item) const
{
    const auto &items = Definition().Items;
    return item >= 0 && item < int(items.size()) ? items[std::size_t(item)].Name : std::string();
}

bool TChartDoc::Value(int point, int item, double &value) const
{
    if (!Values || point < 0 || item < 0 || point >= Values->Rows || item >= Values->Columns)
        return false;
    double stored = 0;
    if (!Values->Get(item, point, &stored))
        return false;
    // The table keeps raw values; the multiplier brings them to the units of the scaled axis.
    value = stored * Multiplier;
    return true;
}

std::string TChartDoc::PointLabel(int point) const
{
    if (point < 0 || point >= PointCount())
        return {};
    ShortStr text;
    if (XType == kXDate)
        PeriodTitle(Points[std::size_t(point)].Date, StepKind, text);
    else
        FloatToTextPlain(text, Points[std::size_t(point)].X);
    return text.Str();
}

void TChartDoc::Report(const std::string &text)
{
    Error = true;
    SourceLineNo = 0;
    ReportRuntimeError(ScriptModule, ShortStr(text));
}

bool TChartDoc::Compute()
{
    // Static, so a running computation blocks every chart, not just this one.
    static bool computing = false;
    if (computing)
        return false; // a waiter's message loop must not start a second run
    computing = true;
    struct TReset {
        ~TReset() { computing = false; }
    } reset;

    Error = false;
    ClearModuleMessages(ScriptModule);
    Values.reset();
    Points.clear();
    ShownFlags.clear();
    Minimum = Maximum = Step = 0;
    Factor = Multiplier = 1;
    UnitText.clear();

    const auto &items = Definition().Items;
    if (items.empty())
        return false;
    ShownFlags.assign(items.size(), false);
    if (Single()) {
        Values.reset(CreateIntBuffer(int(items.size()), 1, sizeof(double)));
        if (!Values)
            return false;
        // A single chart has one point without a period of its own, so its expressions run under
        // the current working period.
        Points.push_back({});
        if (EvaluateItems(0))
            ScaleAxis();
        return !Error;
    }
    double from = 0, to = 0;
    if (!XRange(from, to) || !MakePoints(from, to))
        return false;
    if (Points.empty()) {
        // No points still gives the axis its scale (0 to 10), never a step 0.
        if (!Error)
            ScaleAxis();
        return !Error;
    }
    Values.reset(CreateIntBuffer(int(items.size()), int(Points.size()), sizeof(double)));
    if (!Values)
        return false;
    // An error or a stop skips the scaling: Step stays 0, Multiplier stays 1, and Minimum and
    // Maximum hold raw values.
    if (EvaluatePoints())
        ScaleAxis();
    return !Error;
}

bool TChartDoc::XRange(double &from, double &to)
{
    const TChartDefinition &definition = Definition();
    if (!definition.FromExpressions) {
        XType = kXDate;
        StepKind = definition.StepKind;
        DayNumber first = 0, after = 0;
        if (ChartHost.WorkingPeriod)
            ChartHost.WorkingPeriod(first, after);
        from = first;
        to = after;
        return true;
    }
    ValueBuffer low, high;
    ValueType type = TypeNone;
    bool ok = ParseConstantText(ScriptModule, ShortStr(definition.FromExpression), low, type);
    ValueType highType = type;
    ok = ok && ParseConstantText(ScriptModule, ShortStr(definition.ToExpression), high, highType);
    if (!ok) {
        ShortStr message;
        FirstNewMessageText(message);
        Report(message.Str() + " " + ResText(kTextInXRange));
        return false;
    }
    if (type == TypeNumber && highType == TypeNumber && std::isfinite(double(low.Number())) &&
        std::isfinite(double(high.Number()))) {
        from = double(low.Number());
        to = double(high.Number());
    } else if (type == TypeDate && highType == TypeDate) {
        from = low.Date();
        to = high.Date();
    } else {
        Report(ResText(kTextXRangeType));
        return false;
    }
    // The script type code is stored as it is, so kXNumber and kXDate have to equal TypeNumber and
    // TypeDate.
    XType = type;
    StepKind = 1;
    return true;
}

// Raises the step tenfold until at most 30 points lie below the end, then builds the list with it.
// From 3 to 47 a step of 1 gives 44 points, so 10 is used: 3, 10, 20, 30, 40 and 47. The start is
// kept as given and later points fall on multiples of the step. When from is not below to, the
// list holds just to.
std::vector<double> NumberAxisPoints(double from, double to)
{
    double step = 1;
    for (;;) {
        int below = 0;
        for (double x = from; x < to && below <= kMostPointsBelowTo; ++below) {
            const double next = std::trunc((x + step) / step) * step;
            // Near 1e17 adding 1 changes nothing. Setting 30 here lets the loop's own increment
            // reach 31, which counts as too many points and moves on to a larger step.
            if (!(next > x)) // a step lost in the magnitude of x
                below = kMostPointsBelowTo;
            x = next;
        }
        // The second test stops before the step overflows to infinity; the cap in the loop below
        // then still limits the list.
        if (below <= kMostPointsBelowTo || !std::isfinite(step * 10))
            break;
        step *= 10;
    }
    std::vector<double> points;
    for (double x = from; x < to && int(points.size()) < kMostPointsBelowTo;) {
        points.push_back(x);
        const double next = std::trunc((x + step) / step) * step;
        if (!(next > x))
            break;
        x = next;
    }
    points.push_back(to);
    return points;
}

bool TChartDoc::MakePoints(double from, double to)
{
    if (XType == kXNumber) {
        for (double x : NumberAxisPoints(from, to))
            Points.push_back({x, 0, 0});
        return true;
    }
    // The end day is exclusive, unlike the end of a number axis: no point starts on it. Next
    // closes each point the same way and is handed to TPointPeriod as the day after.
    const DayNumber last = DayNumber(to);
    for (DayNumber day = DayNumber(from); day < last;) {
        const DayNumber next = NextPeriodStart(day, StepKind, last);
        Points.push_back({double(day), day, next});
        // A next start that does not move forward would loop without end; the point just added
        // stays.
        if (next <= day)
            break;
        day = next;
    }
    return true;
}

bool TChartDoc::EvaluatePoints()
{
    const bool expressionRange = Definition().FromExpressions;
    std::unique_ptr<TArgumentVariable> argument;
    if (expressionRange)
        argument = std::make_unique<TArgumentVariable>(XType);
    struct TWaiterHolder {
        TWaiter *Waiter;
        ~TWaiterHolder() { DisposeObject(Waiter); }
    } waiter{ShowWaiter(PointCount(), kTextComputingChart, wfStopButton)};
    for (int i = 0; i < PointCount(); ++i) {
        const TPoint &point = Points[std::size_t(i)];
        bool ok;
        if (XType == kXNumber) {
            argument->SetNumber(point.X);
            ok = EvaluateItems(i);
        } else if (expressionRange) {
            argument->SetDate(point.Date);
            ok = EvaluateItems(i);
        } else {
            // The guard's scope closes before WaiterStep, so messages handled there meet the
            // restored working period and not that of the point.
            TPointPeriod period(point.Date, point.Next);
            ok = EvaluateItems(i);
        }
        if (!ok)
            return false;
        if (!WaiterStep(waiter.Waiter, i + 1)) {
            Error = true; // the user stopped it: what was computed stays
            return false;
        }
    }
    return true;
}

bool TChartDoc::EvaluateItems(int point)
{
    // Filled item by item, so an expression can use the items before it: the third sees ЭЛ1 and
    // ЭЛ2. Items that are off add a 0, which keeps the numbers in step with the item positions.
    TElementVariables elements;
    const auto &items = Definition().Items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TChartItem &item = items[i];
        double v = 0;
        if (item.Kind != TChartItem::kOff) {
            ValueBuffer value;
            ValueType type = TypeNumber;
            if (!ParseConstantText(ScriptModule, ShortStr(item.Expression.substr(0, 255)), value, type)) {
                ShortStr message;
                FirstNewMessageText(message);
                Report(message.Str() + " " + ResText(kTextInSeries) + " " + Quoted(item.Name));
                return false;
            }
            if (type != TypeNumber) {
                Report(ResText(kTextSeriesNotANumber) + " " + ResText(kTextInSeries) + " " + Quoted(item.Name));
                return false;
            }
            v = double(value.Number());
            // An infinite or undefined result is charted as 0. As a maximum, infinity would keep
            // the division by thousands in ScaleChartAxis from ever ending.
            if (!std::isfinite(v))
                v = 0;
            // An item not marked kAlways is shown once some point gives it a value other than 0.
            // Skipped zeros cannot change the extremes, which both start at 0.
            if (item.Kind == TChartItem::kAlways || v != 0) {
                Minimum = std::min(Minimum, v);
                Maximum = std::max(Maximum, v);
                ShownFlags[i] = true;
            }
        }
        if (!Values->Put(int(i), point, &v))
            return false;
        elements.Add(int(i) + 1, v);
    }
    return true;
}

void TChartDoc::ScaleAxis() { ScaleChartAxis(*this); }

// Divides by 1000 until the maximum is at most 1000, then picks the step for that reduced figure.
// A maximum of 2500000 becomes 2.5 with a step of 0.1; the unit text is the second one and the
// multiplier 0.000001.
void ScaleChartAxis(TChartDoc &chart)
{
    // When all values are 0 the range is empty; it becomes 0 to 10, which gets a step of 1.
    if (!(chart.Maximum > chart.Minimum))
        chart.Maximum = chart.Minimum + 10;
    double m = chart.Maximum, factor = 1;
    int r = 0;
    while (m > 1000) {
        factor *= 1000;
        m *= 0.001;
        ++r;
    }
    double step = 0.1;
    while (m / step > 30)
        step *= 10;
    // Tenfold steps can leave too few divisions: a maximum of 45 gets a step of 10, or 4.5
    // divisions, and halving it to 5 gives 9.
    if (m / step < 10)
        step *= 0.5;
    chart.Step = step * factor;
    chart.Factor = factor;
    chart.Multiplier = 1;
    // The unit texts cover four powers of 1000. Above them the values stay raw, and Factor keeps
    // the power that went into Step.
    if (r >= 1 && r <= 4) {
        chart.UnitText = ResText(std::uint16_t(kTextUnitThousands + r - 1)).substr(0, 15);
        chart.Multiplier = 1 / factor;
        chart.Minimum *= chart.Multiplier;
        chart.Maximum *= chart.Multiplier;
        chart.Step *= chart.Multiplier;
        chart.Factor = 1;
    }
}
