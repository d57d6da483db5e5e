// The options of an older-version exchange file: the code page of its
// texts and the password that guards it.
#pragma once

#include <cstdint>
#include <functional>

#include "core/short_str.h"

class TDialog;
class TWindowBase;

// Exchange file passwords: at most this many characters.
inline constexpr std::size_t kExchangePasswordMax = 10;

struct TExportOptions {
  std::uint8_t TextKind = 0;  // 0 code page 1251, 1 code page 866 (the exchange file's flag bit 0)
  // In the stored form (PasswordTransform) the exchange file and the
  // configuration keep (empty: none).
  ShortStr Password;
  bool HasPassword = false;
};

// True on OK, with the options taken from the dialog.
bool ExportOptionsDialog(TWindowBase* owner, TExportOptions& options, const ShortStr& fileName);
// The tests' seam: the dialog once shown.
extern std::function<void(TDialog&)> ExportOptionsShownHook;
