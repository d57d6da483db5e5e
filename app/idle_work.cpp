// The idle work of the application object: the framework's part (toolbar
// state, splash, idle hook), the automatic refresh of shared data, the
// one-second step of the database layer and the ten-second AppFunctions
// idle hook, each with its own deadline on the tick count.
#include "app/accounting_app.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/startup_sequence.h"
#include "app/startup_trace.h"
#include "db/database_services.h"

namespace {

constexpr uint32_t kSecondStepMs = 1000;
constexpr uint32_t kTenSecondStepMs = 10000;
constexpr int32_t kWrapGuard = 0x70000000;

}  // namespace

bool DeadlinePassed(uint32_t now, uint32_t deadline) {
  auto signedNow = int32_t(now);
  auto signedDeadline = int32_t(deadline);
  return signedNow > signedDeadline || (signedDeadline > kWrapGuard && signedNow < 0);
}

void TAccountingApp::OneSecondStep() {
  DbPeriodicStep(this, NextSecondStep);
  NextSecondStep = TickCount() + kSecondStepMs;
}

void TAccountingApp::RefreshNow() {
  if (RefreshBusy) return;
  RefreshBusy = true;
  RefreshSharedData(true);
  NextRefresh = TickCount() + NetworkOptions.RefreshTime;
  RefreshBusy = false;
}

bool TAccountingApp::IdleAction() {
  if (!FirstIdleTraced) {
    FirstIdleTraced = true;
    TraceStartupStep("first idle");
  }
  if (MessageSeen) {
    if (TMainWindow* main = MainFrame()) main->ApplyToolbarRules();
    MessageSeen = false;
  }
  // While the splash waits for its minimum time the loop comes back at
  // once instead of sleeping until the next message; once the splash is
  // gone the after-splash hook runs once.
  if (IsSplashShown()) {
    CloseSplash(false);
    return true;
  }
  if (!SplashHandled) {
    SplashHandled = true;
    AfterSplashHook();
  }
  IdleHook();

  uint32_t now = TickCount();
  if (NetworkOptions.AutoRefresh && DeadlinePassed(now, NextRefresh)) {
    OneSecondStep();
    RefreshNow();
  } else if (DeadlinePassed(now, NextSecondStep)) {
    OneSecondStep();
  }
  if (Running && !TenSecondBusy && DeadlinePassed(TickCount(), NextTenSecondStep)) {
    TenSecondBusy = true;
    ++TenSecondSteps;
    AppHookIdle();
    NextTenSecondStep = TickCount() + kTenSecondStepMs;
    TenSecondBusy = false;
  }
  return false;
}
