// The option text of an export call: "path>WORD>WORD...", parsed into an
// output path, the "CLOSE" flag and the "ADD" flag with its optional value.
// What the flags do belongs to each exporter.
#pragma once

#include <memory>
#include <string>

namespace tblx {

class ITaskOptions {
 public:
  virtual ~ITaskOptions() = default;
  virtual std::wstring GetOutputPath() const = 0;
  virtual void SetOutputPath(const std::wstring& path) = 0;
  virtual bool GetClose() const = 0;
  virtual void SetClose(bool value) = 0;
  virtual bool GetAdd() const = 0;
  virtual void SetAdd(bool value) = 0;
  virtual std::wstring GetAddValue() const = 0;
  virtual void SetAddValue(const std::wstring& value) = 0;
  // True when the text is well formed; a null text reads as empty.
  virtual bool ParseW(const wchar_t* text) = 0;
  virtual bool ParseA(const char* text) = 0;
};

std::unique_ptr<ITaskOptions> MakeTaskOptions();

}  // namespace tblx
