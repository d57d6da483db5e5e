// Tasks: what one export call asks for (a table, a template fill, a chart or
// a chart template fill). A task lends the call's options and status to the
// exporter and owns the model the exporter reads.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>

#include "sheet/tasks/chart.h"
#include "sheet/tasks/chart_subst.h"
#include "sheet/tasks/records.h"
#include "sheet/tasks/status.h"
#include "sheet/tasks/subst.h"
#include "sheet/tasks/table.h"
#include "sheet/tasks/task_options.h"

namespace tblx {

enum TaskKind { kTaskTable = 0, kTaskFillDoc = 1, kTaskChart = 2, kTaskFillChart = 3 };

class ITask {
 public:
  virtual ~ITask() = default;
  virtual int Kind() const = 0;
  virtual IStatus* Status() const = 0;
  virtual ITaskOptions* Options() const = 0;
};

class ITableTask : public ITask {
 public:
  virtual void LoadXmlW(const wchar_t* path) = 0;
  virtual void LoadXmlA(const char* path) = 0;
  virtual void LoadRecordW(const TableRecordW* record) = 0;
  virtual void LoadRecordA(const TableRecordA* record) = 0;
  virtual ITable* Table() const = 0;
};

class IFillDocTask : public ITask {
 public:
  virtual void LoadXmlW(const wchar_t* templatePath, const wchar_t* xmlPath) = 0;
  virtual void LoadXmlA(const char* templatePath, const char* xmlPath) = 0;
  virtual void LoadRecordW(const wchar_t* templatePath, const SubstRecordW* record) = 0;
  virtual void LoadRecordA(const char* templatePath, const SubstRecordA* record) = 0;
  virtual std::wstring TemplatePath() const = 0;
  virtual ISubstSet* SubstSet() const = 0;
};

// Charts come from records only: they have no task XML form.
class IChartTask : public ITask {
 public:
  virtual void LoadRecordW(const ChartRecordW* record) = 0;
  virtual void LoadRecordA(const ChartRecordA* record) = 0;
  virtual IChart* Chart() const = 0;
};

class IFillChartTask : public ITask {
 public:
  virtual void LoadRecordW(const wchar_t* templatePath, const ChartSubstRecordW* record) = 0;
  virtual void LoadRecordA(const char* templatePath, const ChartSubstRecordA* record) = 0;
  virtual std::wstring TemplatePath() const = 0;
  virtual IChartSubstSet* ChartSubstSet() const = 0;
};

// Options and status are lent by the export call; the task owns its model.
std::unique_ptr<ITableTask> MakeTableTask(ITaskOptions* options, IStatus* status);
std::unique_ptr<IFillDocTask> MakeFillDocTask(ITaskOptions* options, IStatus* status);
std::unique_ptr<IChartTask> MakeChartTask(ITaskOptions* options, IStatus* status);
std::unique_ptr<IFillChartTask> MakeFillChartTask(ITaskOptions* options, IStatus* status);

// Loads a task XML file (export_error 10 "XML file not found" for an empty
// path, a missing file or a folder; "XML file parsing error" otherwise).
void LoadTaskXml(const std::wstring& path, pugi::xml_document& document);

// 1 for a table task file (root "table"), 2 for a substitution file (root
// "subst"), 0 for anything else.
int DetectTaskType(const std::wstring& path);

}  // namespace tblx
