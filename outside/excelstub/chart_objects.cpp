// Embedded charts: ChartObjects and ChartObject, the Chart with its type
// and source range, titles, legend, axes, plot area and series. The chart
// is drawn by LibreOffice when the workbook is stored.
#include <algorithm>

#include "outside/excelstub/excel_objects.h"

namespace lvexcel {

namespace {

PropSink Ignored() {
  // Fonts of chart parts are taken (and checked) but not drawn.
  return [](Prop, PropValue) {};
}

// Objects that only hand out a Font: Legend, TickLabels, DataLabels.
class FontHolder final : public DispatchObject {
 public:
  FontHolder(const wchar_t* type, const AppRef& app)
      : DispatchObject(type, kMembers, std::size(kMembers)), app_(app) {}

 protected:
  // Font is the single member, so the id is not looked at. Each read makes a new font object whose
  // settings go to the discarding sink.
  void Call(DISPID, CallKind, const Args&, VARIANT* result) override { SetObject(result, NewFont(app_, Ignored())); }

 private:
  static constexpr Member kMembers[] = {{146, L"Font", kGet}};
  AppRef app_;
};

// ChartTitle and AxisTitle: a caption and its font.
class Caption final : public DispatchObject {
 public:
  // text must point into the given chart, at its own title or at that of one of its axes, because
  // only the chart is held.
  Caption(const wchar_t* type, const AppRef& app, std::shared_ptr<Chart> chart, std::wstring* text)
      : DispatchObject(type, kMembers, std::size(kMembers)), app_(app), chart_(std::move(chart)), text_(text) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    if (id == 146) return SetObject(result, NewFont(app_, Ignored()));
    std::wstring caption = args.ValueText();
    // A caption of 255 characters passes. One of 256 is refused and the old text stays.
    if (caption.size() > 255) Refuse(L"Unable to set the Caption property");
    *text_ = caption;
  }

 private:
  static constexpr Member kMembers[] = {{139, L"Caption", kPut}, {146, L"Font", kGet}};
  AppRef app_;
  std::shared_ptr<Chart> chart_;  // keeps text_ alive
  std::wstring* text_;
};

// One axis of a chart. It writes straight into the ChartAxis inside the shared Chart, so its
// settings are seen by every other object on that chart, and chart_ keeps axis_ valid.
class Axis final : public DispatchObject {
 public:
  Axis(const AppRef& app, std::shared_ptr<Chart> chart, ChartAxis* axis)
      : DispatchObject(L"Axis", kMembers, std::size(kMembers)), app_(app), chart_(std::move(chart)), axis_(axis) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    switch (id) {
      case 24: axis_->majorGrid = args.ValueBool(); return;
      case 25: axis_->minorGrid = args.ValueBool(); return;
      case 54: axis_->hasTitle = args.ValueBool(); return;
      case 82:
        // A client must switch HasTitle on before asking for the title. Switching it off changes
        // only the flag, so the caption text is still there when it is switched on again.
        if (!axis_->hasTitle) Refuse(L"Unable to get the AxisTitle property of the Axis class");
        return SetObject(result, new Caption(L"AxisTitle", app_, chart_, &axis_->title));
      case 91: return SetObject(result, new FontHolder(L"TickLabels", app_));
    }
  }

 private:
  static constexpr Member kMembers[] = {{24, L"HasMajorGridlines", kPut}, {25, L"HasMinorGridlines", kPut},
                                        {54, L"HasTitle", kPut}, {82, L"AxisTitle", kGet},
                                        {91, L"TickLabels", kGet}};
  AppRef app_;
  std::shared_ptr<Chart> chart_;
  ChartAxis* axis_;
};

class PlotBorder final : public DispatchObject {
 public:
  explicit PlotBorder(const AppRef& app) : DispatchObject(L"Border", kMembers, std::size(kMembers)), app_(app) {}

