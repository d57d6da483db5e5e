// The progress status shared by the export's two threads: the worker writes
// a text and a position and learns of a cancel through it; the calling
// thread runs the modal progress dialog (resource 129) that shows them.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace tblx {

class IStatus {
 public:
  virtual ~IStatus() = default;
  // Both raise export_error 7 "Canceled by user" once the user stopped.
  virtual void SetText(const std::wstring& text) = 0;
  virtual void SetPosition(int position) = 0;
  virtual bool CheckCancel() = 0;
  // Takes the worker thread's handle, shows the dialog until the worker has
  // ended and answers its exit code (6 when it cannot be read).
  virtual int RunModal(HANDLE thread) = 0;
};

std::unique_ptr<IStatus> MakeStatus(HWND parent, const std::wstring& title);

// Dialog resource and control numbers.
constexpr int kProgressDialogId = 129;
constexpr int kProgressTextId = 201;
constexpr int kProgressBarId = 202;

}  // namespace tblx
