// Cell data access: every operation of the handle on the current cell goes
// through one ISpreadSheetDataAccessPolicy, which either forwards it to the
// back end at once (Direct, no cell array open) or serves it from a block of
// cells held in memory (the read and write cell arrays). Operations answering
// bool answer false, without throwing, when they were not done; exceptions of
// the back end and of the value conversions pass through.
#pragma once

#include <string>

#include "sheet/spreadsheet/cell_values.h"
#include "sheet/spreadsheet/policy.h"

namespace tblx {

enum AccessMode : int { kModeDirect = 0, kModeRead = 1, kModeWrite = 2 };

// The number format of one cell as the write array keeps it. An empty text
// means the standard format of content_type.
struct ss_cell_format {
  int content_type = 0;
  std::wstring format_string;
  bool local = false;
};

class ISpreadSheetDataAccessPolicy {
 public:
  virtual ~ISpreadSheetDataAccessPolicy() = default;
  virtual int GetMode() = 0;
  virtual bool IsSheetChangeAllowed() = 0;
  virtual bool GetCurCell(int* x, int* y) = 0;
  virtual bool SetCurCell(int x, int y) = 0;
  virtual int GetContentType() = 0;
  virtual bool GetText(std::wstring* out) = 0;
  virtual bool GetInt(int* out) = 0;
  virtual bool GetDouble(double* out) = 0;
  virtual bool GetDate(ss_date* out) = 0;
  virtual bool GetTime(ss_time* out) = 0;
  virtual bool GetTimestamp(ss_timestamp* out) = 0;
  virtual bool GetBool(bool* out) = 0;
  virtual bool GetFormula(std::wstring* out) = 0;
  virtual bool SetText(const std::wstring& value) = 0;
  virtual bool SetInt(int value) = 0;
  virtual bool SetDouble(double value) = 0;
  virtual bool SetDate(const ss_date& value) = 0;
  virtual bool SetTime(const ss_time& value) = 0;
  virtual bool SetTimestamp(const ss_timestamp& value) = 0;
  virtual bool SetBool(bool value) = 0;
  virtual bool SetFormula(const std::wstring& formula) = 0;
  virtual bool GetCellFormat(int* contentType, std::wstring* format, bool local) = 0;
  virtual bool SetCellFormat(int contentType, const std::wstring& format, bool local) = 0;
  // Sends a write array's pending cells and formats; throws on failure.
  virtual void Flush() = 0;
};

// Forwards every value and format operation to the back end, which it does
// not own (the handle destroys the data access before the back end).
class SpreadSheetDataAccessPolicy_Basic_impl_ : public ISpreadSheetDataAccessPolicy {
 public:
  explicit SpreadSheetDataAccessPolicy_Basic_impl_(ISpreadSheetPolicy* policy) : policy_(policy) {}

  int GetContentType() override { return policy_->GetContentType(); }
  bool GetText(std::wstring* out) override { return policy_->GetText(out); }
  bool GetInt(int* out) override { return policy_->GetInt(out); }
  bool GetDouble(double* out) override { return policy_->GetDouble(out); }
  bool GetDate(ss_date* out) override { return policy_->GetDate(out); }
  bool GetTime(ss_time* out) override { return policy_->GetTime(out); }
  bool GetTimestamp(ss_timestamp* out) override { return policy_->GetTimestamp(out); }
  bool GetBool(bool* out) override { return policy_->GetBool(out); }
  bool GetFormula(std::wstring* out) override { return policy_->GetFormula(out); }
  bool SetText(const std::wstring& value) override { return policy_->SetText(value); }
  bool SetInt(int value) override { return policy_->SetInt(value); }
  bool SetDouble(double value) override { return policy_->SetDouble(value); }
  bool SetDate(const ss_date& value) override { return policy_->SetDate(value); }
  bool SetTime(const ss_time& value) override { return policy_->SetTime(value); }
  bool SetTimestamp(const ss_timestamp& value) override { return policy_->SetTimestamp(value); }
  bool SetBool(bool value) override { return policy_->SetBool(value); }
  bool SetFormula(const std::wstring& formula) override { return policy_->SetFormula(formula); }
  bool GetCellFormat(int* contentType, std::wstring* format, bool local) override {
    return policy_->GetCellFormat(contentType, format, local);
  }
  bool SetCellFormat(int contentType, const std::wstring& format, bool local) override {
    return policy_->SetCellFormat(contentType, format, local);
  }

