// Temporary folder check and the private temporary folder.
#include "app/temp_folders.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"

// Finds, creates and removes the temporary folders of the process and points its tmp and temp
// variables at them. TempState holds the private folder and the values it displaced; a non-empty
// PrivateFolder tells that one is in use. CreatePrivateTempFolder fills that state,
// UseOriginalTempEnv and UsePrivateTempEnv switch the variables back and forth without changing
// it, and RemovePrivateTempFolder uses it up. The switches and the removal do nothing while
// PrivateFolder is empty.
TTempState TempState;

namespace {

constexpr DWORD kMaxTempPath = 511;
constexpr DWORD kMaxEnvValue = 255;

std::string TempPath() {
  char path[kMaxTempPath + 1] = {};
  DWORD length = GetTempPathA(kMaxTempPath, path);
  // When the buffer is too small, GetTempPathA answers the size it needs, which is over the limit;
  // a failure answers 0. Both give an empty string.
  return length > kMaxTempPath ? std::string() : std::string(path, length);
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SetVariable(const char* name, const std::optional<std::string>& value) {
  SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
}

}  // namespace

std::string TempFolderErrorText(const std::string& path) {
  return "Create temporary directory \"" + path + "\" error!";
}

bool CreateTempFolderPath(const ShortStr& path) {
  std::string text(path.View());
  for (char& c : text)
    if (c == '/') c = '\\';
  while (text.size() > 3 && text.back() == '\\') text.pop_back();
  // The search starts behind a drive root: for "c:\a\b" the loop makes "c:\a" and the last step
  // makes the whole path. Without a drive it starts at 0, where a leading backslash gives an empty
  // level that is skipped.
  for (size_t at = text.find('\\', text.size() > 2 && text[1] == ':' ? 3 : 0); at != std::string::npos;
       at = text.find('\\', at + 1)) {
    std::string level = text.substr(0, at);
    if (!level.empty() && !IsFolder(level)) CreateDirectoryA(level.c_str(), nullptr);
  }
  if (!IsFolder(text)) CreateDirectoryA(text.c_str(), nullptr);
  // The folder's presence decides, not the results of the calls, so one made meanwhile by another
  // process counts as success.
  return IsFolder(text);
}

bool CheckTempPath() {
  std::string path = TempPath();
  if (!path.empty() && (IsFolder(path) || CreateTempFolderPath(ShortStr(path)))) return true;
  ShowMessageBox(nullptr, TempFolderErrorText(path), BoxError);
  return false;
}

void SetTempFolder(const ShortStr& folder) {
  ShortStr full;
  ExpandPath(folder, full);
  if (full.Empty()) return;
  SetEnvironmentVariableA("tmp", full.Str().c_str());
  SetEnvironmentVariableA("temp", full.Str().c_str());
}

void SwapEnvVar(const char* name, const std::string& value, std::optional<std::string>& saved) {
  char old[kMaxEnvValue + 1] = {};
  DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
  if (length == 0 || length > kMaxEnvValue)
    saved.reset();
  else
    saved = std::string(old, length);
  SetEnvironmentVariableA(name, value.c_str());
}

void DeleteFolderTree(const ShortStr& path) {
  std::string folder(path.View());
  if (!IsFolder(folder)) return;
  // The shell's operation wants a list ending in two nul characters.
  std::string from = folder + '\0' + '\0';
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&operation);
}

bool CreatePrivateTempFolder() {
  char name[32];
  std::snprintf(name, sizeof name, "lv%lu", static_cast<unsigned long>(GetCurrentProcessId()));
  std::string folder = TempPath() + name;
  // A folder left by an earlier process with the same id would make CreateDirectoryA fail.
  DeleteFolderTree(ShortStr(folder));
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    ShowMessageBox(nullptr, TempFolderErrorText(folder), BoxError);
    return false;
  }
  TempState.PrivateFolder = folder;
  SwapEnvVar("tmp", folder, TempState.SavedTmp);
  SwapEnvVar("temp", folder, TempState.SavedTemp);
  return true;
}

void RestoreTempEnv() {
  if (TempState.SavedTmp) SetVariable("tmp", TempState.SavedTmp);
  TempState.SavedTmp.reset();
  if (TempState.SavedTemp) SetVariable("temp", TempState.SavedTemp);
  TempState.SavedTemp.reset();
}

void RemovePrivateTempFolder() {
  if (TempState.PrivateFolder.empty()) return;
  // The saved values are put back while the folder still exists, and PrivateFolder is cleared last
  // because the deletion needs its path.
  RestoreTempEnv();
  DeleteFolderTree(ShortStr(TempState.PrivateFolder));
  TempState.PrivateFolder.clear();
}

void UseOriginalTempEnv() {
  if (TempState.PrivateFolder.empty()) return;
  // The saved values are kept, unlike in RestoreTempEnv, so that a later restore still has them.
  if (TempState.SavedTmp) SetVariable("tmp", TempState.SavedTmp);
  if (TempState.SavedTemp) SetVariable("temp", TempState.SavedTemp);
}

void UsePrivateTempEnv() {
  if (TempState.PrivateFolder.empty()) return;
  SetEnvironmentVariableA("tmp", TempState.PrivateFolder.c_str());
  SetEnvironmentVariableA("temp", TempState.PrivateFolder.c_str());
}
