// The guide's folders and its availability.
#include "app/guide.h"

#include <windows.h>

#include "app/guide_plugin.h"
#include "core/path_names.h"

namespace {

// A heap copy while the guide may be used; nil otherwise.
char* DocsFolder = nullptr;

bool IsFolder(const ShortStr& path) {
  const DWORD attributes = GetFileAttributesA(path.Str().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Clearing the pointer after freeing makes IsGuideAvailable answer false and lets LocateDocsFolder
// search again.
void ForgetDocsFolder() {
  CStrFree(DocsFolder);
  DocsFolder = nullptr;
}

// Tries "docs" beside the program, then in the current folder. On failure found still holds the
// last path tried, so only the result tells whether it is usable.
bool FindDocsFolder(ShortStr& found) {
  char module[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  ShortStr programFolder;
  ExtractDirPart(ShortStr(module), programFolder);
  AddBackslash(programFolder, programFolder);
  found = programFolder + "docs";
  if (IsFolder(found)) return true;
  ExpandPath(ShortStr("docs"), found);
  return IsFolder(found);
}

}  // namespace

// A folder already held is kept, so repeated calls neither search again nor leak the earlier copy.
void LocateDocsFolder() {
  ShortStr found;
  if (!DocsFolder && FindDocsFolder(found)) DocsFolder = CStrDuplicate(found.Str().c_str());
}

void InitGuide() {
  LocateDocsFolder();
  // A refusal by the plug-in drops the folder, which marks the guide as unavailable.
  if (DocsFolder && !PluginGuideInit(DocsFolder)) ForgetDocsFolder();
}

void DoneGuide() {
  if (!IsGuideAvailable()) return;
  PluginGuideDone();
  ForgetDocsFolder();
}

bool IsGuideAvailable() { return DocsFolder != nullptr; }

ShortStr GetDocsFolder() { return DocsFolder ? ShortStr(DocsFolder) : ShortStr(); }

ShortStr GuideFolder() { return GetDocsFolder() + "\\guide\\lv8"; }

// With docs in "C:\app\docs", the name "index" gives "C:\app\docs\guide\lv8\index.html".
ShortStr GuidePagePath(const ShortStr& name) {
  ShortStr file;
  DefaultFileExt(name, "html", file);
  return GuideFolder() + "\\" + file.View();
}

ShortStr GuidePageUrl(const ShortStr& name) { return ShortStr("file://") + GuidePagePath(name).View(); }

ShortStr GuideIndexPath() { return GuidePagePath("index"); }

bool GuideExists() {
  // Without a docs folder the page path would start at "\guide", so the file test is skipped.
  if (!DocsFolder) return false;
  const DWORD attributes = GetFileAttributesA(GuideIndexPath().Str().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
