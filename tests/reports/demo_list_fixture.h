// A demo list in a top-level host window, and helpers that press keys and
// pump messages the way a user's input would reach the view.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/row_source_view.h"
#include "tests/ui/window_picture.h"

inline void PumpMessages() {
  MSG msg{};
  for (int i = 0; i < 3; ++i)
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
}

// Sends a key to a window with Shift and Ctrl held as asked.
inline void PressKeyIn(HWND window, int key, bool shift = false, bool ctrl = false) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  BYTE saved[256];
  std::copy(state, state + 256, saved);
  state[VK_SHIFT] = shift ? 0x80 : 0;
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(state);
  SendMessageA(window, WM_KEYDOWN, WPARAM(key), 1);
  SetKeyboardState(saved);
}

inline void PressKey(TTableView* view, int key, bool shift = false, bool ctrl = false) {
  PressKeyIn(view->HWnd, key, shift, ctrl);
}

inline void TypeText(TTableView* view, const std::string& ansi) {
  for (char c : ansi) SendMessageA(view->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
}

// Repaints at once so the layout (last visible row, rows per page) is current.
inline void Repaint(TTableView* view) {
  RedrawWindow(view->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpMessages();
}

class DemoList {
 public:
  DemoList(std::unique_ptr<TRowSource> source, uint16_t style, const char* section = "DemoTable",
           int width = 640, int height = 300) {
    static bool localeLoaded = false;
    if (!localeLoaded) {
      LoadLibraryA(LVLOCALE_FILE_NAME);
      InitLocaleModule();
      localeLoaded = true;
    }
    Host = new TWindow(nullptr, "host");
    Host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    Host->X = 10;
    Host->Y = 10;
    Host->W = width;
    Host->H = height;
    EXPECT_TRUE(Host->CreateHandle());
    RECT client{};
    GetClientRect(Host->HWnd, &client);
    View = new TRowSourceView(Host, style, std::move(source), Utf8ToAnsi("Демонстрационный список"), section);
    View->X = 0;
    View->Y = 0;
    View->W = client.right;
    View->H = client.bottom;
    EXPECT_TRUE(View->CreateHandle());
    TableViewReload(View);
    SetForegroundWindow(Host->HWnd);
    SetFocus(View->HWnd);
    Repaint(View);
  }
  ~DemoList() { delete Host; }

  TWindow* Host = nullptr;
  TRowSourceView* View = nullptr;
};

// A source that makes its rows on demand: "row N" in column 0.
class CountingSource : public TRowSource {
 public:
  explicit CountingSource(int rows) : rows_(rows) {}
  int RowCount() override { return rows_; }
  int ColumnCount() override { return 3; }
  std::string HeaderText(int column) override { return "C" + std::to_string(column); }
  int32_t HeaderValue(int) override { return 12; }
  void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) override {
    texts = {"row " + std::to_string(row), std::to_string(row * 2), "x"};
    values = {0, tcRight, 0};
  }

 private:
  int rows_;
};
