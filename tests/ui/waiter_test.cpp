// The waiter: nesting by level, the strip at the bottom of the main window,
// the percentage that only grows, the stop question on Esc, a quit message
// met while polling, and the form without an abort window.
#include <gtest/gtest.h>

#include "dialog_fixtures.h"
#include "outside/lvlocale/lvlocale.h"
#include "core/res_text.h"
#include "ui/application_base.h"
#include "ui/waiter.h"
#include "ui/window.h"

namespace {

// Gives each test an application object with a real, visible 600 by 400 main window, which the
// waiter lays its strip into. A test has to dispose every waiter it makes: TearDown expects
// WaiterLevel to be back at -1, the value it has while no waiter is registered.
class Waiters : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
    app = new TApplicationBase("waiter");
    auto* main = new TWindow(nullptr, "main");
    main->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    main->X = main->Y = 0;
    main->W = 600;
    main->H = 400;
    ASSERT_TRUE(main->CreateHandle());
    app->MainWindow = main;
    Drain();
  }
  void TearDown() override {
    EXPECT_EQ(WaiterLevel, -1);
    DisposeObject(app);
    Drain();
  }
  // The tests share one thread and so one message queue. WM_QUIT is taken out but not dispatched,
  // so a quit left by one test can't stop the polling of the next.
  static void Drain() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
  HWND Main() { return app->MainWindow->HWnd; }
  TApplicationBase* app = nullptr;
};

TEST_F(Waiters, InnerWaiterOfTheSameLevelIsNotMadeAndAHigherOneNests) {
  TWaiter* outer = TWaiter::Create(10, "outer", 2);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(WaiterLevel, 2);
  TWaiter* same = TWaiter::Create(10, "same", 2);
  EXPECT_EQ(same, nullptr);
  // A refused waiter is a null pointer, and WaiterStep answers true for it, so a caller may go on
  // stepping without a check.
  EXPECT_TRUE(WaiterStep(same, 5));
  TWaiter* inner = TWaiter::Create(10, "inner", 3);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Outer, outer);
  EXPECT_EQ(outer->Inner, inner);
  EXPECT_EQ(WaiterLevel, 3);
  // Step 4 of 10 is 40 percent. It arrives while the inner waiter is the registered one, and
  // MaxPercent must still hold 40 after that one has gone.
  EXPECT_TRUE(WaiterStep(outer, 4));
  DisposeObject(inner);
  // The outer one keeps its state and is registered again.
  EXPECT_EQ(WaiterLevel, 2);
  EXPECT_EQ(outer->Inner, nullptr);
  EXPECT_EQ(outer->MaxPercent, 40);
  ASSERT_NE(outer->AbortWindow, nullptr);
  EXPECT_TRUE(IsWindow(outer->AbortWindow->HWnd));
  EXPECT_TRUE(WaiterStep(outer, 5));
  EXPECT_EQ(outer->AbortWindow->Percent, 50);
  DisposeObject(outer);
}

TEST_F(Waiters, StripLiesAtTheBottomOfTheMainWindowAndThePercentOnlyGrows) {
  TWaiter* waiter = TWaiter::Create(0, "strip", 1);
  ASSERT_NE(waiter, nullptr);
  HWND strip = waiter->AbortWindow->HWnd;
  char cls[32] = {};
  GetClassNameA(strip, cls, sizeof cls);
  EXPECT_STREQ(cls, "LvAbortWin");
  EXPECT_EQ(GetParent(strip), Main());
  RECT client{}, placed{};
  GetClientRect(Main(), &client);
  GetWindowRect(strip, &placed);
  // The two corners of the rectangle go from screen to client coordinates of the main window.
  // Without this, placed.bottom could not be compared with client.bottom.
  MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.bottom, client.bottom);
  EXPECT_EQ(placed.bottom - placed.top, 16);
  EXPECT_EQ(placed.right - placed.left, client.right);
  // Total 0 counts as 1.
  EXPECT_TRUE(waiter->Step(0));
  EXPECT_EQ(waiter->MaxPercent, 0);
  EXPECT_TRUE(waiter->Step(1));
  EXPECT_EQ(waiter->MaxPercent, 100);
  DisposeObject(waiter);

  waiter = TWaiter::Create(10, "grows", 1);
  waiter->Step(5);
  // Step 3 would be 30 percent, below the 50 already shown, so the display stays at 50.
  waiter->Step(3);
  EXPECT_EQ(waiter->AbortWindow->Percent, 50);
  // 40 of 10 would be 400 percent; the value is held at 100.
  waiter->Step(40);
  EXPECT_EQ(waiter->AbortWindow->Percent, 100);
  EXPECT_TRUE(waiter->SetText("next"));
  EXPECT_EQ(waiter->AbortWindow->Text, "next...");
  DisposeObject(waiter);
}

