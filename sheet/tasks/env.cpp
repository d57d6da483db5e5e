// Env: COM lifetime of the calling thread and the application answers.
#include "sheet/tasks/env.h"

#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <stdexcept>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// Rows with any other id give null, so callers of CreateExporterW and CreateExporterA must test
// the result.
std::unique_ptr<IExporter> ExporterFor(const AppRow& row) {
  switch (row.id) {
    case kAppExcel:
      return MakeExcelExporter();
    case kAppWord:
      return MakeWordExporter();
    case kAppCalc:
      return MakeOOoCalcExporter();
    case kAppWriter:
      return MakeOOoWriterExporter();
    case kAppXml:
      return MakeXmlFileExporter();
    default:
      return nullptr;
  }
}

// Only Excel and Calc have a spreadsheet policy. Word, Writer and the XML file exporter give null
// here although ExporterFor accepts them.
std::unique_ptr<ISpreadSheetPolicy> PolicyFor(const AppRow& row) {
  switch (row.id) {
    case kAppExcel:
      return MakeMsExcelSpreadSheetPolicy();
    case kAppCalc:
      return MakeOOoCalcSpreadSheetPolicy();
    default:
      return nullptr;
  }
}

// Kinds 1 and 5 restrict the default choice to spreadsheet applications; every other kind uses
// mask 3.
uint32_t RequestMaskOfKind(uint32_t kind) { return (kind == 1 || kind == 5) ? kSpreadsheetApp : 3u; }

// A default name asks whether any application in the table is registered, and the first hit ends
// the search. Any other name is answered for its own row alone.
template <typename S>
bool DetectApp(const S& name) {
  if (IsDefaultName(name)) {
    for (int i = 0; i < kAppCount; ++i)
      if (IsAppRegistered(AppTable()[i])) return true;
    return false;
  }
  return IsAppRegistered(FindApp(name));
}

// The length counts characters including the terminator. For a name of 5 characters, 6 are needed:
// a capacity of 5 copies nothing, yet the length becomes 6 and the result is still true. The
// caller must therefore compare the returned length with its own capacity.
template <typename C>
bool RevealDefaultApp(uint32_t kind, const std::wstring& templatePath, C* buffer, uint32_t* length) {
  // The length pointer is required; without one there is nothing to answer.
  if (!length) throw std::invalid_argument("null length");
  const AppRow& row = SelectDefaultApp(RequestMaskOfKind(kind), templatePath);
  std::basic_string<C> name;
  // The choice must be made at compile time, since a wide name cannot be assigned to a char string
  // and the unused branch would not compile.
  if constexpr (sizeof(C) == 1)
    name = row.nameA;
  else
    name = row.nameW;
  uint32_t needed = static_cast<uint32_t>(name.size() + 1);
  if (buffer && *length >= needed) std::memcpy(buffer, name.c_str(), needed * sizeof(C));
  *length = needed;
  return true;
}

class Env : public IEnv {
 public:
  // COM is initialised per thread, so the Env must be destroyed on the thread that made it, after
  // the COM objects used there are released. If the constructor throws, the destructor does not
  // run, which keeps the two COM calls paired.
  Env() { ThrowIfFailed(CoInitialize(nullptr)); }
  ~Env() override { CoUninitialize(); }

  bool DetectAppW(const std::wstring& name) override { return DetectApp(name); }
  bool DetectAppA(const std::string& name) override { return DetectApp(name); }

  // An explicit name is returned unchanged, without a look at the mask, the template path or the
  // table.
  std::wstring SelectAppW(const std::wstring& name, uint32_t mask, const std::wstring& templatePath) override {
    return IsDefaultName(name) ? std::wstring(SelectDefaultApp(mask, templatePath).nameW) : name;
  }
  std::string SelectAppA(const std::string& name, uint32_t mask, const std::string& templatePath) override {
    return IsDefaultName(name) ? std::string(SelectDefaultApp(mask, WideFromAnsi(templatePath.c_str())).nameA)
                               : name;
  }

  bool RevealDefaultAppW(uint32_t kind, const std::wstring& path, wchar_t* buffer, uint32_t* length) override {
    return RevealDefaultApp(kind, path, buffer, length);
  }
  bool RevealDefaultAppA(uint32_t kind, const std::string& path, char* buffer, uint32_t* length) override {
    return RevealDefaultApp(kind, WideFromAnsi(path.c_str()), buffer, length);
  }

  // No default name is resolved here; SelectAppW is where one becomes a concrete name.
  std::unique_ptr<IExporter> CreateExporterW(const std::wstring& name) override {
    return ExporterFor(FindApp(name));
  }
  std::unique_ptr<IExporter> CreateExporterA(const std::string& name) override { return ExporterFor(FindApp(name)); }
  std::unique_ptr<ISpreadSheetPolicy> CreatePolicyW(const std::wstring& name) override {
    return PolicyFor(FindApp(name));
  }
  std::unique_ptr<ISpreadSheetPolicy> CreatePolicyA(const std::string& name) override {
    return PolicyFor(FindApp(name));
  }
};

}  // namespace

std::unique_ptr<IEnv> MakeEnv() { return std::make_unique<Env>(); }

}  // namespace tblx
