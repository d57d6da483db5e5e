// Services of the application shell that the dispatcher, the start-up and
// the main window call, each kept with its own part: recent lists, user
// menus, extension actions, the calculator, the about box.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/short_str.h"
#include "ui/notice_queue.h"

class TWindowBase;

// ---- start and stop steps of other parts ----
void BuildExtensionActionMenus();
void LoadRecentLists();
void FreeRecentLists();
// Closes the splash at once; the after-splash hook runs once.
void CloseSplashNow();
// The start folder and its "deploy.ini", as the application object starts.
void ReadDeploySettings();

// ---- commands ----
void OpenCalculator();
void ReopenRecentTypicalOperation(int number);
void ReopenRecentBlank(int number);
void ReopenRecentSource(int number);
void OpenSourceFileCommand();
// The source-file dialog (all files and script sources "SRC" in the source
// folder); path gets the chosen file's full name in capitals.
bool ChooseSourceFile(TWindowBase* owner, std::string& path);
// A library source chosen in the library folder, put first among the
// recent sources and opened.
void OpenLibrarySourceCommand();
void ShowAboutBox(HWND mainWindow);

// Favourites, menu-file entries and toolbar definitions; true when one of
// them took the command.
bool HandleUserMenuCommand(uint16_t command);
