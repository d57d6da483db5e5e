// The application queries and export calls of lvsheet.dll. Every body runs
// inside GuardedCall, so no exception leaves the library.
#include <memory>

#include "sheet/lvsheet_api.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/env.h"
#include "sheet/tasks/export_call.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/text_convert.h"

using namespace tblx;

namespace {

// Request masks of DEFAULT per operation.
const uint32_t kTableMask = kSpreadsheetApp;
// Both kinds of application, for the template fills and the chart calls; plain table exports use
// the narrower kTableMask.
const uint32_t kAnyMask = kSpreadsheetApp | kTextDocumentApp;

// A "no" is an answer and not an error, so it has its own code apart from kResultFailed.
int Answer(bool yes) { return yes ? kResultOk : kResultNegative; }

// A null pointer from the caller becomes an empty string, because building a std::string from null
// is undefined behaviour.
std::string Narrow(const char* text) { return text ? std::string(text) : std::string(); }

// C and Record are deduced from the pointers of the exported function, so one body serves both
// character widths. The other templates here follow the same steps: set up the call, make the
// task, load it, run it.
template <typename C, typename Record>
int ExportTable(const C* app, HWND parent, const Record* record, const C* options) {
  return GuardedCall([&] {
    // The call object comes first because the task is built from its options and status. The cast
    // gives the null template path the same character type as the other strings.
    ExportCall call(app, kTableMask, static_cast<const C*>(nullptr), parent, options);
    auto task = MakeTableTask(call.Options(), call.Status());
    // Chosen at compile time: for char only the A loader is compiled, for wchar_t only the W
    // loader. A plain if would have to compile both, and the record type of one width does not fit
    // the loader of the other.
    if constexpr (sizeof(C) == 1)
      task->LoadRecordA(record);
    else
      task->LoadRecordW(record);
    // The task is moved into RunTask, so nothing here may use it after this line.
    return call.RunTask(std::move(task));
  });
}

// Differs from ExportTable only in its source: the task reads its data from the XML file at
// xmlPath instead of from a record in the caller's memory.
template <typename C>
int ExportTableFromXml(const C* app, HWND parent, const C* xmlPath, const C* options) {
  return GuardedCall([&] {
    ExportCall call(app, kTableMask, static_cast<const C*>(nullptr), parent, options);
    auto task = MakeTableTask(call.Options(), call.Status());
    if constexpr (sizeof(C) == 1)
      task->LoadXmlA(xmlPath);
    else
      task->LoadXmlW(xmlPath);
    return call.RunTask(std::move(task));
  });
}

template <typename C, typename Record>
int FillTemplate(const C* app, const C* templatePath, HWND parent, const Record* record, const C* options) {
  return GuardedCall([&] {
    // The template path is used twice: here, together with the wider mask, for the call, and below
    // for the task that loads it along with the data.
    ExportCall call(app, kAnyMask, templatePath, parent, options);
    auto task = MakeFillDocTask(call.Options(), call.Status());
    if constexpr (sizeof(C) == 1)
      task->LoadRecordA(templatePath, record);
    else
      task->LoadRecordW(templatePath, record);
    return call.RunTask(std::move(task));
  });
}

// Takes two paths of the same type, template first and data second. Swapping them would still
// compile, so keep the order when passing them on.
template <typename C>
int FillTemplateFromXml(const C* app, const C* templatePath, HWND parent, const C* xmlPath, const C* options) {
  return GuardedCall([&] {
    ExportCall call(app, kAnyMask, templatePath, parent, options);
    auto task = MakeFillDocTask(call.Options(), call.Status());
    if constexpr (sizeof(C) == 1)
      task->LoadXmlA(templatePath, xmlPath);
    else
      task->LoadXmlW(templatePath, xmlPath);
    return call.RunTask(std::move(task));
  });
}

// A chart export offers DEFAULT every application but names no template.
template <typename C, typename Record>
int ExportChart(const C* app, HWND parent, const Record* record, const C* options) {
  return GuardedCall([&] {
    ExportCall call(app, kAnyMask, static_cast<const C*>(nullptr), parent, options);
    // The chart task takes only the record, with no path, unlike the task in FillChartTemplate.
    auto task = MakeChartTask(call.Options(), call.Status());
    if constexpr (sizeof(C) == 1)
      task->LoadRecordA(record);
    else
      task->LoadRecordW(record);
    return call.RunTask(std::move(task));
  });
}

// Joins the two patterns above: the chart data comes from a record as in ExportChart, the document
// from a template path as in FillTemplate.
template <typename C, typename Record>
int FillChartTemplate(const C* app, const C* templatePath, HWND parent, const Record* record, const C* options) {
  return GuardedCall([&] {
    ExportCall call(app, kAnyMask, templatePath, parent, options);
    auto task = MakeFillChartTask(call.Options(), call.Status());
    if constexpr (sizeof(C) == 1)
      task->LoadRecordA(templatePath, record);
    else
      task->LoadRecordW(templatePath, record);
    return call.RunTask(std::move(task));
  });
}

}  // namespace