 protected:
  // The value is read as an integer and then dropped, as this object keeps no border state.
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override { args.ValueInt(); }

 private:
  static constexpr Member kMembers[] = {{119, L"LineStyle", kPut}};
  AppRef app_;
};

// Holds no chart: its border and interior accept settings that are stored nowhere.
class PlotArea final : public DispatchObject {
 public:
  explicit PlotArea(const AppRef& app) : DispatchObject(L"PlotArea", kMembers, std::size(kMembers)), app_(app) {}

 protected:
  void Call(DISPID id, CallKind, const Args&, VARIANT* result) override {
    if (id == 128) return SetObject(result, new PlotBorder(app_));
    SetObject(result, NewInterior(app_, Ignored()));
  }

 private:
  static constexpr Member kMembers[] = {{128, L"Border", kGet}, {129, L"Interior", kGet}};
  AppRef app_;
};

// Does not know which series it stands for. The code that creates it checks the index first, and
// all its objects behave alike.
class Series final : public DispatchObject {
 public:
  explicit Series(const AppRef& app) : DispatchObject(L"Series", kMembers, std::size(kMembers)), app_(app) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT* result) override {
    // An index of one label is accepted but makes no difference to the result.
    args.Expect(0, 1);
    SetObject(result, new FontHolder(L"DataLabels", app_));
  }

 private:
  static constexpr Member kMembers[] = {{157, L"DataLabels", kMethod}};
  AppRef app_;
};

// Every column of the source range after the first is one series.
int32_t SeriesCount(const Chart& chart) {
  // An empty sheet name means that no source has been set. For a source of B2:E10 the count is 5-2
  // = 3, for columns C, D and E, while a single column gives 0.
  if (chart.sourceSheet.empty()) return 0;
  return std::max(0, chart.source.right - chart.source.left);
}

class SeriesCollection final : public DispatchObject {
 public:
  SeriesCollection(const AppRef& app, std::shared_ptr<Chart> chart)
      : DispatchObject(L"SeriesCollection", kMembers, std::size(kMembers)), app_(app), chart_(std::move(chart)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    // Counted anew on each call, so a collection handed out earlier follows a later SetSourceData.
    if (id == 118) return SetInt(result, SeriesCount(*chart_));
    args.Expect(1, 1);
    int32_t index = args.Int(0);
    if (index < 1 || index > SeriesCount(*chart_)) throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
    SetObject(result, new Series(app_));
  }

 private:
  static constexpr Member kMembers[] = {{118, L"Count", kGet}, {170, L"Item", kMethod}};
  AppRef app_;
  std::shared_ptr<Chart> chart_;
};

class ChartObject;

