// Key-code matching and source-file options.
#include "db/key_codes.h"

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_session.h"

namespace {
constexpr uint16_t kTextLibraryChecked = 22316;
constexpr int kSourceFileKind = 2;
constexpr uint16_t kLibraryCompileOptions = 4;
}  // namespace

bool KeyCodeMatches(uint16_t entryKey, bool offsetAllowed, uint16_t messageKey) {
  if (entryKey == messageKey) return true;
  return offsetAllowed && uint32_t(entryKey) + 128 == uint32_t(messageKey);
}

int32_t SourceFileOption(const ShortStr& sourceFile) {
  int32_t options = 0;
  if (!DbShell.SourceFileOptions || !DbShell.SourceFileOptions(kSourceFileKind, sourceFile, options)) return 0;
  return options;
}

bool CompileLibraryAndReport(TRootObject* owner, const ShortStr& libraryPath) {
  if (!DbShell.CompileLibraryRoutines) return false;
  bool ok = DbShell.CompileLibraryRoutines(owner, libraryPath, kLibraryCompileOptions);
  if (ok) {
    ShortStr text = FormatShort1(LoadResString(kTextLibraryChecked), libraryPath);
    text.CutAt(255);
    ShowInfoBox(owner, text.View());
  }
  return ok;
}
