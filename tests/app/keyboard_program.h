// The running program driven from the keyboard in tests: keys and clicks
// go in as the user's input (SendInput), one step at a time, from a timer that runs
// inside whichever modal loop is current; and the program started on a copy
// of the test data, for tests that change it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/main_window.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "core/message_box.h"
#include "menu_test_support.h"
#include "test_data_folder.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog_utils.h"

namespace keyboard_test {

inline std::wstring Wide(const char* utf8) {
  wchar_t wide[512] = {};
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 512);
  return wide;
}

inline void SendKey(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

// A key, with Ctrl held when asked.
inline void Press(WORD key, bool ctrl = false) {
  if (ctrl) SendKey(VK_CONTROL, false);
  SendKey(key, false);
  SendKey(key, true);
  if (ctrl) SendKey(VK_CONTROL, true);
}

// Characters as the keyboard gives them, whatever its layout.
inline void Type(const char* utf8) {
  for (wchar_t ch : Wide(utf8)) {
    INPUT input[2]{};
    for (int i = 0; i < 2; ++i) {
      input[i].type = INPUT_KEYBOARD;
      input[i].ki.wScan = ch;
      input[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, input, sizeof input[0]);
  }
}

// A click at a point of the window's client area, as the mouse gives it.
inline void ClickAt(HWND window, POINT point, bool right = false) {
  ClientToScreen(window, &point);
  SetCursorPos(point.x, point.y);
  INPUT clicks[2]{};
  for (int i = 0; i < 2; ++i) {
    clicks[i].type = INPUT_MOUSE;
    clicks[i].mi.dwFlags = right ? (i ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN)
                                 : (i ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN);
  }
  SendInput(2, clicks, sizeof clicks[0]);
}

// A picture of the window (the main window with its children) into the
// folder LV_SCREENSHOT_DIR names, when it names one.
inline void SavePictureIfAsked(HWND window, const char* name) {
  const char* folder = std::getenv("LV_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  SaveWindowPicture(window, std::string(folder) + "\\" + name);
}

// A menu is open (a popup tracked by the mouse or the keyboard).
inline bool MenuOpen() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
}

inline bool InputWaiting() { return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) != 0; }

inline bool FocusIn(HWND window) {
  HWND focus = GetFocus();
  return window && focus && (focus == window || IsChild(window, focus));
}

// Steps of a user at the keyboard: each waits for its condition (and for
// the input before it to be taken), then acts. A step that waits too long
// ends the script and closes the dialogs it left open.
class Typist {
 public:
  struct Step {
    std::string What;
    std::function<bool()> Ready;
    std::function<void()> Act;
  };
  Typist() { current_ = this; }
  ~Typist() {
    Stop();
    current_ = nullptr;
  }
  void Then(std::string what, std::function<bool()> ready, std::function<void()> act = {}) {
    steps_.push_back({std::move(what), std::move(ready), std::move(act)});
  }
  void Do(std::string what, std::function<void()> act) { Then(std::move(what), {}, std::move(act)); }
  void Start() {
    since_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 30, &Tick);
  }
  bool Done() const { return steps_.empty(); }
  void Stop() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
  }
  std::string Stuck;
  std::string Seen;  // what the waiting step saw last, told when it is stuck

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) current_->Next();
  }
  void Next() {
    if (busy_ || steps_.empty() || InputWaiting()) return;
    busy_ = true;
    Step& step = steps_.front();
    if (!step.Ready || step.Ready()) {
      std::function<void()> act = std::move(step.Act);
      steps_.pop_front();
      since_ = GetTickCount();
      if (act) act();
    } else if (GetTickCount() - since_ > kLimitMs) {
      Stuck = step.What;
      steps_.clear();
      // The modal windows left open are closed, innermost first.
      for (HWND active = GetActiveWindow(); active && active != MainWindowHandle(); active = GetParent(active))
        PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
    }
    busy_ = false;
  }
  static constexpr DWORD kLimitMs = 60000;
  static inline Typist* current_ = nullptr;
  std::deque<Step> steps_;
  UINT_PTR timer_ = 0;
  DWORD since_ = 0;
  bool busy_ = false;
};

inline int WINAPI AnswerOk(HWND, LPCSTR text, LPCSTR, UINT) {
  menu_test::Boxes.emplace_back(text ? text : "");
  return IDOK;
}

// The program started in this process on a copy of the test data (the
// folder's name given by the derived fixture), closed quietly afterwards.
class KeyboardProgram : public ::testing::Test {
 protected:
  virtual const char* FolderName() const = 0;
  void SetUp() override {
    savedBox_ = BoxFunction;
    BoxFunction = &AnswerOk;
    menu_test::Boxes.clear();
    test_data::AnswerLogInsWithTheDefaultUser();
    ShellSettings = TShellSettings{};
    folder_ = test_data::CopyDefaultFolder(FolderName());
    SetCommandArguments({"/DB:" + folder_});
    StartOutcome outcome;
    app_ = TAccountingApp::Create(outcome);
    ASSERT_NE(app_, nullptr);
    ASSERT_FALSE(app_->StartFailed);
    SetForegroundWindow(MainWindowHandle());
  }
  void TearDown() override {
    if (app_) {
      app_->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      RunApplication(app_, StartOutcome::Started);
    }
    SetCommandArguments({});
    BoxFunction = savedBox_;
    test_data::RemoveFolder(folder_);
  }
  // Runs the script to its end in a loop like the program's own: the
  // program's filter, and its idle work (the toolbar's states) between.
  void Run(Typist& typist) {
    typist.Start();
    const DWORD end = GetTickCount() + 300000;
    while (!typist.Done() && int(GetTickCount() - end) < 0) {
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!app_->FilterMessage(msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      } else if (!app_->IdleAction()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      }
    }
    EXPECT_EQ(typist.Stuck, "") << "seen: " << typist.Seen << "; boxes: " << Boxes();
    typist.Stop();
  }
  std::string Boxes() const {
    std::string all;
    for (const std::string& box : menu_test::Boxes) all += "[" + box + "] ";
    return all;
  }
  static TWindowBase* Window(uint16_t kind) { return FindMdiChildByKind(kind, false); }

  TAccountingApp* app_ = nullptr;
  std::string folder_;
  MessageBoxFunction savedBox_ = nullptr;
};

}  // namespace keyboard_test
