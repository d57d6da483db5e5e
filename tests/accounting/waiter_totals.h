// A main window for the waiters of one test: while it lives, every waiter
// that registers with the main window adds its total to Totals. Left tells
// whether a waiter is still registered.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/application_base.h"
#include "ui/waiter.h"

class TWaiterTotals {
 public:
  TWaiterTotals() {
    app_ = new TApplicationBase("waiters");
    auto* main = new TWindow(nullptr, "main");
    main->Style = WS_OVERLAPPEDWINDOW;
    main->W = 300;
    main->H = 200;
    Ready = main->CreateHandle();
    app_->MainWindow = main;
    Totals().clear();
    Tracker() = nullptr;
    WaiterMainWindow.SetTracker = [](TRootObject* next) {
      if (auto* waiter = dynamic_cast<TWaiter*>(next)) Totals().push_back(waiter->Total);
      return std::exchange(Tracker(), next);
    };
  }
  ~TWaiterTotals() {
    WaiterMainWindow = WaiterMainWindowServices{};
    DisposeObject(app_);
  }
  TWaiterTotals(const TWaiterTotals&) = delete;
  TWaiterTotals& operator=(const TWaiterTotals&) = delete;

  static std::vector<int32_t>& Totals() {
    static std::vector<int32_t> totals;
    return totals;
  }
  // No waiter is registered any more.
  static bool NoneLeft() { return Tracker() == nullptr && WaiterLevel == -1; }

  bool Ready = false;

 private:
  static TRootObject*& Tracker() {
    static TRootObject* tracker = nullptr;
    return tracker;
  }
  TApplicationBase* app_ = nullptr;
};
