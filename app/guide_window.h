// The guide window: an MDI document window (kind 85) around the plug-in's
// guide control, which shows the guide's pages, hands "lv:" links back to
// the program as link commands and reports each page's title for the
// caption.
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "ui/doc_window.h"

inline constexpr uint16_t kGuideWindowKind = 85;

class TGuideWindow : public TDocWindow {
 public:
  // opener: the guide control that asked for this window, or 0.
  TGuideWindow(TWindowBase* parent, int32_t opener);

  const char* ClassName() override { return "NavFrame"; }
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  bool CanClose() override { return true; }
  bool Dispatch(TMessage& msg) override;
  void OnCommand(TMessage& msg) override;
  void OnDestroy(TMessage& msg) override;
  bool CommandEnabled(uint16_t command) override;
  int16_t HelpId() override { return -3; }
  bool WantsCommands() override { return true; }

  // The caption: the text of the window's name, then " - " and the title.
  // The caption of the page; SetWindowTextA's answer.
  bool SetPageTitle(const char* title);
  int32_t Control() const { return control_; }

 private:
  int32_t control_ = 0;
  int32_t opener_ = 0;
};

// Opens the guide window, or brings the open one forward, and shows the
// page: empty the start page, "*NAME" a guide command, an address with ":"
// as it stands, else a page of the guide by name; a page that is an "lv:"
// link command only runs. False when nothing was shown.
bool OpenGuide(const ShortStr& page);
