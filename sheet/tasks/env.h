// The environment of one export call or spreadsheet handle: COM initialised
// on its thread for its lifetime, and everything that depends on which
// office applications exist (detection, DEFAULT, exporter and back end).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sheet/spreadsheet/policy.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

class IEnv {
 public:
  virtual ~IEnv() = default;
  virtual bool DetectAppW(const std::wstring& name) = 0;
  virtual bool DetectAppA(const std::string& name) = 0;
  virtual std::wstring SelectAppW(const std::wstring& name, uint32_t requestMask,
                                  const std::wstring& templatePath) = 0;
  virtual std::string SelectAppA(const std::string& name, uint32_t requestMask,
                                 const std::string& templatePath) = 0;
  virtual bool RevealDefaultAppW(uint32_t kind, const std::wstring& templatePath, wchar_t* buffer,
                                 uint32_t* length) = 0;
  virtual bool RevealDefaultAppA(uint32_t kind, const std::string& templatePath, char* buffer,
                                 uint32_t* length) = 0;
  virtual std::unique_ptr<IExporter> CreateExporterW(const std::wstring& name) = 0;
  virtual std::unique_ptr<IExporter> CreateExporterA(const std::string& name) = 0;
  virtual std::unique_ptr<ISpreadSheetPolicy> CreatePolicyW(const std::wstring& name) = 0;
  virtual std::unique_ptr<ISpreadSheetPolicy> CreatePolicyA(const std::string& name) = 0;
};

// Initialises COM on the calling thread (export_error 1 when that fails).
std::unique_ptr<IEnv> MakeEnv();

}  // namespace tblx
