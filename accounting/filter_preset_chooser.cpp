// The preset file dialog over the program's open and save file dialogs.
#include "accounting/filter_preset_chooser.h"

#include <commdlg.h>

#include <string>

#include "core/res_text.h"
#include "ui/file_dialogs.h"

namespace {

// Fills in a request for the Windows file dialog and runs it through the program's own open or
// save dialog. Callers go through ChoosePresetFile, which calls whatever function
// PresetFileChooser points to.
constexpr uint16_t kTextAllFiles = 14757;
constexpr uint16_t kTextOpenPreset = 14760;
constexpr uint16_t kTextSavePreset = 14761;
constexpr uint16_t kTextPresetFiles = 14762;

bool RunCommonFileDialog(HWND owner, bool open, const ShortStr& folder, const char* extension, ShortStr& path) {
  const std::string pattern = std::string("*.") + extension;
  // Pairs of caption and pattern, each ended by a null, with one more null to close the list. The
  // nulls are added as single characters because a string literal would end at its first one.
  std::string filters = LoadResString(kTextAllFiles).Str() + '\0' + "*" + '\0' + LoadResString(kTextPresetFiles).Str() +
                        '\0' + pattern + '\0' + '\0';
  char file[MAX_PATH] = {};
  pattern.copy(file, pattern.size());
  const std::string start = folder.Str();
  const std::string title = LoadResString(open ? kTextOpenPreset : kTextSavePreset).Str();
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFilter = filters.c_str();
  // Counted from 1, so the preset pattern is selected and not "*".
  request.nFilterIndex = 2;
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
  request.lpstrTitle = title.c_str();
  request.lpstrDefExt = extension;
  request.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                  (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  if (!(open ? OpenFileDialog(request) : SaveFileDialog(request))) return false;
  path = ShortStr(std::string_view(file));
  return !path.Empty();
}

}  // namespace

TPresetFileChooser PresetFileChooser = &RunCommonFileDialog;

bool ChoosePresetFile(HWND owner, bool open, const ShortStr& folder, const char* extension, ShortStr& path) {
  // With no chooser set the answer is the same as a cancel.
  return PresetFileChooser && PresetFileChooser(owner, open, folder, extension, path);
}
