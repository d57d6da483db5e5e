// LVCALC32.EXE: a one-line calculator window. At start it asks its partner
// (/p=) with LVWM_ASK; the caption names the partner and shows the
// answer's high word when one comes ("LVCALC32 p=1234 [33]"). Enter computes the line; with /r= the result is
// written into that window, LVWM_CALCCLOSED is sent to it and the program
// ends. Closing without a result sends LVWM_CALCCLOSED as well.
#include <windows.h>

#include <cstdio>
#include <string>

#include "outside/lvcalc32/calc_arithmetic.h"
#include "outside/lvcalc32/calc_switches.h"

namespace {

constexpr const char* kClassName = "LvCalc32";
constexpr const char* kTitle = "LVCALC32";
constexpr UINT kSendTimeoutMs = 5000;

UINT AskMessage, AnswerMessage, StartedMessage, ClosedMessage;
lvcalc::Switches Options;
HWND Frame, Edit;
// The edit control's own window procedure, which EditHook passes on to.
WNDPROC EditProc;
bool ClosedSent = false;
std::string BaseTitle = kTitle;

// The decimal number is signed, so widening it to a 64-bit pointer extends the sign, as Windows
// expects for 32-bit handle values.
HWND HandleOf(int32_t value) { return reinterpret_cast<HWND>(intptr_t(value)); }

// Tells the result window at most once that the calculator is closing, whichever way it ends.
// Without /r= or with a window already gone it does nothing.
void SendClosed() {
  if (ClosedSent || !Options.HasResultWindow || !IsWindow(HandleOf(Options.ResultWindow))) return;
  // Set before sending, because this thread can handle messages sent to it while it waits for the
  // reply.
  ClosedSent = true;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(HandleOf(Options.ResultWindow), ClosedMessage, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored);
}

void Compute() {
  char text[256] = {};
  GetWindowTextA(Edit, text, sizeof text);
  std::string result;
  if (!lvcalc::EvaluateArithmetic(text, result)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  SetWindowTextA(Edit, result.c_str());
  // Without /r= the result stays in the line and the calculator remains open for the next
  // expression.
  if (!Options.HasResultWindow) return;
  HWND target = HandleOf(Options.ResultWindow);
  if (IsWindow(target)) {
    DWORD_PTR ignored = 0;
    // Windows copies the string of WM_SETTEXT into the other process, so a plain pointer works
    // here. The timeout keeps a hung window from blocking the calculator.
    SendMessageTimeoutA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(result.c_str()), SMTO_ABORTIFHUNG,
                        kSendTimeoutMs, &ignored);
  }
  // The result goes first, so the receiver already has it when the closing message arrives.
  // DestroyWindow does not raise WM_CLOSE, hence the call here.
  SendClosed();
  DestroyWindow(Frame);
}

LRESULT CALLBACK EditHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    Compute();
    return 0;
  }
  if (message == WM_CHAR && (wParam == '\r' || wParam == '\n')) {
    Compute();
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
    // Posted, so that the windows are destroyed after this procedure has returned.
    PostMessageA(Frame, WM_CLOSE, 0, 0);
    return 0;
  }
  return CallWindowProcA(EditProc, window, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered message numbers are known only at run time and cannot be case labels. The test for
  // 0 keeps a failed registration from matching WM_NULL.
  if (AnswerMessage && message == AnswerMessage) {
    char title[64] = {};
    // An lParam of 0x00330000 has the high word 0x33 and shows as "[33]". BaseTitle is used rather
    // than the current caption, so a second answer replaces the first.
    std::snprintf(title, sizeof title, "%s [%X]", BaseTitle.c_str(), unsigned(HIWORD(lParam)));
    SetWindowTextA(window, title);
    return 0;
  }
  switch (message) {
    case WM_SETFOCUS: SetFocus(Edit); return 0;
    case WM_CLOSE:
      SendClosed();
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The line after the program's own name.
std::string Arguments() {
  // A quoted program path may contain blanks, so it ends at the closing quote, an unquoted one at
  // the first blank. From "C:\a b\LVCALC32.EXE" /r=5 the rest is " /r=5"; ParseSwitches skips the
  // leading blank.
  std::string line = GetCommandLineA();
  size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    at = line.find('"', 1);
    at = at == std::string::npos ? line.size() : at + 1;
  } else {
    at = line.find(' ');
    if (at == std::string::npos) at = line.size();
  }
  return line.substr(at);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  // Windows gives every program that registers the same name the same number. This is done before
  // the frame exists, as FrameProc compares with AnswerMessage.
  AskMessage = RegisterWindowMessageA("LVWM_ASK");
  AnswerMessage = RegisterWindowMessageA("LVWM_ANSWER");
  StartedMessage = RegisterWindowMessageA("LVWM_CALCSTARTED");
  ClosedMessage = RegisterWindowMessageA("LVWM_CALCCLOSED");
  Options = lvcalc::ParseSwitches(Arguments());
  if (Options.HasPartner) BaseTitle += " p=" + std::to_string(Options.Partner);

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = FrameProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassA(&windowClass)) return 1;
  Frame = CreateWindowA(kClassName, BaseTitle.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                        260, 80, nullptr, nullptr, instance, nullptr);
  if (!Frame) return 1;
  Edit = CreateWindowA("EDIT", Options.InitialText.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 8, 8,
                       236, 24, Frame, nullptr, instance, nullptr);
  if (!Edit) return 1;
  // The returned old procedure must be kept, since EditHook hands it all keys it does not take
  // itself.
  EditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(Edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditHook)));
  // Selects the initial text, so that typing replaces it.
  SendMessageA(Edit, EM_SETSEL, 0, -1);
  ShowWindow(Frame, show);
  SetFocus(Edit);
  // The partner gets the frame's handle to answer to. The question is posted, so a partner that is
  // slow or never answers does not hold up the calculator.
  if (Options.HasPartner && IsWindow(HandleOf(Options.Partner)))
    PostMessageA(HandleOf(Options.Partner), AskMessage, reinterpret_cast<WPARAM>(Frame), 0);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
