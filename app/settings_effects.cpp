/*
 * Hands stored settings to the work streams, table views and code-page conversion. The first two
 * come from ShellSettings as held in memory; the conversion is read afresh from the INI file.
 */
#include "app/settings_effects.h"

#include "app/shell_options.h"
#include "core/app_ini.h"
#include "core/code_page.h"
#include "core/work_streams.h"
#include "reports/table_view.h"

void ApplyWorkStreamMode() { SetWorkStreamMode(ShellSettings.StartOptions[3] & 3); }

void ApplyTableStyles() {
  // The journal page's two row styles mark the printed cells.
  TableViewOptions.BluePrintMark = uint8_t(ShellSettings.Head.TableStyleA);
  TableViewOptions.GreenPrintMark = uint8_t(ShellSettings.Head.TableStyleB);
}

void ApplyConversionSetting() {
  ShellSettings.ConvertWinToDos = AppIniReadBool("Conversion", "WIN2DOS", true);
  SetCodePageConversion(ShellSettings.ConvertWinToDos);
}
