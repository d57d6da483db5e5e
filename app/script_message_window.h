// The script message window: the program-wide list of compile errors,
// run-time errors and notes (window kind 84, settings section "ErrorWin").
// It is made by the first message that arrives while the main window
// exists, shows the message, its position and its time, opens the source a
// message names (Enter), clears the list and opens the log the messages
// went to. Its hooks are filled at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reports/report_window.h"

class TExtActionMenu;
class TScriptMessage;
class TTableWindow;

inline constexpr std::uint16_t kMessageWindowKind = 84;
inline constexpr std::uint16_t cmClearMessages = 13615, cmOpenMessageLog = 13616;

class TErrorWindow : public TReportWindow {
 public:
  explicit TErrorWindow(TWindowBase* parent);
  ~TErrorWindow() override;

  const char* SettingsSection() override;
  TStringValueNode* RowItems(int row) override;
  ShortStr GetTitle() override;
  int RowCount() override;
  uint16_t RowLineRange() override;
  std::vector<std::string> StatusItems() override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;
  void OnSetFocus(TMessage& msg) override;
  void OnKillFocus(TMessage& msg) override;
  void OnDestroy(TMessage& msg) override;

  // The Edit-menu set while the window is active (nil otherwise or without
  // an Edit popup).
  TExtActionMenu* MenuSet() const { return menu_.get(); }

 private:
  std::unique_ptr<TExtActionMenu> menu_;
};

// The window's view, found without activating it; nil when there is none.
TErrorWindow* FindMessageWindow();
// Finds the window (restored and activated when asked) or, while the main
// window exists, makes and opens it; nil when there is none.
TErrorWindow* OpenMessageWindow(bool activate);
// Opens the editor that suits the file a message names, at its position.
void ShowMessageSource(const TScriptMessage* message);
// Fills the message window hooks of the script language.
void BindScriptMessageWindow();
