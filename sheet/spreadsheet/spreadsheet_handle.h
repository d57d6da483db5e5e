// The spreadsheet handle behind the tblx_Ss... exports, in an 8-bit and a
// UTF-16 form. It owns the environment of the allocating thread (COM entered
// there as a single-threaded apartment), the back end of its document and
// the data access through which cell values flow; it validates the callers'
// arguments, keeps the results the exports hand out (valid until the next
// call on the handle) and the text of the last error.
//
// States: no document (no back end, no data access); a back end without data
// access (a create or open that failed after the old back end survived: calls
// that need only the back end reach the old document, the others answer
// "Document not opened."); a document with direct access, a read array or a
// write array open.
#pragma once

#include <memory>
#include <string>

#include "sheet/spreadsheet/data_access.h"
#include "sheet/spreadsheet/policy.h"
#include "sheet/tasks/env.h"

namespace tblx {

// What the exports reach of a handle of either form.
class ISpreadSheetBasicAW {
 public:
  virtual ~ISpreadSheetBasicAW() = default;
  virtual bool IsWide() const = 0;
  virtual void CloseDoc() = 0;
  virtual int GetSheetCount() = 0;
  virtual bool GetCurSheetSize(int* cx, int* cy) = 0;
  virtual bool FreezeCurSheet(int x, int y) = 0;
  virtual bool SetEntryExtent(int kind, int index, double extent) = 0;
  virtual bool DoEntryOperation(int operation, int kind, int index, int count) = 0;
  virtual bool GetCurCellXY(int* x, int* y) = 0;
  virtual bool SetCurCellByXY(int x, int y) = 0;
  virtual void OpenCellArray(int cx, int cy, int mode) = 0;
  virtual void CloseCellArray(int mode) = 0;
  virtual int GetCurCellContentType() = 0;
  // Always true when it returns.
  virtual bool DoPageOperation(unsigned operation, const void* argument) = 0;
  virtual void ClearLastError() = 0;
  virtual void SetLastErrorW(const std::wstring& text) = 0;
  virtual void SetLastErrorA(const std::string& text) = 0;
};

// Entry kinds and operations of the entry exports.
enum EntryKind : int { kEntrySheet = 1, kEntryColumn = 2, kEntryRow = 3 };
enum EntryOperation : int { kEntryInsert = 1, kEntryDelete = 2 };

// T is char (ANSI code page texts) or wchar_t (UTF-16 texts).
template <typename T>
class SpreadSheet : public ISpreadSheetBasicAW {
 public:
  using Text = std::basic_string<T>;

  SpreadSheet() : env_(MakeEnv()) {}

  bool IsWide() const override { return sizeof(T) != 1; }
  void CloseDoc() override;
  int GetSheetCount() override;
  bool GetCurSheetSize(int* cx, int* cy) override;
  bool FreezeCurSheet(int x, int y) override;
  bool SetEntryExtent(int kind, int index, double extent) override;
  bool DoEntryOperation(int operation, int kind, int index, int count) override;
  bool GetCurCellXY(int* x, int* y) override;
  bool SetCurCellByXY(int x, int y) override;
  void OpenCellArray(int cx, int cy, int mode) override;
  void CloseCellArray(int mode) override { CloseBuffer(mode); }
  int GetCurCellContentType() override;
  bool DoPageOperation(unsigned operation, const void* argument) override;
  void ClearLastError() override { lastError_.clear(); }
  void SetLastErrorW(const std::wstring& text) override;
  void SetLastErrorA(const std::string& text) override;

  // Text operations, reached by the exports after the form check. A null
  // text argument counts as empty, except the path and options of CreateDoc
  // and OpenDoc, where null means none is given.
  void CreateDoc(const T* app, const T* path, const T* options);
  void OpenDoc(const T* app, const T* path, const T* options);
  void SaveDoc(const T* path, const T* format);
  const T* GetCurApp();
  const T* GetCurSheet();
  bool SetCurSheet(const T* name);
  bool InsertSheet(const T* name, int position);
  bool RemoveSheet(const T* name);
  bool RenameCurSheet(const T* name);
  int GetEntryPos(int kind, const T* text);
  const T* GetEntryName(int kind, int index);
  const T* GetCurCellAY(int* y);
  bool SetCurCellByAY(const T* letters, int y);
  const void* GetCurCellContentPtr(unsigned type);
  bool SetCurCellContent(unsigned type, const void* value, int flags);
  const T* GetCurCellFormat(int* type, int flags);
  bool SetCurCellFormat(int type, const T* format, int flags);
  bool DoAreaOperation(int cx, int cy, unsigned operation, const void* record);
  const T* GetLastError() const { return lastError_.c_str(); }

 private:
  void BindApplication(const T* app, const T* path);
  void ResetResults();
  ISpreadSheetPolicy& RequirePolicy();
  ISpreadSheetDataAccessPolicy& RequireAccess();
  void CloseBuffer(int mode);
  const T* KeepName(const std::wstring& name);

  // Destroyed in reverse order: access, then the back end, then the
  // environment (COM leaves the thread last).
  std::unique_ptr<IEnv> env_;
  std::unique_ptr<ISpreadSheetPolicy> policy_;
  std::unique_ptr<ISpreadSheetDataAccessPolicy> access_;
  std::wstring docPath_;
  std::wstring docOptions_;
  Text nameResult_;
  Text textResult_;
  int32_t intResult_ = 0;
  double doubleResult_ = 0;
  ss_timestamp dateResult_{};  // a date or a timestamp
  ss_time timeResult_{};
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
