// The data file named on the command line or dropped on the main window.
#include "app/data_file_argument.h"

#include "accounting/data_files.h"
#include "app/menu_files.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/app_hooks.h"

namespace {
constexpr uint16_t kTextFileNotTaken = 14947;
}  // namespace

bool OpenDataFileArgument(const ShortStr& name) {
  ShortStr extension;
  GetFileExt(name, extension);
  if (SameExtension(extension, "SHP")) return LoadDataFile(name, kDataOlderFile, false);
  // The name goes to the script as a constant, never spliced in; the
  // routine's answer says whether it took the file.
  if (TAppHookEntry* entry = GetAppHookEntry(HookAcceptFile);
      entry != nullptr && CallAppHookWithText(nullptr, entry, ShortStr(ScriptStringConstant(name.Str()))))
    return true;
  ShowErrorBox(nullptr, (FormatShort1(LoadResString(kTextFileNotTaken), ShortStr("SHP")) + " " + name.View()).View());
  return false;
}
