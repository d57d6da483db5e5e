// SpreadSheet<T>: binding, results and last error of a spreadsheet handle.
#include "sheet/spreadsheet/spreadsheet_handle.h"

#include <comdef.h>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

[[noreturn]] void DocumentNotOpened() { throw export_error(kResultFailed, "Document not opened."); }

}  // namespace

template <typename T>
void SpreadSheet<T>::CloseDoc() {
  ResetResults();
  policy_.reset();
}

template <typename T>
void SpreadSheet<T>::SetLastErrorW(const std::wstring& text) {
  if constexpr (sizeof(T) == 1)
    lastError_ = AnsiFromWide(text);
  else
    lastError_ = text;
}

template <typename T>
void SpreadSheet<T>::SetLastErrorA(const std::string& text) {
  if constexpr (sizeof(T) == 1)
    lastError_ = text;
  else
    lastError_ = WideFromAnsi(text.c_str());
}

template <typename T>
void SpreadSheet<T>::ResetResults() {
  docPath_.clear();
  docOptions_.clear();
  nameResult_.clear();
}

template <typename T>
void SpreadSheet<T>::BindApplication(const T* app, const T* path, const T* options) {
  ResetResults();
  std::wstring name = WideFromRecordText(app);
  if (IsDefaultName(name)) name = SelectDefaultApp(kSpreadsheetApp, WideFromRecordText(path)).nameW;
  std::unique_ptr<ISpreadSheetPolicy> policy = env_->CreatePolicyW(name);
  policy_ = std::move(policy);
  if (!policy_) throw export_error(kResultAppNotSupported, "Application not supported.");
  if (path) docPath_ = WideFromRecordText(path);
  if (options) docOptions_ = WideFromRecordText(options);
}

template <typename T>
void SpreadSheet<T>::SaveDoc(const T* path) {
  if (path && *path) docPath_ = WideFromRecordText(path);
  RequirePolicy();
}

template <typename T>
const T* SpreadSheet<T>::GetCurApp() {
  nameResult_.clear();
  return nameResult_.c_str();
}

template <typename T>
ISpreadSheetPolicy& SpreadSheet<T>::RequirePolicy() {
  if (!policy_) DocumentNotOpened();
  return *policy_;
}

template class SpreadSheet<char>;
template class SpreadSheet<wchar_t>;

ISpreadSheetBasicAW& RequireHandle(void* handle) {
  if (!handle) throw export_error(kResultInvalidHandle, "null spreadsheet handle");
  return *static_cast<ISpreadSheetBasicAW*>(handle);
}

SpreadSheet<char>& RequireHandleA(void* handle) {
  ISpreadSheetBasicAW& basic = RequireHandle(handle);
  if (basic.IsWide()) throw export_error(kResultInvalidHandle, "invalid spreadsheet handle: A -> W mismatch");
  return static_cast<SpreadSheet<char>&>(basic);
}

SpreadSheet<wchar_t>& RequireHandleW(void* handle) {
  ISpreadSheetBasicAW& basic = RequireHandle(handle);
  if (!basic.IsWide()) throw export_error(kResultInvalidHandle, "invalid spreadsheet handle: W -> A mismatch");
  return static_cast<SpreadSheet<wchar_t>&>(basic);
}

int SsMapException(void* handle) noexcept {
  auto* basic = static_cast<ISpreadSheetBasicAW*>(handle);
  auto store = [basic](auto&& setter) {
    if (!basic) return;
    try {
      setter(*basic);
    } catch (...) {
    }
  };
  try {
    throw;
  } catch (const _com_error& e) {
    HRESULT hr = e.Error();
    store([hr](ISpreadSheetBasicAW& h) { h.SetLastErrorW(ComErrorText(hr)); });
    return kResultComFailure;
  } catch (const export_error& e) {
    store([&e](ISpreadSheetBasicAW& h) { h.SetLastErrorA(e.what()); });
    return e.code;
  } catch (const std::exception& e) {
    store([&e](ISpreadSheetBasicAW& h) { h.SetLastErrorA(e.what()); });
    return kResultFailed;
  } catch (...) {
    store([](ISpreadSheetBasicAW& h) { h.SetLastErrorA("unknown error"); });
    return kResultFailed;
  }
}

}  // namespace tblx
