// FillDocTask: a template document to fill from a substitution record or a
// substitution XML file.
#include "sheet/tasks/task.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// Holds the input of a template fill: the template's path as wide text and a substitution set
// loaded from a record or an XML file. Paths are widened on entry, so both XML loaders share one
// private routine. The options and status are borrowed and must outlive the task, while the set
// belongs to it.
class FillDocTask : public IFillDocTask {
 public:
  FillDocTask(ITaskOptions* options, IStatus* status) : options_(options), status_(status), set_(NewSubstSet()) {}

  int Kind() const override { return kTaskFillDoc; }
  IStatus* Status() const override { return status_; }
  ITaskOptions* Options() const override { return options_; }

  void LoadXmlW(const wchar_t* templatePath, const wchar_t* xmlPath) override {
    LoadXml(WideFromWide(templatePath), WideFromWide(xmlPath));
  }
  void LoadXmlA(const char* templatePath, const char* xmlPath) override {
    LoadXml(WideFromAnsi(templatePath), WideFromAnsi(xmlPath));
  }
  // Only the path is converted here; the set gets the record as it came and handles its text form
  // itself.
  void LoadRecordW(const wchar_t* templatePath, const SubstRecordW* record) override {
    templatePath_ = WideFromWide(templatePath);
    set_->LoadRecordW(record);
  }
  void LoadRecordA(const char* templatePath, const SubstRecordA* record) override {
    templatePath_ = WideFromAnsi(templatePath);
    set_->LoadRecordA(record);
  }
  std::wstring TemplatePath() const override { return templatePath_; }
  // The task keeps ownership; the pointer is valid only while the task lives.
  ISubstSet* SubstSet() const override { return set_.get(); }

 private:
  void LoadXml(std::wstring templatePath, const std::wstring& xmlPath) {
    templatePath_ = std::move(templatePath);
    // The document dies on return, so whatever the set keeps must not point into it.
    pugi::xml_document document;
    LoadTaskXml(xmlPath, document);
    set_->LoadXml(document);
  }

  ITaskOptions* options_;
  IStatus* status_;
  std::wstring templatePath_;
  std::unique_ptr<ISubstSet> set_;
};

}  // namespace

std::unique_ptr<IFillDocTask> MakeFillDocTask(ITaskOptions* options, IStatus* status) {
  return std::make_unique<FillDocTask>(options, status);
}

}  // namespace tblx
