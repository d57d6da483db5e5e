// XmlFileExporter: writes the task as a task XML file (root "table" for a
// table, "subst" for a template fill) instead of driving an application.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/exporter.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/task.h"

namespace tblx {
namespace {

// Turns a table or a substitution set into a UTF-8 XML file on disk. Check settles the output
// path, from the task's options or else from a save dialog, and Run builds the document in memory
// and saves it there, announcing each stage through the task's status object. The path stays in
// the exporter between the two calls, so Check has to come before Run. A cancelled dialog, an
// unsupported task kind and a failed save all leave as export_error.
const unsigned kTitleText = 1024;
const unsigned kFilterText = 1025;
const unsigned kBuildingText = 1026;
const unsigned kSavingText = 1027;

class XmlFileExporter : public IExporter {
 public:
  void Start(IStatus*) override {}
  void Finish() override {}

  void Check(HWND parent, ITask* task) override {
    if (task && task->Options()) outputPath_ = task->Options()->GetOutputPath();
    if (outputPath_.empty()) outputPath_ = AskOutputPath(parent);
  }

  void Run(ITask* task) override {
    // The guard refers to the member itself, so status_ is cleared on a normal return and on every
    // throw below.
    struct StatusScope {
      IStatus*& held;
      ~StatusScope() { held = nullptr; }
    } scope{status_};
    status_ = task->Status();
    int kind = task->Kind();
    if (kind != kTaskTable && kind != kTaskFillDoc)
      throw export_error(kResultTaskNotSupported, "Task not supported by XML");
    if (status_) status_->SetText(LoadResourceText(kBuildingText));
    pugi::xml_document document;
    if (kind == kTaskTable)
      static_cast<ITableTask*>(task)->Table()->WriteXml(document);
    else
      static_cast<IFillDocTask*>(task)->SubstSet()->WriteXml(document);
    if (status_) status_->SetText(LoadResourceText(kSavingText));
    if (!document.save_file(outputPath_.c_str(), "\t", pugi::format_default, pugi::encoding_utf8))
      throw export_error(kResultFailed, "Can't save XML file");
  }

  std::wstring Title() const override { return LoadResourceText(kTitleText); }

 private:
  static std::wstring AskOutputPath(HWND parent) {
    std::wstring filter = LoadResourceText(kFilterText);
    // The resource text separates its parts with '|', while the dialog expects them separated by
    // NUL characters.
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.push_back(L'\0');  // a double terminator even for a damaged text
    // The leading zero makes the dialog start without a name, and nMaxFile of 260 leaves the last
    // element as a terminator.
    std::vector<wchar_t> name(261, L'\0');
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = parent;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = 260;
    dialog.lpstrDefExt = L"xml";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                   OFN_DONTADDTORECENT;
    if (!GetSaveFileNameW(&dialog)) throw export_error(kResultCanceled, "Canceled by user");
    return name.data();
  }

  // Non-null only while Run is working, and even then only if the task has a status object.
  IStatus* status_ = nullptr;
  std::wstring outputPath_;
};

// 88 bytes is the 32-bit layout, so a 64-bit build stops here.
static_assert(sizeof(OPENFILENAMEW) == 88, "the save dialog structure of Windows 2000 and later");

}  // namespace

std::unique_ptr<IExporter> MakeXmlFileExporter() { return std::make_unique<XmlFileExporter>(); }

}  // namespace tblx