TEST_F(Waiters, EscapeAsksAndYesStopsAtTheNextGrowth) {
  TWaiter* waiter = TWaiter::Create(100, Cp1251("Расчёт"), 1 | wfStopButton);
  ASSERT_NE(waiter, nullptr);
  ASSERT_NE(waiter->AbortWindow->StopButton, nullptr);
  {
    BoxAnswers no(IDNO);
    // Esc is posted to the main window and not to the strip. It waits in the queue until a step
    // that raises the percentage polls for messages.
    PostMessageA(Main(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(waiter->Step(10));  // the growth polls at once
    ASSERT_EQ(BoxAnswers::Texts.size(), 1u);
    // The question opens with the waiter's own text: six letters, one byte each in code page 1251,
    // then the carriage return, which makes 7.
    EXPECT_EQ(BoxAnswers::Texts[0].substr(0, 7), Cp1251("Расчёт") + "\r");
    EXPECT_NE(BoxAnswers::Texts[0].find(LoadResString(kTextAskStop).Str()), std::string::npos);
    EXPECT_TRUE(waiter->Step(20));
  }
  {
    BoxAnswers yes(IDYES);
    PostMessageA(Main(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(waiter->Step(30));  // asked and answered during this step
    EXPECT_TRUE(waiter->AbortWindow->Stopped);
    EXPECT_TRUE(waiter->Step(30));   // no growth: nothing seen yet
    EXPECT_FALSE(waiter->Step(31));  // the next growth stops
    // Still one box: the step that stops acts on the earlier answer and doesn't ask again.
    EXPECT_EQ(BoxAnswers::Texts.size(), 1u);
  }
  DisposeObject(waiter);
}

TEST_F(Waiters, QuitMessageWhilePollingIsPostedAgainAndStops) {
  TWaiter* waiter = TWaiter::Create(10, "quit", 1 | wfStopButton);
  ASSERT_NE(waiter, nullptr);
  PostQuitMessage(3);
  EXPECT_FALSE(waiter->Step(5));
  MSG msg{};
  // Polling has to take WM_QUIT out of the queue to see it. It must be there again with exit code
  // 3, or the program's outer message loop would never learn of the quit.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  DisposeObject(waiter);
}

TEST_F(Waiters, WithoutAbortWindowNothingIsShownAndPollingNeverStops) {
  TWaiter* waiter = TWaiter::Create(10, "silent", 1 | wfNoAbortWindow | wfStopButton);
  ASSERT_NE(waiter, nullptr);
  EXPECT_EQ(waiter->AbortWindow, nullptr);
  // The quit stays in the queue during the calls below. They all answer true, even though
  // wfStopButton is set as well.
  PostQuitMessage(0);
  EXPECT_TRUE(waiter->Poll());
  EXPECT_TRUE(waiter->Step(10));
  EXPECT_TRUE(waiter->SetText("x"));
  DisposeObject(waiter);
  MSG msg{};
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // untouched
}

TEST_F(Waiters, NoMainWindowNoWaiter) {
  TWindowBase* main = app->MainWindow;
  app->MainWindow = nullptr;
  EXPECT_EQ(ShowWaiter(10, kTextAskStop, 1), nullptr);
  EXPECT_EQ(WaiterLevel, -1);
  // With the main window back, the same call that gave null now makes a waiter, so the missing
  // window was the only cause.
  app->MainWindow = main;
  TWaiter* waiter = ShowWaiter(10, kTextAskStop, 1);
  ASSERT_NE(waiter, nullptr);
  // At most 60 bytes of the resource text are kept before the dots; a shorter text stays whole.
  EXPECT_EQ(waiter->AbortWindow->Text, LoadResString(kTextAskStop).Str().substr(0, 60) + "...");
  DisposeObject(waiter);
}

}  // namespace
