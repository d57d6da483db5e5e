// ChartSubst_impl_ and ChartSubstSet_impl_, loaded from ChartSubstRecord.
#include "sheet/tasks/chart_subst.h"

#include <vector>

#include "sheet/tasks/record_arrays.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// Tag and data table are both owned here and fixed at construction. The values are held by
// concrete type because IChartValues cannot be deleted through its interface.
class ChartSubst_impl_ final : public IChartSubst {
 public:
  ChartSubst_impl_(std::wstring tag, std::unique_ptr<ChartValues_impl_> values)
      : tag_(std::move(tag)), values_(std::move(values)) {}
  const std::wstring& Tag() const override { return tag_; }
  IChartValues* Values() const override { return values_.get(); }

 private:
  std::wstring tag_;
  std::unique_ptr<ChartValues_impl_> values_;
};

// An item without data is still created, with its tag and null values, so that no entry of the
// record is dropped and positions stay the same.
template <typename C>
std::unique_ptr<ChartSubst_impl_> MakeChartSubst(const ChartSubstItemRecordT<C>& item) {
  std::unique_ptr<ChartValues_impl_> values;
  if (item.data) values = MakeChartValues(*item.data);
  return std::make_unique<ChartSubst_impl_>(WideFromRecordText(item.tag), std::move(values));
}

class ChartSubstSet_impl_ : public IChartSubstSet {
 public:
  void LoadRecordW(const ChartSubstRecordW* record) override { LoadRecord(record); }
  void LoadRecordA(const ChartSubstRecordA* record) override { LoadRecord(record); }
  int Count() const override { return static_cast<int>(items_.size()); }
  // The set keeps ownership of the returned item, which lives as long as the set does.
  IChartSubst* Item(int index) const override {
    return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[index].get() : nullptr;
  }

 private:
  // A null record adds nothing. Items are appended in record order, so after a single load Item(i)
  // is the i-th entry of the record; a second load would add its items behind the first ones.
  template <typename C>
  void LoadRecord(const ChartSubstRecordT<C>* record) {
    if (!record) return;
    const ChartSubstItemRecordT<C>* items = RecordItems(record->items, record->count);
    for (size_t i = 0; i < RecordItemCount(record->count); ++i) items_.push_back(MakeChartSubst(items[i]));
  }

  std::vector<std::unique_ptr<ChartSubst_impl_>> items_;
};

}  // namespace

std::unique_ptr<IChartSubstSet> CreateChartSubstSet() { return std::make_unique<ChartSubstSet_impl_>(); }

}  // namespace tblx
