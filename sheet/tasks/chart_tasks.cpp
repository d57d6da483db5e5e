// ChartTask and FillChartTask: a chart to build, or chart templates to fill,
// both from lvmain's records only.
#include "sheet/tasks/task.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// Options and status are borrowed: the task never deletes them, so they must outlive it. The chart
// is owned and created in the constructor, so Chart() can be called before loading and then gives
// a chart of type -1.
class ChartTask : public IChartTask {
 public:
  ChartTask(ITaskOptions* options, IStatus* status) : options_(options), status_(status), chart_(CreateChart()) {}

  int Kind() const override { return kTaskChart; }
  IStatus* Status() const override { return status_; }
  ITaskOptions* Options() const override { return options_; }
  void LoadRecordW(const ChartRecordW* record) override { chart_->LoadRecordW(record); }
  void LoadRecordA(const ChartRecordA* record) override { chart_->LoadRecordA(record); }
  IChart* Chart() const override { return chart_.get(); }

 private:
  ITaskOptions* options_;
  IStatus* status_;
  std::unique_ptr<IChart> chart_;
};

// Ownership is as in ChartTask: options and status are borrowed, while the substitution set is
// created with the task and is merely empty until a load.
class FillChartTask : public IFillChartTask {
 public:
  FillChartTask(ITaskOptions* options, IStatus* status)
      : options_(options), status_(status), set_(CreateChartSubstSet()) {}

  int Kind() const override { return kTaskFillChart; }
  IStatus* Status() const override { return status_; }
  ITaskOptions* Options() const override { return options_; }
  // The path is stored even when the record is null, because the set ignores a null record by
  // itself. A further call replaces the path but adds to the items.
  void LoadRecordW(const wchar_t* templatePath, const ChartSubstRecordW* record) override {
    templatePath_ = WideFromWide(templatePath);
    set_->LoadRecordW(record);
  }
  // The path is widened on entry, so TemplatePath() has one form whichever loader was used.
  void LoadRecordA(const char* templatePath, const ChartSubstRecordA* record) override {
    templatePath_ = WideFromAnsi(templatePath);
    set_->LoadRecordA(record);
  }
  std::wstring TemplatePath() const override { return templatePath_; }
  IChartSubstSet* ChartSubstSet() const override { return set_.get(); }

 private:
  ITaskOptions* options_;
  IStatus* status_;
  std::unique_ptr<IChartSubstSet> set_;
  std::wstring templatePath_;
};

}  // namespace

std::unique_ptr<IChartTask> MakeChartTask(ITaskOptions* options, IStatus* status) {
  return std::make_unique<ChartTask>(options, status);
}

std::unique_ptr<IFillChartTask> MakeFillChartTask(ITaskOptions* options, IStatus* status) {
  return std::make_unique<FillChartTask>(options, status);
}

}  // namespace tblx