// The Chart object a client works with. It shares the Chart with the sheet and with the title and
// axis objects it hands out, so a change made through one is seen by the others. SetSourceData has
// to come before anything that needs a series, since the series count is derived from the source
// range.
class ChartDispatch final : public DispatchObject {
 public:
  ChartDispatch(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Chart> chart)
      : DispatchObject(L"Chart", kMembers, std::size(kMembers)),
        app_(app), book_(std::move(book)), chart_(std::move(chart)) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    // The shared pointers keep book and chart in memory after closing, so only this flag tells
    // that the workbook is gone.
    if (book_->closed) Refuse(L"The workbook is closed");
    Chart& chart = *chart_;
    switch (id) {
      case 110: return SetText(result, chart.name);
      case 1400:
        if (kind == kGet) return SetInt(result, chart.type);
        {
          int32_t type = args.ValueInt();
          // The type is stored only if its family is known, as AxisOf relies on the family later.
          if (FamilyOf(type) == ChartFamily::kUnknown) Refuse(L"Unable to set the ChartType property of the Chart class");
          chart.type = type;
        }
        return;
      case 1413: return SetSourceData(args);
      case 23: return AxisOf(args, result);
      case 53: chart.hasLegend = args.ValueBool(); return;
      case 54: chart.hasTitle = args.ValueBool(); return;
      case 68:
        args.Expect(0, 1);
        // With an index the client gets that series directly, without one the whole collection.
        if (args.Given(0)) {
          int32_t index = args.Int(0);
          if (index < 1 || index > SeriesCount(chart)) throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
          return SetObject(result, new Series(app_));
        }
        return SetObject(result, new SeriesCollection(app_, chart_));
      case 81:
        if (!chart.hasTitle) Refuse(L"Unable to get the ChartTitle property of the Chart class");
        return SetObject(result, new Caption(L"ChartTitle", app_, chart_, &chart.title));
      case 84:
        if (!chart.hasLegend) Refuse(L"Unable to get the Legend property of the Chart class");
        return SetObject(result, new FontHolder(L"Legend", app_));
      case 85: return SetObject(result, new PlotArea(app_));
      case 151: {
        args.Expect(0, 4);
        // Without an argument the type is 2. The values 2 to 6 are stored as they are, and -4142
        // removes the labels, which is stored as 0.
        int32_t type = args.Given(0) ? args.Int(0) : 2;
        if (type < -4142 || (type != -4142 && (type < 2 || type > 6)))
          throw Refusal{kExcelRefused, L"ApplyDataLabels method of Chart class failed", args.position(0)};
        // Labels need at least one series, so this is refused until a source of two or more
        // columns is set.
        if (SeriesCount(chart) == 0) Refuse(L"ApplyDataLabels method of Chart class failed");
        chart.dataLabels = type == -4142 ? 0 : type;
        return;
      }
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {110, L"Name", kGet},          {1400, L"ChartType", kGet | kPut}, {1413, L"SetSourceData", kMethod},
      {23, L"Axes", kMethod},        {53, L"HasLegend", kPut},          {54, L"HasTitle", kPut},
      {68, L"SeriesCollection", kMethod}, {81, L"ChartTitle", kGet},   {84, L"Legend", kGet},
      {85, L"PlotArea", kGet},       {151, L"ApplyDataLabels", kMethod}};

  void SetSourceData(const Args& args) {
    args.Expect(1, 2);
    std::shared_ptr<Sheet> sheet;
    CellRect rect;
    // RangeOf fills sheet and rect from the object passed in. An object that is not a range is a
    // type mismatch.
    if (!RangeOf(args.Object(0), &sheet, &rect)) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(0)};
    // Compares the sheet objects and not their names, because two workbooks can both have a
    // "Sheet1" and the chart stores only the name.
    if (std::find(book_->sheets.begin(), book_->sheets.end(), sheet) == book_->sheets.end())
      throw Refusal{kExcelRefused, L"The source range is in another workbook", args.position(0)};
    // Both 1 and 2 are accepted, but the choice is not stored: SeriesCount counts columns in
    // either case.
    if (args.Given(1) && args.Int(1) != 2 && args.Int(1) != 1)
      throw Refusal{kExcelRefused, L"SetSourceData method of Chart class failed", args.position(1)};
    // The limit is on the total of 1,020,000 cells and not on each side, so 255 columns of 4000
    // rows just pass.
    if (rect.size() > 255 * 4000) throw Refusal{kExcelRefused, L"The source range is too large", args.position(0)};
    // Reached only after every check, so a refused call leaves the former source in place.
    chart_->sourceSheet = sheet->name;
    chart_->source = rect;
  }

  // Pies and doughnuts have no axes; the series axis is 3-D only; there
  // is no secondary group.
  void AxisOf(const Args& args, VARIANT* result) {
    args.Expect(1, 2);
    int32_t type = args.Int(0);
    int32_t group = args.Given(1) ? args.Int(1) : 1;
    ChartFamily family = FamilyOf(chart_->type);
    // This test also guards the indexing below: type is 1 to 3 and group is 1, so Axes(2) becomes
    // axes[1][0]. A radar chart has no axis of type 1.
    bool exists = type >= 1 && type <= 3 && group == 1 && family != ChartFamily::kPie &&
                  family != ChartFamily::kDoughnut && (type != 3 || IsThreeD(chart_->type)) &&
                  !(family == ChartFamily::kRadar && type == 1);
    if (!exists) Refuse(L"Method 'Axes' of object '_Chart' failed");
    SetObject(result, new Axis(app_, chart_, &chart_->axes[type - 1][group - 1]));
  }

  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Chart> chart_;
};

