// The file dialogs: keeping the current folder, the filter list and the one
// runner every file choice of the program goes through.
#include "ui/file_dialogs.h"

#include <string>

#include "core/path_names.h"
#include "core/root_object.h"
#include "ui/application_base.h"
#include "ui/window_base.h"

ShortStr FileDialogStartFolder;

namespace {

constexpr int kFolderLimit = 255;
constexpr int kTitleLimit = 63;
constexpr int kNameLimit = 255;
constexpr int kFilterLimit = 255;
constexpr int kDefaultExtLimit = 7;

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

// The folder is read before the dialog runs, since afterwards the old one could no longer be
// learned. When it can't be read, before is empty and nothing is set back.
BOOL KeepCurrentFolder(FileDialogFunction dialog, OPENFILENAMEA& record) {
  const std::string before = CurrentFolder();
  BOOL answer = dialog(&record);
  if (!before.empty() && CurrentFolder() != before) SetCurrentDirectoryA(before.c_str());
  return answer;
}

bool OpenFileDialog(OPENFILENAMEA& record) { return KeepCurrentFolder(&GetOpenFileNameA, record) != FALSE; }
bool SaveFileDialog(OPENFILENAMEA& record) { return KeepCurrentFolder(&GetSaveFileNameA, record) != FALSE; }

// The nul sits inside one counted string, so a single node carries both halves; RunFileDialog
// later splits the first node at that nul.
TStringNode* AddFileFilter(const ShortStr& description, const ShortStr& extension, TStringNode* list) {
  ShortStr pattern;
  DefaultFileExt("*", extension, pattern);
  std::string entry = description.Str();
  entry += '\0';
  entry += pattern.View();
  TStringNode* head = NewStringNode(ShortStr(entry), list);
  // If no node could be made, the old list is returned, so the caller still holds and can pass on
  // the earlier filters.
  return head ? head : list;
}

bool RunFileDialog(TWindowBase* owner, const ShortStr& title, TStringNode* filters, int& filterIndex, int kind,
                   ShortStr& fileName) {
  TListNode* list = filters;
  if (kind < fdOpenExisting || kind > fdOpenOrCreate) {
    // The list belongs to this function from the call on, so it is freed here too.
    ListFreeAll(list);
    return false;
  }
  const std::string caption = Cut(title.Str(), kTitleLimit);
  ShortStr name = fileName;
  // With the start folder C:\Work, the name a.txt becomes C:\Work\a.txt. An empty name is left
  // alone.
  if (!name.Empty() && !IsAbsolutePath(name)) {
    std::string start = FileDialogStartFolder.Empty() ? CurrentFolder() : FileDialogStartFolder.Str();
    if (!start.empty() && start.back() != '\\') start += '\\';
    name = ShortStr(start + name.Str());
  }
  ShortStr folderPart;
  ExtractDirPart(name, folderPart);
  const std::string folder = Cut(folderPart.Str(), kFolderLimit);
  // One zeroed byte beyond the limit keeps the copied name terminated even when it fills all 255
  // characters.
  char file[kNameLimit + 1] = {};
  name.Str().copy(file, kNameLimit);

  // Entries in list order, each ending with a nul, one more at the end.
  std::string filter;
  ShortStr defaultExt;
  for (TListNode* node = list; node; node = node->Next) {
    std::string_view entry = HeapStrView(static_cast<TStringNode*>(node)->Text);
    // The default extension comes from the head entry alone, the filter added last. An entry
    // without a nul has no pattern and so gives an empty one.
    if (node == list) {
      size_t nul = entry.find('\0');
      ShortStr pattern(nul == std::string_view::npos ? std::string_view() : entry.substr(nul + 1));
      GetFileExt(pattern, defaultExt);
      defaultExt.CutAt(kDefaultExtLimit);
    }
    filter.append(entry);
    filter += '\0';
  }
  filter = Cut(filter, kFilterLimit);
  filter += '\0';
  filter += '\0';  // the limit may cut into an entry: the text still ends with two nuls
  // The nodes can go only now: filter and defaultExt hold their own copies of what was read from
  // them.
  ListFreeAll(list);
  const std::string defaultExtText = defaultExt.Str();

  OPENFILENAMEA record{};
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the dialog of the older form, without a places bar
  record.hwndOwner = owner && IsValidPointer(owner) && owner->HWnd ? owner->HWnd : MainWindowHandle();
  // An empty list leaves filter holding just the closing nuls, so its first character tells that
  // no filter was given.
  record.lpstrFilter = filter.empty() || filter[0] == '\0' ? nullptr : filter.c_str();
  record.nFilterIndex = DWORD(filterIndex);
  record.lpstrFile = file;
  record.nMaxFile = kNameLimit;
  // The record keeps bare pointers into folder, caption, filter, file and defaultExtText, so these
  // locals must stay alive and unchanged until the dialog returns.
  record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  record.lpstrTitle = caption.c_str();
  record.lpstrDefExt = defaultExtText.empty() ? nullptr : defaultExtText.c_str();
  record.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (kind == fdOpenExisting) record.Flags |= OFN_FILEMUSTEXIST;
  if (kind == fdSave) record.Flags |= OFN_OVERWRITEPROMPT;
  if (kind == fdOpenOrCreate) record.Flags |= OFN_CREATEPROMPT;

  // On a refusal, filterIndex and fileName keep the caller's values.
  if (!(kind == fdSave ? SaveFileDialog(record) : OpenFileDialog(record))) return false;
  filterIndex = int(record.nFilterIndex);
  const ShortStr chosen{std::string_view(file)};
  ShortStr chosenFolder;
  ExtractDirPart(chosen, chosenFolder);
  // This comparison relies on KeepCurrentFolder having put the folder back already. It is exact,
  // letter case included: when the folders differ in any character, the full path is returned.
  if (chosenFolder.View() == CurrentFolder())
    ExtractNamePart(chosen, fileName);
  else
    fileName = chosen;
  return true;
}
