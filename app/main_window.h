// TMainWindow: the program's main window, of the class by which a second
// start finds a running copy. For now a plain top-level window with the
// application's title; the MDI frame with menus and toolbar replaces it.
#pragma once

#include "ui/window.h"

inline constexpr const char* kMainWindowClass = "Ledvik8NetMain";

class TMainWindow : public TWindow {
 public:
  explicit TMainWindow(const char* title);
  const char* ClassName() override;
};
