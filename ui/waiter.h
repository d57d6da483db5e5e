// The waiter of long operations: the wait cursor, registration with the
// main window, and (unless told otherwise) the abort window, a strip at the
// bottom of the main window with the operation's caption, a percentage bar
// and an optional stop button.
//
//   TWaiter* waiter = ShowWaiter(total, textId, 2 | wfStopButton);
//   for (int i = 0; i < total; ++i) {
//     if (!WaiterStep(waiter, i)) break;  // the user stopped it
//     ...
//   }
//   DisposeObject(waiter);
//
// Waiters nest: one whose level is not above the running one's is not made
// (nil), and WaiterStep on nil answers true, so inner operations of a long
// operation stay silent.
#pragma once

#include <cstdint>
#include <string>

#include "core/root_object.h"
#include "core/short_str.h"
#include "ui/controls.h"

// Flags: bits 0-3 the level (1 to 15), and:
inline constexpr uint16_t wfLevelMask = 0x000F;
inline constexpr uint16_t wfNoPercent = 0x2000;    // no bar
inline constexpr uint16_t wfNoAbortWindow = 0x4000;  // cursor and registration only
inline constexpr uint16_t wfStopButton = 0x8000;   // stop button; growth polls at once

// The question asked before stopping (after the caption and a line break).
inline constexpr uint16_t kTextAskStop = 12052;
// Id of the stop button in the abort window.
inline constexpr int32_t kStopButtonId = 1001;
// Polls happen at most this often unless the percentage grows with a stop
// button shown.
inline constexpr uint32_t kWaiterPollInterval = 500;
// Caption with its "..." at most.
inline constexpr int kAbortTextLimit = 63;

// -1 when no waiter runs; else the level of the innermost one.
extern int32_t WaiterLevel;

// What the waiter needs of the main window, which lives in the application
// shell: its tracker slot (answers the object registered before) and the
// height of its status bar. Unset, the waiter keeps the slot itself and
// takes 16 pixels.
struct WaiterMainWindowServices {
  TRootObject* (*SetTracker)(TRootObject* tracker) = nullptr;
  int (*StatusBarHeight)() = nullptr;
};
extern WaiterMainWindowServices WaiterMainWindow;

class TAbortWindow;

class TWaiter : public TRootObject {
 public:
  // Nil when the level is not above WaiterLevel, when there is no main
  // window or when the wait cursor cannot be loaded.
  static TWaiter* Create(int32_t total, const ShortStr& caption, uint16_t flags);
  ~TWaiter() noexcept(false) override;

  int32_t MaxPercent = 0;
  HCURSOR PrevCursor = nullptr;
  HCURSOR WaitCursor = nullptr;
  HWND MainHandle = nullptr;
  HWND ClientHandle = nullptr;
  HWND ActiveWindow = nullptr;
  TWaiter* Outer = nullptr;
  TWaiter* Inner = nullptr;
  TAbortWindow* AbortWindow = nullptr;  // owned
  uint32_t NextPollTick = 0;
  int32_t Total = 1;
  int32_t SavedLevel = -1;
  uint16_t Flags = 0;
  bool Active = true;

  // False when the operation must stop.
  bool Step(int32_t done);
  bool SetText(const ShortStr& text);
  bool Poll();
  void Relayout();
  void RestoreWaitCursor();
  void Repaint();

 private:
  TWaiter() = default;
};

// The caption is the text with that id.
TWaiter* ShowWaiter(int32_t total, uint16_t textId, uint16_t flags);
// True for a nil waiter.
bool WaiterStep(TWaiter* waiter, int32_t done);

// A waiter shown for the length of a block (or until End).
class TWaiterHold {
 public:
  TWaiterHold(int32_t total, uint16_t textId, uint16_t flags) : Waiter(ShowWaiter(total, textId, flags)) {}
  ~TWaiterHold() { End(); }
  TWaiterHold(const TWaiterHold&) = delete;
  TWaiterHold& operator=(const TWaiterHold&) = delete;
  // False when the user asked to stop.
  bool Step(int32_t done) { return WaiterStep(Waiter, done); }
  void End() { DisposeObject(Waiter); }

 private:
  TWaiter* Waiter;
};

class TAbortWindow : public TWindow {
 public:
  TAbortWindow(TWindowBase* mainWindow, const ShortStr& caption, bool hasBar, bool hasStop);
  ~TAbortWindow() override;

  TControl* StopButton = nullptr;  // a child
  HFONT TextFont = nullptr;
  HBRUSH BarBrush = nullptr;
  RECT BarRect{};
  int32_t ButtonX = 0, ButtonY = 0;
  int32_t FillRight = 0;
  int32_t Percent = 0;
  std::string Text;
  bool HasBar = false;
  bool HasStop = false;
  bool Stopped = false;

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  bool Dispatch(TMessage& msg) override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;

  // Answer the inverse of Stopped.
  bool SetPercent(int32_t percent);
  bool SetText(const ShortStr& text);
  void Layout(bool repaint);
  void AskStop();
  // Takes Esc and clicks on the stop button; true when it took the message.
  bool FilterMessage(const MSG& msg);
  // Empties the queue (also with no window: a nil object); false when a
  // quit message arrived.
  static bool Poll(TAbortWindow* window);
};
