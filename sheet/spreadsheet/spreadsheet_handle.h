// The spreadsheet handle behind the tblx_Ss... exports, in an 8-bit and a
// UTF-16 form. It owns the environment of the allocating thread and the
// back end of its document; it keeps the last error and the texts the
// exports hand out (valid until the next call on the handle).
#pragma once

#include <memory>
#include <string>

#include "sheet/spreadsheet/policy.h"
#include "sheet/tasks/env.h"

namespace tblx {

class ISpreadSheetBasicAW {
 public:
  virtual ~ISpreadSheetBasicAW() = default;
  virtual bool IsWide() const = 0;
  virtual void CloseDoc() = 0;
  virtual void ClearLastError() = 0;
  virtual void SetLastErrorW(const std::wstring& text) = 0;
  virtual void SetLastErrorA(const std::string& text) = 0;
};

template <typename T>
class SpreadSheet : public ISpreadSheetBasicAW {
 public:
  using Text = std::basic_string<T>;

  SpreadSheet() : env_(MakeEnv()) {}

  bool IsWide() const override { return sizeof(T) != 1; }
  void CloseDoc() override;
  void ClearLastError() override { lastError_.clear(); }
  void SetLastErrorW(const std::wstring& text) override;
  void SetLastErrorA(const std::string& text) override;

  void CreateDoc(const T* app, const T* path, const T* options) { BindApplication(app, path, options); }
  void OpenDoc(const T* app, const T* path, const T* options) { BindApplication(app, path, options); }
  void SaveDoc(const T* path);
  const T* GetCurApp();
  const T* GetLastError() const { return lastError_.c_str(); }

  // Raises "Document not opened." while the handle has no back end.
  ISpreadSheetPolicy& RequirePolicy();

 private:
  void BindApplication(const T* app, const T* path, const T* options);
  void ResetResults();

  std::unique_ptr<IEnv> env_;
  std::unique_ptr<ISpreadSheetPolicy> policy_;
  std::wstring docPath_;
  std::wstring docOptions_;
  Text nameResult_;
  Text lastError_;
};

// Handle checks of the exports (export_error 11).
ISpreadSheetBasicAW& RequireHandle(void* handle);
SpreadSheet<char>& RequireHandleA(void* handle);
SpreadSheet<wchar_t>& RequireHandleW(void* handle);

// Inside a catch (...) handler: maps the pending exception to its code and
// stores its text as the handle's last error (nothing for a null handle).
int SsMapException(void* handle) noexcept;

}  // namespace tblx
