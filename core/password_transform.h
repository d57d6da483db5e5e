// The stored form of the passwords that peers read back: the configured
// exchange password and the one an older exchange file carries. It is
// reversible, so user passwords are not kept in this form.
#pragma once

#include <string_view>

#include "core/short_str.h"

void PasswordTransform(ShortStr& text, int limit);
// Whether the typed text's stored form is the stored text, compared in
// constant time (blanks at the end of either do not count).
bool TransformedPasswordMatches(std::string_view typed, std::string_view stored, int limit);
