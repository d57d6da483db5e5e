// The program's main window.
#include "app/main_window.h"

TMainWindow::TMainWindow(const char* title) : TWindow(nullptr, title) {}

const char* TMainWindow::ClassName() { return kMainWindowClass; }