// The frame around a chart on the sheet. Each read of Chart makes a new dispatch object over the
// same shared Chart, so settings made through one are seen through the next.
class ChartObject final : public DispatchObject {
 public:
  ChartObject(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Chart> chart)
      : DispatchObject(L"ChartObject", kMembers, std::size(kMembers)),
        app_(app), book_(std::move(book)), chart_(std::move(chart)) {}

 protected:
  void Call(DISPID id, CallKind, const Args&, VARIANT* result) override {
    if (book_->closed) Refuse(L"The workbook is closed");
    if (id == 7) return SetObject(result, new ChartDispatch(app_, book_, chart_));
    SetText(result, chart_->name);
  }

 private:
  static constexpr Member kMembers[] = {{7, L"Chart", kGet}, {110, L"Name", kGet}};
  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Chart> chart_;
};

class ChartObjects final : public DispatchObject {
 public:
  ChartObjects(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet)
      : DispatchObject(L"ChartObjects", kMembers, std::size(kMembers)),
        app_(app), book_(std::move(book)), sheet_(std::move(sheet)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    if (book_->closed) Refuse(L"The workbook is closed");
    // A reference into the sheet, which sheet_ keeps alive, so Add below changes the sheet's own
    // list.
    auto& charts = sheet_->charts;
    switch (id) {
      case 118: return SetInt(result, static_cast<int32_t>(charts.size()));
      case 170: {
        args.Expect(1, 1);
        // A string is looked up by exact name, case included. Anything else is read as a number
        // counted from 1.
        if (V_VT(&args.Raw(0)) == VT_BSTR) {
          std::wstring name = args.Text(0);
          for (auto& chart : charts)
            if (chart->name == name) return SetObject(result, new ChartObject(app_, book_, chart));
          throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
        }
        int32_t index = args.Int(0);
        if (index < 1 || index > static_cast<int32_t>(charts.size()))
          throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
        return SetObject(result, new ChartObject(app_, book_, charts[index - 1]));
      }
      case 181: {
        args.Expect(4, 4);
        auto chart = std::make_shared<Chart>();
        chart->left = args.Real(0);
        chart->top = args.Real(1);
        chart->width = args.Real(2);
        chart->height = args.Real(3);
        for (size_t i = 0; i < 4; ++i) {
          double v = args.Real(i);
          // Written as a negated range so that NaN, for which both comparisons are false, is
          // refused as well. It runs before the chart is named and listed, so a refused Add uses
          // up no number.
          if (!(v >= 0 && v <= kMaxChartPoints)) throw Refusal{kExcelRefused, L"Add method of ChartObjects class failed", args.position(i)};
        }
        // The number comes from a counter on the sheet and not from the length of the list. The
        // first chart is "Chart 1".
        chart->name = L"Chart " + std::to_wstring(++sheet_->chartsMade);
        charts.push_back(chart);
        return SetObject(result, new ChartObject(app_, book_, chart));
      }
    }
  }

 private:
  static constexpr Member kMembers[] = {{118, L"Count", kGet}, {170, L"Item", kGet | kMethod}, {181, L"Add", kMethod}};
  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Sheet> sheet_;
};

}  // namespace

DispatchObject* NewChartObjects(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet) {
  return new ChartObjects(app, std::move(book), std::move(sheet));
}

}  // namespace lvexcel
