// Small program-wide services: the edition values that the backup module
// and scripts ask for, the account-term test, the conditional code-page
// conversions of exchange files and the default exchange password (its
// transform is core's, shared with the exchange files).
#pragma once

#include <cstdint>

#include "core/password_transform.h"
#include "core/short_str.h"

// "КОРВЕЛАНТИРА".
void EditionType(ShortStr& out);
// "OEM" when the locale module names the account term its own way, else
// "ЗАРЕВИК".
void EditionFamily(ShortStr& out);
bool IsCustomAccountTerm();
bool ResourceTextMatchesMark();

void OemToAnsiIf(bool flag, ShortStr& text);
void AnsiToOemIf(bool flag, ShortStr& text);

// The exchange files' default password in its stored form: the setting
// [Exchange] DefaultPassword of the program INI file, transformed; the
// setting's default is the program's long-standing value.
ShortStr DefaultExchangePassword();

inline constexpr uint16_t kTextAccountTerm = 14372;
