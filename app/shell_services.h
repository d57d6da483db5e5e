// Services of the application shell that the dispatcher, the start-up and
// the main window call and that join with their own parts: the calculator, settings, recent lists, user
// menus, help and guide. In the meantime the
// start and stop steps among them do nothing, the commands tell the user
// they are not available, and the user menus take no command.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"
#include "ui/notice_queue.h"

// ---- start and stop steps of other parts ----
void PrepareGuideControl();
void ReleaseGuideControl();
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
void OpenGuide(const ShortStr& page);
bool GuideAvailable();
void ShowAboutBox(HWND mainWindow);
// Shows the help topic by number (0 contents); nothing for -13.
void ShowHelpTopic(int16_t helpId);
// The guide's help for an outside module's text under its topic.
void GuideHelpByName(const ShortStr& text, const ShortStr& topic);

// Favourites, menu-file entries and toolbar definitions; true when one of
// them took the command.
bool HandleUserMenuCommand(uint16_t command);
