// Texts of the tests written in UTF-8, in the program's code page.
#pragma once

#include <string>
#include <string_view>

#include "core/utf8_text_stream.h"

inline std::string A(std::string_view utf8) { return Utf8ToAnsi(utf8); }
