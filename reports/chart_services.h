// What the application shell asks of the table views and charts: the chart
// settings, the graph definitions, the chart list window,
// and the account-code operations taken from the environment plug-in.
#pragma once

#include <cstdint>

#include "core/save_result.h"

// The plug-in's four account-code operations (numbered entries 150, 176, 70
// and 252); nil while not bound.
struct TAccountCodeOperations {
  int(__stdcall* LevelCount)(const char* code) = nullptr;
  int(__stdcall* LevelPrefix)(const char* code, int level, char* out) = nullptr;  // out: 51 bytes
  int(__stdcall* MaskMatch)(const char* code, const char* mask) = nullptr;
  int(__stdcall* BranchTest)(const char* code, const char* branch) = nullptr;
};
extern TAccountCodeOperations AccountCodeOperations;

// Numbered plug-in entries of the account-code operations.
inline constexpr int kEntryAccountLevels = 150;
inline constexpr int kEntryAccountPrefix = 176;
inline constexpr int kEntryAccountMask = 70;
inline constexpr int kEntryAccountBranch = 252;

// Takes the operations from the plug-in's numbered table, looked up through
// entryAt (index 0..255 → address or nil).
void BindAccountCodeOperations(void* (*entryAt)(int index));

void LoadChartSettings();
TSaveResult SaveChartSettings();
// False when no graph file was found (the caller queues the notice).
bool LoadGraphDefinitions(uint8_t editionLevel);
TSaveResult SaveGraphDefinitions();
bool ChartSettingsDialog();
void ChooseChart();
void OpenChartListWindow();
