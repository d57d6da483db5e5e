// TableTask, loading of task XML files and detection of their type.
#include "sheet/tasks/task.h"

#include <windows.h>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// Holds the table of one export call and fills it from a record or an XML file; the functions
// below it open task files and tell their type. Both path forms are widened and meet in LoadXml,
// while records go straight to the table. The task owns the table but only borrows options and
// status, so both must outlive it.
class TableTask : public ITableTask {
 public:
  TableTask(ITaskOptions* options, IStatus* status) : options_(options), status_(status), table_(MakeTable()) {}

  int Kind() const override { return kTaskTable; }
  IStatus* Status() const override { return status_; }
  ITaskOptions* Options() const override { return options_; }

  void LoadXmlW(const wchar_t* path) override { LoadXml(WideFromWide(path)); }
  void LoadXmlA(const char* path) override { LoadXml(WideFromAnsi(path)); }
  void LoadRecordW(const TableRecordW* record) override { table_->LoadRecordW(record); }
  void LoadRecordA(const TableRecordA* record) override { table_->LoadRecordA(record); }
  ITable* Table() const override { return table_.get(); }

 private:
  // The document lives only for this call, so the table must not keep nodes of it.
  void LoadXml(const std::wstring& path) {
    pugi::xml_document document;
    LoadTaskXml(path, document);
    table_->LoadXml(document);
  }

  ITaskOptions* options_;
  IStatus* status_;
  std::unique_ptr<ITable> table_;
};

}  // namespace

std::unique_ptr<ITableTask> MakeTableTask(ITaskOptions* options, IStatus* status) {
  return std::make_unique<TableTask>(options, status);
}

void LoadTaskXml(const std::wstring& path, pugi::xml_document& document) {
  if (path.empty()) throw export_error(kResultInvalidXml, "XML file not found");
  DWORD attributes = GetFileAttributesW(path.c_str());
  // A folder has attributes too; testing for it here reports it as not found instead of as a
  // parsing error.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw export_error(kResultInvalidXml, "XML file not found");
  pugi::xml_parse_result result = document.load_file(path.c_str());
  if (!result) throw export_error(kResultInvalidXml, "XML file parsing error");
}

// The results are not TaskKind values: a table file gives 1, while kTaskTable is 0. A file that
// cannot be loaded throws instead of giving 0.
int DetectTaskType(const std::wstring& path) {
  pugi::xml_document document;
  LoadTaskXml(path, document);
  // pugixml's default parsing drops the XML declaration and comments, so the first child is the
  // root element even when they precede it.
  pugi::xml_node root = document.first_child();
  if (!root) return 0;
  std::string name = root.name();
  if (name == "table") return 1;
  if (name == "subst") return 2;
  return 0;
}

}  // namespace tblx
