// Chart_impl_ with its title and axis parts, loaded from ChartRecord.
#include "sheet/tasks/chart.h"

#include <vector>

#include "sheet/tasks/record_arrays.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// The font belongs to the chart's own fonts_ list, not to the table's pools, so the title is valid
// only as long as its chart.
class ChartTitle_impl_ final : public IChartTitle {
 public:
  ChartTitle_impl_(std::wstring text, IFont* font, int flags) : text_(std::move(text)), font_(font), flags_(flags) {}
  const std::wstring& Text() const override { return text_; }
  IFont* Font() const override { return font_; }
  int Flags() const override { return flags_; }

 private:
  std::wstring text_;
  IFont* font_;
  int flags_;
};

class ChartAxis_impl_ final : public IChartAxis {
 public:
  ChartAxis_impl_(std::unique_ptr<ChartTitle_impl_> title, int flags, IFont* font)
      : title_(std::move(title)), flags_(flags), font_(font) {}
  IChartTitle* Title() const override { return title_.get(); }
  int Flags() const override { return flags_; }
  IFont* Font() const override { return font_; }

 private:
  // Held by its concrete type because the destructor of IChartTitle is protected, so a unique_ptr
  // to the interface could not delete it. Null means the axis has no title.
  std::unique_ptr<ChartTitle_impl_> title_;
  int flags_;
  IFont* font_;
};

using FontList = std::vector<std::unique_ptr<IFont>>;

// An index outside the list means no font: with three fonts, 0 to 2 give a font, while -1 and 3
// give null. The sign is tested before the cast, which would turn -1 into a huge number.
IFont* FontAt(const FontList& fonts, int index) {
  return index >= 0 && static_cast<size_t>(index) < fonts.size() ? fonts[index].get() : nullptr;
}

// A null record gives a null title, which lets LoadRecord pass on each axis title without testing
// it.
template <typename C>
std::unique_ptr<ChartTitle_impl_> MakeChartTitle(const FontList& fonts, const ChartTitleRecordT<C>* record) {
  if (!record) return nullptr;
  return std::make_unique<ChartTitle_impl_>(WideFromRecordText(record->text), FontAt(fonts, record->fontIndex),
                                            record->flags);
}

class Chart_impl_ : public IChart {
 public:
  void LoadRecordW(const ChartRecordW* record) override { LoadRecord(record); }
  void LoadRecordA(const ChartRecordA* record) override { LoadRecord(record); }
  int Type() const override { return type_; }
  int Flags() const override { return flags_; }
  IChartTitle* Title() const override { return title_.get(); }
  IFont* LegendFont() const override { return legendFont_; }
  IFont* DataFont() const override { return dataFont_; }
  int AxisCount() const override { return static_cast<int>(axes_.size()); }
  IChartAxis* Axis(int index) const override {
    return index >= 0 && static_cast<size_t>(index) < axes_.size() ? axes_[index].get() : nullptr;
  }
  IChartValues* Values() const override { return values_.get(); }

 private:
  // A null record leaves the chart as it was, with type -1 if nothing was loaded before. Call this
  // once per chart, because fonts_ and axes_ are appended to and not cleared.
  template <typename C>
  void LoadRecord(const ChartRecordT<C>* record) {
    if (!record) return;
    type_ = record->type;
    flags_ = record->flags;
    const FontRecordT<C>* fonts = RecordItems(record->fonts, record->fontCount);
    // The fonts must come first, since the title, legend, data and axis fonts below are all looked
    // up in this list. Each font has its own allocation, so pointers to it stay valid when the
    // vector grows.
    for (size_t i = 0; i < RecordItemCount(record->fontCount); ++i) fonts_.push_back(MakeFont(fonts[i]));
    if (record->title) title_ = MakeChartTitle(fonts_, record->title);
    legendFont_ = FontAt(fonts_, record->legendFont);
    dataFont_ = FontAt(fonts_, record->dataFont);
    const ChartAxisRecordT<C>* axes = RecordItems(record->axes, record->axisCount);
    for (size_t i = 0; i < RecordItemCount(record->axisCount); ++i)
      axes_.push_back(std::make_unique<ChartAxis_impl_>(MakeChartTitle(fonts_, axes[i].title), axes[i].flags,
                                                        FontAt(fonts_, axes[i].fontIndex)));
    // Without a data record Values() returns null, so readers must test for it.
    if (record->data)
      values_ = MakeChartValues(*record->data);
    else
      values_.reset();
  }

  int type_ = -1;
  int flags_ = 0;
  std::unique_ptr<ChartTitle_impl_> title_;
  IFont* legendFont_ = nullptr;
  IFont* dataFont_ = nullptr;
  FontList fonts_;
  std::vector<std::unique_ptr<ChartAxis_impl_>> axes_;
  std::unique_ptr<ChartValues_impl_> values_;
};

}  // namespace

std::unique_ptr<IChart> CreateChart() { return std::make_unique<Chart_impl_>(); }

}  // namespace tblx