 protected:
  ISpreadSheetPolicy* policy_;
};

// No cell array: one back-end call per operation.
class SpreadSheetDataAccessPolicy_Direct_impl_ : public SpreadSheetDataAccessPolicy_Basic_impl_ {
 public:
  using SpreadSheetDataAccessPolicy_Basic_impl_::SpreadSheetDataAccessPolicy_Basic_impl_;
  int GetMode() override { return kModeDirect; }
  bool IsSheetChangeAllowed() override { return true; }
  bool GetCurCell(int* x, int* y) override { return policy_->GetCurCell(x, y); }
  bool SetCurCell(int x, int y) override { return policy_->SetCurCell(x, y); }
  void Flush() override;
};

// A cell array: moves of the current cell inside the block stay in memory;
// an operation that must reach the application first moves the
// application's current cell there (SyncCurCell), and only when it differs
// from where this array last left it (app_x, app_y).
class SpreadSheetDataAccessPolicy_BasicBuffer_impl_ : public SpreadSheetDataAccessPolicy_Basic_impl_ {
 public:
  SpreadSheetDataAccessPolicy_BasicBuffer_impl_(ISpreadSheetPolicy* policy, int x, int y)
      : SpreadSheetDataAccessPolicy_Basic_impl_(policy), app_x(x), app_y(y) {}

  bool IsSheetChangeAllowed() override { return false; }
  bool GetCurCell(int* x, int* y) override;
  bool SetCurCell(int x, int y) override;
  int GetContentType() override;
  bool GetText(std::wstring* out) override;
  bool GetInt(int* out) override;
  bool GetDouble(double* out) override;
  bool GetDate(ss_date* out) override;
  bool GetTime(ss_time* out) override;
  bool GetTimestamp(ss_timestamp* out) override;
  bool GetBool(bool* out) override;
  bool GetFormula(std::wstring* out) override;
  bool SetText(const std::wstring& value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetDate(const ss_date& value) override;
  bool SetTime(const ss_time& value) override;
  bool SetTimestamp(const ss_timestamp& value) override;
  bool SetBool(bool value) override;
  bool SetFormula(const std::wstring& formula) override;
  bool GetCellFormat(int* contentType, std::wstring* format, bool local) override;
  bool SetCellFormat(int contentType, const std::wstring& format, bool local) override;

  virtual CellArray& GetCellArray() = 0;

  // The application's current cell as this array last left it.
  int app_x;
  int app_y;

 protected:
  // Moves the application's current cell to the array's current cell when
  // it is inside the block and elsewhere; false when the back end refuses.
  bool SyncCurCell();
  // Sync, then the back end's operation; false without the call when the
  // move failed.
  template <typename Call>
  bool Forward(Call call) {
    return SyncCurCell() && call();
  }
};

// The read cell array: the block is read once at opening; the seven typed
// getters answer from it while the current cell is inside.
class SpreadSheetDataAccessPolicy_ReadBuffer_impl_ : public SpreadSheetDataAccessPolicy_BasicBuffer_impl_ {
 public:
  // Takes the block over without copying it.
  SpreadSheetDataAccessPolicy_ReadBuffer_impl_(ISpreadSheetPolicy* policy, int x, int y, int cx, int cy,
                                               CellBlock&& block);

  int GetMode() override { return kModeRead; }
  bool GetText(std::wstring* out) override;
  bool GetInt(int* out) override;
  bool GetDouble(double* out) override;
  bool GetDate(ss_date* out) override;
  bool GetTime(ss_time* out) override;
  bool GetTimestamp(ss_timestamp* out) override;
  bool GetBool(bool* out) override;
  void Flush() override;
  CellArray& GetCellArray() override { return array_; }

 private:
  CellArray array_;
};

}  // namespace tblx
