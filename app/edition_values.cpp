// Edition values, code-page conversions of exchange texts and the password
// transform.
#include "app/edition_values.h"

#include <algorithm>

#include "core/app_ini.h"
#include "core/code_page.h"
#include "core/res_text.h"

namespace {

// In code page 1251.
constexpr const char* kEditionType = "\xCA\xCE\xD0\xC2\xC5\xCB\xC0\xCD\xD2\xC8\xD0\xC0";  // "КОРВЕЛАНТИРА"
constexpr const char* kEditionFamily = "\xC7\xC0\xD0\xC5\xC2\xC8\xCA";                      // "ЗАРЕВИК"
constexpr const char* kAccountTerm = "\xD1\xF7\xE5\xF2";                                    // "Счет"
// The value text 14372 is compared with by the engine check and scripts.
constexpr const char* kAccountTermMark = "\xD1\xF7\xE5\xF2\xC7\xC0\xD0\xC2";                // "СчетЗАРВ"
// The default of the exchange password setting, before the transform.
constexpr const char* kDefaultExchangePassword = "LEDVIK2000";
constexpr int kMaxExchangePassword = 10;

}  // namespace

void EditionType(ShortStr& out) { out = ShortStr(kEditionType); }

void EditionFamily(ShortStr& out) { out = ShortStr(IsCustomAccountTerm() ? "OEM" : kEditionFamily); }

bool IsCustomAccountTerm() { return LoadResString(kTextAccountTerm) != kAccountTerm; }

bool ResourceTextMatchesMark() { return LoadResString(kTextAccountTerm) == kAccountTermMark; }

void OemToAnsiIf(bool flag, ShortStr& text) {
  if (flag) OemToAnsiShort(text);
}

void AnsiToOemIf(bool flag, ShortStr& text) {
  if (flag) AnsiToOemShort(text);
}

ShortStr DefaultExchangePassword() {
  ShortStr password = AppIniReadString("Exchange", "DefaultPassword", kDefaultExchangePassword);
  password.CutAt(kMaxExchangePassword);
  PasswordTransform(password, kMaxExchangePassword);
  return password;
}
