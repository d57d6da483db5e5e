// Status: the cross-thread progress state and the modal progress dialog
// that mirrors it (and the taskbar button from Windows 7 on).
#include "sheet/tasks/status.h"

#include <windows.h>
#include <commctrl.h>
#include <shobjidl.h>

#include <atomic>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/windows_version.h"

namespace tblx {
namespace {

const UINT_PTR kRefreshTimerId = 200;
const UINT kRefreshPeriodMs = 1;  // the dialog polls the worker's state
const DWORD kLockSpinCount = 4000;

class TaskbarProgress {
 public:
  explicit TaskbarProgress(HWND dialog) : top_(dialog) {
    HWND desktop = GetDesktopWindow();
    for (HWND parent = GetParent(top_); parent && parent != desktop; parent = GetParent(top_)) top_ = parent;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&list_))))
      list_ = nullptr;
    if (list_) list_->SetProgressState(top_, TBPF_NORMAL);
  }
  ~TaskbarProgress() {
    if (!list_) return;
    list_->SetProgressState(top_, TBPF_NOPROGRESS);
    list_->Release();
  }
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  void Update(int position) {
    if (list_) list_->SetProgressValue(top_, static_cast<ULONGLONG>(position), 100);
  }

 private:
  HWND top_;
  ITaskbarList3* list_ = nullptr;
};

[[noreturn]] void Canceled() { throw export_error(kResultCanceled, "Canceled by user"); }

class Status : public IStatus {
 public:
  Status(HWND parent, std::wstring title) : parent_(parent), title_(std::move(title)) {
    InitializeCriticalSectionAndSpinCount(&lock_, kLockSpinCount);
  }
  ~Status() override {
    taskbar_.reset();
    if (thread_) CloseHandle(thread_);
    DeleteCriticalSection(&lock_);
  }

  void SetText(const std::wstring& text) override {
    if (cancel_.load()) Canceled();
    EnterCriticalSection(&lock_);
    textChanged_ = text != text_;
    if (textChanged_) text_ = text;
    LeaveCriticalSection(&lock_);
  }

  void SetPosition(int position) override {
    if (cancel_.load()) Canceled();
    EnterCriticalSection(&lock_);
    positionChanged_ = position != position_;
    if (positionChanged_) position_ = position;
    LeaveCriticalSection(&lock_);
  }

  bool CheckCancel() override {
    if (cancel_.load()) Canceled();
    return false;
  }

  int RunModal(HANDLE thread) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool Handle(UINT message, WPARAM wParam);
  void Refresh();

  HWND parent_;
  HWND dialog_ = nullptr;
  HWND textControl_ = nullptr;
  HWND progressControl_ = nullptr;
  UINT_PTR timer_ = 0;
  std::unique_ptr<TaskbarProgress> taskbar_;
  std::wstring title_;
  HANDLE thread_ = nullptr;
  std::wstring text_;
  int position_ = 0;
  std::atomic<bool> cancel_{false};
  CRITICAL_SECTION lock_;
  bool textChanged_ = true;  // the first refresh shows the empty text and 0
  bool positionChanged_ = true;
};

int Status::RunModal(HANDLE thread) {
  if (thread_) CloseHandle(thread_);
  thread_ = thread;
  // The dialog's progress bar is a common control; its class must exist.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  INT_PTR result = DialogBoxParamW(static_cast<HINSTANCE>(ModuleInstance()), MAKEINTRESOURCEW(kProgressDialogId),
                                   parent_, DialogProc, reinterpret_cast<LPARAM>(this));
  if (result == 1) {
    DWORD code = 0;
    if (!GetExitCodeThread(thread_, &code)) return kResultThreadFailed;
    CloseHandle(thread_);
    thread_ = nullptr;
    return static_cast<int>(code);
  }
  // The dialog could not run while the worker may still be working with the
  // exporter, task and this status, all of which the call releases once we
  // raise: stop the worker and wait for it first.
  cancel_.store(true);
  if (thread_) WaitForSingleObject(thread_, INFINITE);
  Canceled();
}

INT_PTR CALLBACK Status::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* status = reinterpret_cast<Status*>(lParam);
    status->dialog_ = dialog;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
  }
  auto* status = reinterpret_cast<Status*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (!status) return FALSE;
  bool handled = false;
  try {
    handled = status->Handle(message, wParam);
  } catch (...) {
    handled = false;
  }
  if (!handled) return FALSE;
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
  return TRUE;
}

bool Status::Handle(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowTextW(dialog_, title_.c_str());
      textControl_ = GetDlgItem(dialog_, kProgressTextId);
      progressControl_ = GetDlgItem(dialog_, kProgressBarId);
      SendMessageW(progressControl_, PBM_SETRANGE32, 0, 100);
      OSVERSIONINFOW version = GetWindowsVersion();
      if (version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 1))
        taskbar_ = std::make_unique<TaskbarProgress>(dialog_);
      timer_ = SetTimer(dialog_, kRefreshTimerId, kRefreshPeriodMs, nullptr);
      return true;
    }
    case WM_TIMER:
      if (wParam != timer_) return false;
      if (!thread_)
        EndDialog(dialog_, 0);
      else if (WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0)
        EndDialog(dialog_, 1);
      else
        Refresh();
      return true;
    case WM_COMMAND:
      if (wParam != IDCANCEL) return false;
      cancel_.store(true);
      return true;
    case WM_DESTROY:
      taskbar_.reset();
      if (timer_) KillTimer(dialog_, timer_);
      timer_ = 0;
      cancel_.store(true);
      return true;
    default:
      return false;
  }
}

void Status::Refresh() {
  EnterCriticalSection(&lock_);
  bool textChanged = textChanged_, positionChanged = positionChanged_;
  textChanged_ = positionChanged_ = false;
  std::wstring text = text_;
  int position = position_;
  LeaveCriticalSection(&lock_);
  if (textChanged && textControl_) SetWindowTextW(textControl_, text.c_str());
  if (positionChanged && progressControl_) {
    SendMessageW(progressControl_, PBM_SETPOS, position, 0);
    if (taskbar_) taskbar_->Update(position);
  }
}

}  // namespace

std::unique_ptr<IStatus> MakeStatus(HWND parent, const std::wstring& title) {
  return std::make_unique<Status>(parent, title);
}

}  // namespace tblx
