// The common window procedure behind every thunk and the class procedure
// that binds a new handle to its object. No C++ exception may leave either:
// Windows' own frames lie between them and the message loop.
#include "ui/window_procedures.h"

#include <exception>

#include "core/root_object.h"
#include "ui/fpu_faults.h"
#include "ui/window_base.h"

TWindowBase* CreatingWindow = nullptr;

namespace {

void DefaultHandlerFailure(TWindowBase*, UINT, const char* what) {
  OutputDebugStringA("lvmain: a message handler failed: ");
  OutputDebugStringA(what ? what : "unknown exception");
  OutputDebugStringA("\n");
  MessageBeep(MB_ICONHAND);
}

}  // namespace

HandlerFailureHook OnHandlerFailure = &DefaultHandlerFailure;

LRESULT __fastcall ThunkWindowProc(TWindowBase** dataWord, void*, HWND hwnd, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
  TWindowBase* object = *dataWord;
  object->HWnd = hwnd;
  TMessage msg{hwnd, message, wParam, lParam, 0};
  try {
    object->DispatchOrDefault(msg);
  } catch (const ESilentAbort&) {
    // Ends the operation without a word.
  } catch (const std::exception& error) {
    if (OnHandlerFailure) OnHandlerFailure(nullptr, message, error.what());
  } catch (...) {
    if (OnHandlerFailure) OnHandlerFailure(nullptr, message, nullptr);
  }
  // A floating-point fault of the handler is told now, like a failure.
  ReportPendingFpuFault();
  // The object may be gone by now; only the stack record is read.
  return msg.Result;
}

LRESULT CALLBACK InitialWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowBase* object = CreatingWindow;
  if (!object || !object->Thunk) return DefWindowProcA(hwnd, message, wParam, lParam);
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->Thunk));
  if ((GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) && GetWindowLongA(hwnd, GWL_ID) == 0)
    SetWindowLongA(hwnd, GWL_ID, LONG(reinterpret_cast<uintptr_t>(hwnd)));
  AttachWindowObject(hwnd, object);
  CreatingWindow = nullptr;
  return CallWindowProcA(object->Thunk, hwnd, message, wParam, lParam);
}
