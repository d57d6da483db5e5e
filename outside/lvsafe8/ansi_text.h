// The backup module's texts between UTF-16 (its dialogs and file names)
// and Windows-1251 (the program's error lines and the outcome note).
#pragma once

#include <string>

std::string Ansi(const std::wstring& text);
std::wstring Wide(const std::string& text);
