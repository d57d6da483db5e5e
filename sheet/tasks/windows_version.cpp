// Windows version query with the 6.2 correction from the registry.
#include "sheet/tasks/windows_version.h"

#include <cerrno>
#include <cwchar>
#include <vector>

// Takes the version that GetVersionExW reports and, when it is 6.2 on the NT platform, replaces
// the minor version and build from the CurrentVersion key. GetWindowsVersion opens the key,
// ReadRegistryText fetches a value in two calls, first its type and byte size and then its data,
// and ParseUnsignedDecimal turns the build text into a number. If the key or either value can't be
// read, the reported version is returned as it came.
bool ReadRegistryText(HKEY key, const wchar_t* valueName, std::wstring& text) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ) return false;
  if (size < 2) {
    text.clear();
    return true;
  }
  // The size is in bytes: 10 bytes give 5 characters plus one spare zero element.
  std::vector<wchar_t> buffer(size / 2 + 1, L'\0');
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS)
    return false;
  size_t n = size / 2;
  // A stored string may or may not include its terminator, so one is dropped only if present.
  if (n > 0 && buffer[n - 1] == L'\0') --n;
  text.assign(buffer.data(), n);
  return true;
}

bool ParseUnsignedDecimal(const std::wstring& text, unsigned long& value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  unsigned long parsed = std::wcstoul(text.c_str(), &end, 10);
  // Stopping before the end means trailing characters, so "9600a" is refused and value stays
  // untouched.
  if (errno == ERANGE || end != text.c_str() + text.size()) return false;
  value = parsed;
  return true;
}

OSVERSIONINFOW GetWindowsVersion() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&info);
#pragma GCC diagnostic pop
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 6 && info.dwMinorVersion == 2) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
      std::wstring version, build;
      if (ReadRegistryText(key, L"CurrentVersion", version) && ReadRegistryText(key, L"CurrentBuild", build)) {
        info.dwMinorVersion = 3;
        unsigned long number = 0;
        if (ParseUnsignedDecimal(build, number)) info.dwBuildNumber = number;
      }
      RegCloseKey(key);
    }
  }
  return info;
}
