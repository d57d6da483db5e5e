// The chart substitutions of a chart template fill: each pairs a tag, kept
// exactly as passed (no extension is split off), with the data table of the
// chart to put there. Built once from lvmain's ChartSubstRecord; no XML form.
#pragma once

#include <memory>
#include <string>

#include "sheet/tasks/chart_values.h"
#include "sheet/tasks/records.h"

namespace tblx {

// Destroyed only by its set.
class IChartSubst {
 public:
  virtual const std::wstring& Tag() const = 0;
  virtual IChartValues* Values() const = 0;  // null when the record had no data

 protected:
  ~IChartSubst() = default;
};

class IChartSubstSet {
 public:
  virtual ~IChartSubstSet() = default;
  virtual void LoadRecordW(const ChartSubstRecordW* record) = 0;
  virtual void LoadRecordA(const ChartSubstRecordA* record) = 0;
  virtual int Count() const = 0;
  virtual IChartSubst* Item(int index) const = 0;  // null out of range
};

std::unique_ptr<IChartSubstSet> CreateChartSubstSet();

}  // namespace tblx
