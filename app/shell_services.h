// Services of the application shell that the dispatcher, the start-up and
// the main window call and that join with their own parts: the backup
// module, the calculator, settings, recent lists, user
// menus, help and guide, the legal reference link, system and database
// information and the XML export program. In the meantime the
// start and stop steps among them do nothing, the commands tell the user
// they are not available, and the user menus take no command.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"
#include "ui/notice_queue.h"

// ---- backup module ----
void LoadBackupModule();
void UnloadBackupModule();
// Operations: 1, 2 (restore), 3 on demand; 4 at start-up, 5 at the exit,
// 6 every ten minutes.
bool BackupOperationAvailable(int operation);
void RunBackupOperation(int operation, HWND mainWindow);
inline constexpr int kBackupStartup = 4;
inline constexpr int kBackupExit = 5;
inline constexpr int kBackupPeriodic = 6;
// The module's dispatch entry (operation, window, flags, value callback,
// help callback); nil while the module is not loaded.
using BackupDispatchEntry = int(WINAPI*)(int operation, HWND window, uint32_t flags, void* valueCallback,
                                         void* helpCallback);
extern BackupDispatchEntry BkDispatch;
// -1 when the module is not loaded, else the module's answer.
int BackupDispatch(int operation, HWND window, uint32_t flags);
// Around a switch of the data folder: the exit occasion before it, the
// start occasion after it, both marked as a switch.
void BackupAtExit(bool databaseSwitch);
void BackupAtStart(bool databaseSwitch);

// ---- start and stop steps of other parts ----
void ShowStartupTip();
void ReadStartInf();
void SettleLegalReference();
void BuildExtensionActionMenus();
void LoadRecentLists();
void FreeRecentLists();
void RunEngineConfigCheck(HWND mainWindow);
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
void OpenDealerFile();
void OpenGuide(const ShortStr& page);
void ShowDatabaseInfo();
void ShowSystemInfo();
void LegalReferenceCommand(uint16_t command);
bool LegalReferenceConfigured();
void StartXmlExportProgram();
void ShowAboutBox(HWND mainWindow);

// Favourites, menu-file entries and toolbar definitions; true when one of
// them took the command.
bool HandleUserMenuCommand(uint16_t command);
