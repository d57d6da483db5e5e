// TMainWindow: the program's MDI frame window of class "Ledvik8NetMain",
// the class by which a second start finds a running copy. It holds the MDI
// client with the document windows, routes every command first to the
// focused document window and then to the application's dispatcher, passes
// program notifications to every document window, runs its timers, takes
// link commands by WM_COPYDATA, forwards the mouse wheel, keeps the help
// mode and stops the program when the Windows session ends.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/day_number.h"
#include "ui/doc_window.h"
#include "ui/mdi_windows.h"

class TAccountingApp;
class TLinkServer;
class TToolbar;

inline constexpr const char* kMainWindowClass = "Ledvik8NetMain";

// The main window's timers.
inline constexpr UINT_PTR kTimerDayChange = 177;  // every 10 s
inline constexpr UINT_PTR kTimerSecond = 178;     // every 1 s
inline constexpr UINT_PTR kTimerBackup = 179;     // every 10 min
// Commands of the help system the main window answers itself.
inline constexpr uint16_t kCmHelpForWindow = 901;
inline constexpr uint16_t kCmHelpContents = 902;
inline constexpr uint16_t kCmHelpOfKind = 903;
inline constexpr uint16_t kCmHelpMode = 904;
// Program notification that only repaints the status bar, and the font
// notification after which the window is laid out again.
inline constexpr uint16_t kNotifyStatusBar = 45010;
inline constexpr uint16_t kNotifyFontsChanged = 45004;
// The question of a new calendar day.
inline constexpr uint16_t kTextMoveWorkingDate = 15206;
// Height kept for the status bar until it exists.
inline constexpr int kStatusBarHeight = 16;

class TMainWindow : public TMdiFrameWindow {
 public:
  TMainWindow(TAccountingApp* app, const char* title);
  ~TMainWindow() override;

  // One hint of a command: its text and help topic.
  struct THint {
    uint16_t Command = 0;
    uint16_t TextId = 0;
    int16_t HelpId = 0;
  };
  // Enable-rule flags: the command has a toolbar button; the main window
  // itself answers whether it is enabled.
  static constexpr uint8_t kRuleToolbar = 0x01;
  static constexpr uint8_t kRuleMainWindow = 0x02;
  struct TEnableRule {
    uint16_t Command = 0;
    uint8_t Flags = 0;
  };

  TAccountingApp* App = nullptr;
  HMENU MenuHandle = nullptr;
  TToolbar* Toolbar = nullptr;  // owned
  HWND StatusBar = nullptr;
  int32_t WindowMenuIndex = -1;
  std::vector<THint> HintList;  // sorted by command
  std::vector<TEnableRule> EnableRules;
  std::set<uint16_t> DisabledCommands;
  uint16_t ToolbarStyle = 0;
  bool Asking = false;
  DayNumber LastDay = 0;
  UINT WheelMessage = 0;
  uint16_t SelectedCommand = 0;
  // The active tracker (a waiter or a drag tracker) or nil; not owned.
  TRootObject* Tracker = nullptr;
  HCURSOR HelpCursor = nullptr;
  HCURSOR SavedCursor = nullptr;
  bool HelpMode = false;
  // The DDE server; owned, made at set-up and gone before the window.
  TLinkServer* Link = nullptr;

  // ---- framework operations ----
  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  bool Dispatch(TMessage& msg) override;
  void OnCommand(TMessage& msg) override;
  void OnDestroy(TMessage& msg) override;
  void OnQueryEndSession(TMessage& msg) override;
  void OnSize(TMessage& msg) override;
  void OnLButtonDown(TMessage& msg) override;
  void OnNotify(TMessage& msg) override;
  bool WantsDroppedFiles() override;
  bool FileDropped(const std::string& name) override;

  // ---- own operations ----
  virtual void OnAppCommand(TMessage& msg);
  virtual void OnHintQuery(TMessage& msg);
  virtual void OnTimer(TMessage& msg);
  virtual void OnCopyData(TMessage& msg);
  virtual void OnEndSession(TMessage& msg);
  virtual void OnInitMenuPopup(TMessage& msg);
  virtual void OnMenuSelect(TMessage& msg);
  virtual void OnSetCursor(TMessage& msg);
  virtual void ForwardWheel(TMessage& msg);
  // The outside calculator's question (LVWM_ASK): posts LVWM_ANSWER with
  // the bits 0x33 in the high word to the asking window.
  virtual void AnswerCalcQuestion(TMessage& msg);

  // The focused window when it lies inside the main window (a document
  // window that wants commands answers for its controls); nil otherwise.
  HWND FocusedDocWindow();
  // The focused document window, or the main window itself.
  HWND CommandTarget();
  // Places the MDI client between the toolbar and the status bar; false
  // when there was nothing to lay out.
  bool Layout(int sizeKind, int width, int height);
  void RepaintStatusBar();
  // Switches the visual styles of controls on or off for the process and
  // redraws the main window with all its children.
  void SetControlsThemed(bool on);
  // Installs the active tracker and answers the one installed before;
  // removing it updates the status bar.
  TRootObject* SetTracker(TRootObject* tracker);
  void SendCommandToAllChildren();
  bool AnyChildEnables();
  void DisableCommand(uint16_t command);
  // The toolbar applies its enable rules (joins with the toolbar).
  void ApplyToolbarRules();
  // Finds the popup of the window commands (24335-24339) in the menu bar
  // and hands it to the MDI client, which lists the open documents there;
  // called whenever the menu bar is built or rebuilt.
  void AttachWindowMenu();
  // The help id of a command from the hint list, 0 when none.
  int16_t CommandHelpId(uint16_t command);
  // Sends a command to every child window of the MDI client.
  void BroadcastCommand(uint16_t command, LPARAM lParam);
  // Asks for the action to run once every document window has been closed;
  // the main window does both after the message being handled (which may
  // come from one of those windows).
  static void CloseDocumentsThen(void (*action)());

 private:
  void SetupWindow();
  void BuildMenuBar();
  void EndHelpMode();
  void DayChangeTick();
  void HelpLookup(int kind, HWND window);
  bool RunCommandOnFocused(TMessage& msg, uint16_t command);
  // The documents are closed whether they all agree or not, and the
  // action runs.
  void RunAfterDocumentsClosed();
};
