// The Windows version as the progress dialog needs it: GetVersionExW, with a
// reported 6.2 corrected to 6.3 and the registry's build number (manifest-less
// programs are told 6.2 on Windows 8.1 and later).
#pragma once

#include <windows.h>

#include <string>

OSVERSIONINFOW GetWindowsVersion();
bool ReadRegistryText(HKEY key, const wchar_t* valueName, std::wstring& text);
bool ParseUnsignedDecimal(const std::wstring& text, unsigned long& value);