extern "C" {

// The answer is kResultOk or kResultNegative; an exception from the lookup is left to GuardedCall.
// A null name is looked up as an empty one.
int __stdcall tblx_DetectAppA(const char* app) {
  return GuardedCall([&] { return Answer(MakeEnv()->DetectAppA(Narrow(app))); });
}

int __stdcall tblx_DetectAppW(const wchar_t* app) {
  return GuardedCall([&] { return Answer(MakeEnv()->DetectAppW(WideFromWide(app))); });
}

// The pointers go on unchanged, without Narrow. A false result is reported here as kResultFailed,
// not as kResultNegative as in the detection calls.
int __stdcall tblx_GetAppExtListA(const char* app, char* buffer, uint32_t* length) {
  return GuardedCall([&] { return GetAppExtListA(app, buffer, length) ? kResultOk : kResultFailed; });
}

int __stdcall tblx_GetAppExtListW(const wchar_t* app, wchar_t* buffer, uint32_t* length) {
  return GuardedCall([&] { return GetAppExtListW(app, buffer, length) ? kResultOk : kResultFailed; });
}

// Only the template path is converted, null becoming an empty string; buffer and length go
// straight to the environment object. A false result is reported as kResultNegative.
int __stdcall tblx_RevealDefaultAppA(uint32_t kind, const char* templatePath, char* buffer, uint32_t* length) {
  return GuardedCall([&] { return Answer(MakeEnv()->RevealDefaultAppA(kind, Narrow(templatePath), buffer, length)); });
}

int __stdcall tblx_RevealDefaultAppW(uint32_t kind, const wchar_t* templatePath, wchar_t* buffer,
                                     uint32_t* length) {
  return GuardedCall(
      [&] { return Answer(MakeEnv()->RevealDefaultAppW(kind, WideFromWide(templatePath), buffer, length)); });
}

int __stdcall tblx_DetectTaskTypeByXMLA(const char* path, int* type) {
  return GuardedCall([&] {
    // Checked before any detection, since without a place for the result the work would be wasted.
    // The type is written only after DetectTaskType returns, so an exception leaves the caller's
    // variable untouched.
    if (!type) return static_cast<int>(kResultFailed);
    *type = DetectTaskType(WideFromAnsi(path));
    return static_cast<int>(kResultOk);
  });
}

// Same contract as the A form: the return value tells whether the call worked, and the detected
// type comes back only through the pointer.
int __stdcall tblx_DetectTaskTypeByXMLW(const wchar_t* path, int* type) {
  return GuardedCall([&] {
    if (!type) return static_cast<int>(kResultFailed);
    *type = DetectTaskType(WideFromWide(path));
    return static_cast<int>(kResultOk);
  });
}

// Functions with C linkage cannot be templates or share a name as overloads, so each width has its
// own exported name. The argument types alone select the right instance of the template.
int __stdcall tblx_ExportTableA(const char* app, HWND parent, const TableRecordA* record, const char* options) {
  return ExportTable(app, parent, record, options);
}

int __stdcall tblx_ExportTableW(const wchar_t* app, HWND parent, const TableRecordW* record,
                                const wchar_t* options) {
  return ExportTable(app, parent, record, options);
}

int __stdcall tblx_ExportTableFromXMLA(const char* app, HWND parent, const char* xmlPath, const char* options) {
  return ExportTableFromXml(app, parent, xmlPath, options);
}

int __stdcall tblx_ExportTableFromXMLW(const wchar_t* app, HWND parent, const wchar_t* xmlPath,
                                       const wchar_t* options) {
  return ExportTableFromXml(app, parent, xmlPath, options);
}

// Here and in the calls below the template path comes before the window handle, the same order the
// templates above use.
int __stdcall tblx_FillTemplateA(const char* app, const char* templatePath, HWND parent, const SubstRecordA* record,
                                 const char* options) {
  return FillTemplate(app, templatePath, parent, record, options);
}

int __stdcall tblx_FillTemplateW(const wchar_t* app, const wchar_t* templatePath, HWND parent,
                                 const SubstRecordW* record, const wchar_t* options) {
  return FillTemplate(app, templatePath, parent, record, options);
}

// All four strings are const char*, so the compiler cannot notice a mix-up of template, data and
// options paths; only the order protects the call.
int __stdcall tblx_FillTemplateFromXMLA(const char* app, const char* templatePath, HWND parent, const char* xmlPath,
                                        const char* options) {
  return FillTemplateFromXml(app, templatePath, parent, xmlPath, options);
}

int __stdcall tblx_FillTemplateFromXMLW(const wchar_t* app, const wchar_t* templatePath, HWND parent,
                                        const wchar_t* xmlPath, const wchar_t* options) {
  return FillTemplateFromXml(app, templatePath, parent, xmlPath, options);
}

int __stdcall tblx_ExportChartA(const char* app, HWND parent, const ChartRecordA* record, const char* options) {
  return ExportChart(app, parent, record, options);
}

int __stdcall tblx_ExportChartW(const wchar_t* app, HWND parent, const ChartRecordW* record,
                                const wchar_t* options) {
  return ExportChart(app, parent, record, options);
}

int __stdcall tblx_FillChartTemplateA(const char* app, const char* templatePath, HWND parent,
                                      const ChartSubstRecordA* record, const char* options) {
  return FillChartTemplate(app, templatePath, parent, record, options);
}

// A further call of this kind needs a matching A and W pair, because the record type must agree
// with the character width that picks the loader.
int __stdcall tblx_FillChartTemplateW(const wchar_t* app, const wchar_t* templatePath, HWND parent,
                                      const ChartSubstRecordW* record, const wchar_t* options) {
  return FillChartTemplate(app, templatePath, parent, record, options);
}

}  // extern "C"
