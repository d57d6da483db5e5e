/*
 * Turns a bare file name into a full path by trying the configured folders in order, and tests
 * whether those folders can be entered. Blanks and archives share one search, which receives the
 * count and entry functions of its folder list as pointers. The folder test works by really
 * changing the process's current directory and then going back.
 */
#include "app/blank_file_lookup.h"

#include <windows.h>

#include "app/data_folders.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"

namespace {

constexpr std::uint16_t kTextFolderNamed = 10219;
constexpr std::uint16_t kTextFolderNotFound = 10220;

// The name and result must be separate objects, because result is emptied before name is read.
// With no folders configured a relative name gives an empty result, even without mustExist.
void FindInFolders(const ShortStr& name, bool mustExist, bool absoluteMustExist, int (*count)(),
                   bool (*folderAt)(int, ShortStr&), ShortStr& result)
{
  result = ShortStr();
  if (IsAbsolutePath(name)) {
    if (!absoluteMustExist || FileExistsShort(name)) result = name;
    return;
  }
  ShortStr first;
  for (int i = 0; i < count(); ++i) {
    ShortStr folder;
    folderAt(i, folder);
    ShortStr path;
    AddBackslash(folder, path);
    path.Append(name.View());
    // Remembered before the existence test, so the fallback is the first folder's path even when
    // the later folders fail too.
    if (i == 0) first = path;
    if (PathExists(path)) {
      result = path;
      return;
    }
  }
  if (!mustExist) result = first;
}

}  // namespace

void FindBlankFile(const ShortStr& name, bool mustExist, ShortStr& result)
{
  FindInFolders(name, mustExist, mustExist, BlankPathCount, GetBlankPath, result);
}

void FindArchiveFile(const ShortStr& name, bool mustExist, ShortStr& result)
{
  FindInFolders(name, mustExist, false, ArchivePathCount, GetArchivePath, result);
}

bool FolderReachable(const ShortStr& path)
{
  std::string folder = path.Str();
  // A root such as "C:\" has three characters and keeps its backslash, since "C:" alone would mean
  // the drive's current folder; "C:\DATA\" becomes "C:\DATA".
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  char saved[MAX_PATH] = {};
  const DWORD savedLength = GetCurrentDirectoryA(MAX_PATH, saved);
  const bool reached = !folder.empty() && SetCurrentDirectoryA(folder.c_str()) != 0;
  if (savedLength > 0 && savedLength < MAX_PATH) SetCurrentDirectoryA(saved);
  return reached;
}

bool CheckBlankFolders(bool report)
{
  const int count = BlankPathCount();
  // No configured folder counts as a failure, but shows no box because the loop does not run.
  bool all = count > 0;
  for (int i = 0; i < count; ++i) {
    ShortStr folder;
    GetBlankPath(i, folder);
    if (FolderReachable(folder)) continue;
    all = false;
    if (report) {
      std::string text = LoadResString(kTextFolderNamed).Str();
      text += folder.View();
      text += LoadResString(kTextFolderNotFound).View();
      ShowErrorBox(nullptr, text);
    }
  }
  return all;
}
