// The running program's application object and main window for tests that
// talk to it from outside (other processes, posted messages); message
// boxes are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/main_window.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/res_text.h"

class RunningProgram : public ::testing::Test {
 protected:
  static inline std::vector<std::string> Boxes;
  static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
    Boxes.emplace_back(text ? text : "");
    return IDOK;
  }

  void SetUp() override {
    saved_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    InitLocaleModule();
    LoadLocaleDateFormats();
    ShellSettings = TShellSettings{};
    SetCommandArguments({});
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->MainFrame(), nullptr);
    Boxes.clear();
  }
  void TearDown() override {
    if (app) {
      app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      RunApplication(app, StartOutcome::Started);
    }
    BoxFunction = saved_;
  }

  // Dispatches this thread's messages until done answers true or the limit
  // (milliseconds) passes; done's last answer.
  template <class Done>
  static bool PumpUntil(Done done, DWORD limit = 60000) {
    const DWORD end = GetTickCount() + limit;
    while (!done()) {
      if (int(GetTickCount() - end) > 0) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    return true;
  }

  TMainWindow* Main() { return app->MainFrame(); }
  TAccountingApp* app = nullptr;

 private:
  MessageBoxFunction saved_ = nullptr;
};
