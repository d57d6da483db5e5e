// The charts' services to the shell: the graph definitions, the chart
// list and chooser, the program-wide page setup kept with them, and the binding of the
// account-code operations.
#include "reports/chart_services.h"

#include "reports/chart_list_view.h"
#include "reports/chart_window.h"
#include "reports/graph_file.h"

#include "reports/page_setup.h"
#include "reports/page_setup_dialog.h"
#include "reports/printer_settings.h"

#include "ui/dialog_utils.h"

TAccountCodeOperations AccountCodeOperations;

void BindAccountCodeOperations(void* (*entryAt)(int index)) {
  AccountCodeOperations = TAccountCodeOperations{};
  if (!entryAt) return;
  AccountCodeOperations.LevelCount = reinterpret_cast<decltype(AccountCodeOperations.LevelCount)>(entryAt(kEntryAccountLevels));
  AccountCodeOperations.LevelPrefix = reinterpret_cast<decltype(AccountCodeOperations.LevelPrefix)>(entryAt(kEntryAccountPrefix));
  AccountCodeOperations.MaskMatch = reinterpret_cast<decltype(AccountCodeOperations.MaskMatch)>(entryAt(kEntryAccountMask));
  AccountCodeOperations.BranchTest = reinterpret_cast<decltype(AccountCodeOperations.BranchTest)>(entryAt(kEntryAccountBranch));
}

// The printer settings are made at their first use (PrinterSettings()):
// asking Windows for the default printer is a slow part of the start.
void LoadChartSettings() { PageSetupLoadProgram(ProgramPageSetup); }
TSaveResult SaveChartSettings() { return PageSetupSaveProgram(ProgramPageSetup); }
bool LoadGraphDefinitions(uint8_t) { return LoadChartDefinitions(); }
TSaveResult SaveGraphDefinitions() { return SaveChartDefinitions(); }

bool ChartSettingsDialog() { return RunPageSetupDialog(nullptr, ProgramPageSetup, false); }

void ChooseChart()
{
    if (const auto chosen = RunChartChooser())
        OpenChart(chosen);
}

void OpenChartListWindow()
{
    if (!FindMdiChildByKind(kChartListWindowKind, true))
        MakeChartListWindow(nullptr);
}
