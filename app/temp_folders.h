// The temporary folder every temporary file of the program uses, and the
// private temporary folder "lv<pid>" of a process that runs beside other
// copies: made at the start with TMP and TEMP pointed at it, TMP and TEMP
// given back at the stop, the folder removed with its content at the end.
#pragma once

#include <optional>
#include <string>

#include "core/short_str.h"

struct TTempState {
  std::string PrivateFolder;  // empty: none
  std::optional<std::string> SavedTmp;
  std::optional<std::string> SavedTemp;
};
extern TTempState TempState;

// Makes sure the folder GetTempPathA names exists; tells the user and
// answers false when it cannot be made.
bool CheckTempPath();
// Creates every missing level of a path ("\" or "/" separated).
bool CreateTempFolderPath(const ShortStr& path);
// Expands the folder; TMP and TEMP of the process are set to it.
void SetTempFolder(const ShortStr& folder);
// Keeps the variable's value (nil when unset or empty) and sets the new one.
void SwapEnvVar(const char* name, const std::string& value, std::optional<std::string>& saved);
bool CreatePrivateTempFolder();
void RestoreTempEnv();
void RemovePrivateTempFolder();
void UseOriginalTempEnv();
void UsePrivateTempEnv();
// Deletes an existing folder with its content, silently.
void DeleteFolderTree(const ShortStr& path);
// "Create temporary directory "<path>" error!" as the program says it.
std::string TempFolderErrorText(const std::string& path);
