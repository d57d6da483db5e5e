// The file openers' entries; the typical operations and the guide tell the
// user while theirs are missing.
#include "editors/found_file_entries.h"

#include "ui/service_pending.h"

TFoundFileEntries FoundFileEntries;

void OpenFoundFile(const ShortStr& file, const ShortStr& place) {
  if (FoundFileEntries.OpenFoundFile) FoundFileEntries.OpenFoundFile(file, place);
}

void OpenFileByNameShow(const ShortStr& name, bool showInShell) {
  if (FoundFileEntries.OpenFileByNameShow) FoundFileEntries.OpenFileByNameShow(name, showInShell);
}

void OpenLibraryFileInEditor(const ShortStr& path, int line) {
  if (FoundFileEntries.OpenLibraryFileInEditor)
    FoundFileEntries.OpenLibraryFileInEditor(path, line);
  else
    ShowServicePending();
}

void OpenTypicalOperationsFile(const ShortStr& path, int line) {
  if (FoundFileEntries.OpenTypicalOperationsFile)
    FoundFileEntries.OpenTypicalOperationsFile(path, line);
  else
    ShowServicePending();
}

bool FindTypicalOperation(const ShortStr& file, const ShortStr& name, int& line) {
  line = 0;
  return FoundFileEntries.FindTypicalOperation && FoundFileEntries.FindTypicalOperation(file, name, line);
}

void SendActiveChildAction7() {
  if (FoundFileEntries.SendActiveChildAction7) FoundFileEntries.SendActiveChildAction7();
}

void ShowGuideTopic(const ShortStr& topic) {
  if (FoundFileEntries.ShowGuideTopic)
    FoundFileEntries.ShowGuideTopic(topic);
  else
    ShowServicePending();
}
