/*
 * Keeps a program-wide copy of two INI settings; until ReadReportingProgramSettings has run, the
 * queries answer off and an empty folder.
 */
#include "core/reporting_program.h"

#include "core/app_ini.h"

namespace {

bool Enabled = false;
std::string Folder;

}  // namespace

void ReadReportingProgramSettings() {
  const ShortStr ini = GetAppPrivateIniName();
  Enabled = IniReadBool(ini, "ALTBAL", "EnableBalance2", false);
  Folder = IniReadString(ini, "ALTBAL", "Balance2Folder", "").Str();
}

bool ReportingProgramEnabled() { return Enabled; }

std::string ReportingProgramFolder() { return Folder; }
